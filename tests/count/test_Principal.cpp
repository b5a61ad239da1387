// locales: pt_BR.UTF-8 en_US.UTF-8
// labels: gui
// The count workspace: panels that follow the count's state, the grid's columns, the item count and
// the total in the regional format, the one-line log, and rows that cannot be added by the user.
#include "app/UAplicacao.h"
#include "common/URegional.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "support/TestAmbiente.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// Each private slot below runs between init and cleanup, so every test works on a newly built
// TfrmPrincipal rather than on one left over from the test before.
class TestPrincipal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusPanels_data();
    void statusPanels();
    void emptyWorkspace();
    void itemCount();
    void logLine();
    void noRowsAddedByUser();
    void gridItemsAreCountedInVariationWindow();
    void closeEndsProgram();

private:
    // The form under test. init creates it and cleanup deletes it; init also stores it in the
    // global frmPrincipal, so code that reaches the form through that global sees this instance.
    TfrmPrincipal* F = nullptr;
    // Adds one item with quantity 1 and one matching variation line; cost defaults to 1.
    void Item(int codigo, bool grade, double custo = 1);
};

void TestPrincipal::init()
{
    // closeEndsProgram raises the termination flag. Resetting it here lets that test's first
    // check, that the program is not yet ending, hold whatever ran before.
    ReiniciaTerminoAplicacao();
    F = new TfrmPrincipal;
    frmPrincipal = F;
}

void TestPrincipal::cleanup()
{
    delete F;
    F = nullptr;
}

// An item with quantity 1 and one variation line, stored the way a load stores it.
void TestPrincipal::Item(int codigo, bool grade, double custo)
{
    // Permission and direction are opened and codigo unlocked only while the rows are written.
    // They are set back in reverse order at the end, so the form keeps the saItemToVar direction
    // and refuses inserts afterwards, which noRowsAddedByUser relies on.
    F->SetPermiteInserirProdutos(true);
    F->SetSentidoAlteracaoQtde(saVarToItem);
    F->cdsItens->FieldByName("codigo")->SetReadOnly(false);
    F->cdsItens->Append();
    F->cdsItens->FieldByName("codigo")->SetAsInteger(codigo);
    F->cdsItens->FieldByName("obrigagrade")->SetAsBoolean(grade);
    F->cdsItens->FieldByName("custounitario")->SetAsFloat(custo);
    F->cdsItens->FieldByName("quantidade")->SetAsFloat(1);
    F->cdsItens->Post();
    F->cdsVariacao->Append();
    // codite carries the item's codigo, linking the line to the item just posted.
    F->cdsVariacao->FieldByName("codite")->SetAsInteger(codigo);
    F->cdsVariacao->FieldByName("quantidade")->SetAsFloat(1);
    F->cdsVariacao->Post();
    F->cdsItens->FieldByName("codigo")->SetReadOnly(true);
    F->SetSentidoAlteracaoQtde(saItemToVar);
    F->SetPermiteInserirProdutos(false);
}

void TestPrincipal::statusPanels_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("aberta");
    // Only an open count counts as open; closed and none expect the same panel layout.
    QTest::newRow("open") << int(stAberta) << true;
    QTest::newRow("closed") << int(stEncerrada) << false;
    QTest::newRow("none") << int(stNone) << false;
}

void TestPrincipal::statusPanels()
{
    QFETCH(int, status);
    QFETCH(bool, aberta);
    // isVisible is true only for a shown window, so without show() every panel would read as
    // hidden and the checks for visible panels would fail.
    F->show();
    // From each other state, and again into the same state, the panels end the same way.
    for (int antes : {int(stAberta), int(stEncerrada), int(stNone), status}) {
        F->SetStatus(TStatusContagem(antes));
        F->SetStatus(TStatusContagem(status));
        QCOMPARE(F->StatusContagem(), TStatusContagem(status));
        // In an open count the new and list panels are hidden, while the close, CSV and label
        // widgets are shown; every other state is the reverse.
        QCOMPARE(F->pnlNova->isVisible(), !aberta);
        QCOMPARE(F->pnlListar->isVisible(), !aberta);
        QCOMPARE(F->pnlEncerra->isVisible(), aberta);
        QCOMPARE(F->pnlExportaCSV->isVisible(), aberta);
        QCOMPARE(F->pngImportaCSV->isVisible(), aberta);
        QCOMPARE(F->lblContagem->isVisible(), aberta);
        QCOMPARE(F->lblQtde->isVisible(), aberta);
        // These two panels are shown whatever the state.
        QVERIFY(F->Panel8->isVisible());
        QVERIFY(F->Panel7->isVisible());
    }
}

void TestPrincipal::emptyWorkspace()
{
    F->show();
    QCOMPARE(F->StatusContagem(), stNone);
    QCOMPARE(F->SentidoAlteracaoQtde(), saItemToVar);
    QVERIFY(!F->AtualizaItensServidor());
    QVERIFY(!F->PermiteInserirProdutos());
    QVERIFY(F->AbrirTelaPesquisaProdutos());
    QCOMPARE(F->OrigemCusto(), 0);
    QVERIFY(F->FiltroDBGrid().isEmpty());
    QVERIFY(F->lblQtde->text().isEmpty());
    QStringList titulos;
    // The titles are read from the model's columns in order, so a column that is added, removed or
    // moved changes the list.
    for (int c = 0; c < F->dsItens->columnCount(); ++c)
        titulos << F->dsItens->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titulos, (QStringList{"Código", "Nome", "Barras", "Quantidade", "Custo Unitário", "Custo Total"}));
    // The expected texts depend on the regional decimal separator, so the test passes under both
    // listed locales. With a comma the thousands are grouped with a dot, for example 1234.5 shows
    // as "1.234,50".
    const bool br = FormatoRegional().DecimalSeparator == u',';
    QCOMPARE(F->lblTotalInventario->text(), br ? QString("R$ 0,00") : QString("R$ 0.00"));
    QStringList menu;
    for (QAction* a : F->PopupMenu1->actions())
        menu << a->text();
    QCOMPARE(menu, (QStringList{"Exportar para CSV", "Importar de CSV", "Zerar quantidades"}));
    QCOMPARE(F->ppmOutros->actions().first()->text(), QString("Zerar quantidades de todos produtos."));
    // The total follows the items in the regional format.
    Item(1, false, 1234.5);
    // Item sets no custototal, yet the total reads 1234,50 (or 1,234.50), which is quantity 1
    // times cost 1234.5.
    QCOMPARE(F->lblTotalInventario->text(), br ? QString("R$ 1.234,50") : QString("R$ 1,234.50"));
    // Column 4 is "Custo Unitário" in the header list above; cells use the same grouping as the
    // total, without the currency sign.
    QCOMPARE(F->dsItens->data(F->dsItens->index(0, 4)).toString(), br ? QString("1.234,50") : QString("1,234.50"));
}

void TestPrincipal::itemCount()
{
    F->DisplayQtdeRegistros();
    QCOMPARE(F->lblQtde->text(), QString("Total de itens: 0"));
    // The grid stays quiet during the 1234 appends. 1234 is past a thousand, so the count shows a
    // grouping separator.
    F->cdsItens->DisableControls();
    for (int i = 1; i <= 1234; ++i)
        Item(i, false);
    F->cdsItens->EnableControls();
    F->DisplayQtdeRegistros();
    const bool br = FormatoRegional().DecimalSeparator == u',';
    QCOMPARE(F->lblQtde->text(), br ? QString("Total de itens: 1.234") : QString("Total de itens: 1,234"));
    // The label counts the rows in view: with the filter on code 7 it reads 1, not 1234.
    F->cdsItens->SetFilter("codigo = 7");
    F->cdsItens->SetFiltered(true);
    F->DisplayQtdeRegistros();
    QCOMPARE(F->lblQtde->text(), QString("Total de itens: 1"));
}

void TestPrincipal::logLine()
{
    QTemporaryDir dir;
    // The folder is given with its trailing slash, and log.txt is written inside it.
    TfrmPrincipal::DefinePastaLog(dir.path() + "/");
    F->gravaLog("primeira linha");
    F->gravaLog("{\"complemento\": \"Contagem de estoque\"}");
    QFile f(dir.filePath("log.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds only the second line, ended by CR LF: each gravaLog replaces the file's
    // contents.
    QCOMPARE(f.readAll(), QByteArray("{\"complemento\": \"Contagem de estoque\"}\r\n"));
    f.close();
    // A missing folder is never created and nothing is written.
    const QString ausente = dir.filePath("nao/existe/");
    TfrmPrincipal::DefinePastaLog(ausente);
    F->gravaLog("nada");
    QVERIFY(!QFileInfo::exists(ausente));
    // An empty folder restores the default, which the comparison below names on non-Windows
    // systems.
    TfrmPrincipal::DefinePastaLog(QString());
#ifndef Q_OS_WIN
    QCOMPARE(TfrmPrincipal::PastaLog(), QString("/tmp/zelvo/"));
#endif
}

void TestPrincipal::noRowsAddedByUser()
{
    Item(1, false);
    F->show();
    // Item left inserts refused, so Append on the items and on the lines adds nothing and the
    // items stay in Browse.
    F->cdsItens->Append();
    QCOMPARE(F->cdsItens->RecordCount(), 1);
    QCOMPARE(F->cdsItens->State(), TTableState::Browse);
    F->cdsVariacao->Append();
    QCOMPARE(F->cdsVariacao->RecordCount(), 1);
    F->DBGrid1->setFocus();
    // Column 3 is Quantidade. Down from the only row, then Insert and Delete: none of these keys
    // adds or removes a row.
    F->DBGrid1->setCurrentIndex(F->dsItens->index(0, 3));
    QTest::keyClick(F->DBGrid1, Qt::Key_Down);
    QTest::keyClick(F->DBGrid1, Qt::Key_Insert);
    QTest::keyClick(F->DBGrid1, Qt::Key_Delete);
    QCOMPARE(F->cdsItens->RecordCount(), 1);
    QCOMPARE(F->dsItens->rowCount(), 1);
}

void TestPrincipal::gridItemsAreCountedInVariationWindow()
{
    Item(1, false);
    // Item 2 requires a grid (obrigagrade), and item 1 does not.
    Item(2, true);
    auto* qtde = F->cdsItens->FieldByName("quantidade");
    const int coluna = F->dsItens->ColumnOfField("quantidade");
    F->cdsItens->First();
    // The quantity field's read-only flag follows the current row. It is writable for item 1, and
    // read-only with an ellipsis button for item 2, whose quantity comes from the variation
    // window. Moving back to item 1 makes it writable again.
    QVERIFY(!qtde->ReadOnly());
    QVERIFY(!F->dsItens->Column(coluna).EllipsisButton);
    QVERIFY(F->dsItens->flags(F->dsItens->index(0, coluna)) & Qt::ItemIsEditable);
    F->cdsItens->Next();
    QVERIFY(qtde->ReadOnly());
    QVERIFY(F->dsItens->Column(coluna).EllipsisButton);
    QVERIFY(!(F->dsItens->flags(F->dsItens->index(1, coluna)) & Qt::ItemIsEditable));
    F->cdsItens->Prior();
    QVERIFY(!qtde->ReadOnly());
    // The other columns follow the layout: grey ones are never typed into.
    QVERIFY(!(F->dsItens->flags(F->dsItens->index(0, F->dsItens->ColumnOfField("barras"))) & Qt::ItemIsEditable));
    QVERIFY(!(F->dsItens->flags(F->dsItens->index(0, F->dsItens->ColumnOfField("custototal"))) & Qt::ItemIsEditable));
    QVERIFY(!(F->dsItens->flags(F->dsItens->index(0, F->dsItens->ColumnOfField("nome"))) & Qt::ItemIsEditable));
    // Unit cost is the only column checked here, besides quantity, that accepts typing.
    QVERIFY(F->dsItens->flags(F->dsItens->index(0, F->dsItens->ColumnOfField("custounitario"))) & Qt::ItemIsEditable);
}

void TestPrincipal::closeEndsProgram()
{
    F->show();
    QVERIFY(!AplicacaoTerminando());
    // Clicking this button raises the termination flag that AplicacaoTerminando reports.
    QTest::mouseClick(F->PNGButton8, Qt::LeftButton);
    QVERIFY(AplicacaoTerminando());
}

ZELVO_TEST_MAIN(TestPrincipal)
#include "test_Principal.moc"
