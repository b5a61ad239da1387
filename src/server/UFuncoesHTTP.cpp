#include "server/UFuncoesHTTP.h"

#include "common/URegistro.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QString FURLBase;
std::optional<QSslConfiguration> FConfiguracaoSsl;
QPointer<QNetworkAccessManager> FGerenciador;
int FEmCurso = 0; // requests under way, more than one when a request is sent while another waits

// One manager for the whole run: it keeps the TLS connection to the server open between requests,
// which spares a handshake per request and changes nothing the server or the user can see.
QNetworkAccessManager& Gerenciador()
{
    if (!QCoreApplication::instance())
        throw EHTTP(QStringLiteral("Não há aplicação para enviar a requisição"));
    if (!FGerenciador)
        FGerenciador = new QNetworkAccessManager(QCoreApplication::instance());
    return *FGerenciador;
}

// TLS 1.2 only; the server's certificate must verify against the system's authorities, plus the one
// named by "CertificadoCA" when it is set.
const QSslConfiguration& ConfiguracaoSsl()
{
    if (!FConfiguracaoSsl) {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setProtocol(QSsl::TlsV1_2);
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        QList<QSslCertificate> autoridades = QSslConfiguration::systemCaCertificates();
        const QString arquivo = AbreRegistro()->value(QStringLiteral("CertificadoCA")).toString();
        if (!arquivo.isEmpty())
            autoridades += QSslCertificate::fromPath(arquivo, QSsl::Pem);
        c.setCaCertificates(autoridades);
        FConfiguracaoSsl = c;
    }
    return *FConfiguracaoSsl;
}

bool ErroDeRede(QNetworkReply::NetworkError erro)
{
    const int e = int(erro);
    // Network and proxy layer errors, and an exchange the server broke off.
    return (e >= 1 && e <= 199) || erro == QNetworkReply::ProtocolFailure;
}

QString Envia(const QByteArray& verbo, const QString& Url, const QString& Token, const QString* Objeto)
{
    const QString endereco = GetURLBase() + Url;
    const QUrl url(endereco, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw EHTTP(QStringLiteral("Endereço do servidor inválido: %1").arg(endereco));

    QNetworkRequest pedido(url);
    pedido.setSslConfiguration(ConfiguracaoSsl());
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setTransferTimeout(TransporteHTTP::TempoSilencioMs);
    // The token goes as the whole value; an empty token still sends the header, empty (a null
    // value would make Qt leave the header out).
    QByteArray token = Token.toUtf8();
    if (token.isNull())
        token = QByteArray("", 0);
    pedido.setRawHeader("Authorization", token);
    pedido.setRawHeader("Accept", "application/json");
    pedido.setHeader(QNetworkRequest::ContentTypeHeader,
        Objeto ? QByteArrayLiteral("application/json; charset=UTF-8") : QByteArrayLiteral("application/json"));

    QNetworkAccessManager& gerenciador = Gerenciador();
    const QByteArray corpo = Objeto ? Objeto->toUtf8() : QByteArray();
    QNetworkReply* enviada;
    if (verbo == "GET")
        enviada = gerenciador.get(pedido);
    else if (verbo == "DELETE")
        enviada = gerenciador.deleteResource(pedido);
    else if (verbo == "POST")
        enviada = gerenciador.post(pedido, corpo);
    else
        enviada = gerenciador.put(pedido, corpo);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> resposta(enviada, [](QNetworkReply* r) {
        r->abort();
        r->deleteLater();
    });

    ++FEmCurso;
    const auto emCurso = qScopeGuard([] { --FEmCurso; });

    QEventLoop laco;
    bool conectado = false, semConexao = false;
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, &laco, [&] {
        if (!conectado) {
            semConexao = true;
            resposta->abort();
        }
    });
    const auto marcaConectado = [&] { conectado = true; };
    QObject::connect(resposta.get(), &QNetworkReply::requestSent, &laco, marcaConectado);
    QObject::connect(resposta.get(), &QNetworkReply::metaDataChanged, &laco, marcaConectado);
    QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    prazo.start(TransporteHTTP::TempoConexaoMs);
    if (!resposta->isFinished())
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    prazo.stop();

    const QByteArray dados = resposta->readAll();
    const QNetworkReply::NetworkError erro = resposta->error();
    if (semConexao || ErroDeRede(erro)) {
        const QString motivo = semConexao ? QStringLiteral("Tempo esgotado ao conectar com %1").arg(url.host())
                                          : resposta->errorString();
        // A connection that broke is not used again. Qt hears of its closing more than once, and a
        // late notice would fail the next request, sent on the same connection slot, without it
        // ever reaching the server. Connections still carrying another request are left alone.
        resposta.reset();
        if (FEmCurso == 1)
            gerenciador.clearConnectionCache();
        throw EConexaoHTTP(motivo);
    }
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int codigo = status.toInt();
        if (codigo >= 200 && codigo < 300 && erro == QNetworkReply::NoError)
            return QString::fromUtf8(dados);
        throw EProtocoloHTTP(codigo, QString::fromUtf8(dados));
    }
    if (erro != QNetworkReply::NoError)
        throw EHTTP(resposta->errorString());
    return QString::fromUtf8(dados);
}

} // namespace

QString MetodoGET(const QString& Url, const QString& Token) { return Envia(QByteArrayLiteral("GET"), Url, Token, nullptr); }

QString MetodoPOST(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Envia(QByteArrayLiteral("POST"), Url, Token, &Objeto);
}

QString MetodoPUT(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Envia(QByteArrayLiteral("PUT"), Url, Token, &Objeto);
}

QString MetodoDELETE(const QString& Url, const QString& Token)
{
    Envia(QByteArrayLiteral("DELETE"), Url, Token, nullptr);
    return QString();
}

QString GetURLBase()
{
    if (!FURLBase.isEmpty())
        return FURLBase;
    // Settings that cannot be read or written never stop a request: the default is used.
    try {
        const auto registro = AbreRegistro();
        if (registro->status() != QSettings::NoError) {
            FURLBase = URLBasePadrao;
        } else if (registro->contains(QStringLiteral("URLBase"))) {
            FURLBase = registro->value(QStringLiteral("URLBase")).toString();
        } else {
            registro->setValue(QStringLiteral("URLBase"), URLBasePadrao);
            registro->sync();
            FURLBase = URLBasePadrao;
        }
    } catch (const std::exception&) {
        FURLBase = URLBasePadrao;
    }
    return FURLBase;
}

void FechaConexoes()
{
    if (FGerenciador)
        FGerenciador->clearConnectionCache();
}

void ReiniciaTransporte()
{
    FURLBase.clear();
    FConfiguracaoSsl.reset();
    delete FGerenciador.data();
}
