/*
 * Builds and reads the request bodies for signing in and for choosing a company and branch, and
 * sends the sign-in. The sign-in body is JSON built by hand, so the credentials go out as typed,
 * and its answer must be an object with the texts "token" and "usuario". The company and branch
 * lists are checked element by element before use, and their lines are formed and parsed by fixed
 * character positions. The branch connection body copies the server's own values as compact JSON
 * text.
 */
#include "signin/UServidor.h"

#include "common/UErros.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "server/UFuncoesHTTP.h"

#include <QJsonDocument>

namespace {

// A JSON string literal of the text: only what JSON forbids inside a string is escaped, so a user
// name or password without such characters goes out exactly as typed.
QString TextoJson(const QString& texto)
{
    QString saida;
    // Two extra characters leave room for the surrounding quotes; any escapes grow the text past
    // this.
    saida.reserve(texto.size() + 2);
    saida += u'"';
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'"':
            saida += QStringLiteral("\\\"");
            break;
        case u'\\':
            saida += QStringLiteral("\\\\");
            break;
        case u'\b':
            saida += QStringLiteral("\\b");
            break;
        case u'\f':
            saida += QStringLiteral("\\f");
            break;
        case u'\n':
            saida += QStringLiteral("\\n");
            break;
        case u'\r':
            saida += QStringLiteral("\\r");
            break;
        case u'\t':
            saida += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                saida += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                saida += c;
        }
    }
    saida += u'"';
    return saida;
}

} // namespace

QString CorpoAutenticacao(const QString& Usuario, const QString& Senha)
{
    // With user ab and password x"y, this gives {"login":"ab","password":"x\"y"}.
    return QStringLiteral("{\"login\":") + TextoJson(Usuario) + QStringLiteral(",\"password\":") + TextoJson(Senha)
        + u'}';
}

QJsonObject LeRespostaAutenticacao(const QByteArray& resposta)
{
    const QJsonDocument doc = QJsonDocument::fromJson(resposta);
    if (!doc.isObject())
        throw EZelvo(MsgRespostaLoginInvalida);
    const QJsonObject objeto = doc.object();
    // Both values must be strings, so a null "usuario" fails here.
    if (!objeto.value(QStringLiteral("token")).isString() || !objeto.value(QStringLiteral("usuario")).isString())
        throw EZelvo(MsgRespostaLoginInvalida);
    return objeto;
}

QString MensagemRecusaAutenticacao(const QByteArray& corpo)
{
    // This is a byte-for-byte match, so the same content with other spacing or key order is not an
    // array and gets MsgRecusaLoginDesconhecida.
    if (corpo == R"({"usuario":null,"token":"CredenciaisInvalidas"})")
        return MsgCredenciaisInvalidas;
    const QJsonDocument doc = QJsonDocument::fromJson(corpo);
    if (doc.isArray() && !doc.array().isEmpty()) {
        // Only the first element is read; a first element that is not an object yields an empty
        // object and so the generic message.
        const QJsonValue d = doc.array().first().toObject().value(QStringLiteral("mensagemdesenvolvedor"));
        if (d.isString())
            return d.toString();
    }
    return MsgRecusaLoginDesconhecida;
}

QJsonObject TEfetuaLogin::EfetuaLogin(const QString& Usuario, const QString& Senha)
{
    // The transport still sends the Authorization header for the empty token, with an empty value.
    const QString resposta
        = MetodoPOST(QStringLiteral("tokens/autenticacao"), QString(), CorpoAutenticacao(Usuario, Senha));
    return LeRespostaAutenticacao(resposta.toUtf8());
}

// --- company and branch ----------------------------------------------------------------------

namespace {

const QString CtxEmpresas = QStringLiteral("lista de empresas");
const QString CtxFiliais = QStringLiteral("lista de filiais");

QJsonArray LeLista(const QByteArray& resposta, const QString& contexto, QString (*linha)(const QJsonObject&))
{
    const QJsonArray lista = LeArrayJson(resposta, contexto);
    // Every element is read now, so that a bad one fails the load before any line is shown.
    for (const QJsonValue& v : lista)
        linha(ExigeObjeto(v, contexto));
    return lista;
}

// The value as the server wrote it, in compact JSON text; a number the server sent as text goes as
// the number (the connection takes numbers). Any other text keeps its quotes, so that the body stays
// JSON.
QString TextoDoValor(const QJsonObject& objeto, const QString& chave, const QString& contexto)
{
    const auto it = objeto.constFind(chave);
    if (it == objeto.constEnd())
        throw EZelvo(QStringLiteral("Resposta inválida do servidor (%1): falta o campo \"%2\"").arg(contexto, chave));
    if (it.value().isString()) {
        const QString texto = it.value().toString().trimmed();
        // The brackets let fromJson parse a bare number: " 12 " trims to "12", "[12]" holds one
        // double, and 12 goes unquoted. "12a" does not parse and goes as "\"12a\"".
        const QJsonDocument numero = QJsonDocument::fromJson(QByteArray("[") + texto.toUtf8() + ']');
        if (!texto.isEmpty() && numero.isArray() && numero.array().size() == 1 && numero.array().first().isDouble())
            return texto;
    }
    // The value is wrapped in an array because a document holds no bare scalar, and mid strips the
    // brackets, so [true] gives true.
    const QByteArray texto = QJsonDocument(QJsonArray { it.value() }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(texto.mid(1, texto.size() - 2));
}

} // namespace

QString LinhaEmpresa(const QJsonObject& empresa)
{
    return ExigeTexto(empresa, QStringLiteral("cnpjcpf"), CtxEmpresas).trimmed() + QStringLiteral(" - ")
        + ExigeTexto(empresa, QStringLiteral("nome"), CtxEmpresas).trimmed();
}

QString LinhaFilial(const QJsonObject& filial)
{
    return ExigeTexto(filial, QStringLiteral("cnpj"), CtxFiliais) + QStringLiteral(" - ")
        + ExigeTexto(filial, QStringLiteral("nome"), CtxFiliais);
}

QJsonArray LeEmpresas(const QByteArray& resposta)
{
    return LeLista(resposta, CtxEmpresas, LinhaEmpresa);
}

QJsonArray LeFiliais(const QByteArray& resposta)
{
    return LeLista(resposta, CtxFiliais, LinhaFilial);
}

qint16 TipoEmpresaDaLinha(const QString& linha)
{
    // Index 12 is the 13th character; a line whose first "-" is elsewhere, or that has none (-1),
    // is kind 1.
    return linha.indexOf(u'-') == 12 ? 2 : 1;
}

QString PrefixoEmpresa(qint16 tipo, const QString& linha)
{
    // 10 and 11 match ChaveEmpresa's 8 or 9 digits plus two one-character separators.
    return linha.left(tipo == 1 ? 10 : 11);
}

qint32 NumeroEmpresa(const QString& prefixo)
{
    // "12.345.678" becomes 12345678; a separator other than "." stays in the text and the result
    // is 0.
    return StrToIntDef(QString(prefixo).remove(u'.'), 0);
}

QString CaminhoFiliais(qint16 tdodoc, const QString& Empresa)
{
    // Any kind other than 2 is sent as 1.
    return QStringLiteral("empresa/filiaisusuario/%1/%2").arg(tdodoc == 2 ? 2 : 1).arg(NumeroEmpresa(Empresa));
}

QString ChaveEmpresa(qint32 tdoemp, qint32 codemp)
{
    // With "." as the regional separator, company 1234 of kind 1 gives "00.001.234".
    return FormatFloat(tdoemp == 1 ? QStringLiteral("00,000,000") : QStringLiteral("000,000,000"), codemp);
}

bool LinhaEhDaEmpresa(const QString& linha, qint32 tdoemp, const QString& chave)
{
    if (tdoemp == 1)
        return linha.left(10) == chave;
    if (tdoemp == 2)
        return linha.left(11) == chave;
    // Kinds other than 1 and 2 never match.
    return false;
}

QString CorpoConectarFilial(const QJsonObject& empresa, const QJsonObject& filial)
{
    const QString tipo = TextoDoValor(empresa, QStringLiteral("tipodocumento"), CtxEmpresas);
    const QString documento = TextoDoValor(empresa, QStringLiteral("documento"), CtxEmpresas);
    const QString codigo = TextoDoValor(filial, QStringLiteral("codigo"), CtxFiliais);
    // The values are pasted in unquoted, because TextoDoValor already returns JSON text.
    return QStringLiteral("{\"tipoempresa\":") + tipo + QStringLiteral(",\"empresa\":") + documento
        + QStringLiteral(",\"codigo\":") + codigo + u'}';
}

QString LeTokenFilial(const QByteArray& resposta)
{
    const QString contexto = QStringLiteral("conexão com a filial");
    return ExigeTexto(LeObjetoJson(resposta, contexto), QStringLiteral("token"), contexto);
}
