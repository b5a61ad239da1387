#pragma once
// Dimming overlay: a grey, half-transparent, borderless window over the screen's work area (the
// taskbar stays visible wherever it is docked) that sits under a dialog so that the rest of the
// application looks disabled. When it is activated (a click on the dimmed area) it hands the
// activation on to FrmPai, the window it dims for, if one is set.
//
// The overlay is a top-level window of its own, so it can lie beneath the dialog; give it an
// owner and it is destroyed together with that owner.

#include <QPointer>
#include <QWidget>

class TFrmEsmanhecer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Opacidade = 180; // of 255

    explicit TFrmEsmanhecer(QObject* dono = nullptr);

    QPointer<QWidget> FrmPai;

    void FormActivate();
    // Covers the available area of the screen, that is, the screen less the taskbar or panels.
    void AjustaArea();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The instance the application creates at start; the dialog functions make their own.
extern TFrmEsmanhecer* FrmEsmanhecer;
