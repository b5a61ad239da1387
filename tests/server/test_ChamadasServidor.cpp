// labels: servidor
// The server call wrappers: every failure of the server reaches the caller as the user's message,
// and an expired token leads to a new sign-in and one more try, never to a false success.
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestServidor.h"
#include "support/TestAmbiente.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

QString NovoToken()
{
    const QString resposta = MetodoPOST("tokens/autenticacao", "", R"({"login":"demo","password":"demo"})");
    return QJsonDocument::fromJson(resposta.toUtf8()).object().value("token").toString();
}

QString Erro(const QString& u, const QString& d)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"mensagemusuario", u}, {"mensagemdesenvolvedor", d}}}).toJson(QJsonDocument::Compact));
}

// Calls one wrapper; returns the answer, or the message of the error it raised.
QString Chama(const QString& metodo, const QString& token)
{
    try {
        if (metodo == "GET")
            return MetodoGETTratado("empresa/configuracoes", token);
        if (metodo == "POST")
            return MetodoPOSTTratado("tokens/conectarfilial", token, R"({"tipoempresa":1,"empresa":12345678,"codigo":2})");
        if (metodo == "PUT")
            return MetodoPUTTratado("produtos/finalizacontagem", token, "{}");
        return MetodoDELETETratado("produtos/aberturacontagem?01/01/2000", token);
    } catch (const EZelvo& e) {
        return "ERRO: " + e.Mensagem();
    }
}

} // namespace

class TestChamadasServidor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void falhas_data();
    void falhas();
    void tokenExpiradoRenovado();
    void tokenExpiradoAbandonado();
    void tokenExpiradoPelosGanchos();
    void getAntecipado();

private:
    std::unique_ptr<TServidorTeste> S;
    QString FToken;
};

void TestChamadasServidor::initTestCase()
{
    S = std::make_unique<TServidorTeste>(QStringList{"--itens-demo", "30"});
    S->ConfiguraCliente();
    ReiniciaTransporte();
    FToken = NovoToken();
    // The program's own message of an expired token, as CriaJanelas installs it.
    DefineAvisoTokenExpirado(AvisaTokenExpirado);
}

void TestChamadasServidor::cleanupTestCase()
{
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
    DefineAvisoTokenExpirado(nullptr);
}

void TestChamadasServidor::init()
{
    SeamDialogos::Ativa();
    S->LimpaFalhas();
    S->LimpaRequisicoes();
}

void TestChamadasServidor::cleanup()
{
    SeamDialogos::Desativa();
    DefineRenovacaoToken(nullptr);
    DefineAvisoTokenExpirado(AvisaTokenExpirado);
}

void TestChamadasServidor::falhas_data()
{
    QTest::addColumn<QStringList>("metodos");
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<QString>("mensagem");
    const QStringList todos{"GET", "POST", "PUT", "DELETE"};
    auto status = [](int codigo, const QString& corpo) {
        return QJsonObject{{"tipo", "status"}, {"status", codigo}, {"corpo", corpo}};
    };
    const QString prefixado = "java.sql.SQLException: org.postgresql.util.PSQLException: ERRO: saldo negativo";
    QTest::newRow("400 user message") << todos << status(400, Erro("Item não encontrado", "x")) << "Item não encontrado";
    QTest::newRow("409 user message") << todos << status(409, Erro("Conflito", "y")) << "Conflito";
    QTest::newRow("424 user message") << todos << status(424, Erro("Dependência", "z")) << "Dependência";
    QTest::newRow("unknown: cleaned developer message")
        << todos << status(400, Erro("Erro desconhecido!", prefixado)) << "ERRO: saldo negativo";
    QTest::newRow("prefixes anywhere, every time")
        << todos << status(409, Erro("Erro desconhecido!", "A java.sql.SQLException: B java.sql.SQLException: C"))
        << "A B C";
    QTest::newRow("open count: POST only")
        << QStringList{"POST"} << status(409, Erro("Qualquer", "Já existe uma contagem aberta"))
        << "Ops...  já existe uma contagem em aberto para essa filial";
    QTest::newRow("open count is not special elsewhere")
        << QStringList{"GET", "PUT", "DELETE"} << status(409, Erro("Qualquer", "Já existe uma contagem aberta")) << "Qualquer";
    QTest::newRow("credit limit: POST cleans D")
        << QStringList{"POST"} << status(400, Erro("Limite de crédito do cliente excedido!", "java.sql.SQLException: limite"))
        << "limite";
    QTest::newRow("credit limit elsewhere: U")
        << QStringList{"GET", "PUT", "DELETE"}
        << status(400, Erro("Limite de crédito do cliente excedido!", "limite")) << "Limite de crédito do cliente excedido!";
    QTest::newRow("letter case is not matched")
        << todos << status(400, Erro("erro desconhecido!", "d")) << "erro desconhecido!";
    QTest::newRow("trailing blank is not matched")
        << todos << status(400, Erro("Erro desconhecido! ", "d")) << "Erro desconhecido! ";
    QTest::newRow("only the first element")
        << todos
        << status(400, R"([{"mensagemusuario":"Primeiro","mensagemdesenvolvedor":"1"},{"mensagemusuario":"Segundo","mensagemdesenvolvedor":"2"}])")
        << "Primeiro";
    QTest::newRow("500 whatever its body") << todos << status(500, Erro("Não mostrar", "x")) << MsgErroServidor;
    QTest::newRow("404") << todos << status(404, "Not found") << MsgErroServidor;
    QTest::newRow("error body not an array") << todos << status(400, R"({"mensagemusuario":"x"})") << MsgErroServidor;
    QTest::newRow("error body not JSON") << todos << status(409, "<html>erro</html>") << MsgErroServidor;
    QTest::newRow("error array of texts") << todos << status(424, R"(["x"])") << MsgErroServidor;
    QTest::newRow("error object without developer text") << todos << status(400, R"([{"mensagemusuario":"x"}])") << MsgErroServidor;
    QTest::newRow("empty error array") << todos << status(400, "[]") << MsgErroServidor;
    QTest::newRow("connection dropped") << todos << QJsonObject{{"tipo", "queda"}, {"vezes", 2}} << MsgSemConexao;
    // The finish and the deletion of a count are never sent twice: one drop, before or after the
    // server carried them out, is the connection message.
    QTest::newRow("dropped once, write sent once")
        << QStringList{"PUT", "DELETE"} << QJsonObject{{"tipo", "queda"}} << MsgSemConexao;
    QTest::newRow("carried out then dropped, write sent once")
        << QStringList{"PUT", "DELETE"} << QJsonObject{{"tipo", "feitaqueda"}} << MsgSemConexao;
    QTest::newRow("dropped half-way") << QStringList{"GET", "POST"} << QJsonObject{{"tipo", "meia"}} << MsgSemConexao;
}

void TestChamadasServidor::falhas()
{
    QFETCH(QStringList, metodos);
    QFETCH(QJsonObject, falha);
    QFETCH(QString, mensagem);
    for (const QString& m : metodos) {
        QJsonObject f = falha;
        f["metodo"] = m;
        S->Falha(f);
        QCOMPARE(Chama(m, FToken), "ERRO: " + mensagem);
    }
    QVERIFY(SeamDialogos::Registro().isEmpty()); // nothing shown by the wrappers themselves
}

void TestChamadasServidor::tokenExpiradoRenovado()
{
    QString renovado;
    int vezes = 0;
    DefineRenovacaoToken([&]() -> std::optional<QString> {
        ++vezes;
        renovado = NovoToken();
        return renovado;
    });
    const QString velho = NovoToken();
    S->ExpiraTokens();
    S->LimpaRequisicoes();
    const QString resposta = Chama("GET", velho);
    QVERIFY2(resposta.contains("razaosocial"), qPrintable(resposta));
    QCOMPARE(vezes, 1);
    // The message first, then the sign-in, then the same request once more with the new token.
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto, MsgTokenExpirado);
    QCOMPARE(SeamDialogos::Registro().first().TipoMSG, mtError);
    const auto r = S->Requisicoes();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].Alvo, QString("/servidor/empresa/configuracoes"));
    QVERIFY(r[0].Cabecalhos.contains("Authorization: " + velho));
    QCOMPARE(r[2].Alvo, QString("/servidor/empresa/configuracoes"));
    QVERIFY(r[2].Cabecalhos.contains("Authorization: " + renovado));
    // A body goes again byte for byte.
    S->ExpiraTokens();
    S->LimpaRequisicoes();
    Chama("PUT", renovado);
    const auto r2 = S->Requisicoes();
    QCOMPARE(r2.size(), 3);
    QCOMPARE(r2[2].Metodo, QString("PUT"));
    QCOMPARE(r2[2].Corpo, r2[0].Corpo);
    // The second try failing again with an expired token stops the operation.
    DefineRenovacaoToken([]() -> std::optional<QString> { return QStringLiteral("token-que-nao-existe"); });
    QCOMPARE(Chama("DELETE", "outro-velho"), "ERRO: " + MsgTokenExpirado);
}

void TestChamadasServidor::tokenExpiradoAbandonado()
{
    int vezes = 0;
    DefineRenovacaoToken([&]() -> std::optional<QString> {
        ++vezes;
        return std::nullopt;
    });
    for (const char* m : {"GET", "POST", "PUT", "DELETE"}) {
        S->LimpaRequisicoes();
        QCOMPARE(Chama(m, "token-expirado"), "ERRO: " + MsgTokenExpirado);
        QCOMPARE(S->Requisicoes().size(), 1); // nothing sent again, nothing claimed as done
    }
    QCOMPARE(vezes, 4);
}

// The server calls show nothing themselves: the message and the sign-in are whatever is installed,
// called in that order, each once, before the request goes again; with no message installed the
// operation still stops the same way.
void TestChamadasServidor::tokenExpiradoPelosGanchos()
{
    QStringList ordem;
    QString renovado;
    DefineAvisoTokenExpirado([&] { ordem << QStringLiteral("aviso"); });
    DefineRenovacaoToken([&]() -> std::optional<QString> {
        ordem << QStringLiteral("login");
        return renovado = NovoToken();
    });
    const QString velho = NovoToken();
    S->ExpiraTokens();
    S->LimpaRequisicoes();
    const QString resposta = Chama("GET", velho);
    QVERIFY2(resposta.contains("razaosocial"), qPrintable(resposta));
    QCOMPARE(ordem, QStringList({"aviso", "login"}));
    QCOMPARE(S->Requisicoes().size(), 3);
    QVERIFY(SeamDialogos::Registro().isEmpty()); // no dialog of the program's own

    ordem.clear();
    DefineAvisoTokenExpirado(nullptr);
    DefineRenovacaoToken([&]() -> std::optional<QString> {
        ordem << QStringLiteral("login");
        return std::nullopt;
    });
    S->ExpiraTokens();
    S->LimpaRequisicoes();
    QCOMPARE(Chama("PUT", renovado), "ERRO: " + MsgTokenExpirado);
    QCOMPARE(ordem, QStringList({"login"}));
    QCOMPARE(S->Requisicoes().size(), 1);
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

ZELVO_TEST_MAIN(TestChamadasServidor)
void TestChamadasServidor::getAntecipado()
{
    try {
        const QString caminho = QStringLiteral("empresa/configuracoes");
        const QString token = NovoToken(); // earlier tests expire every token issued before
        const QString esperado = MetodoGET(caminho, token);
        // Asked for ahead, collected later: the same answer, once.
        {
            TRequisicaoAntecipada antecipado(caminho, token);
            QCOMPARE(MetodoGETTratado(antecipado, caminho, token), esperado);
            QVERIFY_THROWS_EXCEPTION(EHTTP, antecipado.Resposta());
        }
        // Failures reach the caller when it collects, with the same treatment as any request.
        S->Falha({ { "tipo", "status" }, { "status", 424 }, { "caminho", caminho },
            { "corpo", "[{\"mensagemusuario\":\"Filial bloqueada\",\"mensagemdesenvolvedor\":\"x\"}]" } });
        {
            TRequisicaoAntecipada antecipado(caminho, token);
            try {
                MetodoGETTratado(antecipado, caminho, token);
                QFAIL("no error");
            } catch (const EZelvo& e) {
                QCOMPARE(MensagemDe(e), QStringLiteral("Filial bloqueada"));
            }
        }
        // An expired token: after the new sign-in the request is sent again, as a new one, with it.
        QString renovado;
        DefineRenovacaoToken([&]() -> std::optional<QString> { return renovado = NovoToken(); });
        const QString velho = NovoToken();
        S->ExpiraTokens();
        S->LimpaRequisicoes();
        {
            TRequisicaoAntecipada antecipado(caminho, velho);
            QCOMPARE(MetodoGETTratado(antecipado, caminho, velho), esperado);
        }
        const auto r = S->Requisicoes(caminho);
        QCOMPARE(r.size(), 2);
        QVERIFY(r[1].Cabecalhos.contains("Authorization: " + renovado));
        DefineRenovacaoToken(nullptr);
        // An answer never collected is let go; the next request is not disturbed by it.
        S->Falha({ { "tipo", "atraso" }, { "ms", 300 }, { "caminho", caminho } });
        std::make_unique<TRequisicaoAntecipada>(caminho, renovado).reset();
        QCOMPARE(MetodoGET(caminho, renovado), esperado);
        // An address that cannot be used fails where the answer is collected.
        AbreRegistro()->setValue("URLBase", "nada de endereço");
        ReiniciaTransporte();
        TRequisicaoAntecipada invalido(caminho, renovado);
        QVERIFY_THROWS_EXCEPTION(EHTTP, invalido.Resposta());
    } catch (const std::exception& e) {
        QFAIL(qPrintable(MensagemDe(e)));
    }
    S->ConfiguraCliente();
    ReiniciaTransporte();
}

#include "test_ChamadasServidor.moc"
