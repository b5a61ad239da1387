// The server's error array of a refused request (status 400, 409, 424), as the server-call wrappers
// turn it into the user's message for a POST and for the other methods.
#include "FuzzComum.h"

#include "common/UFuncoes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString corpo = Fuzz::Resposta(dados, tamanho);
    MensagemRecusaServidor(corpo, false);
    MensagemRecusaServidor(corpo, true);
    return 0;
}
