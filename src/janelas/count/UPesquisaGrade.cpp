// Searching, filtering and sorting the item grid.
#include "count/UPrincipal.h"

#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/UPesquisa.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QCheckBox>

void TfrmPrincipal::DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    const std::optional<TPesquisa> pesquisa = TeclaDaGrade(DBGrid1, Key);
    if (!pesquisa)
        return;
    SetFiltroDBGrid(FiltroDaPesquisa(pesquisa->Campo, pesquisa->Texto));
    FiltraItens();
    DisplayQtdeRegistros();
}

void TfrmPrincipal::FiltraItens()
{
    QString expressao = FFiltroDBGrid;
    if (!cbMostraNegativos->isChecked())
        expressao = expressao.isEmpty() ? QStringLiteral("quantidade >= 0") : expressao + QStringLiteral(" and quantidade >= 0");
    cdsItens->SetFilter(expressao);
    // "Só não contados" filters by the row's counted state (OnFilterRecord), which no expression says.
    cdsItens->SetFiltered(!expressao.isEmpty() || FSoNaoContados);
}

void TfrmPrincipal::DBGrid1TitleClick(int Column)
{
    if (!cdsItens->Active())
        return;
    // The first click on a title sorts ascending, each further click on it reverses the order, a
    // click on another title sorts ascending by that one.
    // A command that put the rows in code order since (zeroing, import) makes the next click a first one.
    bool eraDescendente = false, aindaOrdenada = false;
    if (OldColumn >= 0) {
        const QString anterior = dsItens->Column(OldColumn).FieldName;
        aindaOrdenada = cdsItens->IndexName().compare(anterior, Qt::CaseInsensitive) == 0;
        if (const TIndexDef* indice = cdsItens->FindIndexDef(anterior)) {
            eraDescendente = indice->Descending;
            cdsItens->DeleteIndex(anterior);
        }
    }
    const QString campo = dsItens->Column(Column).FieldName;
    const bool descendente = !eraDescendente && Column == OldColumn && aindaOrdenada;
    if (cdsItens->FindIndexDef(campo))
        cdsItens->SetIndexDescending(campo, descendente);
    else
        cdsItens->AddIndex(campo, campo, descendente);
    OldColumn = Column;
    cdsItens->SetIndexName(campo);
}
