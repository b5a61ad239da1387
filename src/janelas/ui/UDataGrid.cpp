#include "ui/UDataGrid.h"

#include "common/UErros.h"
#include "common/UDialogos.h"
#include "common/USom.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

bool TeclaDeComando(const QKeyEvent* evento)
{
    // The view itself never types a modified key.
    const Qt::KeyboardModifiers m = evento->modifiers();
    return (m & Qt::AltModifier) && !(m & Qt::ControlModifier) && !evento->text().isEmpty()
        && evento->text().at(0).isPrint();
}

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
    FFoco = connect(qApp, &QApplication::focusChanged, this, &TDataGrid::FocoMudou);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The titles take no focus: what is typed in an open cell is stored before the rows move.
        if (OnTitleClick)
            ExecutaProtegido([&] {
                ConfirmaEdicao();
                OnTitleClick(section);
            });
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
    connect(model, &TMemTableModel::CurrentRowChanged, this, [this] { SincronizaComTabela(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { SincronizaComTabela(); });
    connect(model, &TMemTableModel::IndicadoresMudaram, this, [this](int first, int last) {
        QHeaderView* h = verticalHeader();
        const int topo = h->sectionViewportPosition(first);
        const int base = h->sectionViewportPosition(last) + h->sectionSize(last);
        h->viewport()->update(0, topo, h->viewport()->width(), base - topo);
    });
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
        if (col.Width > 0)
            setColumnWidth(c, col.Width);
    }
}

int TDataGrid::SelectedIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : ColunaDoUsuario();
}

int TDataGrid::ColunaDoUsuario() const
{
    if (FModel && FColuna >= 0 && FColuna < FModel->ColumnCount() && !isColumnHidden(FColuna))
        return FColuna;
    return qMax(0, horizontalHeader()->logicalIndexAt(0));
}

TGridColumn* TDataGrid::SelectedColumn() const
{
    if (!FModel || FModel->ColumnCount() == 0)
        return nullptr;
    const int c = SelectedIndex();
    return c >= 0 && c < FModel->ColumnCount() ? &FModel->Column(c) : nullptr;
}

void TDataGrid::SincronizaComTabela()
{
    if (!FModel)
        return;
    const int linha = FModel->CurrentRow();
    // A search, a sort or a row moved by its own save resets the model and with it the view's
    // current cell: the user's column is the one to come back to, not the first.
    const int coluna = currentIndex().isValid() ? currentIndex().column() : ColunaDoUsuario();
    FSincronizando = true;
    if (linha >= 0 && linha < FModel->rowCount()) {
        const QModelIndex alvo = FModel->index(linha, coluna);
        if (currentIndex() != alvo)
            selectionModel()->setCurrentIndex(alvo, QItemSelectionModel::ClearAndSelect);
        if (updatesEnabled())
            scrollTo(alvo);
    } else if (selectionModel()) {
        selectionModel()->clearCurrentIndex();
    }
    FSincronizando = false;
}

void TDataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    FRecusou = false;
    // Commits and closes the editor of the cell being left (through commitData and closeEditor).
    QTableView::currentChanged(current, previous);
    if (FRecusou) {
        FRecusou = false;
        // The text typed in the cell being left could not be stored: the user stays there, with it.
        FSincronizando = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        FSincronizando = false;
        return;
    }
    if (current.isValid())
        FColuna = current.column();
    if (FSincronizando || !FModel || !current.isValid())
        return;
    TMemTable* tabela = FModel->Table();
    if (current.row() == FModel->CurrentRow())
        return;
    // The user moved to another row: the table follows, storing the row being left. When that
    // fails the grid goes back to the row that is still being edited, once the view has settled.
    try {
        tabela->SetRecNo(current.row() + 1);
    } catch (const std::exception&) {
        QTimer::singleShot(0, this, [this, falha = std::current_exception()] {
            SincronizaComTabela();
            MostraFalha(falha);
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
    // A command key reaching the grid from an open cell editor (F3, say) acts on the table: what
    // is typed in the cell goes in first, or the command waits for the user to correct it.
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F35 && EditorAberto()) {
        if (!ExecutaProtegido([&] { ConfirmaEdicao(); })) {
            event->accept();
            return;
        }
    }
    if (OnKeyDown) {
        const bool ok = ExecutaProtegido([&] { OnKeyDown(tecla, event->modifiers()); });
        if (!ok || tecla == 0) {
            event->accept();
            return;
        }
    }
    // A key typed on a cell that cannot be edited changes nothing (Qt would search the rows for
    // it and make another one current); the tone tells the user it went nowhere.
    const QString texto = event->text();
    const bool digitou = !texto.isEmpty() && texto.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (digitou && state() != QAbstractItemView::EditingState
        && !(currentIndex().isValid() && (FModel->flags(currentIndex()) & Qt::ItemIsEditable))) {
        // One tone for a burst of keys (a scanner's whole code), not one per key.
        if (!FUltimoBipe.isValid() || FUltimoBipe.elapsed() > 400)
            BipeRecusa();
        FUltimoBipe.start();
        event->accept();
        return;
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

template <typename F> void TDataGrid::MudaFoco(F&& padrao)
{
    // Qt 6.4 repaints the whole grid and its viewport when the grid gains or loses the focus, and
    // the grid loses and regains it around every cell editor: at each item saved, ~100 cells laid
    // out again while the save waits for the server. What the focus changes is drawn on the current
    // cell (its focus frame), on the selected cells (active or inactive highlight) and on the frame.
    // The updates Qt asks for are left out (the attribute, unlike setUpdatesEnabled, asks for no
    // repaint of its own when it is put back), and those parts are asked for instead.
    const bool grade = !testAttribute(Qt::WA_UpdatesDisabled);
    const bool area = !viewport()->testAttribute(Qt::WA_UpdatesDisabled);
    {
        struct TSemPintura {
            QWidget* W;
            bool Liga;
            TSemPintura(QWidget* w, bool liga)
                : W(w)
                , Liga(liga)
            {
                if (Liga)
                    W->setAttribute(Qt::WA_UpdatesDisabled, true);
            }
            ~TSemPintura()
            {
                if (Liga)
                    W->setAttribute(Qt::WA_UpdatesDisabled, false);
            }
        } semGrade(this, grade), semArea(viewport(), area);
        padrao();
    }
    if (!grade || !area)
        return;
    const QRect dentro = rect().adjusted(frameWidth(), frameWidth(), -frameWidth(), -frameWidth());
    if (frameWidth() > 0)
        update(QRegion(rect()).subtracted(dentro));
    if (currentIndex().isValid())
        update(currentIndex());
    if (selectionModel())
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            update(i);
}

void TDataGrid::focusInEvent(QFocusEvent* event)
{
    MudaFoco([&] { QTableView::focusInEvent(event); });
}

void TDataGrid::focusOutEvent(QFocusEvent* event)
{
    MudaFoco([&] { QTableView::focusOutEvent(event); });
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
    if (agora->window() != window() || (agora->windowFlags() & Qt::Popup))
        return;
    TMemTable* tabela = FModel->Table();
    if (tabela->Active() && tabela->IsEditing())
        ExecutaProtegido([&] { tabela->CheckBrowseMode(); });
}

void TDataGrid::keyboardSearch(const QString& search)
{
    // No type-ahead: a digit typed on a read-only cell would make another item current.
    Q_UNUSED(search);
}

bool TDataGrid::EhEditorAberto(QWidget* editor) const
{
    // A commit or close the delegate queued (Enter) can arrive after the editor was closed by the
    // next key (an arrow typed before the event loop turned): that editor is no longer this view's.
    return editor && editor == FEditor && state() == QAbstractItemView::EditingState;
}

QWidget* TDataGrid::EditorAberto() const
{
    return EhEditorAberto(FEditor) ? FEditor.data() : nullptr;
}

void TDataGrid::commitData(QWidget* editor)
{
    // The question's window takes the focus from the editor, whose focus-out would commit and close
    // it again in the middle of the question.
    if (!EhEditorAberto(editor) || FPerguntando)
        return;
    FEditorRecusado = nullptr;
    if (FModel)
        FModel->LimpaErroEdicao();
    QTableView::commitData(editor);
    if (FModel && FModel->FalhaEdicao()) {
        FEditorRecusado = editor;
        FFalhaRecusa = FModel->FalhaEdicao();
    }
}

void TDataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!EhEditorAberto(editor) || FPerguntando)
        return;
    if (editor == FEditorRecusado) {
        FEditorRecusado = nullptr;
        if (hint != QAbstractItemDelegate::RevertModelCache) {
            // The table refused the text: the editor stays open with it, for the user to correct.
            FRecusou = true;
            MostraRecusa(editor, FFalhaRecusa);
            return;
        }
    }
    FEditor = nullptr;
    FAreaEditorFechado = editor->geometry();
    QTableView::closeEditor(editor, hint);
}

void TDataGrid::scrollContentsBy(int dx, int dy)
{
    // A hidden editor leaves its area to be drawn again, and while such an area waits Qt cannot
    // scroll the cells by moving their pixels: the step to the next row, the usual way to leave an
    // edited cell, would paint every cell in view. Drawing that area first keeps the scroll a copy.
    if (!FAreaEditorFechado.isNull() && viewport()->isVisible())
        viewport()->repaint(FAreaEditorFechado);
    FAreaEditorFechado = QRect();
    QTableView::scrollContentsBy(dx, dy);
}

bool TDataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint)
        FAreaEditorFechado = QRect();
    // A cell editor shown or hidden asks its parent, the viewport, for a layout. The scroll area
    // answers by placing and raising its bars again, which repaints both of them whole at every
    // edit; the viewport has nothing of its own to lay out.
    if (event->type() == QEvent::LayoutRequest)
        return true;
    return QTableView::viewportEvent(event);
}

void TDataGrid::MostraRecusa(QWidget* editor, std::exception_ptr falha)
{
    if (FAvisoAgendado)
        return;
    FAvisoAgendado = true;
    QTimer::singleShot(0, this, [this, alvo = QPointer<QWidget>(editor), falha] {
        FAvisoAgendado = false;
        // The key or click that tried to leave the cell may have selected another one.
        if (currentIndex().isValid())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        if (PerguntaDe(falha)) {
            // Asked now that the view has settled, with the text still in its cell: "Sim" writes
            // it and closes the cell (the user is left on it, to see what went in).
            if (alvo && alvo == EditorAberto())
                ExecutaProtegido([this] { ConfirmaEdicao(); });
            return;
        }
        MostraFalha(falha);
        if (alvo && EhEditorAberto(alvo))
            alvo->setFocus();
    });
}

std::optional<QString> TDataGrid::PerguntaDe(std::exception_ptr falha)
{
    try {
        if (falha)
            std::rethrow_exception(falha);
    } catch (const EConfirmacao& e) {
        return e.Mensagem();
    } catch (...) {
    }
    return std::nullopt;
}

void TDataGrid::ConfirmaEdicao()
{
    QWidget* editor = EditorAberto();
    if (!editor)
        return;
    commitData(editor);
    // A value held back for the user's word is asked about here, outside the view's own commit
    // (a window opened inside it would take the focus from the editor being committed).
    if (FEditorRecusado == editor) {
        if (const std::optional<QString> pergunta = PerguntaDe(FFalhaRecusa)) {
            FEditorRecusado = nullptr;
            const bool sim = [&] {
                FPerguntando = true;
                const auto fim = qScopeGuard([this] { FPerguntando = false; });
                return Pergunta(*pergunta);
            }();
            // An editor gone meanwhile (the table reset under the question) has nothing left to
            // write: what waited on it stops, as for "Não".
            if (!sim || !EhEditorAberto(editor)) {
                if (EhEditorAberto(editor))
                    editor->setFocus();
                throw EAbandonada(*pergunta);
            }
            FModel->ConfirmaDigitado();
            commitData(editor);
        }
    }
    if (FEditorRecusado == editor) {
        FEditorRecusado = nullptr;
        editor->setFocus();
        std::rethrow_exception(FFalhaRecusa);
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QRect TDataGrid::EllipsisRect(const QRect& cell)
{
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
    return m && index.column() < m->ColumnCount() && m->Column(index.column()).EllipsisButton
        && index.row() == m->CurrentRow();
}

void TDataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opcao(option);
    initStyleOption(&opcao, index);
    if (opcao.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // What the style draws for a cell of text alone: its background, the text within the focus
    // frame's margin, and the focus frame.
    const QWidget* widget = option.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(opcao.rect);
    estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &opcao, painter, widget);
    QPalette::ColorGroup grupo = (opcao.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (grupo == QPalette::Normal && !(opcao.state & QStyle::State_Active))
        grupo = QPalette::Inactive;
    const bool selecionada = opcao.state & QStyle::State_Selected;
    const bool botao = TemBotao(index);
    // The cell's number is drawn in what the button leaves free, so the current item's quantity
    // stays readable beside it.
    const QRect rBotao = botao ? TDataGrid::EllipsisRect(opcao.rect) : QRect();
    QRect area = opcao.rect;
    if (botao)
        area.setRight(rBotao.left() - 1);
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    area.adjust(margem, 0, -margem, 0);
    if (!opcao.text.isEmpty() && area.width() > 0) {
        painter->setFont(opcao.font);
        painter->setPen(opcao.palette.color(grupo, selecionada ? QPalette::HighlightedText : QPalette::Text));
        const QStaticText& texto = TextoPronto(opcao.text, opcao.font, area.width(), opcao.textElideMode);
        const QSizeF tamanho = texto.size();
        const Qt::Alignment alinhamento = QStyle::visualAlignment(opcao.direction, opcao.displayAlignment);
        QPointF canto(area.x(), area.y());
        if (alinhamento & Qt::AlignRight)
            canto.rx() += area.width() - tamanho.width();
        else if (alinhamento & Qt::AlignHCenter)
            canto.rx() += (area.width() - tamanho.width()) / 2;
        // Across in fractions of a pixel, down in whole pixels, as the style places a cell's text.
        const int altura = int(tamanho.height());
        if (alinhamento & Qt::AlignBottom)
            canto.ry() += area.height() - altura;
        else if (alinhamento & Qt::AlignVCenter)
            canto.ry() += (area.height() - altura) / 2;
        painter->drawStaticText(canto, texto);
    }
    if (botao) {
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->setBrush(option.palette.color(QPalette::Button));
        painter->drawRect(rBotao.adjusted(0, 0, -1, -1));
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(rBotao, Qt::AlignCenter, QStringLiteral("…"));
    }
    if (opcao.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect foco;
        foco.QStyleOption::operator=(opcao);
        foco.rect = opcao.rect;
        foco.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        foco.backgroundColor = opcao.palette.color(grupo, selecionada ? QPalette::Highlight : QPalette::Window);
        estilo->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, painter, widget);
    }
    painter->restore();
}

const QStaticText& TDataGridDelegate::TextoPronto(const QString& texto, const QFont& fonte, int largura,
    Qt::TextElideMode modo) const
{
    TChaveTexto chave { texto, fonte, largura, modo };
    if (const auto it = FTextos.constFind(chave); it != FTextos.constEnd())
        return *it;
    // Bounded by far more than a screen's cells; starting over costs one layout a cell.
    if (FTextos.size() >= 4096)
        FTextos.clear();
    QStaticText pronto(QFontMetrics(fonte).elidedText(texto, modo, largura));
    pronto.setTextFormat(Qt::PlainText);
    pronto.prepare(QTransform(), fonte);
    return *FTextos.insert(std::move(chave), std::move(pronto));
}

QWidget* TDataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    FGrid->RegistraEditor(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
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
        if (TDataGrid::EllipsisRect(option.rect).contains(me->position().toPoint())) {
            FGrid->ClickEditButton();
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TDataGridDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // A command's key that claimed no command types nothing in the cell either.
    if (event->type() == QEvent::KeyPress && TeclaDeComando(static_cast<QKeyEvent*>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(editor, event);
}

void TDataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // What the user has typed in an open editor is theirs: a repaint of the row (its editing state
    // changing, a text the table refused) does not put the stored value back over it.
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->isModified())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void TDataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !edit->isModified())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}
