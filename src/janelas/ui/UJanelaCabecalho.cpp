/*
 * Builds a fixed-size frameless dialog from stacked frames: a dark-blue Fundo over the whole
 * window, a white title label and close cross in its top band, and a white Face inset below.
 * Dragging with the left button inside the band moves the window, using the cursor's offset from
 * the frame's top-left taken on press.
 */
#include "ui/UJanelaCabecalho.h"

#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

TJanelaCabecalho::TJanelaCabecalho(const QString& titulo, const QSize& tamanho, int alturaCabecalho, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(tamanho);
    setFont(FonteTahoma(11));
    Fundo = new QFrame(this);
    Fundo->setObjectName(QStringLiteral("Fundo"));
    Fundo->setGeometry(rect());
    PintaFundo(Fundo, Cores::AzulEscuro);

    Titulo = new QLabel(titulo, Fundo);
    Titulo->setObjectName(QStringLiteral("Titulo"));
    Titulo->setFont(FonteSailec(19));
    Titulo->setStyleSheet(QStringLiteral("color: white"));
    // The title stops 60 pixels short of the right edge, leaving the close cross its room.
    Titulo->setGeometry(12, 0, tamanho.width() - 60, alturaCabecalho);

    BotaoFechar = new TBotaoImagem(QString(), QStringLiteral(":/assets/icones/fechar.svg"), QStringLiteral("Fechar"), Fundo);
    BotaoFechar->setObjectName(QStringLiteral("PNGButton2"));
    // The cross's height is at most 32 and at least 4 short of the band: a band of 30 gives 26,
    // one of 40 gives 32.
    BotaoFechar->setGeometry(tamanho.width() - 38, 2, 36, qMin(32, alturaCabecalho - 4));

    Face = new QFrame(Fundo);
    Face->setObjectName(QStringLiteral("Face"));
    // Inset 4 pixels at the left, right and bottom, so the dark Fundo shows as a border around the
    // white face.
    Face->setGeometry(4, alturaCabecalho, tamanho.width() - 8, tamanho.height() - alturaCabecalho - 4);
    PintaFundo(Face, Qt::white);
}

void TJanelaCabecalho::mousePressEvent(QMouseEvent* event)
{
    // Only a press above Face's top edge, that is within the dark band, starts a drag; FArrasto
    // holds the cursor's offset from the window's top-left.
    if (event->button() == Qt::LeftButton && event->position().y() < Face->y()) {
        FArrastando = true;
        FArrasto = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TJanelaCabecalho::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button held ends the drag, so a release outside the window cannot
    // leave it dragging.
    if (FArrastando && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - FArrasto);
    else
        FArrastando = false;
    QDialog::mouseMoveEvent(event);
}
