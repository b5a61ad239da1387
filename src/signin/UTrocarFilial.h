#pragma once
// Choice of company and branch for the signed-in user.

#include "ui/UJanelaCabecalho.h"

class TFrmTrocarFilial : public TJanelaCabecalho {
    Q_OBJECT
public:
    explicit TFrmTrocarFilial(QWidget* parent = nullptr);
};

extern TFrmTrocarFilial* FrmTrocarFilial;
