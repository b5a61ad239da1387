// A company's branches ("empresa/filiaisusuario/..."): the list, each branch's line and the branch
// connection's body.
#include "FuzzComum.h"

#include "signin/UServidor.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    QJsonArray filiais;
    // A list that cannot be read ends this input; Tolera reports that failure as false.
    if (!Fuzz::Tolera([&] { filiais = LeFiliais(Fuzz::Resposta(dados, tamanho).toUtf8()); }))
        return 0;
    // A fixed company, so that only the branch comes from the input when the connection body is
    // built.
    const QJsonObject empresa { { QStringLiteral("cnpjcpf"), QStringLiteral("12.345.678/0001-90") },
        { QStringLiteral("nome"), QStringLiteral("LOJA") }, { QStringLiteral("tipodocumento"), 1 },
        { QStringLiteral("documento"), 12345678 } };
    for (const QJsonValue& v : filiais) {
        LinhaFilial(v.toObject());
        // Guarded on its own, so one branch whose body fails does not skip the rest.
        Fuzz::Tolera([&] { CorpoConectarFilial(empresa, v.toObject()); });
    }
    return 0;
}
