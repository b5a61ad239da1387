// The answers of a new count: the existence check ("produtos/retornacontagempordata" at the chosen
// date and time) and the opening ("produtos/aberturacontagemcabecalho") with its date-time.
#include "FuzzComum.h"

#include "count/ULeituraContagem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString resposta = Fuzz::Resposta(dados, tamanho);
    Fuzz::Tolera([&] { LeContagemExistente(resposta.toUtf8()); });
    Fuzz::Tolera([&] { DataHoraDaAbertura(LeRespostaAbertura(resposta)); });
    return 0;
}
