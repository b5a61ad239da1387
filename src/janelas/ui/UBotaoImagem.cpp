/*
 * Draws a flat button with its picture and caption side by side, centred together as one group.
 * The setters store the picture size and colours, then ask for a repaint or a new layout. sizeHint
 * and paintEvent use the same 6-pixel gap between picture and caption, so the group measured is
 * the group painted. The enter and leave events set the hover flag that paintEvent reads.
 */
#include "ui/UBotaoImagem.h"

#include <QPainter>

TBotaoImagem::TBotaoImagem(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

TBotaoImagem::TBotaoImagem(const QString& caption, const QString& figura, const QString& dica, QWidget* parent)
    : TBotaoImagem(parent)
{
    setText(caption);
    setToolTip(dica);
    SetFigura(figura);
}

void TBotaoImagem::SetFigura(const QString& caminho)
{
    // An empty path gives a null icon, which sizeHint and paintEvent both treat as no picture.
    setIcon(caminho.isEmpty() ? QIcon() : QIcon(caminho));
    update();
}

void TBotaoImagem::SetTamanhoFigura(const QSize& tamanho)
{
    FTamanhoFigura = tamanho;
    setIconSize(tamanho);
    // The size hint depends on the picture size, so the layout must ask for it again.
    updateGeometry();
}

void TBotaoImagem::SetCorTexto(const QColor& cor)
{
    FCorTexto = cor;
    update();
}

void TBotaoImagem::SetCorFundo(const QColor& cor)
{
    FCorFundo = cor;
    update();
}

QSize TBotaoImagem::sizeHint() const
{
    const QFontMetrics fm(font());
    int largura = 8;
    if (!icon().isNull())
        largura += FTamanhoFigura.width() + (text().isEmpty() ? 0 : 6);
    // Example: a 20-pixel picture beside a 50-pixel caption gives 8 + 20 + 6 + 50 + 8 = 92 pixels
    // across.
    largura += fm.horizontalAdvance(text()) + 8;
    return {largura, qMax(FTamanhoFigura.height(), fm.height()) + 8};
}

void TBotaoImagem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (FCorFundo.isValid())
        p.fillRect(rect(), FCorFundo);
    if (FSobre || isDown()) {
        // A light veil on hover, a darker one while pressed: the feedback of a flat button.
        p.fillRect(rect(), isDown() ? QColor(0, 0, 0, 40) : QColor(255, 255, 255, 30));
    }
    const QFontMetrics fm(font());
    const bool temFigura = !icon().isNull();
    const int larguraTexto = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int espaco = (temFigura && larguraTexto > 0) ? 6 : 0;
    const int larguraTotal = (temFigura ? FTamanhoFigura.width() : 0) + espaco + larguraTexto;
    // While pressed, everything shifts one pixel right and down, so the button looks pushed in.
    int x = (width() - larguraTotal) / 2 + (isDown() ? 1 : 0);
    const int desloc = isDown() ? 1 : 0;
    if (temFigura) {
        const QRect alvo(x, (height() - FTamanhoFigura.height()) / 2 + desloc, FTamanhoFigura.width(),
            FTamanhoFigura.height());
        icon().paint(&p, alvo, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += FTamanhoFigura.width() + espaco;
    }
    if (larguraTexto > 0) {
        // A disabled caption is drawn grey instead of in FCorTexto.
        p.setPen(isEnabled() ? FCorTexto : QColor(160, 160, 160));
        p.drawText(QRect(x, desloc, larguraTexto + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

void TBotaoImagem::enterEvent(QEnterEvent*)
{
    FSobre = true;
    update();
}

void TBotaoImagem::leaveEvent(QEvent*)
{
    FSobre = false;
    update();
}
