#pragma once
// Item model over a TMemTable's view for a grid: one model row per row in view (plus the pending
// new row while the table is inserting), one model column per grid column. Edits typed into a
// cell put the table row into editing; the row is stored when the grid leaves it.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "common/UErros.h"
#include "data/UMemTable.h"

struct TGridColumn {
    QString FieldName;
    QString Title;       // the field's display label when empty
    int Width = -1;      // pixels; -1 leaves the grid's default
    bool ReadOnly = false;
    QColor Color;        // cell background; invalid for the grid's base colour
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool EllipsisButton = false; // an edit button in the current cell of this column
    bool Visible = true;
    // Looks at a text typed into a cell of the column before it is written, and may hold it back:
    // EConfirmacao for a value that goes in only once the user has said so, any other error to
    // refuse it. Values the program writes itself never pass here.
    std::function<void(const QString& texto)> ConfereDigitado;
};

// A typed value held back until the user confirms it; the message is the question to ask. The grid
// keeps the text in its cell and asks (see TDataGrid::ConfirmaEdicao).
class EConfirmacao : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// A mark on a row's indicator (a state the row is in that the table does not hold), with its tooltip.
struct TMarcaLinha {
    QString Simbolo;
    QColor Cor;
    QString Dica;
};

class TMemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TMemTableModel(TMemTable* table, const QString& name, QObject* parent = nullptr);

    TMemTable* Table() const { return FTable; }
    void SetColumns(const QList<TGridColumn>& columns);
    int ColumnCount() const { return int(FColumns.size()); }
    TGridColumn& Column(int index) { return FColumns[index]; }
    const TGridColumn& Column(int index) const { return FColumns[index]; }
    int ColumnOfField(const QString& fieldName) const;
    TMemField* FieldOfColumn(int column) const;
    // Tells views that a column's edit button was turned on or off. It is drawn in the current
    // cell only, so that cell is all there is to draw again.
    void ColumnChanged(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The model row of the table's current row; -1 when none.
    int CurrentRow() const;

    // Why the last setData wrote nothing (a text that does not read, a refused save of the row
    // being left); null when it was stored. A grid shows it and keeps the typed text in its cell.
    // Kept whole, so that its kind survives (a sign-in left on purpose is not shown again).
    std::exception_ptr FalhaEdicao() const { return FFalhaEdicao; }
    void LimpaErroEdicao() { FFalhaEdicao = nullptr; }
    // The user said yes to the text the last setData held back (EConfirmacao): written again to the
    // same cell, it goes in without the question.
    void ConfirmaDigitado() { FConfirmado = std::exchange(FAConfirmar, std::nullopt); }

    // Marks of the rows, asked for by stored row; nothing for a row without one. MarcasMudaram()
    // has the indicators drawn again.
    using TMarcas = std::function<std::optional<TMarcaLinha>(int storedRow)>;
    void DefineMarcas(TMarcas marcas) { FMarcas = std::move(marcas); }
    void MarcasMudaram();

signals:
    void CurrentRowChanged(int row);
    // The row indicators of rows first..last (view positions) are to be drawn again. Not
    // headerDataChanged: every view of the model, headers included, answers that with a full
    // layout and repaint, and the indicators change at every edit, save and move of the cursor.
    void IndicadoresMudaram(int first, int last);

private:
    void LinhaMudou(int linha); // every cell of the row at that view position
    QPointer<TMemTable> FTable; // cleared if the table goes first
    QList<TGridColumn> FColumns;
    QList<int> FFieldIndex; // per column, -1 when the field is missing
    std::exception_ptr FFalhaEdicao;
    TMarcas FMarcas;
    struct TDigitado {
        int Linha;
        int Coluna;
        QString Texto;
        bool operator==(const TDigitado&) const = default;
    };
    std::optional<TDigitado> FAConfirmar; // held back by the last setData
    std::optional<TDigitado> FConfirmado; // confirmed, for the next setData only

    // Stored row shown at a model row; -1 for the pending new row, -2 for none.
    int StoredRowAt(int modelRow) const;
    bool IsCurrentPending(int modelRow) const;
};
