// TMemTable's column storage: a vector of values and one of null flags per field, texts in one shared
// buffer that is compacted when overwritten texts pile up, the pending values of the row being
// edited, and the wall-clock keys date-times are stored as.

#include "data/UMemTable.h"

#include "common/UErros.h"

#include <algorithm>
#include <limits>

namespace {

// Milliseconds in a day. A date-time key is the Julian day times this value plus the milliseconds
// since midnight.
constexpr qint64 kMsPorDia = 86400000;

} // namespace

// ================================================================================================
// storage

void TMemTable::Reserve(int rows)
{
    CheckActive();
    for (size_t f = 0; f < FFields.size(); ++f) {
        auto& c = FColumns[f];
        c.Null.reserve(size_t(rows));
        // Only the vector that matches each field's type ever holds values. The other vectors in
        // that TColumn stay empty, so the same switch appears in every method here.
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
    // The link vectors exist only when a link field is set, and NewStoredRow follows the same
    // rule.
    if (FLinkField >= 0) {
        FLinkNext.reserve(size_t(rows));
        FLinkPrev.reserve(size_t(rows));
    }
}

// Appends one row to storage with every field null and a zero value, or an empty text reference
// for strings, not deleted and unlinked. It returns the count before the increment, e.g. 10 when
// ten rows exist. It does not place the row in FNatural or the view; Post does that.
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

QStringView TMemTable::StoredStringView(int row, int field) const
{
    // The view points into the shared FText buffer. It is only good until the next StoreString or
    // CompactText, since both may move or reallocate that buffer.
    const TStrRef r = FColumns[size_t(field)].Str[size_t(row)];
    return QStringView(FText.data() + r.Offset, qsizetype(r.Length));
}

void TMemTable::StoreString(int row, int field, const QString& s)
{
    TStrRef& ref = FColumns[size_t(field)].Str[size_t(row)];
    // An unchanged text is not rewritten, so posting the same value again adds no garbage.
    if (QStringView(FText.data() + ref.Offset, qsizetype(ref.Length)) == s)
        return;
    // The old characters stay in FText and are counted as garbage until the next compaction.
    FTextGarbage += ref.Length;
    constexpr size_t limite = std::numeric_limits<uint32_t>::max();
    // Compaction runs when the new text would take the buffer past what a 32-bit offset can
    // address. It also runs when more than 1,048,576 characters are garbage and they are over half
    // the buffer: 1,600,000 garbage in 3,000,000 compacts, while 1,600,000 in 4,000,000 does not.
    if (FText.size() + size_t(s.size()) > limite || (FTextGarbage > (1u << 20) && FTextGarbage > FText.size() / 2))
        CompactText();
    // This is checked again after compaction: if the live texts still leave no room, the text is
    // refused.
    if (FText.size() + size_t(s.size()) > limite)
        throw ETabela(QStringLiteral("A tabela '%1' excedeu o espaço para textos").arg(FName));
    TStrRef& r = FColumns[size_t(field)].Str[size_t(row)];
    // A text is always appended at the end, never written in place, even when the new one is
    // shorter.
    r.Offset = uint32_t(FText.size());
    r.Length = uint32_t(s.size());
    FText.insert(FText.end(), s.utf16(), s.utf16() + s.size());
}

void TMemTable::CompactText()
{
    std::vector<char16_t> novo;
    // std::min keeps the size estimate from wrapping below zero should the garbage count exceed
    // the buffer size.
    novo.reserve(FText.size() - std::min(FText.size(), FTextGarbage));
    for (size_t f = 0; f < FFields.size(); ++f) {
        if (FFields[f]->FType != TFieldType::String)
            continue;
        for (int row = 0; row < FRowCount; ++row) {
            TStrRef& r = FColumns[f].Str[size_t(row)];
            // A deleted row's reference becomes empty here, so its characters are not copied and
            // are reclaimed.
            if (FDeleted[size_t(row)]) {
                r = TStrRef{};
                continue;
            }
            const uint32_t off = uint32_t(novo.size());
            novo.insert(novo.end(), FText.begin() + r.Offset, FText.begin() + r.Offset + r.Length);
            // Live texts are copied field by field and row by row into a buffer with no gaps. Only
            // offsets change; lengths stay the same.
            r.Offset = off;
        }
    }
    FText.swap(novo);
    FTextGarbage = 0;
}

TMemTable::TPending TMemTable::ReadStored(int row, int field) const
{
    TPending p;
    const auto& c = FColumns[size_t(field)];
    p.Null = c.Null[size_t(row)] != 0;
    // A null returns the default TPending without reading the column.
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
        // The text is copied into a QString because the stored view points into FText, which a
        // later write may move.
        p.S = StoredStringView(row, field).toString();
        break;
    case TFieldType::DateTime:
        p.I = c.I64[size_t(row)];
        break;
    }
    return p;
}

bool TMemTable::SameStored(int row, int field, const TPending& v) const
{
    const auto& c = FColumns[size_t(field)];
    const bool nulo = c.Null[size_t(row)] != 0;
    // Two nulls are equal; a null and a value never are.
    if (nulo || v.Null)
        return nulo == v.Null;
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        return c.I32[size_t(row)] == v.I;
    case TFieldType::Smallint:
        return c.I16[size_t(row)] == v.I;
    case TFieldType::Float:
    case TFieldType::Currency:
        // This uses ==, so -0 equals 0 and a NaN equals nothing, not even itself.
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

void TMemTable::WriteStored(int row, int field, const TPending& v)
{
    auto& c = FColumns[size_t(field)];
    // A null still writes a zero value, or an empty text for strings, so a null slot always holds
    // the same data.
    c.Null[size_t(row)] = v.Null ? 1 : 0;
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        c.I32[size_t(row)] = v.Null ? 0 : int32_t(v.I);
        break;
    case TFieldType::Smallint:
        // The narrowing conversion wraps values out of range: 40000 is stored as -25536.
        c.I16[size_t(row)] = v.Null ? 0 : int16_t(v.I);
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        c.F64[size_t(row)] = v.Null ? 0 : v.F;
        break;
    case TFieldType::Boolean:
        // Any nonzero value is stored as 1.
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

TMemTable::TPending TMemTable::CurrentValue(int field) const
{
    if (IsEditing()) {
        // Copying every field at Edit, texts included, cost more than the edit of a value or two
        // that usually follows; the stored row cannot change before Post or Cancel ends the edit.
        if (FState == TTableState::Edit && !FBufferSet[size_t(field)])
            return ReadStored(FCurRow, field);
        // In Insert, every field comes from the buffer, which DoInsert cleared to nulls. In Edit,
        // only the fields assigned since Edit come from the buffer.
        return FBuffer[size_t(field)];
    }
    // Outside editing, the stored current row is read. With no current row or an inactive table,
    // the value is null.
    if (FCurRow >= 0 && Active())
        return ReadStored(FCurRow, field);
    return TPending{};
}

void TMemTable::SetPendingValue(int field, TPending value)
{
    FBuffer[size_t(field)] = std::move(value);
    FBufferSet[size_t(field)] = 1;
    // Marking the row modified makes CheckBrowseMode post it rather than cancel it.
    FModified = true;
    NotifyCurrentRow();
    // Detail tables follow this row's values, so they are told at once rather than only at Post.
    if (!FDetails.empty())
        NotifyDetails();
}

qint64 TMemTable::DateTimeKey(const QDateTime& value)
{
    // Example: Julian day 2 at 00:00:01 gives 2 × 86,400,000 + 1000 = 172,801,000.
    return value.date().toJulianDay() * kMsPorDia + value.time().msecsSinceStartOfDay();
}

QDateTime TMemTable::DateTimeFromKey(qint64 key)
{
    // Division truncates toward zero, so a negative key needs the correction below. Key -1 gives
    // day 0 and ms -1, which becomes day -1 and ms 86,399,999, the last millisecond of the day
    // before.
    qint64 dia = key / kMsPorDia, ms = key % kMsPorDia;
    if (ms < 0) {
        ms += kMsPorDia;
        --dia;
    }
    // Carried as UTC so that no daylight-saving rule of the computer can move or void the
    // wall-clock value (the same convention as the regional reader).
    return QDateTime(QDate::fromJulianDay(dia), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}
