#pragma once
// Counting an item line by line: the variation lines (size x colour...) of the item current in the
// main grid, edited in place, as a table of sizes by colours or as the list of lines (F5 switches,
// and the choice is kept in the settings). However the window is left, the line being edited is
// stored first.

#include <QDialog>

class QFrame;
class QLabel;
class TBotaoImagem;
class TDataGrid;
class TGradeMatriz;
class TModeloMatriz;

enum class TVisaoVariacoes { Tabela, Lista };

class TfrmVariacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVariacoes(QWidget* parent = nullptr);

    TDataGrid* DBGrid1;
    // The same lines as sizes down and colours across, with their totals.
    TGradeMatriz* grdMatriz;
    TModeloMatriz* FModeloMatriz;
    // Which view is shown, and the key that switches; a note about the last scan.
    QLabel* lblVisao;
    QLabel* lblAviso;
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

    TVisaoVariacoes Visao() const { return FVisao; }
    // Shows the view; what is being typed in the other one is stored first (a refusal raises and
    // leaves the view as it was). grava: kept in the settings for the next openings.
    void DefineVisao(TVisaoVariacoes visao, bool grava = true);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    TVisaoVariacoes FVisao = TVisaoVariacoes::Tabela;
    void MostraVisao();
    void FocaVisao();
    // The column title and the text of the search in force, as the user typed them.
    QString FTituloPesquisa;
    QString FTextoPesquisa;
};

extern TfrmVariacoes* frmVariacoes;
