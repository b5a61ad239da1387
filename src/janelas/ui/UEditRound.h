#pragma once
// Single-line edit box with rounded corners: assigning Arredondamento clips it to a rounded
// rectangle of the size it has at that moment; a later resize keeps the old clip.

#include <QLineEdit>

class TZelvoEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Arredondamento READ Arredondamento WRITE SetArredondamento)

public:
    explicit TZelvoEdit(QWidget* parent = nullptr);

    int Arredondamento() const { return FArredondamento; }
    void SetArredondamento(int valor);
    void MakeRounded(QWidget* controle);

private:
    int FArredondamento;
};
