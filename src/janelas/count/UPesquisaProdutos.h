#pragma once
// Product search window. No command of the program shows it; while it is shown the workspace
// knows it through AbrirTelaPesquisaProdutos.

#include <QDialog>

class TfrmPesquisaProdutos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPesquisaProdutos(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

extern TfrmPesquisaProdutos* frmPesquisaProdutos;
