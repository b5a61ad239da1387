// One item save as the user makes it: the quantity typed in the grid, the row left with the down
// arrow, the item's PUT answered. Against the floor: the very same PUT body sent by a bare client.
// Saves and floor requests alternate in blocks so that both see the same machine.

#include "support/UBancada.h"

#include <QApplication>

#include <stdexcept>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    TParametros p = TParametros::Le(argc, argv);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    programa.MostraComContagem();
    TClienteNu cliente(servidor.Servidor());
    const QString token = servidor.Token();

    TSalvaNaGrade salvas(1000);

    constexpr int kBloco = 50;
    TAmostras tempoPrograma, tempoPiso;
    salvas.Salva(0, 0); // warm: the editor and the connection exist
    for (int inicio = 0; inicio < salvas.Linhas(); inicio += kBloco) {
        servidor.Servidor().LimpaRequisicoes();
        const int fim = std::min(inicio + kBloco, salvas.Linhas());
        for (int i = inicio; i < fim; ++i)
            tempoPrograma.Adiciona(salvas.Salva(i, i));
        const QList<TServidorTeste::TRequisicao> feitas = servidor.Servidor().Requisicoes(QStringLiteral("atualizaitemcontagem"));
        if (feitas.size() != fim - inicio)
            throw std::runtime_error("a save did not reach the server");
        for (const TServidorTeste::TRequisicao& q : feitas)
            tempoPiso.Adiciona(MedeMs([&] {
                cliente.Requisita("PUT", QStringLiteral("produtos/atualizaitemcontagem"), token, q.Corpo);
            }));
    }

    TRelatorio relatorio(QStringLiteral("Saving one item (type, leave the row, PUT answered) in a count of %1 items; %2 saves")
                             .arg(p.Itens)
                             .arg(tempoPrograma.Quantidade()));
    // On loopback the PUT is a fraction of a millisecond and the program's own work shows; across a
    // WAN the round trip is most of a save.
    const double alvo = p.LatenciaMs > 0 ? 1.2 : 2.0;
    relatorio.Razao(QStringLiteral("item save, median"), tempoPrograma.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"), alvo);
    relatorio.Razao(QStringLiteral("item save, 99th percentile"), tempoPrograma.Percentil(99), tempoPiso.Percentil(99),
        QStringLiteral("ms"), alvo);
    relatorio.Imprime();
    return 0;
}
