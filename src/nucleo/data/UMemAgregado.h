#pragma once
// Sum aggregates of an in-memory table (TMemTable, data/UMemTable.h), kept exact over the rows in
// view on every change.

#include "data/UExactSum.h"

#include <QString>
#include <QVariant>

class TMemTable;

// Sum aggregate over the rows in view, e.g. "sum(custototal)". Null when no non-null value is summed.
class TMemAggregate {
public:
    const QString& Name() const { return FName; }
    const QString& Expression() const { return FExpression; }
    QString DisplayFormat;
    QVariant Value() const; // double, or invalid when null
    QString DisplayText() const;

private:
    friend class TMemTable;
    QString FName;
    QString FExpression;
    int FField = -1;
    TExactSum FSum;
    qint64 FCount = 0; // non-null values in the sum
};
