#pragma once
// A count is known by its opening date and time, which travels as Brazilian text:
// "dd/MM/yyyy HH:mm:ss", or the date alone when the time is exactly midnight. The database keeps
// the sortable key "yyyy-MM-dd HH:mm:ss". Values are wall-clock readings, carried as UTC so that
// no daylight-saving rule of this machine can move or void them.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Reads the date alone or with the time; one-digit day, month and hour, and a time without
// seconds are accepted, blanks at both ends ignored. Empty when the text is no such date-time.
std::optional<QDateTime> LeDataHora(const QString& texto);
QString TextoDataHora(const QDateTime& valor);
QString ChaveDataHora(const QDateTime& valor);
QDateTime DataHoraDaChave(const QString& chave);

// The query values of this API escape only what must be escaped, as %XX; "+" stays a plus.
QString DecodificaPercentual(const QByteArray& valor);
