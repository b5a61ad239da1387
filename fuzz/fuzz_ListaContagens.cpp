// The branch's counts ("produtos/listacontagemestoque"): read as the open count at start-up, and as
// the list window's rows with what its grid shows.
#include "FuzzJanelas.h"

#include "common/ULeituraJson.h"
#include "count/ULeituraContagem.h"
#include "count/UListaContagens.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::IniciaJanelas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray resposta = Fuzz::Resposta(dados, tamanho).toUtf8();
    QDateTime abertura;
    Fuzz::Tolera([&] { LeContagemAberta(resposta, [&](const QDateTime& d) { abertura = d; }); });

    TMemTable* tabela = frmListaContagens->ClientDataSet1;
    QJsonArray contagens;
    if (!Fuzz::Tolera([&] { contagens = LeArrayJson(resposta, QStringLiteral("lista de contagens")); }))
        return 0;
    // The one-line log of the list.
    QJsonDocument(contagens).toJson(QJsonDocument::Compact);
    tabela->Close();
    tabela->CreateDataSet();
    Fuzz::Tolera([&] { GravaContagensListadas(contagens, *tabela); });
    tabela->SetIndexFieldNames(QStringLiteral("data"));
    tabela->First();
    Fuzz::LeGrade(*frmListaContagens->DataSource1);
    return 0;
}
