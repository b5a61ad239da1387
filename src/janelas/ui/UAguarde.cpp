#include "ui/UAguarde.h"

#include "ui/UBotaoImagem.h"

#include <QCloseEvent>
#include <QKeyEvent>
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

    QWidget* dentro = nullptr;
    BtnCancelar = CriaBotaoEmoldurado(QRect(361, 185, 110, 32), QStringLiteral("PnlCancelar"),
        QStringLiteral("PnlCancelarDentro"), QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"),
        QStringLiteral("Deixar de esperar pelo servidor"), QStringLiteral(":/assets/icones/cancelar.svg"), &PnlCancelar,
        &dentro);
    // A click only: a key (a scanner's Enter, a space) must never give up a count being opened.
    BtnCancelar->setFocusPolicy(Qt::NoFocus);
    PnlCancelar->hide();
    connect(BtnCancelar, &TBotaoImagem::clicked, this, [this] {
        if (const std::function<void()> cancela = FCancela)
            cancela();
    });

    FAtualiza = new QTimer(this);
    FAtualiza->setSingleShot(true);
    FAtualiza->setInterval(0);
    connect(FAtualiza, &QTimer::timeout, this, &TFrmAguarde::MostraTexto);
}

void TFrmAguarde::DefineTexto(const QString& texto)
{
    FTexto = TextoDoMemo(texto);
    FPorMontar = false;
    AgendaExibicao();
}

void TFrmAguarde::DefineTexto(const QString& antes, qsizetype numero, const QString& depois)
{
    FAntes = antes;
    FNumero = numero;
    FDepois = depois;
    FPorMontar = true;
    AgendaExibicao();
}

const QString& TFrmAguarde::Texto() const
{
    if (FPorMontar) {
        FTexto = TextoDoMemo(FAntes + QString::number(FNumero) + FDepois);
        FPorMontar = false;
    }
    return FTexto;
}

void TFrmAguarde::AgendaExibicao()
{
    if (FAtualiza->isActive())
        return;
    // Work that waits for the server at every step (an item saved per row) turns an event loop per
    // step: the memo is laid out at most once an interval, not at every turn.
    const qint64 desde = FUltimaExibicao.isValid() ? FUltimaExibicao.elapsed() : kIntervaloTextoMs;
    FAtualiza->start(int(qMax<qint64>(0, kIntervaloTextoMs - desde)));
}

void TFrmAguarde::MostraTexto()
{
    FAtualiza->stop();
    FUltimaExibicao.start();
    if (MmMensagem->toPlainText() != Texto())
        MmMensagem->setPlainText(Texto());
}

void TFrmAguarde::MostraCancelar(std::function<void()> cancela)
{
    FCancela = std::move(cancela);
    if (CancelarVisivel())
        return;
    FModalidadeAnterior = windowModality();
    DefineModalidade(Qt::ApplicationModal);
    PnlCancelar->show();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void TFrmAguarde::EscondeCancelar()
{
    FCancela = nullptr;
    if (!CancelarVisivel())
        return;
    PnlCancelar->hide();
    DefineModalidade(FModalidadeAnterior);
}

bool TFrmAguarde::CancelarVisivel() const
{
    return !PnlCancelar->isHidden();
}

void TFrmAguarde::DefineModalidade(Qt::WindowModality modalidade)
{
    if (windowModality() == modalidade)
        return;
    // Qt takes a new modality at the next show only.
    const bool visivel = isVisible();
    if (visivel)
        hide();
    setWindowModality(modalidade);
    if (visivel)
        show();
}

void TFrmAguarde::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the dialog under the work it reports.
    event->accept();
}

void TFrmAguarde::closeEvent(QCloseEvent* event)
{
    // Only the program closes it (FechaAguarde), when the work is over.
    if (event->spontaneous())
        event->ignore();
    else
        TFrmDialogo::closeEvent(event);
}
