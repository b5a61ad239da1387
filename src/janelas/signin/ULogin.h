#pragma once
// The sign-in window: a rounded white card floating on the desktop. Shown modally at start-up and
// again when the server reports an expired token; the caller learns the outcome only from the
// connection state (Filial.login and token). It remembers the user name and password in the
// settings when asked to, and can sign in by itself 1.5 s after it is shown.

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QTimer;
class TBotaoImagem;
class TZelvoCheck;
class TZelvoEdit;
class TZelvoPanel;

class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);

    TZelvoPanel* ZelvoPanel1; // the card
    QLabel* Image1; // product logo
    QLabel* Label4;
    QLabel* Image4; // user silhouette
    QLabel* Image2; // decorative outline
    QLabel* Label1;
    TZelvoPanel* ZelvoPanel3;
    TZelvoEdit* edt_usuario;
    QLabel* Label2;
    TZelvoPanel* ZelvoPanel4;
    TZelvoEdit* edt_senha;
    TBotaoImagem* PNGButton1; // connect
    QLabel* LbAcessoUsuario; // status line
    TZelvoPanel* ZelvoPanel5;
    TZelvoCheck* CbxSalvaUsuarioeSenha;
    QLabel* Label6;
    TZelvoPanel* ZelvoPanel6;
    TZelvoCheck* CbxAcessoAut;
    QLabel* Label3;
    TZelvoPanel* ZelvoPanel2;
    TBotaoImagem* PNGButton3; // close button: ends the program
    QTimer* Timer1; // automatic sign-in

    void FormShow();
    void Timer1Timer();
    void PNGButton1Click();
    void PNGButton3Click();
    // Both return true when they took the key.
    bool edt_usuarioKeyDown(int Key);
    bool edt_senhaKeyDown(int Key);

    // Whether the window's last showing ended with a successful sign-in.
    bool EntrouComSucesso() const { return FEntrou; }

    static const QColor& CorTrabalhando();
    static const QColor& CorFalha();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void LeReg();
    void CriaReg(const QString& User, const QString& Passw, const QString& GravaSenha, const QString& AcessoAut);
    void Conecta();
    void Situacao(const QString& texto, const QColor& cor);

    // The saved sign-in as last read; a value missing from the settings leaves its field as it was.
    QString user;
    QString Passw;
    QString GravaPassw;
    QString AcessoAut;

    bool FEntrou = false;
    bool FConectando = false;
};

// Renewal of an expired token through this window (installed for the server calls at start-up).
std::optional<QString> RenovaTokenPeloLogin();

extern TFrmLogin* FrmLogin;
