/*
 * Clips the edit box with a mask that RegiaoArredondada builds from the widget's current rectangle
 * and the stored radius.
 */
#include "ui/UEditRound.h"

#include "ui/UPanelRound.h"

TZelvoEdit::TZelvoEdit(QWidget* parent)
    : QLineEdit(parent)
    , FArredondamento(0)
{
}

void TZelvoEdit::SetArredondamento(int valor)
{
    FArredondamento = valor;
    MakeRounded(this);
}

void TZelvoEdit::MakeRounded(QWidget* controle)
{
    controle->setMask(RegiaoArredondada(controle->rect(), FArredondamento));
    controle->update();
}
