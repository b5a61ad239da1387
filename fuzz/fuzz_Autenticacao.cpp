// The sign-in's answers: an accepted sign-in ("tokens/autenticacao"), the text shown for a refused
// one, and the token of a branch connection ("tokens/conectarfilial").
#include "FuzzComum.h"

#include "signin/UServidor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray resposta = Fuzz::Resposta(dados, tamanho).toUtf8();
    Fuzz::Tolera([&] { LeRespostaAutenticacao(resposta); });
    MensagemRecusaAutenticacao(resposta);
    Fuzz::Tolera([&] { LeTokenFilial(resposta); });
    return 0;
}
