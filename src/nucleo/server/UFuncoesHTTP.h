#pragma once
// HTTP transport to the back-office server: one JSON request over HTTPS (TLS 1.2, server certificate
// verified) to the base URL joined with a relative path, with the token in the "Authorization"
// header, returning the answer's body as text. The caller waits for the answer; meanwhile windows
// repaint but no user input is taken, unless the answer is late and the notice of a late answer
// takes it (see DefineAvisoEspera). Failures leave as the three errors below; nothing here turns
// them into user messages (the server call wrappers of UFuncoes do).
//
// The connection is kept open between requests, and Qt sends a request again by itself when that
// connection closes before any answer. The writes that must not be carried out twice (the sign-in,
// the opening, the finish and the deletion of a count) are never sent again: a connection that
// drops under them fails them with EConexaoHTTP, whether or not the server carried them out.

#include "common/UErros.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

// Anything that is neither a refusal by the server nor a broken connection (an unusable URL...).
class EHTTP : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// The server answered with a status that is not a success.
class EProtocoloHTTP : public EHTTP {
public:
    EProtocoloHTTP(int codigo, const QString& corpo)
        : EHTTP(QStringLiteral("HTTP %1").arg(codigo))
        , ErrorCode(codigo)
        , ErrorMessage(corpo)
    {
    }
    int ErrorCode;        // status code
    QString ErrorMessage; // the answer's body
};

// The server could not be reached, the connection broke, or its certificate did not verify.
class EConexaoHTTP : public EHTTP {
public:
    using EHTTP::EHTTP;
};

QString MetodoGET(const QString& Url, const QString& Token);
QString MetodoPOST(const QString& Url, const QString& Token, const QString& Objeto);
QString MetodoPUT(const QString& Url, const QString& Token, const QString& Objeto);
QString MetodoDELETE(const QString& Url, const QString& Token); // always empty text

struct TEnvio;
// A request sent at construction and collected later with Resposta(), which waits like MetodoGET
// (or MetodoPUT, with a body) and fails the same ways (a URL that cannot be used fails there too).
// Lets a caller work while the server answers. An answer never collected is abandoned when the
// object goes.
class TRequisicaoAntecipada {
public:
    TRequisicaoAntecipada(const QString& Url, const QString& Token); // GET
    TRequisicaoAntecipada(const QString& Url, const QString& Token, const QString& Objeto); // PUT
    ~TRequisicaoAntecipada();
    TRequisicaoAntecipada(const TRequisicaoAntecipada&) = delete;
    TRequisicaoAntecipada& operator=(const TRequisicaoAntecipada&) = delete;
    QString Resposta(); // once

private:
    void Envia(const QByteArray& verbo, const QString& Url, const QString& Token, const QString* Objeto);
    std::unique_ptr<TEnvio> FEnvio;
    std::exception_ptr FFalha;
};

// A PUT whose answer is handed to Pronto from the event loop, as soon as it comes: nobody waits for
// it, no notice of a late answer is given, and the user's input is never held. Pronto gets the body,
// or the failure that Resposta() of a request sent ahead would have raised. Destroyed before its
// answer, the request is abandoned and Pronto is not called. Pronto may destroy the object.
class TRequisicaoSegundoPlano {
public:
    using TPronto = std::function<void(const QString& resposta, std::exception_ptr falha)>;
    TRequisicaoSegundoPlano(const QString& Url, const QString& Token, const QString& Objeto, TPronto Pronto);
    ~TRequisicaoSegundoPlano();
    TRequisicaoSegundoPlano(const TRequisicaoSegundoPlano&) = delete;
    TRequisicaoSegundoPlano& operator=(const TRequisicaoSegundoPlano&) = delete;

private:
    std::unique_ptr<TEnvio> FEnvio;
    TPronto FPronto;
    std::unique_ptr<QObject> FContexto; // carries the failure of a request that could not be sent
};

// How many requests are being waited for right now (MetodoGET and the others, Resposta()): while
// one is, the user's input is held, and nothing may open a window that takes it.
int EsperasEmCurso();

// Base URL from the settings value "URLBase" (written with the default on first use), read once
// per run while it is not empty.
QString GetURLBase();
inline const QString URLBasePadrao = QStringLiteral("https://localhost:8443/servidor/");

// Forgets the cached base URL and TLS settings (what a new start of the program would do).
void ReiniciaTransporte();
// Closes the connections kept open: the next request connects (and shakes hands) anew.
void FechaConexoes();

// A request whose answer is late. When a request has waited TempoAvisoMs, the transport calls the
// installed notice with the way to cancel that request (cancelled, it fails as EConexaoHTTP), and
// keeps what the notice returns until the request ends, answered or not; then it destroys it.
// While it holds one, the wait takes the user's clicks and keys, so the notice must leave only its
// own window reachable. A notice that returns nothing leaves the wait taking no input. The program
// installs its wait window (MostraEsperaServidor in UDialogos); with none installed a request just
// waits. A request sent ahead is told about when its answer is asked for and late.
class TEsperaLonga {
public:
    virtual ~TEsperaLonga() = default;
};
using TAvisoEspera = std::function<std::unique_ptr<TEsperaLonga>(std::function<void()> cancela)>;
void DefineAvisoEspera(TAvisoEspera aviso);

namespace TransporteHTTP {
// Connection time-out: a server that does not accept the connection within this time counts as
// unreachable.
inline int TempoConexaoMs = 15000;
// No request lasts longer than this from its sending, answer read: past it, it fails as EConexaoHTTP.
// Opening a count on a large catalogue keeps the server busy for minutes without a word; the limit
// leaves that room, and a user who does not want to wait cancels.
inline int TempoLimiteMs = 30 * 60 * 1000;
// The wait after which the notice of a late answer is given.
inline int TempoAvisoMs = 1000;
} // namespace TransporteHTTP
