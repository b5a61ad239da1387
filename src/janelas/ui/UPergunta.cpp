/*
 * Builds the question window on the shared dialog face and turns each way of answering into
 * Resultado followed by close(). Focus events from the two push buttons beneath the framed ones,
 * caught by this window's event filter, move the blue ring (Panel6 or Panel7) to the framed button
 * over them. Escape, the close button and "Não" all leave Resultado false. The keys of the framed
 * buttons come from the shared key table, installed last, once every named button exists.
 */
#include "ui/UPergunta.h"

#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"
#include "ui/UTeclas.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TFrmPergunta::TFrmPergunta(QWidget* parent)
    : TFrmDialogo(parent)
{
    setObjectName(QStringLiteral("FrmPergunta"));

    ImgMsg = CriaImagem(QPoint(8, 8));
    ImgMsg->setPixmap(Figura(QStringLiteral(":/assets/dialogos/pergunta.svg")));
    LblTitulo = CriaTitulo(QPoint(94, 22), QStringLiteral("Pergunta!"));
    PNGButton2 = CriaBotaoFechar(QStringLiteral("PNGButton2"));
    MmMensagem = CriaMemo(QRect(7, 86, 471, 84));

    // Created first so that the framed buttons and the focus rings lie above them.
    FocoSim = new QPushButton(QStringLiteral("Sim"), Panel1);
    FocoSim->setObjectName(QStringLiteral("FocoSim"));
    FocoSim->setGeometry(280, 183, 75, 25);
    FocoSim->setAutoDefault(true);
    FocoNao = new QPushButton(QStringLiteral("Não"), Panel1);
    FocoNao->setObjectName(QStringLiteral("FocoNao"));
    FocoNao->setGeometry(386, 183, 75, 25);
    FocoNao->setAutoDefault(true);
    setTabOrder(FocoSim, FocoNao);

    // The rings start hidden; the first FocusIn, from showEvent, shows one of them.
    Panel6 = CriaPainel(Panel1, QStringLiteral("Panel6"), QRect(272, 176, 96, 38), Cores::AzulFoco);
    Panel6->hide();
    Panel7 = CriaPainel(Panel1, QStringLiteral("Panel7"), QRect(373, 176, 96, 38), Cores::AzulFoco);
    Panel7->hide();

    BtnSim = CriaBotaoEmoldurado(QRect(274, 178, 92, 34), QStringLiteral("Panel2"), QStringLiteral("Panel3"),
        QStringLiteral("BtnSim"), QStringLiteral("Sim"), QStringLiteral("Sim"),
        QStringLiteral(":/assets/icones/ok.svg"), &Panel2, &Panel3);
    BtnNao = CriaBotaoEmoldurado(QRect(375, 178, 92, 34), QStringLiteral("Panel4"), QStringLiteral("Panel5"),
        QStringLiteral("BtnNao"), QStringLiteral("Não"), QStringLiteral("Não"),
        QStringLiteral(":/assets/icones/cancelar.svg"), &Panel4, &Panel5);

    // The filters let this window see FocusIn on these widgets without subclassing them; the
    // memo's FocusIn is used to hand the focus back to an answer.
    FocoSim->installEventFilter(this);
    FocoNao->installEventFilter(this);
    MmMensagem->installEventFilter(this);

    connect(FocoSim, &QPushButton::clicked, this, &TFrmPergunta::BtnSimClick);
    connect(BtnSim, &TBotaoImagem::clicked, this, &TFrmPergunta::BtnSimClick);
    connect(FocoNao, &QPushButton::clicked, this, &TFrmPergunta::BtnNaoClick);
    connect(BtnNao, &TBotaoImagem::clicked, this, &TFrmPergunta::BtnNaoClick);
    connect(PNGButton2, &TBotaoImagem::clicked, this, &TFrmPergunta::PNGButton2Click);
    // Last, because it looks the buttons up by object name among this window's children.
    InstalaTeclas(this);
}

void TFrmPergunta::BtnSimClick()
{
    Resultado = true;
    close();
}

void TFrmPergunta::BtnNaoClick()
{
    Resultado = false;
    close();
}

void TFrmPergunta::PNGButton2Click()
{
    // The close button is a "Não" answer.
    Resultado = false;
    close();
}

void TFrmPergunta::FocoSimEnter()
{
    Panel6->show();
    Panel7->hide();
}

void TFrmPergunta::FocoNaoEnter()
{
    Panel6->hide();
    Panel7->show();
}

void TFrmPergunta::MmMensagemEnter()
{
    // The text never keeps the focus; a click into it swaps the answer that holds the focus.
    if (Panel6->isVisibleTo(this))
        FocoNao->setFocus(Qt::OtherFocusReason);
    else
        FocoSim->setFocus(Qt::OtherFocusReason);
}

void TFrmPergunta::showEvent(QShowEvent* event)
{
    TFrmDialogo::showEvent(event);
    // Only on the program's own show, not when the system re-exposes the window, so restoring it
    // keeps the focus the user left.
    if (!event->spontaneous())
        FocoNao->setFocus(Qt::OtherFocusReason);
}

void TFrmPergunta::keyPressEvent(QKeyEvent* event)
{
    // Escape answers Não here; any other key goes to the dialog's default handling.
    if (event->key() == Qt::Key_Escape) {
        BtnNaoClick();
        return;
    }
    TFrmDialogo::keyPressEvent(event);
}

bool TFrmPergunta::eventFilter(QObject* alvo, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (alvo == FocoSim)
            FocoSimEnter();
        else if (alvo == FocoNao)
            FocoNaoEnter();
        else if (alvo == MmMensagem)
            MmMensagemEnter();
    }
    // The event is always passed on, so the focus still lands on the filtered widget.
    return TFrmDialogo::eventFilter(alvo, event);
}
