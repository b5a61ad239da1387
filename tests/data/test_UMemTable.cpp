// layer: nucleo
// The in-memory table: event order, editing states, typed fields, filters, indexes, master/detail
// and aggregates that must never drift from a fresh sum.
#include "common/UErros.h"
#include "data/UExactSum.h"
#include "data/UMemFilter.h"
#include "data/UMemTable.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>

namespace {

// A small item table shaped like the count's: code, name, quantity, unit cost, total.
struct TItens {
    // The table's name matches the count's items table.
    TMemTable T{QStringLiteral("cdsItens")};
    // The sum of custototal over the rows in view, set in the constructor. Its Value() is an
    // invalid QVariant when no row is in view (emptyAndReload, masterDetail).
    TMemAggregate* Total = nullptr;
    // Event names in firing order, filled by the handlers Registra installs.
    QStringList Log;

    // Fields are declared before CreateDataSet. nome holds 10 characters and varlin is a Smallint,
    // which typedFields uses to test cutting and range checks.
    TItens()
    {
        T.AddField(QStringLiteral("codigo"), TFieldType::Integer);
        T.AddField(QStringLiteral("nome"), TFieldType::String, 10);
        T.AddField(QStringLiteral("quantidade"), TFieldType::Float);
        T.AddField(QStringLiteral("custounitario"), TFieldType::Currency);
        T.AddField(QStringLiteral("custototal"), TFieldType::Float);
        T.AddField(QStringLiteral("varlin"), TFieldType::Smallint);
        T.AddField(QStringLiteral("ativo"), TFieldType::Boolean);
        Total = T.AddAggregate(QStringLiteral("totalinventario"), QStringLiteral("sum(custototal)"));
        T.CreateDataSet();
    }

    // Called by tests after their setup rows are added, so those rows' events do not enter Log.
    void Registra()
    {
        // reg returns a handler per event that appends that event's name. The names are string
        // literals, so the captured pointers stay valid.
        auto reg = [this](const char* nome) { return [this, nome](TMemTable&) { Log << QString::fromLatin1(nome); }; };
        T.BeforeInsert = reg("BeforeInsert");
        T.AfterInsert = reg("AfterInsert");
        T.OnNewRecord = reg("OnNewRecord");
        T.BeforeEdit = reg("BeforeEdit");
        T.AfterEdit = reg("AfterEdit");
        T.BeforePost = reg("BeforePost");
        T.AfterPost = reg("AfterPost");
        T.BeforeCancel = reg("BeforeCancel");
        T.AfterCancel = reg("AfterCancel");
        T.BeforeScroll = reg("BeforeScroll");
        T.AfterScroll = reg("AfterScroll");
        T.BeforeDelete = reg("BeforeDelete");
        T.AfterDelete = reg("AfterDelete");
    }

    // custototal is computed here as qtde × custo, not by the table. For example, Add(1, "A", 1,
    // 2) stores a total of 2.
    void Add(int codigo, const QString& nome, double qtde, double custo)
    {
        T.Append();
        T.FieldByName(QStringLiteral("codigo"))->SetAsInteger(codigo);
        T.FieldByName(QStringLiteral("nome"))->SetAsString(nome);
        T.FieldByName(QStringLiteral("quantidade"))->SetAsFloat(qtde);
        T.FieldByName(QStringLiteral("custounitario"))->SetAsFloat(custo);
        T.FieldByName(QStringLiteral("custototal"))->SetAsFloat(qtde * custo);
        T.Post();
    }

    // Walks First to Eof, so it moves the current row. It returns codes in view order, after any
    // filter or index.
    QList<int> Codigos()
    {
        QList<int> r;
        for (T.First(); !T.Eof(); T.Next())
            r << T.FieldByName(QStringLiteral("codigo"))->AsInteger();
        return r;
    }

    // Exact sum of custototal over the rows in view, computed afresh.
    double SomaNova()
    {
        // RowAt maps a position in the view to its stored row, so only rows in view are summed;
        // null totals are skipped, as the aggregate skips them.
        TExactSum s;
        for (int i = 0; i < T.RecordCount(); ++i) {
            const int r = T.RowAt(i);
            if (!T.FieldByName(QStringLiteral("custototal"))->IsNullAt(r))
                s.Add(T.FieldByName(QStringLiteral("custototal"))->FloatAt(r));
        }
        return s.Value();
    }
};

// An invalid aggregate value converts to 0.0 here.
double Total(const TItens& i) { return i.Total->Value().toDouble(); }

} // namespace

class TestUMemTable : public QObject {
    Q_OBJECT
private slots:
    void exactSum();
    void eventOrder_data();
    void eventOrder();
    void beforePostFailureKeepsRowInEdit();
    void newRowRefusedInsideNewRecord();
    void browseWithoutChangesDoesNotPost();
    void typedFields();
    void readOnlySwitchedAtRunTime();
    void filterForms_data();
    void filterForms();
    void likeIsAccentAndCaseBlind_data();
    void likeIsAccentAndCaseBlind();
    void filterErrorsLeaveFilterInPlace();
    void filteredRowLeavesViewOnPost();
    void leavingARowGoesToItsNeighbour();
    void indexesAndFindKey();
    void findKeyOnIntegerIndex_data();
    void findKeyOnIntegerIndex();
    void sortFollowsEditsAndKeepsCurrentRow();
    void sortIsAccentAndCaseBlind();
    void masterDetail();
    void detailSaveInsideMasterSave();
    void aggregatesNeverDrift();
    void displayOffSendsOneReset();
    void emptyAndReload();
};

void TestUMemTable::exactSum()
{
    // Ten copies of 0.1 are 1 exactly when rounded once; summing step by step gives 0.9999999999999999.
    TExactSum s;
    for (int i = 0; i < 10; ++i)
        s.Add(0.1);
    QCOMPARE(s.Value(), 1.0);
    // Taking values away restores the earlier sum bit for bit, whatever the magnitudes.
    s.Add(1e300);
    s.Add(-3.5e-310);
    s.Remove(1e300);
    s.Remove(-3.5e-310);
    QCOMPARE(s.Value(), 1.0);
    s.Clear();
    // In plain doubles 1e16 + 1 rounds back to 1e16, because doubles near 1e16 are 2 apart, so the
    // running sum would end at 0; the exact sum keeps the 1.
    s.Add(1e16);
    s.Add(1.0);
    s.Add(-1e16);
    QCOMPARE(s.Value(), 1.0);
    s.Clear();
    // The sign is kept: -2.5 + 0.5 = -2.
    s.Add(-2.5);
    s.Add(0.5);
    QCOMPARE(s.Value(), -2.0);
    s.Clear();
    QVERIFY(s.IsZero());
    // The smallest denormal survives on its own, and removing an infinity restores it instead of
    // leaving inf − inf.
    s.Add(std::numeric_limits<double>::denorm_min());
    QCOMPARE(s.Value(), std::numeric_limits<double>::denorm_min());
    s.Add(std::numeric_limits<double>::infinity());
    QVERIFY(std::isinf(s.Value()));
    s.Remove(std::numeric_limits<double>::infinity());
    QCOMPARE(s.Value(), std::numeric_limits<double>::denorm_min());
}

void TestUMemTable::eventOrder_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QStringList>("eventos");
    QTest::newRow("append") << "append"
                            << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"};
    QTest::newRow("post") << "post" << QStringList{"BeforePost", "AfterPost"};
    QTest::newRow("edit") << "edit" << QStringList{"BeforeEdit", "AfterEdit"};
    QTest::newRow("cancel edit") << "cancel" << QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"};
    QTest::newRow("next") << "next" << QStringList{"BeforeScroll", "AfterScroll"};
    QTest::newRow("next posts pending edit")
        << "editnext" << QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"};
    // Delete fires AfterScroll with no BeforeScroll before it.
    QTest::newRow("delete") << "delete" << QStringList{"BeforeDelete", "AfterDelete", "AfterScroll"};
}

void TestUMemTable::eventOrder()
{
    QFETCH(QString, acao);
    QFETCH(QStringList, eventos);
    TItens i;
    i.Add(1, "A", 1, 1);
    i.Add(2, "B", 1, 1);
    i.T.First();
    // Handlers are installed after the two setup rows, so Log starts empty.
    i.Registra();
    auto* qtde = i.T.FieldByName("quantidade");
    if (acao == "append") {
        i.T.Append();
    } else if (acao == "post") {
        i.T.Edit();
        qtde->SetAsFloat(3);
        // The Edit's own events are dropped, so only Post's pair is compared.
        i.Log.clear();
        i.T.Post();
    } else if (acao == "edit") {
        i.T.Edit();
    } else if (acao == "cancel") {
        i.T.Edit();
        qtde->SetAsFloat(3);
        i.T.Cancel();
        // Cancel restores the stored 1.
        QCOMPARE(qtde->AsFloat(), 1.0);
    } else if (acao == "next") {
        i.T.Next();
    } else if (acao == "editnext") {
        i.T.Edit();
        qtde->SetAsFloat(3);
        i.T.Next();
        // Next first posts the pending edit, then moves to row 2, as the event list for this case
        // shows.
        QCOMPARE(i.T.RecNo(), 2);
    } else if (acao == "delete") {
        i.T.Delete();
        QCOMPARE(i.T.RecordCount(), 1);
    }
    QCOMPARE(i.Log, eventos);
}

void TestUMemTable::beforePostFailureKeepsRowInEdit()
{
    TItens i;
    i.Add(1, "A", 1, 2);
    i.Add(2, "B", 1, 2);
    int tentativas = 0;
    // Only the first attempt throws; the retry goes through.
    i.T.BeforePost = [&](TMemTable&) {
        if (++tentativas == 1)
            throw EZelvo("servidor recusou");
    };
    i.T.First();
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(7);
    // Next posts before it moves, so the exception comes out of Next. The row stays in Edit on
    // RecNo 1 and keeps the pending 7.
    QVERIFY_THROWS_EXCEPTION(EZelvo, i.T.Next());
    QCOMPARE(i.T.State(), TTableState::Edit);
    QCOMPARE(i.T.RecNo(), 1);
    QCOMPARE(i.T.FieldByName("quantidade")->AsFloat(), 7.0);
    // Two stored rows of 1 × 2 each give 4.
    QCOMPARE(Total(i), 4.0); // the stored rows, not the pending one
    i.T.Next(); // retry succeeds and moves on
    QCOMPARE(i.T.State(), TTableState::Browse);
    QCOMPARE(i.T.RecNo(), 2);
    i.T.First();
    // The retry really stored the 7.
    QCOMPARE(i.T.FieldByName("quantidade")->AsFloat(), 7.0);
}

void TestUMemTable::newRowRefusedInsideNewRecord()
{
    TItens i;
    i.Add(1, "A", 1, 1);
    i.Add(2, "B", 1, 1);
    i.T.Last();
    i.Registra();
    int linhaNoScroll = -1;
    // The handler cancels the insert from inside OnNewRecord.
    i.T.OnNewRecord = [&](TMemTable& t) {
        i.Log << "OnNewRecord";
        t.Cancel();
    };
    i.T.AfterScroll = [&](TMemTable& t) {
        i.Log << "AfterScroll";
        linhaNoScroll = t.FieldByName("codigo")->AsInteger();
    };
    QSignalSpy resets(&i.T, &TMemTable::ViewReset);
    i.T.Append();
    QCOMPARE(i.T.State(), TTableState::Browse);
    QCOMPARE(i.T.RecordCount(), 2);
    // The cursor is back on the last row, code 2, and AfterInsert never fires.
    QCOMPARE(i.T.RecNo(), 2);
    QCOMPARE(linhaNoScroll, 2); // handlers that follow the current row see the old row again
    QCOMPARE(i.Log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "BeforeCancel", "AfterCancel", "AfterScroll"}));
    QVERIFY(resets.count() >= 1);
}

void TestUMemTable::browseWithoutChangesDoesNotPost()
{
    TItens i;
    i.Add(1, "A", 1, 1);
    i.Add(2, "B", 1, 1);
    i.T.First();
    int posts = 0;
    i.T.BeforePost = [&](TMemTable&) { ++posts; };
    // Edit then Next with no field changed: no post is made, and the table returns to Browse.
    i.T.Edit();
    i.T.Next();
    QCOMPARE(posts, 0);
    QCOMPARE(i.T.State(), TTableState::Browse);
}

void TestUMemTable::typedFields()
{
    TItens i;
    i.T.Append();
    auto* nome = i.T.FieldByName("nome");
    nome->SetAsString("ABCDEFGHIJKLMNOP");
    QCOMPARE(nome->AsString(), QString("ABCDEFGHIJ")); // cut to the field's size
    auto* varlin = i.T.FieldByName("varlin");
    // 32767 is the top of the Smallint range and is accepted.
    varlin->SetAsInteger(32767);
    try {
        varlin->SetAsInteger(40000);
        QFAIL("no range error");
    } catch (const ETabela& e) {
        QCOMPARE(e.Mensagem(), QString("40000 não é um valor válido para o campo 'varlin'. A faixa permitida é de -32768 a 32767"));
    }
    // The refused 40000 leaves the earlier value in place.
    QCOMPARE(varlin->AsInteger(), 32767);
    // 2^40 is beyond an Integer field's range, and a Float field refuses infinity; both raise
    // ETabela.
    QVERIFY_THROWS_EXCEPTION(ETabela, i.T.FieldByName("codigo")->SetAsInteger(qint64(1) << 40));
    QVERIFY_THROWS_EXCEPTION(ETabela, i.T.FieldByName("custototal")->SetAsFloat(std::numeric_limits<double>::infinity()));
    auto* qtde = i.T.FieldByName("quantidade");
    qtde->SetText("2,5"); // typed under Brazilian settings
    QCOMPARE(qtde->AsFloat(), 2.5);
    // Text that is no number raises EConversao, not ETabela.
    QVERIFY_THROWS_EXCEPTION(EConversao, qtde->SetText("abc"));
    // Blank text stores null, and a null Float reads as 0.
    qtde->SetText("  ");
    QVERIFY(qtde->IsNull());
    QCOMPARE(qtde->AsFloat(), 0.0);
    // With this pattern, 1234.5 displays with a thousands group and two decimals.
    i.T.FieldByName("custounitario")->DisplayFormat = "###,##0.00";
    i.T.FieldByName("custounitario")->SetAsFloat(1234.5);
    QCOMPARE(i.T.FieldByName("custounitario")->DisplayText(), QString("1.234,50"));
    i.T.FieldByName("ativo")->SetAsBoolean(true);
    i.T.FieldByName("codigo")->SetAsInteger(5);
    i.T.Post();
    QVERIFY(i.T.FieldByName("ativo")->AsBoolean());
    // Outside edit and insert nothing can be written.
    QVERIFY_THROWS_EXCEPTION(ETabela, qtde->SetAsFloat(1));
    // Date-times keep the wall-clock value.
    TMemTable d("d");
    auto* quando = d.AddField("data", TFieldType::DateTime);
    d.CreateDataSet();
    d.Append();
    // Midnight sits on a day boundary, so any shift in the stored time would also change the date
    // read back.
    const QDateTime meiaNoite(QDate(2024, 4, 10), QTime(0, 0));
    quando->SetAsDateTime(meiaNoite);
    d.Post();
    QCOMPARE(quando->AsDateTime(), meiaNoite);
}

void TestUMemTable::readOnlySwitchedAtRunTime()
{
    TItens i;
    i.Add(1, "A", 1, 1);
    auto* qtde = i.T.FieldByName("quantidade");
    // The flag is switched after the field exists; the write below is refused even though the row
    // is in Edit.
    qtde->SetReadOnly(true);
    i.T.Edit();
    try {
        qtde->SetAsFloat(9);
        QFAIL("read-only field written");
    } catch (const ETabela& e) {
        QCOMPARE(e.Mensagem(), QString("O campo 'quantidade' não pode ser modificado"));
    }
    // Clearing the flag allows writing within the same Edit.
    qtde->SetReadOnly(false);
    qtde->SetAsFloat(9);
    i.T.Post();
    QCOMPARE(qtde->AsFloat(), 9.0);
}

void TestUMemTable::filterForms_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QList<int>>("codigos");
    QTest::newRow("code") << "codigo = 1520" << QList<int>{1520};
    // The four rows are ARROZ 5KG (-1), ARROZ 1KG (2.5), Arroz Tipo (0) and FEIJAO (3). like
    // ignores letter case, so Arroz Tipo matches too.
    QTest::newRow("name contains, any letter case") << "nome like '%ARROZ%'" << QList<int>{1, 1520, 3};
    QTest::newRow("lower case text matches upper") << "nome like '%Arroz%'" << QList<int>{1, 1520, 3};
    // Code 1 drops out here because its quantity is -1.
    QTest::newRow("with negative rule") << "nome like '%ARROZ%' and quantidade >= 0" << QList<int>{1520, 3};
    QTest::newRow("negative rule alone") << "quantidade >= 0" << QList<int>{1520, 3, 4};
    QTest::newRow("regional decimal comma") << "quantidade = 2,5" << QList<int>{1520};
    QTest::newRow("decimal point") << "quantidade = 2.5" << QList<int>{1520};
    // Numbers read the regional way first: a thousand, and two and a half.
    QTest::newRow("regional thousands separator") << "quantidade < 1.000" << QList<int>{1, 1520, 3, 4};
    // "2,500" is read as 2.5, not 2500.
    QTest::newRow("regional decimal with three places") << "quantidade = 2,500" << QList<int>{1520};
    // like on a number compares its text, so 2.5 is matched as "2,5".
    QTest::newRow("number text with like") << "quantidade like '%2,5%'" << QList<int>{1520};
    QTest::newRow("or and parentheses") << "(codigo = 3 or codigo = 4) and not quantidade < 0" << QList<int>{3, 4};
    QTest::newRow("prefix") << "nome like 'ARR%'" << QList<int>{1, 1520, 3};
    QTest::newRow("single character") << "nome like 'FEIJ_O'" << QList<int>{4};
    // A doubled quote is one literal quote; no name has it, so no row matches.
    QTest::newRow("quote in text") << "nome like '%D''AGUA%'" << QList<int>{};
    // like without wildcards must match the whole name, ignoring accents: 'feijão' finds FEIJAO.
    QTest::newRow("like without wildcards, accent typed") << "nome like 'feijão'" << QList<int>{4};
    // = stays case- and accent-exact, so neither spelling matches.
    QTest::newRow("equals stays exact") << "nome = 'arroz tipo' or nome = 'FEIJÃO'" << QList<int>{};
    QTest::newRow("equals, same text") << "nome = 'Arroz Tipo'" << QList<int>{3};
    // Ordering compares exactly, and every stored name begins with an upper-case letter, which
    // sorts below 'a'.
    QTest::newRow("order stays exact") << "nome >= 'a'" << QList<int>{};
    // 256 levels of nesting are accepted; filterErrorsLeaveFilterInPlace shows 257 refused.
    QTest::newRow("256 nested parentheses")
        << QString(256, u'(') + "codigo = 4" + QString(256, u')') << QList<int>{4};
    // An even count of nots leaves the condition as it was.
    QTest::newRow("200 nots") << QString("not ").repeated(200) + "codigo = 4" << QList<int>{4};
}

void TestUMemTable::filterForms()
{
    QFETCH(QString, filtro);
    QFETCH(QList<int>, codigos);
    TItens i;
    i.Add(1, "ARROZ 5KG", -1, 1);
    i.Add(1520, "ARROZ 1KG", 2.5, 1);
    i.Add(3, "Arroz Tipo", 0, 1);
    i.Add(4, "FEIJAO", 3, 1);
    i.T.SetFilter(filtro);
    i.T.SetFiltered(true);
    QCOMPARE(i.Codigos(), codigos);
    QCOMPARE(i.T.RecordCount(), int(codigos.size()));
    // Turning the filter off shows all four rows again.
    i.T.SetFiltered(false);
    QCOMPARE(i.T.RecordCount(), 4);
}

void TestUMemTable::likeIsAccentAndCaseBlind_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<bool>("casa");
    QTest::newRow("plain typed, accented stored") << "TÊNIS CORRIDA" << "%tenis%" << true;
    QTest::newRow("accented typed, plain stored") << "TENIS CORRIDA" << "%TÊNIS%" << true;
    QTest::newRow("acute") << "SANDÁLIA" << "%sandalia%" << true;
    QTest::newRow("cedilla and tilde") << "AÇÃO" << "%acao%" << true;
    QTest::newRow("c finds ç") << "MAÇÃ" << "%mac%" << true;
    QTest::newRow("ç finds c") << "MACA" << "%maç%" << true;
    QTest::newRow("other accent than stored") << "PÊSSEGO" << "%pèssego%" << true;
    // The stored name is E followed by a combining circumflex; it matches the precomposed letter
    // typed.
    QTest::newRow("stored decomposed") << QString("TE\u0302NIS") << "%tênis%" << true;
    // The ordinal indicator is matched by a plain o.
    QTest::newRow("ordinal indicator") << "PARAFUSO Nº 8" << "%no 8%" << true;
    // A no-break space is matched by an ordinary space.
    QTest::newRow("no-break space") << QString("CAFÉ\u00A0500G") << "%cafe 500g%" << true;
    QTest::newRow("prefix") << "ÁGUA MINERAL" << "agua%" << true;
    QTest::newRow("suffix") << "PÃO FRANCÊS" << "%frances" << true;
    QTest::newRow("whole text") << "Feijão" << "FEIJAO" << true;
    QTest::newRow("general pattern") << "AÇÚCAR CRISTAL" << "%cucar%cris%" << true;
    // A 304-character name checks the matching well past ordinary name lengths.
    QTest::newRow("name of unusual length") << QString(300, u'X') + "AÇÃO" << "%xacao" << true;
    QTest::newRow("_ is an accented letter") << "FEIJÃO" << "feij_o" << true;
    // One _ matches a base letter together with its combining mark, as one character.
    QTest::newRow("_ is a decomposed letter") << QString("FEIJA\u0303O") << "FEIJ_O" << true;
    // Two _ do not match one accented letter.
    QTest::newRow("_ is still one character") << "FEIJÃO" << "FEIJ__O" << false;
    QTest::newRow("other letters still differ") << "TONIS" << "%tenis%" << false;
    QTest::newRow("a symbol is no wildcard") << "A B" << QString("A\uFF3FB") << false;
    // The symbol in this pattern is taken literally, not as the _ wildcard: it finds only itself.
    QTest::newRow("the symbol finds itself") << QString("A\uFF3FB") << QString("A\uFF3FB") << true;
    // A spacing acute accent counts neither as a blank nor as nothing, so "D AGUA" is not found.
    QTest::newRow("a spacing accent is no blank") << "D AGUA" << "%d´agua%" << false;
}

// What the grid's search box sends ("like '%TEXT%'") finds a name however either is written.
void TestUMemTable::likeIsAccentAndCaseBlind()
{
    QFETCH(QString, nome);
    QFETCH(QString, padrao);
    QFETCH(bool, casa);
    TMemTable t(QStringLiteral("itens"));
    // 400 characters, so the 304-character name in the data is stored uncut.
    t.AddField(QStringLiteral("nome"), TFieldType::String, 400);
    t.CreateDataSet();
    t.Append();
    t.FieldByName(QStringLiteral("nome"))->SetAsString(nome);
    t.Post();
    t.SetFilter(QStringLiteral("nome like '%1'").arg(padrao));
    t.SetFiltered(true);
    QCOMPARE(t.RecordCount(), casa ? 1 : 0);
    // LikeMatch called directly gives the same answer as the filter does.
    QCOMPARE(LikeMatch(nome, padrao), casa);
}

void TestUMemTable::filterErrorsLeaveFilterInPlace()
{
    TItens i;
    i.Add(1, "A", 1, 1);
    i.Add(2, "B", 1, 1);
    // A valid filter is in force before the bad ones are tried.
    i.T.SetFilter("codigo = 2");
    i.T.SetFiltered(true);
    const QStringList ruins{"nomex like '%A%'", "codigo =", "codigo = abc", "nome like '%A", "codigo = 1 and",
        "quantidade like 5", "codigo $ 2",
        // Nesting that once ran the parser out of stack.
        QString(60000, u'(') + "codigo = 1" + QString(60000, u')'), QString("not ").repeated(20000) + "codigo = 1",
        QString(257, u'(') + "codigo = 1" + QString(257, u')')};
    // Each bad expression must throw from SetFilter itself, with a message that starts the same
    // way.
    for (const QString& f : ruins) {
        try {
            i.T.SetFilter(f);
            QFAIL(qPrintable("accepted: " + f));
        } catch (const ETabela& e) {
            QVERIFY2(e.Mensagem().startsWith("Expressão de filtro inválida"), qPrintable(e.Mensagem()));
        }
    }
    // After every refusal the earlier filter and its rows are still in force.
    QCOMPARE(i.T.Filter(), QString("codigo = 2"));
    QCOMPARE(i.Codigos(), QList<int>{2});
}

void TestUMemTable::filteredRowLeavesViewOnPost()
{
    TItens i;
    i.Add(1, "A", 5, 1);
    i.Add(2, "B", 5, 1);
    i.Add(3, "C", 5, 1);
    i.T.SetFilter("quantidade = 5");
    i.T.SetFiltered(true);
    // Three rows of 5 × 1 give 15.
    QCOMPARE(Total(i), 15.0);
    i.T.SetRecNo(2);
    int scroll = 0;
    i.T.AfterScroll = [&](TMemTable&) { ++scroll; };
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(7);
    i.T.FieldByName("custototal")->SetAsFloat(7);
    // Quantity 7 no longer matches the filter, so the posted row leaves the view.
    i.T.Post();
    QCOMPARE(i.T.RecordCount(), 2);
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 3); // the next row takes its place
    // The move to the next row fires AfterScroll once.
    QCOMPARE(scroll, 1);
    QCOMPARE(Total(i), 10.0);
    i.T.SetFiltered(false);
    // Unfiltered: 5 + 7 + 5 = 17.
    QCOMPARE(Total(i), 17.0);
}

void TestUMemTable::leavingARowGoesToItsNeighbour()
{
    // Moving on from a row whose change takes it out of the view, or to another place in the sort,
    // lands on the row that was next to it, not one further.
    TItens i;
    for (int c = 1; c <= 4; ++c)
        i.Add(c, "X", 5, 1);
    i.T.SetFilter("quantidade = 5");
    i.T.SetFiltered(true);
    i.T.SetRecNo(2);
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(7);
    // Posting row 2's change removes it from the view; Next lands on code 3, the row that followed
    // it, not on code 4.
    i.T.Next();
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 3);
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(7);
    i.T.SetRecNo(2); // its own place: it has left, so the row below it now stands there
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 4);
    i.T.SetFiltered(false);
    i.T.SetIndexFieldNames("quantidade");
    // Sorted by quantity: codes 1 and 4 (5) come before 2 and 3 (7), keeping their order within
    // each quantity.
    QCOMPARE(i.Codigos(), (QList<int>{1, 4, 2, 3}));
    i.T.First();
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(9); // moves to the end of the sort
    i.T.Next();
    // Code 1 moved to the end, and Next lands on code 4, which followed it.
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 4);
    // From the last row of a view that it leaves, there is nothing further.
    i.T.SetFilter("quantidade < 9");
    i.T.SetFiltered(true);
    // The view is now 4, 2 and 3 in that order. Editing code 3 to 9 takes it out, so Next finds
    // nothing.
    i.T.Last();
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(9);
    i.T.Next();
    QVERIFY(i.T.Eof());
}

void TestUMemTable::indexesAndFindKey()
{
    TItens i;
    for (int c : {30, 10, 20, 50, 40})
        i.Add(c, QString("N%1").arg(c), 1, 1);
    i.T.AddIndex("codigo", "codigo");
    i.T.SetIndexName("codigo");
    QCOMPARE(i.Codigos(), (QList<int>{10, 20, 30, 40, 50}));
    // FindKey makes the found row current.
    QVERIFY(i.T.FindKey({40}));
    QCOMPARE(i.T.RecNo(), 4);
    QVERIFY(!i.T.FindKey({45}));
    // A failed FindKey leaves the cursor where it was.
    QCOMPARE(i.T.RecNo(), 4);
    i.T.SetIndexDescending("codigo", true);
    QCOMPARE(i.Codigos(), (QList<int>{50, 40, 30, 20, 10}));
    QVERIFY(i.T.FindKey({20}));
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 20);
    i.T.DeleteIndex("codigo");
    // Deleting the active index clears IndexName and restores insertion order.
    QCOMPARE(i.T.IndexName(), QString());
    QCOMPARE(i.Codigos(), (QList<int>{30, 10, 20, 50, 40}));
    // A sort by field names works without a named index.
    i.T.SetIndexFieldNames("codigo");
    QVERIFY(i.T.FindKey({50}));
    QCOMPARE(i.T.RecNo(), 5);
    // An unknown index name and an unknown field both raise ETabela.
    QVERIFY_THROWS_EXCEPTION(ETabela, i.T.SetIndexName("nao existe"));
    QVERIFY_THROWS_EXCEPTION(ETabela, i.T.AddIndex("x", "campo_que_nao_existe"));
}

void TestUMemTable::findKeyOnIntegerIndex_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QVariant>("chave");
    QTest::addColumn<QString>("achado"); // the name of the row found; empty when none is

    for (const char* campo : {"codigo", "varlin"}) {
        QTest::addRow("%s first", campo) << QString(campo) << QVariant(-5) << "M5";
        QTest::addRow("%s last", campo) << QString(campo) << QVariant(30) << "P30";
        QTest::addRow("%s missing", campo) << QString(campo) << QVariant(15) << "";
        QTest::addRow("%s above all", campo) << QString(campo) << QVariant(31) << "";
        // A double holding a whole number finds the integer 20, a fraction finds nothing, and a
        // text is converted to its number.
        QTest::addRow("%s whole number as double", campo) << QString(campo) << QVariant(20.0) << "P20";
        QTest::addRow("%s fraction", campo) << QString(campo) << QVariant(19.5) << "";
        QTest::addRow("%s text", campo) << QString(campo) << QVariant(QStringLiteral("10")) << "P10";
        // A null key finds the NULO row, whose codigo and varlin were never set.
        QTest::addRow("%s null", campo) << QString(campo) << QVariant() << "NULO";
    }
}

void TestUMemTable::findKeyOnIntegerIndex()
{
    // A null key sorts before every number, and a number on an integer column is found whatever
    // type carries it.
    QFETCH(QString, campo);
    QFETCH(QVariant, chave);
    QFETCH(QString, achado);
    TItens i;
    for (int c : {30, 10, -5, 20})
        i.Add(c, c < 0 ? QString("M%1").arg(-c) : QString("P%1").arg(c), 1, 1);
    // varlin is set equal to codigo, so both indexed columns give the same order and the same
    // answers.
    for (int c : {30, 10, -5, 20}) {
        QVERIFY(i.T.Locate("codigo", c));
        i.T.Edit();
        i.T.FieldByName("varlin")->SetAsInteger(c);
        i.T.Post();
    }
    i.T.Append();
    i.T.FieldByName("nome")->SetAsString("NULO");
    i.T.Post();
    i.T.SetIndexFieldNames(campo);
    // The cursor starts on the last row, so a found row must have been reached by FindKey.
    i.T.Last();
    QCOMPARE(i.T.FindKey({chave}), !achado.isEmpty());
    if (!achado.isEmpty())
        QCOMPARE(i.T.FieldByName("nome")->AsString(), achado);
}

void TestUMemTable::sortFollowsEditsAndKeepsCurrentRow()
{
    TItens i;
    i.Add(1, "A", 3, 1);
    i.Add(2, "B", 1, 1);
    i.Add(3, "C", 2, 1);
    i.T.SetRecNo(3); // code 3
    i.T.AddIndex("quantidade", "quantidade");
    i.T.SetIndexName("quantidade");
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 3); // current row stays current
    // Sorted by quantity: code 2 (1), code 3 (2), code 1 (3). Code 3 stays current but now stands
    // second.
    QCOMPARE(i.T.RecNo(), 2);
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(10);
    i.T.Post();
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 3);
    // At quantity 10 it moves to the end of the sort while staying current.
    QCOMPARE(i.T.RecNo(), 3);
    QCOMPARE(i.Codigos(), (QList<int>{2, 1, 3}));
    // A new row goes to its place; with the display off the place is found when next looked at.
    i.T.DisableControls();
    i.Add(4, "D", 0, 1);
    i.Add(5, "E", 5, 1);
    i.T.EnableControls();
    // Final order by quantity: 4 (0), 2 (1), 1 (3), 5 (5), 3 (10).
    QCOMPARE(i.Codigos(), (QList<int>{4, 2, 1, 5, 3}));
}

void TestUMemTable::sortIsAccentAndCaseBlind()
{
    TItens i;
    const QStringList nomes{"BATATA", "água", "ÁGUA", "AGUA", "ABACAXI", "ÉGUA", "Zebra", "ação"};
    int c = 0;
    for (const QString& n : nomes)
        i.Add(++c, n, 1, 1);
    i.T.AddIndex("nome", "nome");
    i.T.SetIndexName("nome");
    QStringList ordem;
    for (i.T.First(); !i.T.Eof(); i.T.Next())
        ordem << i.T.FieldByName("nome")->AsString();
    // ação sorts as acao and ÉGUA as EGUA. The three spellings of AGUA come as AGUA, ÁGUA, água,
    // not in the order they were added.
    QCOMPARE(ordem, (QStringList{"ABACAXI", "ação", "AGUA", "ÁGUA", "água", "BATATA", "ÉGUA", "Zebra"}));
}

void TestUMemTable::masterDetail()
{
    TItens i;
    TMemTable v("cdsVariacao");
    v.AddField("codite", TFieldType::Integer);
    v.AddField("varlin", TFieldType::Smallint);
    v.AddField("deslinha", TFieldType::String, 50);
    v.AddField("quantidade", TFieldType::Float);
    auto* total = v.AddAggregate("total", "sum(quantidade)");
    v.CreateDataSet();
    // The detail is indexed on its link field, and only the current item's lines are in its view.
    v.SetIndexFieldNames("codite");
    v.SetMasterSource(&i.T, "codigo", "codite");
    auto linha = [&](int codite, int varlin, const QString& des, double q) {
        v.Append();
        v.FieldByName("codite")->SetAsInteger(codite);
        v.FieldByName("varlin")->SetAsInteger(varlin);
        v.FieldByName("deslinha")->SetAsString(des);
        v.FieldByName("quantidade")->SetAsFloat(q);
        v.Post();
    };
    i.Add(1, "A", 0, 1);
    linha(1, 1, "P AZUL", 2);
    linha(1, 2, "M AZUL", 3.5);
    i.Add(2, "B", 0, 1);
    linha(2, 1, "UNICA", 7);
    linha(1, 3, "G VERDE", 1); // added later, still listed with its item, in the order added
    i.T.First();
    QCOMPARE(v.RecordCount(), 3);
    // Item 1's lines: 2 + 3.5 + 1 = 6.5.
    QCOMPARE(total->Value().toDouble(), 6.5);
    QStringList des;
    for (v.First(); !v.Eof(); v.Next())
        des << v.FieldByName("deslinha")->AsString();
    QCOMPARE(des, (QStringList{"P AZUL", "M AZUL", "G VERDE"}));
    i.T.Next();
    QCOMPARE(v.RecordCount(), 1);
    QCOMPARE(total->Value().toDouble(), 7.0);
    // A new line gets the current item's code.
    v.Append();
    QCOMPARE(v.FieldByName("codite")->AsInteger(), 2);
    v.FieldByName("quantidade")->SetAsFloat(1);
    v.Post();
    // Item 2: 7 + 1 = 8.
    QCOMPARE(total->Value().toDouble(), 8.0);
    // The detail's own filter hides lines of every item.
    v.SetFilter("deslinha like '%AZUL%'");
    v.SetFiltered(true);
    i.T.First();
    QCOMPARE(v.RecordCount(), 2);
    // Only item 1's AZUL lines remain: 2 + 3.5 = 5.5.
    QCOMPARE(total->Value().toDouble(), 5.5);
    v.SetFiltered(false);
    // A master row being inserted has no lines; emptying the master empties the view.
    i.T.Append();
    QCOMPARE(v.RecordCount(), 0);
    // With no lines in view, the aggregate is an invalid QVariant.
    QVERIFY(!total->Value().isValid());
    i.T.Cancel();
    // Cancel returns to item 1 and its three lines.
    QCOMPARE(i.T.FieldByName("codigo")->AsInteger(), 1);
    QCOMPARE(v.RecordCount(), 3);
    i.T.EmptyDataSet();
    // Emptying the master leaves the detail view with no rows.
    QCOMPARE(v.RecordCount(), 0);
}

void TestUMemTable::detailSaveInsideMasterSave()
{
    // An item save that copies its quantity into its single line, and a line save that totals
    // the lines back into the item: the nesting the count relies on.
    TItens i;
    TMemTable v("cdsVariacao");
    v.AddField("codite", TFieldType::Integer);
    v.AddField("quantidade", TFieldType::Float);
    auto* total = v.AddAggregate("total", "sum(quantidade)");
    v.CreateDataSet();
    v.SetMasterSource(&i.T, "codigo", "codite");
    i.Add(1, "A", 0, 2);
    v.Append();
    v.FieldByName("quantidade")->SetAsFloat(0);
    v.Post();
    // True copies item to line, false copies line to item. Each handler acts only in its own
    // direction, so a save never starts the other save back.
    bool paraLinha = true;
    i.T.BeforePost = [&](TMemTable& t) {
        // The total is recomputed on every item save: 7 × 2 = 14, later 4 × 2 = 8.
        t.FieldByName("custototal")->SetAsFloat(t.FieldByName("quantidade")->AsFloat() * t.FieldByName("custounitario")->AsFloat());
        if (paraLinha) {
            // The line is edited and posted while the item's own Post is still running.
            v.Edit();
            v.FieldByName("quantidade")->SetAsFloat(t.FieldByName("quantidade")->AsFloat());
            v.Post();
        }
    };
    v.AfterPost = [&](TMemTable&) {
        if (!paraLinha) {
            i.T.Edit();
            i.T.FieldByName("quantidade")->SetAsFloat(total->Value().toDouble());
            i.T.Post();
        }
    };
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(7);
    i.T.Post();
    QCOMPARE(v.FieldByName("quantidade")->AsFloat(), 7.0);
    QCOMPARE(Total(i), 14.0);
    paraLinha = false;
    v.Edit();
    v.FieldByName("quantidade")->SetAsFloat(4);
    v.Post();
    // The line's 4 reached the item through the line's AfterPost.
    QCOMPARE(i.T.FieldByName("quantidade")->AsFloat(), 4.0);
    QCOMPARE(Total(i), 8.0);
}

void TestUMemTable::aggregatesNeverDrift()
{
    // Random edits, cancels, filters, deletes and appends: the kept total always equals a fresh
    // exact sum over the rows in view, and the rows' values match a plain model of them.
    TItens i;
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    QRandomGenerator rnd(20261212);
    // Maps each code to the custototal it should hold, unfiltered.
    std::map<int, double> esperado; // codigo -> custototal
    int proximo = 1;
    // A value in [-1000, 100000) rounded to cents; one draw in three is then scaled by 0.1, giving
    // values that are not whole cents.
    auto valor = [&] { return std::round((rnd.generateDouble() * 101000.0 - 1000.0) * 100) / 100 * (rnd.bounded(3) == 0 ? 0.1 : 1); };
    for (int k = 0; k < 300; ++k) {
        const double v = valor();
        i.Add(proximo, "X", 1, v);
        esperado[proximo++] = v;
    }
    for (int passo = 0; passo < 3000; ++passo) {
        // 0–4 edit a random row, 5 changes the filter, 6 deletes, and everything else appends
        // (also when the view is empty).
        const int op = int(rnd.bounded(10));
        if (op < 5 && i.T.RecordCount() > 0) {
            i.T.SetRecNo(int(rnd.bounded(i.T.RecordCount())) + 1);
            const double v = valor();
            const int codigo = i.T.FieldByName("codigo")->AsInteger();
            i.T.Edit();
            i.T.FieldByName("custototal")->SetAsFloat(v);
            if (rnd.bounded(4) == 0) {
                // A cancelled edit leaves the model unchanged.
                i.T.Cancel();
            } else {
                i.T.Post(); // may leave the filtered view and move the current row
                esperado[codigo] = v;
            }
        } else if (op == 5) {
            i.T.SetFilter(QString("custototal >= %1").arg(rnd.bounded(50000)));
            // The threshold is random and the filter is on in about half the draws.
            i.T.SetFiltered(rnd.bounded(2) == 0);
        } else if (op == 6 && i.T.RecordCount() > 0) {
            i.T.SetRecNo(int(rnd.bounded(i.T.RecordCount())) + 1);
            esperado.erase(i.T.FieldByName("codigo")->AsInteger());
            i.T.Delete();
        } else {
            const double v = valor();
            i.Add(proximo, "Y", 1, v);
            esperado[proximo++] = v;
        }
        // Every 97th step the kept total is checked against a fresh sum.
        if (passo % 97 == 0)
            QCOMPARE(Total(i), i.SomaNova());
    }
    QCOMPARE(Total(i), i.SomaNova());
    i.T.SetFiltered(false);
    QCOMPARE(i.T.RecordCount(), int(esperado.size()));
    TExactSum s;
    for (const auto& [c, v] : esperado)
        s.Add(v);
    // With the filter off, the kept total equals the exact sum of the model's values.
    QCOMPARE(Total(i), s.Value());
}

void TestUMemTable::displayOffSendsOneReset()
{
    TItens i;
    QSignalSpy resets(&i.T, &TMemTable::ViewReset);
    QSignalSpy linhas(&i.T, &TMemTable::RowChanged);
    QSignalSpy totais(&i.T, &TMemTable::AggregatesChanged);
    i.T.DisableControls();
    for (int k = 0; k < 50; ++k)
        i.Add(k, "Z", 1, 1);
    // While the display is off, none of the three signals is sent.
    QCOMPARE(resets.count() + linhas.count() + totais.count(), 0);
    i.T.EnableControls();
    // EnableControls sends one view reset and one aggregate change for all 50 rows.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(totais.count(), 1);
    QCOMPARE(Total(i), 50.0);
}

void TestUMemTable::emptyAndReload()
{
    TItens i;
    // The third argument makes the index descending, which is why D comes before C at the end.
    i.T.AddIndex("nome", "nome", true);
    i.T.SetIndexName("nome");
    i.Add(1, "A", 1, 1);
    i.Add(2, "B", 1, 1);
    i.T.Edit();
    i.T.FieldByName("quantidade")->SetAsFloat(9);
    i.T.EmptyDataSet(); // a pending edit is dropped, not stored
    QCOMPARE(i.T.State(), TTableState::Browse);
    QCOMPARE(i.T.RecordCount(), 0);
    // No rows: the aggregate is invalid, and Eof and Bof both hold.
    QVERIFY(!i.Total->Value().isValid());
    QVERIFY(i.T.Eof() && i.T.Bof());
    // The index survives emptying and applies to the new rows.
    i.Add(3, "C", 1, 1);
    i.Add(4, "D", 1, 1);
    QCOMPARE(i.Codigos(), (QList<int>{4, 3}));
}

QTEST_GUILESS_MAIN(TestUMemTable)
#include "test_UMemTable.moc"
