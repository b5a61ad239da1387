#pragma once
// Sends what the journal holds pending, in the background: nobody waits for it and the user's input
// is never held. The items go one at a time, the one pending longest first, each with its latest
// save and the body built when it goes (so the count's total is the one of that moment). When the
// server cannot be reached the next try waits longer each time, from a few seconds up to a minute;
// once one item goes through, the rest follow at once.
//
// What needs the user (a refusal, an expired token) is only told through the signals: the windows
// decide when to show it. A refused item is not tried again until it is saved again; an expired
// token stops the sending until Retoma().

#include "count/UDiario.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TRequisicaoSegundoPlano;

class TEnvioDiario : public QObject {
    Q_OBJECT
public:
    // What the sending needs of the count on screen, asked for at every send; nothing when no count
    // is open (nothing is sent then).
    struct TContexto {
        TContagemDiario Contagem;
        QString Token;
        double Total = 0; // the count's inventory total now
    };
    using TObtemContexto = std::function<std::optional<TContexto>()>;

    TEnvioDiario(TDiario& diario, TObtemContexto contexto, QObject* parent = nullptr);
    ~TEnvioDiario() override;

    // The wait before the first try after a failure, doubled at each failure up to the longest.
    // Tests shorten them.
    static inline int IntervaloInicialMs = 2000;
    static inline int IntervaloMaximoMs = 60000;

    // Tries now, unless a request is on its way or the sending waits for a new token.
    void TentaAgora();
    // Tries after the current interval (the first, or the one grown by the failures since).
    void Agenda();
    // Gives up the request on its way (its item stays pending) and every try to come: the count
    // on screen is about to change.
    void Para();
    // After a new sign-in (or without one): sending goes on, at once or after the interval.
    void Retoma(bool tokenNovo);

    bool EmCurso() const { return FRequisicao != nullptr; }
    bool AguardaToken() const { return FAguardaToken; }
    int IntervaloMs() const { return FIntervaloMs; }

    // Sends every pending item now, waiting for each answer as any other request of the program
    // does (with the wait window, its "Cancelar", and the sign-in for an expired token), after the
    // request on its way, if any, has been answered. Stops at the first item that gets no answer.
    struct TResultado {
        int Enviados = 0;
        int SemResposta = 0; // items left pending
        QStringList Recusas; // "code: message", one per item refused now
    };
    TResultado EnviaTodos();

signals:
    void Enviado(qint64 codigo);
    void Recusado(qint64 codigo, const QString& mensagem);
    // A try that got no answer.
    void SemResposta();
    // The token expired: the sending waits for Retoma().
    void TokenExpirado();

private:
    void Tenta();
    void Resposta(qint64 id, qint64 codigo, const QString& corpo, std::exception_ptr falha);
    TDiario& FDiario;
    TObtemContexto FContexto;
    QTimer FRelogio;
    std::unique_ptr<TRequisicaoSegundoPlano> FRequisicao;
    int FIntervaloMs = IntervaloInicialMs;
    bool FAguardaToken = false;
    bool FParado = false;
};

// The body of an item update from a journal entry, under the count's date-time and total T.
QString CorpoDoLancamento(const TLancamento& lancamento, const QDateTime& dataHora, double T);
