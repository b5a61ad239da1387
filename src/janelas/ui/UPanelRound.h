#pragma once
// Panel with rounded corners: assigning Arredondamento clips it to a rounded rectangle of the size
// it has at that moment. A later resize keeps the old clip (the sign-in window never resizes these).

#include <QFrame>
#include <QRegion>

// The rectangle with each corner cut by an ellipse of arredondamento × arredondamento pixels;
// 0 gives the plain rectangle. Shared by the rounded panel, edit and check box.
QRegion RegiaoArredondada(const QRect& retangulo, int arredondamento);

class TZelvoPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int Arredondamento READ Arredondamento WRITE SetArredondamento)

public:
    explicit TZelvoPanel(QWidget* parent = nullptr);

    int Arredondamento() const { return FArredondamento; }
    void SetArredondamento(int valor);
    void MakeRounded(QWidget* controle);

private:
    int FArredondamento;
};
