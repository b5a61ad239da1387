#pragma once
// HTTP transport to the back-office server: one JSON request over HTTPS (TLS 1.2, server certificate
// verified) to the base URL joined with a relative path, with the token in the "Authorization"
// header, returning the answer's body as text. The caller waits for the answer; meanwhile windows
// repaint but no user input is taken. Failures leave as the three errors below; nothing here turns
// them into user messages (the server call wrappers of UFuncoes do).
//
// The connection is kept open between requests, and Qt sends a request again by itself when that
// connection closes before any answer. The writes that must not be carried out twice (the sign-in,
// the opening, the finish and the deletion of a count) are never sent again: a connection that
// drops under them fails them with EConexaoHTTP, whether or not the server carried them out.

#include "common/UErros.h"

#include <QString>

#include <exception>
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

// Base URL from the settings value "URLBase" (written with the default on first use), read once
// per run while it is not empty.
QString GetURLBase();
inline const QString URLBasePadrao = QStringLiteral("https://localhost:8443/servidor/");

// Forgets the cached base URL and TLS settings (what a new start of the program would do).
void ReiniciaTransporte();
// Closes the connections kept open: the next request connects (and shakes hands) anew.
void FechaConexoes();

namespace TransporteHTTP {
// Connection time-out: a server that does not accept the connection within this time counts as
// unreachable. A request under way is cut only after a long silence (see TempoSilencioMs).
inline int TempoConexaoMs = 15000;
inline int TempoSilencioMs = 15 * 60 * 1000;
} // namespace TransporteHTTP
