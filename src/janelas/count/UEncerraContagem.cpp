// Closing a count: the balance of every item in batches, then the count finished on the server.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"

#include <QStringList>

#include <memory>

namespace {

// A batch holds the items while its counter runs from 1 to 49.
constexpr int QtdeRegLote = 50;

} // namespace

void TfrmPrincipal::pngEncerraClick()
{
    // The balance sent is what the user sees: a quantity still being typed is saved first.
    GravaEdicaoPendente();
    if (!Pergunta(QStringLiteral("Finalizar a contagem?"), false))
        return;
    // The balances of the batches are what the server will hold: the saves it has not had yet go
    // first, and the closing waits for every one of them.
    EnviaPendentesAntesDeEncerrar();
    const QDateTime contagem = FDataHoraAbertura;
    try {
        EncerraContagem();
        SetStatusContagemServidor(DataHoraTexto(FDataHoraAbertura), false);
    } catch (const EAbandonada&) {
        throw;
    } catch (const std::exception& erro) {
        // Only a count the server has finished is shown as closed. The finish may have been done
        // with its answer lost, or the count closed already: the server is asked which, and the
        // workspace shows that; a count still open stays here with every row, to be closed again.
        MostraErro(erro);
        ConfereEncerramento(contagem);
        return;
    }
    MostraEncerrada();
}

void TfrmPrincipal::MostraEncerrada()
{
    LimpaMarcas();
    SetStatus(stEncerrada);
    cdsItens->EmptyDataSet();
    LimpaLeitura();
}

void TfrmPrincipal::EncerraContagem()
{
    TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
    // No search of the grids hides an item or a line from the balance: the count is closed as a
    // whole. The searches are back afterwards.
    TFiltroSuspenso semPesquisaItens(cdsItens);
    TFiltroSuspenso semPesquisaVariacoes(cdsVariacao);
    // The grids do not follow the walk through every item; they are brought up to date at the end.
    TControlesDesligados semGradeItens(cdsItens);
    TControlesDesligados semGradeVariacoes(cdsVariacao);
    const QString D = DataHoraTexto(FDataHoraAbertura);
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const TMemField* custo = cdsItens->FieldByName(QStringLiteral("custounitario"));
    const QString total = QString::number(cdsItens->RecordCount());
    const QString caminho = QStringLiteral("produtos/atualizasaldocontagem");
    // Each batch goes out as soon as it is built and the next one is built while the server stores
    // it; a batch is sent only once the one before was answered, so the server still takes them one
    // after the other, and a refused batch stops the closing before the next one goes.
    std::unique_ptr<TRequisicaoAntecipada> enviado;
    QString corpoEnviado;
    // The progress shown while a batch is waited for is that batch's, not the one built meanwhile.
    QString progressoEnviado;
    const auto colhe = [&] {
        if (!enviado)
            return;
        aguarde.Texto(progressoEnviado);
        AceitaRespostaObjeto(MetodoPUTTratado(*enviado, caminho, Filial->token(), corpoEnviado),
            QStringLiteral("saldo da contagem"));
        enviado.reset();
    };
    cdsItens->First();
    while (!cdsItens->Eof()) {
        QStringList request{LinhaAberturaLote(D)};
        int i = 1;
        while (i < QtdeRegLote && !cdsItens->Eof()) {
            const int posicao = cdsItens->RecNo();
            aguarde.Texto(QStringLiteral("Aguarde... Gerando ") + QString::number(posicao) + QStringLiteral(" De ") + total);
            const bool ultimo = i == QtdeRegLote - 1 || posicao == cdsItens->RecordCount();
            request << LinhaItemLote(D, codigo->AsInteger(), custo->AsFloat(), LinhasDoItem(), ultimo);
            ++i;
            cdsItens->Next();
        }
        request << LinhaFechamentoLote;
        const QString progresso = QStringLiteral("Salvando... ") + QString::number(cdsItens->RecNo()) + u'/' + total;
        colhe();
        corpoEnviado = request.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        progressoEnviado = progresso;
        enviado = std::make_unique<TRequisicaoAntecipada>(caminho, Filial->token(), corpoEnviado);
    }
    colhe();
}

void TfrmPrincipal::SetStatusContagemServidor(const QString& vDataHora, bool vContAberta)
{
    AceitaRespostaObjeto(MetodoPUTTratado(QStringLiteral("produtos/finalizacontagem"), Filial->token(),
                             CorpoFinalizaContagem(vDataHora, vContAberta)),
        QStringLiteral("finalização da contagem"));
}
