#include "ui/UCheckRound.h"

#include "ui/UPanelRound.h"

TZelvoCheck::TZelvoCheck(QWidget* parent)
    : QCheckBox(parent)
    , FArredondamento(0)
{
}

void TZelvoCheck::SetArredondamento(int valor)
{
    FArredondamento = valor; // a check box draws no outer bevel to switch off
    MakeRounded(this);
}

void TZelvoCheck::MakeRounded(QWidget* controle)
{
    controle->setMask(RegiaoArredondada(controle->rect(), FArredondamento));
    controle->update();
}
