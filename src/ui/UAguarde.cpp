/*
 * Builds the wait notice and holds back its text: DefineTexto only stores the text and arms a
 * zero-interval single-shot timer, so MostraTexto puts it into the memo at the next event-loop
 * turn.
 */
#include "ui/UAguarde.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

TFrmAguarde* FrmAguarde = nullptr;

TFrmAguarde::TFrmAguarde(QWidget* parent)
    : TFrmDialogo(parent)
{
    setObjectName(QStringLiteral("FrmAguarde"));

    LblTitulo = CriaTitulo(QPoint(93, 26), QStringLiteral("Aguarde!"));
    ImgMsg = CriaImagem(QPoint(7, 10));
    ImgMsg->setPixmap(Figura(QStringLiteral(":/assets/dialogos/aguarde.svg")));

    MmMensagem = CriaMemo(QRect(6, 115, 464, 70));
    MmMensagem->setFocusPolicy(Qt::NoFocus);
    QTextOption opcao = MmMensagem->document()->defaultTextOption();
    opcao.setAlignment(Qt::AlignHCenter);
    MmMensagem->document()->setDefaultTextOption(opcao);

    FAtualiza = new QTimer(this);
    FAtualiza->setSingleShot(true);
    FAtualiza->setInterval(0);
    connect(FAtualiza, &QTimer::timeout, this, &TFrmAguarde::MostraTexto);
}

void TFrmAguarde::DefineTexto(const QString& texto)
{
    FTexto = TextoDoMemo(texto);
    // A timer already armed is left alone; many texts set before the next turn cost one layout.
    if (!FAtualiza->isActive())
        FAtualiza->start();
}

void TFrmAguarde::MostraTexto()
{
    FAtualiza->stop();
    // An unchanged text is not set again, which would lay it out anew.
    if (MmMensagem->toPlainText() != FTexto)
        MmMensagem->setPlainText(FTexto);
}
