#pragma once
// Opens a new stock count on the server for the connected branch and loads it.

#include "ui/UJanelaCabecalho.h"

class TfrmNovaContagem : public TJanelaCabecalho {
    Q_OBJECT
public:
    explicit TfrmNovaContagem(QWidget* parent = nullptr);
    void PNGButton2Click();
};

extern TfrmNovaContagem* frmNovaContagem;
