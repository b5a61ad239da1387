/*
 * Turns a rectangle into a rounded polygon region and masks the widget with it, clipping painting
 * and clicks to that outline.
 */
#include "ui/UPanelRound.h"

#include <QPainterPath>
#include <QPolygon>

QRegion RegiaoArredondada(const QRect& retangulo, int arredondamento)
{
    // The value is an ellipse's width, so 20 gives 10-pixel radii; negatives count as 0.
    const qreal raio = qMax(0, arredondamento) / 2.0;
    QPainterPath caminho;
    caminho.addRoundedRect(QRectF(retangulo), raio, raio); // radii beyond half a side are cut to it
    return QRegion(caminho.toFillPolygon().toPolygon());
}

TZelvoPanel::TZelvoPanel(QWidget* parent)
    : QFrame(parent)
    , FArredondamento(0)
{
}

void TZelvoPanel::SetArredondamento(int valor)
{
    FArredondamento = valor;
    setFrameShape(QFrame::NoFrame);
    MakeRounded(this);
}

void TZelvoPanel::MakeRounded(QWidget* controle)
{
    controle->setMask(RegiaoArredondada(controle->rect(), FArredondamento));
    controle->update();
}
