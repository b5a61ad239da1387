// Both zeroing commands of the workspace on the seeded count (100,000 items, ~200,000 lines).
//
// "Zerar quantidades" (question answered, wait window and all) saves every item without a grid at
// zero, one update request each: against the floor, the very same PUT bodies, taken from the
// stand-in's record, sent one after another by a bare client. At a latency above 0 a whole count
// would take half an hour a side; a search of the grid by code then leaves --zerar N items without
// a grid in view (2,000 unless told), as a user zeroing part of the list does.
//
// "Zerar quantidades de todos produtos." zeroes every item and line locally, nothing sent: held to
// an absolute limit.

#include "support/UBancada.h"

#include "app/UDM.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"

#include <QApplication>

#include <stdexcept>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    const TParametros p = TParametros::Le(argc, argv);
    int zerar = p.LatenciaMs > 0 ? 2000 : 0; // 0: every item in the count
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--zerar")
            zerar = std::max(0, atoi(argv[i + 1]));
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    programa.MostraComContagem();
    TClienteNu cliente(servidor.Servidor());
    const QString token = servidor.Token();
    TMemTable* itens = frmPrincipal->cdsItens;

    // The search that leaves `zerar` items without a grid in view: codes up to the zerar-th such
    // item's.
    if (zerar > 0) {
        const TMemField* codigo = itens->FieldByName(QStringLiteral("codigo"));
        const TMemField* grade = itens->FieldByName(QStringLiteral("obrigagrade"));
        QList<qint64> semGrade;
        for (int i = 0; i < itens->RecordCount(); ++i)
            if (grade->IntegerAt(itens->RowAt(i)) == 0)
                semGrade << codigo->IntegerAt(itens->RowAt(i));
        std::sort(semGrade.begin(), semGrade.end());
        if (zerar < semGrade.size()) {
            frmPrincipal->SetFiltroDBGrid(QStringLiteral("codigo <= %1").arg(semGrade.at(zerar - 1)));
            frmPrincipal->FiltraItens();
        }
    }
    const int linhasEmVista = itens->RecordCount();

    QList<TServidorTeste::TRequisicao> corpos;
    TAmostras tempoPrograma, tempoPiso;
    for (int r = 0; r < p.Rodadas; ++r) {
        servidor.Servidor().LimpaRequisicoes();
        SeamDialogos::EnfileiraResposta(true);
        tempoPrograma.Adiciona(MedeMs([] { frmPrincipal->ZerarQuantidadesClick(); }));
        if (itens->IsEditing())
            throw std::runtime_error("a save failed");
        if (r == 0)
            corpos = servidor.Servidor().Requisicoes();
        tempoPiso.Adiciona(MedeMs([&] {
            for (const TServidorTeste::TRequisicao& q : corpos)
                cliente.Requisita(q.Metodo.toLatin1(), q.Alvo.mid(QStringLiteral("/servidor/").size()), token, q.Corpo);
        }));
    }
    for (const TServidorTeste::TRequisicao& q : corpos)
        if (!q.Alvo.endsWith(QStringLiteral("produtos/atualizaitemcontagem")))
            throw std::runtime_error("the zeroing sent something else than item updates");

    // What the journal of saves costs in it: the same command once more without a data module, as
    // when none could be made (each save then goes straight to the server).
    TDM* const dm = DM;
    DM = nullptr;
    if (frmPrincipal->Diario())
        throw std::runtime_error("the journal was not switched off");
    SeamDialogos::EnfileiraResposta(true);
    const double semDiario = MedeMs([] { frmPrincipal->ZerarQuantidadesClick(); });
    DM = dm;

    // The local command, on the whole count: the search goes.
    frmPrincipal->SetFiltroDBGrid(QString());
    frmPrincipal->FiltraItens();
    TAmostras tempoLocal;
    for (int r = 0; r < p.Rodadas; ++r) {
        servidor.Servidor().LimpaRequisicoes();
        SeamDialogos::EnfileiraResposta(true);
        tempoLocal.Adiciona(MedeMs([] { frmPrincipal->Zerarquantidadesdetodosprodutos1Click(); }));
        if (!servidor.Servidor().Requisicoes().isEmpty())
            throw std::runtime_error("the local zeroing sent requests");
    }

    TRelatorio relatorio(QStringLiteral("Zeroing in a count of %1 items (%2 rows and %3 lines; median of %4 rounds)")
                             .arg(p.Itens)
                             .arg(itens->RecordCount())
                             .arg(frmPrincipal->cdsVariacao->StoredRowCount())
                             .arg(p.Rodadas));
    relatorio.Razao(QStringLiteral("\"Zerar quantidades\": %1 saves (%2 rows in view)").arg(corpos.size()).arg(linhasEmVista),
        tempoPrograma.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"), 1.2);
    relatorio.Razao(QStringLiteral("  the same without the journal of saves (1 round)"), semDiario, tempoPiso.Mediana(),
        QStringLiteral("ms"), 1.2);
    relatorio.Mostra(QStringLiteral("  the same, per save"), tempoPrograma.Mediana() / std::max<qsizetype>(1, corpos.size()),
        QStringLiteral("ms"));
    relatorio.Mostra(QStringLiteral("  floor, per PUT"), tempoPiso.Mediana() / std::max<qsizetype>(1, corpos.size()),
        QStringLiteral("ms"));
    relatorio.Absoluto(QStringLiteral("\"Zerar quantidades de todos produtos.\" (local)"), tempoLocal.Mediana(),
        QStringLiteral("ms"), 1000);
    relatorio.Imprime();
    return 0;
}
