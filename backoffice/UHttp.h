#pragma once
// A small HTTP/1.1 server over TLS: one request at a time per connection, Content-Length bodies,
// keep-alive unless the client says "Connection: close". Header lines are kept as received, so
// that the back office can record exactly what a client sent. Single-threaded: an answer that must
// wait is scheduled on a timer, never slept for.
//
//     TServidorHttp servidor(configuracaoTls, [&](const TRequisicao& r) { return Atende(r); });
//     if (!servidor.Escuta(QHostAddress::LocalHost, 0)) ... servidor.Erro() ...

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <functional>

class QSslServer;

struct TRequisicao
{
    QByteArray Metodo;
    QByteArray Alvo; // the request target as sent, query included
    QByteArray Versao;
    QList<QByteArray> Cabecalhos; // raw lines, without CR LF, in the order received
    QByteArray Corpo;

    // Value of the first header of that name (any case), blanks around it removed; null when absent.
    QByteArray Cabecalho(const QByteArray& nome) const;
};

struct TResposta
{
    enum class TModo {
        Normal,
        Queda, // close the connection without answering
        Meia, // the headers and half the body, then close
        Silencio, // never answer on this connection; it stays open until the client closes it
        Desliga // the server goes away: it stops listening, drops every connection and ends
    };
    int Status = 200;
    QByteArray Corpo;
    QByteArray TipoConteudo = QByteArrayLiteral("application/json; charset=utf-8");
    TModo Modo = TModo::Normal;
    // When set, the answer is made by Adiada after AtrasoMs, whether or not the client still waits.
    int AtrasoMs = 0;
    std::function<TResposta()> Adiada;
};

using TAtendente = std::function<TResposta(const TRequisicao&)>;

class TServidorHttp : public QObject
{
public:
    TServidorHttp(const QSslConfiguration& tls, TAtendente atendente, QObject* parent = nullptr);
    ~TServidorHttp() override;

    bool Escuta(const QHostAddress& endereco, quint16 porta);
    quint16 Porta() const;
    QString Erro() const;
    // Stops listening (new connections are refused), drops every connection and ends the program.
    void Desliga();

private:
    void NovaConexao();
    QSslServer* FServidor;
    TAtendente FAtendente;
};
