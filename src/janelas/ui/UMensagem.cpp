/*
 * Builds the program's message boxes in two layers. TFrmDialogo makes a frameless dialog whose
 * black background shows as a one-pixel frame around a white panel, Panel1, and has helpers that
 * place the picture, title, read-only text, framed buttons and close cross on that panel.
 * TFrmMensagem builds an information box from them whose timer counts down once a second from
 * construction and closes it. OK accepts; the cross, the countdown and Return, Enter, Esc or Space
 * call close(), which QDialog reports as a rejection, also while the text box has the focus.
 */
#include "ui/UMensagem.h"

#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"
#include "ui/UTeclas.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

// --- TFrmDialogo -----------------------------------------------------------------------------

TFrmDialogo::TFrmDialogo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // The black form colour shows as the frame around the white face.
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::black);
    setPalette(paleta);
    setAutoFillBackground(true);
    setFont(FonteSegoeLight(11));
    // Two pixels more than the client area in each direction leaves a one-pixel black border
    // around Panel1 on every side.
    resize(LarguraCliente + 2, AlturaCliente + 2);

    Panel1 = CriaPainel(this, QStringLiteral("Panel1"), QRect(1, 1, LarguraCliente, AlturaCliente), Qt::white);
}

QString TFrmDialogo::TextoDoMemo(const QString& texto)
{
    QString linhas = texto;
    // Only CRLF pairs become line feeds; a lone carriage return stays as it is.
    linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return linhas;
}

QPixmap TFrmDialogo::Figura(const QString& caminho)
{
    // A transparent 70 by 70 pixmap; an SVG that fails to load leaves it empty rather than
    // failing.
    QPixmap figura(70, 70);
    figura.fill(Qt::transparent);
    QSvgRenderer svg(caminho);
    if (svg.isValid()) {
        QSizeF tamanho = svg.defaultSize();
        // Scaled to fit and centred: a 100 by 50 drawing becomes 70 by 35, drawn at y 17.5.
        tamanho.scale(70, 70, Qt::KeepAspectRatio);
        QPainter p(&figura);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF((70 - tamanho.width()) / 2, (70 - tamanho.height()) / 2), tamanho));
    }
    return figura;
}

QWidget* TFrmDialogo::CriaPainel(QWidget* pai, const QString& nome, const QRect& area, const QColor& cor)
{
    auto* painel = new QWidget(pai);
    painel->setObjectName(nome);
    painel->setGeometry(area);
    PintaFundo(painel, cor);
    return painel;
}

QLabel* TFrmDialogo::CriaImagem(const QPoint& pos)
{
    auto* imagem = new QLabel(Panel1);
    imagem->setObjectName(QStringLiteral("ImgMsg"));
    imagem->setGeometry(QRect(pos, QSize(70, 70)));
    imagem->setAlignment(Qt::AlignCenter);
    return imagem;
}

QLabel* TFrmDialogo::CriaTitulo(const QPoint& pos, const QString& caption)
{
    auto* titulo = new QLabel(caption, Panel1);
    titulo->setObjectName(QStringLiteral("LblTitulo"));
    titulo->setFont(FonteSailec(35));
    titulo->move(pos);
    // adjustSize fits the label to its caption at the 35-pixel title font, so no width has to be
    // given.
    titulo->adjustSize();
    return titulo;
}

QPlainTextEdit* TFrmDialogo::CriaMemo(const QRect& area)
{
    auto* memo = new QPlainTextEdit(Panel1);
    memo->setObjectName(QStringLiteral("MmMensagem"));
    memo->setGeometry(area);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaking anywhere lets a long word with no spaces wrap too, since both scroll bars are off.
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setFocusPolicy(Qt::ClickFocus);
    memo->setFont(FonteSailec(16));
    QPalette paleta = memo->palette();
    paleta.setColor(QPalette::Base, Qt::white);
    paleta.setColor(QPalette::Text, Qt::black);
    memo->setPalette(paleta);
    return memo;
}

TBotaoImagem* TFrmDialogo::CriaBotaoEmoldurado(const QRect& area, const QString& nomeFora, const QString& nomeDentro,
    const QString& nomeBotao, const QString& caption, const QString& dica, const QString& figura, QWidget** fora,
    QWidget** dentro)
{
    *fora = CriaPainel(Panel1, nomeFora, area, Qt::black);
    *dentro = CriaPainel(*fora, nomeDentro, QRect(1, 1, area.width() - 2, area.height() - 2), Qt::white);
    auto* botao = new TBotaoImagem(caption, figura, dica, *dentro);
    botao->setObjectName(nomeBotao);
    botao->setFont(FonteSailec(19));
    // The button fills the white inner panel, so the frame stays visible around it.
    botao->setGeometry((*dentro)->rect());
    return botao;
}

TBotaoImagem* TFrmDialogo::CriaBotaoFechar(const QString& nome)
{
    auto* botao
        = new TBotaoImagem(QString(), QStringLiteral(":/assets/icones/fechar.svg"), QStringLiteral("Fechar"), Panel1);
    botao->setObjectName(nome);
    // Fixed near Panel1's top right, on a green background, with a 20 by 20 icon.
    botao->setGeometry(437, 0, 41, 33);
    botao->SetCorFundo(Cores::Verde);
    botao->SetTamanhoFigura(QSize(20, 20));
    return botao;
}

void TFrmDialogo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Panel1 is null until the constructor has made it; once it exists it is kept one pixel inside
    // the dialog on every side.
    if (Panel1)
        Panel1->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void TFrmDialogo::showEvent(QShowEvent* event)
{
    // Only a show the program asks for centres the dialog on the primary screen's full geometry; a
    // spontaneous one leaves it where it is.
    if (!event->spontaneous()) {
        if (QScreen* tela = QGuiApplication::primaryScreen()) {
            QRect area = geometry();
            area.moveCenter(tela->geometry().center());
            move(area.topLeft());
        }
    }
    QDialog::showEvent(event);
}

// --- TFrmMensagem ----------------------------------------------------------------------------

TFrmMensagem::TFrmMensagem(QWidget* parent)
    : TFrmDialogo(parent)
{
    setObjectName(QStringLiteral("FrmMensagem"));

    ImgMsg = CriaImagem(QPoint(7, 10));
    LblTitulo = CriaTitulo(QPoint(93, 25), QStringLiteral("Informação!"));

    MmMensagem = CriaMemo(AreaMensagem);
    // The memo may take the focus for selecting and copying; the closing keys still close.
    MmMensagem->installEventFilter(this);

    // The first text is set by hand; each timer tick writes it again with the current count.
    LblFechamento = new QLabel(QStringLiteral("Fechando em: 3 segundo(s)..."), Panel1);
    LblFechamento->setObjectName(QStringLiteral("LblFechamento"));
    LblFechamento->setFont(FonteSailec(13));
    LblFechamento->move(8, 194);
    LblFechamento->adjustSize();

    BtnFechar = CriaBotaoFechar(QStringLiteral("BtnFechar"));

    // Dark blue, two pixels larger than the OK frame on every side, and created hidden.
    Panel7 = CriaPainel(Panel1, QStringLiteral("Panel7"), QRect(371, 175, 96, 38), Cores::AzulEscuro);
    Panel7->hide();

    BtnOk = CriaBotaoEmoldurado(QRect(373, 177, 92, 34), QStringLiteral("Panel2"), QStringLiteral("Panel3"),
        QStringLiteral("BtnOk"), QStringLiteral("Ok"), QStringLiteral("Confirmar"),
        QStringLiteral(":/assets/icones/ok.svg"), &Panel2, &Panel3);

    TempoFechamento = new QTimer(this);
    TempoFechamento->setObjectName(QStringLiteral("TempoFechamento"));
    TempoFechamento->setInterval(1000);

    connect(TempoFechamento, &QTimer::timeout, this, &TFrmMensagem::TempoFechamentoTimer);
    connect(BtnOk, &TBotaoImagem::clicked, this, &TFrmMensagem::BtnOkClick);
    connect(BtnFechar, &TBotaoImagem::clicked, this, &TFrmMensagem::BtnFecharClick);
    InstalaTeclas(this);

    // Started in the constructor, so the countdown runs from creation, not from when the box is
    // shown.
    TempoFechamento->start();
}

void TFrmMensagem::TempoFechamentoTimer()
{
    // If segundos starts at 3, as the first text says, the label reads 2, 1 and 0, and the fourth
    // tick reads -1 and closes, about four seconds after construction.
    --segundos;
    LblFechamento->setText(
        QStringLiteral("Fechando em: ") + QString::number(segundos) + QStringLiteral(" segundo(s)..."));
    LblFechamento->adjustSize();
    if (segundos == -1)
        close();
}

void TFrmMensagem::BtnOkClick()
{
    // The only path that ends the dialog as accepted.
    accept();
}

void TFrmMensagem::BtnFecharClick()
{
    close();
}

bool TFrmMensagem::TeclaFecha(int tecla)
{
    // Space closes too, so any of these keys dismisses the box.
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape || tecla == Qt::Key_Space;
}

void TFrmMensagem::keyPressEvent(QKeyEvent* event)
{
    if (TeclaFecha(event->key())) {
        close();
        return;
    }
    TFrmDialogo::keyPressEvent(event);
}

bool TFrmMensagem::eventFilter(QObject* alvo, QEvent* event)
{
    // Closing keys typed while the memo has the focus are consumed here, before the memo sees
    // them.
    if (alvo == MmMensagem && event->type() == QEvent::KeyPress && TeclaFecha(static_cast<QKeyEvent*>(event)->key())) {
        close();
        return true;
    }
    return TFrmDialogo::eventFilter(alvo, event);
}

void TFrmMensagem::resizeEvent(QResizeEvent* event)
{
    // At the initial size Panel1 is AlturaCliente high, so the OK frame stays at y 177; each extra
    // pixel of height moves it down one.
    TFrmDialogo::resizeEvent(event);
    // The OK frame is anchored to the bottom; everything else keeps its place.
    if (Panel2)
        Panel2->move(Panel2->x(), Panel1->height() - (AlturaCliente - 177));
}
