// The item grid's own tools over the whole count: an F3 search on "Nome" (and taking it off) and a
// sort by a click on the "Nome" title, each from the key or click to the grid painted again.

#include "support/UBancada.h"

#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    TParametros p = TParametros::Le(argc, argv);
    const int vezes = std::max(11, p.Rodadas);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    programa.MostraComContagem();

    TDataGrid* grade = frmPrincipal->DBGrid1;
    const int colunaNome = frmPrincipal->dsItens->ColumnOfField(QStringLiteral("nome"));
    grade->setFocus();
    grade->setCurrentIndex(frmPrincipal->dsItens->index(0, colunaNome));

    const auto pesquisa = [&](const QString& texto) {
        // The search box asks about the column of the current cell; a search resets the grid.
        grade->setCurrentIndex(frmPrincipal->dsItens->index(0, colunaNome));
        SeamDialogos::EnfileiraTexto(texto);
        return MedeMs([&] {
            QTest::keyClick(grade, Qt::Key_F3);
            QCoreApplication::processEvents();
        });
    };
    QHeaderView* titulos = grade->horizontalHeader();
    const QPoint tituloNome(titulos->sectionViewportPosition(colunaNome) + titulos->sectionSize(colunaNome) / 2, titulos->height() / 2);
    const auto ordena = [&] {
        return MedeMs([&] {
            QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, tituloNome);
            QCoreApplication::processEvents();
        });
    };

    TAmostras busca, retira, ordenacao;
    int encontrados = 0;
    for (int i = 0; i < vezes; ++i) {
        busca.Adiciona(pesquisa(QStringLiteral("CAFÉ")));
        encontrados = frmPrincipal->cdsItens->RecordCount();
        retira.Adiciona(pesquisa(QString()));
    }
    for (int i = 0; i < vezes; ++i)
        ordenacao.Adiciona(ordena());

    TRelatorio relatorio(QStringLiteral("Search and sort in the item grid of a count of %1 items (%2 rows; median of %3)")
                             .arg(p.Itens)
                             .arg(frmPrincipal->cdsItens->RecordCount())
                             .arg(vezes));
    relatorio.Absoluto(QStringLiteral("F3 search on Nome (\"CAFÉ\": %1 rows)").arg(encontrados), busca.Mediana(), QStringLiteral("ms"), 50);
    relatorio.Absoluto(QStringLiteral("F3 search taken off (empty text)"), retira.Mediana(), QStringLiteral("ms"), 50);
    relatorio.Absoluto(QStringLiteral("title-click sort on Nome (asc/desc alternating)"), ordenacao.Mediana(), QStringLiteral("ms"), 150);
    relatorio.Imprime();
    return 0;
}
