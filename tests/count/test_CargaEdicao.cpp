// labels: gui servidor
// From the server to a counted item and back, against the running stand-in: loading a count page
// by page, typing quantities in the real grids, the item update on the wire, and failures.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UPrincipal.h"
#include "count/UGradeMatriz.h"
#include "count/UVariacoes.h"
#include "signin/UTrocarFilial.h"
#include "ui/UBotaoImagem.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

const QString kDataHora = QStringLiteral("05/03/2024 14:30:00");

struct TItemServidor {
    qint64 Codigo;
    double Custo;
    bool Grade;
    double Soma;
    int Linhas;
};

// The count's items as the server lists them, without those that need serial or lot numbers.
QList<TItemServidor> ItensEsperados(const QString& token)
{
    QList<TItemServidor> itens;
    for (int pos = 0;; pos += 1000) {
        const QJsonObject pagina = QJsonDocument::fromJson(MetodoGET(QString("produtos/retornacontagempordata?datacontagem=%1&registroinicial=%2")
                                                                         .arg(QString(kDataHora).replace(" ", "%20"))
                                                                         .arg(pos),
                                                               token)
                                                               .toUtf8())
                                       .object();
        const QJsonArray lista = pagina.value("itens").toArray();
        for (const QJsonValue& v : lista) {
            const QJsonObject o = v.toObject();
            if (o.value("obrigaserial").toBool() || o.value("obrigalote").toBool())
                continue;
            double soma = 0;
            const QJsonArray linhas = o.value("variacao").toArray();
            for (const QJsonValue& l : linhas)
                soma += l.toObject().value("quantidade").toDouble();
            itens.append({qint64(o.value("codigo").toDouble()), o.value("custounitario").toDouble(), o.value("obrigagrade").toBool(), soma,
                int(linhas.size())});
        }
        if (lista.size() < 1000)
            break;
    }
    return itens;
}

// The sum of an item's lines in the counts the stand-in keeps for it.
double LinhasNoServidor(const QJsonArray& contagens)
{
    double soma = 0;
    for (const QJsonValue& c : contagens)
        for (const QJsonValue& i : c.toObject().value("itens").toArray())
            for (const QJsonValue& l : i.toObject().value("variacao").toArray())
                soma += l.toObject().value("quantidade").toDouble();
    return soma;
}

} // namespace

class TestCargaEdicao : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void carregaEmPaginas();
    void paginaCheiaPedeOutra();
    void digitarEnviaItem_data();
    void digitarEnviaItem();
    void itemComGradeNaJanelaDeVariacoes_data();
    void itemComGradeNaJanelaDeVariacoes();
    void itemComGradeNaTabela();
    void itemSemLinhasFicaDeFora();
    void atualizacaoRecusadaMantemEdicao();
    void cargaQueFalhaVoltaAoNormal_data();
    void cargaQueFalhaVoltaAoNormal();
    void trocaDeFilialRecarrega();
    void zerarQuantidades_data();
    void zerarQuantidades();

private:
    std::unique_ptr<TServidorTeste> S;
    void Prepara(int itens);
    void Carrega();
    int LinhaDe(qint64 codigo);
    // The first row of an item with (or without) a grid, never the last row (leaving it moves down).
    int PrimeiraLinha(bool comGrade);
};

void TestCargaEdicao::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    // These cases type into the list of lines; the table of sizes and colours has its own.
    frmVariacoes->DefineVisao(TVisaoVariacoes::Lista, false);
}

void TestCargaEdicao::cleanup()
{
    RestauraFormatoRegional();
    DestroiJanelas();
    SeamDialogos::Desativa();
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
}

void TestCargaEdicao::Prepara(int itens)
{
    S = std::make_unique<TServidorTeste>(QStringList{"--itens-demo", "20"});
    S->ConfiguraCliente();
    ReiniciaTransporte();
    S->Semeia({{"documento", 12345678}, {"itens", itens}, {"grade", 0.2}, {"linhas", 6}, {"serial", 0.02}, {"lote", 0.02},
        {"semcusto", 0.02}, {"inativos", 0}, {"semente", 7},
        {"contagem", QJsonObject{{"filial", 1}, {"datahora", kDataHora}, {"aberta", true}}}});
    EntraComoDemo(frmPrincipal);
}

void TestCargaEdicao::Carrega()
{
    frmPrincipal->CarregaDadosEmpresa();
    const QString aberta = frmPrincipal->getContagemAberta();
    QCOMPARE(aberta, kDataHora);
    frmPrincipal->CarregaContagem(aberta);
}

int TestCargaEdicao::LinhaDe(qint64 codigo)
{
    TMemTable* t = frmPrincipal->cdsItens;
    for (int i = 0; i < t->RecordCount(); ++i)
        if (t->FieldByName("codigo")->IntegerAt(t->RowAt(i)) == codigo)
            return i;
    return -1;
}

int TestCargaEdicao::PrimeiraLinha(bool comGrade)
{
    TMemTable* t = frmPrincipal->cdsItens;
    for (int i = 0; i < t->RecordCount() - 1; ++i)
        if (t->FieldByName("obrigagrade")->ValueAt(t->RowAt(i)).toBool() == comGrade)
            return i;
    return -1;
}

void TestCargaEdicao::carregaEmPaginas()
{
    Prepara(2500);
    const QList<TItemServidor> esperados = ItensEsperados(frmPrincipal->Filial->token());
    S->LimpaRequisicoes();
    Carrega();
    // Three pages, asked for with the count's date-time text (blanks as %20) and the start position.
    const auto paginas = S->Requisicoes("retornacontagempordata");
    QStringList alvos;
    for (const auto& p : paginas)
        alvos << p.Alvo;
    const QString base = "/servidor/produtos/retornacontagempordata?datacontagem=05/03/2024%2014:30:00&registroinicial=";
    QCOMPARE(alvos, (QStringList{base + "0", base + "1000", base + "2000"}));
    // The header shows company, branch and user; the branch record is filled.
    QCOMPARE(frmPrincipal->Label6->text(), QString("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA - Matriz"));
    QCOMPARE(frmPrincipal->Label7->text(), QString("CNPJ: 12.345.678/0001-90"));
    QCOMPARE(frmPrincipal->Label8->text(), QString("Usuário: DEMO"));
    QCOMPARE(frmPrincipal->Filial->codemp(), 12345678);
    QCOMPARE(frmPrincipal->Filial->tdoemp(), 1);
    QCOMPARE(frmPrincipal->Filial->codfil(), 1);
    // Every item but those with serial or lot numbers, each with the sum of its lines.
    TMemTable* itens = frmPrincipal->cdsItens;
    QCOMPARE(itens->RecordCount(), int(esperados.size()));
    QVERIFY(esperados.size() < 2500);
    int linhas = 0, semCusto = 0;
    for (const TItemServidor& e : esperados) {
        QVERIFY(itens->Locate("codigo", e.Codigo));
        QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), e.Soma);
        QCOMPARE(itens->FieldByName("custounitario")->AsFloat(), e.Custo);
        QCOMPARE(itens->FieldByName("custototal")->AsFloat(), e.Soma * e.Custo);
        QCOMPARE(itens->FieldByName("obrigagrade")->AsBoolean(), e.Grade);
        QCOMPARE(frmPrincipal->cdsVariacao->RecordCount(), e.Linhas);
        linhas += e.Linhas;
        semCusto += e.Custo == 0;
    }
    QVERIFY(linhas > int(esperados.size()));
    QVERIFY(semCusto > 0);
    // The workspace is open for counting, in its normal mode.
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QVERIFY(frmPrincipal->AtualizaItensServidor());
    QVERIFY(!frmPrincipal->PermiteInserirProdutos());
    QCOMPARE(frmPrincipal->SentidoAlteracaoQtde(), saItemToVar);
    QVERIFY(itens->FieldByName("codigo")->ReadOnly());
    QVERIFY(itens->FieldByName("nome")->ReadOnly());
    QVERIFY(!itens->ControlsDisabled());
    QCOMPARE(frmPrincipal->dsItens->rowCount(), int(esperados.size()));
    QCOMPARE(frmPrincipal->lblContagem->text(), QString("05/03/2024"));
    QCOMPARE(frmPrincipal->lblQtde->text(), "Total de itens: " + FormatFloat("###,##0", double(esperados.size())));
    // Nothing was sent back while loading.
    QVERIFY(S->Requisicoes("atualizaitemcontagem").isEmpty());
}

void TestCargaEdicao::paginaCheiaPedeOutra()
{
    // A count of exactly 1000 items: the full page asks for the next one, which comes back empty.
    Prepara(1000);
    S->LimpaRequisicoes();
    Carrega();
    const auto paginas = S->Requisicoes("retornacontagempordata");
    QCOMPARE(paginas.size(), 2);
    QVERIFY(paginas[1].Alvo.endsWith("&registroinicial=1000"));
}

void TestCargaEdicao::digitarEnviaItem_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("buscaNasVariacoes");
    QTest::newRow("7") << "7" << 7.0 << false;
    QTest::newRow("regional decimal") << "2,5" << 2.5 << false;
    QTest::newRow("zero") << "0" << 0.0 << false;
    // A search left in the variation window must not stop the item's own line from being sent.
    QTest::newRow("variation search in force") << "3" << 3.0 << true;
}

void TestCargaEdicao::digitarEnviaItem()
{
    QFETCH(QString, digitado);
    QFETCH(double, valor);
    QFETCH(bool, buscaNasVariacoes);
    Prepara(60);
    Carrega();
    frmPrincipal->show();
    TMemTable* itens = frmPrincipal->cdsItens;
    const int linha = PrimeiraLinha(false);
    QVERIFY(linha >= 0);
    itens->SetRecNo(linha + 1);
    const qint64 codigo = itens->FieldByName("codigo")->AsInteger();
    const double custo = itens->FieldByName("custounitario")->AsFloat();
    const QVariant totalAntes = itens->AggregateByName("totalinventario")->Value();
    const int varlin = frmPrincipal->cdsVariacao->FieldByName("varlin")->AsInteger();
    const int varcol = frmPrincipal->cdsVariacao->FieldByName("varcol")->AsInteger();
    if (buscaNasVariacoes) {
        frmPrincipal->cdsVariacao->SetFilter("deslinha like '%AZUL%'");
        frmPrincipal->cdsVariacao->SetFiltered(true);
    }
    S->LimpaRequisicoes();
    QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, linha, frmPrincipal->dsItens->ColumnOfField("quantidade"), digitado));
    QCOMPARE(itens->State(), TTableState::Edit);
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    QCOMPARE(itens->State(), TTableState::Browse);
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    const auto puts = S->Requisicoes("atualizaitemcontagem");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts[0].Metodo, QString("PUT"));
    const QString D = kDataHora;
    const QString esperado = "{ \"datahoracontagem\": \"" + D + "\",\"custototal\": " + NumeroJSON(totalAntes.toDouble())
        + ", \"itens\":[ {\"datahoracontagem\": \"" + D + "\",\"codigo\": " + QString::number(codigo) + ",\"custounitario\": "
        + NumeroJSON(custo) + ",\"variacao\": [ {\"variacaolinha\": " + QString::number(varlin) + ", \"variacaocoluna\": "
        + QString::number(varcol) + ", \"quantidade\": " + NumeroJSON(valor) + "}]}]}";
    QCOMPARE(QString::fromUtf8(puts[0].Corpo), esperado);
    // Stored locally and on the server.
    QVERIFY(itens->Locate("codigo", codigo));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), valor);
    QCOMPARE(itens->FieldByName("custototal")->AsFloat(), valor * custo);
    const QJsonArray guardado = S->Contagens(12345678, 1, codigo);
    QVERIFY2(QJsonDocument(guardado).toJson().contains(NumeroJSON(valor).toUtf8()), QJsonDocument(guardado).toJson());
    QCOMPARE(frmPrincipal->cdsVariacao->Filtered(), buscaNasVariacoes);
}

void TestCargaEdicao::itemComGradeNaJanelaDeVariacoes_data()
{
    QTest::addColumn<bool>("pesquisa");
    QTest::newRow("every line shown") << false;
    // A search in the variation window hides lines from the window, never from the item: its
    // quantity and its update are those of all its lines.
    QTest::newRow("a variation search in force") << true;
}

void TestCargaEdicao::itemComGradeNaJanelaDeVariacoes()
{
    QFETCH(bool, pesquisa);
    Prepara(60);
    Carrega();
    frmPrincipal->show();
    TMemTable* itens = frmPrincipal->cdsItens;
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    const int linha = PrimeiraLinha(true);
    QVERIFY(linha >= 0);
    const int colQtde = frmPrincipal->dsItens->ColumnOfField("quantidade");
    frmPrincipal->DBGrid1->setFocus();
    frmPrincipal->DBGrid1->setCurrentIndex(frmPrincipal->dsItens->index(linha, colQtde));
    QCOMPARE(itens->RecNo(), linha + 1);
    QVERIFY(itens->FieldByName("quantidade")->ReadOnly());
    QVERIFY(frmPrincipal->dsItens->Column(colQtde).EllipsisButton);
    const int todas = variacao->RecordCount();
    QCOMPARE(todas, 6);
    // What the hidden lines hold stays theirs.
    double ocultas = 0;
    if (pesquisa) {
        const QString primeira = variacao->FieldByName("deslinha")->AsString();
        variacao->SetFilter("deslinha = '" + primeira + "'");
        variacao->SetFiltered(true);
        QVERIFY(variacao->RecordCount() < todas);
        for (int r : variacao->MasterRangeRows())
            if (variacao->FieldByName("deslinha")->StringAt(r) != primeira)
                ocultas += variacao->FieldByName("quantidade")->FloatAt(r);
    }
    const int nLinhas = variacao->RecordCount();
    S->LimpaRequisicoes();
    bool digitou = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(frmVariacoes->isVisible());
        for (int l = 0; l < nLinhas; ++l)
            QVERIFY(DigitaNaGrade(frmVariacoes->DBGrid1, l, 2, QString::number(l + 1)));
        digitou = true;
        // The window sees Esc first: it stores the line being edited and closes.
        QTest::keyClick(frmVariacoes->DBGrid1, Qt::Key_Escape);
    });
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(digitou);
    QVERIFY(!frmVariacoes->isVisible());
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    // One request, for the item, with all its lines; the lines alone sent nothing.
    const auto puts = S->Requisicoes("atualizaitemcontagem");
    QCOMPARE(puts.size(), 1);
    const QString corpo = QString::fromUtf8(puts[0].Corpo);
    for (int l = 1; l <= nLinhas; ++l)
        QVERIFY2(corpo.contains(QString("\"quantidade\": %1}").arg(l)), qPrintable(corpo));
    QCOMPARE(corpo.count("variacaolinha"), todas);
    const double digitadas = nLinhas * (nLinhas + 1) / 2.0;
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), digitadas + ocultas);
    QVERIFY(itens->FieldByName("quantidade")->ReadOnly());
    QCOMPARE(frmPrincipal->SentidoAlteracaoQtde(), saItemToVar);
    // The server holds the same sum.
    QCOMPARE(LinhasNoServidor(S->Contagens(12345678, 1, itens->FieldByName("codigo")->AsInteger())), digitadas + ocultas);
}

void TestCargaEdicao::itemSemLinhasFicaDeFora()
{
    // An item that comes with no variation line could never be saved: the load leaves it out and
    // names it; the rest of the count is there to count.
    Prepara(60);
    frmPrincipal->CarregaDadosEmpresa();
    const QString aberta = frmPrincipal->getContagemAberta();
    const QByteArray pagina = R"({"datahoracontagem":"05/03/2024 14:30:00","itens":[)"
        R"({"obrigaserial":false,"obrigalote":false,"codigo":7,"nomeitem":"CANETA AZUL ","custounitario":1.5,)"
        R"("obrigagrade":false,"barraprincipal":"789","variacao":[]},)"
        R"({"obrigaserial":false,"obrigalote":false,"codigo":8,"nomeitem":"LAPIS","custounitario":1,)"
        R"("obrigagrade":false,"barraprincipal":"790","variacao":[{"variacaolinha":0,"desvarlinha":"",)"
        R"("variacaocoluna":0,"desvarcoluna":"","quantidade":3}]}]})";
    S->Falha({{"tipo", "status"}, {"status", 200}, {"corpo", QString::fromUtf8(pagina)}, {"caminho", "retornacontagempordata"}});
    frmPrincipal->CarregaContagem(aberta);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Tipo, TDialogoRegistrado::Alerta);
    QCOMPARE(SeamDialogos::Registro().first().Texto,
        QString("O item 7 - CANETA AZUL veio do servidor sem nenhuma linha de variação e ficou fora da contagem."));
    QCOMPARE(SeamDialogos::Registro().first().TipoMSG, mtWarning);
    QVERIFY(!SeamDialogos::Registro().first().Tempo);
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 1);
    QVERIFY(!frmPrincipal->cdsItens->Locate("codigo", 7));
    QVERIFY(frmPrincipal->cdsItens->Locate("codigo", 8));
    QCOMPARE(frmPrincipal->lblQtde->text(), QString("Total de itens: 1"));
}

void TestCargaEdicao::atualizacaoRecusadaMantemEdicao()
{
    Prepara(60);
    Carrega();
    frmPrincipal->show();
    TMemTable* itens = frmPrincipal->cdsItens;
    const int linha = PrimeiraLinha(false);
    QVERIFY(linha >= 0);
    S->Falha({{"tipo", "status"}, {"status", 400}, {"caminho", "atualizaitemcontagem"},
        {"corpo", R"([{"mensagemusuario":"Contagem encerrada","mensagemdesenvolvedor":"x"}])"}});
    QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, linha, frmPrincipal->dsItens->ColumnOfField("quantidade"), "5"));
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    QTRY_COMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto, QString("Contagem encerrada"));
    QCOMPARE(itens->State(), TTableState::Edit);
    QCOMPARE(itens->RecNo(), linha + 1);
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 5.0);
    QTRY_COMPARE(frmPrincipal->DBGrid1->currentIndex().row(), linha);
    // Leaving the row again retries; now the server takes it.
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    QCOMPARE(itens->State(), TTableState::Browse);
    QCOMPARE(S->Requisicoes("atualizaitemcontagem").size(), 2);
}

void TestCargaEdicao::cargaQueFalhaVoltaAoNormal_data()
{
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("connection dropped on the second page")
        << QJsonObject{{"tipo", "queda"}, {"vezes", 2}, {"caminho", "registroinicial=1000"}} << MsgSemConexao;
    QTest::newRow("page that is not JSON")
        << QJsonObject{{"tipo", "naojson"}, {"caminho", "registroinicial=1000"}} << "Resposta inválida do servidor";
    QTest::newRow("empty page answer") << QJsonObject{{"tipo", "vazio"}, {"caminho", "registroinicial=0"}} << "Resposta inválida do servidor";
}

void TestCargaEdicao::cargaQueFalhaVoltaAoNormal()
{
    QFETCH(QJsonObject, falha);
    QFETCH(QString, mensagem);
    Prepara(1500);
    frmPrincipal->CarregaDadosEmpresa();
    const QString aberta = frmPrincipal->getContagemAberta();
    S->Falha(falha);
    try {
        frmPrincipal->CarregaContagem(aberta);
        QFAIL("the load did not fail");
    } catch (const EZelvo& e) {
        QVERIFY2(e.Mensagem().startsWith(mensagem), qPrintable(e.Mensagem()));
    }
    // No partly loaded count is left to count or close; the workspace is in its normal mode.
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QVERIFY(!frmPrincipal->AtualizaItensServidor());
    QVERIFY(!frmPrincipal->PermiteInserirProdutos());
    QCOMPARE(frmPrincipal->SentidoAlteracaoQtde(), saItemToVar);
    QVERIFY(frmPrincipal->cdsItens->FieldByName("codigo")->ReadOnly());
    QVERIFY(frmPrincipal->cdsItens->FieldByName("nome")->ReadOnly());
    QVERIFY(!frmPrincipal->cdsItens->ControlsDisabled());
    QVERIFY(!frmPrincipal->cdsVariacao->ControlsDisabled());
    QCOMPARE(frmPrincipal->dsItens->rowCount(), 0);
    // And the next load works.
    frmPrincipal->CarregaContagem(aberta);
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QVERIFY(frmPrincipal->cdsItens->RecordCount() > 1000);
}

void TestCargaEdicao::trocaDeFilialRecarrega()
{
    Prepara(60);
    Carrega();
    const int antes = frmPrincipal->cdsItens->RecordCount();
    QVERIFY(antes > 0);
    // Picks a branch line in the real window and connects.
    // The window loads its lists from the server while it opens, so the test waits without
    // blocking (a blocking wait would sit on top of the window's own wait for the answers).
    auto troca = [&](int linhaFilial) {
        QTimer espera;
        espera.setInterval(20);
        QObject::connect(&espera, &QTimer::timeout, [&espera, linhaFilial] {
            if (!FrmTrocarFilial->isVisible() || FrmTrocarFilial->ComboBoxFilial->count() <= linhaFilial)
                return;
            espera.stop();
            FrmTrocarFilial->ComboBoxFilial->setCurrentIndex(linhaFilial);
            QTest::mouseClick(FrmTrocarFilial->PNGButton5, Qt::LeftButton);
        });
        espera.start();
        frmPrincipal->PNGButton4Click();
    };
    // A quantity typed and not yet saved is saved before the switch, with the token of the branch
    // it was typed for; the tables emptied after it drop nothing.
    frmPrincipal->show();
    const int linha = PrimeiraLinha(false);
    QVERIFY(linha >= 0);
    frmPrincipal->DBGrid1->setFocus();
    frmPrincipal->DBGrid1->setCurrentIndex(frmPrincipal->dsItens->index(linha, frmPrincipal->dsItens->ColumnOfField("quantidade")));
    const qint64 codigo = frmPrincipal->cdsItens->FieldByName("codigo")->AsInteger();
    QTest::keyClicks(frmPrincipal->DBGrid1, "4");
    QTest::keyClicks(frmPrincipal->DBGrid1->viewport()->findChild<QLineEdit*>(), "21");
    const QString tokenFilial1 = frmPrincipal->Filial->token();
    S->LimpaRequisicoes();
    troca(1); // branch 2: no open count there
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    const auto requisicoes = S->Requisicoes();
    QVERIFY(!requisicoes.isEmpty());
    QVERIFY2(requisicoes.first().Alvo.endsWith("produtos/atualizaitemcontagem"), qPrintable(requisicoes.first().Alvo));
    QVERIFY(requisicoes.first().Cabecalhos.contains("Authorization: " + tokenFilial1));
    QVERIFY(QString::fromUtf8(requisicoes.first().Corpo).contains("\"quantidade\": 421}"));
    QVERIFY(QJsonDocument(S->Contagens(12345678, 1, codigo)).toJson().contains("421"));
    QCOMPARE(frmPrincipal->Filial->codfil(), 2);
    QCOMPARE(frmPrincipal->Label6->text(), QString("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA"));
    QCOMPARE(S->Requisicoes("conectarfilial").size(), 1);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
    // No count is shown: the old branch's count under the new branch's token could be closed there.
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QVERIFY(frmPrincipal->lblContagem->text().isEmpty());
    QVERIFY(frmPrincipal->lblQtde->text().isEmpty());
    QVERIFY(!frmPrincipal->pnlEncerra->isVisibleTo(frmPrincipal));
    QVERIFY(frmPrincipal->pnlNova->isVisibleTo(frmPrincipal) && frmPrincipal->pnlListar->isVisibleTo(frmPrincipal));
    // Back to branch 1: its open count is loaded again.
    troca(0);
    QCOMPARE(frmPrincipal->Filial->codfil(), 1);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), antes);
    // The same company and branch again: the company data is reloaded, the count is not.
    S->LimpaRequisicoes();
    troca(0);
    QVERIFY(!S->Requisicoes("configuracoes").isEmpty());
    QVERIFY(S->Requisicoes("retornacontagempordata").isEmpty());
}

ZELVO_TEST_MAIN(TestCargaEdicao)
void TestCargaEdicao::itemComGradeNaTabela()
{
    // The stand-in's grid: sizes P, M, G by colours AZUL, PRETO.
    Prepara(60);
    Carrega();
    frmPrincipal->show();
    frmVariacoes->DefineVisao(TVisaoVariacoes::Tabela, false);
    TMemTable* itens = frmPrincipal->cdsItens;
    const int linha = PrimeiraLinha(true);
    QVERIFY(linha >= 0);
    frmPrincipal->DBGrid1->setFocus();
    frmPrincipal->DBGrid1->setCurrentIndex(
        frmPrincipal->dsItens->index(linha, frmPrincipal->dsItens->ColumnOfField("quantidade")));
    const QString barras = itens->FieldByName("barras")->AsString();
    S->LimpaRequisicoes();
    bool digitou = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(frmVariacoes->isVisible() && frmVariacoes->grdMatriz->hasFocus());
        QCOMPARE(frmVariacoes->FModeloMatriz->rowCount(), 4);
        QCOMPARE(frmVariacoes->FModeloMatriz->columnCount(), 3);
        // Typed from the first cell, Enter after each: P AZUL, P PRETO, M AZUL... in turn.
        for (int q = 1; q <= 6; ++q) {
            QTest::keyClicks(QApplication::focusWidget(), QString::number(q));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // G PRETO is still current: the item's own bar code counts one more there.
        QTest::keyClicks(QApplication::focusWidget(), barras);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(frmVariacoes->FModeloMatriz->index(3, 2).data().toString(), QString("22"));
        digitou = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(digitou);
    QVERIFY(!frmVariacoes->isVisible());
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    // One request for the item, every line in it; the cells alone sent nothing.
    const auto puts = S->Requisicoes("atualizaitemcontagem");
    QCOMPARE(puts.size(), 1);
    const QString corpo = QString::fromUtf8(puts[0].Corpo);
    QCOMPARE(corpo.count("variacaolinha"), 6);
    for (int q : {1, 2, 3, 4, 5, 7})
        QVERIFY2(corpo.contains(QString("\"quantidade\": %1}").arg(q)), qPrintable(corpo));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 22.0);
    QCOMPARE(LinhasNoServidor(S->Contagens(12345678, 1, itens->FieldByName("codigo")->AsInteger())), 22.0);
}


void TestCargaEdicao::zerarQuantidades_data()
{
    QTest::addColumn<int>("itens");
    QTest::addColumn<int>("recusada"); // the save the server refuses, from 1; 0: none
    QTest::addColumn<QString>("total"); // items without a grid, as the wait window writes them
    QTest::newRow("all saved, thousands in the progress") << 1320 << 0 << "1.011";
    QTest::newRow("the third save refused") << 40 << 3 << "28";
}

void TestCargaEdicao::zerarQuantidades()
{
    QFETCH(int, itens);
    QFETCH(int, recusada);
    QFETCH(QString, total);
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
    Prepara(itens);
    Carrega();
    frmPrincipal->show();
    TMemTable* t = frmPrincipal->cdsItens;
    // Sorted by name: the command goes in code order all the same.
    frmPrincipal->DBGrid1TitleClick(frmPrincipal->dsItens->ColumnOfField("nome"));
    QMap<qint64, double> antes;
    QList<qint64> semGrade;
    for (int i = 0; i < t->RecordCount(); ++i) {
        const int r = t->RowAt(i);
        const qint64 codigo = t->FieldByName("codigo")->IntegerAt(r);
        antes[codigo] = t->FieldByName("quantidade")->FloatAt(r);
        if (!t->FieldByName("obrigagrade")->ValueAt(r).toBool())
            semGrade << codigo;
    }
    std::sort(semGrade.begin(), semGrade.end());
    QCOMPARE(QString::number(semGrade.size()), QString(total).remove(u'.'));
    S->LimpaRequisicoes();
    if (recusada > 0) {
        S->Falhas({QJsonObject{{"tipo", "atraso"}, {"ms", 0}, {"caminho", "atualizaitemcontagem"}, {"vezes", recusada - 1}},
            QJsonObject{{"tipo", "status"}, {"status", 400}, {"caminho", "atualizaitemcontagem"},
                {"corpo", R"([{"mensagemusuario":"Item bloqueado","mensagemdesenvolvedor":"x"}])"}}});
    }

    // The wait window's text, each time it changes, as seen while the saves wait for their answers.
    QStringList textos;
    bool gradeLigada = false; // the item grid followed the walk while a save waited
    QTimer olho;
    olho.setInterval(0);
    connect(&olho, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TFrmAguarde*>(w); a && a->isVisible() && (textos.isEmpty() || textos.last() != a->Texto()))
                textos << a->Texto();
        gradeLigada = gradeLigada || (textos.size() > 1 && !t->ControlsDisabled());
    });
    olho.start();
    SeamDialogos::EnfileiraResposta(true);
    QString erro;
    try {
        frmPrincipal->ZerarQuantidadesClick();
    } catch (const std::exception& e) {
        erro = MensagemDe(e);
    }
    olho.stop();

    const int salvos = recusada > 0 ? recusada : int(semGrade.size());
    // From 0 when the window comes up, then the save under way.
    QStringList esperados;
    for (int k = 0; k <= salvos; ++k)
        esperados << QStringLiteral("Zerando quantidades... %1/%2").arg(FormatFloat("###,##0", k), total);
    QCOMPARE(textos, esperados);
    QVERIFY(!gradeLigada);
    QVERIFY(!t->ControlsDisabled());
    QVERIFY(!frmPrincipal->cdsVariacao->ControlsDisabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmAguarde*>(w) || !w->isVisible());
    QCOMPARE(erro, recusada > 0 ? QString("Item bloqueado") : QString());

    // One update per item without a grid, in code order, each with the item's lines at zero; the
    // refused one ends the command.
    const QList<TServidorTeste::TRequisicao> enviadas = S->Requisicoes("atualizaitemcontagem");
    QCOMPARE(enviadas.size(), salvos);
    for (int k = 0; k < salvos; ++k) {
        const QJsonObject item = QJsonDocument::fromJson(enviadas[k].Corpo).object().value("itens").toArray().at(0).toObject();
        QCOMPARE(qint64(item.value("codigo").toDouble()), semGrade[k]);
        const QJsonArray linhas = item.value("variacao").toArray();
        QCOMPARE(linhas.size(), 1);
        QCOMPARE(linhas[0].toObject().value("quantidade").toDouble(), 0.0);
    }
    // The rows before the refused one are zeroed; it stays in editing with its zero, the current
    // row; the rest and the items with a grid keep their quantities.
    if (recusada > 0) {
        QCOMPARE(t->State(), TTableState::Edit);
        QCOMPARE(t->FieldByName("codigo")->AsInteger(), semGrade[recusada - 1]);
        QCOMPARE(t->FieldByName("quantidade")->AsFloat(), 0.0);
        QCOMPARE(frmPrincipal->DBGrid1->currentIndex().row(), t->RecNo() - 1);
        t->Cancel();
    } else {
        QCOMPARE(t->State(), TTableState::Browse);
    }
    for (auto [codigo, quantidade] : antes.asKeyValueRange()) {
        const int i = int(semGrade.indexOf(codigo));
        const double esperada = i >= 0 && i < salvos - (recusada > 0 ? 1 : 0) ? 0.0 : quantidade;
        QVERIFY(t->Locate("codigo", codigo));
        QCOMPARE(t->FieldByName("quantidade")->AsFloat(), esperada);
    }
}

#include "test_CargaEdicao.moc"
