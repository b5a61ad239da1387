// labels: gui servidor
// A server that does not answer: after a second of waiting the wait window offers "Cancelar", the
// only thing the user can reach; cancelling fails the request as a broken connection, and the next
// request goes through. A quick answer shows nothing.
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QString NovoToken()
{
    const QString resposta = MetodoPOST("tokens/autenticacao", "", R"({"login":"demo","password":"demo"})");
    return QJsonDocument::fromJson(resposta.toUtf8()).object().value("token").toString();
}

QList<TFrmAguarde*> JanelasAguarde()
{
    QList<TFrmAguarde*> janelas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<TFrmAguarde*>(w); a && a->isVisible())
            janelas << a;
    return janelas;
}

// Watches the wait windows while a request waits (its timer runs in the request's own loop): notes
// when one first shows "Cancelar" and how it looks then, and clicks the button when told to, after
// trying what a user might: a click on the workspace (area), Escape and Enter on the wait window.
class TObservador : public QObject {
public:
    explicit TObservador(bool clica, QWidget* area = nullptr)
        : FClica(clica)
        , FArea(area)
    {
        FRelogio.start();
        connect(&FSonda, &QTimer::timeout, this, [this] { Sonda(); });
        FSonda.start(10);
    }

    bool AlgumaJanela = false; // any wait window seen at all
    std::optional<qint64> CancelarEmMs;
    QString Texto;
    int Janelas = 0;
    bool Modal = false;
    bool FicouAposTeclas = false;

private:
    void Sonda()
    {
        const QList<TFrmAguarde*> janelas = JanelasAguarde();
        AlgumaJanela = AlgumaJanela || !janelas.isEmpty();
        if (CancelarEmMs)
            return;
        for (TFrmAguarde* janela : janelas) {
            if (!janela->CancelarVisivel() || !janela->BtnCancelar->isVisible())
                continue;
            CancelarEmMs = FRelogio.elapsed();
            Texto = janela->MmMensagem->toPlainText();
            Janelas = int(janelas.size());
            Modal = QApplication::activeModalWidget() == janela;
            if (!FClica)
                return;
            // Through the window system, as a user's click and keys come.
            if (FArea)
                QTest::mouseClick(FArea->window()->windowHandle(), Qt::LeftButton, {},
                    FArea->mapTo(FArea->window(), FArea->rect().center()));
            QTest::keyClick(janela->windowHandle(), Qt::Key_Escape);
            QTest::keyClick(janela->windowHandle(), Qt::Key_Return);
            FicouAposTeclas = janela->isVisible() && janela->CancelarVisivel();
            QTest::mouseClick(janela->BtnCancelar, Qt::LeftButton);
            return;
        }
    }

    bool FClica;
    QPointer<QWidget> FArea;
    QTimer FSonda;
    QElapsedTimer FRelogio;
};

} // namespace

class TestEsperaServidor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void lateAnswerCancelled_data();
    void lateAnswerCancelled();
    void quickAnswerShowsNothing();
    void overallLimitEndsTheWait();

private:
    std::unique_ptr<TServidorTeste> S;
    QString FToken;
};

void TestEsperaServidor::initTestCase()
{
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "10" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
    FToken = NovoToken();
    QVERIFY(!FToken.isEmpty());
}

void TestEsperaServidor::init()
{
    DefineAvisoEspera(MostraEsperaServidor);
    // A check that fails leaves the request to this limit rather than to the real one.
    TransporteHTTP::TempoLimiteMs = 20000;
    S->LimpaFalhas();
}

void TestEsperaServidor::cleanup()
{
    DefineAvisoEspera(nullptr);
    TransporteHTTP::TempoLimiteMs = 30 * 60 * 1000;
}

void TestEsperaServidor::cleanupTestCase()
{
    ReiniciaTransporte();
    S.reset();
}

void TestEsperaServidor::lateAnswerCancelled_data()
{
    QTest::addColumn<bool>("escopo"); // a wait window is already up for the work under way
    QTest::addColumn<bool>("tratado"); // through the server call wrapper
    QTest::addColumn<bool>("antecipada"); // the request was sent ahead
    QTest::newRow("no wait window up") << false << false << false;
    QTest::newRow("wait window up") << true << false << false;
    QTest::newRow("wrapper, no wait window up") << false << true << false;
    QTest::newRow("wrapper, wait window up") << true << true << false;
    QTest::newRow("sent ahead, wait window up") << true << false << true;
    QTest::newRow("sent ahead, wrapper") << false << true << true;
}

void TestEsperaServidor::lateAnswerCancelled()
{
    QFETCH(bool, escopo);
    QFETCH(bool, tratado);
    QFETCH(bool, antecipada);
    const QString caminho = QStringLiteral("empresa/configuracoes");
    S->Falha({ { "tipo", "silencio" }, { "caminho", caminho } });
    const QString textoEscopo = QStringLiteral("Aguarde... Carregando itens 1000/5000");
    std::optional<TAguardeEscopo> aguarde;
    if (escopo)
        aguarde.emplace(textoEscopo);
    std::optional<TRequisicaoAntecipada> adiantada;
    if (antecipada)
        adiantada.emplace(caminho, FToken);

    // The workspace: a button that must not take a click while the request waits.
    QPushButton area(QStringLiteral("Área de trabalho"));
    area.resize(200, 100);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QSignalSpy cliques(&area, &QPushButton::clicked);

    TObservador observador(true, &area);
    QString erro;
    bool conexao = false;
    try {
        if (antecipada && tratado)
            MetodoGETTratado(*adiantada, caminho, FToken);
        else if (antecipada)
            adiantada->Resposta();
        else if (tratado)
            MetodoGETTratado(caminho, FToken);
        else
            MetodoGET(caminho, FToken);
        QFAIL("the request was not cancelled");
    } catch (const EConexaoHTTP&) {
        conexao = true;
    } catch (const ESemConexao& e) {
        erro = MensagemDe(e);
    }
    QVERIFY(observador.CancelarEmMs);
    // Not before the second: a quick answer must not flash a window (timers may fire a little early).
    QVERIFY2(*observador.CancelarEmMs >= TransporteHTTP::TempoAvisoMs * 9 / 10, qPrintable(QString::number(*observador.CancelarEmMs)));
    QCOMPARE(observador.Janelas, 1);
    QCOMPARE(observador.Texto, escopo ? textoEscopo : MsgAguardandoServidor);
    QVERIFY(observador.Modal);
    QVERIFY(observador.FicouAposTeclas);
    QCOMPARE(cliques.size(), 0);
    if (tratado)
        QCOMPARE(erro, MsgSemConexao);
    else
        QVERIFY(conexao);

    // The request over, the button goes; the work's own window stays as it was, the other one closes.
    if (escopo) {
        QCOMPARE(JanelasAguarde(), QList<TFrmAguarde*> { aguarde->Janela() });
        QVERIFY(!aguarde->Janela()->CancelarVisivel());
        QVERIFY(!aguarde->Janela()->isModal());
        QCOMPARE(aguarde->Janela()->MmMensagem->toPlainText(), textoEscopo);
        aguarde.reset();
    }
    QVERIFY(JanelasAguarde().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The workspace takes clicks again (so the one above was kept out, not lost on the way).
    QTest::mouseClick(area.windowHandle(), Qt::LeftButton, {}, area.rect().center());
    QCOMPARE(cliques.size(), 1);
    // Nothing was carried out, and the next request goes through.
    QCOMPARE(S->Requisicoes(caminho).size(), 1);
    QVERIFY(MetodoGET(caminho, FToken).contains("razaosocial"));
    S->LimpaRequisicoes();
}

void TestEsperaServidor::quickAnswerShowsNothing()
{
    // Answers that take a good part of the second, with and without a wait window up.
    S->Falha({ { "tipo", "atraso" }, { "ms", 400 }, { "vezes", 2 } });
    TObservador observador(false);
    QVERIFY(MetodoGET("empresa/configuracoes", FToken).contains("razaosocial"));
    QVERIFY(!observador.AlgumaJanela);
    {
        TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
        QVERIFY(MetodoGET("empresa/configuracoes", FToken).contains("razaosocial"));
        QVERIFY(!aguarde.Janela()->CancelarVisivel());
        QVERIFY(!aguarde.Janela()->isModal());
    }
    QVERIFY(!observador.CancelarEmMs);
}

void TestEsperaServidor::overallLimitEndsTheWait()
{
    // Nobody cancels: the limit ends the request, and the wait window that offered "Cancelar" goes.
    S->Falha({ { "tipo", "silencio" } });
    TransporteHTTP::TempoLimiteMs = 1500;
    TObservador observador(false);
    QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/configuracoes", FToken));
    QVERIFY(observador.CancelarEmMs);
    QVERIFY(JanelasAguarde().isEmpty());
    // Without the notice the wait ends the same way.
    DefineAvisoEspera(nullptr);
    S->Falha({ { "tipo", "silencio" } });
    TransporteHTTP::TempoLimiteMs = 300;
    TObservador semAviso(false);
    QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/configuracoes", FToken));
    QVERIFY(!semAviso.AlgumaJanela);
    TransporteHTTP::TempoLimiteMs = 20000;
    QVERIFY(MetodoGET("empresa/configuracoes", FToken).contains("razaosocial"));
}

ZELVO_TEST_MAIN(TestEsperaServidor)
#include "test_EsperaServidor.moc"
