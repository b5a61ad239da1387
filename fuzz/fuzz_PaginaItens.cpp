// A page of a count's items ("produtos/retornacontagempordata") stored in the workspace's tables as
// a load stores it, then everything the item grid and the variation grid show, item by item.
#include "FuzzJanelas.h"

#include "count/ULeituraContagem.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::IniciaJanelas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    TfrmPrincipal* f = frmPrincipal;
    f->cdsItens->EmptyDataSet();
    f->cdsVariacao->EmptyDataSet();
    f->IniciaModoCarga();
    const bool leu = Fuzz::Tolera([&] { GravaPaginaItens(Fuzz::Resposta(dados, tamanho).toUtf8(), *f->cdsItens, *f->cdsVariacao); });
    if (!leu) {
        // What the load does with a page that fails: nothing of the count stays.
        f->cdsItens->EmptyDataSet();
        f->cdsVariacao->EmptyDataSet();
    }
    f->TerminaModoCarga();
    f->DisplayQtdeRegistros();
    Fuzz::LeGrade(*f->dsItens);
    for (f->cdsItens->First(); !f->cdsItens->Eof(); f->cdsItens->Next())
        Fuzz::LeGrade(*f->dsVariacao);
    return 0;
}
