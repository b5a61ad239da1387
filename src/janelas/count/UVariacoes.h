#pragma once
// Counting an item line by line: the variation lines (size x colour...) of the item current in the
// main grid, edited in place. However the window is left, the line being edited is stored first.

#include <QDialog>

class QFrame;
class QLabel;
class TBotaoImagem;
class TDataGrid;

class TfrmVariacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVariacoes(QWidget* parent = nullptr);

    TDataGrid* DBGrid1;
    // Set before a show: the window opens on the first line's quantity (a scan), not on "Linha".
    bool FocoNaQuantidade = false;
    QFrame* Panel1;
    TBotaoImagem* PNGSalvar;
    // Says that a search is in force (it outlives the window) and how many lines it hides.
    QLabel* lblPesquisa;

    void PNGSalvarClick();
    void FormKeyDown(int& Key);
    // Runs whenever the window is being closed; an error keeps it open.
    void FormClose();
    void DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift);

    void done(int resultado) override;

    void AtualizaAvisoPesquisa();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The column title and the text of the search in force, as the user typed them.
    QString FTituloPesquisa;
    QString FTextoPesquisa;
};

extern TfrmVariacoes* frmVariacoes;
