// Setting counted quantities back to zero.
#include "count/UPrincipal.h"

#include "common/UFuncoes.h"
#include "data/UMemTable.h"

#include <functional>

namespace {

// Visits every row in view once, in order, also when what is done to a row makes it leave the view
// (a search on the quantity): the next row then takes its place and must not be skipped.
void PercorreLinhas(TMemTable& tabela, const std::function<void()>& acao)
{
    tabela.First();
    while (!tabela.Eof()) {
        const int linha = tabela.CurrentRow();
        const int posicao = tabela.RecNo();
        acao();
        if (tabela.CurrentRow() == linha)
            tabela.Next();
        else if (posicao > tabela.RecordCount())
            break;
    }
}

void Zera(TMemTable& tabela)
{
    tabela.Edit();
    tabela.FieldByName(QStringLiteral("quantidade"))->SetAsFloat(0);
    tabela.Post();
}

} // namespace

void TfrmPrincipal::ZerarQuantidadesClick()
{
    if (!Pergunta(QStringLiteral("Deseja zerar TODAS as quantidades dos produtos"), false))
        return;
    cdsItens->SetIndexFieldNames(QStringLiteral("codigo"));
    const TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    PercorreLinhas(*cdsItens, [&] {
        if (!quantidade->ReadOnly())
            Zera(*cdsItens);
    });
}

void TfrmPrincipal::Zerarquantidadesdetodosprodutos1Click()
{
    if (!Pergunta(QStringLiteral("Deseja realmente zerar a quantia de todos os itens da listagem?"), true))
        return;
    if (cdsItens->RecordCount() == 0) {
        Alerta(QStringLiteral("Impossível zerar quantidades!\r\nNão há item na listagem."), mtWarning, true, 0);
        return;
    }
    TAguardeEscopo aguarde(QStringLiteral("Aguarde... Atualizando quantidades dos produtos!"));
    SetAtualizaItensServidor(false);
    cdsItens->DisableControls();
    // Display on, server updates on, then the wait window closes: also when a step fails.
    struct TRestaura {
        TfrmPrincipal* F;
        ~TRestaura()
        {
            F->cdsItens->EnableControls();
            F->SetAtualizaItensServidor(true);
        }
    } restaura{this};
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    const TMemField* grade = cdsItens->FieldByName(QStringLiteral("obrigagrade"));
    PercorreLinhas(*cdsItens, [&] {
        if (grade->AsBoolean()) {
            PercorreLinhas(*cdsVariacao, [&] { Zera(*cdsVariacao); });
            const int linha = cdsItens->CurrentRow();
            quantidade->SetReadOnly(false);
            Zera(*cdsItens);
            // If the row left the view, the row now current already has its own state.
            if (cdsItens->CurrentRow() == linha)
                quantidade->SetReadOnly(true);
        } else {
            Zera(*cdsItens);
        }
    });
}
