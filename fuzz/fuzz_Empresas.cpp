// The user's companies ("empresa/empresasnfceusuario"): the list, each company's line, the kind,
// number and branch-list path taken back from the line, and the branch connection's body.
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
    QJsonArray empresas;
    if (!Fuzz::Tolera([&] { empresas = LeEmpresas(Fuzz::Resposta(dados, tamanho).toUtf8()); }))
        return 0;
    const QJsonObject filial { { QStringLiteral("cnpj"), QStringLiteral("12.345.678/0001-90") },
        { QStringLiteral("nome"), QStringLiteral("MATRIZ") }, { QStringLiteral("codigo"), 1 } };
    for (const QJsonValue& v : empresas) {
        const QString linha = LinhaEmpresa(v.toObject());
        const qint16 tipo = TipoEmpresaDaLinha(linha);
        CaminhoFiliais(tipo, PrefixoEmpresa(tipo, linha));
        Fuzz::Tolera([&] { CorpoConectarFilial(v.toObject(), filial); });
    }
    return 0;
}
