// labels: gui servidor
// Closing a count against the stand-in, from the "Encerra" button: the balance in batches of 49
// byte for byte, then the finish request; a count is shown closed only once the server finished it.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"

#include <QApplication>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTimer>
#include <QJsonDocument>
#include <QTest>

namespace {

// Date and time of the open count seeded on the server. Every batch body and the finish request
// carry it, and the last check in lotes finds the closed count by it.
const QString kDataHora = QStringLiteral("05/03/2024 14:30:00");

} // namespace

class TestEncerramento : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lotes_data();
    void lotes();
    void finalizacaoQueFalhaDeixaAberta();
    void respostaNaoNadaEnvia();
    void tabelaVazia();
    void esperaNomeiaOLoteEsperado();

private:
    // The server the program talks to. Prepara creates it for each case, and cleanup resets it
    // only after ReiniciaTransporte has dropped the program's connections.
    std::unique_ptr<TServidorTeste> S;
    // Starts a server seeded with one open count of itens items, points the client at it, logs in
    // and loads that count into the main window. The case fails here if the number of loaded rows
    // differs from itens.
    void Prepara(int itens, double grade = 0.2);
    // The batch bodies the closing must send for the rows as they are now, built piece by piece.
    QStringList LotesEsperados();
    // Queues a "yes" for the confirmation question and clicks the closing button. The checks that
    // follow each call read the requests right away, so the whole closing runs within the click.
    void Encerra();
};

void TestEncerramento::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
}

void TestEncerramento::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
}

void TestEncerramento::Prepara(int itens, double grade)
{
    S = std::make_unique<TServidorTeste>(QStringList{"--itens-demo", "10"});
    S->ConfiguraCliente();
    // Drops connections made earlier so the next request uses the client configuration just set
    // for this server.
    ReiniciaTransporte();
    // Only itens and grade differ between cases. The count under kDataHora for filial 1 is seeded
    // open, so getContagemAberta finds it below.
    S->Semeia({{"documento", 12345678}, {"itens", itens}, {"grade", grade}, {"linhas", 6}, {"serial", 0}, {"lote", 0},
        {"semcusto", 0}, {"inativos", 0}, {"semente", 3},
        {"contagem", QJsonObject{{"filial", 1}, {"datahora", kDataHora}, {"aberta", true}}}});
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    const QString aberta = frmPrincipal->getContagemAberta();
    if (!aberta.isEmpty())
        frmPrincipal->CarregaContagem(aberta);
    frmPrincipal->show();
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), itens);
}

// Batches open with a header line, take item objects joined by CRLF, close with "]}" and end with
// a CRLF. For 50 items, i = 48 closes a batch of 49 and i = 49, the last, closes one of 1.
QStringList TestEncerramento::LotesEsperados()
{
    TMemTable* itens = frmPrincipal->cdsItens;
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    const QString D = kDataHora;
    QStringList lotes, atual;
    const int n = itens->RecordCount();
    int i = 0;
    for (itens->First(); !itens->Eof(); itens->Next(), ++i) {
        if (atual.isEmpty())
            atual << "{\"datahoracontagem\": \"" + D + "\",\"itens\":[ ";
        QStringList objetos;
        double total = 0;
        // The variation table is walked in full for each item, so the expected lines are whatever
        // it holds while that item is current, as in the search for two lines in lotes.
        for (linhas->First(); !linhas->Eof(); linhas->Next()) {
            const double q = linhas->FieldByName("quantidade")->AsFloat();
            objetos << "{\"variacaolinha\": " + linhas->FieldByName("varlin")->AsString() + ", \"variacaocoluna\": "
                    + linhas->FieldByName("varcol")->AsString() + ", \"quantidade\": " + NumeroJSON(q) + "}";
            total += std::fabs(q);
        }
        // The batch closes at every 49th item (i = 48, 97, …) or at the last. The closing item
        // gets no trailing comma.
        const bool ultimo = (i % 49) == 48 || i == n - 1;
        atual << "{\"datahoracontagem\": \"" + D + "\",\"codigo\": " + itens->FieldByName("codigo")->AsString()
                + ",\"custounitario\": " + NumeroJSON(itens->FieldByName("custounitario")->AsFloat())
                + ",\"variacao\": [ " + objetos.join(",") + "], \"quantidade\": " + NumeroJSON(total) + (ultimo ? "}" : "},");
        if (ultimo) {
            atual << "]}";
            // The exact bytes the body must have, compared whole with what the server received.
            lotes << atual.join("\r\n") + "\r\n";
            atual.clear();
        }
    }
    return lotes;
}

void TestEncerramento::Encerra()
{
    SeamDialogos::EnfileiraResposta(true);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
}

void TestEncerramento::lotes_data()
{
    QTest::addColumn<int>("itens");
    QTest::addColumn<QList<int>>("tamanhos");
    // Rows give the item count and the expected number of item objects in each batch, in order.
    QTest::newRow("1") << 1 << QList<int>{1};
    QTest::newRow("49") << 49 << QList<int>{49};
    QTest::newRow("50") << 50 << QList<int>{49, 1};
    QTest::newRow("99") << 99 << QList<int>{49, 49, 1};
}

void TestEncerramento::lotes()
{
    QFETCH(int, itens);
    QFETCH(QList<int>, tamanhos);
    Prepara(itens);
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    // A grid item with lines 3 and -2 is sent with the item total 5; the lines keep their signs.
    frmPrincipal->cdsItens->First();
    // The empty body is intended: the loop header walks the items until one has at least two
    // variation lines. If none has, the edit below is skipped.
    for (; !frmPrincipal->cdsItens->Eof() && linhas->RecordCount() < 2; frmPrincipal->cdsItens->Next()) {
    }
    if (linhas->RecordCount() >= 2) {
        linhas->First();
        linhas->Edit();
        linhas->FieldByName("quantidade")->SetAsFloat(3);
        linhas->Post();
        linhas->Next();
        linhas->Edit();
        linhas->FieldByName("quantidade")->SetAsFloat(-2);
        linhas->Post();
    }
    // A search left in the grid does not keep items out of the closing.
    frmPrincipal->SetFiltroDBGrid("codigo = 1");
    frmPrincipal->FiltraItens();
    frmPrincipal->cdsItens->SetFiltered(false);
    const QStringList esperados = LotesEsperados();
    frmPrincipal->cdsItens->SetFiltered(true);
    S->LimpaRequisicoes();
    Encerra();
    // The last dialog must be the confirmation question. On failure its text is printed.
    QVERIFY2(SeamDialogos::Registro().last().Tipo == TDialogoRegistrado::Pergunta, qPrintable(SeamDialogos::Registro().last().Texto));
    QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Finalizar a contagem?"));
    const auto lotes = S->Requisicoes("atualizasaldocontagem");
    QCOMPARE(lotes.size(), tamanhos.size());
    for (int i = 0; i < lotes.size(); ++i) {
        QCOMPARE(lotes[i].Metodo, QString("PUT"));
        // Counting "codigo" keys gives the number of items in each batch, checked before the exact
        // body.
        QCOMPARE(QString::fromUtf8(lotes[i].Corpo).count("\"codigo\": "), tamanhos[i]);
        QCOMPARE(QString::fromUtf8(lotes[i].Corpo), esperados[i]);
    }
    const auto fim = S->Requisicoes("finalizacontagem");
    QCOMPARE(fim.size(), 1);
    QCOMPARE(QString::fromUtf8(fim[0].Corpo),
        "{  \"datahoracontagem\": \"" + kDataHora + "\", \"utilizadataabertura\": true,  \"contagemaberta\":  0} ");
    // The batches come before the finish request.
    QCOMPARE(S->Requisicoes().last().Alvo, QString("/servidor/produtos/finalizacontagem"));
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
    QVERIFY(frmPrincipal->pnlNova->isVisible() && !frmPrincipal->pnlEncerra->isVisible());
    const QJsonArray contagens = S->Contagens(12345678, 1);
    bool fechada = false;
    // Counts the server holds for the document and filial seeded in Prepara. The entry with
    // kDataHora must now be marked not open.
    for (const QJsonValue& c : contagens)
        if (c.toObject().value("datahoracontagem").toString() == kDataHora)
            fechada = !c.toObject().value("contagemaberta").toBool();
    QVERIFY2(fechada, QJsonDocument(contagens).toJson());
}

void TestEncerramento::finalizacaoQueFalhaDeixaAberta()
{
    // 60 items split into batches of 49 and 11, hence the two batch requests counted below.
    Prepara(60);
    // Only the finish request answers 500. The batches are accepted, yet the count must stay open.
    S->Falha({{"tipo", "status"}, {"status", 500}, {"caminho", "finalizacontagem"}});
    S->LimpaRequisicoes();
    Encerra();
    QCOMPARE(SeamDialogos::Registro().last().Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(SeamDialogos::Registro().last().Texto, MsgErroServidor);
    // Still open here, with every row, and closable again.
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 60);
    QVERIFY(frmPrincipal->pnlEncerra->isVisible());
    QCOMPARE(S->Requisicoes("atualizasaldocontagem").size(), 2);
    // Cleared so the second attempt's requests are counted alone.
    S->LimpaRequisicoes();
    Encerra();
    QCOMPARE(S->Requisicoes("atualizasaldocontagem").size(), 2); // all batches again
    QCOMPARE(S->Requisicoes("finalizacontagem").size(), 1);
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
}

void TestEncerramento::respostaNaoNadaEnvia()
{
    Prepara(10);
    S->LimpaRequisicoes();
    // A "no" answer: no request at all, and the count stays open with all 10 rows.
    SeamDialogos::EnfileiraResposta(false);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    QVERIFY(S->Requisicoes().isEmpty());
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 10);
}

void TestEncerramento::tabelaVazia()
{
    Prepara(10);
    // With no rows no batch is built, so the only request is the finish, and the count still
    // closes.
    frmPrincipal->cdsItens->EmptyDataSet();
    S->LimpaRequisicoes();
    Encerra();
    const auto r = S->Requisicoes();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].Alvo, QString("/servidor/produtos/finalizacontagem"));
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
}

// The next batch is built while the previous one is stored: the wait window names the batch whose
// answer is being waited for, not the one just built.
void TestEncerramento::esperaNomeiaOLoteEsperado()
{
    Prepara(99);
    // The first three batch requests are each delayed 300 ms. With 99 items these are all three
    // batches, which keeps the wait window up long enough for the 10 ms timer to read it.
    S->Falha({{"tipo", "atraso"}, {"ms", 300}, {"vezes", 3}, {"caminho", "atualizasaldocontagem"}});
    QStringList vistos;
    QTimer espia;
    espia.setInterval(10);
    // Keeps each "Salvando" text of a visible wait window in the order seen, skipping a text equal
    // to the one just recorded.
    connect(&espia, &QTimer::timeout, this, [&vistos] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* aguarde = qobject_cast<TFrmAguarde*>(w);
            if (!aguarde || !aguarde->isVisible())
                continue;
            const QString texto = aguarde->MmMensagem->toPlainText();
            if (texto.startsWith("Salvando") && (vistos.isEmpty() || vistos.last() != texto))
                vistos << texto;
        }
    });
    espia.start();
    Encerra();
    // Exactly these two texts in this order, and the count still ends closed.
    QCOMPARE(vistos, (QStringList{"Salvando... 50/99", "Salvando... 99/99"}));
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
}

ZELVO_TEST_MAIN(TestEncerramento)
#include "test_Encerramento.moc"
