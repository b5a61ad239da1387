#pragma once
// The variation lines of the current item as a table of sizes by colours (TMatrizVariacoes), typed
// in place: each cell is the quantity of one line, a cell with no line is grey and takes nothing,
// and the totals of each size, of each colour and of the item follow every change.
//
// A cell stores its line as soon as it is left (Enter, an arrow, Tab, a click elsewhere), through
// the line table's own editing and events, so the lines are stored exactly as the list stores them;
// Enter then moves right, and from the end of a size to the first cell of the next. A text the
// table refuses stays in its cell with the message; a quantity that needs the user's word (a bar
// code read into it, a minus) is asked about first.

#include "count/UMatrizVariacoes.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <exception>
#include <functional>
#include <optional>

class QLineEdit;
class TMemTable;

class TModeloMatriz : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloMatriz(TMemTable* variacao, QObject* parent = nullptr);

    // Lays out the lines of the master table's current row again (every line, those a search
    // hides included: they are the item's as much as the others).
    void Monta();
    void Limpa();
    const TMatrizVariacoes& Matriz() const { return FMatriz; }
    // The values changed under the model (not the set of lines): every cell and total again.
    void ValoresMudaram();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The stored line of a cell; -1 for a cell without one, a total, or outside the table.
    int LinhaDaCelula(const QModelIndex& index) const;
    bool EhTotal(const QModelIndex& index) const;
    // The cell's quantity stored as typed ("" clears it) through the line table's editing and
    // events. confirmado: the user has already said yes to a value that needs it; otherwise such
    // a value raises EConfirmacao and nothing is written. Any refusal leaves the line as it was.
    void Grava(const QModelIndex& index, const QString& texto, bool confirmado);
    // Adds quantidade to the cell's line (a scan), stored the same way.
    void Soma(const QModelIndex& index, double quantidade);

private:
    QPointer<TMemTable> FVariacao;
    TMatrizVariacoes FMatriz;
    void GravaLinha(int linha, const std::function<void()>& escreve);
    double Quantidade(int linha) const;
    QString TotalTexto(int linha, int coluna) const; // -1 for "every"
};

class TGradeMatriz : public QTableView {
    Q_OBJECT
public:
    explicit TGradeMatriz(QWidget* parent = nullptr);
    ~TGradeMatriz() override;

    void SetModelo(TModeloMatriz* modelo);
    TModeloMatriz* Modelo() const { return FModelo; }

    // What a text typed into a cell is when it is a scan rather than a quantity: the amount to add
    // to the cell (the item's own bar code, "12*" before it for twelve), or, for a code that names
    // something else, the note to show instead (nothing is written). Nothing for an ordinary text.
    struct TLeituraCelula {
        std::optional<double> Soma;
        QString Recusa;
    };
    std::function<std::optional<TLeituraCelula>(const QString& texto)> OnLeitura;
    // A note for the user about the last cell (a scan counted or refused); empty clears it.
    std::function<void(const QString& texto)> OnAviso;

    // The first cell with a line, current and focused.
    void FocaPrimeiraCelula();
    // Stores the open cell's text now. A refusal raises its message (the text stays in its cell,
    // which keeps the focus); "Não" to a question raises EAbandonada.
    void ConfirmaEdicao();
    QLineEdit* EditorAberto() const;
    void RegistraEditor(QLineEdit* editor, const QModelIndex& celula);
    // The next cell with a line after the current one, right then down; invalid at the end.
    QModelIndex ProximaCelula(const QModelIndex& de) const;
    // Keys the open editor passes to the grid: Enter, the arrows, Tab. True when handled.
    bool TeclaDoEditor(QLineEdit* editor, int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString& search) override;

private:
    TModeloMatriz* FModelo = nullptr;
    QPointer<QLineEdit> FEditor;
    QPersistentModelIndex FCelulaEditor; // the cell the open editor writes to
    bool FEditorPorTecla = false; // opened by a typed key: the arrows leave the cell
    QPointer<QWidget> FEditorRecusado;
    std::exception_ptr FFalhaRecusa;
    bool FRecusou = false;
    bool FPerguntando = false;
    bool FVoltando = false;
    bool FLeitura = false; // the last text stored was a scan

    // Writes the editor's text into its cell; true when there was nothing left to write.
    // perguntar: a value that needs the user's word is asked about here (false inside the view's
    // own commit, where a window would take the focus from the editor).
    void GravaEditor(QLineEdit* editor, bool perguntar);
    void MostraRecusa(QWidget* editor, std::exception_ptr falha);
    void Move(const QModelIndex& alvo);
};

class TDelegadoMatriz : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDelegadoMatriz(TGradeMatriz* grade);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    TGradeMatriz* FGrade;
};
