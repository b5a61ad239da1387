/*
 * Builds JSON text by appending to one buffer, in the order the calls are made. Separa decides
 * where commas go. FPrimeiro keeps one flag for each object or list still open, telling whether
 * anything has been written inside it yet. FAposChave makes the value that follows a key skip its
 * comma. Each Fecha call must match an earlier Abre of the same kind.
 */
#include "UJson.h"

#include <QLocale>
#include <cmath>

void TJson::Separa()
{
    // A value written right after Chave belongs to that key, so it takes no comma, and the flag is
    // cleared.
    if (FAposChave) {
        FAposChave = false;
        return;
    }
    // At the top level the stack is empty and no comma is ever added. For example, AbreLista,
    // Inteiro(1), Inteiro(2) gives "[1,2]".
    if (!FPrimeiro.empty()) {
        if (!FPrimeiro.back())
            F += ',';
        FPrimeiro.back() = false;
    }
}

TJson& TJson::AbreObjeto()
{
    Separa();
    F += '{';
    FPrimeiro.push_back(true);
    return *this;
}

TJson& TJson::FechaObjeto()
{
    F += '}';
    FPrimeiro.pop_back();
    return *this;
}

TJson& TJson::AbreLista()
{
    Separa();
    F += '[';
    FPrimeiro.push_back(true);
    return *this;
}

TJson& TJson::FechaLista()
{
    F += ']';
    FPrimeiro.pop_back();
    return *this;
}

TJson& TJson::Chave(const char* nome)
{
    Separa();
    F += '"';
    F += nome;
    // The key name is copied without escaping, so it must already be valid inside a JSON string.
    F += "\":";
    FAposChave = true;
    return *this;
}

TJson& TJson::Texto(const QString& valor)
{
    Separa();
    F += TextoJson(valor);
    return *this;
}

TJson& TJson::Numero(double valor)
{
    Separa();
    // JSON has no literal for NaN or infinity, so those values become null.
    if (!std::isfinite(valor))
        F += "null";
    else
        F += QByteArray::number(valor, 'g', QLocale::FloatingPointShortest);
    return *this;
}

TJson& TJson::Inteiro(qint64 valor)
{
    Separa();
    F += QByteArray::number(valor);
    return *this;
}

TJson& TJson::Logico(bool valor)
{
    Separa();
    F += valor ? "true" : "false";
    return *this;
}

TJson& TJson::Nulo()
{
    Separa();
    F += "null";
    return *this;
}

QByteArray TJson::TextoJson(const QString& valor)
{
    // Escaping walks the UTF-8 bytes. Bytes from 0x80 up pass through unchanged, so non-ASCII text
    // stays UTF-8.
    const QByteArray utf8 = valor.toUtf8();
    QByteArray s;
    s.reserve(utf8.size() + 2);
    s += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                s += "\\u00";
                s += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                s += c;
            }
        }
    }
    s += '"';
    return s;
}

QByteArray ErroJson(const QString& usuario, const QString& desenvolvedor)
{
    TJson j;
    j.AbreLista().AbreObjeto();
    j.Chave("mensagemusuario").Texto(usuario).Chave("mensagemdesenvolvedor").Texto(desenvolvedor);
    j.FechaObjeto().FechaLista();
    return j.Dados();
}
