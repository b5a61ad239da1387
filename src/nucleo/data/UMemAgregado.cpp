// Sum aggregates: declaring them on a table, their value and text, and keeping their sums up to
// date as rows come into and go out of the view.

#include "data/UMemAgregado.h"

#include "common/UErros.h"
#include "common/URegional.h"
#include "data/UMemTable.h"

#include <QRegularExpression>

namespace {

bool EhNumerico(TFieldType t)
{
    return t == TFieldType::Integer || t == TFieldType::Smallint || t == TFieldType::Float || t == TFieldType::Currency;
}

} // namespace

// ================================================================================================
// TMemAggregate

QVariant TMemAggregate::Value() const
{
    // FCount counts only the non-null values summed, so an aggregate over no rows, or over nulls
    // only, yields an invalid QVariant rather than 0.
    if (FCount == 0)
        return QVariant();
    return QVariant(FSum.Value());
}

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
// TMemTable: aggregates

TMemAggregate* TMemTable::AddAggregate(const QString& name, const QString& expression)
{
    // Only sum(field) is accepted, in any case and with blanks around its parts; " SUM( custototal
    // ) " captures "custototal". Any other expression throws ETabela.
    static const QRegularExpression soma(QStringLiteral("^\\s*sum\\s*\\(\\s*(\\w+)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = soma.match(expression);
    if (!m.hasMatch())
        throw ETabela(QStringLiteral("Expressão de agregado não suportada: %1").arg(expression));
    TMemField* campo = FieldByName(m.captured(1));
    // Only Integer, Smallint, Float and Currency fields can be summed.
    if (!EhNumerico(campo->DataType()))
        throw ETabela(QStringLiteral("O campo '%1' não é numérico").arg(campo->FieldName()));
    auto a = std::make_unique<TMemAggregate>();
    a->FName = name;
    a->FExpression = expression;
    a->FField = campo->Index();
    FAggregates.push_back(std::move(a));
    // On an active table the new aggregate is filled at once from the current view; otherwise it
    // stays empty and its Value is invalid.
    if (Active()) {
        EnsureView();
        RecomputeAggregates();
    }
    return FAggregates.back().get();
}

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

void TMemTable::AggregateAdd(int row, int sign)
{
    for (auto& a : FAggregates) {
        // Null cells are skipped on both adding and removing, so the sum and FCount always cover
        // the same values. A positive sign adds the row's value, any other sign removes it, and
        // FCount moves by the sign itself.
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

void TMemTable::RecomputeAggregates()
{
    // A table without aggregates returns before EnsureView, so it never builds its view here.
    if (FAggregates.empty())
        return;
    EnsureView();
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    // The sums are rebuilt from zero over every row in FView; being exact, they equal any tally
    // kept by adding and removing rows one by one.
    for (int r : FView)
        AggregateAdd(r, +1);
}
