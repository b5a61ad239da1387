// TMemField: reading a field's value as any type, writing it with the range and conversion checks,
// and the plain and display texts, for the current row and for any stored row.

#include "data/UMemTable.h"

#include "common/UErros.h"
#include "common/URegional.h"

#include <cmath>
#include <limits>

void TMemField::SetReadOnly(bool value)
{
    // Setting the same value again returns early, so NotifyState runs only on a real change.
    if (FReadOnly == value)
        return;
    FReadOnly = value;
    FTable->NotifyState();
}

void TMemField::CheckWritable() const
{
    // The table's editing check runs before the read-only check, so a table that is not editing
    // fails first.
    FTable->CheckEditing();
    if (FReadOnly)
        throw ETabela(QStringLiteral("O campo '%1' não pode ser modificado").arg(DisplayName()));
}

void TMemField::CheckRange(qint64 value) const
{
    // Integer fields take the 32-bit range and Smallint the 16-bit one; 40000 on a Smallint
    // throws, naming the range -32768 to 32767.
    qint64 minimo = std::numeric_limits<int32_t>::min(), maximo = std::numeric_limits<int32_t>::max();
    if (FType == TFieldType::Smallint) {
        minimo = std::numeric_limits<int16_t>::min();
        maximo = std::numeric_limits<int16_t>::max();
    }
    if (value < minimo || value > maximo)
        throw ETabela(QStringLiteral("%1 não é um valor válido para o campo '%2'. A faixa permitida é de %3 a %4")
                          .arg(value)
                          .arg(DisplayName())
                          .arg(minimo)
                          .arg(maximo));
}

void TMemField::CheckRange(double value) const
{
    // NaN and infinities are refused for every type. For Integer and Smallint the value is first
    // bounded near ±9.2e18 so that llround stays within qint64, then rounded and checked against
    // the 32- or 16-bit range.
    if (!std::isfinite(value))
        throw ETabela(QStringLiteral("Valor fora da faixa para o campo '%1'").arg(DisplayName()));
    if (FType == TFieldType::Integer || FType == TFieldType::Smallint) {
        if (value < -9.2e18 || value > 9.2e18)
            throw ETabela(QStringLiteral("%1 não é um valor válido para o campo '%2'").arg(FloatToStr(value), DisplayName()));
        CheckRange(qint64(std::llround(value)));
    }
}

bool TMemField::IsNull() const { return FTable->CurrentValue(FIndex).Null; }

int TMemField::AsInteger() const
{
    const auto v = FTable->CurrentValue(FIndex);
    // Null reads as 0 here, as false in AsBoolean, and as empty in AsString and AsDateTime; only
    // IsNull tells a null apart from these values.
    if (v.Null)
        return 0;
    switch (FType) {
    case TFieldType::Float:
    case TFieldType::Currency:
        // Rounds halves away from zero, so -2.5 gives -3.
        return int(std::llround(v.F));
    case TFieldType::String:
        return StrToInt(v.S);
    default:
        return int(v.I);
    }
}

double TMemField::AsFloat() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return 0;
    switch (FType) {
    case TFieldType::Float:
    case TFieldType::Currency:
        return v.F;
    case TFieldType::String:
        return StrToFloat(v.S);
    default:
        return double(v.I);
    }
}

bool TMemField::AsBoolean() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return false;
    switch (FType) {
    case TFieldType::Float:
    case TFieldType::Currency:
        return v.F != 0;
    case TFieldType::String: {
        const QString s = v.S.trimmed();
        // Text is trimmed and compared ignoring case; anything other than true/sim or false/não
        // throws EConversao rather than reading as false.
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s.compare(u"sim", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.compare(u"não", Qt::CaseInsensitive) == 0)
            return false;
        throw EConversao(QStringLiteral("'%1' não é um valor lógico válido").arg(v.S));
    }
    default:
        return v.I != 0;
    }
}

QString TMemField::AsString() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return QString();
    // Text is returned as stored; every other type goes through FormatText's plain form, so a
    // Boolean gives "True" or "False".
    if (FType == TFieldType::String)
        return v.S;
    return FormatText(Value(), false);
}

QDateTime TMemField::AsDateTime() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return QDateTime();
    if (FType == TFieldType::DateTime)
        return TMemTable::DateTimeFromKey(v.I);
    if (FType == TFieldType::String)
        return LeDataHoraTexto(v.S);
    throw ETabela(QStringLiteral("O campo '%1' não é do tipo data e hora").arg(DisplayName()));
}

QVariant TMemField::Value() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return QVariant();
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
        return QVariant(int(v.I));
    case TFieldType::Float:
    case TFieldType::Currency:
        return QVariant(v.F);
    case TFieldType::Boolean:
        return QVariant(v.I != 0);
    case TFieldType::String:
        return QVariant(v.S);
    case TFieldType::DateTime:
        return QVariant(TMemTable::DateTimeFromKey(v.I));
    }
    return QVariant();
}

void TMemField::SetAsInteger(qint64 value)
{
    CheckWritable();
    // Each setter builds a pending value and hands it to SetPendingValue. Null is cleared
    // explicitly here, whereas Clear stores a default TPending.
    TMemTable::TPending p;
    p.Null = false;
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
        // Only Integer and Smallint are range-checked. Float and Currency take the number as a
        // double, Boolean stores 1 for any non-zero value, and String keeps at most FSize
        // characters of the decimal text.
        CheckRange(value);
        p.I = value;
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        p.F = double(value);
        break;
    case TFieldType::Boolean:
        p.I = value != 0;
        break;
    case TFieldType::String:
        p.S = QString::number(value).left(FSize);
        break;
    case TFieldType::DateTime:
        throw ETabela(QStringLiteral("O campo '%1' não aceita um número").arg(DisplayName()));
    }
    FTable->SetPendingValue(FIndex, std::move(p));
}

void TMemField::SetAsFloat(double value)
{
    CheckWritable();
    TMemTable::TPending p;
    p.Null = false;
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
        CheckRange(value);
        // Rounding comes after the range check, so 1.5 is checked and then stored as 2.
        p.I = std::llround(value);
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        CheckRange(value);
        p.F = value;
        break;
    case TFieldType::Boolean:
        p.I = value != 0;
        break;
    case TFieldType::String:
        // The text is cut to FSize characters, so a long number can lose its trailing digits.
        p.S = FloatToStr(value).left(FSize);
        break;
    case TFieldType::DateTime:
        throw ETabela(QStringLiteral("O campo '%1' não aceita um número").arg(DisplayName()));
    }
    FTable->SetPendingValue(FIndex, std::move(p));
}

void TMemField::SetAsBoolean(bool value)
{
    if (FType == TFieldType::String) {
        // String fields store "True" or "False", which AsBoolean reads back; every other type goes
        // through SetAsInteger, so a Float field gets 1.0 or 0.0.
        SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    }
    SetAsInteger(value ? 1 : 0);
}

void TMemField::SetAsString(const QString& value)
{
    switch (FType) {
    case TFieldType::String: {
        // Only this branch checks writability itself; the others reach CheckWritable through the
        // setter they call, after converting the text, so a conversion error is raised before a
        // read-only one.
        CheckWritable();
        TMemTable::TPending p;
        p.Null = false;
        p.S = value.left(FSize);
        FTable->SetPendingValue(FIndex, std::move(p));
        return;
    }
    case TFieldType::Integer:
    case TFieldType::Smallint: {
        const QString t = value.trimmed();
        bool ok = false;
        // The trimmed text is parsed as a 64-bit integer: "12a" throws EConversao, while
        // "99999999999" parses and is then refused by CheckRange.
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            throw EConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(value));
        SetAsInteger(n);
        return;
    }
    case TFieldType::Float:
    case TFieldType::Currency:
        SetAsFloat(StrToFloat(value));
        return;
    case TFieldType::Boolean: {
        const QString s = value.trimmed();
        // Besides the words, "-1" and "1" read as true and "0" as false.
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s.compare(u"sim", Qt::CaseInsensitive) == 0 || s == u"-1"
            || s == u"1")
            SetAsInteger(1);
        else if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.compare(u"não", Qt::CaseInsensitive) == 0
            || s == u"0")
            SetAsInteger(0);
        else
            throw EConversao(QStringLiteral("'%1' não é um valor lógico válido").arg(value));
        return;
    }
    case TFieldType::DateTime:
        SetAsDateTime(LeDataHoraTexto(value));
        return;
    }
}

void TMemField::SetAsDateTime(const QDateTime& value)
{
    if (FType == TFieldType::String) {
        SetAsString(DataHoraTexto(value));
        return;
    }
    if (FType != TFieldType::DateTime)
        throw ETabela(QStringLiteral("O campo '%1' não é do tipo data e hora").arg(DisplayName()));
    CheckWritable();
    // An invalid QDateTime sets the field to null instead of storing a key.
    if (!value.isValid()) {
        Clear();
        return;
    }
    TMemTable::TPending p;
    p.Null = false;
    p.I = TMemTable::DateTimeKey(value);
    FTable->SetPendingValue(FIndex, std::move(p));
}

void TMemField::SetValue(const QVariant& value)
{
    // Null and invalid variants clear the field. Types not listed below, including QString and
    // unsigned 64-bit, go through their text.
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        SetAsBoolean(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        SetAsInteger(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        SetAsFloat(value.toDouble());
        return;
    case QMetaType::QDateTime:
        SetAsDateTime(value.toDateTime());
        return;
    default:
        SetAsString(value.toString());
        return;
    }
}

void TMemField::Clear()
{
    CheckWritable();
    FTable->SetPendingValue(FIndex, TMemTable::TPending{});
}

QString TMemField::FormatText(const QVariant& v, bool display) const
{
    if (!v.isValid())
        return QString();
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
        // In display text a DisplayFormat applies to every numeric type; without one, Currency
        // uses the ###,##0.00 pattern and other types their plain text.
        if (display && !DisplayFormat.isEmpty())
            return FormatFloat(DisplayFormat, v.toDouble());
        return QString::number(v.toLongLong());
    case TFieldType::Float:
    case TFieldType::Currency:
        if (display && !DisplayFormat.isEmpty())
            return FormatFloat(DisplayFormat, v.toDouble());
        if (display && FType == TFieldType::Currency)
            return FormatFloat(QStringLiteral("###,##0.00"), v.toDouble());
        return FloatToStr(v.toDouble());
    case TFieldType::Boolean:
        // The display text is Sim/Não, while the plain text True/False is what AsBoolean and
        // SetAsString read back.
        if (display)
            return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::String:
        return v.toString();
    case TFieldType::DateTime:
        return DataHoraTexto(v.toDateTime());
    }
    return QString();
}

QString TMemField::DisplayText() const { return FormatText(Value(), true); }

void TMemField::SetText(const QString& text)
{
    // Blank text clears a non-string field to null; a string field stores the blank text as it is.
    if (FType != TFieldType::String && text.trimmed().isEmpty()) {
        Clear();
        return;
    }
    SetAsString(text);
}

// The At readers take the value stored in the column for the given row, not the CurrentValue that
// the unsuffixed readers use.
bool TMemField::IsNullAt(int row) const { return FTable->FColumns[size_t(FIndex)].Null[size_t(row)] != 0; }

QVariant TMemField::ValueAt(int row) const
{
    if (IsNullAt(row))
        return QVariant();
    const auto& c = FTable->FColumns[size_t(FIndex)];
    switch (FType) {
    case TFieldType::Integer:
        // Each type has its own column array: I32, I16, F64, Bool, and I64 for date-time keys.
        return QVariant(int(c.I32[size_t(row)]));
    case TFieldType::Smallint:
        return QVariant(int(c.I16[size_t(row)]));
    case TFieldType::Float:
    case TFieldType::Currency:
        return QVariant(c.F64[size_t(row)]);
    case TFieldType::Boolean:
        return QVariant(c.Bool[size_t(row)] != 0);
    case TFieldType::String:
        return QVariant(FTable->StoredStringView(row, FIndex).toString());
    case TFieldType::DateTime:
        return QVariant(TMemTable::DateTimeFromKey(c.I64[size_t(row)]));
    }
    return QVariant();
}

double TMemField::FloatAt(int row) const
{
    if (IsNullAt(row))
        return 0;
    const auto& c = FTable->FColumns[size_t(FIndex)];
    switch (FType) {
    case TFieldType::Integer:
        return c.I32[size_t(row)];
    case TFieldType::Smallint:
        return c.I16[size_t(row)];
    case TFieldType::Float:
    case TFieldType::Currency:
        return c.F64[size_t(row)];
    case TFieldType::Boolean:
        return c.Bool[size_t(row)];
    case TFieldType::DateTime:
        // A DateTime field gives its stored key as a number, not a date.
        return double(c.I64[size_t(row)]);
    case TFieldType::String:
        // Text that cannot be parsed gives 0 instead of throwing.
        return StrToFloatDef(FTable->StoredStringView(row, FIndex).toString(), 0);
    }
    return 0;
}

qint64 TMemField::IntegerAt(int row) const
{
    if (IsNullAt(row))
        return 0;
    const auto& c = FTable->FColumns[size_t(FIndex)];
    switch (FType) {
    case TFieldType::Integer:
        return c.I32[size_t(row)];
    case TFieldType::Smallint:
        return c.I16[size_t(row)];
    case TFieldType::Boolean:
        return c.Bool[size_t(row)];
    case TFieldType::DateTime:
        return c.I64[size_t(row)];
    default:
        // Float, Currency and String fields go through FloatAt and are rounded, so "2.5" gives 3.
        return std::llround(FloatAt(row));
    }
}

QString TMemField::StringAt(int row) const
{
    // String fields skip FormatText and return the stored text, or an empty string when null.
    if (FType == TFieldType::String)
        return IsNullAt(row) ? QString() : FTable->StoredStringView(row, FIndex).toString();
    return FormatText(ValueAt(row), false);
}

QString TMemField::DisplayTextAt(int row) const { return FormatText(ValueAt(row), true); }
