// Setting counted quantities back to zero.
#include "count/UPrincipal.h"

#include "common/UDialogos.h"
#include "common/URegional.h"
#include "data/UMemTable.h"

#include <functional>
#include <vector>

namespace {

// Visits once each row that was in view when the walk began, in that order, whatever the work does
// to the view meanwhile: a zero moves a row in a sort by quantity, and takes it out of a search on
// the quantity. A row that left the view before its turn is not visited.
void PercorreLinhas(TMemTable& tabela, const std::function<void()>& acao)
{
    tabela.CheckBrowseMode();
    const int n = tabela.RecordCount();
    std::vector<int> linhas(size_t(qMax(n, 0)));
    for (int i = 0; i < n; ++i)
        linhas[size_t(i)] = tabela.RowAt(i);
    int sairam = 0; // rows visited that are no longer in view: where the next one now stands
    for (int i = 0; i < n; ++i) {
        const int linha = linhas[size_t(i)];
        if (!tabela.GotoRow(linha, i - sairam))
            continue;
        acao();
        if (tabela.CurrentRow() != linha)
            ++sairam;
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
    GravaEdicaoPendente();
    if (!Pergunta(QStringLiteral("Deseja zerar TODAS as quantidades dos produtos"), false))
        return;
    cdsItens->SetIndexFieldNames(QStringLiteral("codigo"));
    const TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    // The items without a grid in view are the ones zeroed (an item with a grid has its quantity
    // read-only): the progress counts those.
    const TMemField* grade = cdsItens->FieldByName(QStringLiteral("obrigagrade"));
    int total = 0;
    for (int i = 0; i < cdsItens->RecordCount(); ++i)
        total += grade->IntegerAt(cdsItens->RowAt(i)) == 0 ? 1 : 0;
    const QString deTotal = u'/' + FormatFloat(QStringLiteral("###,##0"), total);
    TAguardeEscopo aguarde(QStringLiteral("Zerando quantidades... 0") + deTotal);
    // Each save is a request; the grids neither follow every row nor repaint while it waits, and
    // show where the walk ended, also when a save fails (that row stays in editing with its zero).
    TControlesDesligados semGradeItens(cdsItens);
    TControlesDesligados semGradeVariacoes(cdsVariacao);
    int zerados = 0;
    PercorreLinhas(*cdsItens, [&] {
        if (quantidade->ReadOnly())
            return;
        ++zerados;
        aguarde.Texto(QStringLiteral("Zerando quantidades... ") + FormatFloat(QStringLiteral("###,##0"), zerados) + deTotal);
        Zera(*cdsItens);
    });
}

void TfrmPrincipal::Zerarquantidadesdetodosprodutos1Click()
{
    GravaEdicaoPendente();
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
    // The lines follow every item walked: their grid would be laid out again for each one.
    TControlesDesligados semGradeVariacoes(cdsVariacao);
    // A sort by quantity (or total cost) would reorder the rows at every zero: the walk goes in the
    // order the rows were added, and the user's sort is back at the end.
    TOrdemSuspensa ordem(cdsItens);
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    const TMemField* grade = cdsItens->FieldByName(QStringLiteral("obrigagrade"));
    PercorreLinhas(*cdsItens, [&] {
        if (grade->AsBoolean()) {
            PercorreLinhas(*cdsVariacao, [&] { Zera(*cdsVariacao); });
            const int linha = cdsItens->CurrentRow();
            quantidade->SetReadOnly(false);
            // Lines a variation search hides keep their quantities, and the item still holds them.
            cdsItens->Edit();
            quantidade->SetAsFloat(SomaDasLinhas());
            cdsItens->Post();
            // If the row left the view, the row now current already has its own state.
            if (cdsItens->CurrentRow() == linha)
                quantidade->SetReadOnly(true);
        } else {
            Zera(*cdsItens);
        }
    });
    // Zeroed here and not sent: counted now are only the items saved during the count.
    RecalculaContados();
}
