/*
 * Shows the current item's variation lines as a grid of sizes by colours, with one more row and
 * one more column that hold totals. TModeloMatriz reads its cells from the line table (FVariacao)
 * and writes them back through that table's Edit and Post. TGradeMatriz decides when an open cell
 * is stored and where the cursor goes next. TDelegadoMatriz creates the line editors, hands them
 * to the grid, and sends their keys to it first. Typed text reaches the table only through
 * TGradeMatriz::GravaEditor, because the delegate's setModelData writes nothing. A refused or
 * questioned text is kept in its editor and dealt with after the view's own cell change has
 * finished.
 */
#include "count/UGradeMatriz.h"

#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/URegional.h"
#include "common/USom.h"
#include "count/UQuantidadeDigitada.h"
#include "data/UExactSum.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Background of a cell whose size and colour pair has no line; such a cell also gets a tooltip and
// cannot be edited.
const QColor kSemLinha(214, 214, 214);
// Background of the totals row and column, whose text is also bold.
const QColor kTotal(240, 240, 240);

} // namespace

TModeloMatriz::TModeloMatriz(TMemTable* variacao, QObject* parent)
    : QAbstractTableModel(parent)
    , FVariacao(variacao)
{
}

void TModeloMatriz::Monta()
{
    beginResetModel();
    // Only the master table's current row range is read, so the grid follows whichever item the
    // master is on; an inactive or missing table gives an empty matrix, which makes both counts 0.
    FMatriz = FVariacao && FVariacao->Active() ? MontaMatriz(*FVariacao, FVariacao->MasterRangeRows()) : TMatrizVariacoes{};
    endResetModel();
}

void TModeloMatriz::Limpa()
{
    beginResetModel();
    FMatriz = TMatrizVariacoes{};
    endResetModel();
}

void TModeloMatriz::ValoresMudaram()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TModeloMatriz::rowCount(const QModelIndex& parent) const
{
    // One row more than there are sizes: the last row holds the total of each colour.
    return parent.isValid() || FMatriz.Vazia() ? 0 : int(FMatriz.Linhas.size()) + 1;
}

int TModeloMatriz::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || FMatriz.Vazia() ? 0 : int(FMatriz.Colunas.size()) + 1;
}

bool TModeloMatriz::EhTotal(const QModelIndex& index) const
{
    // With 2 sizes and 3 colours the model is 3 by 4; row 2 and column 3 are totals, and cell
    // (2,3) is the item's grand total.
    return index.isValid() && (index.row() == FMatriz.Linhas.size() || index.column() == FMatriz.Colunas.size());
}

int TModeloMatriz::LinhaDaCelula(const QModelIndex& index) const
{
    if (!index.isValid() || EhTotal(index) || index.row() >= FMatriz.Linhas.size()
        || index.column() >= FMatriz.Colunas.size())
        return -1;
    // FMatriz.Linha may itself give a negative value for a pair with no line; TotalTexto skips
    // such values in the same way.
    return FMatriz.Linha(index.row(), index.column());
}

double TModeloMatriz::Quantidade(int linha) const
{
    return FVariacao->FieldByName(QStringLiteral("quantidade"))->FloatAt(linha);
}

QString TModeloMatriz::TotalTexto(int linha, int coluna) const
{
    const TMemField* quantidade = FVariacao->FieldByName(QStringLiteral("quantidade"));
    TExactSum soma;
    // Sums only the cells the filters allow, skipping missing lines and null quantities. With
    // linha=0 and coluna=-1, the cells of the first size in every colour are summed.
    for (int l = 0; l < FMatriz.Linhas.size(); ++l) {
        if (linha >= 0 && l != linha)
            continue;
        for (int c = 0; c < FMatriz.Colunas.size(); ++c) {
            if (coluna >= 0 && c != coluna)
                continue;
            const int r = FMatriz.Linha(l, c);
            if (r >= 0 && !quantidade->IsNullAt(r))
                soma.Add(quantidade->FloatAt(r));
        }
    }
    // An exact sum keeps a total such as 0.1+0.2 from showing rounding noise.
    return FloatToStr(soma.Value());
}

QVariant TModeloMatriz::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FVariacao || FMatriz.Vazia())
        return QVariant();
    const bool total = EhTotal(index);
    const int linha = LinhaDaCelula(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (total) {
            // The totals row passes -1 as its size and the totals column passes -1 as its colour,
            // so the corner cell (-1,-1) sums everything.
            const int l = index.row() < FMatriz.Linhas.size() ? index.row() : -1;
            const int c = index.column() < FMatriz.Colunas.size() ? index.column() : -1;
            return TotalTexto(l, c);
        }
        if (linha < 0)
            return QVariant();
        {
            const TMemField* quantidade = FVariacao->FieldByName(QStringLiteral("quantidade"));
            // The editor starts from the stored text, while the cell shows the field's display
            // format.
            return role == Qt::EditRole ? quantidade->StringAt(linha) : quantidade->DisplayTextAt(linha);
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (total)
            return kTotal;
        if (linha < 0)
            return kSemLinha;
        return QVariant();
    case Qt::FontRole:
        if (total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (!total && linha < 0)
            return QStringLiteral("O item não tem %1 em %2").arg(FMatriz.Linhas.at(index.row()), FMatriz.Colunas.at(index.column()));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TModeloMatriz::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        const QStringList& nomes = orientation == Qt::Horizontal ? FMatriz.Colunas : FMatriz.Linhas;
        // This is tested before the range check, because the totals section lies one past the last
        // name.
        if (section == nomes.size())
            return QStringLiteral("Total");
        if (section < 0 || section > nomes.size())
            return QVariant();
        // An item whose lines name no colour is counted by size alone.
        if (orientation == Qt::Horizontal && nomes.at(section).isEmpty())
            return QStringLiteral("Quantidade");
        return nomes.at(section);
    }
    if (role == Qt::FontRole) {
        const qsizetype n = orientation == Qt::Horizontal ? FMatriz.Colunas.size() : FMatriz.Linhas.size();
        if (section == n) {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(orientation == Qt::Horizontal ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
}

Qt::ItemFlags TModeloMatriz::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Totals and grey cells are selectable, so the cursor can rest on them, but they never open an
    // editor.
    if (LinhaDaCelula(index) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

void TModeloMatriz::GravaLinha(int linha, const std::function<void()>& escreve)
{
    TMemTable* t = FVariacao;
    // The line may be one a search keeps out of view; it is reached all the same.
    TFiltroSuspenso suspenso(t, !t->RowPassesFilter(linha));
    // Any edit already open on the table is settled before the cursor moves to another row.
    t->CheckBrowseMode();
    if (!t->GotoRow(linha))
        throw EZelvo(QStringLiteral("A linha da variação não está mais na tabela."));
    try {
        t->Edit();
        escreve();
        t->Post();
    } catch (...) {
        if (t->IsEditing())
            t->Cancel();
        throw;
    }
}

void TModeloMatriz::Grava(const QModelIndex& index, const QString& texto, bool confirmado)
{
    const int linha = LinhaDaCelula(index);
    if (linha < 0)
        return;
    if (!confirmado)
        ConfereQuantidadeDigitada(texto);
    GravaLinha(linha, [&] { FVariacao->FieldByName(QStringLiteral("quantidade"))->SetText(texto); });
    // Every cell is signalled, not only the edited one, because a change moves its size total, its
    // colour total and the grand total.
    ValoresMudaram();
}

void TModeloMatriz::Soma(const QModelIndex& index, double quantidade)
{
    const int linha = LinhaDaCelula(index);
    if (linha < 0)
        return;
    // A scan adds to what is stored now: a stored 3 and a read of 12 give 15.
    const double novo = Quantidade(linha) + quantidade;
    GravaLinha(linha, [&] { FVariacao->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(novo); });
    ValoresMudaram();
}

// ================================================================================================

TGradeMatriz::TGradeMatriz(QWidget* parent)
    : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With AnyKeyPressed, typing a digit on a cell opens its editor with that digit in it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setItemDelegate(new TDelegadoMatriz(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(true);
    verticalHeader()->setHighlightSections(true);
}

TGradeMatriz::~TGradeMatriz() = default;

void TGradeMatriz::SetModelo(TModeloMatriz* modelo)
{
    FModelo = modelo;
    setModel(modelo);
    connect(modelo, &QAbstractItemModel::modelReset, this, [this] {
        // Sizes and colours are read at a glance: wide enough for their names and a large count.
        resizeColumnsToContents();
        for (int c = 0; c < FModelo->columnCount(); ++c)
            setColumnWidth(c, qBound(84, columnWidth(c) + 16, 220));
    });
}

void TGradeMatriz::FocaPrimeiraCelula()
{
    if (!FModelo || FModelo->rowCount() == 0)
        return;
    QModelIndex alvo = FModelo->index(0, 0);
    // If the first cell is grey, the cursor goes to the next cell that has a line. When no cell
    // has a line, focus is still taken but no cell is made current.
    if (FModelo->LinhaDaCelula(alvo) < 0)
        alvo = ProximaCelula(alvo);
    setFocus();
    if (alvo.isValid())
        setCurrentIndex(alvo);
}

QModelIndex TGradeMatriz::ProximaCelula(const QModelIndex& de) const
{
    if (!FModelo || !de.isValid())
        return {};
    const int linhas = int(FModelo->Matriz().Linhas.size());
    const int colunas = int(FModelo->Matriz().Colunas.size());
    // Cells are numbered along each size in turn. From the totals column the search starts at the
    // end of that size: with 3 colours, (1,3) gives position 5, so the next cell tried is (2,0).
    int posicao = de.row() * colunas + de.column();
    if (de.column() >= colunas)
        posicao = (de.row() + 1) * colunas - 1;
    // The loop stops before the totals row, so from the last line, or from the totals row, the
    // result is an invalid index.
    for (++posicao; posicao < linhas * colunas; ++posicao) {
        const QModelIndex i = FModelo->index(posicao / colunas, posicao % colunas);
        if (FModelo->LinhaDaCelula(i) >= 0)
            return i;
    }
    return {};
}

QLineEdit* TGradeMatriz::EditorAberto() const
{
    // An editor left behind after the view has stopped editing is not counted as open.
    return FEditor && state() == QAbstractItemView::EditingState ? FEditor.data() : nullptr;
}

void TGradeMatriz::RegistraEditor(QLineEdit* editor, const QModelIndex& celula)
{
    FEditor = editor;
    FCelulaEditor = celula;
    // Each new editor starts as opened by F2 or a double click; keyPressEvent marks it when a
    // typed key opened it.
    FEditorPorTecla = false;
}

void TGradeMatriz::keyboardSearch(const QString& search)
{
    // No type-ahead: a digit typed on a grey cell would move to another one.
    Q_UNUSED(search);
}

void TGradeMatriz::keyPressEvent(QKeyEvent* event)
{
    if (!FModelo) {
        QTableView::keyPressEvent(event);
        return;
    }
    const QString texto = event->text();
    const bool digitou = !texto.isEmpty() && texto.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter without an open editor moves to the next cell with a line and does not open the
        // current one.
        Move(ProximaCelula(currentIndex()));
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Lines are never deleted from here; a count is changed by typing it.
        event->accept();
        return;
    default:
        break;
    }
    if (digitou && state() != QAbstractItemView::EditingState) {
        // A digit typed on a grey or total cell is refused with a beep and is not passed on, so no
        // editor opens there.
        if (!(FModelo->flags(currentIndex()) & Qt::ItemIsEditable)) {
            BipeRecusa();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
        if (EditorAberto())
            FEditorPorTecla = true;
        return;
    }
    QTableView::keyPressEvent(event);
}

void TGradeMatriz::Move(const QModelIndex& alvo)
{
    if (alvo.isValid()) {
        setCurrentIndex(alvo);
        scrollTo(alvo);
    }
}

bool TGradeMatriz::TeclaDoEditor(QLineEdit* editor, int tecla, Qt::KeyboardModifiers modificadores)
{
    // Keys of an editor that is no longer the open one go on to the line editor unhandled.
    if (editor != EditorAberto())
        return false;
    QModelIndex alvo;
    const QModelIndex atual = currentIndex();
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        alvo = ProximaCelula(atual);
        break;
    case Qt::Key_Up:
        // An arrow past the edge gives an invalid sibling, and Move then keeps the current cell.
        alvo = atual.sibling(atual.row() - 1, atual.column());
        break;
    case Qt::Key_Down:
        alvo = atual.sibling(atual.row() + 1, atual.column());
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // In a cell opened to correct its text (F2, a double click) these move within the text.
        if (!FEditorPorTecla)
            return false;
        alvo = atual.sibling(atual.row(), atual.column() + (tecla == Qt::Key_Left ? -1 : 1));
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        alvo = atual.sibling(atual.row(), atual.column()
                + ((tecla == Qt::Key_Backtab || (modificadores & Qt::ShiftModifier)) ? -1 : 1));
        break;
    default:
        return false;
    }
    // This is reset here so that only a scan stored by this very key keeps the cursor in place.
    FLeitura = false;
    // If the store fails, the key is still consumed and the cursor stays on the cell with its
    // text.
    if (!ExecutaProtegido([this] { ConfirmaEdicao(); }))
        return true;
    // A scan keeps its cell, for the next piece of the same size and colour; Enter at the last
    // cell stays there.
    if (!(FLeitura && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)))
        Move(alvo);
    return true;
}

void TGradeMatriz::GravaEditor(QLineEdit* editor, bool perguntar)
{
    // An editor whose text was not changed writes nothing, so leaving a cell the user only looked
    // at never posts its line.
    if (!editor->isModified())
        return;
    // Inside the view's own commit the current cell is already the next one.
    const QModelIndex celula = FCelulaEditor;
    const QString texto = editor->text();
    if (OnLeitura) {
        if (const std::optional<TLeituraCelula> leitura = OnLeitura(texto)) {
            // A scan is never left as the cell's text: it adds to the count, or counts nothing.
            editor->setModified(false);
            FLeitura = true;
            if (leitura->Soma) {
                FModelo->Soma(celula, *leitura->Soma);
                if (OnAviso)
                    OnAviso(QStringLiteral("Lido: +%1 em %2 / %3")
                                .arg(FloatToStr(*leitura->Soma), FModelo->headerData(celula.row(), Qt::Vertical).toString(),
                                    FModelo->headerData(celula.column(), Qt::Horizontal).toString()));
            } else {
                BipeRecusa();
                if (OnAviso)
                    OnAviso(leitura->Recusa);
            }
            return;
        }
    }
    try {
        FModelo->Grava(celula, texto, false);
    } catch (const EConfirmacao& e) {
        if (!perguntar)
            throw;
        const QString pergunta = e.Mensagem();
        const bool sim = [&] {
            // While the question is open, the view's commitData and closeEditor calls return at
            // once and do not act on the editor behind it.
            FPerguntando = true;
            const auto fim = qScopeGuard([this] { FPerguntando = false; });
            return Pergunta(pergunta);
        }();
        // If the editor was closed while the question was open, even a "Sim" is treated as
        // abandoned, because nothing is left to store.
        if (!sim || editor != EditorAberto()) {
            if (editor == EditorAberto())
                editor->setFocus();
            throw EAbandonada(pergunta);
        }
        FModelo->Grava(celula, texto, true);
    }
    // Clearing the flag marks the text as stored, so a later commit or repaint does not write or
    // replace it again.
    editor->setModified(false);
    if (OnAviso)
        OnAviso(QString());
}

void TGradeMatriz::ConfirmaEdicao()
{
    QLineEdit* editor = EditorAberto();
    if (!editor)
        return;
    try {
        GravaEditor(editor, true);
    } catch (const EAbandonada&) {
        // An abandoned question already put the focus back in GravaEditor, so the text is not
        // selected again.
        throw;
    } catch (...) {
        if (editor == EditorAberto()) {
            editor->setFocus();
            // Other refusals select the text so the user can retype it at once.
            editor->selectAll();
        }
        throw;
    }
    FEditor = nullptr;
    // The base class is called directly, because this class's own closeEditor would ignore an
    // editor whose FEditor was just cleared.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TGradeMatriz::commitData(QWidget* editor)
{
    // The view commits an editor it is leaving (a click on another cell, the focus going away).
    // No window may open here: a text that needs the user's word or is refused stays in its cell
    // and is dealt with once the view has settled.
    if (FPerguntando || editor != EditorAberto())
        return;
    FEditorRecusado = nullptr;
    try {
        // A failure is kept, not thrown, since the view is in the middle of leaving the cell;
        // closeEditor then picks it up.
        GravaEditor(FEditor, false);
    } catch (...) {
        FEditorRecusado = editor;
        FFalhaRecusa = std::current_exception();
    }
}

void TGradeMatriz::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (FPerguntando || editor != EditorAberto())
        return;
    if (editor == FEditorRecusado) {
        FEditorRecusado = nullptr;
        // Escape (RevertModelCache) closes even a refused editor and drops its text. Any other
        // close keeps the editor open and shows the refusal later.
        if (hint != QAbstractItemDelegate::RevertModelCache) {
            FRecusou = true;
            MostraRecusa(editor, FFalhaRecusa);
            return;
        }
    }
    FEditor = nullptr;
    QTableView::closeEditor(editor, hint);
}

void TGradeMatriz::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // This is cleared first so that only a refusal raised while the base class leaves the previous
    // cell sends the cursor back.
    FRecusou = false;
    QTableView::currentChanged(current, previous);
    // FVoltando stops the move back, which runs through this same method, from starting another
    // move back.
    if (FRecusou && !FVoltando) {
        FRecusou = false;
        // The text of the cell being left could not be stored: the user stays there, with it.
        FVoltando = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        FVoltando = false;
    }
}

void TGradeMatriz::MostraRecusa(QWidget* editor, std::exception_ptr falha)
{
    // The refusal is deferred to the event loop so that no window opens while the view is changing
    // cells; the QPointer lets the deferred call see that the editor was destroyed meanwhile.
    QTimer::singleShot(0, this, [this, alvo = QPointer<QWidget>(editor), falha] {
        if (!alvo || alvo != EditorAberto())
            return;
        bool pergunta = false;
        try {
            std::rethrow_exception(falha);
        } catch (const EConfirmacao&) {
            // An EConfirmacao is asked about now; any other failure is shown as an error below.
            pergunta = true;
        } catch (...) {
        }
        if (pergunta) {
            // Asked now, with the text still in its cell: "Sim" stores it, "Não" leaves it there.
            ExecutaProtegido([this] { ConfirmaEdicao(); });
            return;
        }
        MostraFalha(falha);
        if (alvo == EditorAberto())
            alvo->setFocus();
    });
}

// ================================================================================================

TDelegadoMatriz::TDelegadoMatriz(TGradeMatriz* grade)
    : QStyledItemDelegate(grade)
    , FGrade(grade)
{
}

QWidget* TDelegadoMatriz::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        // The grid records each new line editor with its cell; this is how GravaEditor and the key
        // handling know which cell the text belongs to.
        FGrade->RegistraEditor(edit, index);
    }
    return w;
}

void TDelegadoMatriz::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // What the user has typed stays: a repaint of the totals does not put the stored value back.
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->isModified())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void TDelegadoMatriz::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // The grid stores a cell itself (TGradeMatriz::GravaEditor), with the checks a count needs.
}

bool TDelegadoMatriz::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // The grid sees the editor's keys before the line editor does, so Enter, Tab and the
        // arrows store the cell and move instead of acting on the text.
        if (edit && FGrade->TeclaDoEditor(edit, tecla->key(), tecla->modifiers()))
            return true;
        // An Alt+letter that ran no command types nothing in the cell.
        if (TeclaDeComando(tecla))
            return true;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}
