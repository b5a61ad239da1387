// Setting counted quantities back to zero.
#include "count/UPrincipal.h"

#include "common/UDialogos.h"
#include "common/URegional.h"
#include "count/UDiario.h"
#include "count/UEnvioDiario.h"
#include "data/UMemTable.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Visits once each row that was in view when the walk began, in that order, whatever the work does
// to the view meanwhile: a zero moves a row in a sort by quantity, and takes it out of a search on
// the quantity. A row that left the view before its turn is not visited. The action gets the rows
// of the walk and where it stands in them.
void PercorreLinhas(TMemTable& tabela, const std::function<void(const std::vector<int>&, size_t)>& acao)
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
        acao(linhas, size_t(i));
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
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const auto descarta = qScopeGuard([this] { DescartaRegistrosAntecipados(); });
    PercorreLinhas(*cdsItens, [&](const std::vector<int>& linhas, size_t i) {
        if (quantidade->ReadOnly())
            return;
        ++zerados;
        aguarde.Texto(QStringLiteral("Zerando quantidades... ") + FormatFloat(QStringLiteral("###,##0"), zerados) + deTotal);
        if (!FRegistrosAntecipados.contains(codigo->AsInteger()))
            AntecipaRegistros(linhas, i);
        Zera(*cdsItens);
    });
}

void TfrmPrincipal::AntecipaRegistros(const std::vector<int>& linhas, size_t inicio)
{
    // Each zero is still on disk before its request goes, and a crash part way leaves at most a
    // block of the items the user asked to zero pending: they are zeroed at the next start. While
    // items wait for the server nothing is written ahead, as the background sending would take it.
    MarcaAntecipadosEnviados();
    TDiario* diario = Diario();
    if (!diario || FStatus != stAberta || !FAtualizaItensServidor || FQtdePendentes > 0 || FEnvio->EmCurso()
        || FSentidoAlteracaoQtde != saItemToVar)
        return;
    const std::optional<TContagemDiario> contagem = ContagemDiario();
    if (!contagem)
        return;
    constexpr int kBloco = 64;
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const TMemField* custo = FItemCustoUnitario;
    const TMemField* grade = FItemObrigaGrade;
    const TMemField* varlin = cdsVariacao->FieldByName(QStringLiteral("varlin"));
    const TMemField* varcol = cdsVariacao->FieldByName(QStringLiteral("varcol"));
    QList<TDiario::TRegistro> registros;
    for (size_t i = inicio; i < linhas.size() && registros.size() < kBloco; ++i) {
        const int r = linhas[i];
        const qint64 c = codigo->IntegerAt(r);
        if (grade->IntegerAt(r) != 0 || FRegistrosAntecipados.contains(c))
            continue;
        // The zero goes to the item's single line; an item with more lines is left to its own save.
        const std::vector<int> doItem = cdsVariacao->RowsOfMasterKey(c);
        if (doItem.size() != 1)
            continue;
        const int l = doItem.front();
        registros.append({ c, custo->FloatAt(r), { TLinhaVariacao { int(varlin->IntegerAt(l)), int(varcol->IntegerAt(l)), 0.0 } } });
    }
    QList<qint64> ids;
    try {
        ids = diario->RegistraVarios(*contagem, registros);
    } catch (const std::exception&) {
        return; // each save then writes its own entry, and tells of a journal it cannot write
    }
    for (qsizetype k = 0; k < registros.size(); ++k)
        FRegistrosAntecipados.insert(registros[k].Codigo,
            TRegistroAntecipado { ids[k], registros[k].CustoUnitario, registros[k].Linhas });
}

qint64 TfrmPrincipal::UsaRegistroAntecipado(qint64 codigo, double custo, const QList<TLinhaVariacao>& linhas)
{
    const auto it = FRegistrosAntecipados.constFind(codigo);
    if (it == FRegistrosAntecipados.constEnd())
        return 0;
    const TRegistroAntecipado r = *it;
    FRegistrosAntecipados.erase(it);
    const bool igual = r.CustoUnitario == custo && r.Linhas.size() == linhas.size()
        && std::equal(linhas.begin(), linhas.end(), r.Linhas.begin(), [](const TLinhaVariacao& a, const TLinhaVariacao& b) {
               return a.VarLin == b.VarLin && a.VarCol == b.VarCol && a.Quantidade == b.Quantidade;
           });
    if (igual)
        return r.Id;
    // Not the save that was foreseen: that entry never happened.
    if (TDiario* diario = Diario())
        diario->Descarta(r.Id);
    return 0;
}

void TfrmPrincipal::MarcaAntecipadosEnviados()
{
    TDiario* diario = Diario();
    if (diario && !FAntecipadosEnviados.isEmpty()) {
        try {
            diario->ConcluiVarios(FAntecipadosEnviados);
        } catch (const std::exception&) {
            // Left pending, they are sent once more with the same zeros.
        }
    }
    FAntecipadosEnviados.clear();
}

void TfrmPrincipal::DescartaRegistrosAntecipados()
{
    // Those sent are marked first: the background sending, when an outage starts it, reads what
    // is pending.
    MarcaAntecipadosEnviados();
    if (TDiario* diario = Diario()) {
        for (const TRegistroAntecipado& r : std::as_const(FRegistrosAntecipados)) {
            try {
                diario->Descarta(r.Id);
            } catch (const std::exception&) {
                // Left pending, it zeroes the item at the next start, as asked.
            }
        }
    }
    FRegistrosAntecipados.clear();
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
    PercorreLinhas(*cdsItens, [&](const std::vector<int>&, size_t) {
        if (grade->AsBoolean()) {
            PercorreLinhas(*cdsVariacao, [&](const std::vector<int>&, size_t) { Zera(*cdsVariacao); });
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
