// labels: gui
// What the user types in the program's grids lands in the cell they see, or nowhere: keys on a
// cell that cannot be edited, the current column across searches, sorts and saves that move the
// row, a text that does not read, a quantity that looks like a slip (asked about first), a value
// typed and not yet saved when the program ends, and what the item grid shows of long values.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "common/URegional.h"
#include "common/USom.h"
#include "count/UListaContagens.h"
#include "count/UPrincipal.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "ui/UPergunta.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <numeric>

namespace {

struct TItem {
    int Codigo;
    QString Nome;
    QList<double> Linhas; // one line: no grid
};

// In natural order: 10, 20 (a grid of two lines), 30, 40, 50.
const QList<TItem> kItens{{10, "ARROZ", {5}}, {20, "CAMISETA", {4, 6}}, {30, "FEIJÃO", {1}}, {40, "LEITE", {12}},
    {50, "ÓLEO", {3}}};

int Coluna(const QString& campo) { return frmPrincipal->dsItens->ColumnOfField(campo); }

} // namespace

class TestEntradaGrades : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void teclaEmCelulaSomenteLeitura_data();
    void teclaEmCelulaSomenteLeitura();
    void colunaDoUsuarioFica_data();
    void colunaDoUsuarioFica();
    void textoInvalidoFicaNaCelula_data();
    void textoInvalidoFicaNaCelula();
    void quantidadeSuspeitaPergunta_data();
    void quantidadeSuspeitaPergunta();
    void quantidadeSuspeitaNaJanelaDePergunta();
    void valorPendenteAoFechar_data();
    void valorPendenteAoFechar();
    void valoresLongosAparecem();

private:
    int FSalvos = 0;
    QList<QList<TTom>> FTons;
    QMap<int, double> Quantidades();
    int CodigoAtual() { return frmPrincipal->cdsItens->FieldByName("codigo")->AsInteger(); }
    TDataGrid* Grade() { return frmPrincipal->DBGrid1; }
    void Vai(int linha, const QString& campo);
    // Runs acao inside the variation window opened for the current item.
    void NaJanelaDeVariacoes(const std::function<void()>& acao);
};

void TestEntradaGrades::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    FTons.clear();
    DefineSaidaSom([this](const QList<TTom>& tons) { FTons << tons; });
    // No server answers here: a request sent by mistake fails at once.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZelvoPDV"))
        .setValue(QStringLiteral("URLBase"), QStringLiteral("https://127.0.0.1:9/servidor/"));
    ReiniciaTransporte();
    CriaJanelas();
    // These cases type into the list of lines; the table of sizes and colours has its own.
    frmVariacoes->DefineVisao(TVisaoVariacoes::Lista, false);
    TMemTable* t = frmPrincipal->cdsItens;
    TMemTable* v = frmPrincipal->cdsVariacao;
    frmPrincipal->SetPermiteInserirProdutos(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saVarToItem);
    t->FieldByName("codigo")->SetReadOnly(false);
    t->FieldByName("nome")->SetReadOnly(false);
    for (const TItem& i : kItens) {
        t->Append();
        t->FieldByName("codigo")->SetAsInteger(i.Codigo);
        t->FieldByName("nome")->SetAsString(i.Nome);
        t->FieldByName("barras")->SetAsString(QString("789100000%1").arg(i.Codigo));
        t->FieldByName("custounitario")->SetAsFloat(2);
        t->FieldByName("obrigagrade")->SetAsBoolean(i.Linhas.size() > 1);
        t->Post();
        for (int l = 0; l < i.Linhas.size(); ++l) {
            v->Append();
            v->FieldByName("codite")->SetAsInteger(i.Codigo);
            v->FieldByName("varlin")->SetAsInteger(l + 1);
            v->FieldByName("deslinha")->SetAsString(l == 0 ? "P" : "M");
            v->FieldByName("descoluna")->SetAsString(l == 0 ? "AZUL" : "PRETO");
            v->FieldByName("quantidade")->SetAsFloat(i.Linhas[l]);
            v->Post();
        }
        t->Edit();
        t->FieldByName("quantidade")->SetAsFloat(std::accumulate(i.Linhas.begin(), i.Linhas.end(), 0.0));
        t->Post();
    }
    t->FieldByName("codigo")->SetReadOnly(true);
    t->FieldByName("nome")->SetReadOnly(true);
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    frmPrincipal->SetPermiteInserirProdutos(false);
    t->First();
    // Every item save counts (with a count open it would be sent).
    FSalvos = 0;
    auto salvar = t->BeforePost;
    t->BeforePost = [this, salvar](TMemTable& tabela) {
        ++FSalvos;
        salvar(tabela);
    };
    frmPrincipal->show();
    QApplication::setActiveWindow(frmPrincipal);
    Grade()->setFocus();
}

void TestEntradaGrades::cleanup()
{
    DestroiJanelas();
    DefineSaidaSom(nullptr);
    SeamDialogos::Desativa();
    ReiniciaTransporte();
}

QMap<int, double> TestEntradaGrades::Quantidades()
{
    QMap<int, double> q;
    TMemTable* t = frmPrincipal->cdsItens;
    for (int r = 0; r < t->RecordCount(); ++r)
        q[int(t->FieldByName("codigo")->IntegerAt(t->RowAt(r)))] = t->FieldByName("quantidade")->FloatAt(t->RowAt(r));
    return q;
}

void TestEntradaGrades::Vai(int linha, const QString& campo)
{
    Grade()->setFocus();
    Grade()->setCurrentIndex(frmPrincipal->dsItens->index(linha, Coluna(campo)));
}

void TestEntradaGrades::NaJanelaDeVariacoes(const std::function<void()>& acao)
{
    bool feito = false;
    QTimer espera;
    espera.setInterval(10);
    connect(&espera, &QTimer::timeout, this, [&] {
        if (!frmVariacoes->isVisible() || feito)
            return;
        feito = true;
        espera.stop();
        acao();
        frmVariacoes->close();
    });
    espera.start();
    frmPrincipal->DBGrid1EditButtonClick();
    QVERIFY(feito);
}

// --- keys typed on a cell that cannot be edited ----------------------------------------------------

void TestEntradaGrades::teclaEmCelulaSomenteLeitura_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("teclas");
    // Qt's type-ahead would find the next row whose text starts with the key typed and make it
    // current, and the rest of the keys would then count that item.
    QTest::newRow("items: quantity of an item with a grid") << "itens" << 1 << "quantidade" << "1,5";
    QTest::newRow("items: code") << "itens" << 0 << "codigo" << "30";
    QTest::newRow("items: name") << "itens" << 0 << "nome" << "LEITE";
    QTest::newRow("items: bar code") << "itens" << 2 << "barras" << "789";
    QTest::newRow("items: total cost") << "itens" << 3 << "custototal" << "6";
    QTest::newRow("variation lines: line") << "variacoes" << 0 << "deslinha" << "M";
    QTest::newRow("variation lines: column") << "variacoes" << 0 << "descoluna" << "PRETO";
    QTest::newRow("list of counts: date") << "lista" << 0 << "data" << "0";
    QTest::newRow("list of counts: value") << "lista" << 0 << "valor" << "R";
}

void TestEntradaGrades::teclaEmCelulaSomenteLeitura()
{
    QFETCH(QString, grade);
    QFETCH(int, linha);
    QFETCH(QString, campo);
    QFETCH(QString, teclas);
    const QMap<int, double> antes = Quantidades();
    // Types on the grid's cell and checks that nothing moved, opened or was stored.
    const auto digita = [&](TDataGrid* g, TMemTable* t) {
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(linha, g->Model()->ColumnOfField(campo)));
        QCOMPARE(t->RecNo(), linha + 1);
        QTest::keyClicks(g, teclas);
        QCOMPARE(t->RecNo(), linha + 1);
        QCOMPARE(g->currentIndex().row(), linha);
        QVERIFY(!t->IsEditing());
        QVERIFY(!g->EditorAberto());
        // One short tone for the burst of keys.
        QCOMPARE(FTons.size(), 1);
        // And the next key the user meant goes where it always did.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(t->RecNo(), linha + 2);
        QVERIFY(!t->IsEditing());
    };
    if (grade == u"itens") {
        digita(Grade(), frmPrincipal->cdsItens);
    } else if (grade == u"variacoes") {
        frmPrincipal->cdsItens->Locate("codigo", 20);
        NaJanelaDeVariacoes([&] { digita(frmVariacoes->DBGrid1, frmPrincipal->cdsVariacao); });
        QCOMPARE(FSalvos, 1); // the window's own save on closing, with the lines unchanged
        FSalvos = 0;
        frmPrincipal->cdsItens->Locate("codigo", 20);
        QCOMPARE(frmPrincipal->cdsVariacao->AggregateByName("total")->Value().toDouble(), 10.0);
    } else {
        frmListaContagens->show();
        SeamDialogos::LimpaRegistro(); // the list could not be asked for: no server here
        TMemTable* lista = frmListaContagens->ClientDataSet1;
        for (int d = 1; d <= 3; ++d) {
            lista->Append();
            lista->FieldByName("data")->SetAsDateTime(QDateTime(QDate(2024, 3, d), QTime(14, 30)));
            lista->FieldByName("valor")->SetAsFloat(d * 100);
            lista->Post();
        }
        digita(frmListaContagens->DBGrid1, lista);
        lista->First();
        QCOMPARE(lista->FieldByName("data")->AsDateTime().date(), QDate(2024, 3, 1));
    }
    QCOMPARE(FSalvos, 0);
    QCOMPARE(Quantidades(), antes);
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
}

// --- the current column ---------------------------------------------------------------------------

void TestEntradaGrades::colunaDoUsuarioFica_data()
{
    QTest::addColumn<QString>("acao");
    QTest::newRow("F3 search") << "pesquisa";
    QTest::newRow("title click") << "titulo";
    QTest::newRow("save that moves the row in a sort by quantity") << "salva";
}

void TestEntradaGrades::colunaDoUsuarioFica()
{
    QFETCH(QString, acao);
    const int quantidade = Coluna("quantidade");
    if (acao == u"pesquisa") {
        // A search on the name, then the next search from the same column.
        Vai(0, "nome");
        SeamDialogos::EnfileiraTexto(QString("O"));
        QTest::keyClick(Grade(), Qt::Key_F3);
        QCOMPARE(frmPrincipal->FiltroDBGrid(), QString("nome like '%O%'"));
        QCOMPARE(Grade()->currentIndex().column(), Coluna("nome"));
        SeamDialogos::EnfileiraTexto(QString("EIT"));
        QTest::keyClick(Grade(), Qt::Key_F3);
        QCOMPARE(SeamDialogos::Registro().last().Texto, QString("Pesquisar nome|Digite o conteúdo"));
        QCOMPARE(frmPrincipal->FiltroDBGrid(), QString("nome like '%EIT%'"));
        QCOMPARE(CodigoAtual(), 40);
    } else if (acao == u"titulo") {
        Vai(2, "quantidade");
        const QHeaderView* titulos = Grade()->horizontalHeader();
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
            QPoint(titulos->sectionViewportPosition(Coluna("nome")) + 5, 5));
        QCOMPARE(frmPrincipal->cdsItens->IndexName(), QString("nome"));
        QCOMPARE(CodigoAtual(), 30);
    } else {
        // Sorted by quantity: 30 (1), 50 (3), 10 (5), 20 (10), 40 (12). 50 counted as 11 moves
        // between 20 and 40; the user's next row is the one shown below it, 10.
        frmPrincipal->DBGrid1TitleClick(quantidade);
        Vai(1, "quantidade");

        QCOMPARE(CodigoAtual(), 50);
        QVERIFY(DigitaNaGrade(Grade(), 1, quantidade, "11"));
        QTest::keyClick(Grade(), Qt::Key_Down);
        QCOMPARE(FSalvos, 1);
        QCOMPARE(CodigoAtual(), 10);
    }
    QCOMPARE(Grade()->currentIndex().column(), acao == u"pesquisa" ? Coluna("nome") : quantidade);
    QCOMPARE(Grade()->currentIndex().row(), frmPrincipal->cdsItens->RecNo() - 1);
    if (acao == u"pesquisa")
        return;
    // The next quantity typed goes to the item on screen, in its quantity.
    const int item = CodigoAtual();
    const int salvos = FSalvos;
    QTest::keyClicks(Grade(), "7");
    auto* editor = Grade()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClick(Grade(), Qt::Key_Up);
    QCOMPARE(FSalvos, salvos + 1);
    QCOMPARE(Quantidades().value(item), 7.0);
}

// --- a text that does not read ----------------------------------------------------------------------

void TestEntradaGrades::textoInvalidoFicaNaCelula_data()
{
    QTest::addColumn<QString>("saida");
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Down") << "baixo";
    QTest::newRow("Tab") << "tab";
    QTest::newRow("click on another row") << "clique";
    QTest::newRow("F3") << "f3";
    QTest::newRow("a command of the window") << "comando";
}

void TestEntradaGrades::textoInvalidoFicaNaCelula()
{
    QFETCH(QString, saida);
    const QMap<int, double> antes = Quantidades();
    Vai(2, "quantidade");
    QTest::keyClicks(Grade(), "1");
    QPointer<QLineEdit> editor = Grade()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, ".5x");
    if (saida == u"enter")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (saida == u"baixo")
        QTest::keyClick(editor, Qt::Key_Down);
    else if (saida == u"tab")
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (saida == u"clique")
        QTest::mouseClick(Grade()->viewport(), Qt::LeftButton, {},
            Grade()->visualRect(frmPrincipal->dsItens->index(4, Coluna("nome"))).center());
    else if (saida == u"f3")
        QTest::keyClick(editor, Qt::Key_F3);
    else
        frmPrincipal->ExportarparaCSV1->trigger();
    QTRY_COMPARE(SeamDialogos::Registro().size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(SeamDialogos::Registro().first().Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(SeamDialogos::Registro().first().Texto, QString("'1.5x' não é um valor numérico válido"));
    // The text stays in its cell, in edit, for the user to correct; nothing moved or was stored.
    QVERIFY(editor);
    QCOMPARE(Grade()->EditorAberto(), editor.data());
    QCOMPARE(editor->text(), QString("1.5x"));
    QCOMPARE(Grade()->currentIndex(), frmPrincipal->dsItens->index(2, Coluna("quantidade")));
    QCOMPARE(CodigoAtual(), 30);
    QCOMPARE(FSalvos, 0);
    QCOMPARE(Quantidades(), antes);
    QVERIFY(frmPrincipal->FiltroDBGrid().isEmpty());
    // Corrected, it is stored in that item.
    editor->selectAll();
    QTest::keyClicks(editor, "1,5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClick(Grade(), Qt::Key_Down);
    QCOMPARE(FSalvos, 1);
    QCOMPARE(Quantidades().value(30), 1.5);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
}

// --- a quantity that looks like a slip ----------------------------------------------------------------

void TestEntradaGrades::quantidadeSuspeitaPergunta_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("pergunta"); // empty: none is asked
    QTest::addColumn<bool>("sim");
    const QString alta = "Quantidade muito alta (%1). Confirmar?";
    const QString negativa = "Quantidade negativa (%1). Confirmar?";
    QTest::newRow("items: eight digits, Não") << "itens" << "quantidade" << "12345678" << "enter"
                                              << alta.arg("12.345.678") << false;
    QTest::newRow("items: seven digits") << "itens" << "quantidade" << "1234567" << "enter" << "" << false;
    QTest::newRow("items: seven digits and decimals") << "itens" << "quantidade" << "9999999,999" << "enter" << ""
                                                      << false;
    QTest::newRow("items: bar code, Sim") << "itens" << "quantidade" << "7890000000062" << "enter"
                                          << alta.arg("7.890.000.000.062") << true;
    QTest::newRow("items: decimals shown, Down, Não") << "itens" << "quantidade" << "12345678,25" << "baixo"
                                                      << alta.arg("12.345.678,25") << false;
    QTest::newRow("items: negative, Não") << "itens" << "quantidade" << "-3" << "enter" << negativa.arg("-3") << false;
    QTest::newRow("items: negative, Sim") << "itens" << "quantidade" << "-3" << "enter" << negativa.arg("-3") << true;
    QTest::newRow("items: negative, a command of the window, Não")
        << "itens" << "quantidade" << "-1234,5" << "comando" << negativa.arg("-1.234,5") << false;
    QTest::newRow("items: eight digits, a command of the window, Sim")
        << "itens" << "quantidade" << "20000000" << "comando" << alta.arg("20.000.000") << true;
    QTest::newRow("items: unit cost of eight digits") << "itens" << "custounitario" << "12345678" << "enter" << ""
                                                      << false;
    QTest::newRow("variation lines: eight digits, Sim") << "variacoes" << "quantidade" << "12345678" << "enter"
                                                        << alta.arg("12.345.678") << true;
    QTest::newRow("variation lines: negative, Não") << "variacoes" << "quantidade" << "-2" << "enter"
                                                    << negativa.arg("-2") << false;
}

void TestEntradaGrades::quantidadeSuspeitaPergunta()
{
    QFETCH(QString, grade);
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, saida);
    QFETCH(QString, pergunta);
    QFETCH(bool, sim);
    const bool itens = grade == u"itens";
    const QMap<int, double> antes = Quantidades();
    const double valor = StrToFloat(texto);
    const auto perguntas = [] {
        QStringList textos;
        for (const TDialogoRegistrado& d : SeamDialogos::Registro())
            if (d.Tipo == TDialogoRegistrado::Pergunta)
                textos << d.Texto;
        return textos;
    };
    // Types in the first line of the grid, leaves the cell as the row says, and checks where the text
    // went: nowhere while the question is unanswered or answered "Não", into the row otherwise.
    const auto digita = [&](TDataGrid* g, TMemTable* t) {
        const int coluna = g->Model()->ColumnOfField(campo);
        const QModelIndex celula = g->Model()->index(0, coluna);
        g->setFocus();
        g->setCurrentIndex(celula);
        const double guardado = t->FieldByName(campo)->AsFloat();
        QTest::keyClicks(g, texto.left(1));
        QPointer<QLineEdit> editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, texto.mid(1));
        SeamDialogos::EnfileiraResposta(sim);
        if (saida == u"enter")
            QTest::keyClick(editor, Qt::Key_Return);
        else if (saida == u"baixo")
            QTest::keyClick(editor, Qt::Key_Down);
        else
            frmPrincipal->ExportarparaCSV1->trigger();
        if (pergunta.isEmpty()) {
            QCoreApplication::processEvents();
            QVERIFY2(perguntas().isEmpty(), qPrintable(perguntas().value(0)));
        } else {
            QTRY_COMPARE(perguntas(), QStringList{pergunta});
            QCoreApplication::processEvents();
        }
        // No other message: an answer is not an error.
        for (const TDialogoRegistrado& d : SeamDialogos::Registro())
            QVERIFY2(d.Tipo != TDialogoRegistrado::Erro && d.Tipo != TDialogoRegistrado::Alerta, qPrintable(d.Texto));
        QCOMPARE(g->currentIndex(), celula);
        if (!pergunta.isEmpty() && !sim) {
            QVERIFY(editor);
            QCOMPARE(g->EditorAberto(), editor.data());
            QCOMPARE(editor->text(), texto);
            QVERIFY(!t->IsEditing());
            QCOMPARE(t->FieldByName(campo)->AsFloat(), guardado);
            QCOMPARE(FSalvos, 0);
            // A command stops there: the export asks for no file.
            for (const TDialogoRegistrado& d : SeamDialogos::Registro())
                QVERIFY(d.Tipo != TDialogoRegistrado::Arquivo);
            return;
        }
        QVERIFY(!g->EditorAberto());
        QCOMPARE(t->FieldByName(campo)->AsFloat(), valor);
    };
    if (itens) {
        QCOMPARE(CodigoAtual(), 10);
        digita(Grade(), frmPrincipal->cdsItens);
        if (QTest::currentTestFailed())
            return;
        const bool gravou = ExecutaProtegido([] { frmPrincipal->GravaEdicaoPendente(); });
        QCOMPARE(gravou, pergunta.isEmpty() || sim);
        if (!gravou) {
            QCOMPARE(FSalvos, 0);
            QCOMPARE(Quantidades(), antes);
            // Asked again, as long as the text stays.
            QCOMPARE(perguntas().size(), 2);
            return;
        }
        QCOMPARE(FSalvos, 1);
        QCOMPARE(frmPrincipal->cdsItens->FieldByName(campo)->AsFloat(), valor);
        return;
    }
    // The item with a grid of two lines, 4 and 6; the first line is typed.
    frmPrincipal->cdsItens->Locate("codigo", 20);
    NaJanelaDeVariacoes([&] {
        digita(frmVariacoes->DBGrid1, frmPrincipal->cdsVariacao);
        // Back to what the line held, for the window to close on.
        if (auto* editor = frmVariacoes->DBGrid1->EditorAberto(); editor && !sim) {
            static_cast<QLineEdit*>(editor)->selectAll();
            QTest::keyClicks(editor, "4");
        }
    });
    QCOMPARE(FSalvos, 1); // the window's own save on closing
    QCOMPARE(Quantidades().value(20), sim ? valor + 6 : 10.0);
}

void TestEntradaGrades::quantidadeSuspeitaNaJanelaDePergunta()
{
    // The question's own window takes the focus from the cell while it is up: the question still
    // comes once, and the text waits in the cell for the answer.
    SeamDialogos::Desativa();
    int perguntas = 0;
    bool sim = false;
    QTimer sonda;
    sonda.setInterval(5);
    connect(&sonda, &QTimer::timeout, this, [&] {
        auto* janela = qobject_cast<TFrmPergunta*>(QApplication::activeModalWidget());
        if (!janela || !janela->isActiveWindow() || janela->property("respondida").toBool())
            return;
        janela->setProperty("respondida", true);
        ++perguntas;
        QCOMPARE(janela->MmMensagem->toPlainText(), QString("Quantidade muito alta (12.345.678). Confirmar?"));
        QTest::mouseClick(sim ? janela->BtnSim : janela->BtnNao, Qt::LeftButton);
    });
    sonda.start();
    Vai(0, "quantidade");
    QTest::keyClicks(Grade(), "1");
    QPointer<QLineEdit> editor = Grade()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "2345678");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(perguntas, 1);
    QTest::qWait(100);
    QCOMPARE(perguntas, 1);
    QVERIFY(editor);
    QCOMPARE(Grade()->EditorAberto(), editor.data());
    QCOMPARE(editor->text(), QString("12345678"));
    QTRY_COMPARE(frmPrincipal->focusWidget(), editor.data());
    QVERIFY(!frmPrincipal->cdsItens->IsEditing());
    sim = true;
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(perguntas, 2);
    QTRY_VERIFY(!Grade()->EditorAberto());
    QTest::qWait(100);
    QCOMPARE(perguntas, 2);
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 12345678.0);
    QCOMPARE(FSalvos, 0); // stored in the row, saved when the row is left
}

// --- a value typed and not yet saved when the program ends -------------------------------------------

void TestEntradaGrades::valorPendenteAoFechar_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("editorAberto");
    QTest::addColumn<bool>("salvamentoFalha");
    QTest::newRow("close box, typed in the cell") << "janela" << true << false;
    QTest::newRow("close box, row in edit") << "janela" << false << false;
    QTest::newRow("close button, typed in the cell") << "botao" << true << false;
    QTest::newRow("close box, save refused") << "janela" << true << true;
    QTest::newRow("close button, save refused") << "botao" << false << true;
}

void TestEntradaGrades::valorPendenteAoFechar()
{
    QFETCH(QString, como);
    QFETCH(bool, editorAberto);
    QFETCH(bool, salvamentoFalha);
    if (salvamentoFalha) {
        auto salvar = frmPrincipal->cdsItens->BeforePost;
        frmPrincipal->cdsItens->BeforePost = [salvar](TMemTable& t) {
            salvar(t);
            throw EZelvo("Contagem encerrada");
        };
    }
    Vai(3, "quantidade");
    QTest::keyClicks(Grade(), "8");
    if (!editorAberto) {
        QTest::keyClick(Grade()->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(frmPrincipal->cdsItens->IsEditing());
    }
    if (como == u"janela")
        frmPrincipal->close();
    else
        QTest::mouseClick(frmPrincipal->PNGButton8, Qt::LeftButton);
    QCOMPARE(FSalvos, 1);
    if (!salvamentoFalha) {
        QVERIFY(AplicacaoTerminando());
        QCOMPARE(Quantidades().value(40), 8.0);
        QVERIFY(!frmPrincipal->cdsItens->IsEditing());
        return;
    }
    // The program does not end, and the value stays typed for the user.
    QVERIFY(!AplicacaoTerminando());
    QVERIFY(frmPrincipal->isVisible());
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto, QString("Contagem encerrada"));
    QVERIFY(frmPrincipal->cdsItens->IsEditing());
    QCOMPARE(frmPrincipal->cdsItens->FieldByName("quantidade")->AsFloat(), 8.0);
    QCOMPARE(CodigoAtual(), 40);
}

// --- long values shown whole -------------------------------------------------------------------------

void TestEntradaGrades::valoresLongosAparecem()
{
    const QFontMetrics medida(Grade()->font());
    const int botao = TDataGrid::EllipsisRect(Grade()->visualRect(frmPrincipal->dsItens->index(0, 0))).width();
    // A cell's text has a margin at both ends (a few pixels each, by the style).
    const auto cabe = [&](const QString& campo, const QString& texto, int extra) {
        return Grade()->columnWidth(Coluna(campo)) >= medida.horizontalAdvance(texto) + extra + 8;
    };
    QVERIFY(cabe("barras", "78910000000000", 0));
    QVERIFY(cabe("quantidade", FloatToStr(1234567.125), botao));
    QVERIFY(cabe("custounitario", FormatFloat("###,##0.00", 1234567.5), 0));
    QVERIFY(cabe("custototal", FormatFloat("###,##0.00", 12345678.9), 0));
    // The quantity of the current item with a grid is drawn beside its "…" button, not under it.
    Vai(1, "quantidade");
    QVERIFY(frmPrincipal->dsItens->Column(Coluna("quantidade")).EllipsisButton);
    const QRect celula = Grade()->visualRect(frmPrincipal->dsItens->index(1, Coluna("quantidade")));
    const QImage imagem = Grade()->viewport()->grab(celula).toImage();
    // Inside the cell's edges (a focus frame may be drawn there), left of the button: pixels other
    // than the cell's background are the digits.
    const QRgb fundo = imagem.pixel(4, 4);
    const int livre = celula.width() - botao - 4;
    int tinta = 0;
    for (int y = 3; y < imagem.height() - 3; ++y)
        for (int x = 3; x < livre; ++x)
            tinta += imagem.pixel(x, y) != fundo;
    QVERIFY2(tinta > 10, "no digit drawn left of the button");
}

ZELVO_TEST_MAIN(TestEntradaGrades)
#include "test_EntradaGrades.moc"
