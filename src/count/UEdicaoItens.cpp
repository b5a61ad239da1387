// Keeping an item, its variation lines and its total cost in step when a row is stored, and sending
// every item stored while the count is open to the server.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "common/UErros.h"
#include "common/ULeituraJson.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

#include <cmath>

namespace {

// A total taken as it is shown and read back, as the grids hand numbers around; 0 when empty. A sum
// past the largest number has no text to read back: it goes on as it is, for the field to refuse
// it by name.
double TotalComoTexto(const TMemAggregate* total)
{
    const QVariant v = total->Value();
    if (!v.isValid())
        return 0.0;
    const double soma = v.toDouble();
    return std::isfinite(soma) ? StrToFloat(FloatToStr(soma)) : soma;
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
    // Items counted per variation line take their quantity from the variation window only.
    const bool grade = DataSet.FieldByName(QStringLiteral("obrigagrade"))->AsBoolean();
    const int coluna = dsItens->ColumnOfField(QStringLiteral("quantidade"));
    if (coluna >= 0 && dsItens->Column(coluna).EllipsisButton != grade) {
        dsItens->Column(coluna).EllipsisButton = grade;
        dsItens->ColumnChanged(coluna);
    }
    DataSet.FieldByName(QStringLiteral("quantidade"))->SetReadOnly(grade);
}

void TfrmPrincipal::cdsItensBeforePost(TMemTable& DataSet)
{
    const double quantidade = DataSet.FieldByName(QStringLiteral("quantidade"))->AsFloat();
    DataSet.FieldByName(QStringLiteral("custototal"))
        ->SetAsFloat(quantidade * DataSet.FieldByName(QStringLiteral("custounitario"))->AsFloat());
    const bool semGrade = !DataSet.FieldByName(QStringLiteral("obrigagrade"))->AsBoolean();
    const bool copiaParaLinha = FSentidoAlteracaoQtde == saItemToVar && semGrade;
    const bool envia = FStatus == stAberta && FAtualizaItensServidor;
    // The variation window's search must not hide the single line of an item without a grid: that
    // line carries the item's quantity and is stored and sent with it.
    TFiltroSuspenso linhaUnica(cdsVariacao, semGrade && (copiaParaLinha || envia));
    if (copiaParaLinha) {
        cdsVariacao->Edit();
        cdsVariacao->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(quantidade);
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
    cdsItens->FieldByName(QStringLiteral("quantidade"))
        ->SetAsFloat(TotalComoTexto(cdsVariacao->AggregateByName(QStringLiteral("total"))));
    cdsItens->Post();
}

QList<TLinhaVariacao> TfrmPrincipal::LinhasDoItem() const
{
    const TMemField* varlin = cdsVariacao->FieldByName(QStringLiteral("varlin"));
    const TMemField* varcol = cdsVariacao->FieldByName(QStringLiteral("varcol"));
    const TMemField* quantidade = cdsVariacao->FieldByName(QStringLiteral("quantidade"));
    QList<TLinhaVariacao> linhas;
    const int n = cdsVariacao->RecordCount();
    linhas.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int r = cdsVariacao->RowAt(i);
        linhas.append({int(varlin->IntegerAt(r)), int(varcol->IntegerAt(r)), quantidade->FloatAt(r)});
    }
    return linhas;
}

void TfrmPrincipal::AtualizaQtdeServidor()
{
    const TMemAggregate* total = cdsItens->AggregateByName(QStringLiteral("totalinventario"));
    const QVariant T = total->Value();
    const QString corpo = CorpoAtualizaItem(DataHoraTexto(FDataHoraAbertura), T.isValid() ? T.toDouble() : 0.0,
        cdsItens->FieldByName(QStringLiteral("codigo"))->AsInteger(),
        cdsItens->FieldByName(QStringLiteral("custounitario"))->AsFloat(), LinhasDoItem());
    AceitaRespostaObjeto(MetodoPUTTratado(QStringLiteral("produtos/atualizaitemcontagem"), Filial->token(), corpo),
        QStringLiteral("atualização do item"));
}

void TfrmPrincipal::DBGrid1EditButtonClick()
{
    frmVariacoes->exec();
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    quantidade->SetReadOnly(false);
    cdsItens->Edit();
    quantidade->SetAsFloat(TotalComoTexto(cdsVariacao->AggregateByName(QStringLiteral("total"))));
    cdsItens->Post();
    quantidade->SetReadOnly(true);
}
