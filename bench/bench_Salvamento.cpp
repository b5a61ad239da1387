// One item save as the user makes it: the quantity typed in the grid, the row left with the down
// arrow, the item's PUT answered. Against the floor: the very same PUT body sent by a bare client.
// Saves and floor requests alternate in blocks so that both see the same machine.

#include "support/UBancada.h"

#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    TParametros p = TParametros::Le(argc, argv);
    TServidorBancada servidor(p.Itens);
    TProgramaBancada programa;
    programa.MostraComContagem();
    TClienteNu cliente(servidor.Servidor());
    const QString token = servidor.Token();

    TDataGrid* grade = frmPrincipal->DBGrid1;
    TMemTable* itens = frmPrincipal->cdsItens;
    const int colunaQtde = frmPrincipal->dsItens->ColumnOfField(QStringLiteral("quantidade"));
    const TMemField* obrigaGrade = itens->FieldByName(QStringLiteral("obrigagrade"));
    QList<int> linhas; // items counted in the grid itself
    for (int i = 0; i < itens->RecordCount() && linhas.size() < 1000; ++i)
        if (obrigaGrade->IntegerAt(itens->RowAt(i)) == 0)
            linhas << i;
    grade->setFocus();

    const auto salva = [&](int linha, int vez) {
        grade->setCurrentIndex(frmPrincipal->dsItens->index(linha, colunaQtde));
        const QString texto = QString::number(vez % 97 + 1);
        return MedeMs([&] {
            QTest::keyClicks(grade, texto.left(1));
            QLineEdit* editor = grade->viewport()->findChild<QLineEdit*>();
            if (!editor)
                throw std::runtime_error("no cell editor opened");
            QTest::keyClicks(editor, texto.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClick(grade, Qt::Key_Down);
        });
    };

    constexpr int kBloco = 50;
    TAmostras tempoPrograma, tempoPiso;
    salva(linhas.first(), 0); // warm: the editor and the connection exist
    for (int inicio = 0; inicio < linhas.size(); inicio += kBloco) {
        servidor.Servidor().LimpaRequisicoes();
        const int fim = std::min<int>(inicio + kBloco, linhas.size());
        for (int i = inicio; i < fim; ++i)
            tempoPrograma.Adiciona(salva(linhas[i], i));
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
    relatorio.Razao(QStringLiteral("item save, median"), tempoPrograma.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"), 1.2);
    relatorio.Razao(QStringLiteral("item save, 99th percentile"), tempoPrograma.Percentil(99), tempoPiso.Percentil(99),
        QStringLiteral("ms"), 1.2);
    relatorio.Imprime();
    return 0;
}
