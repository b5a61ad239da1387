// The workspace's export and import commands: the file chosen by the user, the wait window while the
// items are read, the confirmation; the reading and writing themselves are UCsv's.
#include "count/UPrincipal.h"

#include "common/UDialogos.h"
#include "count/UCsv.h"
#include "data/UMemTable.h"
#include "ui/UAguarde.h"

#include <QDir>

#include <optional>

void TfrmPrincipal::ExportarparaCSV1Click()
{
    // A quantity still being typed goes out as the user sees it, saved like any other edit.
    GravaEdicaoPendente();
    const std::optional<QString> arquivo = EscolheArquivo(this, false);
    if (!arquivo)
        return;
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const TMemField* nome = cdsItens->FieldByName(QStringLiteral("nome"));
    const TMemField* barras = cdsItens->FieldByName(QStringLiteral("barras"));
    const TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    const TMemField* custounitario = cdsItens->FieldByName(QStringLiteral("custounitario"));
    // The whole file in one text, sized ahead: a list of lines joined at the end cost a copy of
    // every line.
    QString texto;
    const int n = cdsItens->RecordCount();
    texto.reserve(qsizetype(n + 1) * 64);
    texto += CabecalhoCsv;
    texto += QLatin1StringView("\r\n");
    // The rows are read where they stand, so the user keeps their place in the grid.
    for (int i = 0; i < n; ++i) {
        const int r = cdsItens->RowAt(i);
        AcrescentaLinhaCsv(texto, codigo->IntegerAt(r), nome->StringAt(r), barras->StringAt(r),
            quantidade->IsNullAt(r) ? std::nullopt : std::optional<double>(quantidade->FloatAt(r)),
            custounitario->FloatAt(r));
    }
    GravaTextoAnsi(*arquivo, texto);
    Alerta(QStringLiteral("Dados exportados com sucesso"), mtWarning, true, 0);
}

void TfrmPrincipal::ImportardeCSV1Click()
{
    GravaEdicaoPendente();
    const std::optional<QString> arquivo = EscolheArquivo(this, true);
    if (!arquivo)
        return;
    TResultadoImportacao resultado;
    const QString relatorio = QDir(PastaRelatorioImportacao()).filePath(QStringLiteral("log.txt"));
    {
        TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
        // The grids do not follow the import from item to item; they show where it ended.
        TControlesDesligados semGradeItens(cdsItens);
        TControlesDesligados semGradeVariacoes(cdsVariacao);
        const QStringList linhas = LeLinhasArquivo(*arquivo);
        // Once a line, where only the number changes: the window puts the text together when it
        // shows it, not for every line it will never show.
        const QString carregando = QStringLiteral("Aguarde... Carregando itens ");
        const QString deTotal = u'/' + QString::number(linhas.size() - 1);
        const auto progresso = [&aguarde, &carregando, &deTotal](qsizetype i, qsizetype) {
            aguarde.Texto(carregando, i, deTotal);
        };
        try {
            ImportaLinhasCsv(linhas, *cdsItens, progresso, resultado);
        } catch (...) {
            // An item's save failed: the lines before it were applied and sent, and the report
            // tells which. The save's failure is the one shown: a report that cannot be written
            // too must not hide it.
            try {
                GravaLinhasAnsi(relatorio, resultado.Relatorio);
            } catch (const EZelvo&) {
            }
            throw;
        }
        GravaLinhasAnsi(relatorio, resultado.Relatorio);
        RecalculaContados();
    }
    // Once the wait window is gone. A message with something left out stays until it is read; the
    // plain one is three short lines and closes itself, as the export's does.
    const QString mensagem = MensagemImportacao(resultado, relatorio);
    if (resultado.DeixouAlgoDeFora())
        Alerta(mensagem, mtWarning, false, AlturaParaMensagem(mensagem));
    else
        Alerta(mensagem, mtInformation, true, 0);
}
