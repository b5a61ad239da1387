// labels: gui servidor
// Counting by scanning, through the real workspace and the stand-in: a scan is a save like any
// other (the same request, the same body), "3*code" counts three, an item with a grid opens its
// window on the first line's quantity, an unknown code turns the field red without a dialog, Ctrl+Z
// undoes, and the progress and "Só não contados" follow.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/ULeitura.h"
#include "count/UPrincipal.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr qint64 kDocumento = 12345678;
}

// Each case starts from freshly created windows that hold the seeded open count, with the focus in
// the scan field and no recorded requests; cleanup destroys the windows again, while the server
// lives for the whole case.
class TestLeitura : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void leLeitura_data();
    void leLeitura();
    void somaEEnviaCadaLeitura();
    void informarQuantidade();
    void itemComGradeAbreAJanela();
    void codigoDesconhecidoSemDialogo();
    void desfazEProgresso();

private:
    std::unique_ptr<TServidorTeste> S;
    // Types a code the way a scanner does, into whatever widget holds the focus.
    void Le(const QString& codigo);
    int Linha(bool grade, int aPartirDe = 0);
    QString Barras(int linha);
    qint64 Codigo(int linha);
    // Save requests the server has recorded since the last LimpaRequisicoes; init clears them
    // after loading, so only the case's own scans and undos are counted.
    QList<TServidorTeste::TRequisicao> Atualizacoes() { return S->Requisicoes(QStringLiteral("atualizaitemcontagem")); }
};

void TestLeitura::initTestCase()
{
    // The server is created and the client is pointed at it before any window exists; the
    // transport is reset both here and on teardown so no connection carries over between cases.
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "10" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestLeitura::cleanupTestCase()
{
    ReiniciaTransporte();
    S.reset();
}

void TestLeitura::init()
{
    // Seeds a count of 30 items for kDocumento with a fixed seed, so the same items come back in
    // every case, and the count is open for branch 1.
    S->Semeia({ { "documento", kDocumento }, { "itens", 30 }, { "grade", 0.25 }, { "linhas", 2 }, { "serial", 0.1 },
        { "lote", 0.1 }, { "semcusto", 0 }, { "inativos", 0 }, { "semente", 7 },
        { "contagem", QJsonObject { { "filial", 1 }, { "datahora", "05/03/2024 14:30:00" }, { "aberta", true } } } });
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    // These cases type into the list of lines; the table of sizes and colours has its own.
    frmVariacoes->DefineVisao(TVisaoVariacoes::Lista, false);
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    // The company must be loaded before the open count is loaded into the workspace.
    frmPrincipal->CarregaContagem(frmPrincipal->getContagemAberta());
    frmPrincipal->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmPrincipal));
    // F2 on the items grid must move the focus to the scan field, which every case relies on when
    // it types.
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_F2);
    QVERIFY(frmPrincipal->edtLeitura->hasFocus());
    // Drops the requests made by the load so the counts below hold scans only.
    S->LimpaRequisicoes();
}

void TestLeitura::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
}

void TestLeitura::Le(const QString& codigo)
{
    // As a scanner types: the characters, then Enter, into the field that has the focus.
    QTest::keyClicks(QApplication::focusWidget(), codigo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// First row of cdsItens from aPartirDe whose grid flag matches grade, found by PrimeiraLinha; the
// grid case checks it is not negative.
int TestLeitura::Linha(bool grade, int aPartirDe) { return PrimeiraLinha(frmPrincipal->cdsItens, grade, aPartirDe); }

QString TestLeitura::Barras(int linha)
{
    // Trimmed so that only the code itself is typed, without padding stored in the field.
    return frmPrincipal->cdsItens->FieldByName("barras")->StringAt(frmPrincipal->cdsItens->RowAt(linha)).trimmed();
}

qint64 TestLeitura::Codigo(int linha)
{
    return frmPrincipal->cdsItens->FieldByName("codigo")->IntegerAt(frmPrincipal->cdsItens->RowAt(linha));
}

void TestLeitura::leLeitura_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<double>("quantidade"); // 0: not a scan
    // Surrounding blanks are dropped, and a bare code counts one.
    QTest::newRow("bar code") << " 7891234567895 " << "7891234567895" << 1.0;
    QTest::newRow("multiplied") << "12*7891234567895" << "7891234567895" << 12.0;
    // The comma is read as the regional decimal separator, so "2,5*123" counts 2.5 of code 123.
    QTest::newRow("regional decimal") << "2,5*123" << "123" << 2.5;
    QTest::newRow("empty") << "  " << "" << 0.0;
    QTest::newRow("nothing after *") << "3*" << "" << 0.0;
    QTest::newRow("zero times") << "0*123" << "" << 0.0;
    QTest::newRow("negative times") << "-2*123" << "" << 0.0;
    QTest::newRow("not a number") << "x*123" << "" << 0.0;
    QTest::newRow("two stars") << "2*3*123" << "" << 0.0;
}

void TestLeitura::leLeitura()
{
    QFETCH(QString, texto);
    QFETCH(QString, codigo);
    QFETCH(double, quantidade);
    const std::optional<TLeitura> l = LeLeitura(texto);
    // A reading must exist exactly when a positive quantity is expected; every rejected form
    // expects none.
    QCOMPARE(l.has_value(), quantidade > 0);
    if (l) {
        QCOMPARE(l->Codigo, codigo);
        QCOMPARE(l->Quantidade, quantidade);
    }
}

void TestLeitura::somaEEnviaCadaLeitura()
{
    const int linha = Linha(false);
    const QString barras = Barras(linha);
    const qint64 codigo = Codigo(linha);
    TMemTable* itens = frmPrincipal->cdsItens;
    QVERIFY(itens->Locate("codigo", codigo));
    const double custo = itens->FieldByName("custounitario")->AsFloat();
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    // After Locate, the current variation row belongs to the item; its line and column go into
    // every expected body, with only the quantity changing.
    const TLinhaVariacao linhaItem { int(linhas->FieldByName("varlin")->AsInteger()), int(linhas->FieldByName("varcol")->AsInteger()), 0 };
    QList<QByteArray> esperados;
    // Builds the body expected from the next scan before typing it, with the total-inventory
    // aggregate read at that moment (0 when it has no value) and q as the item's running quantity:
    // 1, then 2, then 1+1+3 = 5.
    const auto espera = [&](double q) {
        const QVariant t = itens->AggregateByName("totalinventario")->Value();
        TLinhaVariacao l = linhaItem;
        l.Quantidade = q;
        esperados << CorpoAtualizaItem(DataHoraTexto(frmPrincipal->DataHoraAbertura()), t.isValid() ? t.toDouble() : 0.0,
            int(codigo), custo, { l })
                         .toUtf8();
    };
    espera(1);
    Le(barras);
    espera(2);
    Le(barras); // the same item again adds, it does not replace
    // By item code, three at once.
    espera(5);
    Le(QStringLiteral("3*") + QString::number(codigo));
    QVERIFY(itens->Locate("codigo", codigo));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 5.0);
    const auto pedidos = Atualizacoes();
    // Three scans give three requests, each byte for byte the body built before it, so a scan
    // saves exactly as an ordinary save does.
    QCOMPARE(pedidos.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pedidos[i].Corpo, esperados[i]);
    QVERIFY(frmPrincipal->edtLeitura->hasFocus());
    QVERIFY(SeamDialogos::Registro().isEmpty());
    QCOMPARE(frmPrincipal->lstLeituras->count(), 3);
    // The newest reading sits at the top of the list, so item 0 is the "3*" scan that took the
    // quantity from 2 to 5.
    QVERIFY2(frmPrincipal->lstLeituras->item(0)->text().contains(QStringLiteral("+3 = 5")),
        qPrintable(frmPrincipal->lstLeituras->item(0)->text()));

    // A grid search that hides the item is taken off, and said so.
    const int total = itens->RecordCount();
    const int outra = Linha(false, linha + 1);
    const QString barrasOutra = Barras(outra);
    const qint64 codigoOutra = Codigo(outra);
    // With the grid filtered down to the first item, the other item is hidden.
    frmPrincipal->SetFiltroDBGrid(QStringLiteral("codigo = ") + QString::number(codigo));
    frmPrincipal->FiltraItens();
    QCOMPARE(itens->RecordCount(), 1);
    Le(barrasOutra);
    // Scanning the hidden item drops the filter, restores every row and leaves the scanned item as
    // the current row with one counted.
    QCOMPARE(itens->RecordCount(), total);
    QCOMPARE(frmPrincipal->lblAvisoLeitura->text(), QStringLiteral("A pesquisa da grade foi retirada para mostrar o item lido."));
    QCOMPARE(itens->FieldByName("codigo")->AsInteger(), codigoOutra);
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 1.0);
}

void TestLeitura::informarQuantidade()
{
    // F4 in the scan field switches to the mode in which a plain scan opens the item's quantity
    // for typing instead of adding one.
    QTest::keyClick(frmPrincipal->edtLeitura, Qt::Key_F4);
    QVERIFY(frmPrincipal->ModoInformar());
    const int linha = Linha(false);
    Le(Barras(linha));
    // The item's quantity is open for typing; Enter stores it and the focus goes back to the field.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && editor != frmPrincipal->edtLeitura);
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(frmPrincipal->edtLeitura->hasFocus());
    QCOMPARE(frmPrincipal->cdsItens->State(), TTableState::Browse);
    QVERIFY(frmPrincipal->cdsItens->Locate("codigo", Codigo(linha)));
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 7.0);
    // The typed quantity is saved once, the same as a scan.
    QCOMPARE(Atualizacoes().size(), 1);
    // A multiplier counts at once, whatever the mode.
    Le(QStringLiteral("2*") + Barras(linha));
    // 7 typed plus the "2*" scan gives 9; the multiplier adds even in typing mode.
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 9.0);
    QVERIFY(frmPrincipal->edtLeitura->hasFocus());
}

void TestLeitura::itemComGradeAbreAJanela()
{
    const int linha = Linha(true);
    QVERIFY(linha >= 0);
    bool naQuantidade = false;
    // The variations window is modal, so Le returns only after it has closed; the timer acts
    // inside it, polling every 10 ms until the window is visible and its grid has the focus.
    QTimer fecha;
    connect(&fecha, &QTimer::timeout, this, [&] {
        if (!frmVariacoes->isVisible() || !frmVariacoes->DBGrid1->hasFocus())
            return;
        fecha.stop();
        // The grid must open on the first line's quantity cell, the column found by name in
        // dsVariacao.
        naQuantidade = frmVariacoes->DBGrid1->currentIndex()
            == frmPrincipal->dsVariacao->index(0, frmPrincipal->dsVariacao->ColumnOfField("quantidade"));
        QTest::keyClicks(frmVariacoes->DBGrid1, "4");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Typing "4" opens an editor in the cell, and Enter commits it; Escape then closes the
        // window.
        if (editor)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_Escape);
    });
    fecha.start(10);
    Le(Barras(linha));
    QVERIFY(!frmVariacoes->isVisible());
    QVERIFY(naQuantidade);
    QTRY_VERIFY(frmPrincipal->edtLeitura->hasFocus());
    QVERIFY(frmPrincipal->cdsItens->Locate("codigo", Codigo(linha)));
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 4.0);
    // Closing the window saves once, with 4 as the item's quantity.
    QCOMPARE(Atualizacoes().size(), 1);
}

void TestLeitura::codigoDesconhecidoSemDialogo()
{
    Le(QStringLiteral("7891234567895"));
    QVERIFY(SeamDialogos::Registro().isEmpty());
    QCOMPARE(frmPrincipal->lblAvisoLeitura->text(), QStringLiteral("Código não encontrado: 7891234567895"));
    QVERIFY(frmPrincipal->edtLeitura->styleSheet().contains(QStringLiteral("background")));
    QVERIFY(frmPrincipal->edtLeitura->hasFocus());
    // The unknown code is kept in a list that the button counts.
    QCOMPARE(frmPrincipal->CodigosNaoEncontrados(), QStringList { QStringLiteral("7891234567895") });
    QCOMPARE(frmPrincipal->btnNaoEncontrados->text(), QStringLiteral("Não encontrados: 1"));
    // Nothing is sent for a code that was not found.
    QVERIFY(Atualizacoes().isEmpty());
    // The next keystroke takes the red away.
    QTest::keyClicks(frmPrincipal->edtLeitura, "1");
    QVERIFY(frmPrincipal->edtLeitura->styleSheet().isEmpty());
    frmPrincipal->edtLeitura->clear();

    // An item the count left out says why.
    const QJsonArray contagem = S->Contagens(kDocumento, 1);
    QString serial;
    for (const QJsonValue item : contagem[0]["itens"].toArray())
        if (!frmPrincipal->cdsItens->Locate("codigo", item["codigo"].toInteger())) {
            serial = QString::number(item["codigo"].toInteger());
            break;
        }
    QVERIFY(!serial.isEmpty());
    Le(serial);
    // The warning for a left-out item says what it requires.
    QVERIFY2(frmPrincipal->lblAvisoLeitura->text().contains(QStringLiteral(" exige ")), qPrintable(frmPrincipal->lblAvisoLeitura->text()));
    // Reading the left-out item does not add it to the not-found list, which still holds one code.
    QCOMPARE(frmPrincipal->CodigosNaoEncontrados().size(), 1);
    // A bar code read into the multiplier counts nothing.
    Le(QStringLiteral("7890000000062*") + Barras(Linha(false)));
    QCOMPARE(frmPrincipal->lblAvisoLeitura->text(), QStringLiteral("Quantidade muito alta: 7.890.000.000.062"));
    QVERIFY(Atualizacoes().isEmpty());
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

void TestLeitura::desfazEProgresso()
{
    TMemTable* itens = frmPrincipal->cdsItens;
    const int total = itens->RecordCount();
    const auto progresso = [&](int n) {
        return QStringLiteral("Contados: %1 de %2").arg(n).arg(total);
    };
    QCOMPARE(frmPrincipal->lblProgresso->text(), progresso(0));
    // Two different items without a grid, b taken after a.
    const int a = Linha(false), b = Linha(false, a + 1);
    const qint64 ca = Codigo(a), cb = Codigo(b);
    const QString ba = Barras(a);
    Le(ba);
    Le(ba);
    Le(Barras(b));
    // Three scans, a twice and b once, make two counted items.
    QCOMPARE(frmPrincipal->lblProgresso->text(), progresso(2));
    // "Só não contados" hides the two.
    frmPrincipal->cbSoNaoContados->click();
    // Both counted items leave the view.
    QCOMPARE(itens->RecordCount(), total - 2);
    QVERIFY(!itens->Locate("codigo", ca));
    // Scanning a counted item still counts it, and it stays out of view.
    Le(ba);
    QCOMPARE(itens->RecordCount(), total - 2);
    QVERIFY(frmPrincipal->edtLeitura->hasFocus());

    // Ctrl+Z, twice: the last two scans go back, each saved (so sent) again.
    S->LimpaRequisicoes();
    QTest::keyClick(frmPrincipal->edtLeitura, Qt::Key_Z, Qt::ControlModifier);
    // The two undos take back the last two scans: the latest scan of a (3 back to 2) and the scan
    // of b (1 back to 0).
    QTest::keyClick(frmPrincipal->edtLeitura, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Atualizacoes().size(), 2);
    frmPrincipal->cbSoNaoContados->click();
    QCOMPARE(itens->RecordCount(), total);
    QVERIFY(itens->Locate("codigo", ca));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 2.0);
    QVERIFY(itens->Locate("codigo", cb));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 0.0);
    // Saved at zero during this count, b is still counted.
    QCOMPARE(frmPrincipal->lblProgresso->text(), progresso(2));
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

ZELVO_TEST_MAIN(TestLeitura)
#include "test_Leitura.moc"
