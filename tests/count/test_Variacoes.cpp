// labels: gui
// The variation window: every way of closing saves the item with the sum of all its lines, the F3
// search filters the lines the window shows (and says so), Delete deletes nothing; the table of
// sizes by colours types the same lines, keeps its totals, takes scans, and F5 switches views.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "common/URegistro.h"
#include "count/UGradeMatriz.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "support/TestAmbiente.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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
    void tabelaDigitada();
    void tabelaEListaMesmosValores();
    void tabelaLeitura();

private:
    int FSalvos = 0;
    // Runs acao inside the variation window opened from the main grid's edit button.
    void NaJanela(const std::function<void()>& acao);
    // Item 20: sizes P, M, G by colours AZUL, PRETO, without G PRETO; P AZUL holds 1.
    void CamisetaCurrent();
};

namespace {

// Keys as the user types them: to whatever has the focus now (a cell editor once one opened).
void Digita(const QString& texto)
{
    for (const QChar c : texto)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

void Tecla(Qt::Key tecla)
{
    QTest::keyClick(QApplication::focusWidget(), tecla);
}

QString Celula(int linha, int coluna)
{
    return frmVariacoes->FModeloMatriz->index(linha, coluna).data().toString();
}

QModelIndex Atual()
{
    return frmVariacoes->grdMatriz->currentIndex();
}

// The quantities of item 20's lines in their order, "" for none.
QString Linhas()
{
    TMemTable* v = frmPrincipal->cdsVariacao;
    QStringList q;
    for (int r : v->MasterRangeRows())
        q << v->FieldByName("quantidade")->StringAt(r);
    return q.join('|');
}

} // namespace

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
    for (const char* campo : {"codigo", "nome", "barras"})
        itens->FieldByName(campo)->SetReadOnly(false);
    itens->Append();
    itens->FieldByName("codigo")->SetAsInteger(10);
    itens->FieldByName("nome")->SetAsString("OUTRO");
    itens->FieldByName("barras")->SetAsString("7890000000109");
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
    itens->Append();
    itens->FieldByName("codigo")->SetAsInteger(20);
    itens->FieldByName("nome")->SetAsString("CAMISETA");
    itens->FieldByName("barras")->SetAsString("7890000000206");
    itens->FieldByName("obrigagrade")->SetAsBoolean(true);
    itens->FieldByName("custounitario")->SetAsFloat(10);
    itens->Post();
    const QStringList tamanhos{"P", "M", "G"};
    for (int t = 0; t < 3; ++t) {
        for (int c = 0; c < 2; ++c) {
            if (t == 2 && c == 1)
                continue;
            linhas->Append();
            linhas->FieldByName("codite")->SetAsInteger(20);
            linhas->FieldByName("varlin")->SetAsInteger(t + 1);
            linhas->FieldByName("deslinha")->SetAsString(tamanhos[t]);
            linhas->FieldByName("varcol")->SetAsInteger(c == 0 ? 3 : 7);
            linhas->FieldByName("descoluna")->SetAsString(c == 0 ? "AZUL" : "PRETO");
            if (t == 0 && c == 0)
                linhas->FieldByName("quantidade")->SetAsFloat(1);
            linhas->Post();
        }
    }
    for (const char* campo : {"codigo", "nome", "barras"})
        itens->FieldByName(campo)->SetReadOnly(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    frmPrincipal->SetPermiteInserirProdutos(false);
    itens->First();
    auto salvar = itens->BeforePost;
    itens->BeforePost = [this, salvar](TMemTable& t) {
        ++FSalvos;
        salvar(t);
    };
    frmPrincipal->show();
    frmVariacoes->DefineVisao(TVisaoVariacoes::Lista, false);
}

void TestVariacoes::CamisetaCurrent()
{
    QVERIFY(frmPrincipal->cdsItens->Locate("codigo", 20));
    frmVariacoes->DefineVisao(TVisaoVariacoes::Tabela, false);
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
        // A check that failed inside left the window open: closed, so the test ends.
        if (QTest::currentTestFailed() && frmVariacoes->isVisible())
            frmVariacoes->close();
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

void TestVariacoes::tabelaDigitada()
{
    CamisetaCurrent();
    NaJanela([&] {
        QCOMPARE(frmVariacoes->windowTitle(), QString("Variações - 20 - CAMISETA"));
        QTRY_VERIFY(frmVariacoes->grdMatriz->hasFocus());
        QVERIFY(frmVariacoes->grdMatriz->isVisible());
        QVERIFY(!frmVariacoes->DBGrid1->isVisible());
        // Sizes down, colours across, in the order the lines came, with their totals.
        auto* m = frmVariacoes->FModeloMatriz;
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("AZUL"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QString("Total"));
        QCOMPARE(m->headerData(2, Qt::Vertical).toString(), QString("G"));
        QCOMPARE(Atual(), m->index(0, 0));
        QCOMPARE(Celula(3, 2), QString("1"));
        // Typing replaces the cell; Enter stores it and moves right, then to the next size.
        Digita("2");
        Tecla(Qt::Key_Return);
        QCOMPARE(Atual(), m->index(0, 1));
        Digita("1,5");
        Tecla(Qt::Key_Return);
        QCOMPARE(Atual(), m->index(1, 0));
        QCOMPARE(Celula(0, 2), QString("3,5"));
        // Enter on a cell not typed in only moves; an arrow stores what is typed and moves.
        Tecla(Qt::Key_Return);
        QCOMPARE(Atual(), m->index(1, 1));
        Digita("3");
        Tecla(Qt::Key_Down);
        QCOMPARE(Atual(), m->index(2, 1));
        QCOMPARE(Celula(1, 1), QString("3"));
        // G has no PRETO: its cell takes nothing.
        QVERIFY(!(m->flags(Atual()) & Qt::ItemIsEditable));
        Digita("5");
        QVERIFY(!frmVariacoes->grdMatriz->EditorAberto());
        QCOMPARE(Celula(2, 1), QString());
        Tecla(Qt::Key_Left);
        Digita("4");
        Tecla(Qt::Key_Return);
        // The last cell: Enter stays.
        QCOMPARE(Atual(), m->index(2, 0));
        QCOMPARE(Linhas(), QString("2|1,5||3|4"));
        QCOMPARE(Celula(3, 0), QString("6"));
        QCOMPARE(Celula(3, 1), QString("4,5"));
        QCOMPARE(Celula(3, 2), QString("10,5"));
        // A text that is no number stays in its cell with the message; nothing is stored.
        Tecla(Qt::Key_Up);
        Digita("x");
        Tecla(Qt::Key_Return);
        QVERIFY(frmVariacoes->grdMatriz->EditorAberto());
        QCOMPARE(SeamDialogos::Registro().size(), 1);
        QCOMPARE(Linhas(), QString("2|1,5||3|4"));
        frmVariacoes->grdMatriz->EditorAberto()->selectAll();
        Digita("0");
        Tecla(Qt::Key_Return);
        QVERIFY(!frmVariacoes->grdMatriz->EditorAberto());
        QCOMPARE(Linhas(), QString("2|1,5|0|3|4"));
        Tecla(Qt::Key_Escape);
    });
    // Closed as the list closes: the item saved once, with the sum of its lines.
    TMemTable* itens = frmPrincipal->cdsItens;
    QCOMPARE(FSalvos, 1);
    QCOMPARE(itens->FieldByName("codigo")->AsInteger(), 20);
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 10.5);
    QCOMPARE(itens->FieldByName("custototal")->AsFloat(), 105.0);
    QVERIFY(itens->FieldByName("quantidade")->ReadOnly());
}

void TestVariacoes::tabelaEListaMesmosValores()
{
    CamisetaCurrent();
    const auto visaoGuardada = [] { return AbreRegistro()->value("VisaoVariacoes").toString(); };
    NaJanela([&] {
        QTRY_VERIFY(frmVariacoes->grdMatriz->hasFocus());
        // What is being typed goes with the switch.
        Digita("9");
        Tecla(Qt::Key_F5);
        QVERIFY(frmVariacoes->DBGrid1->isVisible());
        QVERIFY(!frmVariacoes->grdMatriz->isVisible());
        QCOMPARE(visaoGuardada(), QString("Lista"));
        TMemTableModel* ds = frmPrincipal->dsVariacao;
        const int qtde = ds->ColumnOfField("quantidade");
        QCOMPARE(ds->index(0, qtde).data().toString(), QString("9"));
        QVERIFY(DigitaNaGrade(frmVariacoes->DBGrid1, 3, qtde, "8"));
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_F5);
        QVERIFY(frmVariacoes->grdMatriz->isVisible());
        QCOMPARE(visaoGuardada(), QString("Tabela"));
        QCOMPARE(Celula(0, 0), QString("9"));
        QCOMPARE(Celula(1, 1), QString("8"));
        QCOMPARE(Celula(3, 2), QString("17"));
        Tecla(Qt::Key_F5);
        Tecla(Qt::Key_Escape);
    });
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 17.0);
    QCOMPARE(FSalvos, 1);
    // The list was the last choice: the next opening shows it.
    NaJanela([&] {
        QVERIFY(frmVariacoes->DBGrid1->isVisible());
        frmVariacoes->close();
    });
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

void TestVariacoes::tabelaLeitura()
{
    CamisetaCurrent();
    frmPrincipal->IniciaLeitura();
    NaJanela([&] {
        QTRY_VERIFY(frmVariacoes->grdMatriz->hasFocus());
        auto* m = frmVariacoes->FModeloMatriz;
        frmVariacoes->grdMatriz->setCurrentIndex(m->index(1, 0));
        // The item's own bar code counts one in the cell, and the cell stays for the next one.
        Digita("7890000000206");
        Tecla(Qt::Key_Return);
        Digita("7890000000206");
        Tecla(Qt::Key_Return);
        QCOMPARE(Atual(), m->index(1, 0));
        QCOMPARE(Celula(1, 0), QString("2"));
        Digita("3*7890000000206");
        Tecla(Qt::Key_Return);
        QCOMPARE(Celula(1, 0), QString("5"));
        QVERIFY(frmVariacoes->lblAviso->text().startsWith("Lido: +3 em M / AZUL"));
        // Another item's code counts nothing here, and says why.
        Digita("7890000000109");
        Tecla(Qt::Key_Return);
        QCOMPARE(Celula(1, 0), QString("5"));
        QVERIFY(!frmVariacoes->grdMatriz->EditorAberto());
        QVERIFY2(frmVariacoes->lblAviso->text().startsWith("Código de barras de outro item (10 - OUTRO)"),
            qPrintable(frmVariacoes->lblAviso->text()));
        // A long number that is no bar code is a quantity to confirm; "Não" leaves it in the cell.
        SeamDialogos::EnfileiraResposta(false);
        Digita("12345678");
        Tecla(Qt::Key_Return);
        QCOMPARE(SeamDialogos::Registro().first().Tipo, TDialogoRegistrado::Pergunta);
        QCOMPARE(SeamDialogos::Registro().first().Texto, QString("Quantidade muito alta (12.345.678). Confirmar?"));
        QVERIFY(frmVariacoes->grdMatriz->EditorAberto());
        QCOMPARE(Celula(1, 0), QString("5"));
        frmVariacoes->grdMatriz->EditorAberto()->selectAll();
        Digita("6");
        Tecla(Qt::Key_Escape);
    });
    QCOMPARE(Linhas(), QString("1||6||"));
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 7.0);
}

ZELVO_TEST_MAIN(TestVariacoes)
#include "test_Variacoes.moc"
