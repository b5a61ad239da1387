#include "server/UFuncoesHTTP.h"

#include "common/URegistro.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {
// Requests sent and not yet collected: more than one when a request is sent while another waits,
// or while an answer asked for ahead is on its way.
int FEnviosEmCurso = 0;
int FEsperasEmCurso = 0;
} // namespace

// One request on its way: the reply, whether the connection was made before the connection
// time-out (started when the request was sent) ran out, and why it was cut short, if it was.
struct TEnvio {
    TEnvio() { ++FEnviosEmCurso; }
    ~TEnvio() { --FEnviosEmCurso; }
    TEnvio(const TEnvio&) = delete;
    TEnvio& operator=(const TEnvio&) = delete;

    QUrl Url;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> Resposta { nullptr, [](QNetworkReply* r) {
                                                                           r->abort();
                                                                           r->deleteLater();
                                                                       } };
    QTimer Prazo;
    QTimer Limite;
    bool Conectado = false;
    bool SemConexao = false;
    bool Esgotado = false; // the overall limit ran out
    bool Cancelado = false; // by the user
};

namespace {

QString FURLBase;
std::optional<QSslConfiguration> FConfiguracaoSsl;
QPointer<QNetworkAccessManager> FGerenciador;
TAvisoEspera FAvisoEspera;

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
    // Network and proxy layer errors, and an exchange the server broke off. A write that may be sent
    // only once fails with ContentReSendError where Qt would have sent it again after its
    // connection closed (see TCorpoUnico): that too is a connection that broke.
    return (e >= 1 && e <= 199) || erro == QNetworkReply::ProtocolFailure || erro == QNetworkReply::ContentReSendError;
}

// Qt's HTTP layer sends a request again, by itself, when its kept-alive connection closes before
// any answer. That is right when the server had closed a connection left idle (it never saw the
// request), and wrong when the server took the request and then failed: a count opened or finished
// twice. Which of the two happened cannot be told, so a write that must not be carried out twice
// is never sent again: it fails as a broken connection, and the caller asks the server what it
// now holds. These are the sign-in, the opening, the finish and the deletion of a count (any POST
// or DELETE, but the branch connection, which only issues a token; and the finish among the PUTs,
// which otherwise set values that may be set twice).
bool EnviaUmaVez(const QByteArray& verbo, const QString& Url)
{
    const QString caminho = Url.section(u'?', 0, 0);
    if (verbo == "POST")
        return caminho != QLatin1String("tokens/conectarfilial");
    if (verbo == "PUT")
        return caminho == QLatin1String("produtos/finalizacontagem");
    return verbo == "DELETE";
}

// The body of a write sent only once. To send a request again Qt rewinds its body; this one cannot
// be rewound (a sequential device whose reset() refuses), so Qt gives the second send up with
// ContentReSendError before anything reaches the server. Qt reads it only while it sends it, so it
// goes with the request's Content-Length and without Qt's own copy of the body.
class TCorpoUnico : public QIODevice {
public:
    TCorpoUnico(QByteArray dados, QObject* dono)
        : QIODevice(dono)
        , FDados(std::move(dados))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The base class would seek, which a sequential device answers with a warning.
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return FDados.size() - FLidos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* destino, qint64 maximo) override
    {
        if (FLidos >= FDados.size())
            return -1;
        const qint64 n = qMin(maximo, qint64(FDados.size()) - FLidos);
        std::memcpy(destino, FDados.constData() + FLidos, size_t(n));
        FLidos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FDados;
    qint64 FLidos = 0;
};

std::unique_ptr<TEnvio> Dispara(const QByteArray& verbo, const QString& Url, const QString& Token, const QString* Objeto)
{
    const QString endereco = GetURLBase() + Url;
    const QUrl url(endereco, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw EHTTP(QStringLiteral("Endereço do servidor inválido: %1").arg(endereco));

    QNetworkRequest pedido(url);
    pedido.setSslConfiguration(ConfiguracaoSsl());
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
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
    auto envio = std::make_unique<TEnvio>();
    envio->Url = url;
    if (EnviaUmaVez(verbo, Url)) {
        pedido.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        pedido.setHeader(QNetworkRequest::ContentLengthHeader, qint64(corpo.size()));
        auto unico = std::make_unique<TCorpoUnico>(corpo, nullptr);
        if (verbo == "POST")
            envio->Resposta.reset(gerenciador.post(pedido, unico.get()));
        else if (verbo == "PUT")
            envio->Resposta.reset(gerenciador.put(pedido, unico.get()));
        else
            envio->Resposta.reset(gerenciador.sendCustomRequest(pedido, verbo, unico.get()));
        // The reply reads it while the request goes out, and takes it along when it goes.
        unico.release()->setParent(envio->Resposta.get());
    } else if (verbo == "GET")
        envio->Resposta.reset(gerenciador.get(pedido));
    else if (verbo == "DELETE")
        envio->Resposta.reset(gerenciador.deleteResource(pedido));
    else if (verbo == "POST")
        envio->Resposta.reset(gerenciador.post(pedido, corpo));
    else
        envio->Resposta.reset(gerenciador.put(pedido, corpo));

    TEnvio* e = envio.get();
    QNetworkReply* resposta = e->Resposta.get();
    e->Prazo.setSingleShot(true);
    QObject::connect(&e->Prazo, &QTimer::timeout, resposta, [e] {
        if (!e->Conectado) {
            e->SemConexao = true;
            e->Resposta->abort();
        }
    });
    const auto marcaConectado = [e] { e->Conectado = true; };
    QObject::connect(resposta, &QNetworkReply::requestSent, resposta, marcaConectado);
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, resposta, marcaConectado);
    e->Prazo.start(TransporteHTTP::TempoConexaoMs);
    e->Limite.setSingleShot(true);
    QObject::connect(&e->Limite, &QTimer::timeout, resposta, [e] {
        e->Esgotado = true;
        e->Resposta->abort();
    });
    e->Limite.start(TransporteHTTP::TempoLimiteMs);
    return envio;
}

// Waits for the answer in a loop of its own. Clicks and keys wait meanwhile (keys typed during a
// short request reach their window once it is done); when the answer is late, the installed notice
// is told, with the way to cancel, and from then on the wait takes the user's input, which the
// notice confines to its own window.
void EsperaResposta(TEnvio& envio)
{
    QNetworkReply* resposta = envio.Resposta.get();
    if (resposta->isFinished())
        return;
    QEventLoop laco;
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer aviso;
    aviso.setSingleShot(true);
    QObject::connect(&aviso, &QTimer::timeout, &laco, [&laco] { laco.exit(1); });
    if (FAvisoEspera)
        aviso.start(TransporteHTTP::TempoAvisoMs);
    if (laco.exec(QEventLoop::ExcludeUserInputEvents) != 1 || resposta->isFinished())
        return;
    TEnvio* e = &envio;
    const std::unique_ptr<TEsperaLonga> espera = FAvisoEspera([e] {
        e->Cancelado = true;
        e->Resposta->abort();
    });
    // The notice may have let the loop turn, and the answer come meanwhile.
    if (!resposta->isFinished())
        laco.exec(espera ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

QString Aguarda(TEnvio& envio)
{
    if (!envio.Resposta->isFinished()) {
        ++FEsperasEmCurso;
        const auto fim = qScopeGuard([] { --FEsperasEmCurso; });
        EsperaResposta(envio);
    }
    envio.Prazo.stop();
    envio.Limite.stop();

    QNetworkReply* resposta = envio.Resposta.get();
    const QByteArray dados = resposta->isOpen() ? resposta->readAll() : QByteArray();
    const QNetworkReply::NetworkError erro = resposta->error();
    if (envio.SemConexao || envio.Esgotado || envio.Cancelado || ErroDeRede(erro)) {
        QString motivo = resposta->errorString();
        if (envio.SemConexao)
            motivo = QStringLiteral("Tempo esgotado ao conectar com %1").arg(envio.Url.host());
        else if (envio.Esgotado)
            motivo = QStringLiteral("Tempo esgotado aguardando a resposta de %1").arg(envio.Url.host());
        else if (envio.Cancelado)
            motivo = QStringLiteral("Espera pela resposta de %1 cancelada").arg(envio.Url.host());
        // A connection that broke is not used again. Qt hears of its closing more than once, and a
        // late notice would fail the next request, sent on the same connection slot, without it
        // ever reaching the server. Connections still carrying another request are left alone.
        envio.Resposta.reset();
        if (FEnviosEmCurso == 1)
            Gerenciador().clearConnectionCache();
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

QString Envia(const QByteArray& verbo, const QString& Url, const QString& Token, const QString* Objeto)
{
    const std::unique_ptr<TEnvio> envio = Dispara(verbo, Url, Token, Objeto);
    return Aguarda(*envio);
}

} // namespace

QString MetodoGET(const QString& Url, const QString& Token) { return Envia(QByteArrayLiteral("GET"), Url, Token, nullptr); }

TRequisicaoAntecipada::TRequisicaoAntecipada(const QString& Url, const QString& Token)
{
    Envia(QByteArrayLiteral("GET"), Url, Token, nullptr);
}

TRequisicaoAntecipada::TRequisicaoAntecipada(const QString& Url, const QString& Token, const QString& Objeto)
{
    Envia(QByteArrayLiteral("PUT"), Url, Token, &Objeto);
}

void TRequisicaoAntecipada::Envia(const QByteArray& verbo, const QString& Url, const QString& Token, const QString* Objeto)
{
    try {
        FEnvio = Dispara(verbo, Url, Token, Objeto);
        // Qt starts a request from the event loop; the caller is about to work without one, so it
        // is started now and goes out while the caller works.
        QCoreApplication::sendPostedEvents(FEnvio->Resposta.get(), QEvent::MetaCall);
    } catch (...) {
        // Reported when the answer is asked for, where a request sent then would have failed.
        FFalha = std::current_exception();
    }
}

TRequisicaoAntecipada::~TRequisicaoAntecipada() = default;

QString TRequisicaoAntecipada::Resposta()
{
    if (FFalha)
        std::rethrow_exception(std::exchange(FFalha, nullptr));
    if (!FEnvio)
        throw EHTTP(QStringLiteral("A resposta desta requisição já foi lida"));
    const std::unique_ptr<TEnvio> envio = std::move(FEnvio);
    return Aguarda(*envio);
}

TRequisicaoSegundoPlano::TRequisicaoSegundoPlano(const QString& Url, const QString& Token, const QString& Objeto, TPronto Pronto)
    : FPronto(std::move(Pronto))
{
    try {
        FEnvio = Dispara(QByteArrayLiteral("PUT"), Url, Token, &Objeto);
    } catch (...) {
        // Told from the event loop, as an answer would be: the caller is not ready for it yet.
        FContexto = std::make_unique<QObject>();
        QTimer::singleShot(0, FContexto.get(), [this, falha = std::current_exception()] {
            const TPronto pronto = FPronto;
            pronto(QString(), falha);
        });
        return;
    }
    QObject::connect(FEnvio->Resposta.get(), &QNetworkReply::finished, FEnvio->Resposta.get(), [this] {
        QString resposta;
        std::exception_ptr falha;
        try {
            resposta = Aguarda(*FEnvio);
        } catch (...) {
            falha = std::current_exception();
        }
        // Pronto may destroy this object: nothing of it is touched afterwards.
        const TPronto pronto = FPronto;
        pronto(resposta, falha);
    });
}

TRequisicaoSegundoPlano::~TRequisicaoSegundoPlano()
{
    // The abort that abandons the request finishes it: nobody is to be told any more.
    if (FEnvio && FEnvio->Resposta)
        QObject::disconnect(FEnvio->Resposta.get(), &QNetworkReply::finished, nullptr, nullptr);
}

int EsperasEmCurso() { return FEsperasEmCurso; }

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
            GravaRegistro(*registro);
            FURLBase = URLBasePadrao;
        }
    } catch (const std::exception&) {
        FURLBase = URLBasePadrao;
    }
    return FURLBase;
}

void DefineAvisoEspera(TAvisoEspera aviso)
{
    FAvisoEspera = std::move(aviso);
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
