// labels: gui
// Start-up: every window made once and hidden, the workspace first and owning the connection
// records; the sign-in demanded at first show, and the program ending when nobody signs in.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "server/UFuncoesHTTP.h"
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
#include "support/TestServidor.h"
#include "support/TestAmbiente.h"

#include <QLabel>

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
    void savedSignInLoadsOpenCount();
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
    // The open count cannot be looked up (nothing listens there): the error is shown and the
    // workspace still opens, empty.
    AbreRegistro()->setValue("URLBase", "https://127.0.0.1:1/servidor/");
    ReiniciaTransporte();
    SeamDialogos::Ativa();
    frmPrincipal->Filial->Setlogin("MARIA");
    frmPrincipal->MostraInicial();
    SeamDialogos::Desativa();
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto, MsgSemConexao);
    QVERIFY(!FrmLogin->isVisible());
    QVERIFY(!AplicacaoTerminando());
    QVERIFY(frmPrincipal->isVisible());
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
}

void TestInicio::savedSignInLoadsOpenCount()
{
    // A saved sign-in with automatic entry: the program signs in by itself, shows company, branch
    // and user, and loads the branch's open count.
    TServidorTeste servidor({"--itens-demo", "120"});
    servidor.ConfiguraCliente();
    ReiniciaTransporte();
    const auto registro = AbreRegistro();
    registro->setValue("Usuario", "demo");
    registro->setValue("Senha", "demo");
    registro->setValue("SalvaSenha", "True");
    registro->setValue("Entrar", "True");
    registro->sync();
    SeamDialogos::Ativa();
    frmPrincipal->MostraInicial();
    SeamDialogos::Desativa();
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    QVERIFY(!AplicacaoTerminando());
    QCOMPARE(frmPrincipal->Filial->login(), QString("DEMO"));
    QVERIFY(frmPrincipal->isVisible());
    QCOMPARE(frmPrincipal->Label6->text(), QString("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA - Matriz"));
    QCOMPARE(frmPrincipal->Label8->text(), QString("Usuário: DEMO"));
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QVERIFY(frmPrincipal->cdsItens->RecordCount() > 100);
    QCOMPARE(frmPrincipal->lblContagem->text(), frmPrincipal->DataHoraAbertura().toString("dd/MM/yyyy"));
    ReiniciaTransporte();
}

ZELVO_TEST_MAIN(TestInicio)
#include "test_Inicio.moc"
