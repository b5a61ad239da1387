#include "support/TestAmbiente.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "app/UDM.h"
#include "count/UPrincipal.h"
#include "common/UDialogos.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QtMessageHandler GRegistroTeste = nullptr;

void FiltraPlataforma(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem)
{
    if (tipo == QtWarningMsg && QGuiApplication::platformName() == u"offscreen"
        && mensagem.startsWith(u"This plugin does not support ")
        && (mensagem.endsWith(u"raise()") || mensagem.endsWith(u"propagateSizeHints()")
            || mensagem.endsWith(u"grabbing the keyboard")))
        return;
    GRegistroTeste(tipo, contexto, mensagem);
}

} // namespace

int ExecutaTeste(QObject* teste, int argc, char** argv)
{
    // Each data module of a test keeps its journal to itself, in memory: what one test function
    // typed is not put back in the next one's count. Tests of the journal's file open one.
    TDM::DefineArquivoPadrao(TDM::EmMemoria);
    QTest::qInit(teste, argc, argv);
    // qInit has put the test log's own handler in place; this one goes in front of it.
    GRegistroTeste = qInstallMessageHandler(FiltraPlataforma);
    const int resultado = QTest::qRun();
    qInstallMessageHandler(GRegistroTeste);
    QTest::qCleanup();
    return resultado;
}

QString PastaTeste()
{
    const QString home = qEnvironmentVariable("ZELVO_TEST_HOME");
    return home.isEmpty() ? QDir::tempPath() : home;
}

void EntraComoDemo(TfrmPrincipal* principal)
{
    const QJsonObject sessao = QJsonDocument::fromJson(
        MetodoPOST(QStringLiteral("tokens/autenticacao"), QString(), QStringLiteral(R"({"login":"demo","password":"demo"})")).toUtf8())
                                   .object();
    principal->Filial->Settoken(sessao.value(QStringLiteral("token")).toString());
    principal->Filial->Setlogin(sessao.value(QStringLiteral("usuario")).toString());
}

int PrimeiraLinha(TMemTable* itens, bool grade, int aPartirDe)
{
    for (int i = aPartirDe; i < itens->RecordCount(); ++i)
        if (itens->FieldByName(QStringLiteral("obrigagrade"))->ValueAt(itens->RowAt(i)).toBool() == grade)
            return i;
    return -1;
}

bool DigitaNaGrade(TDataGrid* grade, int linha, int coluna, const QString& texto)
{
    grade->setFocus();
    grade->setCurrentIndex(grade->Model()->index(linha, coluna));
    QTest::keyClicks(grade, texto.left(1));
    // The editor just opened: one of an earlier cell may still be there, waiting to be deleted.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grade->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return false;
    QTest::keyClicks(editor, texto.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}

TJanelasSemServidor::TJanelasSemServidor()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZelvoPDV"))
        .setValue(QStringLiteral("URLBase"), QStringLiteral("https://127.0.0.1:9/servidor/"));
    ReiniciaTransporte();
    CriaJanelas();
    FPergunta = std::make_unique<TFrmPergunta>();
    FMensagem = std::make_unique<TFrmMensagem>();
    FMensagem->TempoFechamento->stop();
}

TJanelasSemServidor::~TJanelasSemServidor()
{
    FMensagem.reset();
    FPergunta.reset();
    DestroiJanelas();
    SeamDialogos::Desativa();
    ReiniciaTransporte();
}
