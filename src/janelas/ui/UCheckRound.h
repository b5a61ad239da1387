#pragma once
// Check box with rounded corners: assigning Arredondamento clips it to a rounded rectangle of the
// size it has at that moment; a later resize keeps the old clip. The sign-in window puts it under a
// small rounded panel that shows only its box.

#include <QCheckBox>

class TZelvoCheck : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(int Arredondamento READ Arredondamento WRITE SetArredondamento)

public:
    explicit TZelvoCheck(QWidget* parent = nullptr);

    int Arredondamento() const { return FArredondamento; }
    void SetArredondamento(int valor);
    void MakeRounded(QWidget* controle);

private:
    int FArredondamento;
};
