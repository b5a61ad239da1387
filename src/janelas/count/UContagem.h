#pragma once
// Count header window: a grid over the workspace's count header table. No command shows it.

#include <QDialog>

class TDataGrid;

class TfrmContagem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmContagem(QWidget* parent = nullptr);
    TDataGrid* DBGrid1;
};

extern TfrmContagem* frmContagem;
