// labels: servidor
// The transport against the running back-office stand-in: what goes on the wire, how answers and
// failures come back, the base URL rules and certificate verification.
#include "common/URegistro.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestServidor.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

namespace {

QString Token(TServidorTeste& s)
{
    Q_UNUSED(s);
    const QString resposta = MetodoPOST("tokens/autenticacao", "", R"({"login":"demo","password":"demo"})");
    return QJsonDocument::fromJson(resposta.toUtf8()).object().value("token").toString();
}

QString Cabecalho(const TServidorTeste::TRequisicao& r, const QString& nome)
{
    for (const QString& l : r.Cabecalhos)
        if (l.section(u':', 0, 0).compare(nome, Qt::CaseInsensitive) == 0)
            return l;
    return QString();
}

} // namespace

class TestUFuncoesHTTP : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void whatGoesOnTheWire();
    void answersAndFailures();
    void requestRightAfterABreak();
    void writeSentOnce_data();
    void writeSentOnce();
    void deleteReturnsNothing();
    void baseUrlRules();
    void certificateMustVerify();

private:
    std::unique_ptr<TServidorTeste> S;
};

void TestUFuncoesHTTP::init()
{
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "30" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestUFuncoesHTTP::cleanup()
{
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
}

void TestUFuncoesHTTP::whatGoesOnTheWire()
{
    const QString corpo = R"({"login":"demo","password":"demo"})";
    MetodoPOST("tokens/autenticacao", "", corpo);
    const QString token = Token(*S);
    QVERIFY(!token.isEmpty());
    const QString acentuado = QStringLiteral(R"({"datahoracontagem": "x","complemento": "Ação — ÇÃO ü"})");
    try {
        MetodoPUT("produtos/finalizacontagem", token, acentuado);
    } catch (const EProtocoloHTTP&) {
        // The count does not exist; only what was sent matters here.
    }
    MetodoGET("empresa/configuracoes", token);
    const auto r = S->Requisicoes();
    QCOMPARE(r.size(), 4);
    // The sign-in: an "Authorization" header with nothing after the colon.
    QCOMPARE(r[0].Metodo, QString("POST"));
    QCOMPARE(r[0].Alvo, QString("/servidor/tokens/autenticacao"));
    QCOMPARE(Cabecalho(r[0], "Authorization").trimmed(), QString("Authorization:"));
    QCOMPARE(r[0].Corpo, corpo.toUtf8());
    QCOMPARE(Cabecalho(r[0], "Content-Type"), QString("Content-Type: application/json; charset=UTF-8"));
    QCOMPARE(Cabecalho(r[0], "Accept"), QString("Accept: application/json"));
    // The token is the header's whole value, no scheme word; bodies go as UTF-8 bytes.
    QCOMPARE(Cabecalho(r[2], "Authorization"), "Authorization: " + token);
    QCOMPARE(r[2].Corpo, acentuado.toUtf8());
    QCOMPARE(r[3].Metodo, QString("GET"));
    QCOMPARE(Cabecalho(r[3], "Content-Type"), QString("Content-Type: application/json"));
    QVERIFY(r[3].Corpo.isEmpty());
}

void TestUFuncoesHTTP::answersAndFailures()
{
    // Which step an unexpected failure came from, for the report.
    QString passo = QStringLiteral("sign-in");
    try {
        const QString token = Token(*S);
        // Accented answers arrive intact.
        passo = QStringLiteral("accents");
        const QString empresas = MetodoGET("empresa/empresasnfceusuario", token);
        QVERIFY2(empresas.contains(QStringLiteral("JOSÉ DA SILVA")), qPrintable(empresas));
        // A refusal carries its status and body.
        passo = QStringLiteral("refusal");
        S->Falha({ { "tipo", "status" }, { "status", 409 }, { "corpo", "[{\"mensagemusuario\":\"Não\"}]" } });
        try {
            MetodoGET("empresa/configuracoes", token);
            QFAIL("no error");
        } catch (const EProtocoloHTTP& e) {
            QCOMPARE(e.ErrorCode, 409);
            QCOMPARE(e.ErrorMessage, QStringLiteral("[{\"mensagemusuario\":\"Não\"}]"));
        }
        // A connection dropped before or during the answer is a connection failure, never a success.
        passo = QStringLiteral("dropped");
        // (Qt sends a request again once when the connection drops before any answer: drop both.)
        S->Falha({ { "tipo", "queda" }, { "vezes", 2 } });
        QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/configuracoes", token));
        S->Falha({ { "tipo", "meia" }, { "caminho", "empresasnfceusuario" } });
        QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/empresasnfceusuario", token));
        // A slow answer is waited for.
        passo = QStringLiteral("slow");
        S->Falha({ { "tipo", "atraso" }, { "ms", 1500 } });
        QVERIFY(MetodoGET("empresa/configuracoes", token).contains("razaosocial"));
        // Nothing listening.
        passo = QStringLiteral("nothing listening");
        AbreRegistro()->setValue("URLBase", "https://127.0.0.1:1/servidor/");
        ReiniciaTransporte();
        QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/configuracoes", token));
        // An address that is not one.
        AbreRegistro()->setValue("URLBase", "nada de endereço");
        ReiniciaTransporte();
        try {
            MetodoGET("x", token);
            QFAIL("no error");
        } catch (const EConexaoHTTP&) {
            QFAIL("an unusable address is not a connection failure");
        } catch (const EHTTP&) {
        }
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("unexpected failure at step '%1': %2").arg(passo, MensagemDe(e))));
    }
}

void TestUFuncoesHTTP::requestRightAfterABreak()
{
    // The request sent at once after broken connections is not lost on its way: news of a closing
    // that arrives late must not fail it. The race is narrow, so it is run a few times, each on a
    // fresh start of the transport, where it bites most. (Qt sends a request again once when the
    // connection drops before any answer: drop both.)
    const QJsonArray falhas { QJsonObject { { "tipo", "queda" }, { "vezes", 2 } }, QJsonObject { { "tipo", "meia" } } };
    const QString token = Token(*S);
    for (int vez = 0; vez < 12; ++vez) {
        ReiniciaTransporte();
        for (const QJsonValue& falha : falhas) {
            S->Falha(falha.toObject());
            QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/empresasnfceusuario", token));
        }
        S->LimpaRequisicoes();
        try {
            QVERIFY(MetodoGET("empresa/configuracoes", token).contains("razaosocial"));
        } catch (const EHTTP& e) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(vez).arg(MensagemDe(e))));
        }
        QCOMPARE(S->Requisicoes().size(), 1);
    }
}

void TestUFuncoesHTTP::writeSentOnce_data()
{
    QTest::addColumn<QString>("verbo");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("falha");
    QTest::addColumn<bool>("reusada"); // sent on a connection that carried a request before
    QTest::addColumn<bool>("umaVez");
    struct TEscrita {
        const char* Nome;
        const char* Verbo;
        const char* Url;
        bool UmaVez;
    };
    const TEscrita escritas[] = {
        { "sign-in", "POST", "tokens/autenticacao", true },
        { "opening", "POST", "produtos/aberturacontagemcabecalho", true },
        { "finish", "PUT", "produtos/finalizacontagem", true },
        { "deletion", "DELETE", "produtos/aberturacontagem?01/02/2020 10:00:00", true },
        { "item update", "PUT", "produtos/atualizaitemcontagem", false },
        { "balance batch", "PUT", "produtos/atualizasaldocontagem", false },
        { "branch connection", "POST", "tokens/conectarfilial", false },
        { "GET", "GET", "empresa/configuracoes", false },
    };
    for (const TEscrita& e : escritas) {
        for (const char* falha : { "queda", "feitaqueda" }) {
            for (const bool reusada : { false, true }) {
                const QByteArray nome = QByteArray(e.Nome) + ", " + falha + (reusada ? ", kept-alive" : ", new connection");
                QTest::newRow(nome.constData()) << e.Verbo << e.Url << falha << reusada << e.UmaVez;
            }
        }
    }
}

void TestUFuncoesHTTP::writeSentOnce()
{
    // A connection that drops before the answer: a write that must not be carried out twice reaches
    // the server once and fails as a broken connection, whether or not the server carried it out;
    // any other request is sent again once, as Qt does, and gets its answer.
    QFETCH(QString, verbo);
    QFETCH(QString, url);
    QFETCH(QString, falha);
    QFETCH(bool, reusada);
    QFETCH(bool, umaVez);
    const QString token = Token(*S);
    if (reusada)
        MetodoGET("empresa/configuracoes", token);
    else
        FechaConexoes();
    S->LimpaRequisicoes();
    const QString caminho = url.section('?', 0, 0);
    S->Falha({ { "tipo", falha }, { "caminho", caminho } });
    const QString corpo = R"({"datahoracontagem":"01/02/2020 10:00:00"})";
    const auto envia = [&] {
        if (verbo == "GET")
            MetodoGET(url, token);
        else if (verbo == "POST")
            MetodoPOST(url, token, corpo);
        else if (verbo == "PUT")
            MetodoPUT(url, token, corpo);
        else
            MetodoDELETE(url, token);
    };
    bool semConexao = false;
    try {
        envia();
    } catch (const EConexaoHTTP&) {
        semConexao = true;
    } catch (const EProtocoloHTTP&) {
        // A refusal of the made-up body: the request was answered.
    }
    QCOMPARE(semConexao, umaVez);
    QCOMPARE(S->Requisicoes(caminho).size(), umaVez ? 1 : 2);
    // What went the second time is what went the first.
    const auto r = S->Requisicoes(caminho);
    if (r.size() == 2) {
        QCOMPARE(r[1].Cabecalhos, r[0].Cabecalhos);
        QCOMPARE(r[1].Corpo, r[0].Corpo);
    }
    // Nothing of the broken exchange is left to spoil the next request, nor the same one sent anew.
    QVERIFY(MetodoGET("empresa/configuracoes", token).contains("razaosocial"));
    S->LimpaRequisicoes();
    try {
        envia();
    } catch (const EProtocoloHTTP&) {
    }
    QCOMPARE(S->Requisicoes(caminho).size(), 1);
}

void TestUFuncoesHTTP::deleteReturnsNothing()
{
    const QString token = Token(*S);
    const QString lista = MetodoGET("produtos/listacontagemestoque?somentecontagemaberta=false", token);
    const QString data
        = QJsonDocument::fromJson(lista.toUtf8()).array().first().toObject().value("datahoracontagem").toString();
    S->LimpaRequisicoes();
    QCOMPARE(MetodoDELETE("produtos/aberturacontagem?" + data, token), QString());
    const auto r = S->Requisicoes();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].Metodo, QString("DELETE"));
    // A blank in the query goes on the wire as %20; slashes and colons as they are.
    QString esperado = data;
    esperado.replace(" ", "%20");
    QCOMPARE(r[0].Alvo, "/servidor/produtos/aberturacontagem?" + esperado);
    // Sent only once, from a body Qt cannot rewind, it states that body's length: none.
    QCOMPARE(Cabecalho(r[0], "Content-Length"), QString("Content-Length: 0"));
    QCOMPARE(Cabecalho(r[0], "Content-Type"), QString("Content-Type: application/json"));
    QVERIFY(r[0].Corpo.isEmpty());
}

void TestUFuncoesHTTP::baseUrlRules()
{
    const auto registro = AbreRegistro();
    // First use: the default is written back and then read on the next start.
    registro->remove("URLBase");
    registro->sync();
    ReiniciaTransporte();
    QCOMPARE(GetURLBase(), URLBasePadrao);
    QCOMPARE(AbreRegistro()->value("URLBase").toString(), URLBasePadrao);
    // The settings file is where a person would look for it.
    QFile arquivo(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ZelvoPDV.conf");
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    QVERIFY2(conteudo.contains("[General]") && conteudo.contains("URLBase=https://localhost:8443/servidor/"), conteudo);
    // Read once per run: a change takes effect at the next start.
    registro->setValue("URLBase", "https://outro/");
    registro->sync();
    QCOMPARE(GetURLBase(), URLBasePadrao);
    ReiniciaTransporte();
    QCOMPARE(GetURLBase(), QString("https://outro/"));
    // Without the trailing "/" the path runs into the last segment; nothing corrects it.
    QString semBarra = S->Url();
    semBarra.chop(1);
    registro->setValue("URLBase", semBarra);
    registro->sync();
    ReiniciaTransporte();
    S->LimpaRequisicoes();
    try {
        MetodoGET("empresa/configuracoes", "x");
    } catch (const EProtocoloHTTP&) {
    }
    const auto r = S->Requisicoes();
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.last().Alvo, QString("/servidorempresa/configuracoes"));
    // An empty value is used as it is and read again at every request.
    registro->setValue("URLBase", "");
    registro->sync();
    ReiniciaTransporte();
    QCOMPARE(GetURLBase(), QString());
    QVERIFY_THROWS_EXCEPTION(EHTTP, MetodoGET("empresa/configuracoes", "x"));
    registro->setValue("URLBase", S->Url());
    registro->sync();
    QCOMPARE(GetURLBase(), S->Url());
}

void TestUFuncoesHTTP::certificateMustVerify()
{
    // Without the stand-in's authority its certificate does not verify: no connection.
    AbreRegistro()->remove("CertificadoCA");
    ReiniciaTransporte();
    QVERIFY_THROWS_EXCEPTION(
        EConexaoHTTP, MetodoPOST("tokens/autenticacao", "", R"({"login":"demo","password":"demo"})"));
    // An authority file that is not there changes nothing.
    AbreRegistro()->setValue("CertificadoCA", QString(S->PastaDados() + "/nao-existe.pem"));
    ReiniciaTransporte();
    QVERIFY_THROWS_EXCEPTION(EConexaoHTTP, MetodoGET("empresa/configuracoes", "x"));
    // With it, the same request goes through.
    S->ConfiguraCliente();
    ReiniciaTransporte();
    QVERIFY(!Token(*S).isEmpty());
}

QTEST_GUILESS_MAIN(TestUFuncoesHTTP)
#include "test_UFuncoesHTTP.moc"
