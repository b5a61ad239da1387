/*
 * Shows a TMemTable through its model and keeps the view's current cell and the table's current
 * row in step both ways: changes on the table's side move the view, and the user's moves call
 * SetRecNo. Keys, focus changes and the delegate's ellipsis clicks are routed to the table or to
 * the owner's callbacks, each run through ExecutaProtegido. The delegate records each editor it
 * opens, so ConfirmaEdicao can commit it later.
 */
#include "ui/UDataGrid.h"

#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setItemDelegate(new TDataGridDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(18);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Kept so the destructor can drop this connection before QWidget's destructor hands the focus
    // away.
    FFoco = connect(qApp, &QApplication::focusChanged, this, &TDataGrid::FocoMudou);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick)
            ExecutaProtegido([&] { OnTitleClick(section); });
    });
}

TDataGrid::~TDataGrid()
{
    // QWidget's own destructor hands the focus away, and the application announces that while this
    // object is no longer a grid; Qt drops the connection only later, in QObject's destructor.
    disconnect(FFoco);
}

void TDataGrid::SetModel(TMemTableModel* model)
{
    FModel = model;
    setModel(model);
    // Both signals re-place the view on the table's row: a move made in code and a full reload.
    connect(model, &TMemTableModel::CurrentRowChanged, this, [this] { SincronizaComTabela(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { SincronizaComTabela(); });
    SetColumnWidths();
    SincronizaComTabela();
}

void TDataGrid::SetColumnWidths()
{
    if (!FModel)
        return;
    for (int c = 0; c < FModel->ColumnCount(); ++c) {
        const TGridColumn& col = FModel->Column(c);
        setColumnHidden(c, !col.Visible);
        // A width of 0 or less keeps the width Qt gives the column.
        if (col.Width > 0)
            setColumnWidth(c, col.Width);
    }
}

int TDataGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    // With no current cell, the column shown leftmost is taken; when no column is under x = 0,
    // logicalIndexAt gives -1 and this becomes 0.
    return i.isValid() ? i.column() : qMax(0, horizontalHeader()->logicalIndexAt(0));
}

TGridColumn* TDataGrid::SelectedColumn() const
{
    if (!FModel || FModel->ColumnCount() == 0)
        return nullptr;
    const int c = SelectedIndex();
    // Guards against a current index beyond the model's columns.
    return c >= 0 && c < FModel->ColumnCount() ? &FModel->Column(c) : nullptr;
}

void TDataGrid::SincronizaComTabela()
{
    if (!FModel)
        return;
    const int linha = FModel->CurrentRow();
    const int coluna = currentIndex().isValid() ? currentIndex().column() : 0;
    // Stops currentChanged, which the moves below trigger, from writing the view's row back into
    // the table.
    FSincronizando = true;
    if (linha >= 0 && linha < FModel->rowCount()) {
        const QModelIndex alvo = FModel->index(linha, coluna);
        // The column is kept from the current cell, so a row change does not send the user back to
        // the first column.
        if (currentIndex() != alvo)
            selectionModel()->setCurrentIndex(alvo, QItemSelectionModel::ClearAndSelect);
        // A view with updates held off is not scrolled.
        if (updatesEnabled())
            scrollTo(alvo);
    } else if (selectionModel()) {
        // No valid row (an empty table, for example): no cell stays current.
        selectionModel()->clearCurrentIndex();
    }
    FSincronizando = false;
}

void TDataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (FSincronizando || !FModel || !current.isValid())
        return;
    TMemTable* tabela = FModel->Table();
    // A move within the same row (another column) needs nothing from the table.
    if (current.row() == FModel->CurrentRow())
        return;
    // The user moved to another row: the table follows, storing the row being left. When that
    // fails the grid goes back to the row that is still being edited, once the view has settled.
    try {
        // Records count from 1: view row 0 is record 1.
        tabela->SetRecNo(current.row() + 1);
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDe(e);
        // Deferred so the view finishes its own change of cell before being sent back and the
        // error shown.
        QTimer::singleShot(0, this, [this, mensagem] {
            SincronizaComTabela();
            MostraErro(EZelvo(mensagem));
        });
    }
}

void TDataGrid::keyPressEvent(QKeyEvent* event)
{
    if (!FModel) {
        QTableView::keyPressEvent(event);
        return;
    }
    int tecla = event->key();
    if (OnKeyDown) {
        const bool ok = ExecutaProtegido([&] { OnKeyDown(tecla, event->modifiers()); });
        // A handler that raised an error, or that set the key to 0, swallows the key.
        if (!ok || tecla == 0) {
            event->accept();
            return;
        }
    }
    TMemTable* tabela = FModel->Table();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (tecla) {
    case Qt::Key_Escape:
        if (tabela->IsEditing()) {
            ExecutaProtegido([&] { tabela->Cancel(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Down on the last row adds a row, but not while a new row is being inserted, so held Down
        // keys do not stack empty rows.
        if (!ReadOnly && !ctrl && tabela->Active() && FModel->CurrentRow() == FModel->rowCount() - 1
            && tabela->State() != TTableState::Insert) {
            ExecutaProtegido([&] { tabela->Append(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (!ReadOnly && tabela->Active()) {
            ExecutaProtegido([&] { tabela->Insert(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter works as a click on the current column's ellipsis button.
        if (ctrl) {
            ClickEditButton();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void TDataGrid::ClickEditButton()
{
    const TGridColumn* col = SelectedColumn();
    if (col && col->EllipsisButton && OnEditButtonClick)
        ExecutaProtegido([&] { OnEditButtonClick(); });
}

void TDataGrid::FocoMudou(QWidget* antes, QWidget* agora)
{
    // The row is stored when the focus goes from the grid (or its cell editor) to another control of
    // the same window; not when a popup, a dialog or another window takes it. By now an open cell
    // editor has already handed its text to the table.
    if (!FModel || !antes || !agora || agora == this || isAncestorOf(agora))
        return;
    if (antes != this && !isAncestorOf(antes))
        return;
    // Focus moving to another window or a popup leaves the row in edit.
    if (agora->window() != window() || (agora->windowFlags() & Qt::Popup))
        return;
    TMemTable* tabela = FModel->Table();
    if (tabela->Active() && tabela->IsEditing())
        ExecutaProtegido([&] { tabela->CheckBrowseMode(); });
}

void TDataGrid::ConfirmaEdicao()
{
    if (!FEditor)
        return;
    QWidget* editor = FEditor;
    // Cleared before committing, so the same editor is committed and closed at most once even if
    // this is reached again meanwhile.
    FEditor = nullptr;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QRect TDataGrid::EllipsisRect(const QRect& cell)
{
    // The button is square up to 22 px: a cell QRect(0, 0, 100, 20) gives width 20 and QRect(80,
    // 1, 19, 18), inside the cell's border.
    const int largura = qMin(cell.height(), 22);
    return QRect(cell.right() - largura + 1, cell.top() + 1, largura - 1, cell.height() - 2);
}

// ================================================================================================

TDataGridDelegate::TDataGridDelegate(TDataGrid* grid)
    : QStyledItemDelegate(grid)
    , FGrid(grid)
{
}

bool TDataGridDelegate::TemBotao(const QModelIndex& index) const
{
    const TMemTableModel* m = FGrid->Model();
    // Only the current row of a column with EllipsisButton set shows the button.
    return m && index.column() < m->ColumnCount() && m->Column(index.column()).EllipsisButton
        && index.row() == m->CurrentRow();
}

void TDataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!TemBotao(index))
        return;
    const QRect r = TDataGrid::EllipsisRect(option.rect);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Button));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->drawText(r, Qt::AlignCenter, QStringLiteral("…"));
    painter->restore();
}

QWidget* TDataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // Recorded so that ConfirmaEdicao can later commit this editor.
    FGrid->RegistraEditor(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Line editors take the alignment the model gives the cell, so typed text sits where the
        // shown value did.
        edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        edit->setFrame(false);
    }
    return w;
}

bool TDataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress && TemBotao(index)) {
        auto* me = static_cast<QMouseEvent*>(event);
        // A press on the button runs its click and is consumed, so no editor opens for that press.
        if (TDataGrid::EllipsisRect(option.rect).contains(me->position().toPoint())) {
            FGrid->ClickEditButton();
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void TDataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // An untouched line edit writes nothing, so the table is not put into edit by a cell merely
    // opened.
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !edit->isModified())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}
