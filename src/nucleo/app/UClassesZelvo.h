#pragma once
// Connection state shared by every window: the connected company and branch with the server token
// and the signed-in user's login. The main window owns the one TFilial and the one TUsuario; the
// user counts as signed in exactly when login is not empty.

#include <QString>

class TEmpresa {
public:
    qint32 tdoemp() const { return Ftdoemp; } // 1 = CNPJ, 2 = CPF
    qint32 codemp() const { return Fcodemp; } // numeric base of the document
    const QString& docmat() const { return Fdocmat; }
    void Settdoemp(qint32 Value) { Ftdoemp = Value; }
    void Setcodemp(qint32 Value) { Fcodemp = Value; }
    void Setdocmat(const QString& Value) { Fdocmat = Value; }

private:
    qint32 Ftdoemp = 0;
    qint32 Fcodemp = 0;
    QString Fdocmat;
};

class TFilial : public TEmpresa {
public:
    qint32 codfil() const { return Ffilial; }
    const QString& token() const { return Ftoken; }
    const QString& login() const { return Flogin; }
    bool contagemaberta() const { return Fcontagemaberta; }
    void Setfilial(qint32 Value) { Ffilial = Value; }
    void Settoken(const QString& Value) { Ftoken = Value; }
    void Setlogin(const QString& Value) { Flogin = Value; }
    void Setcontagemaberta(bool Value) { Fcontagemaberta = Value; }

private:
    qint32 Ffilial = 0;
    QString Ftoken;
    QString Flogin;
    bool Fcontagemaberta = false;
};

class TUsuario {
public:
    qint32 tdousu() const { return Ftdousu; }
    qint32 codusu() const { return Fcodusu; }
    void Settdousu(qint32 Value) { Ftdousu = Value; }
    void Setcodusu(qint32 Value) { Fcodusu = Value; }

private:
    qint32 Ftdousu = 0;
    qint32 Fcodusu = 0;
};
