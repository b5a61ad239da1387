// The back-office stand-in, driven over HTTPS as the client and the tests use it: the shapes of
// the answers and refusals, the raw request record, paging, what is stored (also across a
// restart), the queued faults and the token's expiry.
#include "support/TestServidor.h"
#include "support/TestAmbiente.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTest>

#include <memory>

namespace {

// Exact body of a refusal for a missing, empty, unknown or expired token; exigeToken, latencia and
// expiracaoDoToken compare it byte for byte.
const QByteArray TokenInvalido = R"([{"mensagemusuario":"Token inválido ou expirado","mensagemdesenvolvedor":"401"}])";
// Body of a refused sign-in, for a wrong password or an unknown login; it is a JSON object, unlike
// the error arrays of the other refusals.
const QByteArray CredenciaisInvalidas = R"({"usuario":null,"token":"CredenciaisInvalidas"})";
// Refusal for opening a count while another is open; aberturaRecusada also checks that a refusal
// for a repeated date does not carry this developer message.
const QByteArray JaExisteAberta
    = R"([{"mensagemusuario":"Não foi possível abrir a contagem","mensagemdesenvolvedor":"Já existe uma contagem aberta"}])";
// Date-time of the count most tests seed and address; it holds a space, so NaUrl must encode it
// before it goes into a query string.
const QString Data = QStringLiteral("05/03/2024 14:30:00");

struct TResultado
{
    int Status = 0; // 0: no HTTP answer
    QByteArray Corpo;
    // Transport error, so a test can tell a dropped connection, a time-out or a refused port from
    // an HTTP status.
    QNetworkReply::NetworkError Erro = QNetworkReply::NoError;
};

// On a parse error it warns with at most the first 300 bytes and returns a null document, whose
// object() and array() are empty, so a caller's comparison fails instead of crashing.
QJsonDocument Json(const QByteArray& dados)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(dados, &erro);
    if (erro.error != QJsonParseError::NoError)
        qWarning().noquote() << "not JSON:" << dados.left(300);
    return doc;
}

// The first "mensagemusuario" of an error array, or a note of what came instead.
QString MensagemErro(const QByteArray& corpo)
{
    // A body that is not an array, or an empty array, leaves an empty object here, and the check
    // below then reports the raw body.
    const QJsonArray erros = Json(corpo).array();
    const QJsonObject primeiro = erros.isEmpty() ? QJsonObject() : erros.first().toObject();
    // The developer key is what marks an error array; without it the whole body comes back after a
    // marker, so a failed QCOMPARE shows what the server actually sent.
    if (!primeiro.contains(QStringLiteral("mensagemdesenvolvedor")))
        return QStringLiteral("<não é array de erro> ") + QString::fromUtf8(corpo);
    return primeiro.value(QStringLiteral("mensagemusuario")).toString();
}

// Item update body exactly as the client builds it.
QByteArray CorpoItem(const QString& data, qint64 codigo, const QByteArray& custo, const QByteArray& linhas)
{
    // The code, the unit cost and the variation lines are pasted in raw, so a caller can pass a
    // quoted value such as "\"1\"" to get a body the server must refuse.
    return "{ \"datahoracontagem\": \"" + data.toUtf8() + "\",\"custototal\": 0, \"itens\":[ {\"datahoracontagem\": \""
        + data.toUtf8() + "\",\"codigo\": " + QByteArray::number(codigo) + ",\"custounitario\": " + custo
        + ",\"variacao\": [ " + linhas + "]}]}";
}

// The quantity goes in unquoted: "3.5" becomes a JSON number and "\"1\"" a string.
QByteArray Linha(int linha, int coluna, const QByteArray& quantidade)
{
    return "{\"variacaolinha\": " + QByteArray::number(linha) + ", \"variacaocoluna\": " + QByteArray::number(coluna)
        + ", \"quantidade\": " + quantidade + "}";
}

// With aberta 0 the count is closed; with -1 it is opened again, as aberturaRecusada shows.
QByteArray CorpoFinaliza(const QString& data, int aberta)
{
    return "{  \"datahoracontagem\": \"" + data.toUtf8()
        + "\", \"utilizadataabertura\": true,  \"contagemaberta\":  " + QByteArray::number(aberta) + "} ";
}

// Body asking to open a count; abertura accepts origem 0, 1 and 3 and aberturaRecusada has 2
// refused, while somenteAtivos -1 keeps only active items and 0 takes all of them.
QByteArray CorpoAbertura(const QString& data, int origem, int somenteAtivos)
{
    return "{\"datahoracontagem\":\"" + data.toUtf8()
        + "\", \"utilizadataabertura\": true, \"contagemaberta\": true, \"complemento\": \"Contagem de estoque\", "
          "\"origemdocusto\":"
        + QByteArray::number(origem) + ", \"somenteitensativos\":" + QByteArray::number(somenteAtivos) + "}";
}

// Only the space is encoded: a "dd/MM/yyyy hh:mm:ss" value keeps its slashes and colons and gets
// %20 between date and time.
QString NaUrl(const QString& dataHora)
{
    return QString(dataHora).replace(u' ', QStringLiteral("%20"));
}

// Linear search on "codigo"; an empty object means the code is absent, which callers read as "not
// in this count".
QJsonObject ItemPorCodigo(const QJsonArray& itens, qint64 codigo)
{
    for (const QJsonValue& v : itens) {
        if (v.toObject().value(QStringLiteral("codigo")).toInteger() == codigo)
            return v.toObject();
    }
    return {};
}

} // namespace

// All slots share one server and one network manager, so what one slot stores (catalogue, counts,
// token) is still there for the next; cleanup resets only faults, token lifetime and latency.
class TestBackoffice : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase; latencia may start a second, separate server beside it.
    std::unique_ptr<TServidorTeste> FServidor;
    // One manager for almost all requests, so its connections are reused between them;
    // silencioEDesliga has to clear its cache after a restart.
    QNetworkAccessManager FRede;
    // Replaced at the end of expiracaoDoToken, which expires every token issued until then.
    QByteArray FToken; // demo user, company 12345678, branch 1
    // Set once formasDaData has seeded its two counts on its first row, so the later rows query
    // the same pair.
    bool FDatasPreparadas = false;

    // Sends one request and blocks in a local event loop until the reply finishes; HTTP/2 is
    // turned off so every request goes over HTTP/1.1. A null token sends no Authorization header,
    // while an empty non-null one, QByteArray("", 0), sends the header with no value.
    TResultado Envia(
        const QByteArray& metodo, const QString& relativo, const QByteArray& corpo, const QByteArray& token)
    {
        QNetworkRequest pedido(QUrl(FServidor->Url() + relativo));
        pedido.setSslConfiguration(FServidor->ConfiguracaoTls());
        pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // QByteArray() is null and leaves the header out; QByteArray("", 0) is empty but not null
        // and still sends it, which is how exigeToken tells its two rows apart.
        if (!token.isNull())
            pedido.setRawHeader("Authorization", token);
        // The reply is deleted when Envia returns, after its status, body and error have been
        // read.
        std::unique_ptr<QNetworkReply> resposta(FRede.sendCustomRequest(pedido, metodo, corpo));
        QEventLoop laco;
        connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
        // A reply that already finished emitted its signal before the connect, and exec would then
        // never return.
        if (!resposta->isFinished())
            laco.exec();
        // toInt of a missing status attribute gives 0, the same value TResultado uses for "no HTTP
        // answer".
        return { resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), resposta->readAll(),
            resposta->error() };
    }
    TResultado Get(const QString& relativo) { return Envia("GET", relativo, {}, FToken); }
    TResultado Put(const QString& relativo, const QByteArray& corpo) { return Envia("PUT", relativo, corpo, FToken); }
    TResultado Post(const QString& relativo, const QByteArray& corpo) { return Envia("POST", relativo, corpo, FToken); }

    // Signs in with an empty Authorization header; when refused, the answer has no "token" key and
    // an empty array comes back.
    QByteArray Entra(const QString& login = QStringLiteral("demo"), const QString& senha = QStringLiteral("demo"))
    {
        const QJsonObject credenciais { { QStringLiteral("login"), login }, { QStringLiteral("password"), senha } };
        const TResultado r = Envia("POST", QStringLiteral("tokens/autenticacao"),
            QJsonDocument(credenciais).toJson(QJsonDocument::Compact), QByteArray("", 0));
        return Json(r.Corpo).object().value(QStringLiteral("token")).toString().toUtf8();
    }

    // One page of the count starting at record inicio; a non-200 answer only warns, and an error
    // array then parses to an empty object.
    QJsonObject Pagina(const QString& dataHora, int inicio)
    {
        const TResultado r = Get(QStringLiteral("produtos/retornacontagempordata?datacontagem=%1&registroinicial=%2")
                                     .arg(NaUrl(dataHora))
                                     .arg(inicio));
        if (r.Status != 200)
            qWarning() << "page" << inicio << r.Status << r.Corpo;
        return Json(r.Corpo).object();
    }

    // Lists the counts, only the open ones when asked; a non-array answer gives an empty array.
    QJsonArray Lista(bool somenteAbertas)
    {
        return Json(Get(QStringLiteral("produtos/listacontagemestoque?somentecontagemaberta=%1")
                            .arg(somenteAbertas ? u"true" : u"false"))
                        .Corpo)
            .array();
    }

    // Replaces company 12345678's catalogue; with a date, opens (or stores closed) a count of it.
    void Semeia(int itens, const QString& dataHora = {}, bool aberta = true, double grade = 0.2, double inativos = 0.05)
    {
        // grade and inativos are passed as fractions; paginas, with a grade of 0.2 over 2500
        // items, expects between 400 and 600 of them to have grid lines.
        QJsonObject p { { QStringLiteral("documento"), 12345678 }, { QStringLiteral("itens"), itens },
            { QStringLiteral("grade"), grade }, { QStringLiteral("inativos"), inativos },
            { QStringLiteral("semente"), 7 } };
        // Without a date only the catalogue is seeded; with one, the count is put on branch 1,
        // open or closed according to aberta.
        if (!dataHora.isEmpty()) {
            p.insert(QStringLiteral("contagem"),
                QJsonObject { { QStringLiteral("filial"), 1 }, { QStringLiteral("datahora"), dataHora },
                    { QStringLiteral("aberta"), aberta } });
        }
        FServidor->Semeia(p);
    }

    // Raw requests over one TLS connection; reads answers until n came or the server closed.
    QList<QPair<int, QByteArray>> Cru(const QByteArray& requisicoes, int n, bool* fechou = nullptr)
    {
        // A raw socket sends the bytes exactly as written, including pipelined requests and
        // malformed lines that QNetworkAccessManager would not produce.
        QSslSocket s;
        s.setSslConfiguration(FServidor->ConfiguracaoTls());
        s.connectToHostEncrypted(QStringLiteral("localhost"), FServidor->Porta());
        // A failed handshake only warns; the loop below then reads nothing and returns fewer
        // answers, which the caller's size check catches.
        if (!s.waitForEncrypted(10000))
            qWarning() << "TLS:" << s.errorString();
        s.write(requisicoes);
        QList<QPair<int, QByteArray>> respostas;
        QByteArray buffer;
        while (respostas.size() < n) {
            // An answer is complete once the blank line ending its header and Content-Length bytes
            // of body are in the buffer; from "HTTP/1.1 200 OK", mid(9, 3) gives 200.
            const qsizetype fim = buffer.indexOf("\r\n\r\n");
            if (fim >= 0) {
                const QByteArray cabecalho = buffer.left(fim);
                qsizetype tamanho = 0;
                for (const QByteArray& linha : cabecalho.split('\n')) {
                    // Lower-cased because header names ignore case; mid(15) skips the 15
                    // characters of "content-length:", and an answer without that header counts as
                    // having an empty body.
                    if (linha.toLower().startsWith("content-length:"))
                        tamanho = linha.mid(15).trimmed().toLongLong();
                }
                // After the body is taken off the buffer the loop goes on without reading, because
                // the next answer may already be in the buffer.
                if (buffer.size() >= fim + 4 + tamanho) {
                    respostas.append({ cabecalho.mid(9, 3).toInt(), buffer.mid(fim + 4, tamanho) });
                    buffer.remove(0, fim + 4 + tamanho);
                    continue;
                }
            }
            // Waits up to 10 s for more bytes; a time-out or a closed connection ends the loop
            // with whatever answers were complete.
            if (!s.waitForReadyRead(10000))
                break;
            buffer += s.readAll();
        }
        if (fechou)
            *fechou = s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(10000);
        return respostas;
    }

private slots:
    // The extra user has a non-ASCII login and a password containing a quote and a backslash, for
    // the escapes row of autenticacao; the shared token signs in as demo.
    void initTestCase()
    {
        FServidor = std::make_unique<TServidorTeste>();
        FServidor->AdicionaUsuario(QStringLiteral("zé"), QStringLiteral("a\"b\\c"), QStringLiteral("ZÉ DA SILVA"));
        // May use only branch 2 of company 12345678.
        FServidor->Admin("POST", QStringLiteral("usuarios"),
            R"({"login":"centro","senha":"c","nome":"CENTRO","acessos":[{"documento":12345678,"filial":2}]})");
        FToken = Entra();
        QVERIFY(!FToken.isEmpty());
    }
    // Runs after each test function and each data row; the catalogue and the counts stay as the
    // last test left them.
    void cleanup()
    {
        FServidor->LimpaFalhas();
        FServidor->ValidadeToken(28800);
        FServidor->Latencia(0);
    }

    // Demo data first: later tests replace the catalogue.
    void contagensDemo();
    void registroCru();
    void protocolo_data();
    void protocolo();
    void autenticacao_data();
    void autenticacao();
    void exigeToken_data();
    void exigeToken();
    void empresasEFiliais();
    void conectarFilial_data();
    void conectarFilial();
    void conectarFilialRecusada_data();
    void conectarFilialRecusada();
    void paginas();
    void formasDaData_data();
    void formasDaData();
    void abertura_data();
    void abertura();
    void aberturaRecusada();
    void gravacoesSobrevivemAoReinicio();
    void gravacaoRecusada_data();
    void gravacaoRecusada();
    void falhas_data();
    void falhas();
    void falhaSoOndeCasa();
    void quedaDepoisDeFeita();
    void silencioEDesliga();
    void latencia_data();
    void latencia();
    void expiracaoDoToken();
};

// Lista(false) gives the closed demo count at index 0 and the open one at index 1.
void TestBackoffice::contagensDemo()
{
    const QJsonArray todas = Lista(false);
    QCOMPARE(todas.size(), 2);
    // Today's open count at 08:00 (the day the server first started, which a run over midnight
    // leaves behind by one) and, created before it, a closed one ten days older at midnight, so
    // that its text is the date alone.
    const QString aberta = todas[1][QStringLiteral("datahoracontagem")].toString();
    // The first ten characters are the day; the rest, from index 10, is the time with its leading
    // space.
    const QDate dia = QDate::fromString(aberta.left(10), QStringLiteral("dd/MM/yyyy"));
    QVERIFY(dia == QDate::currentDate() || dia == QDate::currentDate().addDays(-1));
    QCOMPARE(aberta.mid(10), QStringLiteral(" 08:00:00"));
    // An open entry in the list holds exactly these three keys.
    QCOMPARE(todas[1].toObject(),
        (QJsonObject { { QStringLiteral("datahoracontagem"), aberta }, { QStringLiteral("contagemaberta"), true },
            { QStringLiteral("custototal"), 0 } }));
    const QJsonObject encerrada = todas[0].toObject();
    QCOMPARE(encerrada.value(QStringLiteral("datahoracontagem")).toString(),
        dia.addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(encerrada.value(QStringLiteral("contagemaberta")), QJsonValue(false));
    QVERIFY(encerrada.value(QStringLiteral("custototal")).toDouble() > 0);
    const QJsonArray abertas = Lista(true);
    // Listing only open counts gives exactly the open entry of the full list.
    QCOMPARE(abertas, QJsonArray { todas[1] });

    const QJsonObject pagina = Pagina(aberta, 0);
    QCOMPARE(pagina.value(QStringLiteral("datahoracontagem")).toString(), aberta);
    // The demo count fills a whole first page of 1000 items, the page size paginas also finds.
    QCOMPARE(pagina.value(QStringLiteral("itens")).toArray().size(), 1000);
}

// A sign-in with an empty Authorization header, then a GET on the same connection carrying
// "Connection: close"; the server must answer both in order, close, and record each header line
// exactly as sent.
void TestBackoffice::registroCru()
{
    FServidor->LimpaRequisicoes();
    const QByteArray corpo = R"({"login":"demo","password":"demo"})";
    const QByteArray entrada = "POST /servidor/tokens/autenticacao HTTP/1.1\r\n"
                               "Host: localhost\r\n"
                               "Authorization:\r\n"
                               "Content-Type: application/json\r\n"
                               "Content-Length: "
        + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
    const QByteArray segunda = "GET /servidor/empresa/configuracoes HTTP/1.1\r\nHost: localhost\r\nAuthorization: "
        + FToken + "\r\nConnection: close\r\n\r\n";
    bool fechou = false;
    // Both requests are written in a single send, so the second is already waiting while the first
    // is answered.
    const auto respostas = Cru(entrada + segunda, 2, &fechou);
    QCOMPARE(respostas.size(), 2); // both on one connection
    QCOMPARE(respostas[0].first, 200);
    QVERIFY(Json(respostas[0].second).object().contains(QStringLiteral("token")));
    QCOMPARE(respostas[1].first, 200);
    QVERIFY(fechou);

    const QList<TServidorTeste::TRequisicao> gravadas = FServidor->Requisicoes();
    QCOMPARE(gravadas.size(), 2);
    QCOMPARE(gravadas[0].Metodo, QStringLiteral("POST"));
    QCOMPARE(gravadas[0].Alvo, QStringLiteral("/servidor/tokens/autenticacao"));
    // Recorded in their order, without CRLF, and with the empty Authorization kept as
    // "Authorization:" with no trailing space.
    QCOMPARE(gravadas[0].Cabecalhos,
        (QStringList { QStringLiteral("Host: localhost"), QStringLiteral("Authorization:"),
            QStringLiteral("Content-Type: application/json"),
            QStringLiteral("Content-Length: %1").arg(corpo.size()) }));
    QCOMPARE(gravadas[0].Corpo, corpo);
    // The GET had no body, so its record holds none.
    QVERIFY(gravadas[1].Corpo.isEmpty());
}

void TestBackoffice::protocolo_data()
{
    QTest::addColumn<QByteArray>("requisicao");
    QTest::addColumn<int>("status");
    // A chunked body has no Content-Length and is refused with 411, Length Required.
    QTest::newRow("chunked") << QByteArray("PUT /servidor/produtos/finalizacontagem HTTP/1.1\r\nHost: x\r\n"
                                           "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
                             << 411;
    QTest::newRow("caminho desconhecido")
        << QByteArray("GET /servidor/produtos/nada HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("fora da api") << QByteArray("GET /outra/coisa HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    // A known path asked with a method it does not take gets 405, not 404.
    QTest::newRow("metodo errado") << QByteArray("GET /servidor/tokens/autenticacao HTTP/1.1\r\nHost: x\r\n\r\n")
                                   << 405;
    // A request line with no path or version is a bad request, 400.
    QTest::newRow("linha de requisicao ruim") << QByteArray("GET\r\n\r\n") << 400;
    QTest::newRow("content-length ruim") << QByteArray(
        "POST /servidor/tokens/autenticacao HTTP/1.1\r\nContent-Length: x\r\n\r\n")
                                         << 400;
}

void TestBackoffice::protocolo()
{
    QFETCH(QByteArray, requisicao);
    QFETCH(int, status);
    // Even malformed input must get exactly one complete answer.
    const auto respostas = Cru(requisicao, 1);
    QCOMPARE(respostas.size(), 1);
    QCOMPARE(respostas[0].first, status);
}

void TestBackoffice::autenticacao_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("usuario"); // name in a successful answer
    QTest::addColumn<QByteArray>("exato"); // whole body of a refusal, when fixed

    QTest::newRow("ok") << QByteArray(R"({"login":"demo","password":"demo"})") << 200 << "DEMO" << QByteArray();
    QTest::newRow("escapes") << QByteArray(R"({"login":"z\u00e9","password":"a\"b\\c"})") << 200 << "ZÉ DA SILVA"
                             << QByteArray();
    QTest::newRow("senha errada") << QByteArray(R"({"login":"demo","password":"x"})") << 401 << ""
                                  << CredenciaisInvalidas;
    QTest::newRow("usuario desconhecido")
        << QByteArray(R"({"login":"ninguem","password":"demo"})") << 401 << "" << CredenciaisInvalidas;
    // The client pastes the password unescaped: a quote in it breaks the JSON.
    QTest::newRow("nao e json") << QByteArray(R"({"login":"demo","password":"a"b"})") << 400 << "" << QByteArray();
    // A missing password is an invalid request, 400, not refused credentials.
    QTest::newRow("sem senha") << QByteArray(R"({"login":"demo"})") << 400 << "" << QByteArray();
}

void TestBackoffice::autenticacao()
{
    QFETCH(QByteArray, corpo);
    QFETCH(int, status);
    QFETCH(QString, usuario);
    QFETCH(QByteArray, exato);
    // Sign-in is sent with an empty, non-null Authorization header, as Entra does.
    const TResultado r = Envia("POST", QStringLiteral("tokens/autenticacao"), corpo, QByteArray("", 0));
    QCOMPARE(r.Status, status);
    if (status == 200) {
        const QJsonObject o = Json(r.Corpo).object();
        QCOMPARE(o.value(QStringLiteral("usuario")).toString(), usuario);
        const QByteArray token = o.value(QStringLiteral("token")).toString().toUtf8();
        // The token must be at least 32 bytes long and must work at once on a protected route.
        QVERIFY(token.size() >= 32);
        QCOMPARE(Envia("GET", QStringLiteral("empresa/configuracoes"), {}, token).Status, 200);
    } else if (!exato.isEmpty()) {
        QCOMPARE(r.Corpo, exato);
    } else {
        QCOMPARE(MensagemErro(r.Corpo), QStringLiteral("Requisição inválida"));
    }
}

void TestBackoffice::exigeToken_data()
{
    QTest::addColumn<QByteArray>("metodo");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QByteArray>("token");
    // Twelve routes, each with three token forms, give 36 rows.
    const QList<QPair<QByteArray, QString>> pedidos { { "POST", QStringLiteral("tokens/conectarfilial") },
        { "GET", QStringLiteral("empresa/empresasnfceusuario") },
        { "GET", QStringLiteral("empresa/filiaisusuario/1/12345678") },
        { "GET", QStringLiteral("empresa/configuracoes") },
        { "GET", QStringLiteral("empresa/configuracoes/filialconectada") },
        { "GET", QStringLiteral("produtos/listacontagemestoque?somentecontagemaberta=true") },
        { "GET",
            QStringLiteral("produtos/retornacontagempordata?datacontagem=05/03/2024%2014:30:00&registroinicial=0") },
        { "POST", QStringLiteral("produtos/aberturacontagemcabecalho") },
        { "PUT", QStringLiteral("produtos/atualizaitemcontagem") },
        { "PUT", QStringLiteral("produtos/atualizasaldocontagem") },
        { "PUT", QStringLiteral("produtos/finalizacontagem") },
        { "DELETE", QStringLiteral("produtos/aberturacontagem?05/03/2024%2014:30:00") } };
    for (const auto& [metodo, caminho] : pedidos) {
        // The row name drops the query string, e.g. "GET produtos/listacontagemestoque" followed
        // by the token form.
        const QByteArray nome = metodo + ' ' + caminho.section(u'?', 0, 0).toUtf8();
        QTest::newRow(QByteArray(nome + " sem cabecalho").constData()) << metodo << caminho << QByteArray();
        QTest::newRow(QByteArray(nome + " vazio").constData()) << metodo << caminho << QByteArray("", 0);
        QTest::newRow(QByteArray(nome + " desconhecido").constData()) << metodo << caminho << QByteArray("abc123");
    }
}

void TestBackoffice::exigeToken()
{
    QFETCH(QByteArray, metodo);
    QFETCH(QString, caminho);
    QFETCH(QByteArray, token);
    // Every method gets the same "{}" body, GET and DELETE included; the token must be checked
    // before anything else on the route, since status and body are the same everywhere.
    const TResultado r = Envia(metodo, caminho, "{}", token);
    QCOMPARE(r.Status, 401);
    QCOMPARE(r.Corpo, TokenInvalido);
}

void TestBackoffice::empresasEFiliais()
{
    // Document type 1 and type 2 each list their own company, with the number in "documento" and
    // the formatted number in "cnpjcpf".
    QCOMPARE(Json(Get(QStringLiteral("empresa/empresasnfceusuario")).Corpo).array(),
        (QJsonArray { QJsonObject { { QStringLiteral("cnpjcpf"), QStringLiteral("12.345.678/0001-90") },
                          { QStringLiteral("nome"), QStringLiteral("LOJA EXEMPLO LTDA") },
                          { QStringLiteral("tipodocumento"), 1 }, { QStringLiteral("documento"), 12345678 } },
            QJsonObject { { QStringLiteral("cnpjcpf"), QStringLiteral("123.456.789") },
                { QStringLiteral("nome"), QStringLiteral("JOSÉ DA SILVA") }, { QStringLiteral("tipodocumento"), 2 },
                { QStringLiteral("documento"), 123456789 } } }));

    // Builds the expected branch object from literal texts.
    const auto filial = [](const char* cnpj, const char* nome, int codigo) {
        return QJsonObject { { QStringLiteral("cnpj"), QString::fromUtf8(cnpj) },
            { QStringLiteral("nome"), QString::fromUtf8(nome) }, { QStringLiteral("codigo"), codigo } };
    };
    QCOMPARE(Json(Get(QStringLiteral("empresa/filiaisusuario/1/12345678")).Corpo).array(),
        (QJsonArray { filial("12.345.678/0001-90", "MATRIZ", 1), filial("12.345.678/0002-71", "FILIAL CENTRO", 2),
            filial("12.345.678/0003-52", "FILIAL SHOPPING", 3) }));
    // The branch path is type then document number; a type-2 document lists a single branch, code
    // 1.
    QCOMPARE(Json(Get(QStringLiteral("empresa/filiaisusuario/2/123456789")).Corpo).array(),
        (QJsonArray { filial("123.456.789-01", "JOSÉ DA SILVA", 1) }));
    // An unknown document, a type that does not match the document, or a non-numeric number all
    // give 200 with an empty array, not an error.
    for (const QString& desconhecida :
        { QStringLiteral("1/99999999"), QStringLiteral("2/12345678"), QStringLiteral("1/x") }) {
        const TResultado r = Get(QStringLiteral("empresa/filiaisusuario/") + desconhecida);
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.Corpo, QByteArray("[]"));
    }
}

void TestBackoffice::conectarFilial_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("razaosocial");
    QTest::addColumn<QJsonObject>("filialconectada");
    const QString loja = QStringLiteral("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA");
    // Builds the expected connected-branch object; nomeexibicao may be a string, an empty string
    // or JSON null.
    const auto conectada = [](const char* cnpj, int filial, const QJsonValue& nome) {
        return QJsonObject { { QStringLiteral("cnpj"), QString::fromUtf8(cnpj) }, { QStringLiteral("filial"), filial },
            { QStringLiteral("nomeexibicao"), nome } };
    };
    QTest::newRow("matriz") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":1})") << loja
                            << conectada("12.345.678/0001-90", 1, QStringLiteral("Matriz"));
    // Branch 2 has no display name and must send JSON null, which the type-2 row, sending an empty
    // string, tells apart.
    QTest::newRow("sem nome de exibicao") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":2})") << loja
                                          << conectada("12.345.678/0002-71", 2, QJsonValue::Null);
    QTest::newRow("shopping") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":3})") << loja
                              << conectada("12.345.678/0003-52", 3, QStringLiteral("Shopping"));
    QTest::newRow("cpf") << QByteArray(R"({"tipoempresa":2,"empresa":123456789,"codigo":1})")
                         << QStringLiteral("JOSÉ DA SILVA") << conectada("123.456.789-01", 1, QString());
}

void TestBackoffice::conectarFilial()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QString, razaosocial);
    QFETCH(QJsonObject, filialconectada);
    const TResultado r = Post(QStringLiteral("tokens/conectarfilial"), corpo);
    QCOMPARE(r.Status, 200);
    // Connecting to a branch issues a new token different from the shared one.
    const QByteArray token = Json(r.Corpo).object().value(QStringLiteral("token")).toString().toUtf8();
    QVERIFY(!token.isEmpty() && token != FToken);

    const QJsonObject configuracoes
        = Json(Envia("GET", QStringLiteral("empresa/configuracoes"), {}, token).Corpo).object();
    const QString servida = configuracoes.value(QStringLiteral("razaosocial")).toString();
    QCOMPARE(servida.trimmed(), razaosocial);
    QVERIFY(servida.endsWith(u' ')); // padded, as the back office keeps it
    // The whole object is compared, so a null display name must stay null rather than become an
    // empty string.
    QCOMPARE(Json(Envia("GET", QStringLiteral("empresa/configuracoes/filialconectada"), {}, token).Corpo).object(),
        filialconectada);
    // The old token keeps its own branch.
    QCOMPARE(Json(Get(QStringLiteral("empresa/configuracoes/filialconectada")).Corpo)
                 .object()
                 .value(QStringLiteral("filial")),
        QJsonValue(1));
}

void TestBackoffice::conectarFilialRecusada_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("empresa desconhecida")
        << QByteArray(R"({"tipoempresa":1,"empresa":11111111,"codigo":1})") << QStringLiteral("Empresa não encontrada");
    QTest::newRow("tipo trocado") << QByteArray(R"({"tipoempresa":2,"empresa":12345678,"codigo":1})")
                                  << QStringLiteral("Empresa não encontrada");
    QTest::newRow("filial desconhecida") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":9})")
                                         << QStringLiteral("Filial não encontrada");
    // Branch 3 exists but is outside the only branch this user may use, so the refusal is about
    // access, not an unknown branch.
    QTest::newRow("filial nao permitida") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":3})")
                                          << QStringLiteral("Usuário sem acesso a esta filial");
    // A code sent as a JSON string is refused as invalid instead of being converted.
    QTest::newRow("codigo em texto") << QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":"1"})")
                                     << QStringLiteral("Requisição inválida");
}

void TestBackoffice::conectarFilialRecusada()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QString, mensagem);
    // A fresh sign-in on each row, so every row starts from a token bound to branch 2.
    const QByteArray token = Entra(QStringLiteral("centro"), QStringLiteral("c"));
    // Bound at sign-in to the only branch it may use.
    QCOMPARE(Json(Envia("GET", QStringLiteral("empresa/configuracoes/filialconectada"), {}, token).Corpo)
                 .object()
                 .value(QStringLiteral("filial")),
        QJsonValue(2));
    // Each refusal is a 400 with its own message, whether the company, the branch or the access
    // fails.
    const TResultado r = Envia("POST", QStringLiteral("tokens/conectarfilial"), corpo, token);
    QCOMPARE(r.Status, 400);
    QCOMPARE(MensagemErro(r.Corpo), mensagem);
}

void TestBackoffice::paginas()
{
    // 2500 items, a grade of 0.2 and no inactive items, so every item of the catalogue is listed.
    Semeia(2500, Data, true, 0.2, 0.0);
    QList<qint64> codigos;
    int grade = 0, semCusto = 0, serial = 0;
    // Pages start at record 0, 1000, 2000 and 2500: 1000 + 1000 + 500 items, and an empty page
    // once past the end.
    for (const int inicio : { 0, 1000, 2000, 2500 }) {
        const QJsonObject pagina = Pagina(Data, inicio);
        QCOMPARE(pagina.value(QStringLiteral("datahoracontagem")).toString(), Data);
        const QJsonArray itens = pagina.value(QStringLiteral("itens")).toArray();
        // Page sizes: below 2000 a full page of 1000; at 2000 the last 500; at 2500 nothing.
        QCOMPARE(itens.size(), inicio < 2000 ? 1000 : inicio == 2000 ? 500 : 0);
        for (const QJsonValue& v : itens) {
            const QJsonObject item = v.toObject();
            QVERIFY(item.value(QStringLiteral("codigo")).isDouble());
            QVERIFY(item.value(QStringLiteral("nomeitem")).isString());
            // Every item has a 13-character main barcode.
            QCOMPARE(item.value(QStringLiteral("barraprincipal")).toString().size(), 13);
            for (const char* chave : { "obrigagrade", "obrigaserial", "obrigalote" })
                QVERIFY(item.value(QLatin1String(chave)).isBool());
            // The unit cost may be missing entirely; when present it must be a number, and the
            // items without one are counted.
            if (item.contains(QStringLiteral("custounitario")))
                QVERIFY(item.value(QStringLiteral("custounitario")).isDouble());
            else
                ++semCusto;
            // The bool adds as 0 or 1, counting the items that require a serial.
            serial += item.value(QStringLiteral("obrigaserial")).toBool();
            const QJsonArray linhas = item.value(QStringLiteral("variacao")).toArray();
            if (item.value(QStringLiteral("obrigagrade")).toBool()) {
                ++grade;
                QCOMPARE(linhas.size(), 6);
            } else {
                QCOMPARE(linhas,
                    (QJsonArray { QJsonObject { { QStringLiteral("variacaolinha"), 0 },
                        { QStringLiteral("desvarlinha"), QStringLiteral("ÚNICA") },
                        { QStringLiteral("variacaocoluna"), 0 },
                        { QStringLiteral("desvarcoluna"), QStringLiteral("ÚNICA") },
                        { QStringLiteral("quantidade"), 0 } } }));
            }
            codigos.append(item.value(QStringLiteral("codigo")).toInteger());
        }
    }
    QCOMPARE(codigos.size(), 2500);
    // With greater_equal, adjacent_find stops at the first pair that fails to increase; reaching
    // the end means codes rise strictly across all pages, so no item repeats or goes missing
    // between pages.
    QVERIFY(std::adjacent_find(codigos.cbegin(), codigos.cend(), std::greater_equal<qint64>()) == codigos.cend());
    QVERIFY(codigos.last() - codigos.first() > 2500); // codes have gaps
    // With grade 0.2 over 2500 items about 500 grid items are expected; the bounds leave room on
    // both sides.
    QVERIFY2(grade > 400 && grade < 600, qPrintable(QString::number(grade)));
    QVERIFY(semCusto > 5 && semCusto < 60);
    QVERIFY(serial > 5 && serial < 60); // listed; the client skips them
}

void TestBackoffice::formasDaData_data()
{
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QJsonValue>("esperado");
    // An expected string is the stored count text echoed back, Null a valid date with no count at
    // it, and Undefined a query refused as invalid.
    QTest::newRow("completa") << QStringLiteral("05/03/2024%2014:30:00") << QJsonValue(Data);
    // A single-digit day or month and missing seconds still find the same count.
    QTest::newRow("um digito e sem segundos") << QStringLiteral("5/3/2024%2014:30") << QJsonValue(Data);
    // A count at midnight is stored as the date alone and is found with or without 00:00:00 in the
    // query.
    QTest::newRow("meia-noite so a data") << QStringLiteral("10/04/2024") << QJsonValue(QStringLiteral("10/04/2024"));
    QTest::newRow("meia-noite com hora") << QStringLiteral("10/04/2024%2000:00:00")
                                         << QJsonValue(QStringLiteral("10/04/2024"));
    QTest::newRow("outra hora") << QStringLiteral("05/03/2024%2019:51:20") << QJsonValue(QJsonValue::Null);
    QTest::newRow("outra data") << QStringLiteral("06/03/2024%2014:30:00") << QJsonValue(QJsonValue::Null);
    QTest::newRow("nao e data") << QStringLiteral("ontem") << QJsonValue(QJsonValue::Undefined);
}

void TestBackoffice::formasDaData()
{
    QFETCH(QString, consulta);
    QFETCH(QJsonValue, esperado);
    // Seeded once, on the first row: a closed count at Data, then a second one at a midnight
    // opened through the API; the first is closed so the opening is not refused, as it is while a
    // count is open.
    if (!FDatasPreparadas) {
        Semeia(20, Data, false);
        QCOMPARE(Post(QStringLiteral("produtos/aberturacontagemcabecalho"),
                     CorpoAbertura(QStringLiteral("10/04/2024"), 0, -1))
                     .Status,
            200);
        FDatasPreparadas = true;
    }
    const TResultado r
        = Get(QStringLiteral("produtos/retornacontagempordata?datacontagem=%1&registroinicial=0").arg(consulta));
    // A query that is not a date is refused with the generic invalid-request message.
    if (esperado.isUndefined()) {
        QCOMPARE(r.Status, 400);
        QCOMPARE(MensagemErro(r.Corpo), QStringLiteral("Requisição inválida"));
        return;
    }
    QCOMPARE(r.Status, 200);
    const QJsonObject o = Json(r.Corpo).object();
    QCOMPARE(o.value(QStringLiteral("datahoracontagem")), esperado);
    // The items are empty exactly when no count matched the date.
    QCOMPARE(o.value(QStringLiteral("itens")).toArray().isEmpty(), esperado.isNull());
}

void TestBackoffice::abertura_data()
{
    QTest::addColumn<int>("origem");
    QTest::addColumn<int>("somenteAtivos");
    // The ratio is the new count's unit cost over the same item's cost in the reference count.
    QTest::addColumn<double>("razaoMinima"); // unit cost over average cost
    QTest::addColumn<double>("razaoMaxima");
    // Origin 0 must give the reference cost exactly; 1 and 3 must fall within their ranges, e.g. a
    // ratio of 1.1 passes for origin 1 but not for 3.
    QTest::newRow("custo medio, ativos") << 0 << -1 << 1.0 << 1.0;
    QTest::newRow("custo informado, todos") << 1 << 0 << 0.89 << 1.21;
    QTest::newRow("preco de venda, ativos") << 3 << -1 << 1.29 << 2.51;
}

void TestBackoffice::abertura()
{
    QFETCH(int, origem);
    QFETCH(int, somenteAtivos);
    QFETCH(double, razaoMinima);
    QFETCH(double, razaoMaxima);
    // A closed count of the active items at average cost is the reference.
    Semeia(300, QStringLiteral("01/01/2023 10:00:00"), false, 0.2, 0.1);
    // The answer echoes the date of the new count and nothing else.
    const TResultado r = Post(QStringLiteral("produtos/aberturacontagemcabecalho"),
        CorpoAbertura(QStringLiteral("16/01/2023 23:59:59"), origem, somenteAtivos));
    QCOMPARE(r.Status, 200);
    QCOMPARE(r.Corpo, QByteArray(R"({"datahoracontagem":"16/01/2023 23:59:59"})"));

    // The branch's counts in creation order: the seeded reference first, the new one second.
    const QJsonArray contagens = FServidor->Contagens(12345678, 1);
    QCOMPARE(contagens.size(), 2);
    const QJsonObject referencia = contagens[0].toObject();
    const QJsonObject nova = contagens[1].toObject();
    QCOMPARE(nova.value(QStringLiteral("datahoracontagem")).toString(), QStringLiteral("16/01/2023 23:59:59"));
    QCOMPARE(nova.value(QStringLiteral("aberta")), QJsonValue(true));
    QCOMPARE(nova.value(QStringLiteral("complemento")).toString(), QStringLiteral("Contagem de estoque"));
    const qint64 ativos = referencia.value(QStringLiteral("quantidadeitens")).toInteger();
    // With 10% of 300 items meant to be inactive, the active ones must number between 240 and 295.
    QVERIFY(ativos > 240 && ativos < 295);
    // somenteAtivos -1 counts as true and keeps only the active items; 0 takes all 300.
    QCOMPARE(nova.value(QStringLiteral("quantidadeitens")).toInteger(), somenteAtivos ? ativos : 300);

    int comparados = 0;
    for (const QJsonValue& v : nova.value(QStringLiteral("itens")).toArray()) {
        const QJsonObject item = v.toObject();
        const QJsonObject base = ItemPorCodigo(
            referencia.value(QStringLiteral("itens")).toArray(), item.value(QStringLiteral("codigo")).toInteger());
        // A newly opened count starts with every quantity at zero, for all items including
        // inactive ones.
        for (const QJsonValue& l : item.value(QStringLiteral("variacao")).toArray())
            QCOMPARE(l.toObject().value(QStringLiteral("quantidade")).toDouble(), 0.0);
        if (base.isEmpty()) // inactive: not in the reference
            continue;
        // An item with no cost in the reference must also have none in the new count, whatever the
        // origin.
        if (base.value(QStringLiteral("custounitario")).isNull()) {
            QVERIFY(item.value(QStringLiteral("custounitario")).isNull());
            continue;
        }
        const double razao = item.value(QStringLiteral("custounitario")).toDouble()
            / base.value(QStringLiteral("custounitario")).toDouble();
        QVERIFY2(razao >= razaoMinima && razao <= razaoMaxima, qPrintable(QString::number(razao)));
        ++comparados;
    }
    // More than 200 compared items make sure the checks above ran on most of the catalogue.
    QVERIFY(comparados > 200);
}

void TestBackoffice::aberturaRecusada()
{
    // An open count at Data, to test opening another one while it is open.
    Semeia(30, Data, true);
    const TResultado aberta = Post(QStringLiteral("produtos/aberturacontagemcabecalho"),
        CorpoAbertura(QStringLiteral("16/01/2023 23:59:59"), 0, -1));
    // While a count is open, an opening is refused even at another date, with the whole fixed
    // body.
    QCOMPARE(aberta.Status, 409);
    QCOMPARE(aberta.Corpo, JaExisteAberta);

    // Closing the count, after which a refused opening must have another cause.
    QCOMPARE(Put(QStringLiteral("produtos/finalizacontagem"), CorpoFinaliza(Data, 0)).Status, 200);
    // The date of an existing closed count is refused with the same user message but without the
    // developer text about an open count.
    const TResultado mesmaData = Post(QStringLiteral("produtos/aberturacontagemcabecalho"), CorpoAbertura(Data, 0, -1));
    QCOMPARE(mesmaData.Status, 409);
    QCOMPARE(MensagemErro(mesmaData.Corpo), QStringLiteral("Não foi possível abrir a contagem"));
    QVERIFY(!mesmaData.Corpo.contains("Já existe uma contagem aberta"));

    // Origin 2 is not an accepted cost source and is refused as invalid.
    const TResultado origem = Post(QStringLiteral("produtos/aberturacontagemcabecalho"),
        CorpoAbertura(QStringLiteral("16/01/2023 23:59:59"), 2, -1));
    QCOMPARE(origem.Status, 400);
    QCOMPARE(MensagemErro(origem.Corpo), QStringLiteral("Requisição inválida"));
    // Neither refusal left a count behind: only the seeded one is stored.
    QCOMPARE(FServidor->Contagens(12345678, 1).size(), 1);

    // -1 in the finish body opens the count again.
    QCOMPARE(Put(QStringLiteral("produtos/finalizacontagem"), CorpoFinaliza(Data, -1)).Status, 200);
    // After reopening, exactly one open count is listed again.
    QCOMPARE(Lista(true).size(), 1);
}

void TestBackoffice::gravacoesSobrevivemAoReinicio()
{
    // Half the 60 items are meant to have a grid and none to be inactive, so the scan below should
    // find a grid item and two plain ones.
    Semeia(60, Data, true, 0.5, 0.0);
    const QJsonArray itens = Pagina(Data, 0).value(QStringLiteral("itens")).toArray();
    qint64 grade = 0, p = 0, q = 0;
    for (const QJsonValue& v : itens) {
        const QJsonObject item = v.toObject();
        const qint64 codigo = item.value(QStringLiteral("codigo")).toInteger();
        // Keeps the first grid item in grade and the first two plain items in p and q.
        if (item.value(QStringLiteral("obrigagrade")).toBool())
            grade = grade ? grade : codigo;
        else if (!p)
            p = codigo;
        else if (!q)
            q = codigo;
    }
    QVERIFY(grade && p && q);
    const QJsonArray linhasGrade = ItemPorCodigo(itens, grade).value(QStringLiteral("variacao")).toArray();
    const int l1 = linhasGrade[0].toObject().value(QStringLiteral("variacaolinha")).toInt();
    const int c1 = linhasGrade[0].toObject().value(QStringLiteral("variacaocoluna")).toInt();
    const int l2 = linhasGrade[3].toObject().value(QStringLiteral("variacaolinha")).toInt();
    const int c2 = linhasGrade[3].toObject().value(QStringLiteral("variacaocoluna")).toInt();

    // The item update sets quantities 2 and 3.5 on those two lines at unit cost 10.5 and answers
    // "{}".
    const TResultado item = Put(QStringLiteral("produtos/atualizaitemcontagem"),
        CorpoItem(Data, grade, "10.5", Linha(l1, c1, "2") + ',' + Linha(l2, c2, "3.5")));
    QCOMPARE(item.Status, 200);
    QCOMPARE(item.Corpo, QByteArray("{}"));
    const QByteArray chave = "{\"datahoracontagem\": \"" + Data.toUtf8() + "\",";
    // A balance batch with CRLF line ends: p gets 7 on its single line at cost 12; q gets -2 on
    // its line and a separate quantity of 2, at cost 4.25.
    const QByteArray lote = chave + "\"itens\":[ \r\n" + chave + "\"codigo\": " + QByteArray::number(p)
        + ",\"custounitario\": 12,\"variacao\": [ " + Linha(0, 0, "7") + "], \"quantidade\": 7},\r\n" + chave
        + "\"codigo\": " + QByteArray::number(q) + ",\"custounitario\": 4.25,\"variacao\": [ " + Linha(0, 0, "-2")
        + "], \"quantidade\": 2}\r\n]}\r\n";
    QCOMPARE(Put(QStringLiteral("produtos/atualizasaldocontagem"), lote).Status, 200);
    // Closing the count also answers "{}".
    QCOMPARE(Put(QStringLiteral("produtos/finalizacontagem"), CorpoFinaliza(Data, 0)).Corpo, QByteArray("{}"));

    // After a restart, everything below must come from what the server stored.
    FServidor->Reinicia();
    const QJsonArray lista = Lista(false);
    // The total comes from line quantities times unit cost: 2 × 10.5 + 3.5 × 10.5 + 7 × 12 − 2 ×
    // 4.25 = 21 + 36.75 + 84 − 8.5 = 133.25; q's separate quantity of 2 does not enter it.
    QCOMPARE(lista,
        (QJsonArray {
            QJsonObject { { QStringLiteral("datahoracontagem"), Data }, { QStringLiteral("contagemaberta"), false },
                { QStringLiteral("custototal"), 2 * 10.5 + 3.5 * 10.5 + 7 * 12 - 2 * 4.25 } } }));
    // With a code as third argument only that item is returned, so index 0 of the items is the
    // grid item.
    const QJsonObject guardado = FServidor->Contagens(12345678, 1, grade)[0].toObject();
    QCOMPARE(guardado.value(QStringLiteral("aberta")), QJsonValue(false));
    const QJsonObject itemGrade = guardado.value(QStringLiteral("itens")).toArray()[0].toObject();
    QCOMPARE(itemGrade.value(QStringLiteral("custounitario")).toDouble(), 10.5);
    // A balance is stored only for items written through the batch; the grid item, written through
    // the item update, has none.
    QVERIFY(itemGrade.value(QStringLiteral("saldo")).isNull());
    QList<double> quantidades;
    for (const QJsonValue& l : itemGrade.value(QStringLiteral("variacao")).toArray())
        quantidades.append(l.toObject().value(QStringLiteral("quantidade")).toDouble());
    // The two written lines keep 2 and 3.5 in their places; the other four stay zero.
    QCOMPARE(quantidades, (QList<double> { 2, 0, 0, 3.5, 0, 0 }));
    const QJsonObject itemQ = FServidor->Contagens(12345678, 1, q)[0].toObject()[QStringLiteral("itens")][0].toObject();
    // The batch stores q's separate quantity as its balance, 2, next to its cost 4.25.
    QCOMPARE(itemQ.value(QStringLiteral("saldo")).toDouble(), 2.0);
    QCOMPARE(itemQ.value(QStringLiteral("custounitario")).toDouble(), 4.25);
    // The page served after the restart gives back p's quantity 7 and cost 12.
    const QJsonObject servido = ItemPorCodigo(Pagina(Data, 0).value(QStringLiteral("itens")).toArray(), p);
    QCOMPARE(servido.value(QStringLiteral("variacao"))
                 .toArray()[0]
                 .toObject()
                 .value(QStringLiteral("quantidade"))
                 .toDouble(),
        7.0);
    QCOMPARE(servido.value(QStringLiteral("custounitario")).toDouble(), 12.0);

    // A write to a closed count is refused with its own message.
    const TResultado encerrada
        = Put(QStringLiteral("produtos/atualizaitemcontagem"), CorpoItem(Data, p, "1", Linha(0, 0, "1")));
    QCOMPARE(encerrada.Status, 400);
    QCOMPARE(MensagemErro(encerrada.Corpo), QStringLiteral("Contagem encerrada"));

    // The date goes bare as the query string; after this and a restart neither the list nor the
    // page find the count.
    QCOMPARE(Envia("DELETE", QStringLiteral("produtos/aberturacontagem?") + NaUrl(Data), {}, FToken).Status, 200);
    FServidor->Reinicia();
    QCOMPARE(Lista(false), QJsonArray());
    QCOMPARE(Pagina(Data, 0).value(QStringLiteral("datahoracontagem")), QJsonValue(QJsonValue::Null));
}

void TestBackoffice::gravacaoRecusada_data()
{
    QTest::addColumn<QByteArray>("metodo");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QByteArray>("corpo"); // "codigo": -1 stands for an item of the count
    QTest::addColumn<QString>("mensagem"); // CODIGO: that item's code
    const QString item = QStringLiteral("produtos/atualizaitemcontagem");
    // A date that matches no stored count.
    QTest::newRow("contagem desconhecida")
        << QByteArray("PUT") << item << CorpoItem(QStringLiteral("06/03/2024 14:30:00"), 1, "1", Linha(0, 0, "1"))
        << QStringLiteral("Contagem não encontrada");
    QTest::newRow("item desconhecido") << QByteArray("PUT") << item << CorpoItem(Data, 999999, "1", Linha(0, 0, "1"))
                                       << QStringLiteral("Item 999999 não encontrado na contagem");
    QTest::newRow("variacao desconhecida")
        << QByteArray("PUT") << item << CorpoItem(Data, -1, "1", Linha(0, 0, "5") + ',' + Linha(4, 4, "1"))
        << QStringLiteral("Variação 4/4 não encontrada no item CODIGO");
    // A body cut off in the middle of the JSON.
    QTest::newRow("json quebrado") << QByteArray("PUT") << item << QByteArray("{\"datahoracontagem\": ")
                                   << QStringLiteral("Requisição inválida");
    // A quantity sent as a JSON string is refused as invalid, not converted.
    QTest::newRow("quantidade em texto") << QByteArray("PUT") << item << CorpoItem(Data, -1, "1", Linha(0, 0, "\"1\""))
                                         << QStringLiteral("Requisição inválida");
    // Closing a count, given by its date alone, that does not exist.
    QTest::newRow("finaliza desconhecida")
        << QByteArray("PUT") << QStringLiteral("produtos/finalizacontagem")
        << CorpoFinaliza(QStringLiteral("06/03/2024"), 0) << QStringLiteral("Contagem não encontrada");
    QTest::newRow("exclui desconhecida") << QByteArray("DELETE")
                                         << QStringLiteral("produtos/aberturacontagem?06/03/2024%2014:30:00")
                                         << QByteArray() << QStringLiteral("Contagem não encontrada");
}

void TestBackoffice::gravacaoRecusada()
{
    QFETCH(QByteArray, metodo);
    QFETCH(QString, caminho);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, mensagem);
    // A grade of 0 gives every item the single 0/0 line the rows write to.
    Semeia(10, Data, true, 0.0, 0.0);
    const qint64 codigo = Pagina(Data, 0)[QStringLiteral("itens")][0][QStringLiteral("codigo")].toInteger();
    // The placeholder must match the spacing CorpoItem writes, "\"codigo\": -1", to be replaced.
    corpo.replace("\"codigo\": -1", QByteArray("\"codigo\": " + QByteArray::number(codigo)));
    mensagem.replace(QStringLiteral("CODIGO"), QString::number(codigo));

    const TResultado r = Envia(metodo, caminho, corpo, FToken);
    QCOMPARE(r.Status, 400);
    QCOMPARE(MensagemErro(r.Corpo), mensagem);
    // Nothing of a refused request is kept.
    const QJsonObject contagem = FServidor->Contagens(12345678, 1)[0].toObject();
    QCOMPARE(contagem.value(QStringLiteral("aberta")), QJsonValue(true));
    QCOMPARE(ItemPorCodigo(contagem.value(QStringLiteral("itens")).toArray(),
                 codigo)[QStringLiteral("variacao")][0][QStringLiteral("quantidade")]
                 .toDouble(),
        0.0);
}

void TestBackoffice::falhas_data()
{
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::addColumn<bool>("erro"); // the transfer breaks
    QTest::addColumn<QByteArray>("corpo"); // expected body; "REAL" for the normal answer
    QTest::addColumn<int>("gravadas");
    QTest::addColumn<int>("minimoMs");
    // Body of the status row, which the server sends unchanged with the status it is told to use.
    const QByteArray travado
        = R"([{"mensagemusuario":"Erro desconhecido!","mensagemdesenvolvedor":"database is locked"}])";
    // The server answers the queued status and body; Qt reports 4xx statuses as errors, hence erro
    // true.
    QTest::newRow("status") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("status") },
        { QStringLiteral("status"), 409 }, { QStringLiteral("corpo"), QString::fromUtf8(travado) } }
                            << 409 << true << travado << 1 << 0;
    // Qt sends a request once more when the connection drops before any answer: two drops reach it.
    QTest::newRow("queda") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("queda") },
        { QStringLiteral("vezes"), 2 } }
                           << 0 << true << QByteArray() << 2 << 0;
    // Like queda, but the request is carried out before the connection drops, as
    // quedaDepoisDeFeita shows.
    QTest::newRow("feitaqueda") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("feitaqueda") },
        { QStringLiteral("vezes"), 2 } }
                                << 0 << true << QByteArray() << 2 << 0;
    // A 200 whose body stops halfway: the status arrives but the transfer ends in error.
    QTest::newRow("meia") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("meia") } } << 200 << true
                          << QByteArray("METADE") << 1 << 0;
    // A 200 with a body that is not JSON, and no transport error.
    QTest::newRow("naojson") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("naojson") } } << 200 << false
                             << QByteArray("NAOJSON") << 1 << 0;
    // A 200 with an empty body.
    QTest::newRow("vazio") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("vazio") } } << 200 << false
                           << QByteArray() << 1 << 0;
    // The normal answer, only after at least 700 ms.
    QTest::newRow("atraso") << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("atraso") },
        { QStringLiteral("ms"), 700 } }
                            << 200 << false << QByteArray("REAL") << 1 << 700;
}

void TestBackoffice::falhas()
{
    QFETCH(QJsonObject, falha);
    QFETCH(int, status);
    QFETCH(bool, erro);
    QFETCH(QByteArray, corpo);
    QFETCH(int, gravadas);
    QFETCH(int, minimoMs);
    const QString caminho = QStringLiteral("empresa/configuracoes/filialconectada");
    // The normal answer, fetched before any fault is queued, is what REAL and METADE are compared
    // with.
    const TResultado normal = Get(caminho);
    QCOMPARE(normal.Status, 200);

    // Clears the record, so the count below covers only the faulty exchange and any resend of it.
    FServidor->LimpaRequisicoes();
    FServidor->Falha(falha);
    QElapsedTimer relogio;
    relogio.start();
    const TResultado r = Get(caminho);
    QVERIFY(relogio.elapsed() >= minimoMs);
    QCOMPARE(r.Status, status);
    QCOMPARE(r.Erro != QNetworkReply::NoError, erro);
    if (corpo == "REAL") {
        QCOMPARE(r.Corpo, normal.Corpo);
    } else if (corpo == "METADE") {
        // Half by integer division: a 101-byte body must arrive as its first 50 bytes.
        QCOMPARE(r.Corpo, normal.Corpo.left(normal.Corpo.size() / 2));
    } else if (corpo == "NAOJSON") {
        QJsonParseError erroJson;
        QJsonDocument::fromJson(r.Corpo, &erroJson);
        QVERIFY(!r.Corpo.isEmpty());
        QVERIFY(erroJson.error != QJsonParseError::NoError);
    } else {
        QCOMPARE(r.Corpo, corpo);
    }
    const QList<TServidorTeste::TRequisicao> recebidas = FServidor->Requisicoes();
    QCOMPARE(recebidas.size(), gravadas);
    // Every recorded request, resends included, targets the same path.
    for (const TServidorTeste::TRequisicao& g : recebidas)
        QCOMPARE(g.Alvo, QStringLiteral("/servidor/") + caminho);
    QCOMPARE(Get(caminho).Corpo, normal.Corpo); // the fault is used up
}

void TestBackoffice::falhaSoOndeCasa()
{
    // The first fault answers 424 to GET requests whose path matches "configuracoes", twice; the
    // second answers any request with an empty body, once.
    FServidor->Falhas(QJsonArray {
        QJsonObject { { QStringLiteral("tipo"), QStringLiteral("status") }, { QStringLiteral("status"), 424 },
            { QStringLiteral("caminho"), QStringLiteral("configuracoes") },
            { QStringLiteral("metodo"), QStringLiteral("GET") }, { QStringLiteral("vezes"), 2 } },
        QJsonObject { { QStringLiteral("tipo"), QStringLiteral("vazio") } } });
    // The first fault takes the matching requests; the second waits for any other request.
    QCOMPARE(Get(QStringLiteral("empresa/configuracoes")).Status, 424);
    // A POST does not match the first fault's method, so it takes the second: 200 with an empty
    // body.
    const TResultado outroMetodo = Post(QStringLiteral("empresa/configuracoes"), {});
    QCOMPARE(outroMetodo.Status, 200);
    QVERIFY(outroMetodo.Corpo.isEmpty());
    // A longer path containing the text still matches, and this uses the first fault's second
    // turn.
    QCOMPARE(Get(QStringLiteral("empresa/configuracoes/filialconectada")).Status, 424);
    // Both faults are used up, so the normal answer comes back.
    const TResultado depois = Get(QStringLiteral("empresa/configuracoes"));
    QCOMPARE(depois.Status, 200);
    QVERIFY(Json(depois.Corpo).object().contains(QStringLiteral("razaosocial")));
}

void TestBackoffice::quedaDepoisDeFeita()
{
    // The write is carried out and stored, but its answer never comes; a plain drop stores nothing.
    Semeia(10, Data, true, 0.0, 0.0);
    const qint64 codigo = Pagina(Data, 0)[QStringLiteral("itens")][0][QStringLiteral("codigo")].toInteger();
    const auto quantidade = [&] {
        const QJsonObject contagem = FServidor->Contagens(12345678, 1, codigo)[0].toObject();
        return contagem[QStringLiteral("itens")][0][QStringLiteral("variacao")][0][QStringLiteral("quantidade")].toDouble();
    };
    const QString item = QStringLiteral("produtos/atualizaitemcontagem");
    // (Qt sends a request again once when the connection drops before any answer: drop both.)
    FServidor->LimpaRequisicoes();
    FServidor->Falha({ { QStringLiteral("tipo"), QStringLiteral("feitaqueda") }, { QStringLiteral("vezes"), 2 } });
    const TResultado r = Put(item, CorpoItem(Data, codigo, "1", Linha(0, 0, "7")));
    // No status at all: the connection closed before any answer.
    QCOMPARE(r.Status, 0);
    QCOMPARE(r.Erro, QNetworkReply::RemoteHostClosedError);
    // Two requests reached the server: the first and Qt's resend.
    QCOMPARE(FServidor->Requisicoes().size(), 2);
    // The quantity 7 was stored although the client only saw an error.
    QCOMPARE(quantidade(), 7.0);
    // (Qt gives a connection one more try only after an answer came on it.)
    QCOMPARE(Get(QStringLiteral("empresa/configuracoes")).Status, 200);
    FServidor->Falha({ { QStringLiteral("tipo"), QStringLiteral("queda") }, { QStringLiteral("vezes"), 2 } });
    // A plain drop stores nothing: the quantity stays 7, not 4.
    QCOMPARE(Put(item, CorpoItem(Data, codigo, "1", Linha(0, 0, "4"))).Erro, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(quantidade(), 7.0);
}

void TestBackoffice::silencioEDesliga()
{
    const QString caminho = QStringLiteral("empresa/configuracoes");
    const QByteArray normal = Get(caminho).Corpo;

    // Silence: no answer at all until the client gives up; nothing was carried out.
    FServidor->Falha({ { QStringLiteral("tipo"), QStringLiteral("silencio") }, { QStringLiteral("caminho"), caminho } });
    // A separate manager with its own connections, used only for the request left without an
    // answer.
    QNetworkAccessManager rede;
    QNetworkRequest pedido(QUrl(FServidor->Url() + caminho));
    pedido.setSslConfiguration(FServidor->ConfiguracaoTls());
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    pedido.setRawHeader("Authorization", FToken);
    // A 700 ms transfer time-out; Qt cancels the reply when no data arrives in that time.
    pedido.setTransferTimeout(700);
    std::unique_ptr<QNetworkReply> resposta(rede.get(pedido));
    QEventLoop laco;
    connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QElapsedTimer relogio;
    relogio.start();
    if (!resposta->isFinished())
        laco.exec();
    // Qt's transfer time-out runs on a coarse timer, which may fire up to 5% early.
    QVERIFY2(relogio.elapsed() >= 650, qPrintable(QString::number(relogio.elapsed())));
    // Qt reports its time-out as a cancelled operation, and no status was ever received.
    QCOMPARE(resposta->error(), QNetworkReply::OperationCanceledError);
    QVERIFY(!resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QCOMPARE(Get(caminho).Corpo, normal); // other connections were answered all along

    // Going away: the request is dropped, the port is closed, the data stays for the next start.
    Semeia(5, Data, true, 0.0, 0.0);
    FServidor->LimpaRequisicoes();
    // The server drops this request and stops accepting connections.
    FServidor->Falha({ { QStringLiteral("tipo"), QStringLiteral("desliga") }, { QStringLiteral("caminho"), caminho } });
    const TResultado desligado = Get(caminho);
    QCOMPARE(desligado.Status, 0);
    QCOMPARE(desligado.Erro, QNetworkReply::ConnectionRefusedError);
    // A different path is refused too: the whole server is down, not only the faulty route.
    QCOMPARE(Get(QStringLiteral("empresa/configuracoes/filialconectada")).Erro, QNetworkReply::ConnectionRefusedError);
    // After the restart, clearing FRede's cache drops its dead connections so the next request
    // opens a new one.
    FServidor->Reinicia();
    FRede.clearConnectionCache();
    QCOMPARE(Get(caminho).Corpo, normal);
    // The open count seeded before the shutdown is still there.
    QCOMPARE(Lista(true).size(), 1);
}

void TestBackoffice::latencia_data()
{
    QTest::addColumn<bool>("naLinhaDeComando"); // --latencia, or the admin call on a running server
    QTest::addColumn<QJsonObject>("falha"); // none when empty
    QTest::addColumn<int>("minimoMs");
    QTest::newRow("--latencia") << true << QJsonObject() << 300;
    QTest::newRow("admin call") << false << QJsonObject() << 300;
    // A fault's delay comes on top of the latency: 300 + 200 = at least 500 ms.
    QTest::newRow("admin call, a fault's delay on top") << false
                                                        << QJsonObject { { QStringLiteral("tipo"), QStringLiteral("atraso") },
                                                               { QStringLiteral("ms"), 200 } }
                                                        << 500;
}

void TestBackoffice::latencia()
{
    QFETCH(bool, naLinhaDeComando);
    QFETCH(QJsonObject, falha);
    QFETCH(int, minimoMs);
    constexpr int kLatenciaMs = 300;
    std::unique_ptr<TServidorTeste> proprio;
    if (naLinhaDeComando) {
        // A separate server started with 5 demo items and the latency given on its command line;
        // the other rows set latency on the shared server, and cleanup resets it.
        proprio = std::make_unique<TServidorTeste>(QStringList { QStringLiteral("--itens-demo"), QStringLiteral("5"),
            QStringLiteral("--latencia"), QString::number(kLatenciaMs) });
    } else {
        FServidor->Latencia(kLatenciaMs);
    }
    // Every step below goes to whichever server this row uses.
    TServidorTeste& servidor = proprio ? *proprio : *FServidor;
    if (!falha.isEmpty())
        servidor.Falha(falha);
    servidor.LimpaRequisicoes();

    // A request without a token: its refusal comes late like any answer of the API.
    QNetworkRequest pedido(QUrl(servidor.Url() + QStringLiteral("empresa/configuracoes")));
    pedido.setSslConfiguration(servidor.ConfiguracaoTls());
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QElapsedTimer relogio;
    relogio.start();
    std::unique_ptr<QNetworkReply> resposta(FRede.get(pedido));
    QEventLoop laco;
    connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    if (!resposta->isFinished())
        laco.exec();
    QVERIFY2(relogio.elapsed() >= minimoMs, qPrintable(QString::number(relogio.elapsed())));
    QCOMPARE(resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    QCOMPARE(resposta->readAll(), TokenInvalido);
    // A single recorded request: the slow answer caused no resend.
    QCOMPARE(servidor.Requisicoes().size(), 1);
}

void TestBackoffice::expiracaoDoToken()
{
    // A fresh token, so this test does not rely on the shared one until its end.
    const QByteArray token = Entra();
    QCOMPARE(Envia("GET", QStringLiteral("empresa/configuracoes"), {}, token).Status, 200);
    // Every token issued so far becomes invalid at once and is refused with the usual body.
    FServidor->ExpiraTokens();
    const TResultado expirado = Envia("GET", QStringLiteral("empresa/configuracoes"), {}, token);
    QCOMPARE(expirado.Status, 401);
    QCOMPARE(expirado.Corpo, TokenInvalido);

    // Tokens issued from now on last 1; cleanup restores 28800 afterwards.
    FServidor->ValidadeToken(1);
    const QByteArray curto = Entra();
    QCOMPARE(Envia("GET", QStringLiteral("empresa/configuracoes"), {}, curto).Status, 200);
    // Retries for up to 10 s until the short-lived token is refused.
    QTRY_COMPARE_WITH_TIMEOUT(Envia("GET", QStringLiteral("empresa/configuracoes"), {}, curto).Status, 401, 10000);
    FToken = Entra(); // the shared token went too
}

ZELVO_TEST_MAIN(TestBackoffice)
#include "test_Backoffice.moc"
