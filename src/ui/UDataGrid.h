#pragma once
// Data grid over a TMemTableModel. It follows the table's current row and moves it: a row with
// pending changes is stored when the user leaves it (another row, or the focus leaving the grid),
// Esc drops the pending changes, Down on the last row or Insert asks the table for a new row (which
// the table's own events may refuse). Owners hook keys, title clicks and the ellipsis button of a
// column through the On... callbacks; an error raised by them or by the table is shown to the user.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class TMemTableModel;
struct TGridColumn;

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);
    ~TDataGrid() override;

    void SetModel(TMemTableModel* model);
    TMemTableModel* Model() const { return FModel; }
    // Column of the current cell (the grid's selected column).
    int SelectedIndex() const;
    TGridColumn* SelectedColumn() const;
    void SetColumnWidths();

    bool ReadOnly = false;
    // Key handler run before the grid's own keys; setting key to 0 swallows the key.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(int column)> OnTitleClick;
    std::function<void()> OnEditButtonClick;

    // The rectangle of the ellipsis button in a cell's rectangle.
    static QRect EllipsisRect(const QRect& cell);
    void ClickEditButton();
    // Writes what is typed in an open cell editor into the table and closes the editor.
    void ConfirmaEdicao();
    void RegistraEditor(QWidget* editor) { FEditor = editor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TMemTableModel* FModel = nullptr;
    bool FSincronizando = false;
    QPointer<QWidget> FEditor;
    QMetaObject::Connection FFoco;

    void FocoMudou(QWidget* antes, QWidget* agora);

    void SincronizaComTabela();
};

// Draws the ellipsis button of a column on the current row and opens editors that follow the
// field's alignment.
class TDataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDataGridDelegate(TDataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    // Only what the user typed is written: an editor opened and left untouched changes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDataGrid* FGrid;
    bool TemBotao(const QModelIndex& index) const;
};
