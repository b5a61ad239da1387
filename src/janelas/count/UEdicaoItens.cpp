// Keeping an item, its variation lines and its total cost in step when a row is stored, and sending
// every item stored while the count is open to the server.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "common/UErros.h"
#include "common/ULeituraJson.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/UDiario.h"
#include "count/UEnvioDiario.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

#include <cmath>

namespace {

// A total taken as it is shown and read back, as the grids hand numbers around; 0 when nothing was
// summed. A sum past the largest number has no text to read back: it goes on as it is, for the
// field to refuse it by name.
double TotalComoTexto(const TExactSum& soma, bool somou)
{
    if (!somou)
        return 0.0;
    const double valor = soma.Value();
    return std::isfinite(valor) ? StrToFloat(FloatToStr(valor)) : valor;
}

} // namespace

void TfrmPrincipal::cdsItensNewRecord(TMemTable& DataSet)
{
    if (!FPermiteInserirProdutos)
        DataSet.Cancel();
}

void TfrmPrincipal::cdsVariacaoNewRecord(TMemTable& DataSet)
{
    if (!FPermiteInserirProdutos)
        DataSet.Cancel();
}

void TfrmPrincipal::cdsItensAfterScroll(TMemTable& DataSet)
{
    Q_UNUSED(DataSet);
    // Items counted per variation line take their quantity from the variation window only.
    const bool grade = FItemObrigaGrade->AsBoolean();
    const int coluna = dsItens->ColumnOfField(QStringLiteral("quantidade"));
    if (coluna >= 0 && dsItens->Column(coluna).EllipsisButton != grade) {
        dsItens->Column(coluna).EllipsisButton = grade;
        dsItens->ColumnChanged(coluna);
    }
    FItemQuantidade->SetReadOnly(grade);
}

void TfrmPrincipal::cdsItensBeforePost(TMemTable& DataSet)
{
    Q_UNUSED(DataSet);
    const double quantidade = FItemQuantidade->AsFloat();
    FItemCustoTotal->SetAsFloat(quantidade * FItemCustoUnitario->AsFloat());
    const bool semGrade = !FItemObrigaGrade->AsBoolean();
    const bool copiaParaLinha = FSentidoAlteracaoQtde == saItemToVar && semGrade;
    const bool envia = FStatus == stAberta && FAtualizaItensServidor;
    // The variation window's search must not hide the single line of an item without a grid: that
    // line carries the item's quantity and is stored with it.
    TFiltroSuspenso linhaUnica(cdsVariacao, copiaParaLinha);
    if (copiaParaLinha) {
        cdsVariacao->Edit();
        FVariacaoQuantidade->SetAsFloat(quantidade);
        cdsVariacao->Post();
    }
    if (envia)
        AtualizaQtdeServidor();
}

void TfrmPrincipal::cdsVariacaoAfterPost(TMemTable& DataSet)
{
    Q_UNUSED(DataSet);
    if (FSentidoAlteracaoQtde != saVarToItem || !cdsItens->FieldByName(QStringLiteral("obrigagrade"))->AsBoolean())
        return;
    cdsItens->Edit();
    cdsItens->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(SomaDasLinhas());
    cdsItens->Post();
}

double TfrmPrincipal::SomaDasLinhas() const
{
    // Every line of the item, those a variation search hides included: the item is what its lines
    // hold, not what the window happens to show.
    const TMemField* quantidade = cdsVariacao->FieldByName(QStringLiteral("quantidade"));
    TExactSum soma;
    bool somou = false;
    for (int r : cdsVariacao->MasterRangeRows()) {
        if (quantidade->IsNullAt(r))
            continue;
        soma.Add(quantidade->FloatAt(r));
        somou = true;
    }
    return TotalComoTexto(soma, somou);
}

QList<TLinhaVariacao> TfrmPrincipal::LinhasDoItem() const
{
    const TMemField* varlin = cdsVariacao->FieldByName(QStringLiteral("varlin"));
    const TMemField* varcol = cdsVariacao->FieldByName(QStringLiteral("varcol"));
    const TMemField* quantidade = cdsVariacao->FieldByName(QStringLiteral("quantidade"));
    QList<TLinhaVariacao> linhas;
    // A line hidden by a variation search still belongs to the item: the server gets all of them.
    const std::vector<int> todas = cdsVariacao->MasterRangeRows();
    linhas.reserve(qsizetype(todas.size()));
    for (int r : todas)
        linhas.append({int(varlin->IntegerAt(r)), int(varcol->IntegerAt(r)), quantidade->FloatAt(r)});
    return linhas;
}

void TfrmPrincipal::AtualizaQtdeServidor()
{
    const qint64 codigo = cdsItens->FieldByName(QStringLiteral("codigo"))->AsInteger();
    const double custo = cdsItens->FieldByName(QStringLiteral("custounitario"))->AsFloat();
    const QList<TLinhaVariacao> linhas = LinhasDoItem();
    // On disk before it goes out: whatever becomes of the request, the value typed is not lost.
    TDiario* diario = Diario();
    const std::optional<TContagemDiario> contagem = ContagemDiario();
    qint64 id = 0;
    bool antecipado = false;
    if (diario && contagem) {
        // Items already waiting go first: this one joins them rather than overtake them, and
        // counting does not wait on a server that is away.
        const bool naFila = FQtdePendentes > 0 || FEnvio->EmCurso();
        try {
            id = UsaRegistroAntecipado(codigo, custo, linhas);
            antecipado = id != 0;
            if (!id)
                id = diario->Registra(*contagem, codigo, custo, linhas);
        } catch (const std::exception& e) {
            // A journal that cannot be written (a full disk) does not stop the count: the save goes
            // straight to the server, as without one, and the user is told.
            Avisa(MensagemDe(e));
        }
        if (id && naFila) {
            MarcaItem(codigo, TMarcaItem::Pendente);
            FEnvio->Agenda();
            FContados.insert(codigo);
            AtualizaProgresso();
            return;
        }
    }
    const TMemAggregate* total = cdsItens->AggregateByName(QStringLiteral("totalinventario"));
    const QVariant T = total->Value();
    const QString corpo = CorpoAtualizaItem(DataHoraTexto(FDataHoraAbertura), T.isValid() ? T.toDouble() : 0.0,
        int(codigo), custo, linhas);
    try {
        AceitaRespostaObjeto(MetodoPUTTratado(QStringLiteral("produtos/atualizaitemcontagem"), Filial->token(), corpo),
            QStringLiteral("atualização do item"));
    } catch (const ESemConexao&) {
        if (!id)
            throw;
        // No answer: the row is stored with its value, marked, and sent once the server is back.
        // Entries written ahead for items not reached yet go: the background sending would send
        // them before their turn.
        DescartaRegistrosAntecipados();
        MarcaItem(codigo, TMarcaItem::Pendente);
        ComecaQueda();
        FContados.insert(codigo);
        AtualizaProgresso();
        return;
    } catch (...) {
        // Refused: the row stays in editing with what was typed, as the user sees; nothing is kept.
        if (id)
            diario->Descarta(id);
        throw;
    }
    FContados.insert(codigo);
    AtualizaProgresso();
    if (id) {
        if (antecipado)
            FAntecipadosEnviados << id;
        else
            diario->Conclui(id);
        FimDaQueda();
        if (MarcaDoItem(codigo) != TMarcaItem::Nenhuma)
            MarcaItem(codigo, TMarcaItem::Nenhuma);
    }
}

void TfrmPrincipal::DBGrid1EditButtonClick()
{
    frmVariacoes->exec();
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    quantidade->SetReadOnly(false);
    cdsItens->Edit();
    quantidade->SetAsFloat(SomaDasLinhas());
    cdsItens->Post();
    quantidade->SetReadOnly(true);
}
