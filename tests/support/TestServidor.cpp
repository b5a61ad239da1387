#include "support/TestServidor.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QUrl>
#include <stdexcept>

namespace {

// The reason is logged before the throw, so it still reaches the test output when a caller catches
// the exception, as Religa does.
[[noreturn]] void Falhou(const QString& motivo)
{
    qCritical().noquote() << "TServidorTeste:" << motivo;
    throw std::runtime_error(motivo.toStdString());
}

} // namespace

TServidorTeste::TServidorTeste(const QStringList& argumentos)
    : FArgumentos(argumentos)
{
    // QTemporaryDir can fail to create its folder; checking first keeps the server from starting
    // on a path that doesn't exist.
    if (!FDados.isValid())
        Falhou(QStringLiteral("pasta temporária: %1").arg(FDados.errorString()));
    // Port 0 leaves the choice of port to the server, which reports it on its output.
    Inicia(0);
}

TServidorTeste::~TServidorTeste()
{
    Para();
}

void TServidorTeste::Inicia(quint16 porta)
{
    // Each start gets a new QProcess, because Para has already destroyed the previous one.
    FProcesso = std::make_unique<QProcess>();
    // The child's error output goes straight to the test's error output, while standard output
    // stays readable for the handshake below.
    FProcesso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcesso->start(QStringLiteral(ZELVO_BACKOFFICE),
        QStringList { QStringLiteral("--porta"), QString::number(porta), QStringLiteral("--dados"), FDados.path(),
            QStringLiteral("--certificados"), QStringLiteral(ZELVO_TEST_CERTS), QStringLiteral("--fim-com-entrada") }
            + FArgumentos);
    if (!FProcesso->waitForStarted(30000))
        Falhou(QStringLiteral("%1 não iniciou: %2").arg(QStringLiteral(ZELVO_BACKOFFICE), FProcesso->errorString()));

    // Certificates may be in the making by a parallel test; that takes seconds, not minutes.
    const QDeadlineTimer prazo(120000);
    QByteArray saida;
    // Religa leaves the old port in FPorta, so it is cleared here; otherwise the loop would end
    // before this start has reported its own port.
    FPorta = 0;
    while (FPorta == 0) {
        // The wait ends in failure if the child exits or two minutes pass without a port, and the
        // log shows everything it printed.
        if (FProcesso->state() != QProcess::Running || prazo.hasExpired())
            Falhou(QStringLiteral("o servidor não ficou pronto; saída: %1").arg(QString::fromUtf8(saida)));
        // Each wait lasts at most one second, so the process state and the deadline are checked
        // again often.
        FProcesso->waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 1000)));
        saida += FProcesso->readAllStandardOutput();
        // Only whole lines count: the port may arrive in two pieces.
        const QList<QByteArray> linhas = saida.left(saida.lastIndexOf('\n') + 1).split('\n');
        for (const QByteArray& linha : linhas) {
            // The prefixes are 3 and 10 characters long. If the port text doesn't parse, toUInt
            // gives 0, so the loop keeps waiting.
            if (linha.startsWith("CA "))
                FArquivoCA = QString::fromUtf8(linha.mid(3).trimmed());
            else if (linha.startsWith("ESCUTANDO "))
                FPorta = quint16(linha.mid(10).trimmed().toUInt());
        }
    }
}

void TServidorTeste::Para()
{
    if (!FProcesso)
        return;
    // If the child had already exited, this stays true and only its exit status and code are
    // judged.
    bool parouSozinho = true;
    if (FProcesso->state() != QProcess::NotRunning) {
        // Closing its input ends it cleanly (the database closed); a test that dies does the same.
        FProcesso->closeWriteChannel();
        parouSozinho = FProcesso->waitForFinished(30000);
        if (!parouSozinho)
            FProcesso->terminate();
        // Escalation order: up to 30 s after closing the input, then terminate with 10 s more,
        // then kill.
        if (!parouSozinho && !FProcesso->waitForFinished(10000)) {
            FProcesso->kill();
            FProcesso->waitForFinished(10000);
        }
    }
    // A server that was up must end by itself and well: a crash, a hang, or the sanitizers' verdict
    // on its way out (a leak) would otherwise go unseen. Its own report is already on our error
    // output; this line names the outcome, and the test run fails on it (tests/CMakeLists.txt).
    if (FPorta != 0
        && (!parouSozinho || FProcesso->exitStatus() != QProcess::NormalExit || FProcesso->exitCode() != 0)) {
        // Only a server that reported a port is judged. The cause named is the first that applies:
        // it didn't exit on closed input, it crashed, or it exited with a nonzero code.
        qCritical().noquote() << "TServidorTeste: o servidor terminou mal:"
                              << (!parouSozinho ? QStringLiteral("não terminou ao fechar a entrada")
                                      : FProcesso->exitStatus() != QProcess::NormalExit
                                      ? QStringLiteral("caiu")
                                      : QStringLiteral("código de saída %1").arg(FProcesso->exitCode()));
    }
    FProcesso.reset();
    // Connections kept open to the stopped process are dropped, so the next Admin call opens a new
    // one.
    FRede.clearConnectionCache();
}

void TServidorTeste::Reinicia()
{
    Desliga();
    Religa();
}

void TServidorTeste::Desliga() { Para(); }

void TServidorTeste::Religa()
{
    // Para does not clear FPorta, so the port from before the stop is tried first.
    const quint16 porta = FPorta;
    try {
        Inicia(porta);
    } catch (const std::runtime_error&) {
        // Someone took the port meanwhile; any port serves, Url() follows.
        Para();
        // Para clears the failed child before the retry on any free port. Url() and Porta() then
        // report the new port, while settings written by ConfiguraCliente before this point still
        // hold the old one.
        Inicia(0);
    }
}

QString TServidorTeste::Url() const
{
    return QStringLiteral("https://localhost:%1/servidor/").arg(FPorta);
}

QSslConfiguration TServidorTeste::ConfiguracaoTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The CA file named on the "CA " line is added on top of the default trusted authorities.
    tls.addCaCertificates(QSslCertificate::fromPath(FArquivoCA, QSsl::Pem));
    return tls;
}

QByteArray TServidorTeste::Admin(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo)
{
    // caminho is placed into the URL as given, so callers such as Contagens can append a query
    // string.
    QNetworkRequest pedido(QUrl(QStringLiteral("https://localhost:%1/__admin/%2").arg(FPorta).arg(caminho)));
    pedido.setSslConfiguration(ConfiguracaoTls());
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A request still unanswered after two minutes ends with an error, and the status check below
    // turns that into a failure.
    pedido.setTransferTimeout(120000);
    std::unique_ptr<QNetworkReply> resposta(FRede.sendCustomRequest(pedido, metodo, corpo));
    QEventLoop laco;
    QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // A reply that is already finished won't emit finished again, so exec() would wait forever;
    // the check avoids that.
    if (!resposta->isFinished())
        laco.exec();
    const QByteArray dados = resposta->readAll();
    const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A request with no HTTP answer at all, such as a refused connection, reads as status 0 and
    // also fails here.
    if (status < 200 || status > 299) {
        Falhou(QStringLiteral("%1 /__admin/%2: %3 %4")
                   .arg(QString::fromLatin1(metodo), caminho, resposta->errorString(), QString::fromUtf8(dados)));
    }
    return dados;
}

QList<TServidorTeste::TRequisicao> TServidorTeste::Requisicoes()
{
    QList<TRequisicao> lista;
    // If the answer is not a JSON array, array() is empty and the list comes back empty.
    const QJsonArray recebidas = QJsonDocument::fromJson(Admin("GET", QStringLiteral("requisicoes"))).array();
    for (const QJsonValue& v : recebidas) {
        const QJsonObject o = v.toObject();
        TRequisicao r;
        r.Metodo = o.value(QStringLiteral("metodo")).toString();
        r.Alvo = o.value(QStringLiteral("alvo")).toString();
        for (const QJsonValue& c : o.value(QStringLiteral("cabecalhos")).toArray())
            r.Cabecalhos.append(c.toString());
        // The server sends each body in base64, so any bytes survive the JSON encoding.
        r.Corpo = QByteArray::fromBase64(o.value(QStringLiteral("corpo")).toString().toLatin1());
        lista.append(r);
    }
    return lista;
}

void TServidorTeste::LimpaRequisicoes()
{
    Admin("DELETE", QStringLiteral("requisicoes"));
}

void TServidorTeste::Falha(const QJsonObject& falha)
{
    // A single fault is sent as a one-element array through the same admin call.
    Falhas(QJsonArray { falha });
}

void TServidorTeste::Falhas(const QJsonArray& falhas)
{
    Admin("POST", QStringLiteral("falhas"), QJsonDocument(falhas).toJson(QJsonDocument::Compact));
}

void TServidorTeste::LimpaFalhas()
{
    Admin("DELETE", QStringLiteral("falhas"));
}

void TServidorTeste::ExpiraTokens()
{
    Admin("POST", QStringLiteral("expira-tokens"));
}

void TServidorTeste::ValidadeToken(int segundos)
{
    Admin("POST", QStringLiteral("validade-token"),
        QJsonDocument(QJsonObject { { QStringLiteral("segundos"), segundos } }).toJson(QJsonDocument::Compact));
}

void TServidorTeste::Latencia(int ms)
{
    Admin("POST", QStringLiteral("latencia"),
        QJsonDocument(QJsonObject { { QStringLiteral("ms"), ms } }).toJson(QJsonDocument::Compact));
}

QJsonObject TServidorTeste::Semeia(const QJsonObject& parametros)
{
    return QJsonDocument::fromJson(
        Admin("POST", QStringLiteral("semeia"), QJsonDocument(parametros).toJson(QJsonDocument::Compact)))
        .object();
}

QJsonArray TServidorTeste::Contagens(qint64 documento, int filial, std::optional<qint64> codigo)
{
    // The document and branch always go in the query; the item code is added only when given.
    QString caminho = QStringLiteral("contagens?documento=%1&filial=%2").arg(documento).arg(filial);
    if (codigo)
        caminho += QStringLiteral("&codigo=%1").arg(*codigo);
    return QJsonDocument::fromJson(Admin("GET", caminho)).array();
}

void TServidorTeste::AdicionaUsuario(const QString& login, const QString& senha, const QString& nome)
{
    const QJsonObject usuario { { QStringLiteral("login"), login }, { QStringLiteral("senha"), senha },
        { QStringLiteral("nome"), nome } };
    Admin("POST", QStringLiteral("usuarios"), QJsonDocument(usuario).toJson(QJsonDocument::Compact));
}

void TServidorTeste::ConfiguraCliente() const
{
    QSettings registro(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZelvoPDV"));
    registro.setValue(QStringLiteral("URLBase"), Url());
    registro.setValue(QStringLiteral("CertificadoCA"), ArquivoCA());
    // sync() writes the settings to storage at once, so a program that reads them later sees the
    // new server.
    registro.sync();
}

QList<TServidorTeste::TRequisicao> TServidorTeste::Requisicoes(const QString& trecho)
{
    QList<TRequisicao> escolhidas;
    // Each call fetches the full list from the server again, then keeps the requests whose target
    // contains the text anywhere.
    for (const TRequisicao& r : Requisicoes())
        if (r.Alvo.contains(trecho))
            escolhidas << r;
    return escolhidas;
}
