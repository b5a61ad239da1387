/*
 * Parses one scan into a code and a multiplier, and builds hash indexes from the count's item rows
 * so that a scanned code resolves to a stored row by bar code first and by item code second.
 * Procura and Exigente see the rows and the items left out as of the last Monta; Limpa empties
 * every index.
 */
#include "count/ULeitura.h"

#include "common/URegional.h"
#include "data/UMemTable.h"

#include <cmath>

std::optional<TLeitura> LeLeitura(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only the first star splits: "12*789" gives code 789 and 12; "*789" and "12*" give nothing;
    // "2*7*9" gives nothing, because its code holds a star.
    const qsizetype estrela = t.indexOf(u'*');
    if (estrela < 0)
        return TLeitura { t, 1 };
    const QString codigo = t.mid(estrela + 1).trimmed();
    const QString multiplicador = t.left(estrela).trimmed();
    if (codigo.isEmpty() || multiplicador.isEmpty())
        return std::nullopt;
    // A multiplier the regional way (2,5 under Brazilian settings); a code never holds "*".
    double q = 0;
    if (!TryStrToFloat(multiplicador, q) || !std::isfinite(q) || q <= 0 || codigo.contains(u'*'))
        return std::nullopt;
    return TLeitura { codigo, q };
}

void TIndiceLeitura::Limpa()
{
    FPorBarras.clear();
    FPorCodigo.clear();
    FExigentesBarras.clear();
    FExigentesCodigo.clear();
}

void TIndiceLeitura::Monta(const TMemTable& itens, const QList<TItemExigente>& exigentes)
{
    Limpa();
    const TMemField* codigo = itens.FieldByName(QStringLiteral("codigo"));
    const TMemField* barras = itens.FieldByName(QStringLiteral("barras"));
    const int n = itens.StoredRowCount();
    FPorCodigo.reserve(n);
    FPorBarras.reserve(n);
    // Rows are stored indices, with deleted ones skipped; for a repeated item code the last row
    // wins, because insert replaces.
    for (int r = 0; r < n; ++r) {
        if (itens.IsDeletedRow(r))
            continue;
        FPorCodigo.insert(codigo->IntegerAt(r), r);
        const QString b = barras->StringAt(r).trimmed();
        // Two items with the same bar code: the first one loaded is the one scanned.
        if (!b.isEmpty() && !FPorBarras.contains(b))
            FPorBarras.insert(b, r);
    }
    for (const TItemExigente& e : exigentes) {
        FExigentesCodigo.insert(e.Codigo, e);
        if (!e.Barras.trimmed().isEmpty())
            FExigentesBarras.insert(e.Barras.trimmed(), e);
    }
}

namespace {
std::optional<qint64> ComoCodigo(const QString& texto)
{
    // Empty or non-numeric text is not an item code, so only the bar code lookup applies to it.
    bool ok = false;
    const qint64 c = texto.toLongLong(&ok);
    return ok ? std::optional<qint64>(c) : std::nullopt;
}
} // namespace

std::optional<QString> RecusaDoMultiplicador(const TLeitura& leitura)
{
    // The limit is ten million, the smallest eight-digit number: 9999999 passes and 10000000 is
    // refused.
    if (leitura.Quantidade < 1e7)
        return std::nullopt;
    return QStringLiteral("Quantidade muito alta: ") + FormatFloat(QStringLiteral("###,##0.##"), leitura.Quantidade);
}

int TIndiceLeitura::Procura(const QString& codigo) const
{
    // The bar code is tried first: if item 7's bar code is "123" and item 123 exists, "123" finds
    // item 7.
    const auto b = FPorBarras.constFind(codigo);
    if (b != FPorBarras.constEnd())
        return *b;
    if (const auto c = ComoCodigo(codigo))
        return FPorCodigo.value(*c, -1);
    return -1;
}

std::optional<TItemExigente> TIndiceLeitura::Exigente(const QString& codigo) const
{
    const auto b = FExigentesBarras.constFind(codigo);
    if (b != FExigentesBarras.constEnd())
        return *b;
    if (const auto c = ComoCodigo(codigo)) {
        const auto e = FExigentesCodigo.constFind(*c);
        if (e != FExigentesCodigo.constEnd())
            return *e;
    }
    return std::nullopt;
}

QString MensagemExigente(const TItemExigente& item)
{
    return QStringLiteral("Item %1 - %2 exige %3").arg(item.Codigo).arg(item.Nome,
        item.Serial ? QStringLiteral("número de série") : QStringLiteral("lote"));
}
