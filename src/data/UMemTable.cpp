/*
 * An in-memory table stored by column: each field has a typed vector and null flags, texts share
 * one character buffer addressed by offset and length, and deleted rows stay in storage, only
 * flagged. What is shown is a view, the stored row numbers taken from the natural order or a
 * detail's link chain, then filtered, sorted and rebuilt lazily when marked dirty. A cursor walks
 * the view; Edit, Append and Insert fill an edit buffer that Post writes back while keeping the
 * view, the sum aggregates and the member count in step. Fields are added before CreateDataSet
 * opens the table, and signals reach the display unless DisableControls holds them back.
 */
#include "data/UMemTable.h"

#include "common/UErros.h"
#include "common/URegional.h"
#include "data/UMemFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Date-time keys are a day number times this plus the milliseconds since midnight.
constexpr qint64 kMsPorDia = 86400000;

// The types an aggregate may sum; Boolean, String and DateTime are refused by AddAggregate.
bool EhNumerico(TFieldType t)
{
    return t == TFieldType::Integer || t == TFieldType::Smallint || t == TFieldType::Float || t == TFieldType::Currency;
}

// Accent- and case-blind weight of a character for sorting names as a person reads them:
// "ÁGUA" sorts with "AGUA", "arroz" with "ARROZ".
char16_t Dobra(char16_t c)
{
    // ASCII: lower-case letters become capitals by subtracting 32, so 'a' (0x61) weighs as 'A'
    // (0x41); every other ASCII character keeps its own value.
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z')
            return char16_t(c - 32);
        return c;
    }
    // The 64 characters from 0xC0 to 0xFF are looked up in the table at c - 0xC0; anything above
    // 0xFF is returned unchanged, so letters beyond that range are neither accent- nor
    // case-folded.
    if (c >= 0xC0 && c <= 0xFF) {
        static const char16_t tabela[64] = {
            u'A', u'A', u'A', u'A', u'A', u'A', u'A', u'C', u'E', u'E', u'E', u'E', u'I', u'I', u'I', u'I', //
            u'D', u'N', u'O', u'O', u'O', u'O', u'O', 0xD7, u'O', u'U', u'U', u'U', u'U', u'Y', 0xDE, u'S', //
            u'A', u'A', u'A', u'A', u'A', u'A', u'A', u'C', u'E', u'E', u'E', u'E', u'I', u'I', u'I', u'I', //
            u'D', u'N', u'O', u'O', u'O', u'O', u'O', 0xF7, u'O', u'U', u'U', u'U', u'U', u'Y', 0xDE, u'Y'};
        return tabela[c - 0xC0];
    }
    return c;
}

// Three-way compare, -1, 0 or 1, on folded characters over the common length, then the shorter
// text first: "AB" sorts before "abc" because the first two characters fold equal. It returns 0
// only for identical texts, so "agua" and "ÁGUA" sit together but in a fixed order.
int ComparaTexto(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = Dobra(a[i].unicode()), y = Dobra(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Same letters: fall back to the exact characters so the order is total and repeatable.
    const int exato = a.compare(b, Qt::CaseSensitive);
    return exato < 0 ? -1 : (exato > 0 ? 1 : 0);
}

uint64_t ChaveDouble(double d)
{
    if (d == 0)
        d = 0; // -0 sorts with 0
    if (std::isnan(d))
        return std::numeric_limits<uint64_t>::max();
    const uint64_t b = std::bit_cast<uint64_t>(d);
    return (b >> 63) ? ~b : (b | (uint64_t(1) << 63));
}

// Three-way compare by < and >; when both tests fail, as with NaN, it answers 0.
template <typename T> int Sinal(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

// ================================================================================================
// TMemField

void TMemField::SetReadOnly(bool value)
{
    // Only a real change notifies; NotifyState lets attached views redraw the field's editing
    // state. Writes from code are refused too, through CheckWritable.
    if (FReadOnly == value)
        return;
    FReadOnly = value;
    FTable->NotifyState();
}

// Every setter passes here: the table must be in Edit or Insert state, checked first, and then the
// field must not be read-only. SetAsString on non-text fields converts first, so a bad text
// reports a conversion error before either check.
void TMemField::CheckWritable() const
{
    FTable->CheckEditing();
    if (FReadOnly)
        throw ETabela(QStringLiteral("O campo '%1' não pode ser modificado").arg(DisplayName()));
}

// Integer fields take the int32 range, Smallint the int16 range: 40000 into a Smallint throws,
// naming -32768 to 32767. Only SetAsInteger calls it, and only for integer-typed fields.
void TMemField::CheckRange(qint64 value) const
{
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
    if (!std::isfinite(value))
        throw ETabela(QStringLiteral("Valor fora da faixa para o campo '%1'").arg(DisplayName()));
    if (FType == TFieldType::Integer || FType == TFieldType::Smallint) {
        if (value < -9.2e18 || value > 9.2e18)
            throw ETabela(QStringLiteral("%1 não é um valor válido para o campo '%2'").arg(FloatToStr(value), DisplayName()));
        CheckRange(qint64(std::llround(value)));
    }
}

// Reads through CurrentValue, so while the row is being edited it reports the edit buffer, not the
// stored cell; the As* readers below do the same.
bool TMemField::IsNull() const { return FTable->CurrentValue(FIndex).Null; }

// Null gives 0. Float and Currency round half away from zero (2.5 to 3, -2.5 to -3), text goes
// through StrToInt, and integer-kept types (Integer, Smallint, Boolean, the DateTime key) are cast
// from the stored 64-bit value to int.
int TMemField::AsInteger() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return 0;
    switch (FType) {
    case TFieldType::Float:
    case TFieldType::Currency:
        return int(std::llround(v.F));
    case TFieldType::String:
        return StrToInt(v.S);
    default:
        return int(v.I);
    }
}

// Null gives 0; text goes through StrToFloat; integer-kept types come back as doubles, a DateTime
// as its millisecond key.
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

// Null is false and numbers are true when non-zero. Text must read true, sim, false or não in any
// case, blanks trimmed; any other text throws EConversao rather than being guessed.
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

// Null gives a null QString. Non-text fields use FormatText in storage form, not display form, so
// a Boolean reads "True" or "False" and a number ignores DisplayFormat, which lets SetAsString
// read it back.
QString TMemField::AsString() const
{
    const auto v = FTable->CurrentValue(FIndex);
    if (v.Null)
        return QString();
    if (FType == TFieldType::String)
        return v.S;
    return FormatText(Value(), false);
}

// DateTime fields decode their key and text fields are parsed by LeDataHoraTexto; numbers and
// Booleans throw instead of being converted.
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

// Maps the current cell to a QVariant by type; Smallint also comes back as int, and null as an
// invalid QVariant, which FormatText turns into empty text.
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

// Builds a pending value only: the stored row changes when Post writes it. Booleans keep 1 for any
// non-zero value (5 gives true), and text fields get the decimal digits cut to the field size, so
// 123456 into a size-4 field becomes "1234".
void TMemField::SetAsInteger(qint64 value)
{
    CheckWritable();
    TMemTable::TPending p;
    p.Null = false;
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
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

// Integer fields are range-checked and then rounded, 2.5 giving 3; Float and Currency refuse NaN
// and infinity; text fields get FloatToStr's text cut to the field size.
void TMemField::SetAsFloat(double value)
{
    CheckWritable();
    TMemTable::TPending p;
    p.Null = false;
    switch (FType) {
    case TFieldType::Integer:
    case TFieldType::Smallint:
        CheckRange(value);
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
        p.S = FloatToStr(value).left(FSize);
        break;
    case TFieldType::DateTime:
        throw ETabela(QStringLiteral("O campo '%1' não aceita um número").arg(DisplayName()));
    }
    FTable->SetPendingValue(FIndex, std::move(p));
}

// Text fields receive "True" or "False", which AsBoolean accepts again; other types get 1 or 0
// through SetAsInteger, with its range and writability checks.
void TMemField::SetAsBoolean(bool value)
{
    if (FType == TFieldType::String) {
        SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    }
    SetAsInteger(value ? 1 : 0);
}

// Text is cut to the field size. Integer fields need the whole trimmed text to be an integer: "12
// " is stored as 12, "1.5" throws. Booleans accept true, sim, -1 or 1 and false, não or 0,
// case-blind; DateTime text is parsed by LeDataHoraTexto.
void TMemField::SetAsString(const QString& value)
{
    switch (FType) {
    case TFieldType::String: {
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

// Text fields get DataHoraTexto's form. On a DateTime field an invalid QDateTime clears the field
// to null and a valid one is stored as its millisecond key.
void TMemField::SetAsDateTime(const QDateTime& value)
{
    if (FType == TFieldType::String) {
        SetAsString(DataHoraTexto(value));
        return;
    }
    if (FType != TFieldType::DateTime)
        throw ETabela(QStringLiteral("O campo '%1' não é do tipo data e hora").arg(DisplayName()));
    CheckWritable();
    if (!value.isValid()) {
        Clear();
        return;
    }
    TMemTable::TPending p;
    p.Null = false;
    p.I = TMemTable::DateTimeKey(value);
    FTable->SetPendingValue(FIndex, std::move(p));
}

// An invalid or null variant clears the field. Each listed type goes to its matching setter; every
// other type, QString and ULongLong included, is handed over as its text.
void TMemField::SetValue(const QVariant& value)
{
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

// Stores the default-constructed pending value, the null that CurrentValue also yields when there
// is no row; the edit state and a writable field are still required.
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

// Blank text clears a non-text field to null instead of failing to parse; text fields keep blanks
// as typed.
void TMemField::SetText(const QString& text)
{
    if (FType != TFieldType::String && text.trimmed().isEmpty()) {
        Clear();
        return;
    }
    SetAsString(text);
}

// The *At readers take a stored row number, not a view position, and read storage directly,
// ignoring the edit buffer and the cursor.
bool TMemField::IsNullAt(int row) const { return FTable->FColumns[size_t(FIndex)].Null[size_t(row)] != 0; }

QVariant TMemField::ValueAt(int row) const
{
    if (IsNullAt(row))
        return QVariant();
    const auto& c = FTable->FColumns[size_t(FIndex)];
    switch (FType) {
    case TFieldType::Integer:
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

// Unparsable text reads as 0 through StrToFloatDef instead of throwing.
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
        return double(c.I64[size_t(row)]);
    case TFieldType::String:
        return StrToFloatDef(FTable->StoredStringView(row, FIndex).toString(), 0);
    }
    return 0;
}

// Float, Currency and text round half away from zero through FloatAt: 2.5 gives 3.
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
        return std::llround(FloatAt(row));
    }
}

QString TMemField::StringAt(int row) const
{
    if (FType == TFieldType::String)
        return IsNullAt(row) ? QString() : FTable->StoredStringView(row, FIndex).toString();
    return FormatText(ValueAt(row), false);
}

QString TMemField::DisplayTextAt(int row) const { return FormatText(ValueAt(row), true); }

// ================================================================================================
// TFiltroSuspenso

TControlesDesligados::TControlesDesligados(TMemTable* tabela)
    : FTabela(tabela)
{
    // Pairs DisableControls with EnableControls for a scope, so the signals held back are sent
    // once when it ends, also after an exception.
    FTabela->DisableControls();
}

TControlesDesligados::~TControlesDesligados()
{
    FTabela->EnableControls();
}

// Switches the filter back on only if it switched it off itself: with suspender false or an
// unfiltered table both ends do nothing. Switching off stores a row left in editing, as
// SetFiltered always does.
TFiltroSuspenso::TFiltroSuspenso(TMemTable* tabela, bool suspender)
    : FTabela(tabela)
    , FReativar(suspender && tabela->Filtered())
{
    if (FReativar)
        FTabela->SetFiltered(false);
}

TFiltroSuspenso::~TFiltroSuspenso()
{
    if (!FReativar)
        return;
    // Switching the filter on stores a row left in editing; when that fails here, on the way out of
    // an error, the row stays in editing and the filter off rather than the program ending.
    try {
        FTabela->SetFiltered(true);
    } catch (...) {
    }
}

// Saves the active index name or field list and drops the order for the scope, so rows stay in
// natural or chain order while it lives.
TOrdemSuspensa::TOrdemSuspensa(TMemTable* tabela)
    : FTabela(tabela)
    , FIndice(tabela->IndexName())
    , FCampos(tabela->IndexFieldNames())
{
    if (!FIndice.isEmpty() || !FCampos.isEmpty())
        FTabela->SetIndexFieldNames(QString());
}

TOrdemSuspensa::~TOrdemSuspensa()
{
    // Nothing is restored while the table is editing, since ApplyOrder would store the row first;
    // the order then stays dropped. A failure while restoring is swallowed, as in TFiltroSuspenso.
    if ((FIndice.isEmpty() && FCampos.isEmpty()) || FTabela->IsEditing())
        return;
    try {
        if (!FIndice.isEmpty())
            FTabela->SetIndexName(FIndice);
        else
            FTabela->SetIndexFieldNames(FCampos);
    } catch (...) {
    }
}

// ================================================================================================
// TMemAggregate

QVariant TMemAggregate::Value() const
{
    // With no value counted it gives an invalid QVariant, so an empty view or one of nulls only
    // has no total rather than 0.
    if (FCount == 0)
        return QVariant();
    return QVariant(FSum.Value());
}

// Empty text when there is no total; FloatToStr's text when no DisplayFormat is set.
QString TMemAggregate::DisplayText() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QString();
    if (DisplayFormat.isEmpty())
        return FloatToStr(v.toDouble());
    return FormatFloat(DisplayFormat, v.toDouble());
}

// ================================================================================================
// TMemTable: structure

TMemTable::TMemTable(const QString& name, QObject* parent)
    : QObject(parent)
    , FName(name)
{
    setObjectName(name);
}

// A destroyed table leaves no pointer behind: it leaves its master's list of details, and its own
// details lose their master, which MasterChanged and InRange check.
TMemTable::~TMemTable()
{
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    for (TMemTable* d : FDetails)
        d->FMaster = nullptr;
}

// Fields can only be added while closed, since the columns are sized at CreateDataSet. Duplicates
// are found case-blind through FindField, so "Codigo" after "codigo" is refused. Text fields
// default to 20 characters when size is 0 or less; FIndex is the field's place in FColumns and
// FBuffer.
TMemField* TMemTable::AddField(const QString& name, TFieldType type, int size)
{
    if (Active())
        throw ETabela(QStringLiteral("Não é possível criar o campo '%1' com a tabela '%2' aberta").arg(name, FName));
    if (FindField(name))
        throw ETabela(QStringLiteral("O campo '%1' já existe na tabela '%2'").arg(name, FName));
    auto f = std::make_unique<TMemField>();
    f->FTable = this;
    f->FName = name;
    f->FType = type;
    f->FSize = type == TFieldType::String ? (size > 0 ? size : 20) : 0;
    f->FIndex = int(FFields.size());
    FFields.push_back(std::move(f));
    return FFields.back().get();
}

// Only sum(field) is understood, any case and blanks allowed: " SUM( quantidade ) " passes,
// "sum(a+b)" throws. The field must be numeric. On an open table the total is computed at once
// over the current view.
TMemAggregate* TMemTable::AddAggregate(const QString& name, const QString& expression)
{
    static const QRegularExpression soma(QStringLiteral("^\\s*sum\\s*\\(\\s*(\\w+)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = soma.match(expression);
    if (!m.hasMatch())
        throw ETabela(QStringLiteral("Expressão de agregado não suportada: %1").arg(expression));
    TMemField* campo = FieldByName(m.captured(1));
    if (!EhNumerico(campo->DataType()))
        throw ETabela(QStringLiteral("O campo '%1' não é numérico").arg(campo->FieldName()));
    auto a = std::make_unique<TMemAggregate>();
    a->FName = name;
    a->FExpression = expression;
    a->FField = campo->Index();
    FAggregates.push_back(std::move(a));
    if (Active()) {
        EnsureView();
        RecomputeAggregates();
    }
    return FAggregates.back().get();
}

TMemField* TMemTable::FindField(const QString& name) const
{
    // Names are nearly always written as declared, and the events of every stored row look fields
    // up: the exact spelling is tried first, at the price of a length check per field.
    for (const auto& f : FFields)
        if (f->FName == name)
            return f.get();
    // Case-blind fallback: the first field whose name matches ignoring case.
    for (const auto& f : FFields)
        if (f->FName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TMemField* TMemTable::FieldByName(const QString& name) const
{
    if (TMemField* f = FindField(name))
        return f;
    throw ETabela(QStringLiteral("%1: campo '%2' não encontrado").arg(FName, name));
}

// Aggregates are looked up case-blind only.
TMemAggregate* TMemTable::FindAggregate(const QString& name) const
{
    for (const auto& a : FAggregates)
        if (a->FName.compare(name, Qt::CaseInsensitive) == 0)
            return a.get();
    return nullptr;
}

TMemAggregate* TMemTable::AggregateByName(const QString& name) const
{
    if (TMemAggregate* a = FindAggregate(name))
        return a;
    throw ETabela(QStringLiteral("%1: agregado '%2' não encontrado").arg(FName, name));
}

// Opens or reopens the table empty: storage, view, link chains, edit buffer and totals are reset
// while field, index, filter and aggregate definitions stay. The order is resolved from the index
// name or the field list now, so an unknown field name throws here.
void TMemTable::CreateDataSet()
{
    if (FFields.empty())
        throw ETabela(QStringLiteral("A tabela '%1' não tem campos").arg(FName));
    // One TColumn per field; each uses only the vector that matches its field's type.
    FColumns.assign(FFields.size(), TColumn{});
    FText.clear();
    FTextGarbage = 0;
    FDeleted.clear();
    FNatural.clear();
    FView.clear();
    FViewDirty = false;
    FRowCount = 0;
    FMemberCount = 0;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    FBuffer.assign(FFields.size(), TPending{});
    FBufferSet.assign(FFields.size(), 0);
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    // No current row: both BOF and EOF, as First on an empty table would leave them.
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    FState = TTableState::Browse;
    if (!FIndexName.isEmpty()) {
        if (const TIndexDef* d = FindIndexDef(FIndexName)) {
            ParseOrderFields(d->Fields, FOrderFields);
            FOrderDesc.assign(FOrderFields.size(), d->Descending);
        }
    } else {
        ParseOrderFields(FIndexFieldNames, FOrderFields);
        FOrderDesc.assign(FOrderFields.size(), 0);
    }
    // A detail starts with a null range and takes its key from the master, showing no lines while
    // the master has no current row.
    if (FMaster) {
        FRangeNull = true;
        MasterChanged();
    }
    NotifyReset();
    NotifyState();
    NotifyAggregates();
}

// Drops the data but keeps every definition. The table is Inactive before the notifications, so
// listeners see it closed, and details are told so their views empty.
void TMemTable::Close()
{
    if (!Active())
        return;
    FState = TTableState::Inactive;
    FColumns.clear();
    FText.clear();
    FDeleted.clear();
    FNatural.clear();
    FView.clear();
    FRowCount = FMemberCount = 0;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    NotifyReset();
    NotifyState();
    NotifyAggregates();
    NotifyDetails();
}

// A capacity hint only: for each field just the vector of its type grows, and the link vectors
// only for a detail.
void TMemTable::Reserve(int rows)
{
    CheckActive();
    for (size_t f = 0; f < FFields.size(); ++f) {
        auto& c = FColumns[f];
        c.Null.reserve(size_t(rows));
        switch (FFields[f]->FType) {
        case TFieldType::Integer:
            c.I32.reserve(size_t(rows));
            break;
        case TFieldType::Smallint:
            c.I16.reserve(size_t(rows));
            break;
        case TFieldType::Float:
        case TFieldType::Currency:
            c.F64.reserve(size_t(rows));
            break;
        case TFieldType::Boolean:
            c.Bool.reserve(size_t(rows));
            break;
        case TFieldType::String:
            c.Str.reserve(size_t(rows));
            break;
        case TFieldType::DateTime:
            c.I64.reserve(size_t(rows));
            break;
        }
    }
    FDeleted.reserve(size_t(rows));
    FNatural.reserve(size_t(rows));
    if (FLinkField >= 0) {
        FLinkNext.reserve(size_t(rows));
        FLinkPrev.reserve(size_t(rows));
    }
}

// ================================================================================================
// storage

void TMemTable::CheckActive() const
{
    if (!Active())
        throw ETabela(QStringLiteral("A tabela '%1' não está aberta").arg(FName));
}

void TMemTable::CheckEditing() const
{
    CheckActive();
    if (!IsEditing())
        throw ETabela(QStringLiteral("A tabela '%1' não está em modo de edição ou inserção").arg(FName));
}

// Appends a null row to every column and returns its number. Numbers are never reused: a deleted
// row keeps its storage, flagged in FDeleted, until EmptyDataSet or CreateDataSet.
int TMemTable::NewStoredRow()
{
    for (size_t f = 0; f < FFields.size(); ++f) {
        auto& c = FColumns[f];
        c.Null.push_back(1);
        switch (FFields[f]->FType) {
        case TFieldType::Integer:
            c.I32.push_back(0);
            break;
        case TFieldType::Smallint:
            c.I16.push_back(0);
            break;
        case TFieldType::Float:
        case TFieldType::Currency:
            c.F64.push_back(0);
            break;
        case TFieldType::Boolean:
            c.Bool.push_back(0);
            break;
        case TFieldType::String:
            c.Str.push_back(TStrRef{});
            break;
        case TFieldType::DateTime:
            c.I64.push_back(0);
            break;
        }
    }
    FDeleted.push_back(0);
    if (FLinkField >= 0) {
        FLinkNext.push_back(-1);
        FLinkPrev.push_back(-1);
    }
    return FRowCount++;
}

// A view into FText, valid only until FText next grows or is compacted, so callers read it at once
// and never keep it.
QStringView TMemTable::StoredStringView(int row, int field) const
{
    const TStrRef r = FColumns[size_t(field)].Str[size_t(row)];
    return QStringView(FText.data() + r.Offset, qsizetype(r.Length));
}

// Texts are never overwritten in place: a changed text is appended at the end and the old length
// counted as garbage. Unchanged text writes nothing.
void TMemTable::StoreString(int row, int field, const QString& s)
{
    TStrRef& ref = FColumns[size_t(field)].Str[size_t(row)];
    if (QStringView(FText.data() + ref.Offset, qsizetype(ref.Length)) == s)
        return;
    FTextGarbage += ref.Length;
    constexpr size_t limite = std::numeric_limits<uint32_t>::max();
    // Compaction runs when the buffer would pass the 32-bit offset limit, or when the garbage
    // exceeds 1M characters and half the buffer: 3M characters with 1.6M of garbage compacts, with
    // 1.4M it does not.
    if (FText.size() + size_t(s.size()) > limite || (FTextGarbage > (1u << 20) && FTextGarbage > FText.size() / 2))
        CompactText();
    if (FText.size() + size_t(s.size()) > limite)
        throw ETabela(QStringLiteral("A tabela '%1' excedeu o espaço para textos").arg(FName));
    // The reference is taken again after a possible compaction and written with an offset into the
    // current buffer.
    TStrRef& r = FColumns[size_t(field)].Str[size_t(row)];
    r.Offset = uint32_t(FText.size());
    r.Length = uint32_t(s.size());
    FText.insert(FText.end(), s.utf16(), s.utf16() + s.size());
}

// Copies the text of every live row, field by field, into a fresh buffer and rewrites the offsets;
// deleted rows lose their text. Every StoredStringView taken before is invalid afterwards.
void TMemTable::CompactText()
{
    std::vector<char16_t> novo;
    novo.reserve(FText.size() - std::min(FText.size(), FTextGarbage));
    for (size_t f = 0; f < FFields.size(); ++f) {
        if (FFields[f]->FType != TFieldType::String)
            continue;
        for (int row = 0; row < FRowCount; ++row) {
            TStrRef& r = FColumns[f].Str[size_t(row)];
            if (FDeleted[size_t(row)]) {
                r = TStrRef{};
                continue;
            }
            const uint32_t off = uint32_t(novo.size());
            novo.insert(novo.end(), FText.begin() + r.Offset, FText.begin() + r.Offset + r.Length);
            r.Offset = off;
        }
    }
    FText.swap(novo);
    FTextGarbage = 0;
}

// Copies one stored cell into pending form, the text copied out of FText; Edit fills the buffer
// with it field by field.
TMemTable::TPending TMemTable::ReadStored(int row, int field) const
{
    TPending p;
    const auto& c = FColumns[size_t(field)];
    p.Null = c.Null[size_t(row)] != 0;
    if (p.Null)
        return p;
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        p.I = c.I32[size_t(row)];
        break;
    case TFieldType::Smallint:
        p.I = c.I16[size_t(row)];
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        p.F = c.F64[size_t(row)];
        break;
    case TFieldType::Boolean:
        p.I = c.Bool[size_t(row)];
        break;
    case TFieldType::String:
        p.S = StoredStringView(row, field).toString();
        break;
    case TFieldType::DateTime:
        p.I = c.I64[size_t(row)];
        break;
    }
    return p;
}

// Null equals only null. Floats compare with ==, so NaN never equals itself. Post uses this to
// tell whether an index or link field really changed.
bool TMemTable::SameStored(int row, int field, const TPending& v) const
{
    const auto& c = FColumns[size_t(field)];
    const bool nulo = c.Null[size_t(row)] != 0;
    if (nulo || v.Null)
        return nulo == v.Null;
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        return c.I32[size_t(row)] == v.I;
    case TFieldType::Smallint:
        return c.I16[size_t(row)] == v.I;
    case TFieldType::Float:
    case TFieldType::Currency:
        return c.F64[size_t(row)] == v.F;
    case TFieldType::Boolean:
        return c.Bool[size_t(row)] == v.I;
    case TFieldType::String:
        return StoredStringView(row, field) == v.S;
    case TFieldType::DateTime:
        return c.I64[size_t(row)] == v.I;
    }
    return false;
}

// Null cells also zero their typed slot. Integers are narrowed here; their range was checked by
// the setters.
void TMemTable::WriteStored(int row, int field, const TPending& v)
{
    auto& c = FColumns[size_t(field)];
    c.Null[size_t(row)] = v.Null ? 1 : 0;
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        c.I32[size_t(row)] = v.Null ? 0 : int32_t(v.I);
        break;
    case TFieldType::Smallint:
        c.I16[size_t(row)] = v.Null ? 0 : int16_t(v.I);
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        c.F64[size_t(row)] = v.Null ? 0 : v.F;
        break;
    case TFieldType::Boolean:
        c.Bool[size_t(row)] = v.Null ? 0 : uint8_t(v.I != 0);
        break;
    case TFieldType::String:
        StoreString(row, field, v.Null ? QString() : v.S);
        break;
    case TFieldType::DateTime:
        c.I64[size_t(row)] = v.Null ? 0 : v.I;
        break;
    }
}

// While editing the buffer answers for every field, filled from storage by Edit or emptied by an
// insert; otherwise the stored current row answers; with no row or a closed table, the default
// value.
TMemTable::TPending TMemTable::CurrentValue(int field) const
{
    if (IsEditing())
        return FBuffer[size_t(field)];
    if (FCurRow >= 0 && Active())
        return ReadStored(FCurRow, field);
    return TPending{};
}

// The field is marked as set, so Post writes only assigned fields. Views and details hear of the
// change at once, so a detail follows a master's link value before it is stored.
void TMemTable::SetPendingValue(int field, TPending value)
{
    FBuffer[size_t(field)] = std::move(value);
    FBufferSet[size_t(field)] = 1;
    FModified = true;
    NotifyCurrentRow();
    if (!FDetails.empty())
        NotifyDetails();
}

// Julian day number times milliseconds per day, plus milliseconds since midnight; the time zone is
// ignored. Day 2 at one second gives 2 × 86400000 + 1000 = 172801000.
qint64 TMemTable::DateTimeKey(const QDateTime& value)
{
    return value.date().toJulianDay() * kMsPorDia + value.time().msecsSinceStartOfDay();
}

// Floor division: key -1 gives day -1 at 86399999 ms rather than a negative time of day.
QDateTime TMemTable::DateTimeFromKey(qint64 key)
{
    qint64 dia = key / kMsPorDia, ms = key % kMsPorDia;
    if (ms < 0) {
        ms += kMsPorDia;
        --dia;
    }
    // Carried as UTC so that no daylight-saving rule of the computer can move or void the
    // wall-clock value (the same convention as the regional reader).
    return QDateTime(QDate::fromJulianDay(dia), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

// ================================================================================================
// view

bool TMemTable::RowPassesFilter(int row) const
{
    // Filtered with no expression lets every row through, as an unfiltered table does.
    return !FFiltered || !FFilterExpr || FFilterExpr->Matches(*this, row);
}

// A plain table takes every row. A detail takes only rows whose link is not null and equals the
// range key; a null range takes none.
bool TMemTable::InRange(int row) const
{
    if (!FMaster)
        return true;
    if (FRangeNull || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return false;
    return LinkKeyOf(row) == FRangeKey;
}

bool TMemTable::OrderIsNatural() const
{
    // A detail is already grouped by its link field, so an index on that field alone keeps the
    // order in which the lines were added.
    return FOrderFields.empty() || (FMaster && FOrderFields.size() == 1 && FOrderFields[0] == FLinkField);
}

// The view is rebuilt lazily, on the first read after something marked it dirty; const readers may
// trigger it.
void TMemTable::EnsureView() const
{
    if (FViewDirty)
        RebuildView();
}

// A detail walks its key's chain, which is in insertion order; a plain table walks FNatural, from
// which Delete removes rows. Both apply the filter, then sort unless the order is natural.
// FMemberCount is reset to the result and the cursor's place looked up again, -1 when the current
// row left the view.
void TMemTable::RebuildView() const
{
    auto* self = const_cast<TMemTable*>(this);
    FView.clear();
    if (FMaster) {
        if (!FRangeNull) {
            const auto it = FLinkChains.constFind(FRangeKey);
            if (it != FLinkChains.cend())
                for (int r = it->Head; r >= 0; r = FLinkNext[size_t(r)])
                    if (RowPassesFilter(r))
                        FView.push_back(r);
        }
    } else {
        FView.reserve(FNatural.size());
        for (int r : FNatural)
            if (RowPassesFilter(r))
                FView.push_back(r);
    }
    if (!OrderIsNatural())
        SortRows(FView);
    self->FMemberCount = int(FView.size());
    FViewDirty = false;
    FCurPos = -1;
    if (FCurRow >= 0) {
        const auto it = std::find(FView.begin(), FView.end(), FCurRow);
        if (it != FView.end())
            FCurPos = int(it - FView.begin());
    }
}

// Nulls sort before any value. Floats compare by ChaveDouble, so -0 equals 0 and NaN comes last;
// texts compare by ComparaTexto.
int TMemTable::CompareField(int field, int a, int b) const
{
    const auto& c = FColumns[size_t(field)];
    const bool na = c.Null[size_t(a)], nb = c.Null[size_t(b)];
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        return Sinal(c.I32[size_t(a)], c.I32[size_t(b)]);
    case TFieldType::Smallint:
        return Sinal(c.I16[size_t(a)], c.I16[size_t(b)]);
    case TFieldType::Float:
    case TFieldType::Currency:
        return Sinal(ChaveDouble(c.F64[size_t(a)]), ChaveDouble(c.F64[size_t(b)]));
    case TFieldType::Boolean:
        return Sinal(c.Bool[size_t(a)], c.Bool[size_t(b)]);
    case TFieldType::String:
        return ComparaTexto(StoredStringView(a, field), StoredStringView(b, field));
    case TFieldType::DateTime:
        return Sinal(c.I64[size_t(a)], c.I64[size_t(b)]);
    }
    return 0;
}

// Index fields in turn, each reversed when descending; a full tie falls to the stored row number,
// ascending in either direction, which makes the order total. Rows 7 and 3 with the same code sort
// 3 then 7 even in a descending index.
int TMemTable::CompareRows(int a, int b) const
{
    for (size_t i = 0; i < FOrderFields.size(); ++i) {
        int c = CompareField(FOrderFields[i], a, b);
        if (c != 0)
            return FOrderDesc[i] ? -c : c;
    }
    return Sinal(a, b);
}

// The first index field is turned into a compact key per row and sorted; rows tying on it go to
// CompareRows, which starts over from the first field and settles the rest.
void TMemTable::SortRows(std::vector<int>& rows) const
{
    if (FOrderFields.empty())
        return;
    const int f0 = FOrderFields[0];
    const bool desc = FOrderDesc[0];
    const auto& c = FColumns[size_t(f0)];
    const TFieldType tipo = FFields[size_t(f0)]->FType;
    if (tipo == TFieldType::String) {
        // Texts: sort on a folded byte key per row compared with memcmp, and compare whole rows only
        // where the keys tie. Folded characters below 0xFF take one byte, the others three bytes
        // led by 0xFF, which keeps the byte order the same as the character order.
        struct TChaveTexto {
            uint32_t Inicio, Tamanho;
            int Linha;
            uint8_t NaoNulo;
        };
        std::string bytes;
        std::vector<TChaveTexto> chaves;
        chaves.reserve(rows.size());
        bytes.reserve(rows.size() * 24);
        // A folded value below 0xFF takes one byte; 0x0410 becomes FF 04 10. memcmp compares
        // unsigned bytes, so the FF lead sorts above every one-byte character, as the folded value
        // does. A null row gets an empty key.
        for (int r : rows) {
            TChaveTexto k{uint32_t(bytes.size()), 0, r, uint8_t(c.Null[size_t(r)] ? 0 : 1)};
            if (k.NaoNulo) {
                for (QChar ch : StoredStringView(r, f0)) {
                    const char16_t d = Dobra(ch.unicode());
                    if (d < 0xFF) {
                        bytes.push_back(char(d));
                    } else {
                        bytes.push_back(char(0xFF));
                        bytes.push_back(char(d >> 8));
                        bytes.push_back(char(d & 0xFF));
                    }
                }
            }
            k.Tamanho = uint32_t(bytes.size()) - k.Inicio;
            chaves.push_back(k);
        }
        const char* base = bytes.data();
        // Nulls come first ascending and last descending. The shared prefix decides, then the
        // shorter key, each flipped when descending; equal keys go to CompareRows.
        std::sort(chaves.begin(), chaves.end(), [&](const TChaveTexto& a, const TChaveTexto& b) {
            if (a.NaoNulo != b.NaoNulo)
                return desc ? a.NaoNulo > b.NaoNulo : a.NaoNulo < b.NaoNulo;
            const int m = std::memcmp(base + a.Inicio, base + b.Inicio, std::min(a.Tamanho, b.Tamanho));
            if (m != 0)
                return desc ? m > 0 : m < 0;
            if (a.Tamanho != b.Tamanho)
                return desc ? a.Tamanho > b.Tamanho : a.Tamanho < b.Tamanho;
            return CompareRows(a.Linha, b.Linha) < 0;
        });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = chaves[i].Linha;
        return;
    }
    // Other types: sort on an order-preserving 64-bit key of the first field.
    struct TChave {
        uint64_t Chave;
        int Linha;
        uint8_t NaoNulo;
    };
    std::vector<TChave> chaves;
    chaves.reserve(rows.size());
    for (int r : rows) {
        TChave k{0, r, uint8_t(c.Null[size_t(r)] ? 0 : 1)};
        if (k.NaoNulo) {
            switch (tipo) {
            case TFieldType::Integer:
                // Flipping the sign bit makes signed order unsigned order: -1 becomes 0x7FFF...FF
                // and 0 becomes 0x8000...00.
                k.Chave = uint64_t(int64_t(c.I32[size_t(r)])) ^ (uint64_t(1) << 63);
                break;
            case TFieldType::Smallint:
                k.Chave = uint64_t(int64_t(c.I16[size_t(r)])) ^ (uint64_t(1) << 63);
                break;
            case TFieldType::Float:
            case TFieldType::Currency:
                k.Chave = ChaveDouble(c.F64[size_t(r)]);
                break;
            case TFieldType::Boolean:
                k.Chave = c.Bool[size_t(r)];
                break;
            case TFieldType::DateTime:
                k.Chave = uint64_t(c.I64[size_t(r)]) ^ (uint64_t(1) << 63);
                break;
            case TFieldType::String:
                break;
            }
        }
        chaves.push_back(k);
    }
    std::sort(chaves.begin(), chaves.end(), [&](const TChave& a, const TChave& b) {
        if (a.NaoNulo != b.NaoNulo)
            return desc ? a.NaoNulo > b.NaoNulo : a.NaoNulo < b.NaoNulo;
        if (a.Chave != b.Chave)
            return desc ? a.Chave > b.Chave : a.Chave < b.Chave;
        return CompareRows(a.Linha, b.Linha) < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = chaves[i].Linha;
}

// Adds (+1) or takes away (-1) one row's values in every aggregate. Nulls are skipped, so FCount
// counts non-null values and Value is invalid when none remain.
void TMemTable::AggregateAdd(int row, int sign)
{
    for (auto& a : FAggregates) {
        if (FColumns[size_t(a->FField)].Null[size_t(row)])
            continue;
        const double v = FFields[size_t(a->FField)]->FloatAt(row);
        if (sign > 0)
            a->FSum.Add(v);
        else
            a->FSum.Remove(v);
        a->FCount += sign;
    }
}

// Totals are recomputed from scratch over the view, so they cover visible rows only: the filter
// and a detail's range both narrow them.
void TMemTable::RecomputeAggregates()
{
    if (FAggregates.empty())
        return;
    EnsureView();
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    for (int r : FView)
        AggregateAdd(r, +1);
}

// FMemberCount, kept up by Post and Delete and reset by RebuildView; the view is not rebuilt to
// answer. A closed table has 0.
int TMemTable::RecordCount() const
{
    if (!Active())
        return 0;
    return FMemberCount;
}

// One-based. During an insert it is the place the new row takes, RecordCount() + 1 for an append;
// with no current row it is 0.
int TMemTable::RecNo() const
{
    if (!Active())
        return 0;
    if (FState == TTableState::Insert)
        return FInsertPos + 1;
    if (FCurRow < 0)
        return 0;
    EnsureView();
    return FCurPos + 1;
}

// View position to stored row number; -1 outside the view.
int TMemTable::RowAt(int viewPos) const
{
    EnsureView();
    if (viewPos < 0 || viewPos >= int(FView.size()))
        return -1;
    return FView[size_t(viewPos)];
}

// ================================================================================================
// navigation

int TMemTable::LinhaNaPosicao(int viewPos) const
{
    // While inserting no stored row is asked for; the caller then keeps the position itself.
    if (FState == TTableState::Insert)
        return -1;
    EnsureView();
    return viewPos >= 0 && viewPos < int(FView.size()) ? FView[size_t(viewPos)] : -1;
}

// Where the row now stands: padrao if the row is still there, else found by search, and padrao
// again when the row is gone or row is -1.
int TMemTable::PosicaoDaLinha(int row, int padrao) const
{
    if (row < 0)
        return padrao;
    EnsureView();
    if (padrao >= 0 && padrao < int(FView.size()) && FView[size_t(padrao)] == row)
        return padrao;
    const auto it = std::find(FView.begin(), FView.end(), row);
    return it == FView.end() ? padrao : int(it - FView.begin());
}

// Example: editing the row at place 4, Next asks for place 5, row 12; storing the edit sorts it to
// place 9, row 12 moves to place 4, and the cursor lands on row 12 at place 4. A viewPos of -1
// leaves the cursor where it is and sets only the flags; others are clamped into the view.
void TMemTable::Navigate(int viewPos, bool bof, bool eof)
{
    CheckActive();
    // The row asked for is the one at that place before the row being left was stored, which may
    // move it (a sort) or take it out of the view (a filter).
    const int alvo = LinhaNaPosicao(viewPos);
    CheckBrowseMode();
    EnsureView();
    viewPos = PosicaoDaLinha(alvo, viewPos);
    Fire(BeforeScroll);
    const int posAntes = FCurPos, linhaAntes = FCurRow;
    if (FView.empty()) {
        FCurPos = FCurRow = -1;
        bof = eof = true;
    } else if (viewPos >= 0) {
        FCurPos = std::clamp(viewPos, 0, int(FView.size()) - 1);
        FCurRow = FView[size_t(FCurPos)];
    }
    FBof = bof;
    FEof = eof;
    // Listeners hear of a cursor move only when the place changed, and details refresh only when
    // the row changed.
    if (FCurPos != posAntes)
        NotifyCursor(posAntes, FCurPos);
    if (FCurRow != linhaAntes)
        NotifyDetails();
    Fire(AfterScroll);
}

// EOF is set only when the table is empty; Last sets BOF the same way.
void TMemTable::First() { Navigate(0, true, RecordCount() == 0); }

void TMemTable::Last()
{
    CheckActive();
    CheckBrowseMode();
    Navigate(RecordCount() - 1, RecordCount() == 0, true);
}

void TMemTable::Next() { MoveBy(1); }
void TMemTable::Prior() { MoveBy(-1); }

// The target row is taken before the edited row is stored. At EOF going forward or BOF going back
// the cursor stays with its flags. Past the end: 3 rows, at place 2, Next asks for place 3, which
// Navigate clamps to 2 with EOF set.
void TMemTable::MoveBy(int distance)
{
    CheckActive();
    const int alvoAntes = FCurRow >= 0 ? LinhaNaPosicao(RecNo() - 1 + distance) : -1;
    CheckBrowseMode();
    EnsureView();
    const int n = int(FView.size());
    const int alvo = PosicaoDaLinha(alvoAntes, FCurPos + distance);
    if (n == 0 || (distance > 0 && FEof) || (distance < 0 && FBof)) {
        Navigate(-1, FBof || n == 0, FEof || n == 0);
        return;
    }
    Navigate(alvo, alvo < 0, alvo >= n);
}

// One-based, clamped into the view, with both flags cleared.
void TMemTable::SetRecNo(int recNo) { Navigate(recNo - 1, false, false); }

// Moves to a stored row number, trying the hint position first; false, without moving, when the
// row is not in the view.
bool TMemTable::GotoRow(int row, int dica)
{
    CheckActive();
    CheckBrowseMode();
    EnsureView();
    int pos = -1;
    if (dica >= 0 && dica < int(FView.size()) && FView[size_t(dica)] == row) {
        pos = dica;
    } else {
        const auto it = std::find(FView.begin(), FView.end(), row);
        if (it == FView.end())
            return false;
        pos = int(it - FView.begin());
    }
    Navigate(pos, false, false);
    return true;
}

// The current range's rows without the filter, deleted rows skipped, in the table's order; empty
// for a plain, closed or null-ranged table.
std::vector<int> TMemTable::MasterRangeRows() const
{
    std::vector<int> linhas;
    if (!FMaster || FRangeNull || !Active())
        return linhas;
    const auto it = FLinkChains.constFind(FRangeKey);
    if (it == FLinkChains.cend())
        return linhas;
    for (int r = it->Head; r >= 0; r = FLinkNext[size_t(r)])
        if (!FDeleted[size_t(r)])
            linhas.push_back(r);
    SortRows(linhas);
    return linhas;
}

// A linear search in view order; the first match becomes current. Texts match exactly, case and
// accents included; numbers compare as doubles, so 1 finds 1.0; a null value matches only null
// cells. A pending edit is stored first.
bool TMemTable::Locate(const QString& fieldName, const QVariant& value)
{
    CheckActive();
    const TMemField* f = FieldByName(fieldName);
    CheckBrowseMode();
    EnsureView();
    const bool nulo = !value.isValid() || value.isNull();
    for (size_t i = 0; i < FView.size(); ++i) {
        const int r = FView[i];
        bool igual;
        if (nulo || f->IsNullAt(r))
            igual = nulo && f->IsNullAt(r);
        else if (f->FType == TFieldType::String)
            igual = StoredStringView(r, f->FIndex) == value.toString();
        else if (f->FType == TFieldType::DateTime)
            igual = f->IntegerAt(r) == DateTimeKey(value.toDateTime());
        else
            igual = f->FloatAt(r) == value.toDouble();
        if (igual) {
            Navigate(int(i), false, false);
            return true;
        }
    }
    return false;
}

// Fewer keys than index fields search on the leading ones. Each field compares in its own
// direction, nulls before values; texts go through ComparaTexto, which gives 0 only for identical
// text. A natural order is searched linearly; otherwise a lower-bound binary search lands on the
// first matching row.
bool TMemTable::FindKey(const QVariantList& keys)
{
    CheckActive();
    if (FOrderFields.empty())
        throw ETabela(QStringLiteral("A tabela '%1' não tem índice para a busca").arg(FName));
    if (keys.isEmpty() || keys.size() > qsizetype(FOrderFields.size()))
        throw ETabela(QStringLiteral("Número de valores da busca não confere com o índice de '%1'").arg(FName));
    CheckBrowseMode();
    EnsureView();
    // Compares a row with the keys on the index fields, in the index's direction.
    auto compara = [&](int r) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const int f = FOrderFields[size_t(i)];
            const TMemField* campo = FFields[size_t(f)].get();
            const QVariant& k = keys[i];
            const bool nk = !k.isValid() || k.isNull(), nr = campo->IsNullAt(r);
            int c;
            if (nk || nr)
                c = nk == nr ? 0 : (nr ? -1 : 1);
            else if (campo->FType == TFieldType::String)
                c = ComparaTexto(StoredStringView(r, f), k.toString());
            else if (campo->FType == TFieldType::DateTime)
                c = Sinal(campo->IntegerAt(r), DateTimeKey(k.toDateTime()));
            else
                c = Sinal(ChaveDouble(campo->FloatAt(r)), ChaveDouble(k.toDouble()));
            if (c != 0)
                return FOrderDesc[size_t(i)] ? -c : c;
        }
        return 0;
    };
    size_t lo = 0, hi = FView.size();
    if (OrderIsNatural()) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (compara(FView[i]) == 0) {
                Navigate(int(i), false, false);
                return true;
            }
        return false;
    }
    while (lo < hi) {
        const size_t meio = (lo + hi) / 2;
        if (compara(FView[meio]) < 0)
            lo = meio + 1;
        else
            hi = meio;
    }
    if (lo < FView.size() && compara(FView[lo]) == 0) {
        Navigate(int(lo), false, false);
        return true;
    }
    return false;
}

// ================================================================================================
// editing

void TMemTable::SetState(TTableState state)
{
    if (FState == state)
        return;
    FState = state;
    NotifyState();
}

void TMemTable::Append() { DoInsert(true); }
void TMemTable::Insert() { DoInsert(false); }

// Event order: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll. Append places
// the new row at the end, Insert at the current place. The buffer starts empty, with a detail's
// link set to the master's current key, and no stored row is current during the insert.
void TMemTable::DoInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    FRowBeforeInsert = FCurRow;
    FInsertAppend = append;
    if (append) {
        FInsertPos = RecordCount();
    } else {
        EnsureView();
        FInsertPos = FCurPos >= 0 ? FCurPos : 0;
    }
    std::fill(FBuffer.begin(), FBuffer.end(), TPending{});
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    if (FMaster && FLinkField >= 0 && FMaster->Active()) {
        // A new line belongs to the master's current row.
        const TPending chave = FMaster->CurrentValue(FMasterField);
        FBuffer[size_t(FLinkField)] = chave;
    }
    FCurRow = -1;
    FCurPos = -1;
    FBof = FEof = false;
    SetState(TTableState::Insert);
    NotifyReset();
    NotifyDetails();
    FInNewRecord = true;
    // A handler that throws leaves no half-open insert: the insert is cancelled and the error
    // passes on. One that calls Cancel is followed by AfterScroll only, since Cancel skips it
    // while FInNewRecord is set.
    try {
        Fire(OnNewRecord);
    } catch (...) {
        FInNewRecord = false;
        if (FState == TTableState::Insert)
            Cancel();
        throw;
    }
    FInNewRecord = false;
    // Values set by OnNewRecord do not count as changes: a new row the user leaves untouched is
    // cancelled, not stored, by CheckBrowseMode.
    FModified = false;
    if (FState != TTableState::Insert) {
        // The new row was refused while it was being set up: the old row is current again.
        Fire(AfterScroll);
        return;
    }
    Fire(AfterInsert);
    Fire(AfterScroll);
}

// Already editing: nothing happens. No current row: an insert instead. The buffer is filled with
// the stored row so reads see every field, while the set flags start clear so Post writes only
// what is assigned.
void TMemTable::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    if (FCurRow < 0) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    for (size_t f = 0; f < FFields.size(); ++f)
        FBuffer[f] = ReadStored(FCurRow, int(f));
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    SetState(TTableState::Edit);
    Fire(AfterEdit);
}

// Runs before navigation, sorting and filtering: a modified row is stored and an unmodified one
// dropped, so moving off a row saves its edits.
void TMemTable::CheckBrowseMode()
{
    CheckActive();
    if (!IsEditing())
        return;
    if (FModified)
        Post();
    else
        Cancel();
}

void TMemTable::Post()
{
    CheckActive();
    if (!IsEditing())
        return;
    // BeforePost may store or cancel the row itself; the second check then stops here.
    Fire(BeforePost);
    if (!IsEditing())
        return;
    const bool novo = FState == TTableState::Insert;
    // The place the row held, used to pick a neighbour if it leaves the view; -1 while the view is
    // dirty.
    const int posAntes = FViewDirty ? -1 : (novo ? FInsertPos : FCurPos);
    int linha;
    bool eraMembro = false, ordemMudou = false;
    // A new row is stored whole and placed in the natural order: at the end for an append or when
    // no row was current, otherwise just before the row that was current when Insert was called.
    if (novo) {
        linha = NewStoredRow();
        for (size_t f = 0; f < FFields.size(); ++f)
            WriteStored(linha, int(f), FBuffer[f]);
        if (FInsertAppend || FRowBeforeInsert < 0) {
            FNatural.push_back(linha);
        } else {
            const auto it = std::find(FNatural.begin(), FNatural.end(), FRowBeforeInsert);
            FNatural.insert(it, linha);
        }
        LinkInsert(linha);
    } else {
        // An edited row's old values leave the totals first. Order and link changes count only for
        // fields assigned a different value; a link change takes the row out of its old chain
        // before the write, since the chain is found by the stored key, and into the new one
        // after.
        linha = FCurRow;
        eraMembro = IsMember(linha);
        if (eraMembro)
            AggregateAdd(linha, -1);
        for (int f : FOrderFields)
            if (FBufferSet[size_t(f)] && !SameStored(linha, f, FBuffer[size_t(f)]))
                ordemMudou = true;
        const bool ligacaoMudou = FLinkField >= 0 && FBufferSet[size_t(FLinkField)]
            && !SameStored(linha, FLinkField, FBuffer[size_t(FLinkField)]);
        if (ligacaoMudou)
            LinkRemove(linha);
        for (size_t f = 0; f < FFields.size(); ++f)
            if (FBufferSet[f])
                WriteStored(linha, int(f), FBuffer[f]);
        if (ligacaoMudou)
            LinkInsert(linha);
    }
    // Totals take the row back only if it still shows, and FMemberCount moves by the difference:
    // an edit that makes the row fail the filter subtracts 1.
    const bool membro = IsMember(linha);
    if (membro)
        AggregateAdd(linha, +1);
    FMemberCount += (membro ? 1 : 0) - (eraMembro ? 1 : 0);

    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    FInsertPos = -1;
    FCurRow = linha;
    FState = TTableState::Browse;

    // Keep the view in step without rebuilding it when the change allows.
    bool estrutura = novo;
    // The view is patched rather than rebuilt where possible: an append in natural order goes to
    // the end and a row in a sorted view is placed by binary search. With controls disabled a
    // sorted insert marks the view dirty instead, so a bulk load sorts once when the view is next
    // read.
    if (!FViewDirty) {
        const auto insereOrdenado = [&] {
            const auto it = std::lower_bound(
                FView.begin(), FView.end(), linha, [&](int x, int r) { return CompareRows(x, r) < 0; });
            FCurPos = int(it - FView.begin());
            FView.insert(it, linha);
        };
        if (novo) {
            if (membro) {
                if (OrderIsNatural() && FInsertAppend) {
                    FView.push_back(linha);
                    FCurPos = int(FView.size()) - 1;
                } else if (!OrderIsNatural() && FDisableCount == 0) {
                    insereOrdenado();
                } else {
                    FViewDirty = true;
                }
            }
        } else if (eraMembro != membro || (membro && ordemMudou && !OrderIsNatural())) {
            estrutura = true;
            if (FCurPos >= 0 && FCurPos < int(FView.size()) && FView[size_t(FCurPos)] == linha && FDisableCount == 0) {
                FView.erase(FView.begin() + FCurPos);
                FCurPos = -1;
                if (membro) {
                    if (OrderIsNatural())
                        FViewDirty = true;
                    else
                        insereOrdenado();
                }
            } else {
                FViewDirty = true;
            }
        }
    }
    // A row that does not show hands the cursor to the row now at its former place, clamped to the
    // view; an empty view leaves no current row.
    if (!membro) {
        // The row no longer shows (or never did): its neighbour becomes the current row.
        EnsureView();
        if (FView.empty()) {
            FCurRow = FCurPos = -1;
        } else {
            FCurPos = std::clamp(posAntes < 0 ? 0 : posAntes, 0, int(FView.size()) - 1);
            FCurRow = FView[size_t(FCurPos)];
        }
    }
    // A change to the view's shape resets listeners; otherwise only the row is redrawn.
    NotifyState();
    if (estrutura)
        NotifyReset();
    else
        NotifyRow(FViewDirty ? -1 : FCurPos);
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterPost);
    // AfterScroll fires only when the cursor ended on another row than the one stored.
    if (FCurRow != linha)
        Fire(AfterScroll);
}

// Nothing stored changes. Cancelling an insert goes back to the row current before it if that row
// still shows, else to the first row; AfterScroll fires unless the cancel came from inside
// OnNewRecord, where DoInsert fires it.
void TMemTable::Cancel()
{
    CheckActive();
    if (!IsEditing())
        return;
    Fire(BeforeCancel);
    const bool eraInsercao = FState == TTableState::Insert;
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    FState = TTableState::Browse;
    if (eraInsercao) {
        FInsertPos = -1;
        FCurRow = (FRowBeforeInsert >= 0 && FRowBeforeInsert < FRowCount && IsMember(FRowBeforeInsert))
            ? FRowBeforeInsert
            : -1;
        EnsureView();
        FCurPos = -1;
        if (FCurRow >= 0) {
            const auto it = std::find(FView.begin(), FView.end(), FCurRow);
            FCurPos = it == FView.end() ? -1 : int(it - FView.begin());
        }
        if (FCurPos < 0 && !FView.empty()) {
            FCurPos = 0;
            FCurRow = FView[0];
        }
        FBof = FEof = FView.empty();
        NotifyReset();
    } else {
        NotifyCurrentRow();
    }
    NotifyState();
    NotifyDetails();
    Fire(AfterCancel);
    if (eraInsercao && !FInNewRecord)
        Fire(AfterScroll);
}

// During an insert Delete just cancels it, and an open edit is dropped first. The row stays in
// storage flagged as deleted and leaves the totals, chain, natural order and view; the cursor
// takes the row now at its place, or the last row when it was the last.
void TMemTable::Delete()
{
    CheckActive();
    if (FState == TTableState::Insert) {
        Cancel();
        return;
    }
    if (FState == TTableState::Edit)
        Cancel();
    if (FCurRow < 0)
        throw ETabela(QStringLiteral("Não há registro para excluir em '%1'").arg(FName));
    Fire(BeforeDelete);
    EnsureView();
    const int linha = FCurRow, pos = FCurPos;
    AggregateAdd(linha, -1);
    --FMemberCount;
    LinkRemove(linha);
    FDeleted[size_t(linha)] = 1;
    std::erase(FNatural, linha);
    if (pos >= 0)
        FView.erase(FView.begin() + pos);
    if (FView.empty()) {
        FCurRow = FCurPos = -1;
        FBof = FEof = true;
    } else {
        FCurPos = std::min(pos < 0 ? 0 : pos, int(FView.size()) - 1);
        FCurRow = FView[size_t(FCurPos)];
    }
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// Storage is released by swapping with empty vectors, not just cleared. Field, index, filter and
// aggregate definitions stay; details are told so their views empty; no scroll event fires.
void TMemTable::EmptyDataSet()
{
    CheckActive();
    // Pending changes are dropped, not posted: the rows are going away anyway.
    if (IsEditing()) {
        std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
        FModified = false;
        FInsertPos = -1;
        FState = TTableState::Browse;
        NotifyState();
    }
    for (auto& c : FColumns)
        c = TColumn{};
    std::vector<char16_t>().swap(FText);
    FTextGarbage = 0;
    std::vector<uint8_t>().swap(FDeleted);
    std::vector<int>().swap(FNatural);
    FView.clear();
    FView.shrink_to_fit();
    FViewDirty = false;
    FRowCount = FMemberCount = 0;
    FLinkChains.clear();
    std::vector<int>().swap(FLinkNext);
    std::vector<int>().swap(FLinkPrev);
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
}

// ================================================================================================
// filter and indexes

void TMemTable::SetFilter(const QString& expression)
{
    // The expression is parsed before anything changes, so a bad one throws leaving the old
    // filter. A pending edit is stored, and the view changes only while Filtered is on.
    std::unique_ptr<TFilterExpr> novo;
    if (!expression.trimmed().isEmpty())
        novo = TFilterExpr::Parse(*this, expression);
    if (Active())
        CheckBrowseMode();
    FFilterText = expression;
    FFilterExpr = std::move(novo);
    if (FFiltered && Active())
        FilterChanged();
}

void TMemTable::SetFiltered(bool value)
{
    if (FFiltered == value)
        return;
    if (Active())
        CheckBrowseMode();
    FFiltered = value;
    if (Active())
        FilterChanged();
}

// The view is rebuilt at once; the current row stays if it still shows, else the first row becomes
// current. AfterScroll and detail updates follow only when the row changed.
void TMemTable::FilterChanged()
{
    const int linhaAntes = FCurRow;
    RebuildView();
    RecomputeAggregates();
    if (FCurPos < 0) {
        FCurPos = FView.empty() ? -1 : 0;
        FCurRow = FView.empty() ? -1 : FView[0];
    }
    FBof = FCurPos <= 0;
    FEof = FView.empty();
    NotifyReset();
    NotifyAggregates();
    if (FCurRow != linhaAntes) {
        NotifyDetails();
        Fire(AfterScroll);
    }
}

// "codigo; nome" gives the indexes of codigo and nome: blanks around names are trimmed and empty
// parts skipped. An unknown name throws.
void TMemTable::ParseOrderFields(const QString& fields, std::vector<int>& out) const
{
    out.clear();
    const QStringList nomes = fields.split(u';', Qt::SkipEmptyParts);
    for (const QString& n : nomes)
        out.push_back(FieldByName(n.trimmed())->FIndex);
}

// The field names are checked now, not when the index is chosen; a list naming no field throws.
void TMemTable::AddIndex(const QString& name, const QString& fields, bool descending)
{
    if (FindIndexDef(name))
        throw ETabela(QStringLiteral("O índice '%1' já existe em '%2'").arg(name, FName));
    std::vector<int> campos;
    ParseOrderFields(fields, campos);
    if (campos.empty())
        throw ETabela(QStringLiteral("O índice '%1' não tem campos").arg(name));
    FIndexDefs.push_back(TIndexDef{name, fields, descending});
}

void TMemTable::DeleteIndex(const QString& name)
{
    const auto it = std::find_if(FIndexDefs.begin(), FIndexDefs.end(),
        [&](const TIndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == FIndexDefs.end())
        throw ETabela(QStringLiteral("Índice '%1' não encontrado em '%2'").arg(name, FName));
    // Dropping the index in use returns the table to natural order.
    const bool atual = FIndexName.compare(name, Qt::CaseInsensitive) == 0;
    FIndexDefs.erase(it);
    if (atual) {
        FIndexName.clear();
        ApplyOrder(QString(), {});
    }
}

const TIndexDef* TMemTable::FindIndexDef(const QString& name) const
{
    for (const auto& d : FIndexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList TMemTable::IndexNames() const
{
    QStringList nomes;
    for (const auto& d : FIndexDefs)
        nomes << d.Name;
    return nomes;
}

// Descending applies to every field of the index. The flag count comes from the semicolons, and
// ApplyOrder resizes it to the fields actually parsed.
void TMemTable::SetIndexDescending(const QString& name, bool descending)
{
    auto* d = const_cast<TIndexDef*>(FindIndexDef(name));
    if (!d)
        throw ETabela(QStringLiteral("Índice '%1' não encontrado em '%2'").arg(name, FName));
    if (d->Descending == descending)
        return;
    d->Descending = descending;
    if (FIndexName.compare(name, Qt::CaseInsensitive) == 0)
        ApplyOrder(d->Fields, std::vector<uint8_t>(size_t(d->Fields.count(u';') + 1), descending));
}

// An empty name drops every order, the field list included.
void TMemTable::SetIndexName(const QString& name)
{
    if (name.isEmpty()) {
        FIndexName.clear();
        FIndexFieldNames.clear();
        ApplyOrder(QString(), {});
        return;
    }
    const TIndexDef* d = FindIndexDef(name);
    if (!d)
        throw ETabela(QStringLiteral("Índice '%1' não encontrado em '%2'").arg(name, FName));
    FIndexName = d->Name;
    FIndexFieldNames.clear();
    ApplyOrder(d->Fields, std::vector<uint8_t>(size_t(d->Fields.count(u';') + 1), d->Descending));
}

// Every field ascending; an empty list gives natural order. The index name is cleared so this list
// is the order in force.
void TMemTable::SetIndexFieldNames(const QString& fields)
{
    FIndexName.clear();
    FIndexFieldNames = fields;
    ApplyOrder(fields, std::vector<uint8_t>(size_t(fields.count(u';') + 1), 0));
}

// Fields are parsed before anything changes, so an unknown name leaves the old order. On an open
// table a pending edit is stored and the view marked dirty; a closed table keeps the order until
// CreateDataSet resolves it again from the names.
void TMemTable::ApplyOrder(const QString& fields, const std::vector<uint8_t>& descending)
{
    std::vector<int> campos;
    ParseOrderFields(fields, campos);
    if (Active())
        CheckBrowseMode();
    FOrderFields = std::move(campos);
    FOrderDesc = descending;
    FOrderDesc.resize(FOrderFields.size(), 0);
    if (!Active())
        return;
    // Rebuilt when next looked at: a sort dropped and another set right after costs one sort.
    FViewDirty = true;
    NotifyReset();
}

// ================================================================================================
// master / detail

void TMemTable::SetMasterSource(TMemTable* master, const QString& masterField, const QString& detailField)
{
    // Detaches from any previous master first; a null master leaves a plain table. Both link
    // fields must be Integer or Smallint. On an open table every row is chained again in natural
    // order, so each key's lines keep insertion order; the range is then taken from the master's
    // current row.
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    FMaster = nullptr;
    FMasterField = FLinkField = -1;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    if (!master)
        return;
    const TMemField* mf = master->FieldByName(masterField);
    const TMemField* df = FieldByName(detailField);
    auto inteiro = [](const TMemField* f) {
        return f->DataType() == TFieldType::Integer || f->DataType() == TFieldType::Smallint;
    };
    if (!inteiro(mf) || !inteiro(df))
        throw ETabela(QStringLiteral("A ligação entre '%1' e '%2' exige campos inteiros").arg(masterField, detailField));
    FMaster = master;
    FMasterField = mf->Index();
    FLinkField = df->Index();
    master->FDetails.push_back(this);
    if (Active()) {
        FLinkNext.assign(size_t(FRowCount), -1);
        FLinkPrev.assign(size_t(FRowCount), -1);
        for (int r : FNatural)
            LinkInsert(r);
    }
    FRangeNull = true;
    FRangeKey = 0;
    FViewDirty = true;
    MasterChanged();
}

// The raw integer of the link field; callers check it is not null first.
qint64 TMemTable::LinkKeyOf(int row) const
{
    const auto& c = FColumns[size_t(FLinkField)];
    return FFields[size_t(FLinkField)]->FType == TFieldType::Smallint ? c.I16[size_t(row)] : c.I32[size_t(row)];
}

// Appends the row to its key's doubly linked chain, head and tail per key, next and previous per
// row. A null link joins no chain, so that line shows under no master row.
void TMemTable::LinkInsert(int row)
{
    if (FLinkField < 0 || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return;
    TLinkChain& cadeia = FLinkChains[LinkKeyOf(row)];
    FLinkPrev[size_t(row)] = cadeia.Tail;
    FLinkNext[size_t(row)] = -1;
    if (cadeia.Tail >= 0)
        FLinkNext[size_t(cadeia.Tail)] = row;
    else
        cadeia.Head = row;
    cadeia.Tail = row;
}

// Must run before the link value is overwritten, since the chain is found by the key still stored.
// Unlinking needs no search, and a chain left empty is dropped.
void TMemTable::LinkRemove(int row)
{
    if (FLinkField < 0 || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return;
    const auto it = FLinkChains.find(LinkKeyOf(row));
    if (it == FLinkChains.end())
        return;
    const int ant = FLinkPrev[size_t(row)], prox = FLinkNext[size_t(row)];
    if (ant >= 0)
        FLinkNext[size_t(ant)] = prox;
    else
        it->Head = prox;
    if (prox >= 0)
        FLinkPrev[size_t(prox)] = ant;
    else
        it->Tail = ant;
    FLinkPrev[size_t(row)] = FLinkNext[size_t(row)] = -1;
    if (it->Head < 0)
        FLinkChains.erase(it);
}

// Reads the master's current key, its edit buffer while the master is editing; a closed master or
// no master row gives a null range. An unchanged range on a clean view does nothing. Otherwise a
// pending detail edit is stored, view and totals rebuilt, the first line made current and the
// change passed on to this table's own details.
void TMemTable::MasterChanged()
{
    if (!Active() || !FMaster)
        return;
    bool nulo = true;
    qint64 chave = 0;
    if (FMaster->Active()) {
        const TPending v = FMaster->CurrentValue(FMasterField);
        nulo = v.Null;
        chave = v.I;
    }
    if (!FViewDirty && nulo == FRangeNull && (nulo || chave == FRangeKey))
        return;
    CheckBrowseMode();
    FRangeNull = nulo;
    FRangeKey = chave;
    RebuildView();
    RecomputeAggregates();
    FCurPos = FView.empty() ? -1 : 0;
    FCurRow = FView.empty() ? -1 : FView[0];
    FBof = true;
    FEof = FView.empty();
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterScroll);
}

// Each detail re-checks its range, and through its own NotifyDetails the change cascades down.
void TMemTable::NotifyDetails()
{
    for (TMemTable* d : FDetails)
        d->MasterChanged();
}

// ================================================================================================
// display

void TMemTable::DisableControls() { ++FDisableCount; }

// DisableControls counts, so nested pairs hold signals until the outermost EnableControls; an
// extra call at zero is ignored. Anything held back is then sent as one reset, state and totals
// signal each; row and cursor notices are not replayed one by one.
void TMemTable::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        emit ViewReset();
        emit StateChanged();
        emit AggregatesChanged();
    }
}

// Every Notify method follows this rule: with controls off only the flag for EnableControls is
// set.
void TMemTable::NotifyReset()
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit ViewReset();
}

// A position of -1, unknown or dirty, sends nothing.
void TMemTable::NotifyRow(int viewPos)
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else if (viewPos >= 0)
        emit RowChanged(viewPos);
}

void TMemTable::NotifyCurrentRow()
{
    // The position is looked up only when someone is listening: during a bulk change with the
    // display off it could cost a rebuild of the view per row.
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        NotifyRow(FState == TTableState::Insert ? FInsertPos : RecNo() - 1);
}

void TMemTable::NotifyCursor(int oldPos, int newPos)
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit CursorMoved(oldPos, newPos);
}

void TMemTable::NotifyState()
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit StateChanged();
}

// A table without aggregates never signals totals, not even through the held-back flag.
void TMemTable::NotifyAggregates()
{
    if (FAggregates.empty())
        return;
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit AggregatesChanged();
}

void TMemTable::Fire(const TEvent& event)
{
    // Unset handlers are skipped; an exception from a handler reaches the caller of the operation
    // that fired it.
    if (event)
        event(*this);
}
