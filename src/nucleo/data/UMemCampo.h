#pragma once
// Fields of an in-memory table (TMemTable, data/UMemTable.h): the field types and TMemField, which
// reads and writes a field's value in the current row or in any stored row.

#include <QDateTime>
#include <QString>
#include <QVariant>

enum class TFieldType { Integer, Smallint, Float, Currency, Boolean, String, DateTime };

class TMemTable;

// A field of a table. Reading and writing act on the current row: the pending values while the
// table is in edit or insert, the stored row otherwise.
class TMemField {
public:
    const QString& FieldName() const { return FName; }
    TFieldType DataType() const { return FType; }
    int Size() const { return FSize; }
    int Index() const { return FIndex; }
    TMemTable& Table() const { return *FTable; }

    QString DisplayLabel;  // grid title; the field name when empty
    QString DisplayFormat; // FormatFloat picture for numbers, empty for the general format
    bool Visible = true;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    QString DisplayName() const { return DisplayLabel.isEmpty() ? FName : DisplayLabel; }

    bool IsNull() const;
    int AsInteger() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QString AsString() const;      // plain text: regional general format for numbers
    QDateTime AsDateTime() const;
    QVariant Value() const;        // invalid QVariant when null

    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value) { SetAsFloat(value); }
    void SetAsBoolean(bool value);
    void SetAsString(const QString& value); // converts with the regional settings for non-text fields
    void SetAsDateTime(const QDateTime& value);
    void SetValue(const QVariant& value);   // invalid QVariant clears
    void Clear();

    QString DisplayText() const; // as shown in a grid: DisplayFormat applied
    QString Text() const { return AsString(); } // as edited
    void SetText(const QString& text); // as typed: blank text clears the field

    // The same, for any stored row (not the pending values).
    bool IsNullAt(int row) const;
    QVariant ValueAt(int row) const;
    double FloatAt(int row) const;   // 0 when null
    qint64 IntegerAt(int row) const; // 0 when null; date-times as their key
    QString StringAt(int row) const;
    QString DisplayTextAt(int row) const;

private:
    friend class TMemTable;
    TMemTable* FTable = nullptr;
    QString FName;
    TFieldType FType = TFieldType::Integer;
    int FSize = 0;
    int FIndex = 0;
    bool FReadOnly = false;

    void CheckWritable() const;
    void CheckRange(qint64 value) const;
    void CheckRange(double value) const;
    QString FormatText(const QVariant& v, bool display) const;
};
