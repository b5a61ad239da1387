// The CSV file dialog: the export asks for a file to save (a new name, ".csv" added, replacing
// confirmed), the import for an existing file to open, both listing CSV files first.
#include "common/UDialogos.h"
#include "support/TestAmbiente.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

class TestEscolheArquivo : public QObject {
    Q_OBJECT
private slots:
    void dialogSettings_data();
    void dialogSettings();
};

void TestEscolheArquivo::dialogSettings_data()
{
    QTest::addColumn<bool>("deveExistir");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("aceite");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("sufixo");
    QTest::addColumn<QString>("escolhido"); // what the dialog answers for the name "contagem"
    QTest::newRow("export") << false << "Exportar arquivo CSV" << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile)
                            << "csv" << "contagem.csv";
    QTest::newRow("import") << true << "Importar arquivo CSV" << int(QFileDialog::AcceptOpen)
                            << int(QFileDialog::ExistingFile) << "" << "contagem";
}

void TestEscolheArquivo::dialogSettings()
{
    QFETCH(bool, deveExistir);
    QFETCH(QString, titulo);
    QFETCH(int, aceite);
    QFETCH(int, modo);
    QFETCH(QString, sufixo);
    QFETCH(QString, escolhido);
    QFileDialog dialogo;
    ConfiguraDialogoArquivo(dialogo, deveExistir);
    QCOMPARE(dialogo.windowTitle(), titulo);
    QCOMPARE(int(dialogo.acceptMode()), aceite);
    QCOMPARE(int(dialogo.fileMode()), modo);
    QCOMPARE(dialogo.nameFilters(), QStringList({ "Arquivos CSV (*.csv)", "Todos os arquivos (*)" }));
    QCOMPARE(dialogo.selectedNameFilter(), QString("Arquivos CSV (*.csv)"));
    QCOMPARE(dialogo.defaultSuffix(), sufixo);
    QVERIFY(!dialogo.testOption(QFileDialog::DontConfirmOverwrite));

    // A bare name typed in the dialog comes back as the file to use.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    dialogo.setDirectory(pasta.path());
    dialogo.selectFile(QStringLiteral("contagem"));
    QCOMPARE(dialogo.selectedFiles(), QStringList(pasta.path() + u'/' + escolhido));
}

ZELVO_TEST_MAIN(TestEscolheArquivo)
#include "test_EscolheArquivo.moc"
