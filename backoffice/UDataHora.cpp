/*
 * Converts the date-times of counts between the Brazilian text form, the sortable database key and
 * QDateTime, always with UTC as the time spec, and percent-decodes query values.
 */
#include "UDataHora.h"

#include <QRegularExpression>

// The expression checks only the shape; QDate and QTime then reject impossible values. For
// example, "31/02/2024" matches but yields an invalid date, and hour 25 an invalid time, so both
// return empty.
std::optional<QDateTime> LeDataHora(const QString& texto)
{
    static const QRegularExpression formato(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = formato.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate data(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    QTime hora(0, 0);
    if (m.hasCaptured(4))
        hora = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    if (!data.isValid() || !hora.isValid())
        return std::nullopt;
    return QDateTime(data, hora, Qt::UTC);
}

QString TextoDataHora(const QDateTime& valor)
{
    const QString data = valor.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Exactly midnight prints the date only, e.g. 05/03/2024 00:00:00 becomes "05/03/2024", which
    // LeDataHora reads back as the same value.
    if (valor.time() == QTime(0, 0))
        return data;
    return data + u' ' + valor.time().toString(QStringLiteral("HH:mm:ss"));
}

QString ChaveDataHora(const QDateTime& valor)
{
    return valor.date().toString(QStringLiteral("yyyy-MM-dd")) + u' '
        + valor.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime DataHoraDaChave(const QString& chave)
{
    // Expects the exact key layout: characters 0–9 hold the date and those from 11 on the time; a
    // malformed key gives an invalid QDateTime rather than an error.
    return QDateTime(QDate::fromString(chave.left(10), QStringLiteral("yyyy-MM-dd")),
        QTime::fromString(chave.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
}

QString DecodificaPercentual(const QByteArray& valor)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(valor));
}
