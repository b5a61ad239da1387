// The whole CSV import: the file read from disk into the workspace's item table (with its events:
// the total cost, the single variation line of an item without a grid), the import report's text
// and the closing message, then the export of the result.
#include "FuzzJanelas.h"

#include "count/UCsv.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"

#include <QFile>

#include <optional>

namespace {

// The items every input starts from: without a grid (quantity typed), with a grid (read-only
// quantity), and at the ends of the code range.
void Itens()
{
    TfrmPrincipal* f = frmPrincipal;
    TMemTable* itens = f->cdsItens;
    TMemTable* linhas = f->cdsVariacao;
    itens->EmptyDataSet();
    linhas->EmptyDataSet();
    f->IniciaModoCarga();
    struct TItem { qint64 Codigo; bool Grade; };
    for (const TItem& i : { TItem { 1, false }, TItem { 2, true }, TItem { 3, false }, TItem { 2147483647, false },
             TItem { -2147483647 - 1, false }, TItem { 0, false } }) {
        itens->Append();
        itens->FieldByName(QStringLiteral("codigo"))->SetAsInteger(i.Codigo);
        itens->FieldByName(QStringLiteral("nome"))->SetAsString(QStringLiteral("ITEM;\"NOME\"\r\nÇÃ😀"));
        itens->FieldByName(QStringLiteral("obrigagrade"))->SetAsBoolean(i.Grade);
        itens->FieldByName(QStringLiteral("custounitario"))->SetAsFloat(1.5);
        itens->Post();
        for (int l = 0; l < (i.Grade ? 2 : 1); ++l) {
            linhas->Append();
            linhas->FieldByName(QStringLiteral("codite"))->SetAsInteger(i.Codigo);
            linhas->FieldByName(QStringLiteral("varlin"))->SetAsInteger(l);
            linhas->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(1);
            linhas->Post();
        }
    }
    f->TerminaModoCarga();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::IniciaJanelas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    Itens();
    TMemTable* itens = frmPrincipal->cdsItens;
    const QString arquivo = Fuzz::ArquivoTemporario(QStringLiteral("importa.csv"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Fuzz::Bytes(dados, tamanho)) != qint64(tamanho))
            abort();
    }
    TResultadoImportacao resultado;
    const auto semProgresso = [](qsizetype, qsizetype) {};
    Fuzz::Tolera([&] { ImportaLinhasCsv(LeLinhasArquivo(arquivo), *itens, semProgresso, resultado); });
    // A row a failed save left in edit is given up, as the user would.
    itens->Cancel();
    // The report's text as it is written (writing the file each time would only wait on the disk),
    // and the closing message.
    CodificaAnsi(resultado.Relatorio.join(QStringLiteral("\r\n")));
    MensagemImportacao(resultado, arquivo);

    QStringList exportadas { CabecalhoCsv };
    const TMemField* codigo = itens->FieldByName(QStringLiteral("codigo"));
    const TMemField* nome = itens->FieldByName(QStringLiteral("nome"));
    const TMemField* barras = itens->FieldByName(QStringLiteral("barras"));
    const TMemField* quantidade = itens->FieldByName(QStringLiteral("quantidade"));
    const TMemField* custo = itens->FieldByName(QStringLiteral("custounitario"));
    for (int i = 0; i < itens->RecordCount(); ++i) {
        const int r = itens->RowAt(i);
        exportadas.append(LinhaCsv(codigo->IntegerAt(r), nome->StringAt(r), barras->StringAt(r),
            quantidade->IsNullAt(r) ? std::nullopt : std::optional<double>(quantidade->FloatAt(r)), custo->FloatAt(r)));
    }
    CodificaAnsi(exportadas.join(QStringLiteral("\r\n")));
    return 0;
}
