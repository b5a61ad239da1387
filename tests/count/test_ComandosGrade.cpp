// labels: gui
// The item grid's commands without a server: F3 search with the count label, the title-click sort,
// and both zeroing commands, also under a sort and a search.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "support/TestAmbiente.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

namespace {

using TQuantidades = QMap<int, double>; // item code -> quantity

// One test item: Codigo, Nome and Barras go to cdsItens, each entry of Linhas becomes a
// cdsVariacao row numbered from 0, and the item's quantity is the sum of those entries.
struct TItem {
    int Codigo;
    QString Nome;
    QString Barras;
    QList<double> Linhas; // one line: no grid
};

} // namespace

// Each test starts from the five items that init loads and ends with the windows destroyed in
// cleanup; answers to dialogs are queued in SeamDialogos beforehand, and its record is read
// afterwards to check the prompts shown.
class TestComandosGrade : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pesquisaF3_data();
    void pesquisaF3();
    void pesquisaCanceladaNaoMuda();
    void ordenaPeloTitulo();
    void zeraItensSemGrade();
    void zeraTodos();
    void zeraComPesquisaDeQuantidade();
    void zeraSobOrdemEPesquisa_data();
    void zeraSobOrdemEPesquisa();

private:
    void Carrega(const QList<TItem>& itens);
    QList<int> Codigos();
    double Quantidade(int codigo);
    void F3(int coluna, const std::optional<QString>& texto);
};

void TestComandosGrade::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    frmPrincipal->show();
    // The set gives each case its item: 30 and 10 differ only in case, 1520 has an accent, a
    // four-digit code and quantity 2.5, 20 has two lines (2 + 3 = 5) and so needs a grid, and 40
    // is the only negative item (-1).
    Carrega({{30, "ARROZ TIPO 1", "7891000300", {5}}, {10, "Arroz Tipo 1", "7892000100", {2}},
        {1520, "FEIJÃO CARIOCA", "7893789000", {2.5}}, {20, "CAMISETA", "7894000200", {2, 3}},
        {40, "ARROZ INTEGRAL", "7895000400", {-1}}});
}

void TestComandosGrade::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
}

void TestComandosGrade::Carrega(const QList<TItem>& itens)
{
    // Stored the way a load stores them.
    TMemTable* t = frmPrincipal->cdsItens;
    TMemTable* v = frmPrincipal->cdsVariacao;
    // Inserting and the var-to-item direction are on only while loading; the end of Carrega sets
    // no inserts and saItemToVar again, the state the tests run in.
    frmPrincipal->SetPermiteInserirProdutos(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saVarToItem);
    // codigo and nome are read-only outside the load; they are opened for the writes and closed
    // again after the loop.
    t->FieldByName("codigo")->SetReadOnly(false);
    t->FieldByName("nome")->SetReadOnly(false);
    for (const TItem& i : itens) {
        t->Append();
        t->FieldByName("codigo")->SetAsInteger(i.Codigo);
        t->FieldByName("nome")->SetAsString(i.Nome);
        t->FieldByName("barras")->SetAsString(i.Barras);
        t->FieldByName("custounitario")->SetAsFloat(1);
        // obrigagrade is true only with more than one line, so 20 is the only item with a grid.
        t->FieldByName("obrigagrade")->SetAsBoolean(i.Linhas.size() > 1);
        t->Post();
        double soma = 0;
        for (int l = 0; l < i.Linhas.size(); ++l) {
            v->Append();
            v->FieldByName("codite")->SetAsInteger(i.Codigo);
            v->FieldByName("varlin")->SetAsInteger(l);
            v->FieldByName("quantidade")->SetAsFloat(i.Linhas[l]);
            v->Post();
            soma += i.Linhas[l];
        }
        // The quantity is written after the lines, as their sum: item 20 gets 2 + 3 = 5.
        t->Edit();
        t->FieldByName("quantidade")->SetAsFloat(soma);
        t->Post();
    }
    t->FieldByName("codigo")->SetReadOnly(true);
    t->FieldByName("nome")->SetReadOnly(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    frmPrincipal->SetPermiteInserirProdutos(false);
    // Leaves the first row, item 30, as the current one.
    t->First();
}

QList<int> TestComandosGrade::Codigos()
{
    QList<int> r;
    TMemTable* t = frmPrincipal->cdsItens;
    // Reads the codes in view order through RowAt, so the list follows the current sort and
    // search, and RecordCount counts only the rows in view.
    for (int i = 0; i < t->RecordCount(); ++i)
        r << int(t->FieldByName("codigo")->IntegerAt(t->RowAt(i)));
    return r;
}

double TestComandosGrade::Quantidade(int codigo)
{
    TMemTable* t = frmPrincipal->cdsItens;
    // The filter is turned off so that an item hidden by a search can still be found; it stays off
    // and the located row stays current, which later checks on cdsVariacao rely on. -999 marks a
    // code that is not there.
    t->SetFiltered(false);
    const bool achou = t->Locate("codigo", codigo);
    return achou ? t->FieldByName("quantidade")->AsFloat() : -999;
}

void TestComandosGrade::F3(int coluna, const std::optional<QString>& texto)
{
    TDataGrid* grade = frmPrincipal->DBGrid1;
    grade->setFocus();
    // The search takes its field from the current column, so row 0 of the wanted column is made
    // current before F3.
    grade->setCurrentIndex(grade->Model()->index(0, coluna));
    // std::nullopt is the answer the cancelled-search test queues.
    SeamDialogos::EnfileiraTexto(texto);
    QTest::keyClick(grade, Qt::Key_F3);
}

void TestComandosGrade::pesquisaF3_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QList<int>>("codigos");
    QTest::newRow("name, upper case") << "nome" << "arroz" << "nome like '%ARROZ%'" << QList<int>{30, 10, 40};
    QTest::newRow("name stored in lower case matches") << "nome" << "Tipo" << "nome like '%TIPO%'" << QList<int>{30, 10};
    QTest::newRow("accents") << "nome" << "feijão" << "nome like '%FEIJÃO%'" << QList<int>{1520};
    QTest::newRow("accents left out") << "nome" << "feijao" << "nome like '%FEIJAO%'" << QList<int>{1520};
    QTest::newRow("another accent") << "nome" << "feijâo" << "nome like '%FEIJÂO%'" << QList<int>{1520};
    QTest::newRow("accent where the name has none") << "nome" << "carióca" << "nome like '%CARIÓCA%'" << QList<int>{1520};
    // Every bar code contains 789, so all five rows stay, in load order.
    QTest::newRow("bar code") << "barras" << "789" << "barras like '%789%'" << QList<int>{30, 10, 1520, 20, 40};
    QTest::newRow("bar code inside") << "barras" << "3789" << "barras like '%3789%'" << QList<int>{1520};
    QTest::newRow("code") << "codigo" << "1520" << "codigo = 1520" << QList<int>{1520};
    // Text that is not a number gives no filter at all, so every row shows.
    QTest::newRow("code that is not a number") << "codigo" << "abc" << "" << QList<int>{30, 10, 1520, 20, 40};
    QTest::newRow("regional decimal") << "quantidade" << "2,5" << "quantidade = 2,5" << QList<int>{1520};
    // One reading of the number typed, the regional one, for the check and for the filter.
    QTest::newRow("decimal comma and three places") << "quantidade" << "2,500" << "quantidade = 2,500" << QList<int>{1520};
    // Item 10 has quantity 2, so the empty list shows that "2.000" is not read as two.
    QTest::newRow("thousands separator") << "quantidade" << "2.000" << "quantidade = 2.000" << QList<int>{};
    QTest::newRow("quantity 0 removes the search") << "quantidade" << "0" << "" << QList<int>{30, 10, 1520, 20, 40};
    QTest::newRow("only blanks") << "nome" << "   " << "" << QList<int>{30, 10, 1520, 20, 40};
    // The apostrophe is doubled inside the quoted filter text.
    QTest::newRow("apostrophe") << "nome" << "d'água" << "nome like '%D''ÁGUA%'" << QList<int>{};
}

void TestComandosGrade::pesquisaF3()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, filtro);
    QFETCH(QList<int>, codigos);
    F3(frmPrincipal->dsItens->ColumnOfField(campo), texto);
    // The prompt names the field that was searched, so it shows which column F3 used.
    QCOMPARE(SeamDialogos::Registro().last().Texto, "Pesquisar " + campo + "|Digite o conteúdo");
    QCOMPARE(frmPrincipal->FiltroDBGrid(), filtro);
    QCOMPARE(Codigos(), codigos);
    // The label counts the rows left by the search: three for "arroz".
    QCOMPARE(frmPrincipal->lblQtde->text(), "Total de itens: " + QString::number(codigos.size()));
    // The hidden check box, if it were unchecked, would add the negative rule to the search.
    if (campo == u"nome" && !filtro.isEmpty() && !codigos.isEmpty()) {
        frmPrincipal->cbMostraNegativos->setChecked(false);
        frmPrincipal->FiltraItens();
        QCOMPARE(frmPrincipal->cdsItens->Filter(), filtro + " and quantidade >= 0");
        // 40 matches "arroz" but has -1, so the negative rule must drop it.
        QVERIFY(!Codigos().contains(40));
    }
}

void TestComandosGrade::pesquisaCanceladaNaoMuda()
{
    F3(1, QString("arroz"));
    F3(1, std::nullopt);
    QCOMPARE(frmPrincipal->FiltroDBGrid(), QString("nome like '%ARROZ%'"));
    QCOMPARE(frmPrincipal->lblQtde->text(), QString("Total de itens: 3"));
    // With the search still on, the Delete key leaves the three rows in view.
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Delete);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 3);
}

void TestComandosGrade::ordenaPeloTitulo()
{
    QHeaderView* titulos = frmPrincipal->DBGrid1->horizontalHeader();
    auto clica = [&](const QString& campo) {
        const int c = frmPrincipal->dsItens->ColumnOfField(campo);
        // Clicks 5 pixels inside the section of that column, near the top of the header.
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, QPoint(titulos->sectionViewportPosition(c) + 5, 5));
    };
    frmPrincipal->cdsItens->Locate("codigo", 1520);
    clica("nome");
    // Ascending by name: ARROZ INTEGRAL, ARROZ TIPO 1, Arroz Tipo 1, CAMISETA, FEIJÃO.
    QCOMPARE(Codigos(), (QList<int>{40, 30, 10, 20, 1520}));
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("codigo")->AsInteger(), 1520); // the current row stays
    clica("nome");
    QCOMPARE(Codigos(), (QList<int>{1520, 20, 10, 30, 40}));
    // A third click on the same title gives ascending again.
    clica("nome");
    QCOMPARE(Codigos(), (QList<int>{40, 30, 10, 20, 1520}));
    clica("codigo");
    QCOMPARE(Codigos(), (QList<int>{10, 20, 30, 40, 1520}));
    clica("codigo");
    QCOMPARE(Codigos(), (QList<int>{1520, 40, 30, 20, 10}));
    clica("quantidade");
    // By quantity: -1, 2, 2.5, then 30 and 20, both at 5.
    QCOMPARE(Codigos(), (QList<int>{40, 10, 1520, 30, 20}));
    // The sort survives a search.
    F3(1, QString("arroz"));
    // Only the three ARROZ rows remain, still in quantity order: -1, 2, 5.
    QCOMPARE(Codigos(), (QList<int>{40, 10, 30}));
    // A blank search removes the filter.
    F3(1, QString(" "));
    // After a command put the rows in code order, a click on the last title sorts ascending again.
    SeamDialogos::EnfileiraResposta(false);
    // The sort is set directly in code order, not through a title click.
    frmPrincipal->cdsItens->SetIndexFieldNames("codigo");
    // Although quantidade was the last title clicked, the click sorts ascending, because the order
    // in effect is now the code order.
    clica("quantidade");
    QCOMPARE(Codigos(), (QList<int>{40, 10, 1520, 30, 20}));
}

void TestComandosGrade::zeraItensSemGrade()
{
    // Sorted by name first: the command leaves the rows in code order.
    frmPrincipal->DBGrid1TitleClick(1);
    SeamDialogos::EnfileiraResposta(true);
    frmPrincipal->ZerarQuantidadesClick();
    QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Deseja zerar TODAS as quantidades dos produtos"));
    QCOMPARE(Codigos(), (QList<int>{10, 20, 30, 40, 1520}));
    QCOMPARE(Quantidade(30), 0.0);
    QCOMPARE(Quantidade(1520), 0.0);
    // Quantidade(1520) has just made 1520 the current item, so this is its one line.
    QCOMPARE(frmPrincipal->cdsVariacao->FieldByName("quantidade")->AsFloat(), 0.0); // its single line too
    QCOMPARE(Quantidade(20), 5.0); // an item with a grid keeps its quantity and lines
    // Quantidade(20) left 20 as the current item, and both of its lines remain.
    QCOMPARE(frmPrincipal->cdsVariacao->RecordCount(), 2);
    // The inventory total is 0 + 0 + 0 + 5 + 0 = 5, only item 20's quantity.
    QCOMPARE(frmPrincipal->cdsItens->AggregateByName("totalinventario")->Value().toDouble(), 5.0);
    // Answering no changes nothing.
    frmPrincipal->cdsItens->Locate("codigo", 20);
    SeamDialogos::EnfileiraResposta(false);
    frmPrincipal->ZerarQuantidadesClick();
    QCOMPARE(Quantidade(20), 5.0);
}

void TestComandosGrade::zeraTodos()
{
    SeamDialogos::EnfileiraResposta(true);
    frmPrincipal->Zerarquantidadesdetodosprodutos1Click();
    QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Deseja realmente zerar a quantia de todos os itens da listagem?"));
    for (int c : {30, 10, 1520, 20, 40})
        QCOMPARE(Quantidade(c), 0.0);
    frmPrincipal->cdsItens->Locate("codigo", 20);
    // With 20 current, the total of its lines shows that the lines were zeroed as well as the
    // item.
    QCOMPARE(frmPrincipal->cdsVariacao->AggregateByName("total")->Value().toDouble(), 0.0);
    // After the command, the quantity field is read-only again and the controls are enabled again.
    QVERIFY(frmPrincipal->cdsItens->FieldByName("quantidade")->ReadOnly());
    QVERIFY(frmPrincipal->AtualizaItensServidor());
    QVERIFY(!frmPrincipal->cdsItens->ControlsDisabled());
    // An empty list: the message, nothing else.
    frmPrincipal->cdsItens->EmptyDataSet();
    // The record is cleared so that its size counts only the dialogs of this call.
    SeamDialogos::LimpaRegistro();
    SeamDialogos::EnfileiraResposta(true);
    frmPrincipal->Zerarquantidadesdetodosprodutos1Click();
    QCOMPARE(SeamDialogos::Registro().size(), 2);
    QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Impossível zerar quantidades!\r\nNão há item na listagem."));
    QCOMPARE(SeamDialogos::Registro().last().TipoMSG, mtWarning);
}

void TestComandosGrade::zeraComPesquisaDeQuantidade()
{
    // Each zeroed row leaves a search on its quantity; the rows after it must still be visited.
    frmPrincipal->SetFiltroDBGrid("quantidade >= 2");
    frmPrincipal->FiltraItens();
    QCOMPARE(Codigos(), (QList<int>{30, 10, 1520, 20}));
    SeamDialogos::EnfileiraResposta(true);
    frmPrincipal->Zerarquantidadesdetodosprodutos1Click();
    // Once zeroed, none of the four still passes quantidade >= 2, so the view ends empty.
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
    for (int c : {30, 10, 1520, 20})
        QCOMPARE(Quantidade(c), 0.0);
    QCOMPARE(Quantidade(40), -1.0); // not in view: left alone
}

void TestComandosGrade::zeraSobOrdemEPesquisa_data()
{
    QTest::addColumn<bool>("todos"); // "Zerar quantidades de todos produtos." or "Zerar quantidades"
    QTest::addColumn<QString>("ordem"); // title clicked, "-" in front for a second click
    QTest::addColumn<QString>("pesquisa");
    QTest::addColumn<bool>("pesquisaNasVariacoes"); // a variation search hides the second line of 20
    QTest::addColumn<TQuantidades>("esperado");
        const TQuantidades zerados{{30, 0}, {10, 0}, {1520, 0}, {20, 0}, {40, 0}};
    QTest::newRow("all, by quantity") << true << "quantidade" << "" << false << zerados;
    QTest::newRow("all, by quantity descending") << true << "-quantidade" << "" << false << zerados;
    QTest::newRow("all, by total cost") << true << "custototal" << "" << false << zerados;
    // Only the ARROZ items, 30, 10 and 40, are in view and zeroed; 1520 and 20 keep 2.5 and 5.
    QTest::newRow("all, by quantity, name searched") << true << "quantidade" << "nome like '%ARROZ%'" << false
                                                     << TQuantidades{{30, 0}, {10, 0}, {1520, 2.5}, {20, 5}, {40, 0}};
    // varlin = 0 hides 20's second line, which keeps its 3, so 20 ends at 0 + 3 = 3.
    QTest::newRow("all, a variation line hidden") << true << "quantidade" << "" << true
                                                  << TQuantidades{{30, 0}, {10, 0}, {1520, 0}, {20, 3}, {40, 0}};
    QTest::newRow("without grid, by quantity") << false << "quantidade" << "" << false
                                               << TQuantidades{{30, 0}, {10, 0}, {1520, 0}, {20, 5}, {40, 0}};
    // 40 (-1) is hidden by the search and keeps -1; 20 is in view but has a grid and keeps 5.
    QTest::newRow("without grid, quantity searched") << false << "-custototal" << "quantidade >= 2" << false
                                                     << TQuantidades{{30, 0}, {10, 0}, {1520, 0}, {20, 5}, {40, -1}};
}

void TestComandosGrade::zeraSobOrdemEPesquisa()
{
    QFETCH(bool, todos);
    QFETCH(QString, ordem);
    QFETCH(QString, pesquisa);
    QFETCH(bool, pesquisaNasVariacoes);
    QFETCH(TQuantidades, esperado);
    // A leading "-" means the title is clicked twice, for a descending sort on the same field.
    const QString campo = ordem.startsWith(u'-') ? ordem.mid(1) : ordem;
    const int coluna = frmPrincipal->dsItens->ColumnOfField(campo);
    frmPrincipal->DBGrid1TitleClick(coluna);
    if (ordem.startsWith(u'-'))
        frmPrincipal->DBGrid1TitleClick(coluna);
    frmPrincipal->SetFiltroDBGrid(pesquisa);
    frmPrincipal->FiltraItens();
    if (pesquisaNasVariacoes) {
        frmPrincipal->cdsVariacao->SetFilter("varlin = 0");
        frmPrincipal->cdsVariacao->SetFiltered(true);
    }
    SeamDialogos::EnfileiraResposta(true);
    if (todos)
        frmPrincipal->Zerarquantidadesdetodosprodutos1Click();
    else
        frmPrincipal->ZerarQuantidadesClick();
    // The user's sort is back; "Zerar quantidades" leaves the rows in code order.
    if (todos)
        QCOMPARE(frmPrincipal->cdsItens->IndexName(), campo);
    else
        QCOMPARE(frmPrincipal->cdsItens->IndexFieldNames(), QString("codigo"));
    TQuantidades quantidades;
    // Quantidade turns off the item filter on each call, so hidden items are read too.
    for (int c : esperado.keys())
        quantidades[c] = Quantidade(c);
    QCOMPARE(quantidades, esperado);
    // Each item is the sum of its lines, and a line the variation search hides keeps its count.
    frmPrincipal->cdsVariacao->SetFiltered(false);
    // 20's line total must equal its expected quantity: 0 + 3 = 3 when one line was hidden,
    // otherwise 0 or 5.
    frmPrincipal->cdsItens->Locate("codigo", 20);
    QCOMPARE(frmPrincipal->cdsVariacao->AggregateByName("total")->Value().toDouble(), esperado[20]);
    // 1520 has a single line, so its total matches its quantity: 0 or 2.5.
    frmPrincipal->cdsItens->Locate("codigo", 1520);
    QCOMPARE(frmPrincipal->cdsVariacao->AggregateByName("total")->Value().toDouble(), esperado[1520]);
}

ZELVO_TEST_MAIN(TestComandosGrade)
#include "test_ComandosGrade.moc"
