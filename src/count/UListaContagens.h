#pragma once
// The branch's stock counts, open and closed, with their totals; a count can be deleted.

#include "ui/UJanelaCabecalho.h"

class TfrmListaContagens : public TJanelaCabecalho {
    Q_OBJECT
public:
    explicit TfrmListaContagens(QWidget* parent = nullptr);
    void PNGButton2Click();
};

extern TfrmListaContagens* frmListaContagens;
