// Closing the count: every balance in batches of 49 and the finish request, as the program does it
// (question answered, wait window and all), against the floor: the very same PUT bodies sent one
// after another by a bare client. The count is seeded and opened again before every run.

#include "support/UBancada.h"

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
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    frmPrincipal->show();
    TClienteNu cliente(servidor.Servidor());
    const QString token = servidor.Token();

    QList<TServidorTeste::TRequisicao> corpos;
    TAmostras tempoPrograma, tempoPiso;
    for (int r = 0; r < p.Rodadas; ++r) {
        servidor.Semeia();
        programa.BuscaContagemAberta();
        frmPrincipal->CarregaContagem(programa.Aberta());
        servidor.Servidor().LimpaRequisicoes();
        SeamDialogos::EnfileiraResposta(true);
        tempoPrograma.Adiciona(MedeMs([] { frmPrincipal->pngEncerraClick(); }));
        if (frmPrincipal->StatusContagem() != stEncerrada)
            throw std::runtime_error("the count was not closed");
        if (r == 0)
            corpos = servidor.Servidor().Requisicoes();

        servidor.Semeia();
        tempoPiso.Adiciona(MedeMs([&] {
            for (const TServidorTeste::TRequisicao& q : corpos)
                cliente.Requisita(q.Metodo.toLatin1(), q.Alvo.mid(QStringLiteral("/servidor/").size()), token, q.Corpo);
        }));
    }

    TRelatorio relatorio(QStringLiteral("Closing a count of %1 items: %2 requests (median of %3 rounds)")
                             .arg(p.Itens)
                             .arg(corpos.size())
                             .arg(p.Rodadas));
    relatorio.Razao(QStringLiteral("close the count"), tempoPrograma.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"),
        p.LatenciaMs > 0 ? 1.1 : 1.2);
    relatorio.Imprime();
    return 0;
}
