/*
 * Sets up the branch-change window, a 460 by 300 header window whose close button rejects it.
 */
#include "signin/UTrocarFilial.h"

#include "ui/UBotaoImagem.h"

TFrmTrocarFilial* FrmTrocarFilial = nullptr;

TFrmTrocarFilial::TFrmTrocarFilial(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Trocar de Filial"), QSize(460, 300), 40, parent)
{
    setObjectName(QStringLiteral("FrmTrocarFilial"));
    connect(BotaoFechar, &QAbstractButton::clicked, this, &QDialog::reject);
}
