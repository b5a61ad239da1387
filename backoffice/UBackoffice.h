#pragma once
// The whole stand-in behind the HTTP server: the API under /servidor/ and, under /__admin/, the
// facilities that tests and benchmarks use (the record of requests received, queued faults,
// token expiry, users, catalogue seeding and a view of the stored counts).
//
//     TBackoffice backoffice(banco, 28800);
//     TServidorHttp servidor(tls, [&](const TRequisicao& r) { return backoffice.Atende(r); });

#include "UApi.h"
#include "UHttp.h"

#include <QList>

class TBanco;

class TBackoffice
{
public:
    TBackoffice(TBanco& banco, qint64 validadeTokenSegundos, int latenciaMs = 0);
    TResposta Atende(const TRequisicao& req);
    // Every answer under /servidor/ leaves this long after its request arrived (the admin calls
    // answer at once): a store across a WAN, on loopback.
    void DefineLatencia(int ms) { FLatenciaMs = ms; }

private:
    // A fault waiting for the requests it applies to.
    struct TFalha
    {
        QString Tipo;
        QByteArray Caminho; // empty: any
        QByteArray Metodo; // empty: any
        int Vezes = 1;
        int Status = 500;
        QByteArray Corpo;
        int Ms = 0;
    };

    TResposta AtendeSemLatencia(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta);
    TResposta Servidor(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta);
    TResposta Admin(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta);
    TResposta Requisicoes() const;
    TResposta Falhas(const TRequisicao& req);
    TResposta Usuarios(const TRequisicao& req);
    TResposta Semeia(const TRequisicao& req);
    TResposta Contagens(const QByteArray& consulta);

    TBanco& FBanco;
    TApi FApi;
    QList<TRequisicao> FRequisicoes;
    QList<TFalha> FFalhas;
    int FLatenciaMs = 0;
};
