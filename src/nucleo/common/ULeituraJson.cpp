/*
 * Turns the server's answers into Qt JSON values and reads their fields, refusing anything of
 * another shape. The two top-level readers go through Documento, which rejects an empty or
 * unparsable text. Each field reader goes through Exige, which rejects a missing key, and then
 * checks the JSON type. Every refusal goes through Invalida, so all messages share one form that
 * names the context the caller gave and the key at fault.
 */
#include "common/ULeituraJson.h"

#include "common/UErros.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

// With contexto "produto" and a missing "nome", the user reads: Resposta inválida do servidor
// (produto): falta o campo "nome".
[[noreturn]] void Invalida(const QString& contexto, const QString& detalhe)
{
    throw EZelvo(QStringLiteral("Resposta inválida do servidor (%1): %2").arg(contexto, detalhe));
}

// A key present with a JSON null passes here. The typed readers then refuse it unless they take
// null on purpose.
QJsonValue Exige(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const auto it = objeto.constFind(chave);
    if (it == objeto.constEnd())
        Invalida(contexto, QStringLiteral("falta o campo \"%1\"").arg(chave));
    return it.value();
}

[[noreturn]] void TipoErrado(const QString& chave, const QString& tipo, const QString& contexto)
{
    Invalida(contexto, QStringLiteral("o campo \"%1\" não é %2").arg(chave, tipo));
}

QJsonDocument Documento(const QByteArray& resposta, const QString& contexto)
{
    // Answers made only of blanks are caught before parsing, so their message says the answer is
    // empty rather than giving a parse error.
    if (resposta.trimmed().isEmpty())
        Invalida(contexto, QStringLiteral("resposta vazia"));
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(resposta, &erro);
    // Qt's parse error text is added so the message points at what broke.
    if (erro.error != QJsonParseError::NoError)
        Invalida(contexto, QStringLiteral("não é JSON (%1)").arg(erro.errorString()));
    return doc;
}

} // namespace

QJsonObject LeObjetoJson(const QByteArray& resposta, const QString& contexto)
{
    const QJsonDocument doc = Documento(resposta, contexto);
    if (!doc.isObject())
        Invalida(contexto, QStringLiteral("era esperado um objeto"));
    return doc.object();
}

QJsonArray LeArrayJson(const QByteArray& resposta, const QString& contexto)
{
    const QJsonDocument doc = Documento(resposta, contexto);
    if (!doc.isArray())
        Invalida(contexto, QStringLiteral("era esperada uma lista"));
    return doc.array();
}

QString ExigeTexto(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    if (!v.isString())
        TipoErrado(chave, QStringLiteral("um texto"), contexto);
    return v.toString();
}

QString ExigeTextoOuNulo(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    // Null becomes the four-letter text "null", which a caller cannot tell apart from a server
    // that sent that text.
    if (v.isNull())
        return QStringLiteral("null");
    if (!v.isString())
        TipoErrado(chave, QStringLiteral("um texto"), contexto);
    return v.toString();
}

qint64 ExigeInteiro(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    // Every JSON number is a double. The value must be whole and no larger than 2^53, the range
    // where a double holds every integer exactly. So 3.0 reads as 3, while 3.5, the text "3" and
    // 1e20 are refused.
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
        TipoErrado(chave, QStringLiteral("um número inteiro"), contexto);
    return qint64(d);
}

qint32 ExigeInteiro32(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    // Read as 64 bits first, so a value such as 3000000000 is reported with its own number instead
    // of being wrapped to a negative 32-bit one.
    const qint64 n = ExigeInteiro(objeto, chave, contexto);
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        Invalida(contexto, QStringLiteral("o campo \"%1\" está fora da faixa (%2)").arg(chave).arg(n));
    return qint32(n);
}

double ExigeNumero(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    if (!v.isDouble())
        TipoErrado(chave, QStringLiteral("um número"), contexto);
    return v.toDouble();
}

double NumeroOuZero(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    // value() gives undefined for a missing key, so absence and null both read as 0. A present
    // value of another kind, such as the text "5", is still an error.
    const QJsonValue v = objeto.value(chave);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        TipoErrado(chave, QStringLiteral("um número"), contexto);
    return v.toDouble();
}

bool ExigeLogico(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    if (!v.isBool())
        TipoErrado(chave, QStringLiteral("verdadeiro ou falso"), contexto);
    return v.toBool();
}

QJsonArray ExigeArray(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const QJsonValue v = Exige(objeto, chave, contexto);
    if (!v.isArray())
        TipoErrado(chave, QStringLiteral("uma lista"), contexto);
    return v.toArray();
}

// Used for the elements of an array read with LeArrayJson or ExigeArray. There is no key to name,
// so the message names only the context.
QJsonObject ExigeObjeto(const QJsonValue& valor, const QString& contexto)
{
    if (!valor.isObject())
        Invalida(contexto, QStringLiteral("era esperado um objeto"));
    return valor.toObject();
}

void AceitaRespostaObjeto(const QString& resposta, const QString& contexto)
{
    // Parse errors are not examined: text that is not JSON gives a null document and is accepted,
    // as is an empty answer. Only valid JSON that is not an object is refused.
    const QJsonDocument doc = QJsonDocument::fromJson(resposta.toUtf8());
    if (!doc.isNull() && !doc.isObject())
        Invalida(contexto, QStringLiteral("era esperado um objeto"));
}
