// Filling the workspace from the server: the connected company and branch, the branch's open count,
// and a count's items page by page.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/UEnvioDiario.h"
#include "count/ULeitura.h"
#include "count/ULeituraContagem.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"

#include <QLabel>

#include <memory>

void TfrmPrincipal::CarregaDadosEmpresa()
{
    // Both answers are read before anything is shown: a failure leaves the header and the branch
    // record as they were, not half of one branch and half of another.
    const QString razaoSocial
        = LeRazaoSocial(MetodoGETTratado(QStringLiteral("empresa/configuracoes"), Filial->token()).toUtf8());
    const TFilialConectada filial = LeFilialConectada(
        MetodoGETTratado(QStringLiteral("empresa/configuracoes/filialconectada"), Filial->token()).toUtf8());
    PreencheEmpresa(*Filial, filial.Documento);
    Filial->Setfilial(filial.Filial);
    Label6->setText(razaoSocial);
    if (!filial.NomeExibicao.isEmpty() && filial.NomeExibicao != u"null")
        Label6->setText(Label6->text() + QStringLiteral(" - ") + filial.NomeExibicao);
    Label7->setText(QStringLiteral("CNPJ: ") + filial.Documento);
    Label8->setText(QStringLiteral("Usuário: ") + Filial->login());
}

QString TfrmPrincipal::getContagemAberta()
{
    return LeContagemAberta(
        MetodoGETTratado(QStringLiteral("produtos/listacontagemestoque?somentecontagemaberta=true"), Filial->token()).toUtf8(),
        [this](const QDateTime& abertura) { SetDataHoraAbertura(abertura); });
}

void TfrmPrincipal::CarregaContagem(const QString& dataHora)
{
    QList<TItemSemLinhas> semLinhas;
    CarregaContagemSemAviso(dataHora, semLinhas);
    // Told once the wait window is gone, and kept on screen until read.
    if (!semLinhas.isEmpty())
        Alerta(MensagemItensSemLinhas(semLinhas), mtWarning, false, semLinhas.size() > 1 ? 60 : 0);
}

void TfrmPrincipal::CarregaContagemSemAviso(const QString& dataHora, QList<TItemSemLinhas>& semLinhas)
{
    SetAtualizaItensServidor(false);
    TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
    cdsItens->EmptyDataSet();
    cdsVariacao->EmptyDataSet();
    FExigentes.clear();
    IniciaModoCarga();
    try {
        CarregaPaginas(dataHora, aguarde, semLinhas);
    } catch (...) {
        // A count loaded in part can be neither counted nor closed: the workspace goes back to
        // showing no count, in its normal mode, and the error reaches the user.
        cdsItens->EmptyDataSet();
        cdsVariacao->EmptyDataSet();
        TerminaModoCarga();
        LimpaMarcas();
        LimpaLeitura();
        SetStatus(stNone);
        SetAtualizaItensServidor(false);
        FContagemPendente = true;
        throw;
    }
    FContagemPendente = false;
    // What was typed and never reached the server (the program ended, or the connection was lost)
    // goes back over the server's values, to be sent from here.
    RestauraDiario();
    TerminaModoCarga();
    IniciaLeitura();
    DisplayQtdeRegistros();
    SetStatus(stAberta);
    SetAtualizaItensServidor(true);
    lblContagem->setText(dataHora.left(10));
    if (FEnvio && FQtdePendentes > 0)
        FEnvio->TentaAgora();
}

void TfrmPrincipal::IniciaModoCarga()
{
    SetPermiteInserirProdutos(true);
    cdsItens->DisableControls();
    cdsVariacao->DisableControls();
    cdsItens->FieldByName(QStringLiteral("codigo"))->SetReadOnly(false);
    cdsItens->FieldByName(QStringLiteral("nome"))->SetReadOnly(false);
    SetSentidoAlteracaoQtde(saVarToItem);
    // A search left in force would hide new rows as they are stored, and the load edits the row it
    // has just stored: the grid's filter goes off now rather than at the end.
    cdsItens->SetFiltered(false);
}

void TfrmPrincipal::TerminaModoCarga()
{
    SetSentidoAlteracaoQtde(saItemToVar);
    SetPermiteInserirProdutos(false);
    cdsItens->FieldByName(QStringLiteral("codigo"))->SetReadOnly(true);
    cdsItens->FieldByName(QStringLiteral("nome"))->SetReadOnly(true);
    // The count starts at its first item, with that item's editing state.
    if (cdsItens->RecordCount() > 0)
        cdsItens->First();
    cdsItens->EnableControls();
    cdsVariacao->EnableControls();
}

void TfrmPrincipal::CarregaPaginas(const QString& dataHora, TAguardeEscopo& aguarde, QList<TItemSemLinhas>& semLinhas)
{
    const QString consulta = QStringLiteral("produtos/retornacontagempordata?datacontagem=") + DataHoraConsulta(dataHora)
        + QStringLiteral("&registroinicial=");
    // The next page is asked for as soon as this one is read, so that the server prepares it while
    // this one is stored. Pages still follow one another from the number of items received.
    std::unique_ptr<TRequisicaoAntecipada> seguinte;
    qint64 posicao = 0;
    for (;;) {
        const QString progresso = posicao == 0 ? QStringLiteral("Iniciando... ") : QString::number(posicao);
        aguarde.Texto(QStringLiteral("Aguarde... Carregando itens ") + progresso);
        const QString caminho = consulta + QString::number(posicao);
        const QString resposta = seguinte ? MetodoGETTratado(*seguinte, caminho, Filial->token())
                                          : MetodoGETTratado(caminho, Filial->token());
        seguinte.reset();
        aguarde.Texto(QStringLiteral("Salvando registros ") + progresso);
        const QJsonArray pagina = LePaginaItens(resposta.toUtf8());
        if (pagina.size() >= kTamanhoPaginaItens)
            seguinte = std::make_unique<TRequisicaoAntecipada>(consulta + QString::number(posicao + pagina.size()), Filial->token());
        GravaItensPagina(pagina, *cdsItens, *cdsVariacao, &semLinhas, &FExigentes);
        if (pagina.size() < kTamanhoPaginaItens)
            break;
        posicao += pagina.size();
    }
}
