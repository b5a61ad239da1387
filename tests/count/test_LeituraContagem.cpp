// labels: gui
// The readers of the server's answers about the company and its counts, fed odd and hostile answers
// straight, without a server: what the user would want kept is kept as sent, what cannot be used
// stops with a message that names it, and nothing crashes. The item pages are stored in the
// workspace's own tables, their events included, as a load stores them.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UErros.h"
#include "common/UDialogos.h"
#include "common/URegional.h"
#include "count/ULeituraContagem.h"
#include "count/UListaContagens.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UMemTableModel.h"
#include "support/TestAmbiente.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Every kind of Unicode a name may bring: accents, a ligature, combining marks, right-to-left
// text and its override mark, zero-width and byte-order-mark characters, emoji with joiners, the
// last code point.
const QString kUnicode = QString::fromUtf8("Ação ß ﬁ e\xCC\x81 שלום مرحبا 中文 \xE2\x80\xAE\xE2\x80\x8B\xEF\xBB\xBF "
                                           "😀👩‍👩‍👧 \xF4\x8F\xBF\xBF");
// Characters that split or quote delimited text: semicolon, space, double quotes, CR LF, single
// quote, backslash and tab.
const QString kSeparadores = QStringLiteral("A;B \"C\"\r\nD'E\\F\tG");

// One variation line in the server's shape, column 0 with its description fixed; the line number,
// its description and the quantity can be chosen.
QJsonObject Linha(double quantidade, const QJsonValue& descricao = QStringLiteral("ÚNICA"), qint64 varlin = 0)
{
    return { { "variacaolinha", varlin }, { "desvarlinha", descricao }, { "variacaocoluna", 0 },
        { "desvarcoluna", QStringLiteral("ÚNICA") }, { "quantidade", quantidade } };
}

// An item with cost 1.5 and bar code "789" that requires neither serial nor lot, so the reader
// keeps it; obrigagrade is true only when it has more than one line.
QJsonObject Item(const QJsonValue& codigo, const QJsonValue& nome, const QJsonArray& linhas = { Linha(1) })
{
    return { { "codigo", codigo }, { "nomeitem", nome }, { "custounitario", 1.5 }, { "obrigagrade", linhas.size() > 1 },
        { "obrigaserial", false }, { "obrigalote", false }, { "barraprincipal", QStringLiteral("789") },
        { "variacao", linhas } };
}

// Returns a copy of the object in which the key is added or, through QJsonObject::insert,
// replaced.
QJsonObject Com(QJsonObject objeto, const QString& chave, const QJsonValue& valor)
{
    objeto.insert(chave, valor);
    return objeto;
}

// A page as the server sends it: a fixed count date-time and the list of items.
QByteArray Pagina(const QJsonArray& itens)
{
    return QJsonDocument(QJsonObject { { "datahoracontagem", "05/03/2024 00:00:00" }, { "itens", itens } }).toJson();
}

// Anything that is not an array is written through toObject, so a scalar would become an empty
// object.
QByteArray Json(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}

// The message of the EZelvo the reader raised; empty when it read.
template <typename F> QString Erro(F&& leitor)
{
    try {
        leitor();
        return QString();
    } catch (const EZelvo& e) {
        return e.Mensagem();
    }
}

} // namespace

class TestLeituraContagem : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paginaItens_data();
    void paginaItens();
    void itensSemLinhas_data();
    void itensSemLinhas();
    void filialConectada_data();
    void filialConectada();
    void listaContagens_data();
    void listaContagens();
    void contagemAberta();
    void novaContagem_data();
    void novaContagem();
};

void TestLeituraContagem::init()
{
    // The Brazilian regional format gives the "R$", comma decimals and dot thousands that the
    // expectations use; cleanup restores the previous one.
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
    SeamDialogos::Ativa();
    CriaJanelas();
}

void TestLeituraContagem::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
    RestauraFormatoRegional();
}

void TestLeituraContagem::paginaItens_data()
{
    QTest::addColumn<QByteArray>("pagina");
    // "codigo|nome|barras|quantidade|custo|total" per stored item in code order, its lines as
    // " [varlin:descricao=quantidade]"; numbers in the C locale.
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("erro"); // part of the message; empty when the page reads

    QTest::newRow("every kind of Unicode kept")
        << Pagina({ Item(1, kUnicode, { Linha(2, kUnicode) }) })
        << "1|" + kUnicode + "|789|2|1.5|3 [0:" + kUnicode + "=2]" << "";
    QTest::newRow("';', quotes and line breaks kept")
        << Pagina({ Com(Item(1, kSeparadores), "barraprincipal", "7;8\"9") })
        << "1|" + kSeparadores + "|7;8\"9|1|1.5|1.5 [0:ÚNICA=1]" << "";
    QTest::newRow("empty texts kept empty")
        << Pagina({ Com(Item(1, "", { Linha(1, "") }), "barraprincipal", "") }) << "1|||1|1.5|1.5 [0:=1]" << "";
    // A 500-character name is stored as its first 120 characters.
    QTest::newRow("a name longer than the column is cut at its 120 characters")
        << Pagina({ Item(1, QString(500, u'X')) }) << "1|" + QString(120, u'X') + "|789|1|1.5|1.5 [0:ÚNICA=1]" << "";
    QTest::newRow("null cost reads as zero")
        << Pagina({ Com(Item(1, "A"), "custounitario", QJsonValue::Null) }) << "1|A|789|1|0|0 [0:ÚNICA=1]" << "";
    // Lines of -5.5 and 2 sum to -3.5, and with cost 1.5 the total is -5.25.
    QTest::newRow("negative quantities kept and summed")
        << Pagina({ Item(1, "A", { Linha(-5.5, "P", 1), Linha(2, "M", 2) }) }) << "1|A|789|-3.5|1.5|-5.25 [1:P=-5.5] [2:M=2]"
        << "";
    QTest::newRow("largest quantity")
        << Pagina({ Com(Item(1, "A", { Linha(1e300) }), "custounitario", 1) }) << "1|A|789|1e+300|1|1e+300 [0:ÚNICA=1e+300]"
        << "";
    // 1.7e308 times 1.5 is beyond the largest double, so the cost total cannot be stored and the
    // whole page is refused.
    QTest::newRow("quantity whose cost overflows: refused")
        << Pagina({ Item(1, "A", { Linha(1.7e308) }) }) << "" << "Valor fora da faixa para o campo 'Custo Total'";
    // Each line fits, but 1.7e308 + 1.7e308 does not, so the item's quantity is refused.
    QTest::newRow("lines whose sum overflows: refused")
        << Pagina({ Com(Item(1, "A", { Linha(1.7e308, "P", 1), Linha(1.7e308, "M", 2) }), "custounitario", 1) }) << ""
        << "Valor fora da faixa para o campo 'Quantidade'";
    // The first two objects carry neither a code nor a name, yet no error arises, because serial
    // and lot items are skipped before anything else is read.
    QTest::newRow("serial and lot items left out, their other fields unread")
        << Pagina({ QJsonObject { { "obrigaserial", true } }, QJsonObject { { "obrigaserial", false }, { "obrigalote", true } },
               Item(3, "C") })
        << "3|C|789|1|1.5|1.5 [0:ÚNICA=1]" << "";
    QTest::newRow("items without any line left out (they could never be saved)")
        << Pagina({ Item(1, "A", {}), Com(Item(2, "B", {}), "obrigagrade", true), Item(3, "C") })
        << "3|C|789|1|1.5|1.5 [0:ÚNICA=1]" << "";
    QTest::newRow("empty page") << Pagina({}) << "" << "";
    QTest::newRow("null name") << Pagina({ Item(1, QJsonValue::Null) }) << "" << "o campo \"nomeitem\" não é um texto";
    QTest::newRow("null bar code") << Pagina({ Com(Item(1, "A"), "barraprincipal", QJsonValue::Null) }) << ""
                                   << "o campo \"barraprincipal\" não é um texto";
    QTest::newRow("null line description") << Pagina({ Item(1, "A", { Linha(1, QJsonValue::Null) }) }) << ""
                                           << "o campo \"desvarlinha\" não é um texto";
    QTest::newRow("null quantity") << Pagina({ Item(1, "A", { Com(Linha(1), "quantidade", QJsonValue::Null) }) }) << ""
                                   << "o campo \"quantidade\" não é um número";
    QTest::newRow("null lines") << Pagina({ Com(Item(1, "A"), "variacao", QJsonValue::Null) }) << ""
                                << "o campo \"variacao\" não é uma lista";
    QTest::newRow("code as text") << Pagina({ Item("7", "A") }) << "" << "o campo \"codigo\" não é um número inteiro";
    QTest::newRow("code with a fraction") << Pagina({ Item(1.5, "A") }) << "" << "o campo \"codigo\" não é um número inteiro";
    // 2147483648 is one more than the largest 32-bit signed integer.
    QTest::newRow("code beyond 32 bits") << Pagina({ Item(2147483648.0, "A") }) << ""
                                         << "2147483648 não é um valor válido para o campo 'Código'";
    // 40000 is above 32767, the largest signed 16-bit value, so it is refused.
    QTest::newRow("line number beyond 16 bits") << Pagina({ Item(1, "A", { Linha(1, "P", 40000) }) }) << ""
                                                << "40000 não é um valor válido para o campo 'varlin'";
    QTest::newRow("items not a list") << QByteArray(R"({"itens":{"codigo":1}})") << ""
                                      << "o campo \"itens\" não é uma lista";
    QTest::newRow("item not an object") << QByteArray(R"({"itens":[1]})") << "" << "era esperado um objeto";
    QTest::newRow("empty answer") << QByteArray() << "" << "resposta vazia";
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << "" << "não é JSON";
}

void TestLeituraContagem::paginaItens()
{
    QFETCH(QByteArray, pagina);
    QFETCH(QString, esperado);
    QFETCH(QString, erro);
    TfrmPrincipal* f = frmPrincipal;
    // The page is written between the start and end of load mode, as a real load writes it.
    f->IniciaModoCarga();
    const QString mensagem = Erro([&] { GravaPaginaItens(pagina, *f->cdsItens, *f->cdsVariacao); });
    if (!mensagem.isEmpty()) {
        // As the load does: nothing of a count that failed stays, a row left in edit included.
        f->cdsItens->EmptyDataSet();
        f->cdsVariacao->EmptyDataSet();
    }
    f->TerminaModoCarga();
    QVERIFY2(erro.isEmpty() ? mensagem.isEmpty() : mensagem.contains(erro), qPrintable(mensagem));
    if (!erro.isEmpty()) {
        QCOMPARE(f->cdsItens->RecordCount(), 0);
        QCOMPARE(f->cdsItens->State(), TTableState::Browse);
        return;
    }

    TMemTable* itens = f->cdsItens;
    TMemTable* linhas = f->cdsVariacao;
    // QString::number ignores the regional format, and 15 significant digits print 1.5 as "1.5"
    // and 1e300 as "1e+300".
    const auto numero = [](const TMemField* c) { return QString::number(c->AsFloat(), 'g', 15); };
    QStringList obtido;
    // Sorting by code makes the output follow code order whatever the page's order.
    itens->SetIndexFieldNames("codigo");
    for (itens->First(); !itens->Eof(); itens->Next()) {
        QString s = QStringList { itens->FieldByName("codigo")->AsString(), itens->FieldByName("nome")->AsString(),
            itens->FieldByName("barras")->AsString(), numero(itens->FieldByName("quantidade")),
            numero(itens->FieldByName("custounitario")), numero(itens->FieldByName("custototal")) }
                        .join(u'|');
        // The expected strings list under each item only that item's own lines, as
        // [varlin:description=quantity].
        for (linhas->First(); !linhas->Eof(); linhas->Next())
            s += QStringLiteral(" [%1:%2=%3]")
                     .arg(linhas->FieldByName("varlin")->AsString(), linhas->FieldByName("deslinha")->AsString(),
                         numero(linhas->FieldByName("quantidade")));
        obtido << s;
    }
    QCOMPARE(obtido.join(u'\n'), esperado);
}

void TestLeituraContagem::itensSemLinhas_data()
{
    QTest::addColumn<int>("quantos");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1
                         << "O item 1 - ITEM 1 veio do servidor sem nenhuma linha de variação e ficou fora da contagem.";
    QTest::newRow("two") << 2
                         << "2 itens vieram do servidor sem nenhuma linha de variação e ficaram fora da contagem:"
                            "\r\n1 - ITEM 1\r\n2 - ITEM 2";
    QTest::newRow("seven: five named") << 7
                                       << "7 itens vieram do servidor sem nenhuma linha de variação e ficaram fora da "
                                          "contagem:\r\n1 - ITEM 1\r\n2 - ITEM 2\r\n3 - ITEM 3\r\n4 - ITEM 4\r\n"
                                          "5 - ITEM 5\r\ne mais 2.";
}

void TestLeituraContagem::itensSemLinhas()
{
    QFETCH(int, quantos);
    QFETCH(QString, mensagem);
    QJsonArray itens;
    // Items 1 to quantos come with no line and with blanks around their names; item 100 has a line
    // and is the only one stored.
    for (int i = 1; i <= quantos; ++i)
        itens.append(Item(i, QStringLiteral(" ITEM %1 ").arg(i), {}));
    itens.append(Item(100, "COM LINHA"));
    QList<TItemSemLinhas> deixados;
    TfrmPrincipal* f = frmPrincipal;
    f->IniciaModoCarga();
    GravaPaginaItens(Pagina(itens), *f->cdsItens, *f->cdsVariacao, &deixados);
    f->TerminaModoCarga();
    QCOMPARE(deixados.size(), quantos);
    QCOMPARE(f->cdsItens->RecordCount(), 1);
    // The message trims the names and is empty for none; one item gets the singular wording, and 7
    // items name the first five followed by "e mais 2", with CR LF between the entries.
    QCOMPARE(MensagemItensSemLinhas(deixados), mensagem);
}

void TestLeituraContagem::filialConectada_data()
{
    QTest::addColumn<QByteArray>("resposta");
    // CNPJ "12.345.678/0001-90" gives company number 12345678 and kind 1, while CPF
    // "123.456.789-01" gives 123456789 and kind 2.
    QTest::addColumn<QString>("esperado"); // "document|company number|kind|branch|display name"
    QTest::addColumn<QString>("erro");
    const auto filial = [](const QJsonValue& cnpj, const QJsonValue& numero, const QJsonValue& nome) {
        return Json(QJsonObject { { "cnpj", cnpj }, { "filial", numero }, { "nomeexibicao", nome } });
    };
    QTest::newRow("CNPJ") << filial("12.345.678/0001-90", 1, "Matriz") << "12.345.678/0001-90|12345678|1|1|Matriz" << "";
    QTest::newRow("CPF") << filial("123.456.789-01", 1, "") << "123.456.789-01|123456789|2|1|" << "";
    QTest::newRow("null display name") << filial("12.345.678/0002-71", 2, QJsonValue::Null)
                                       << "12.345.678/0002-71|12345678|1|2|null" << "";
    QTest::newRow("Unicode and separators in the display name")
        << filial("12.345.678/0001-90", 3, QString(kUnicode + kSeparadores))
        << "12.345.678/0001-90|12345678|1|3|" + kUnicode + kSeparadores << "";
    QTest::newRow("largest branch number") << filial("12.345.678/0001-90", 2147483647, "x")
                                           << "12.345.678/0001-90|12345678|1|2147483647|x" << "";
    // It was cut to 32 bits before: 4294967297 became branch 1, another branch than the server's.
    QTest::newRow("branch number beyond 32 bits") << filial("12.345.678/0001-90", 4294967297.0, "x") << ""
                                                  << "o campo \"filial\" está fora da faixa (4294967297)";
    // -2147483649 is one below the smallest 32-bit signed integer.
    QTest::newRow("negative branch number beyond 32 bits") << filial("12.345.678/0001-90", -2147483649.0, "x") << ""
                                                           << "o campo \"filial\" está fora da faixa";
    QTest::newRow("null document") << filial(QJsonValue::Null, 1, "x") << "" << "o campo \"cnpj\" não é um texto";
    QTest::newRow("null branch") << filial("12.345.678/0001-90", QJsonValue::Null, "x") << ""
                                 << "o campo \"filial\" não é um número inteiro";
    QTest::newRow("empty document") << filial("", 1, "x") << "" << "'' não é um valor inteiro válido";
    // The message quotes the document with its separators removed: "ABCDEFGH".
    QTest::newRow("document of letters") << filial("AB.CDE.FGH/0001-90", 1, "x") << ""
                                         << "'ABCDEFGH' não é um valor inteiro válido";
}

void TestLeituraContagem::filialConectada()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QString, esperado);
    QFETCH(QString, erro);
    QString obtido;
    const QString mensagem = Erro([&] {
        const TFilialConectada lida = LeFilialConectada(resposta);
        TFilial filial;
        // The company fields are filled from the document read, so a bad document fails here
        // rather than in LeFilialConectada.
        PreencheEmpresa(filial, lida.Documento);
        obtido = QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(filial.docmat())
                     .arg(filial.codemp())
                     .arg(filial.tdoemp())
                     .arg(lida.Filial)
                     .arg(lida.NomeExibicao);
    });
    QVERIFY2(erro.isEmpty() ? mensagem.isEmpty() : mensagem.contains(erro), qPrintable(mensagem));
    // On an error nothing was built, and obtido stays empty, as the expectation says.
    QCOMPARE(obtido, esperado);
}

void TestLeituraContagem::listaContagens_data()
{
    QTest::addColumn<QByteArray>("resposta");
    // Grid column 0 is the date and column 1 is the total.
    QTest::addColumn<QString>("esperado"); // the grid's cells, "date / total" per row in date order
    QTest::addColumn<QString>("erro");
    const auto contagem = [](const QJsonValue& data, const QJsonValue& aberta, const QJsonValue& total) {
        return QJsonObject { { "datahoracontagem", data }, { "contagemaberta", aberta }, { "custototal", total } };
    };
    // "06/03/2024 00:00:00" and "05/03/2024" are both shown as the date alone.
    QTest::newRow("midnight shown as the date alone, written either way")
        << Json(QJsonArray { contagem("06/03/2024 00:00:00", true, 0), contagem("05/03/2024", false, 10) })
        << "05/03/2024 / R$ 10,00\n06/03/2024 / R$ 0,00" << "";
    QTest::newRow("a second before and after midnight")
        << Json(QJsonArray { contagem("05/03/2024 23:59:59", true, 1), contagem("06/03/2024 00:00:01", false, 2) })
        << "05/03/2024 23:59:59 / R$ 1,00\n06/03/2024 00:00:01 / R$ 2,00" << "";
    QTest::newRow("negative and enormous totals")
        << Json(QJsonArray { contagem("01/01/2024", false, -1234.5), contagem("02/01/2024", false, 1e20) })
        << "01/01/2024 / -R$ 1.234,50\n02/01/2024 / R$ 100.000.000.000.000.000.000,00" << "";
    // Counts are written one at a time, so the row before the null total is already in the table
    // when the error stops the reading.
    QTest::newRow("null total: the rows before it stay")
        << Json(QJsonArray { contagem("01/01/2024", false, 1), contagem("02/01/2024", false, QJsonValue::Null) })
        << "01/01/2024 / R$ 1,00" << "o campo \"custototal\" não é um número";
    QTest::newRow("null date") << Json(QJsonArray { contagem(QJsonValue::Null, false, 1) }) << ""
                               << "o campo \"datahoracontagem\" não é um texto";
    // 2023 has no 29 February.
    QTest::newRow("date that does not exist") << Json(QJsonArray { contagem("29/02/2023 10:00:00", false, 1) }) << ""
                                              << "'29/02/2023 10:00:00' não é uma data e hora válida";
    QTest::newRow("empty date") << Json(QJsonArray { contagem("", false, 1) }) << ""
                                << "'' não é uma data e hora válida";
    QTest::newRow("open flag as a number") << Json(QJsonArray { contagem("01/01/2024", -1, 1) }) << ""
                                           << "o campo \"contagemaberta\" não é verdadeiro ou falso";
}

void TestLeituraContagem::listaContagens()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QString, esperado);
    QFETCH(QString, erro);
    TMemTable* tabela = frmListaContagens->ClientDataSet1;
    // Closed and created again so that every row starts from an empty table.
    tabela->Close();
    tabela->CreateDataSet();
    const QString mensagem = Erro([&] { GravaContagensListadas(QJsonDocument::fromJson(resposta).array(), *tabela); });
    QVERIFY2(erro.isEmpty() ? mensagem.isEmpty() : mensagem.contains(erro), qPrintable(mensagem));
    // The index on data puts the grid rows in date order.
    tabela->SetIndexFieldNames("data");
    const TMemTableModel* grade = frmListaContagens->DataSource1;
    QStringList linhas;
    for (int l = 0; l < grade->rowCount(); ++l)
        linhas << grade->data(grade->index(l, 0)).toString() + " / " + grade->data(grade->index(l, 1)).toString();
    QCOMPARE(linhas.join(u'\n'), esperado);
}

void TestLeituraContagem::contagemAberta()
{
    // The last count listed is the open one; each date-time read is handed over as it is read.
    QList<QDateTime> lidas;
    const QString texto = LeContagemAberta(R"([{"datahoracontagem":"05/03/2024"},{"datahoracontagem":"06/03/2024 00:00:00"}])",
        [&](const QDateTime& d) { lidas << d; });
    QCOMPARE(texto, QString("06/03/2024 00:00:00"));
    // Each date-time is handed over in the order listed and read as UTC, a date alone at midnight.
    QCOMPARE(lidas, (QList<QDateTime> { QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC),
                        QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::UTC) }));
    // An empty list returns an empty text without calling the callback.
    QCOMPARE(LeContagemAberta("[]", [&](const QDateTime&) { QFAIL("no count"); }), QString());
    const QString mensagem = Erro([&] { LeContagemAberta(R"([{"datahoracontagem":null}])", [](const QDateTime&) {}); });
    QVERIFY2(mensagem.contains("o campo \"datahoracontagem\" não é um texto"), qPrintable(mensagem));
}

void TestLeituraContagem::novaContagem_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<QString>("existe"); // "sim", "não", or the message's part
    QTest::addColumn<QString>("abertura"); // the date-time of the opening answer, or the message's part
    // A date alone is opened at 00:00:00.
    QTest::newRow("midnight") << R"({"datahoracontagem":"05/03/2024"})" << "sim" << "05/03/2024 00:00:00";
    QTest::newRow("with a time") << R"({"datahoracontagem":"05/03/2024 14:30:00"})" << "sim" << "05/03/2024 14:30:00";
    // For the existence question a null or empty date means "none", while the opening reader
    // refuses both.
    QTest::newRow("null: none") << R"({"datahoracontagem":null})" << "não" << "o campo \"datahoracontagem\" não é um texto";
    QTest::newRow("empty text: none") << R"({"datahoracontagem":""})" << "não" << "'' não é uma data e hora válida";
    QTest::newRow("missing") << "{}" << "falta o campo \"datahoracontagem\"" << "falta o campo \"datahoracontagem\"";
    QTest::newRow("a number") << R"({"datahoracontagem":20240305})" << "não é um texto" << "não é um texto";
    // An empty answer is refused as empty by the existence reader, but the opening reader reports
    // the missing field.
    QTest::newRow("empty answer") << "" << "resposta vazia" << "falta o campo \"datahoracontagem\"";
    QTest::newRow("only blanks") << " \r\n" << "resposta vazia" << "falta o campo \"datahoracontagem\"";
    QTest::newRow("a list") << "[]" << "era esperado um objeto" << "era esperado um objeto";
}

void TestLeituraContagem::novaContagem()
{
    QFETCH(QString, resposta);
    QFETCH(QString, existe);
    QFETCH(QString, abertura);
    bool sim = false;
    // The same answer is fed to both readers; when no error is raised, the returned flag must
    // match "sim" or "não", and otherwise the message must contain the expected part.
    QString mensagem = Erro([&] { sim = LeContagemExistente(resposta.toUtf8()); });
    QVERIFY2(mensagem.isEmpty() ? existe == (sim ? "sim" : "não") : mensagem.contains(existe), qPrintable(mensagem));
    QDateTime data;
    // The opening date-time is compared in "dd/MM/yyyy HH:mm:ss".
    mensagem = Erro([&] { data = DataHoraDaAbertura(LeRespostaAbertura(resposta)); });
    QVERIFY2(mensagem.isEmpty() ? data.toString("dd/MM/yyyy HH:mm:ss") == abertura : mensagem.contains(abertura),
        qPrintable(mensagem + data.toString()));
}

ZELVO_TEST_MAIN(TestLeituraContagem)
#include "test_LeituraContagem.moc"
