/*
 * Builds the dimming overlay as a frameless top-level window fitted to the primary screen's
 * available geometry. It is refitted when that geometry changes and each time the program shows
 * it. Activation or a click is passed on to FrmPai after Qt's own handling.
 */
#include "ui/UEsmanhecer.h"

#include "ui/UFontes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

// Null until the application creates its instance.
TFrmEsmanhecer* FrmEsmanhecer = nullptr;

namespace {

#ifdef Q_OS_WIN
// A tool window gets no taskbar button and no Alt+Tab entry: the overlay is not a window to switch to.
constexpr Qt::WindowFlags TipoJanela = Qt::Tool | Qt::FramelessWindowHint;
#else
constexpr Qt::WindowFlags TipoJanela = Qt::Window | Qt::FramelessWindowHint;
#endif

} // namespace

TFrmEsmanhecer::TFrmEsmanhecer(QObject* dono)
    : QWidget(nullptr, TipoJanela)
{
    setObjectName(QStringLiteral("FrmEsmanhecer"));
    // 180 / 255.0 gives an opacity of about 0.71; the division is in floating point so it does not
    // truncate to zero.
    setWindowOpacity(Opacidade / 255.0);
    // The lambda's context is this, so an overlay deleted first takes the connection with it and
    // is not deleted twice.
    if (dono)
        connect(dono, &QObject::destroyed, this, [this] { delete this; });
    if (QScreen* tela = QGuiApplication::primaryScreen())
        connect(tela, &QScreen::availableGeometryChanged, this, &TFrmEsmanhecer::AjustaArea);
    AjustaArea();
}

void TFrmEsmanhecer::FormActivate()
{
    if (FrmPai) {
        FrmPai->raise();
        FrmPai->activateWindow();
    }
}

void TFrmEsmanhecer::AjustaArea()
{
    if (QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
}

bool TFrmEsmanhecer::event(QEvent* event)
{
    // Qt's handling runs first, so the overlay's own activation is complete before it is handed on
    // to FrmPai.
    const bool tratado = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::MouseButtonPress)
        FormActivate();
    return tratado;
}

void TFrmEsmanhecer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Cores::CinzaEsmaecer);
}

void TFrmEsmanhecer::showEvent(QShowEvent* event)
{
    // Only a show the program asks for refits; a spontaneous one, such as a restore by the window
    // system, keeps the geometry.
    if (!event->spontaneous())
        AjustaArea();
    QWidget::showEvent(event);
}
