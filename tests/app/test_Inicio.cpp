// labels: gui
// Start-up: every window made once and hidden, the workspace first and owning the connection
// records; the sign-in demanded at first show, and the program ending when nobody signs in.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "count/UContagem.h"
#include "count/UListaContagens.h"
#include "count/UNovaContagem.h"
#include "count/UPesquisaProdutos.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "count/UVariacoes.h"
#include "signin/ULogin.h"
#include "signin/UTrocarFilial.h"
#include "ui/UAguarde.h"
#include "ui/UEsmanhecer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

class TestInicio : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ReiniciaTerminoAplicacao();
        CriaJanelas();
    }
    void cleanup() { DestroiJanelas(); }
    void windowsAndRecords();
    void nobodySignsInEndsProgram();
    void signedInOpensWorkspace();
};

void TestInicio::windowsAndRecords()
{
    const QList<QWidget*> janelas{frmPrincipal, FrmLogin, FrmEsmanhecer, FrmTrocarFilial, frmContagem,
        frmNovaContagem, frmPesquisaProdutos, FrmAguarde, frmListaContagens, frmVariacoes};
    for (QWidget* w : janelas) {
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        QVERIFY(w->isWindow());
    }
    // The records start empty: nobody is signed in.
    QVERIFY(frmPrincipal->Filial && frmPrincipal->Usuario);
    const TFilial& f = *frmPrincipal->Filial;
    QCOMPARE(f.tdoemp(), 0);
    QCOMPARE(f.codemp(), 0);
    QCOMPARE(f.codfil(), 0);
    QVERIFY(f.docmat().isEmpty() && f.token().isEmpty() && f.login().isEmpty());
    QVERIFY(!f.contagemaberta());
    QCOMPARE(frmPrincipal->Usuario->tdousu(), 0);
    QCOMPARE(frmPrincipal->Usuario->codusu(), 0);
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
}

void TestInicio::nobodySignsInEndsProgram()
{
    bool loginMostrado = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(FrmLogin->isVisible());
        loginMostrado = QApplication::activeModalWidget() == FrmLogin;
        FrmLogin->reject(); // Escape in an edit field: closed without signing in
    });
    frmPrincipal->MostraInicial();
    QVERIFY(loginMostrado);
    QVERIFY(AplicacaoTerminando());
    QVERIFY(!frmPrincipal->isVisible());
    QVERIFY(frmPrincipal->Filial->login().isEmpty());
}

void TestInicio::signedInOpensWorkspace()
{
    frmPrincipal->Filial->Setlogin("MARIA");
    frmPrincipal->MostraInicial();
    QVERIFY(!FrmLogin->isVisible());
    QVERIFY(!AplicacaoTerminando());
    QVERIFY(frmPrincipal->isVisible());
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
}

QTEST_MAIN(TestInicio)
#include "test_Inicio.moc"
