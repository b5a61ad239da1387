// TMemTable's order: comparing rows on the order fields (texts accent- and case-blind), sorting the
// view, named indexes and the current order, and looking rows up through the index (FindKey).

#include "data/UMemTable.h"

#include "common/UErros.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Accent- and case-blind weight of a character for sorting names as a person reads them:
// "ÁGUA" sorts with "AGUA", "arroz" with "ARROZ".
char16_t Dobra(char16_t c)
{
    // ASCII letters fold to upper case by subtracting 32, so 'a' (0x61) becomes 'A' (0x41). Other
    // ASCII characters are their own weight.
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z')
            return char16_t(c - 32);
        return c;
    }
    // A character from 0xC0 to 0xFF takes the table entry at its offset from 0xC0. Characters
    // above 0xFF keep their own code.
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

int ComparaTexto(QStringView a, QStringView b)
{
    // Folded characters decide first. Then length decides, so a prefix sorts first ("AB" before
    // "abc"). Only then do the exact characters decide.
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
    // The result is normalised to -1, 0 or 1 so callers can negate it for a descending order.
    return exato < 0 ? -1 : (exato > 0 ? 1 : 0);
}

uint64_t ChaveDouble(double d)
{
    if (d == 0)
        d = 0; // -0 sorts with 0
    // NaN takes the largest key, so it sorts after every number, +infinity included.
    if (std::isnan(d))
        return std::numeric_limits<uint64_t>::max();
    const uint64_t b = std::bit_cast<uint64_t>(d);
    // Positive numbers get the sign bit set and negative ones have every bit inverted, so unsigned
    // order matches numeric order. For example, 1.0 (0x3FF0…) becomes 0xBFF0…, -1.0 (0xBFF0…)
    // becomes 0x400F…, and -2.0 ends up below -1.0.
    return (b >> 63) ? ~b : (b | (uint64_t(1) << 63));
}

// A three-way comparison that returns -1, 0 or 1.
template <typename T> int Sinal(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

// ================================================================================================
// sorting

int TMemTable::CompareField(int field, int a, int b) const
{
    const auto& c = FColumns[size_t(field)];
    const bool na = c.Null[size_t(a)], nb = c.Null[size_t(b)];
    // Nulls sort before any value, and two nulls tie.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (FFields[size_t(field)]->FType) {
    case TFieldType::Integer:
        return Sinal(c.I32[size_t(a)], c.I32[size_t(b)]);
    case TFieldType::Smallint:
        return Sinal(c.I16[size_t(a)], c.I16[size_t(b)]);
    case TFieldType::Float:
    case TFieldType::Currency:
        // Floats compare through ChaveDouble, so NaN sorts last and -0 ties with 0, just as in
        // SortRows and FindKey.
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

int TMemTable::CompareRows(int a, int b) const
{
    // Order fields are compared in turn and the first difference decides, negated for a descending
    // field.
    for (size_t i = 0; i < FOrderFields.size(); ++i) {
        int c = CompareField(FOrderFields[i], a, b);
        if (c != 0)
            return FOrderDesc[i] ? -c : c;
    }
    // Rows that are equal on every order field fall back to their storage index, so no two rows
    // ever compare equal. That keeps sorting repeatable and lets Post insert by binary search.
    return Sinal(a, b);
}

void TMemTable::SortRows(std::vector<int>& rows) const
{
    // With no order fields, the rows keep the order they came in.
    if (FOrderFields.empty())
        return;
    // Only the first order field is turned into a key. Ties on it, and all later fields, go to
    // CompareRows.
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
        // 24 bytes per row is only a first guess; the string grows when texts are longer.
        bytes.reserve(rows.size() * 24);
        for (int r : rows) {
            // A null text gets an empty key and NaoNulo 0. The comparator sorts it first when
            // ascending and last when descending, as CompareRows does.
            TChaveTexto k{uint32_t(bytes.size()), 0, r, uint8_t(c.Null[size_t(r)] ? 0 : 1)};
            if (k.NaoNulo) {
                for (QChar ch : StoredStringView(r, f0)) {
                    const char16_t d = Dobra(ch.unicode());
                    // Example: 'a' folds to 0x41 and takes one byte. A character 0x3B1 stays 0x3B1
                    // and becomes 0xFF 0x03 0xB1, which sorts after every one-byte character since
                    // those are all below 0xFF.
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
        // The pointer is taken only after every key is written, since appending to bytes may move
        // its storage.
        const char* base = bytes.data();
        std::sort(chaves.begin(), chaves.end(), [&](const TChaveTexto& a, const TChaveTexto& b) {
            if (a.NaoNulo != b.NaoNulo)
                return desc ? a.NaoNulo > b.NaoNulo : a.NaoNulo < b.NaoNulo;
            // memcmp compares bytes as unsigned values, which keeps the order of the folded
            // characters.
            const int m = std::memcmp(base + a.Inicio, base + b.Inicio, std::min(a.Tamanho, b.Tamanho));
            if (m != 0)
                return desc ? m > 0 : m < 0;
            // A key that is a prefix of the other sorts first, matching ComparaTexto.
            if (a.Tamanho != b.Tamanho)
                return desc ? a.Tamanho > b.Tamanho : a.Tamanho < b.Tamanho;
            // Equal folded keys are settled by CompareRows, which applies each field's direction
            // and compares the first field's exact characters.
            return CompareRows(a.Linha, b.Linha) < 0;
        });
        // The sorted keys are written back as row numbers into the caller's vector.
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
                // Flipping the sign bit of the widened value maps signed order onto unsigned
                // order: -1 becomes 0x7FFF…FFFF and 0 becomes 0x8000…0000.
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
                // Booleans key as 0 or 1, so false sorts first.
                k.Chave = c.Bool[size_t(r)];
                break;
            case TFieldType::DateTime:
                k.Chave = uint64_t(c.I64[size_t(r)]) ^ (uint64_t(1) << 63);
                break;
            case TFieldType::String:
                // Not reached, since texts returned above.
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

// ================================================================================================
// indexes

void TMemTable::ParseOrderFields(const QString& fields, std::vector<int>& out) const
{
    out.clear();
    // Names are split on ';', empty parts are skipped and spaces trimmed, so "A; B;" gives two
    // fields.
    const QStringList nomes = fields.split(u';', Qt::SkipEmptyParts);
    for (const QString& n : nomes)
        out.push_back(FieldByName(n.trimmed())->FIndex);
}

void TMemTable::AddIndex(const QString& name, const QString& fields, bool descending)
{
    // Index names must be unique regardless of case.
    if (FindIndexDef(name))
        throw ETabela(QStringLiteral("O índice '%1' já existe em '%2'").arg(name, FName));
    std::vector<int> campos;
    // The fields are parsed here only to check them. The index keeps the text and parses it again
    // whenever it is applied.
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
    // Deleting the current index returns the table to natural order.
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

void TMemTable::SetIndexDescending(const QString& name, bool descending)
{
    // FIndexDefs belongs to this table, so the definition FindIndexDef returns can be changed in
    // place.
    auto* d = const_cast<TIndexDef*>(FindIndexDef(name));
    if (!d)
        throw ETabela(QStringLiteral("Índice '%1' não encontrado em '%2'").arg(name, FName));
    if (d->Descending == descending)
        return;
    d->Descending = descending;
    // Only the current index needs the view re-sorted; other indexes take the new direction when
    // next selected.
    if (FIndexName.compare(name, Qt::CaseInsensitive) == 0)
        ApplyOrder(d->Fields, std::vector<uint8_t>(size_t(d->Fields.count(u';') + 1), descending));
}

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
    // The definition's own spelling is kept, whatever the case of name.
    FIndexName = d->Name;
    FIndexFieldNames.clear();
    // There is one flag per ';'-separated part, and ApplyOrder resizes the vector to the parsed
    // field count, so "A;;B" gives three flags cut to two.
    ApplyOrder(d->Fields, std::vector<uint8_t>(size_t(d->Fields.count(u';') + 1), d->Descending));
}

void TMemTable::SetIndexFieldNames(const QString& fields)
{
    // An index name and a field list exclude each other, so setting one clears the other.
    FIndexName.clear();
    FIndexFieldNames = fields;
    // A field list always sorts ascending on every field.
    ApplyOrder(fields, std::vector<uint8_t>(size_t(fields.count(u';') + 1), 0));
}

void TMemTable::ApplyOrder(const QString& fields, const std::vector<uint8_t>& descending)
{
    std::vector<int> campos;
    // Parsing comes first, so if it throws, the order and any pending edit stay as they were.
    ParseOrderFields(fields, campos);
    // A pending edit is settled under the old order before the order changes.
    if (Active())
        CheckBrowseMode();
    FOrderFields = std::move(campos);
    FOrderDesc = descending;
    FOrderDesc.resize(FOrderFields.size(), 0);
    // An inactive table only records the order.
    if (!Active())
        return;
    // Rebuilt when next looked at: a sort dropped and another set right after costs one sort.
    FViewDirty = true;
    NotifyReset();
}

bool TMemTable::FindKey(const QVariantList& keys)
{
    CheckActive();
    if (FOrderFields.empty())
        throw ETabela(QStringLiteral("A tabela '%1' não tem índice para a busca").arg(FName));
    // One key up to one per order field is allowed; fewer keys match on the leading fields only.
    if (keys.isEmpty() || keys.size() > qsizetype(FOrderFields.size()))
        throw ETabela(QStringLiteral("Número de valores da busca não confere com o índice de '%1'").arg(FName));
    CheckBrowseMode();
    EnsureView();
    // The keys are read once, not at every step of the search: a QVariant's conversion cost
    // more than the rest of a look-up.
    struct TChave {
        bool Nula = false;
        bool ComoInteiro = false; // a whole number on an integer field: compared as integers
        QString Texto;
        qint64 Inteiro = 0;
        uint64_t Numero = 0;
    };
    QVarLengthArray<TChave, 4> chaves(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const TMemField* campo = FFields[size_t(FOrderFields[size_t(i)])].get();
        const QVariant& k = keys[i];
        TChave& chave = chaves[size_t(i)];
        // An invalid or null QVariant is a null key, which matches only a null field.
        chave.Nula = !k.isValid() || k.isNull();
        if (chave.Nula)
            continue;
        if (campo->FType == TFieldType::String)
            chave.Texto = k.toString();
        else if (campo->FType == TFieldType::DateTime)
            chave.Inteiro = DateTimeKey(k.toDateTime());
        else {
            const double d = k.toDouble();
            chave.Numero = ChaveDouble(d);
            // Whole numbers keep their order as integers (-0 sorting with 0 as ChaveDouble has it),
            // and an integer column is then read with no conversion at each step of the search.
            const bool inteiro = campo->FType == TFieldType::Integer || campo->FType == TFieldType::Smallint;
            // The bound keeps the value inside qint64, whose largest value is about 9.22e18.
            // Example: 7 on an integer field compares as the integer 7, while 2.5 does not qualify
            // and compares through ChaveDouble.
            if (inteiro && d == std::trunc(d) && std::abs(d) < 9.0e18) {
                chave.ComoInteiro = true;
                chave.Inteiro = qint64(d);
            }
        }
    }
    // Compares a row with the keys on the index fields, in the index's direction.
    auto compara = [&](int r) {
        for (qsizetype i = 0; i < chaves.size(); ++i) {
            const int f = FOrderFields[size_t(i)];
            const TMemField* campo = FFields[size_t(f)].get();
            const TColumn& coluna = FColumns[size_t(f)];
            const TChave& k = chaves[i];
            const bool nk = k.Nula, nr = coluna.Null[size_t(r)] != 0;
            int c;
            // A null row sorts before a non-null key, matching the nulls-first order of
            // CompareField.
            if (nk || nr)
                c = nk == nr ? 0 : (nr ? -1 : 1);
            else if (k.ComoInteiro)
                c = Sinal(qint64(campo->FType == TFieldType::Smallint ? coluna.I16[size_t(r)] : coluna.I32[size_t(r)]),
                    k.Inteiro);
            else if (campo->FType == TFieldType::String)
                c = ComparaTexto(StoredStringView(r, f), k.Texto);
            else if (campo->FType == TFieldType::DateTime)
                c = Sinal(campo->IntegerAt(r), k.Inteiro);
            else
                c = Sinal(ChaveDouble(campo->FloatAt(r)), k.Numero);
            if (c != 0)
                return FOrderDesc[size_t(i)] ? -c : c;
        }
        return 0;
    };
    // A natural order is not sorted, so the view is scanned and the first matching row is taken.
    if (OrderIsNatural()) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (compara(FView[i]) == 0) {
                Navigate(int(i), false, false);
                return true;
            }
        return false;
    }
    // The first row of the view that does not sort before the keys.
    const auto primeiraNaoAntes = [&](const auto& antes) {
        // partition_point is a binary search. It relies on the view being sorted by CompareRows,
        // whose leading fields order rows the same way compara does.
        return size_t(std::partition_point(FView.begin(), FView.end(), antes) - FView.begin());
    };
    size_t lo;
    // Only an ascending index takes this path, because a descending one would reverse the
    // predicate below.
    if (chaves.size() == 1 && chaves[0].ComoInteiro && !FOrderDesc[0]) {
        // One whole number on an ascending integer index (an item's code): the search reads the
        // column alone, a null row sorting first as in compara.
        const TColumn& coluna = FColumns[size_t(FOrderFields[0])];
        const bool curto = FFields[size_t(FOrderFields[0])]->FType == TFieldType::Smallint;
        const qint64 chave = chaves[0].Inteiro;
        // A row sorts before the key when it is null or holds a smaller number.
        lo = primeiraNaoAntes([&](int r) {
            return coluna.Null[size_t(r)] != 0
                || (curto ? qint64(coluna.I16[size_t(r)]) : qint64(coluna.I32[size_t(r)])) < chave;
        });
    } else {
        lo = primeiraNaoAntes([&](int r) { return compara(r) < 0; });
    }
    // lo is the first row not before the keys, and it counts as found only if it matches them.
    // Among equal rows, the first in the view becomes current.
    if (lo < FView.size() && compara(FView[lo]) == 0) {
        Navigate(int(lo), false, false);
        return true;
    }
    return false;
}
