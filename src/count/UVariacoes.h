#pragma once
// Counting an item line by line: the variation lines (size x colour...) of the item current in the
// main grid, edited in place. However the window is left, the line being edited is stored first.

#include <QDialog>

class QFrame;
class TBotaoImagem;
class TDataGrid;

class TfrmVariacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVariacoes(QWidget* parent = nullptr);

    TDataGrid* DBGrid1;
    QFrame* Panel1;
    TBotaoImagem* PNGSalvar;

    void PNGSalvarClick();
    void FormKeyDown(int& Key);
    // Runs whenever the window is being closed; an error keeps it open.
    void FormClose();
    void DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift);

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

extern TfrmVariacoes* frmVariacoes;
