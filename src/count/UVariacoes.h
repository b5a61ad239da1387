#pragma once
// Counting an item line by line: the variation lines (size x colour...) of the current item.

#include <QDialog>

class TfrmVariacoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVariacoes(QWidget* parent = nullptr);
};

extern TfrmVariacoes* frmVariacoes;
