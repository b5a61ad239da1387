/*
 * Wraps the HTTP transport's GET, POST, PUT and DELETE so that every failure leaves as an
 * exception carrying the user's text. Tratado sends the request, or takes an answer asked for
 * ahead, and maps the status codes through MensagemRecusaServidor. On a 401 it calls
 * RenovaTokenExpirado, which runs the two hooks the windows install, then repeats the request once
 * with the new token. ClassificaFalha applies the same mapping to a failure caught elsewhere,
 * without asking the user anything. The hooks live in function-local statics, so they can be set
 * before or after the first call and start empty.
 */
#include "common/UFuncoes.h"

#include "common/UErros.h"
#include "server/UFuncoesHTTP.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// --- server calls ------------------------------------------------------------------------------

namespace {

// Held in a function-local static so it exists on first use, whatever the order of start-up. It
// stays empty until DefineRenovacaoToken installs one; until then RenovaTokenExpirado gives
// nothing.
TRenovaToken& Renovacao()
{
    static TRenovaToken renova;
    return renova;
}

// Same arrangement as Renovacao: it stays empty until DefineAvisoTokenExpirado, and while empty no
// message is shown before the sign-in.
TAvisoTokenExpirado& AvisoTokenExpirado()
{
    static TAvisoTokenExpirado aviso;
    return aviso;
}

// The developer's message without the names of the database exception classes in front of it.
QString LimpaMensagemDesenvolvedor(QString d)
{
    // "java.sql.SQLException: duplicate key" becomes "duplicate key"; every occurrence is removed,
    // not only a leading one.
    d.remove(QStringLiteral("java.sql.SQLException: "));
    d.remove(QStringLiteral("org.postgresql.util.PSQLException: "));
    return d;
}

enum class TMetodo { Get, Post, Put, Delete };

} // namespace

QString MensagemRecusaServidor(const QString& corpo, bool envio)
{
    // Any answer that is not an array whose first element is an object with both messages as text
    // gives the generic server message, including an empty body or non-JSON. Only the first error
    // of the array is read.
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject())
        return MsgErroServidor;
    const QJsonObject erro = doc.array().first().toObject();
    const QJsonValue u = erro.value(QStringLiteral("mensagemusuario"));
    const QJsonValue d = erro.value(QStringLiteral("mensagemdesenvolvedor"));
    if (!u.isString() || !d.isString())
        return MsgErroServidor;
    const QString U = u.toString(), D = d.toString();
    // Cases for POST only. The open-count refusal is recognised by its developer message and
    // replaced by a fixed text. For the unknown error and the exceeded credit limit, the cleaned
    // developer message is shown instead of the user one.
    if (envio) {
        if (D == u"Já existe uma contagem aberta")
            return QStringLiteral("Ops...  já existe uma contagem em aberto para essa filial");
        if (U == u"Erro desconhecido!" || U == u"Limite de crédito do cliente excedido!")
            return LimpaMensagemDesenvolvedor(D);
        return U;
    }
    // Other methods replace only the unknown error, so a credit-limit refusal on a PUT shows the
    // server's user message.
    if (U == u"Erro desconhecido!")
        return LimpaMensagemDesenvolvedor(D);
    return U;
}

namespace {

QString Transporte(TMetodo metodo, const QString& Url, const QString& Token, const QString& Objeto)
{
    switch (metodo) {
    case TMetodo::Get:
        return MetodoGET(Url, Token);
    case TMetodo::Post:
        return MetodoPOST(Url, Token, Objeto);
    case TMetodo::Put:
        return MetodoPUT(Url, Token, Objeto);
    case TMetodo::Delete:
        return MetodoDELETE(Url, Token);
    }
    return QString();
}

// primeira, when given, makes the first attempt in place of a new request (an answer asked for ahead).
QString Tratado(TMetodo metodo, const QString& Url, const QString& Token, const QString& Objeto, bool renovado = false,
    TRequisicaoAntecipada* primeira = nullptr)
{
    // With primeira, the first attempt reads that request's answer. A retry after renewal passes
    // no primeira, so it goes through Transporte as a new request.
    try {
        return primeira ? primeira->Resposta() : Transporte(metodo, Url, Token, Objeto);
    } catch (const EProtocoloHTTP& e) {
        // 400, 409 and 424 carry the server's error array in the body. 401 leaves the catch to be
        // renewed below. Any other status gives the generic message, so the body of, say, a 500 is
        // not shown.
        switch (e.ErrorCode) {
        case 400:
        case 409:
        case 424:
            throw EZelvo(MensagemRecusaServidor(e.ErrorMessage, metodo == TMetodo::Post));
        case 401:
            break;
        default:
            throw EZelvo(MsgErroServidor);
        }
    } catch (const EConexaoHTTP&) {
        // A lost connection becomes ESemConexao, which callers of writes catch to ask what the
        // server now holds; it is not retried here.
        throw ESemConexao(MsgSemConexao);
    }
    // The token expired. Answering as if the request had gone through would lose the user's work
    // silently: after a new sign-in the request is sent again, once; without one the operation stops.
    if (renovado)
        throw EZelvo(MsgTokenExpirado);
    // Only a first 401 gets here, since one after a renewal stopped above. The notice comes first,
    // then the sign-in; no token means the user left, and EAbandonada keeps the error display
    // quiet because the notice was already shown.
    const std::optional<QString> novoToken = RenovaTokenExpirado();
    if (!novoToken)
        throw EAbandonada(MsgTokenExpirado);
    // Same method, address and body with the new token and renovado set, so one call makes at most
    // two requests.
    return Tratado(metodo, Url, *novoToken, Objeto, true);
}

} // namespace

// The notice runs before the sign-in so the user sees why the sign-in window appears. Either hook
// may be missing; without a renewal hook the result is always nothing.
std::optional<QString> RenovaTokenExpirado()
{
    if (AvisoTokenExpirado())
        AvisoTokenExpirado()();
    return Renovacao() ? Renovacao()() : std::nullopt;
}

// Maps the same statuses as Tratado but raises nothing and renews nothing. Refusals are read with
// envio false, so the texts that only POST knows never appear here.
TFalhaServidor ClassificaFalha(std::exception_ptr falha)
{
    try {
        std::rethrow_exception(falha);
    } catch (const EProtocoloHTTP& e) {
        switch (e.ErrorCode) {
        case 400:
        case 409:
        case 424:
            return { TFalhaServidor::Recusa, MensagemRecusaServidor(e.ErrorMessage, false) };
        case 401:
            return { TFalhaServidor::TokenExpirado, MsgTokenExpirado };
        default:
            return { TFalhaServidor::Recusa, MsgErroServidor };
        }
    } catch (const EConexaoHTTP&) {
        return { TFalhaServidor::SemResposta, MsgSemConexao };
    } catch (const std::exception& e) {
        // Any other standard exception counts as a refusal carrying its own message through
        // MensagemDe.
        return { TFalhaServidor::Recusa, MensagemDe(e) };
    }
}

QString MetodoGETTratado(const QString& Url, const QString& Token) { return Tratado(TMetodo::Get, Url, Token, QString()); }

QString MetodoGETTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token)
{
    return Tratado(TMetodo::Get, Url, Token, QString(), false, &Antecipado);
}

QString MetodoPUTTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Put, Url, Token, Objeto, false, &Antecipado);
}

QString MetodoPOSTTratado(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Post, Url, Token, Objeto);
}

QString MetodoPUTTratado(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Put, Url, Token, Objeto);
}

QString MetodoDELETETratado(const QString& Url, const QString& Token)
{
    // The body of a successful DELETE is discarded, and callers get an empty text.
    Tratado(TMetodo::Delete, Url, Token, QString());
    return QString();
}

QString TrataString(const QString& StrOriginal)
{
    QString s = StrOriginal;
    // Each listed character is deleted wherever it occurs, not escaped: a'b"c becomes abc.
    for (const char16_t c : {u'"', u'\\', u'\'', u'\x1F', u'\n', u'\r', u'\t', u'\x01', u'\x03', u'\x07'})
        s.remove(QChar(c));
    return s;
}

// Replaces any hook installed before. An empty function turns renewal off, because Renovacao()
// then tests false.
void DefineRenovacaoToken(TRenovaToken renova) { Renovacao() = std::move(renova); }

void DefineAvisoTokenExpirado(TAvisoTokenExpirado aviso) { AvisoTokenExpirado() = std::move(aviso); }
