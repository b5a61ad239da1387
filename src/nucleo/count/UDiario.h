#pragma once
// The journal of item saves: every save of an item made while a count is open is written here, and
// committed, before its request goes to the server, with everything the request needs (the item's
// unit cost and all its variation lines) and the count it belongs to. Its state then follows what
// the server made of it: sent, refused, or still pending because no answer came. What is pending is
// sent later (count/UEnvioDiario.h), survives a crash, and is put back on screen at the next load
// of its count; the journal also knows which items were counted during a count, zero included.
//
// One SQLite connection (the data module's, app/UDM.h), write-ahead logging, every commit synced to
// disk. The schema carries its version (PRAGMA user_version) and is brought up from any older one,
// step by step, when the file is opened.

#include "count/UCorposContagem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

// Which count a save belongs to: the server, the company, the branch and the count's date-time.
struct TContagemDiario {
    QString Servidor; // base URL
    QString Documento; // company document
    qint32 Filial = 0;
    QDateTime DataHora;
    bool operator==(const TContagemDiario&) const = default;
    bool Valida() const { return !Servidor.isEmpty() && DataHora.isValid(); }
};

enum class TEstadoLancamento { Pendente = 0, Enviado = 1, Recusado = 2, Exportado = 3 };

struct TLancamento {
    qint64 Id = 0;
    qint64 Codigo = 0;
    double CustoUnitario = 0;
    QList<TLinhaVariacao> Linhas;
    QDateTime Momento; // when it was saved (UTC)
    TEstadoLancamento Estado = TEstadoLancamento::Pendente;
    QString Mensagem; // the server's, for a refused save
    double Quantidade() const; // the sum of its lines
};

class TDiario {
public:
    // On the named Qt connection, open; creates or brings up the schema. Fails with the user's
    // message for a file it cannot use (one written by a newer version of the program, or not a
    // journal at all).
    explicit TDiario(const QString& conexao);
    ~TDiario();
    TDiario(const TDiario&) = delete;
    TDiario& operator=(const TDiario&) = delete;

    static constexpr int VersaoEsquema = 1;

    // A save, pending, committed to disk when this returns; its id.
    qint64 Registra(const TContagemDiario& contagem, qint64 codigo, double custoUnitario,
        const QList<TLinhaVariacao>& linhas);
    // Several saves in one commit, one sync to disk for all of them; their ids, in order. For saves
    // known ahead, each of which is then sent as Registra's would be.
    struct TRegistro {
        qint64 Codigo = 0;
        double CustoUnitario = 0;
        QList<TLinhaVariacao> Linhas;
    };
    QList<qint64> RegistraVarios(const TContagemDiario& contagem, const QList<TRegistro>& registros);
    // The server took the save id, which carried the item's latest value then: it and the item's
    // earlier pending saves are sent. Later saves of the item stay pending.
    void Conclui(qint64 id);
    // The same for several, in one commit; that they were sent is not synced to disk by itself.
    void ConcluiVarios(const QList<qint64>& ids);
    // The server refused the save id: it and the item's earlier pending saves are refused.
    void Recusa(qint64 id, const QString& mensagem);
    // The save never happened (it was refused while the user watched, and stays on screen in edit).
    void Descarta(qint64 id);

    // The latest save of every item with a pending save, the item whose oldest pending save is the
    // oldest first.
    QList<TLancamento> Pendentes(const TContagemDiario& contagem);
    // The latest save of every item whose latest save was refused.
    QList<TLancamento> Recusados(const TContagemDiario& contagem);
    // Items saved during the count (pending or sent), zero included.
    QSet<qint64> Contados(const TContagemDiario& contagem);
    // Counts of the branch, other than aberta, that hold pending or refused saves.
    QList<TContagemDiario> OutrasComPendentes(const QString& servidor, const QString& documento,
        qint32 filial, const QDateTime& aberta);
    // The pending and refused saves of the count are out of the journal's hands (exported by the user).
    void MarcaExportados(const TContagemDiario& contagem);

private:
    qint64 IdContagem(const TContagemDiario& contagem, bool cria);
    void MarcaEnviado(qint64 id);
    // The saves the query's FROM ... (one "?" for the count) picks, in its order.
    QList<TLancamento> Lancamentos(const TContagemDiario& contagem, const QString& deOnde);
    void Executa(const QString& sql);
    QString FConexao;
    QHash<QString, qint64> FContagens; // count key -> id
    struct TConsultas;
    std::unique_ptr<TConsultas> F;
};

// How the lines go in the journal: "varlin:varcol:quantidade" joined by ";", full precision.
QString LinhasParaTexto(const QList<TLinhaVariacao>& linhas);
QList<TLinhaVariacao> LinhasDeTexto(const QString& texto);
