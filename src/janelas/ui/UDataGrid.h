#pragma once
// Data grid over a TMemTableModel. It follows the table's current row and moves it: a row with
// pending changes is stored when the user leaves it (another row, or the focus leaving the grid),
// Esc drops the pending changes, Down on the last row or Insert asks the table for a new row (which
// the table's own events may refuse). Owners hook keys, title clicks and the ellipsis button of a
// column through the On... callbacks; an error raised by them or by the table is shown to the user.
//
// What the user types lands in the cell they see, or nowhere: a key typed on a cell that cannot be
// edited only sounds a tone (no type-ahead search moves to another row), a text the table refuses
// stays in its cell editor with the message, one the table holds back for the user's word stays
// there until the user answers, and the current column survives the table's resets (a search, a
// sort, a row moved by its own save).

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <exception>
#include <functional>
#include <optional>

class QKeyEvent;
class TMemTableModel;
struct TGridColumn;

// Alt with a printable key: a command's key (AltGr, which types characters, comes with Ctrl on
// Windows and without Alt elsewhere). One that reaches a cell editor claimed no command, and types
// nothing there.
bool TeclaDeComando(const QKeyEvent* evento);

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
    // Writes what is typed in an open cell editor into the table and closes the editor. A text the
    // table refuses raises its message and stays in the editor, which keeps the focus. A value held
    // back for the user's word (EConfirmacao) is asked about first: "Não" leaves it in the editor
    // and raises EAbandonada, so that a command waiting on it stops without another message.
    void ConfirmaEdicao();
    void RegistraEditor(QWidget* editor) { FEditor = editor; }
    // The cell editor open now, if any.
    QWidget* EditorAberto() const;

    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    TMemTableModel* FModel = nullptr;
    bool FSincronizando = false;
    QPointer<QWidget> FEditor;
    QMetaObject::Connection FFoco;
    // The column the user last put the current cell in; kept when the model is reset.
    int FColuna = -1;
    // The editor whose text the table has just refused, and whether closing it was refused too.
    QPointer<QWidget> FEditorRecusado;
    std::exception_ptr FFalhaRecusa;
    bool FRecusou = false;
    bool FAvisoAgendado = false;
    bool FPerguntando = false; // a question about the open editor's value is up
    QRect FAreaEditorFechado; // where a closed editor was, until the cells there are drawn again
    QElapsedTimer FUltimoBipe;

    void FocoMudou(QWidget* antes, QWidget* agora);
    bool EhEditorAberto(QWidget* editor) const;
    int ColunaDoUsuario() const;
    // Back in the refused editor, its text selected, with the message shown once the view settles,
    // or, for a value held back for the user's word, the question asked.
    void MostraRecusa(QWidget* editor, std::exception_ptr falha);
    static std::optional<QString> PerguntaDe(std::exception_ptr falha);

    void SincronizaComTabela();
    // Runs Qt's own handling of a focus change without its repaint of the whole grid, and repaints
    // only what the focus shows on: the current and selected cells, and the frame.
    template <typename F> void MudaFoco(F&& padrao);
};

// Draws the cells (with the ellipsis button of a column on the current row) and opens editors that
// follow the field's alignment.
class TDataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDataGridDelegate(TDataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Sees the editor's keys first: an Alt+letter that ran no command is not typed.
    bool eventFilter(QObject* editor, QEvent* event) override;
    // Only what the user typed is written: an editor opened and left untouched changes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDataGrid* FGrid;
    bool TemBotao(const QModelIndex& index) const;

    // A cell's text as drawn: elided to its room and laid out once. The style's own drawing lays
    // the same text out five or six times a cell, and a save draws its row's cells more than once.
    struct TChaveTexto {
        QString Texto;
        QFont Fonte;
        int Largura;
        Qt::TextElideMode Modo;
        bool operator==(const TChaveTexto& o) const
        {
            return Largura == o.Largura && Modo == o.Modo && Texto == o.Texto && Fonte == o.Fonte;
        }
    };
    friend size_t qHash(const TChaveTexto& c, size_t semente) { return qHashMulti(semente, c.Texto, c.Fonte, c.Largura, int(c.Modo)); }
    const QStaticText& TextoPronto(const QString& texto, const QFont& fonte, int largura, Qt::TextElideMode modo) const;
    mutable QHash<TChaveTexto, QStaticText> FTextos;
};
