// layer: nucleo
// The sign-in request without a window: the body on the wire, the accepted answer and the refusals.
#include "common/UErros.h"
#include "signin/UServidor.h"

#include <QJsonDocument>
#include <QTest>

// Each slot ending in _data fills a table and QTest runs its partner slot once per row. The three
// pairs test CorpoAutenticacao, LeRespostaAutenticacao and MensagemRecusaAutenticacao.
class TestUServidor : public QObject
{
    Q_OBJECT
private slots:
    void corpo_data();
    void corpo();
    void resposta_data();
    void resposta();
    void recusa_data();
    void recusa();
};

void TestUServidor::corpo_data()
{
    // The typed login and password, and the exact UTF-8 bytes the body must have.
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QByteArray>("esperado");

    // Nothing to escape: byte for byte the plain joined text, accents sent as UTF-8 characters.
    QTest::newRow("plain") << "demo"
                           << "demo" << QByteArray(R"({"login":"demo","password":"demo"})");
    QTest::newRow("empty") << ""
                           << "" << QByteArray(R"({"login":"","password":""})");
    QTest::newRow("accents and symbols") << "JOSÉ.çã"
                                         << "Senha€ 1/2'!@#{}"
                                         << QByteArray(R"({"login":"JOSÉ.çã","password":"Senha€ 1/2'!@#{}"})");
    QTest::newRow("blanks in password kept") << "maria"
                                             << "  a b  " << QByteArray(R"({"login":"maria","password":"  a b  "})");
    // JSON only requires escaping the quote, the backslash and U+0000 to U+001F, so DEL (0x7F) and
    // U+2028 must go out raw.
    QTest::newRow("DEL and U+2028 are not escaped")
        << QString::fromUtf16(u"a\x7F") << QString::fromUtf16(u"b\x2028")
        << QString::fromUtf16(u"{\"login\":\"a\x7F\",\"password\":\"b\x2028\"}").toUtf8();

    // What JSON forbids inside a string.
    QTest::newRow("quote") << "o\"brien"
                           << "x" << QByteArray(R"({"login":"o\"brien","password":"x"})");
    // The C++ literal holds one backslash, and the expected JSON holds two, because JSON escapes
    // each backslash as a pair.
    QTest::newRow("backslash") << "dom\\user"
                               << "c:\\" << QByteArray(R"({"login":"dom\\user","password":"c:\\"})");
    QTest::newRow("short escapes") << "a" << QString::fromUtf16(u"\b\f\n\r\t")
                                   << QByteArray(R"({"login":"a","password":"\b\f\n\r\t"})");
    QTest::newRow("other control characters") << QString::fromUtf16(u"\x01") << QString::fromUtf16(u"\x1F\x00", 2)
                                              << QByteArray(R"({"login":"\u0001","password":"\u001f\u0000"})");
    // If the inner quotes were left bare, this login would add a third member, "admin". Escaped,
    // it stays inside the login's one string.
    QTest::newRow("quote that would close the object")
        << "x\",\"admin\":\"1"
        << "p" << QByteArray(R"({"login":"x\",\"admin\":\"1","password":"p"})");
}

void TestUServidor::corpo()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QByteArray, esperado);
    // The body is compared as UTF-8 bytes, so a change in escaping or encoding fails here even
    // when the JSON would still parse.
    const QString corpo = CorpoAutenticacao(usuario, senha);
    QCOMPARE(corpo.toUtf8(), esperado);

    // Whatever was typed, the server reads back exactly the two values and nothing else.
    QJsonParseError erro;
    // This round trip checks meaning rather than bytes: the body must parse and give back the
    // typed values unchanged.
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8(), &erro);
    QCOMPARE(erro.error, QJsonParseError::NoError);
    // QJsonObject::keys() returns the keys sorted. "login" sorts before "password", so exactly two
    // keys in that order means no member was added.
    QCOMPARE(doc.object().keys(), QStringList({ QStringLiteral("login"), QStringLiteral("password") }));
    QCOMPARE(doc.object().value("login").toString(), usuario);
    QCOMPARE(doc.object().value("password").toString(), senha);
}

void TestUServidor::resposta_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<bool>("aceita");

    // A body is accepted when "token" and "usuario" are both strings. Other members such as
    // "validade" and "extra" don't block acceptance.
    QTest::newRow("token and user, other members ignored")
        << QByteArray(R"({"token":"abc","usuario":"DEMO","validade":28800,"extra":{"a":1}})") << true;
    QTest::newRow("empty user is still a text") << QByteArray(R"({"token":"abc","usuario":""})") << true;
    QTest::newRow("empty answer") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("<html>ok</html>") << false;
    QTest::newRow("array") << QByteArray(R"([{"token":"abc","usuario":"DEMO"}])") << false;
    QTest::newRow("no token") << QByteArray(R"({"usuario":"DEMO"})") << false;
    QTest::newRow("no user") << QByteArray(R"({"token":"abc"})") << false;
    // The member must be a string; having the key present with null is not enough.
    QTest::newRow("null user") << QByteArray(R"({"token":"abc","usuario":null})") << false;
    // The same rule applies to the token: a number is refused.
    QTest::newRow("numeric token") << QByteArray(R"({"token":123,"usuario":"DEMO"})") << false;
}

void TestUServidor::resposta()
{
    QFETCH(QByteArray, resposta);
    QFETCH(bool, aceita);
    try {
        const QJsonObject objeto = LeRespostaAutenticacao(resposta);
        QVERIFY2(aceita, "an unusable answer was accepted");
        // The accepted object must equal the whole parsed answer, so members beyond token and user
        // are kept, not stripped.
        QCOMPARE(objeto, QJsonDocument::fromJson(resposta).object());
    } catch (const EZelvo& e) {
        // On an unexpected refusal, the exception's message is shown as the failure reason.
        QVERIFY2(!aceita, qPrintable(e.Mensagem()));
        // Every refused answer must carry the same message, whatever was wrong with it.
        QCOMPARE(e.Mensagem(), MsgRespostaLoginInvalida);
    }
}

void TestUServidor::recusa_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("wrong credentials") << QByteArray(R"({"usuario":null,"token":"CredenciaisInvalidas"})")
                                       << MsgCredenciaisInvalidas;
    // Only that exact text means wrong credentials.
    QTest::newRow("same members with blanks")
        << QByteArray(R"({"usuario": null, "token": "CredenciaisInvalidas"})") << MsgRecusaLoginDesconhecida;
    // A single newline after the object is already enough to lose the wrong-credentials message.
    QTest::newRow("trailing line break") << QByteArray("{\"usuario\":null,\"token\":\"CredenciaisInvalidas\"}\n")
                                         << MsgRecusaLoginDesconhecida;
    // From an error array, only "mensagemdesenvolvedor" of the element is returned;
    // "mensagemusuario" is not used.
    QTest::newRow("error array: developer's message")
        << QByteArray(R"([{"mensagemusuario":"Erro","mensagemdesenvolvedor":"Usuário bloqueado"}])")
        << QStringLiteral("Usuário bloqueado");
    QTest::newRow("only the first element is read")
        << QByteArray(R"([{"mensagemdesenvolvedor":"primeira"},{"mensagemdesenvolvedor":"segunda"}])")
        << QStringLiteral("primeira");
    // An empty string is still a string, so it is returned as an empty message instead of the
    // fallback.
    QTest::newRow("empty developer's message") << QByteArray(R"([{"mensagemdesenvolvedor":""}])") << QString();
    QTest::newRow("developer's message not a text")
        << QByteArray(R"([{"mensagemdesenvolvedor":401}])") << MsgRecusaLoginDesconhecida;
    // Only the first element is examined. When it is not an object, the second element's message
    // is ignored.
    QTest::newRow("first element not an object")
        << QByteArray(R"(["x",{"mensagemdesenvolvedor":"y"}])") << MsgRecusaLoginDesconhecida;
    QTest::newRow("empty array") << QByteArray("[]") << MsgRecusaLoginDesconhecida;
    QTest::newRow("empty body") << QByteArray() << MsgRecusaLoginDesconhecida;
    // Bodies that are empty or are not JSON, such as a proxy's error page, get the fallback
    // message.
    QTest::newRow("html page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << MsgRecusaLoginDesconhecida;
}

void TestUServidor::recusa()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QString, mensagem);
    // The function returns the message instead of throwing, so every row is a plain comparison.
    QCOMPARE(MensagemRecusaAutenticacao(corpo), mensagem);
}

// The tests need no window, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestUServidor)
#include "test_UServidor.moc"
