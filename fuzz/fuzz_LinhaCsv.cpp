// The CSV line splitter: the file's bytes decoded (byte-order mark or the ANSI code page), cut into
// lines, and every line split into code, quantity and unit cost.
#include "FuzzComum.h"

#include "count/UCsv.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    for (const QString& linha : DivideLinhas(DecodificaTexto(Fuzz::Bytes(dados, tamanho)))) {
        qint32 codite = 0;
        double qtde = 0, custo = 0;
        Fuzz::Tolera([&] { ExtraiCoditeQtdeCustoun(linha, codite, qtde, custo); });
    }
    return 0;
}
