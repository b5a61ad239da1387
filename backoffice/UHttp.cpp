/*
 * Serves HTTP/1.x over TLS. TServidorHttp takes handshaken sockets from a QSslServer and wraps
 * each in a TConexaoHttp. The connection buffers incoming bytes, parses one request at a time,
 * passes it to the shared TAtendente and writes the answer. TResposta can also ask for a delayed
 * answer, no answer at all, a body cut in half, a dropped connection or a shutdown of the whole
 * server. Requests on one connection are answered strictly in order: while an answer is pending,
 * pipelined requests wait in the buffer.
 */
#include "UHttp.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

// Headers may take up to 64 KiB including the blank line that ends them; a body declared by
// Content-Length may take up to 512 MiB.
constexpr qsizetype LimiteCabecalho = 64 * 1024;
constexpr qint64 LimiteCorpo = 512LL * 1024 * 1024;

// Reason phrase for the status line; any code not listed gets the generic "Status".
QByteArray TextoStatus(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 424:
        return "Failed Dependency";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

// True when the comma-separated header value lists the token (any case).
bool ListaTem(const QByteArray& lista, const QByteArray& token)
{
    // Matching is by whole item after trimming, e.g. "Keep-Alive, Upgrade" lists keep-alive, but
    // "closed" does not list close.
    const QList<QByteArray> partes = lista.split(',');
    for (const QByteArray& p : partes) {
        if (p.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One client connection. Lives until the socket disconnects; answers its requests in order.
class TConexaoHttp : public QObject
{
public:
    // The connection takes ownership of the socket so both are deleted together, and the server is
    // its parent so Desliga can reach the socket with findChildren. Bytes that arrived before
    // readyRead was connected raise no signal, so they are parsed on the next event-loop turn. A
    // socket that is already disconnected deletes the connection at once.
    TConexaoHttp(QSslSocket* socket, const TAtendente* atendente, QObject* servidor)
        : QObject(servidor)
        , FSocket(socket)
        , FAtendente(atendente)
        , FServidor(servidor)
    {
        FSocket->setParent(this);
        connect(FSocket, &QSslSocket::readyRead, this, &TConexaoHttp::Le);
        connect(FSocket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
        else if (FSocket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &TConexaoHttp::Le);
    }

private:
    void Le()
    {
        // Appends everything that has arrived, then parses as many complete requests as the buffer
        // holds.
        FBuffer += FSocket->readAll();
        Processa();
    }

    void Processa();
    void Responde(const TResposta& r, bool fecha);
    void Recusa(int status, const QString& motivo);
    // Clearing the buffer and setting FFechando stops Processa from starting another request and
    // Responde from writing anything more.
    void Fecha()
    {
        FFechando = true;
        FBuffer.clear();
        FSocket->disconnectFromHost();
    }

    QSslSocket* FSocket;
    const TAtendente* FAtendente;
    QObject* FServidor;
    QByteArray FBuffer;
    bool FOcupado = false; // an answer is being made on a timer
    bool FFechando = false;
    bool FContinuou = false; // "100 Continue" sent for the request being read
};

void TConexaoHttp::Processa()
{
    // Loops so that several pipelined requests in one read are all answered; it stops while an
    // answer is pending or the connection is closing.
    while (!FOcupado && !FFechando) {
        // Blank lines before a request line are tolerated, as HTTP asks.
        while (FBuffer.startsWith("\r\n") || FBuffer.startsWith('\n'))
            FBuffer.remove(0, FBuffer.startsWith('\n') ? 1 : 2);
        if (FBuffer.isEmpty())
            return;

        QList<QByteArray> linhas;
        qsizetype inicio = 0;
        qsizetype fimCabecalho = -1;
        // Splits the header lines on LF, dropping a CR before it. The first empty line ends the
        // header, and fimCabecalho then points just past it.
        while (true) {
            const qsizetype nl = FBuffer.indexOf('\n', inicio);
            if (nl < 0)
                break;
            QByteArray linha = FBuffer.mid(inicio, nl - inicio);
            if (linha.endsWith('\r'))
                linha.chop(1);
            inicio = nl + 1;
            if (linha.isEmpty()) {
                fimCabecalho = inicio;
                break;
            }
            linhas.append(linha);
        }
        // The header is incomplete: wait for more bytes, unless the buffer already exceeds the
        // limit, which is refused with 431 and a close.
        if (fimCabecalho < 0) {
            if (FBuffer.size() > LimiteCabecalho)
                Recusa(431, QStringLiteral("Cabeçalho grande demais"));
            return;
        }
        if (fimCabecalho > LimiteCabecalho)
            return Recusa(431, QStringLiteral("Cabeçalho grande demais"));

        TRequisicao req;
        // The request line must have exactly three space-separated parts, e.g. "GET /x HTTP/1.1".
        // A double space makes an empty part, which is refused.
        const QList<QByteArray> partes = linhas.takeFirst().split(' ');
        if (partes.size() != 3 || partes[0].isEmpty() || partes[1].isEmpty())
            return Recusa(400, QStringLiteral("Linha de requisição inválida"));
        if (!partes[2].startsWith("HTTP/1."))
            return Recusa(505, QStringLiteral("Versão de HTTP não suportada"));
        req.Metodo = partes[0];
        req.Alvo = partes[1];
        req.Versao = partes[2];
        for (const QByteArray& linha : std::as_const(linhas)) {
            if (!linha.contains(':'))
                return Recusa(400, QStringLiteral("Linha de cabeçalho inválida"));
        }
        req.Cabecalhos = linhas;

        // Any Transfer-Encoding is refused, because bodies are framed only by Content-Length; a
        // request without either has an empty body.
        if (!req.Cabecalho("Transfer-Encoding").isNull())
            return Recusa(411, QStringLiteral("Envie o corpo com Content-Length"));
        qint64 tamanho = 0;
        const QByteArray comprimento = req.Cabecalho("Content-Length");
        if (!comprimento.isNull()) {
            bool ok = false;
            tamanho = comprimento.toLongLong(&ok);
            if (!ok || tamanho < 0)
                return Recusa(400, QStringLiteral("Content-Length inválido"));
            if (tamanho > LimiteCorpo)
                return Recusa(413, QStringLiteral("Corpo grande demais"));
        }
        // The body is incomplete. When the client sent "Expect: 100-continue", the interim answer
        // goes out once per request, then parsing waits for more data.
        if (FBuffer.size() - fimCabecalho < tamanho) {
            if (!FContinuou && ListaTem(req.Cabecalho("Expect"), "100-continue")) {
                FContinuou = true;
                FSocket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        FContinuou = false;
        req.Corpo = FBuffer.mid(fimCabecalho, tamanho);
        // The request's bytes leave the buffer here, so what remains starts the next pipelined
        // request.
        FBuffer.remove(0, fimCabecalho + tamanho);

        const QByteArray conexao = req.Cabecalho("Connection");
        // HTTP/1.0 closes unless keep-alive is asked for; HTTP/1.1 keeps the connection alive
        // unless close is asked for.
        const bool fecha = req.Versao == "HTTP/1.0" ? !ListaTem(conexao, "keep-alive") : ListaTem(conexao, "close");

        TResposta r;
        // An exception from the handler becomes a 500 carrying its text, so the client still gets
        // an answer.
        try {
            r = (*FAtendente)(req);
        } catch (const std::exception& e) {
            r.Status = 500;
            r.Corpo = QByteArray("Erro interno: ") + e.what();
            r.TipoConteudo = "text/plain; charset=utf-8";
        }
        // For a delayed answer, FOcupado keeps later requests in the buffer. The timer's context
        // is the server, so it fires even after the connection is gone, and the QPointer then
        // drops the answer. After answering, Processa resumes any requests that arrived meanwhile.
        if (r.Adiada) {
            FOcupado = true;
            QTimer::singleShot(r.AtrasoMs, FServidor, [conexao = QPointer<TConexaoHttp>(this), r, fecha] {
                TResposta pronta;
                try {
                    pronta = r.Adiada();
                } catch (const std::exception& e) {
                    pronta.Status = 500;
                    pronta.Corpo = QByteArray("Erro interno: ") + e.what();
                }
                if (!conexao)
                    return;
                conexao->FOcupado = false;
                conexao->Responde(pronta, fecha);
                conexao->Processa();
            });
            return;
        }
        if (r.Modo == TResposta::TModo::Silencio) {
            // Busy for good: neither this request nor any later one on the connection is answered.
            FOcupado = true;
            return;
        }
        // The server stops listening, aborts every socket and ends the event loop; this request
        // gets no answer.
        if (r.Modo == TResposta::TModo::Desliga) {
            FFechando = true;
            static_cast<TServidorHttp*>(FServidor)->Desliga();
            return;
        }
        Responde(r, fecha);
    }
}

void TConexaoHttp::Responde(const TResposta& r, bool fecha)
{
    // Nothing is written once the connection is closing, which also drops a delayed answer whose
    // connection closed in the meantime.
    if (FFechando)
        return;
    // Queda closes the connection without writing any answer.
    if (r.Modo == TResposta::TModo::Queda)
        return Fecha();
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + TextoStatus(r.Status) + "\r\n";
    saida += "Content-Type: " + r.TipoConteudo + "\r\n";
    saida += "Content-Length: " + QByteArray::number(r.Corpo.size()) + "\r\n";
    saida += fecha ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    // Meia sends the complete headers, including the full Content-Length, but only the first half
    // of the body, then closes; e.g. a 10-byte body is cut to 5 bytes.
    if (r.Modo == TResposta::TModo::Meia) {
        FSocket->write(saida + r.Corpo.left(r.Corpo.size() / 2));
        return Fecha();
    }
    FSocket->write(saida + r.Corpo);
    if (fecha)
        Fecha();
}

// Every refusal closes the connection, because after a framing error the rest of the buffer cannot
// be parsed as requests.
void TConexaoHttp::Recusa(int status, const QString& motivo)
{
    TResposta r;
    r.Status = status;
    r.Corpo = motivo.toUtf8();
    r.TipoConteudo = "text/plain; charset=utf-8";
    Responde(r, true);
}

} // namespace

// The name must match exactly up to the first colon, ignoring case, so "Content-Length :" with a
// space is not found. The first matching line wins, and a missing header gives a null array.
QByteArray TRequisicao::Cabecalho(const QByteArray& nome) const
{
    for (const QByteArray& linha : Cabecalhos) {
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos == nome.size() && linha.left(doisPontos).compare(nome, Qt::CaseInsensitive) == 0) {
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            // Present but empty must not read as absent.
            return valor.isNull() ? QByteArray("", 0) : valor;
        }
    }
    return {};
}

TServidorHttp::TServidorHttp(const QSslConfiguration& tls, TAtendente atendente, QObject* parent)
    : QObject(parent)
    , FServidor(new QSslServer(this))
    , FAtendente(std::move(atendente))
{
    FServidor->setSslConfiguration(tls);
    // Handshakes get 10 s; a socket reaches NovaConexao only after its handshake has succeeded.
    FServidor->setHandshakeTimeout(10000);
    connect(FServidor, &QSslServer::pendingConnectionAvailable, this, &TServidorHttp::NovaConexao);
    // A connection that fails before it is handed over (a TLS handshake that breaks or times out)
    // is said on stderr, where a test that sees a closed connection can read why.
    connect(FServidor, &QSslServer::errorOccurred, this, [](QSslSocket* socket, QAbstractSocket::SocketError erro) {
        if (erro != QAbstractSocket::RemoteHostClosedError)
            qWarning().noquote() << "zelvo-backoffice: conexão recusada:" << socket->errorString();
    });
}

TServidorHttp::~TServidorHttp() = default;

bool TServidorHttp::Escuta(const QHostAddress& endereco, quint16 porta)
{
    return FServidor->listen(endereco, porta);
}

quint16 TServidorHttp::Porta() const
{
    return FServidor->serverPort();
}

QString TServidorHttp::Erro() const
{
    return FServidor->errorString();
}

void TServidorHttp::Desliga()
{
    // The listener goes first, so that a client that tries again at once finds the port closed.
    FServidor->close();
    // The search is recursive, so it finds each socket under its TConexaoHttp; abort drops the
    // socket without flushing pending output.
    const QList<QSslSocket*> sockets = findChildren<QSslSocket*>();
    for (QSslSocket* socket : sockets)
        socket->abort();
    // Ends the application's event loop with exit code 0.
    QCoreApplication::exit(0);
}

void TServidorHttp::NovaConexao()
{
    // Drains every waiting connection, since a single signal can stand for several.
    while (FServidor->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(FServidor->nextPendingConnection());
        // The connection deletes itself on disconnect. It holds a pointer to FAtendente, a member
        // of this server, which as its parent outlives it.
        if (socket)
            new TConexaoHttp(socket, &FAtendente, this);
    }
}
