#pragma once
// Requests and answers of the sign-in and of the choice of company and branch, kept apart from the
// windows so that they can be checked without one.
//
// The sign-in goes straight to the transport with an empty token; the server call wrappers are not
// used, because the sign-in window shows the refusals in its own status line.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// {"login":"<user>","password":"<password>"} without blanks; each value is written as a JSON string
// (quote, backslash and control characters escaped, every other character as it is).
QString CorpoAutenticacao(const QString& Usuario, const QString& Senha);

// The answer of a sign-in the server accepted: an object with the texts "token" and "usuario".
// Anything else raises EZelvo with MsgRespostaLoginInvalida.
QJsonObject LeRespostaAutenticacao(const QByteArray& resposta);

// The text the sign-in window shows for a refusal, from the refusal's body.
QString MensagemRecusaAutenticacao(const QByteArray& corpo);

inline const QString MsgCredenciaisInvalidas = QStringLiteral("Usuário e/ou Senha inválido(s)!");
inline const QString MsgRespostaLoginInvalida = QStringLiteral("Resposta inválida do servidor ao entrar.");
inline const QString MsgRecusaLoginDesconhecida = QStringLiteral("O servidor recusou a entrada sem informar o motivo.");

// Sends one sign-in. Failures of the transport (EProtocoloHTTP, EConexaoHTTP, EHTTP) pass through.
class TEfetuaLogin
{
public:
    QJsonObject EfetuaLogin(const QString& Usuario, const QString& Senha);
};

// --- company and branch ----------------------------------------------------------------------

// "<cnpjcpf> - <nome>", both without surrounding blanks.
QString LinhaEmpresa(const QJsonObject& empresa);
// "<cnpj> - <nome>", both as received.
QString LinhaFilial(const QJsonObject& filial);
// The answers of the company and branch lists: arrays whose elements have the texts of their line.
// Anything else raises EZelvo naming what is wrong.
QJsonArray LeEmpresas(const QByteArray& resposta);
QJsonArray LeFiliais(const QByteArray& resposta);

// Kind of the company of a line: 2 (CPF) when its first "-" is the 13th character, otherwise 1.
qint16 TipoEmpresaDaLinha(const QString& linha);
// The leading part of a line that carries the company number: 10 characters for kind 1, 11 for 2.
QString PrefixoEmpresa(qint16 tipo, const QString& linha);
// The company number of that leading part: dots removed, 0 when the rest is not a 32-bit integer.
qint32 NumeroEmpresa(const QString& prefixo);
// Path of the branch list of a company: "empresa/filiaisusuario/<kind>/<number>".
QString CaminhoFiliais(qint16 tdodoc, const QString& Empresa);

// The leading part that a line of the connected company starts with: its number zero-padded to 8
// digits (kind 1) or 9 (otherwise), grouped in threes with the regional thousands separator.
QString ChaveEmpresa(qint32 tdoemp, qint32 codemp);
// Whether the line belongs to the connected company of that kind and key.
bool LinhaEhDaEmpresa(const QString& linha, qint32 tdoemp, const QString& chave);

// {"tipoempresa":<tipodocumento>,"empresa":<documento>,"codigo":<codigo>}: each value as the compact
// JSON text the server gave. A missing value raises EZelvo.
QString CorpoConectarFilial(const QJsonObject& empresa, const QJsonObject& filial);
// The token of the answer to "tokens/conectarfilial"; anything else raises EZelvo.
QString LeTokenFilial(const QByteArray& resposta);
