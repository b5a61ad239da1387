#pragma once
// Writes JSON text in the order the calls are made, so that answers keep the member order the
// back office uses (QJsonObject would sort the members) and large pages cost one buffer.
//
//     TJson j;
//     j.AbreObjeto().Chave("token").Texto(token).Chave("usuario").Texto(nome).FechaObjeto();
//     return j.Dados();

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class TJson
{
public:
    TJson& AbreObjeto();
    TJson& FechaObjeto();
    TJson& AbreLista();
    TJson& FechaLista();
    TJson& Chave(const char* nome);
    TJson& Texto(const QString& valor);
    TJson& Numero(double valor); // not finite: null
    TJson& Inteiro(qint64 valor);
    TJson& Logico(bool valor);
    TJson& Nulo();
    // A number, or null when the value is absent.
    TJson& NumeroOuNulo(const std::optional<double>& valor) { return valor ? Numero(*valor) : Nulo(); }
    const QByteArray& Dados() const { return F; }

    static QByteArray TextoJson(const QString& valor); // the quoted, escaped literal

private:
    void Separa();
    QByteArray F;
    std::vector<bool> FPrimeiro;
    bool FAposChave = false;
};

// The refusal every request uses: [{"mensagemusuario":"...","mensagemdesenvolvedor":"..."}].
QByteArray ErroJson(const QString& usuario, const QString& desenvolvedor);
