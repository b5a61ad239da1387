#pragma once
// The branch's stock counts, open and closed, with their totals, reloaded from the server each time
// the window is shown; the grid's context menu deletes the current count on the server. A look-up
// window: it loads nothing into the workspace.

#include "ui/UJanelaCabecalho.h"

class QAction;
class QJsonArray;
class QFrame;
class QMenu;
class TBotaoImagem;
class TDataGrid;
class TMemTable;
class TMemTableModel;

class TfrmListaContagens : public TJanelaCabecalho
{
    Q_OBJECT
public:
    explicit TfrmListaContagens(QWidget* parent = nullptr);

    // One row per count: data (date-time), aberta, valor.
    TMemTable* ClientDataSet1;
    TMemTableModel* DataSource1;
    TDataGrid* DBGrid1;
    QFrame* Panel1; // the black frame around the button
    QFrame* Panel2;
    TBotaoImagem* PNGSalvar;
    QMenu* PopupMenu1;
    QAction* Excluircontagem1;
    QAction* Reabrir1;

    void FormCreate();
    void FormShow();
    void carregalista();
    // The server's list of the branch's counts, and the rows made of it.
    QJsonArray LeLista();
    void MostraLista(const QJsonArray& contagens);
    void Excluircontagem1Click();
    void PNGButton2Click();
    void FormKeyDown(int& Key);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MontaTela();
    void RecriaDataSet();
};

extern TfrmListaContagens* frmListaContagens;
