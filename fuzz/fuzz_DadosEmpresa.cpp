// The connected company ("empresa/configuracoes") and branch ("empresa/configuracoes/filialconectada"):
// each input is read as both, and the branch's document gives the company number and kind and the
// key its line in the branch switch is found by.
#include "FuzzComum.h"

#include "app/UClassesZelvo.h"
#include "count/ULeituraContagem.h"
#include "signin/UServidor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray resposta = Fuzz::Resposta(dados, tamanho).toUtf8();
    Fuzz::Tolera([&] { LeRazaoSocial(resposta); });
    TFilialConectada lida;
    if (!Fuzz::Tolera([&] { lida = LeFilialConectada(resposta); }))
        return 0;
    TFilial filial;
    if (!Fuzz::Tolera([&] { PreencheEmpresa(filial, lida.Documento); }))
        return 0;
    const QString chave = ChaveEmpresa(filial.tdoemp(), filial.codemp());
    LinhaEhDaEmpresa(lida.Documento + QStringLiteral(" - X"), filial.tdoemp(), chave);
    return 0;
}
