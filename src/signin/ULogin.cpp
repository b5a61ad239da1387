/*
 * Builds the sign-in dialog as a frameless, always-on-top window with a see-through background, so
 * only the rounded white card shows; on it are the product name, a status line and a green close
 * button that closes the dialog and ends the program.
 */
#include "signin/ULogin.h"

#include "app/UAplicacao.h"
#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"
#include "ui/UPanelRound.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TFrmLogin* FrmLogin = nullptr;

TFrmLogin::TFrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Quantara"));
    setFixedSize(518, 312);
    // Together with the inset card, this leaves the dialog's corners transparent, so the card's
    // rounded shape is what shows on the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFont(FonteSailec(13));
    // Centres the window on the primary screen's area outside task bars; with no primary screen it
    // stays where Qt placed it.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    const QColor azul(0, 51, 106);
    ZelvoPanel1 = new TZelvoPanel(this);
    ZelvoPanel1->setObjectName(QStringLiteral("ZelvoPanel1"));
    // Equal margins around the card: 6 px on each side of 518 in width and 7 px above and below in
    // 312.
    ZelvoPanel1->setGeometry(6, 7, 504, 298);
    PintaFundo(ZelvoPanel1, Qt::white);
    ZelvoPanel1->SetArredondamento(120);

    Label4 = new QLabel(QStringLiteral("Quantara"), ZelvoPanel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(FonteSailec(27));
    Label4->setStyleSheet(QStringLiteral("color: rgb(0, 51, 106)"));
    Label4->setGeometry(36, 73, 160, 66);

    LbAcessoUsuario = new QLabel(QStringLiteral("Aguardando..."), ZelvoPanel1);
    LbAcessoUsuario->setObjectName(QStringLiteral("LbAcessoUsuario"));
    QFont italico = FonteSailec(13);
    italico.setItalic(true);
    LbAcessoUsuario->setFont(italico);
    LbAcessoUsuario->setAlignment(Qt::AlignCenter);
    LbAcessoUsuario->setWordWrap(true);
    LbAcessoUsuario->setStyleSheet(QStringLiteral("color: rgb(0, 51, 106)"));
    LbAcessoUsuario->setGeometry(0, 233, 504, 34);

    ZelvoPanel2 = new TZelvoPanel(this);
    ZelvoPanel2->setObjectName(QStringLiteral("ZelvoPanel2"));
    // The right edge is 481 + 29 = 510, the card's right edge (6 + 504), so the button sits in the
    // card's top-right corner.
    ZelvoPanel2->setGeometry(481, 8, 29, 29);
    PintaFundo(ZelvoPanel2, Cores::Verde);
    ZelvoPanel2->SetArredondamento(10);
    PNGButton3 = new TBotaoImagem(QString(), QStringLiteral(":/assets/icones/fechar.svg"), QStringLiteral("Fechar"), ZelvoPanel2);
    PNGButton3->setObjectName(QStringLiteral("PNGButton3"));
    PNGButton3->setGeometry(0, 0, 29, 29);
    connect(PNGButton3, &QAbstractButton::clicked, this, Protege(this, &TFrmLogin::PNGButton3Click));
}

void TFrmLogin::PNGButton3Click()
{
    // Closed first so that a modal run of this dialog returns before the program is ended.
    close();
    TerminaAplicacao();
}
