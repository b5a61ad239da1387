// labels: gui
// The variation window: every way of closing saves the item with the sum of all its lines, the F3
// search filters the lines the window shows (and says so), Delete deletes nothing.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "support/TestAmbiente.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

class TestVariacoes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fechaDeQualquerJeitoSalva_data();
    void fechaDeQualquerJeitoSalva();
    void pesquisaF3();

private:
    int FSalvos = 0;
    // Runs acao inside the variation window opened from the main grid's edit button.
    void NaJanela(const std::function<void()>& acao);
};

void TestVariacoes::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    FSalvos = 0;
    TMemTable* itens = frmPrincipal->cdsItens;
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    // An item with a grid of three lines (1, 2, 3), stored the way a load stores it.
    frmPrincipal->SetPermiteInserirProdutos(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saVarToItem);
    itens->FieldByName("codigo")->SetReadOnly(false);
    itens->Append();
    itens->FieldByName("codigo")->SetAsInteger(10);
    itens->FieldByName("obrigagrade")->SetAsBoolean(true);
    itens->FieldByName("custounitario")->SetAsFloat(2.5);
    itens->Post();
    const QStringList descricoes{"P AZUL", "M AZUL", "G PRETO"};
    for (int l = 0; l < 3; ++l) {
        linhas->Append();
        linhas->FieldByName("codite")->SetAsInteger(10);
        linhas->FieldByName("varlin")->SetAsInteger(l + 1);
        linhas->FieldByName("deslinha")->SetAsString(descricoes[l]);
        linhas->FieldByName("quantidade")->SetAsFloat(l + 1);
        linhas->Post();
    }
    itens->FieldByName("codigo")->SetReadOnly(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    frmPrincipal->SetPermiteInserirProdutos(false);
    itens->First();
    auto salvar = itens->BeforePost;
    itens->BeforePost = [this, salvar](TMemTable& t) {
        ++FSalvos;
        salvar(t);
    };
    frmPrincipal->show();
}

void TestVariacoes::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
}

void TestVariacoes::NaJanela(const std::function<void()>& acao)
{
    bool feito = false;
    QTimer espera;
    espera.setInterval(10);
    connect(&espera, &QTimer::timeout, [&] {
        if (!frmVariacoes->isVisible() || feito)
            return;
        feito = true;
        espera.stop();
        acao();
    });
    espera.start();
    frmPrincipal->DBGrid1EditButtonClick();
    QVERIFY(feito);
    QVERIFY(!frmVariacoes->isVisible());
}

void TestVariacoes::fechaDeQualquerJeitoSalva_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Salvar") << "salvar";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "fechar";
}

void TestVariacoes::fechaDeQualquerJeitoSalva()
{
    QFETCH(QString, como);
    NaJanela([&] {
        QCOMPARE(frmPrincipal->cdsVariacao->RecordCount(), 3);
        // A line typed but not yet stored is stored on the way out.
        frmPrincipal->cdsVariacao->Last();
        frmPrincipal->cdsVariacao->Edit();
        frmPrincipal->cdsVariacao->FieldByName("quantidade")->SetAsFloat(10);
        if (como == "salvar")
            QTest::mouseClick(frmVariacoes->PNGSalvar, Qt::LeftButton);
        else if (como == "esc")
            QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_Escape);
        else
            frmVariacoes->close();
    });
    TMemTable* itens = frmPrincipal->cdsItens;
    QCOMPARE(FSalvos, 1);
    QCOMPARE(itens->State(), TTableState::Browse);
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 13.0);
    QCOMPARE(itens->FieldByName("custototal")->AsFloat(), 32.5);
    QVERIFY(itens->FieldByName("quantidade")->ReadOnly());
    QCOMPARE(frmPrincipal->SentidoAlteracaoQtde(), saItemToVar);
}

void TestVariacoes::pesquisaF3()
{
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    NaJanela([&] {
        TDataGrid* grade = frmVariacoes->DBGrid1;
        grade->setFocus();
        grade->setCurrentIndex(grade->Model()->index(0, 0)); // the "Linha" column
        SeamDialogos::EnfileiraTexto(QString("azul"));
        QTest::keyClick(grade, Qt::Key_F3);
        QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Pesquisar deslinha|Digite o conteúdo"));
        QCOMPARE(linhas->Filter(), QString("deslinha like '%AZUL%'"));
        QVERIFY(linhas->Filtered());
        QCOMPARE(linhas->RecordCount(), 2);
        // Cancel changes nothing; Delete deletes nothing.
        QTest::keyClick(grade, Qt::Key_F3);
        QCOMPARE(linhas->RecordCount(), 2);
        QTest::keyClick(grade, Qt::Key_Delete);
        QCOMPARE(linhas->RecordCount(), 2);
        // The window says a search is in force, and what it hides.
        QVERIFY(frmVariacoes->lblPesquisa->isVisible());
        QCOMPARE(frmVariacoes->lblPesquisa->text(),
            QString("Pesquisa em vigor: Linha contém \"AZUL\"\n1 de 3 linha oculta (todas contam na quantidade do item)"));
        // A line typed while another is hidden: the item is still the sum of all three.
        QVERIFY(DigitaNaGrade(grade, 0, 2, "10"));
        QTest::keyClick(grade, Qt::Key_Escape);
    });
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 15.0);
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("custototal")->AsFloat(), 37.5);
    QVERIFY(linhas->Filtered());
    NaJanela([&] {
        // Shown again for the next opening, while the search lasts.
        QCOMPARE(frmVariacoes->lblPesquisa->text().section('\n', 1), QString("1 de 3 linha oculta (todas contam na quantidade do item)"));
        // Only blanks: every line again (the expression stays, the filter goes off).
        SeamDialogos::EnfileiraTexto(QString("   "));
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_F3);
        QVERIFY(!linhas->Filtered());
        QCOMPARE(linhas->RecordCount(), 3);
        QVERIFY(!frmVariacoes->lblPesquisa->isVisible());
        // Accents typed or left out find the same lines.
        frmVariacoes->DBGrid1->setCurrentIndex(frmVariacoes->DBGrid1->Model()->index(0, 0));
        SeamDialogos::EnfileiraTexto(QString("azúl"));
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_F3);
        QCOMPARE(linhas->Filter(), QString("deslinha like '%AZÚL%'"));
        QCOMPARE(linhas->RecordCount(), 2);
        // An apostrophe typed is searched for, not an error.
        SeamDialogos::EnfileiraTexto(QString("d'água"));
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_F3);
        QCOMPARE(linhas->RecordCount(), 0);
        SeamDialogos::EnfileiraTexto(QString(""));
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_F3);
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_Escape);
    });
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 15.0);
    for (const auto& d : SeamDialogos::Registro())
        QVERIFY2(d.Tipo == TDialogoRegistrado::Entrada, qPrintable(d.Texto));
}

ZELVO_TEST_MAIN(TestVariacoes)
#include "test_Variacoes.moc"
