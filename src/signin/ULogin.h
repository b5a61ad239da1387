#pragma once
// The sign-in window: a rounded white card floating on the desktop. Shown modally at start-up and
// again when the server reports an expired token; the caller learns the outcome only from the
// connection state (Filial.login and token).

#include <QDialog>

class QLabel;
class TBotaoImagem;
class TZelvoPanel;

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);

    TZelvoPanel* ZelvoPanel1; // the card
    QLabel* Label4;
    QLabel* LbAcessoUsuario;  // status line
    TZelvoPanel* ZelvoPanel2;
    TBotaoImagem* PNGButton3; // close button: ends the program

    void PNGButton3Click();
};

extern TFrmLogin* FrmLogin;
