/*
 * Sends the journal's pending saves one item at a time, either in the background on a single-shot
 * timer or all at once through EnviaTodos. A background try takes the first item of the journal's
 * pending list and starts one request. Its answer marks the journal and picks the next try: at
 * once after a success or a refusal, after a growing wait when no answer came, and none while a
 * new token is awaited. EnviaTodos first waits for the request in flight, then sends each item
 * synchronously.
 */
#include "count/UEnvioDiario.h"

#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "server/UFuncoesHTTP.h"

#include <QEventLoop>

namespace {
const QString kCaminho = QStringLiteral("produtos/atualizaitemcontagem");
} // namespace

QString CorpoDoLancamento(const TLancamento& lancamento, const QDateTime& dataHora, double T)
{
    return CorpoAtualizaItem(DataHoraTexto(dataHora), T, int(lancamento.Codigo), lancamento.CustoUnitario, lancamento.Linhas);
}

TEnvioDiario::TEnvioDiario(TDiario& diario, TObtemContexto contexto, QObject* parent)
    : QObject(parent)
    , FDiario(diario)
    , FContexto(std::move(contexto))
{
    FRelogio.setSingleShot(true);
    connect(&FRelogio, &QTimer::timeout, this, &TEnvioDiario::Tenta);
}

TEnvioDiario::~TEnvioDiario() = default;

void TEnvioDiario::TentaAgora()
{
    FParado = false;
    // Restarting replaces any longer wait already scheduled; Tenta still returns at once if a
    // request is on its way.
    FRelogio.start(0);
}

void TEnvioDiario::Agenda()
{
    FParado = false;
    if (!FRelogio.isActive() && !FRequisicao)
        FRelogio.start(FIntervaloMs);
}

void TEnvioDiario::Para()
{
    FParado = true;
    FRelogio.stop();
    // The dropped request's save stays pending in the journal and goes again on a later try.
    FRequisicao.reset();
    FIntervaloMs = IntervaloInicialMs;
}

void TEnvioDiario::Retoma(bool tokenNovo)
{
    FAguardaToken = false;
    if (tokenNovo)
        TentaAgora();
    else
        Agenda();
}

void TEnvioDiario::Tenta()
{
    if (FRequisicao || FAguardaToken || FParado)
        return;
    const std::optional<TContexto> contexto = FContexto();
    if (!contexto) {
        // The count is busy with something that sends nothing (a zeroing of every item): later.
        FRelogio.start(FIntervaloMs);
        return;
    }
    QList<TLancamento> pendentes;
    try {
        pendentes = FDiario.Pendentes(contexto->Contagem);
    } catch (const std::exception&) {
        Agenda();
        return;
    }
    if (pendentes.isEmpty()) {
        // Nothing pending: no timer is started, so sending waits for the next TentaAgora or
        // Agenda.
        FIntervaloMs = IntervaloInicialMs;
        return;
    }
    const TLancamento& primeiro = pendentes.first();
    const QString corpo = CorpoDoLancamento(primeiro, contexto->Contagem.DataHora, contexto->Total);
    const qint64 id = primeiro.Id, codigo = primeiro.Codigo;
    FRequisicao = std::make_unique<TRequisicaoSegundoPlano>(kCaminho, contexto->Token, corpo,
        [this, id, codigo](const QString& resposta, std::exception_ptr falha) { Resposta(id, codigo, resposta, falha); });
}

void TEnvioDiario::Resposta(qint64 id, qint64 codigo, const QString& corpo, std::exception_ptr falha)
{
    // Cleared first, so the next try and EnviaTodos' wait both see no request in flight.
    FRequisicao.reset();
    if (!falha) {
        try {
            // A body that is not an accepted object counts as a failure, the same as a transport
            // failure.
            AceitaRespostaObjeto(corpo, QStringLiteral("atualização do item"));
        } catch (...) {
            falha = std::current_exception();
        }
    }
    if (!falha) {
        FDiario.Conclui(id);
        FIntervaloMs = IntervaloInicialMs;
        emit Enviado(codigo);
        TentaAgora();
        return;
    }
    const TFalhaServidor f = ClassificaFalha(falha);
    switch (f.Tipo) {
    case TFalhaServidor::SemResposta:
        emit SemResposta();
        FRelogio.start(FIntervaloMs);
        // The retry waits the current interval, then the interval doubles: with the defaults the
        // waits run 2, 4, 8, 16, 32, then 60 s.
        FIntervaloMs = qMin(FIntervaloMs * 2, IntervaloMaximoMs);
        return;
    case TFalhaServidor::TokenExpirado:
        FAguardaToken = true;
        emit TokenExpirado();
        return;
    case TFalhaServidor::Recusa:
        // The refusal takes the item off the pending list, so the next try moves on to another
        // item.
        FDiario.Recusa(id, f.Mensagem);
        emit Recusado(codigo, f.Mensagem);
        TentaAgora();
        return;
    }
}

TEnvioDiario::TResultado TEnvioDiario::EnviaTodos()
{
    TResultado resultado;
    FRelogio.stop();
    // The request on its way is answered first: sending its item again could reach the server
    // after a later value.
    if (FRequisicao) {
        // Polls every 10 ms until Resposta clears the request, holding user input meanwhile.
        QEventLoop laco;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!FRequisicao)
                laco.quit();
        });
        vigia.start(10);
        FRelogio.stop();
        laco.exec(QEventLoop::ExcludeUserInputEvents);
        // Resposta may have started the timer again, so it is stopped before the synchronous
        // sends.
        FRelogio.stop();
    }
    FAguardaToken = false;
    const std::optional<TContexto> inicio = FContexto();
    if (!inicio)
        return resultado;
    const QList<TLancamento> pendentes = FDiario.Pendentes(inicio->Contagem);
    for (qsizetype i = 0; i < pendentes.size(); ++i) {
        const TLancamento& l = pendentes[i];
        // Each item gets a fresh context, because a sign-in during the loop may change the token.
        const std::optional<TContexto> contexto = FContexto();
        try {
            AceitaRespostaObjeto(MetodoPUTTratado(kCaminho, contexto->Token,
                                     CorpoDoLancamento(l, contexto->Contagem.DataHora, contexto->Total)),
                QStringLiteral("atualização do item"));
        } catch (const ESemConexao&) {
            // This item and all after it stay pending: 5 pending and no answer at i = 2 give 3.
            resultado.SemResposta = int(pendentes.size() - i);
            emit SemResposta();
            return resultado;
        } catch (const EAbandonada&) {
            throw;
        } catch (const std::exception& e) {
            FDiario.Recusa(l.Id, MensagemDe(e));
            resultado.Recusas << QString::number(l.Codigo) + QStringLiteral(": ") + MensagemDe(e);
            emit Recusado(l.Codigo, MensagemDe(e));
            continue;
        }
        FDiario.Conclui(l.Id);
        ++resultado.Enviados;
        emit Enviado(l.Codigo);
    }
    FIntervaloMs = IntervaloInicialMs;
    return resultado;
}
