#pragma once
// Borderless satellite window of the count workspace: a dark-blue frame with a title and a close
// cross along its top, and a white face below it where the window's controls go.

#include <QDialog>

class QLabel;
class QFrame;
class TBotaoImagem;

class TJanelaCabecalho : public QDialog {
    Q_OBJECT
public:
    // tamanho: client area; alturaCabecalho: the dark band above the white face.
    TJanelaCabecalho(const QString& titulo, const QSize& tamanho, int alturaCabecalho, QWidget* parent = nullptr);

    QFrame* Fundo;          // the dark-blue panel that fills the window
    QLabel* Titulo;
    TBotaoImagem* BotaoFechar; // the close cross
    QFrame* Face;           // white, inset from the sides and the bottom

protected:
    // The window has no title bar: it is moved by dragging its dark band.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint FArrasto;
    bool FArrastando = false;
};
