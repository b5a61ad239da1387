#pragma once
// What every benchmark shares: timing samples, the report table (figure, floor, ratio, target),
// the process's resident memory, the 100,000-item count on the back-office stand-in, and the
// floor's own bare HTTP client (Qt's network access and nothing of the program).

#include "support/TestServidor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

// Milliseconds of repeated runs of one thing.
class TAmostras {
public:
    void Adiciona(double ms) { FMs.push_back(ms); }
    double Mediana() const;
    double Percentil(double p) const; // 0..100, nearest rank
    double Soma() const;
    int Quantidade() const { return int(FMs.size()); }

private:
    std::vector<double> FMs;
};

template <typename F> double MedeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The table every benchmark prints: one line per figure, with its floor and the ratio when there is
// a floor, and the target it is held to.
class TRelatorio {
public:
    explicit TRelatorio(QString titulo);
    void Razao(const QString& figura, double valor, double piso, const QString& unidade, double alvo);
    void Absoluto(const QString& figura, double valor, const QString& unidade, double limite);
    // A figure that must reach the target rather than stay under it (a rate).
    void Minimo(const QString& figura, double valor, const QString& unidade, double alvo);
    // A figure shown for what it says, held to no target.
    void Mostra(const QString& figura, double valor, const QString& unidade);
    void Nota(const QString& texto);
    void Imprime() const;

private:
    struct TLinha {
        QString Figura;
        QString Valor;
        QString Piso;
        QString Razao;
        QString Alvo;
        std::optional<bool> Cumpre; // none: held to no target
    };
    QString FTitulo;
    std::vector<TLinha> FLinhas;
    QStringList FNotas;
};

// Resident set size of this process in bytes, and the same after the allocator has handed its free
// memory back, so that what is counted is what is still in use.
qint64 MemoriaResidente();
qint64 MemoriaResidenteAposLiberar();

// Parameters of a run, from the command line: --rodadas N (timed repetitions), --itens N (size of
// the count), --latencia MS (the stand-in answers every API request MS later, as a store's
// back-office across a WAN; the floor meets the same stand-in; the reports name it). Defaults: 3 rounds, 100,000 items,
// 0 ms.
struct TParametros {
    int Rodadas = 3;
    int Itens = 100000;
    int LatenciaMs = 0;
    static TParametros Le(int argc, char* argv[]);
    // The stand-in's command-line options for this run (its latency).
    QStringList OpcoesServidor() const;
};

inline const QString kDataHoraBancada = QStringLiteral("05/03/2024 14:30:00");

// The stand-in, started on loopback, with company 12345678's catalogue replaced by `itens` items
// (20% with a 6-line grid, 1% needing a serial number and 1% a lot) and an open count of branch 1
// holding all of them. The client's settings point at it.
class TServidorBancada {
public:
    explicit TServidorBancada(const TParametros& p);
    ~TServidorBancada();
    // Replaces the catalogue and opens the count again (the closing benchmark closes it).
    void Semeia();
    TServidorTeste& Servidor() { return *FServidor; }
    // A fresh token of the demo user.
    QString Token();

private:
    int FItens;
    std::unique_ptr<TServidorTeste> FServidor;
};

// The floor's client: one QNetworkAccessManager with the stand-in's authority, TLS 1.2, HTTP/1.1,
// the connection kept open, and each request waited for in a local event loop; nothing else.
class TClienteNu {
public:
    explicit TClienteNu(const TServidorTeste& servidor);
    // The answer's body; throws std::runtime_error on any failure.
    QByteArray Requisita(const QByteArray& metodo, const QString& caminho, const QString& token, const QByteArray& corpo = {});

private:
    QString FUrl;
    QSslConfiguration FTls;
    QNetworkAccessManager FRede;
};

// The pages of the count, as the program asks for them.
QString CaminhoPagina(qint64 registroInicial);

// A benchmark's surroundings, set up before the application object: Qt's offscreen platform, a
// settings and runtime folder of its own (never the user's) and Brazilian regional settings unless
// the caller chose others.
class TAmbienteBancada {
public:
    TAmbienteBancada();

private:
    QTemporaryDir FPasta;
};

// The windows of the program, created as at start-up, with the demo user signed in, the company
// data read and the stand-in's open count looked up; destroyed (with the program's connections)
// when the object goes.
class TProgramaBancada {
public:
    TProgramaBancada();
    ~TProgramaBancada();
    QString Aberta() const { return FAberta; }
    void BuscaContagemAberta();
    // The main window shown (offscreen) with the open count loaded in it.
    void MostraComContagem();

private:
    QString FAberta;
};

// Item saves as the user makes them in the workspace's grid, with the count shown: the quantity
// typed in the cell, Enter, the row left with the down arrow, the item's PUT answered. Only items
// without a grid of variations, which are counted in the grid itself.
class TSalvaNaGrade {
public:
    // The first `quantas` rows of such items (fewer when the count holds fewer); the grid takes the
    // focus.
    explicit TSalvaNaGrade(int quantas);
    int Linhas() const { return int(FLinhas.size()); }
    // Saves the i-th of those rows with a quantity that depends on vez; its milliseconds.
    double Salva(int i, int vez);

private:
    QList<int> FLinhas;
    int FColuna = 0;
};
