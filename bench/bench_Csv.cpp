// CSV export of the whole count and import of the same file with the count closed (no requests),
// through the workspace's commands, against the floor: the same file's bytes read and split into
// lines and fields by a bare Qt program.

#include "support/UBancada.h"

#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "count/UCsv.h"
#include "data/UMemTable.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <stdexcept>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    TParametros p = TParametros::Le(argc, argv);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    programa.MostraComContagem();
    // Closed here only: nothing is sent while the import stores the quantities.
    frmPrincipal->SetStatus(stEncerrada);
    QTemporaryDir pasta;
    DefinePastaRelatorioImportacao(pasta.path());
    const QString arquivo = pasta.filePath(QStringLiteral("itens.csv"));

    qsizetype campos = 0;
    const auto piso = [&] {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the exported file");
        QStringDecoder ansi("windows-1252");
        const QString texto = ansi.decode(f.readAll());
        campos = 0;
        for (const QStringView linha : QStringView(texto).tokenize(u"\r\n", Qt::SkipEmptyParts))
            for (const QStringView campo : linha.tokenize(u';'))
                campos += campo.isNull() ? 0 : 1;
    };
    const auto exporta = [&] {
        SeamDialogos::EnfileiraArquivo(arquivo);
        frmPrincipal->ExportarparaCSV1Click();
    };
    const auto importa = [&] {
        SeamDialogos::EnfileiraArquivo(arquivo);
        frmPrincipal->ImportardeCSV1Click();
    };

    exporta();
    piso();
    TAmostras tempoExporta, tempoImporta, tempoPiso;
    for (int r = 0; r < p.Rodadas; ++r) {
        tempoExporta.Adiciona(MedeMs(exporta));
        tempoPiso.Adiciona(MedeMs(piso));
        tempoImporta.Adiciona(MedeMs(importa));
    }
    if (servidor.Servidor().Requisicoes(QStringLiteral("atualizaitemcontagem")).size() != 0)
        throw std::runtime_error("the import sent requests");

    TRelatorio relatorio(QStringLiteral("CSV of a count of %1 items (%2 rows, %3 KB; median of %4 rounds)")
                             .arg(p.Itens)
                             .arg(frmPrincipal->cdsItens->RecordCount())
                             .arg(QFile(arquivo).size() / 1024)
                             .arg(p.Rodadas));
    relatorio.Razao(QStringLiteral("export"), tempoExporta.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"), 3);
    relatorio.Razao(QStringLiteral("import (count closed)"), tempoImporta.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"), 5);
    relatorio.Nota(QStringLiteral("Floor: the file read, decoded from Windows-1252 and split into lines and fields (%1 fields).").arg(campos));
    relatorio.Imprime();
    return 0;
}
