// layer: nucleo
// An item's lines laid out as sizes by colours: the order they come in, a pair the item does not
// have, a pair the server repeats, and lines that name no colour.
#include "count/UMatrizVariacoes.h"
#include "data/UMemTable.h"

#include <QTest>

class TestMatrizVariacoes : public QObject {
    Q_OBJECT
private slots:
    void monta_data();
    void monta();
};

void TestMatrizVariacoes::monta_data()
{
    // Lines as "varlin:deslinha/varcol:descoluna"; the table as its rows of stored rows.
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("tamanhos");
    QTest::addColumn<QString>("cores");
    QTest::addColumn<QString>("celulas");
    QTest::newRow("3 x 2 in the order they come")
        << QStringList{"2:M/7:PRETO", "2:M/3:AZUL", "1:P/3:AZUL", "1:P/7:PRETO", "3:G/7:PRETO", "3:G/3:AZUL"}
        << "M|P|G" << "PRETO|AZUL" << "0 1|3 2|4 5";
    QTest::newRow("a pair the item does not have")
        << QStringList{"1:P/3:AZUL", "1:P/7:PRETO", "2:M/3:AZUL"} << "P|M" << "AZUL|PRETO" << "0 1|2 -1";
    // Told apart by code: two sizes that share a name stay two rows.
    QTest::newRow("same name, two codes") << QStringList{"1:U/3:AZUL", "2:U/3:AZUL"} << "U|U" << "AZUL" << "0|1";
    QTest::newRow("a pair repeated gets a row of its own")
        << QStringList{"1:P/3:AZUL", "1:P/7:PRETO", "1:P/3:AZUL"} << "P|P" << "AZUL|PRETO" << "0 1|2 -1";
    QTest::newRow("no colour") << QStringList{"1:P/0:", "2:M/0:"} << "P|M" << "" << "0|1";
    QTest::newRow("no lines") << QStringList{} << "" << "" << "";
}

void TestMatrizVariacoes::monta()
{
    QFETCH(QStringList, linhas);
    QFETCH(QString, tamanhos);
    QFETCH(QString, cores);
    QFETCH(QString, celulas);
    TMemTable t;
    t.AddField("varlin", TFieldType::Smallint);
    t.AddField("deslinha", TFieldType::String, 50);
    t.AddField("varcol", TFieldType::Integer);
    t.AddField("descoluna", TFieldType::String, 50);
    t.CreateDataSet();
    std::vector<int> armazenadas;
    for (const QString& l : linhas) {
        const QStringList partes = l.split('/');
        t.Append();
        t.FieldByName("varlin")->SetAsInteger(partes[0].section(':', 0, 0).toInt());
        t.FieldByName("deslinha")->SetAsString(partes[0].section(':', 1));
        t.FieldByName("varcol")->SetAsInteger(partes[1].section(':', 0, 0).toInt());
        t.FieldByName("descoluna")->SetAsString(partes[1].section(':', 1));
        t.Post();
        armazenadas.push_back(t.CurrentRow());
    }
    const TMatrizVariacoes m = MontaMatriz(t, armazenadas);
    QCOMPARE(m.Linhas.join('|'), tamanhos);
    QCOMPARE(m.Colunas.join('|'), cores);
    QStringList tabela;
    for (int l = 0; l < m.Linhas.size(); ++l) {
        QStringList linha;
        for (int c = 0; c < m.Colunas.size(); ++c) {
            const int r = m.Linha(l, c);
            linha << QString::number(r < 0 ? -1 : int(std::find(armazenadas.begin(), armazenadas.end(), r) - armazenadas.begin()));
            int ll = -1, cc = -1;
            if (r >= 0)
                QVERIFY(m.Celula(r, ll, cc) && ll == l && cc == c);
        }
        tabela << linha.join(' ');
    }
    QCOMPARE(tabela.join('|'), celulas);
}

QTEST_GUILESS_MAIN(TestMatrizVariacoes)
#include "test_MatrizVariacoes.moc"
