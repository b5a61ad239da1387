#pragma once
// Reading the server's JSON answers. Every accessor throws EZelvo with a message that says which
// key was missing or of the wrong kind, so a malformed answer ends the operation with a clear text
// instead of a made-up value.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// An answer nothing of which is used: empty, or not JSON, or a JSON object are all accepted; JSON of
// another kind (an array, a number...) is an error.
void AceitaRespostaObjeto(const QString& resposta, const QString& contexto);

// The answer as an object / array; an empty or malformed answer is an error.
QJsonObject LeObjetoJson(const QByteArray& resposta, const QString& contexto);
QJsonArray LeArrayJson(const QByteArray& resposta, const QString& contexto);

QString ExigeTexto(const QJsonObject& objeto, const QString& chave, const QString& contexto);
// Text, or "null" for a JSON null (how the server's null reads as text).
QString ExigeTextoOuNulo(const QJsonObject& objeto, const QString& chave, const QString& contexto);
qint64 ExigeInteiro(const QJsonObject& objeto, const QString& chave, const QString& contexto);
// An integer that must fit in 32 bits (a number the program keeps as such): beyond that, an error
// rather than a value cut to another one.
qint32 ExigeInteiro32(const QJsonObject& objeto, const QString& chave, const QString& contexto);
double ExigeNumero(const QJsonObject& objeto, const QString& chave, const QString& contexto);
double NumeroOuZero(const QJsonObject& objeto, const QString& chave, const QString& contexto); // missing or null: 0
bool ExigeLogico(const QJsonObject& objeto, const QString& chave, const QString& contexto);
QJsonArray ExigeArray(const QJsonObject& objeto, const QString& chave, const QString& contexto);
QJsonObject ExigeObjeto(const QJsonValue& valor, const QString& contexto);
