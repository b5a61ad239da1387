// labels: gui servidor
// The list of counts against the stand-in: the rows in date order with their regional texts, the
// log line, deleting the current count, the empty list, reloading on every show and the keys.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "count/UListaContagens.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kLista = QStringLiteral("GET /servidor/produtos/listacontagemestoque?somentecontagemaberta=false");

QStringList Alvos(const QList<TServidorTeste::TRequisicao>& requisicoes)
{
    QStringList alvos;
    for (const auto& r : requisicoes)
        alvos << r.Metodo + u' ' + r.Alvo;
    return alvos;
}

// The grid as the user sees it: one "data | valor" text per row.
QStringList Linhas()
{
    const TMemTableModel* m = frmListaContagens->DataSource1;
    QStringList linhas;
    for (int r = 0; r < m->rowCount(); ++r)
        linhas << m->data(m->index(r, 0)).toString() + " | " + m->data(m->index(r, 1)).toString();
    return linhas;
}

int LinhaDe(const QString& data)
{
    const TMemTableModel* m = frmListaContagens->DataSource1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, 0)).toString() == data)
            return r;
    return -1;
}

// Answers the next list request with these bytes instead of the stored counts.
QJsonObject Resposta(const QByteArray& corpo)
{
    return { { "tipo", "status" }, { "status", 200 }, { "corpo", QString::fromUtf8(corpo) },
        { "caminho", "listacontagemestoque" } };
}

} // namespace

class TestListaContagens : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listaEmOrdemDeData();
    void excluiContagemAtual_data();
    void excluiContagemAtual();
    void listaVazia();
    void botaoListaRecarregaACadaVez();
    void cargaComFalha_data();
    void cargaComFalha();
    void escFechaSoForaDaGrade();

private:
    std::unique_ptr<TServidorTeste> S;
    QTemporaryDir FPastaLog;
    void Prepara(const QJsonObject& contagem = {});
    void AbreContagem(const QString& dataHora);
};

void TestListaContagens::init()
{
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    QFile::remove(FPastaLog.filePath("log.txt"));
    TfrmPrincipal::DefinePastaLog(FPastaLog.path());
}

void TestListaContagens::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
    TfrmPrincipal::DefinePastaLog(QString());
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
}

// Company A with a small catalogue and no counts but the one given; a user signed in to branch 1.
void TestListaContagens::Prepara(const QJsonObject& contagem)
{
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "20" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
    QJsonObject semente { { "documento", 12345678 }, { "itens", 10 }, { "semente", 5 } };
    if (!contagem.isEmpty())
        semente.insert("contagem", contagem);
    S->Semeia(semente);
    EntraComoDemo(frmPrincipal);
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    S->LimpaRequisicoes();
}

// Another closed count on the server, opened directly through the transport.
void TestListaContagens::AbreContagem(const QString& dataHora)
{
    MetodoPOST("produtos/aberturacontagemcabecalho", frmPrincipal->Filial->token(),
        QString(R"({"datahoracontagem":"%1","contagemaberta":false,"complemento":""})").arg(dataHora));
}

void TestListaContagens::listaEmOrdemDeData()
{
    Prepara();
    const QByteArray resposta
        = R"([{"datahoracontagem":"25/03/2024 14:30:00","contagemaberta":true,"custototal":1234.5},)"
          R"({"datahoracontagem":"10/04/2024","contagemaberta":false,"custototal":0},)"
          R"({"datahoracontagem":"05/01/2024 08:00:00","contagemaberta":false,"custototal":10}])";
    S->Falha(Resposta(resposta));
    frmListaContagens->show();
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    QCOMPARE(Alvos(S->Requisicoes()), QStringList { kLista });
    QCOMPARE(Linhas(),
        (QStringList {
            "05/01/2024 08:00:00 | R$ 10,00", "25/03/2024 14:30:00 | R$ 1.234,50", "10/04/2024 | R$ 0,00" }));
    // The open flag is kept, though not shown.
    QVERIFY(frmListaContagens->ClientDataSet1->Locate("valor", 1234.5));
    QVERIFY(frmListaContagens->ClientDataSet1->FieldByName("aberta")->AsBoolean());
    // The answer's array is the one log line.
    QFile log(FPastaLog.filePath("log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray linha = log.readAll();
    QVERIFY(linha.endsWith("\r\n"));
    QCOMPARE(linha.count('\n'), 1);
    QCOMPARE(QJsonDocument::fromJson(linha), QJsonDocument::fromJson(resposta));
    QCOMPARE(frmPrincipal->SentidoAlteracaoQtde(), saVarToItem);
}

void TestListaContagens::excluiContagemAtual_data()
{
    QTest::addColumn<QString>("dataHora");
    QTest::addColumn<QString>("mostrada");
    QTest::addColumn<QString>("alvo");
    QTest::newRow("with a time") << "25/03/2024 14:30:00"
                                 << "25/03/2024 14:30:00"
                                 << "DELETE /servidor/produtos/aberturacontagem?25/03/2024%2014:30:00";
    QTest::newRow("at midnight, the date alone") << "10/04/2024 00:00:00"
                                                 << "10/04/2024"
                                                 << "DELETE /servidor/produtos/aberturacontagem?10/04/2024";
}

void TestListaContagens::excluiContagemAtual()
{
    QFETCH(QString, dataHora);
    QFETCH(QString, mostrada);
    QFETCH(QString, alvo);
    Prepara({ { "filial", 1 }, { "datahora", dataHora }, { "aberta", false } });
    AbreContagem("20/05/2024 09:15:00");
    AbreContagem("01/01/2024 07:00:00");
    S->LimpaRequisicoes();
    frmListaContagens->show();
    QCOMPARE(frmListaContagens->DataSource1->rowCount(), 3);
    const int linha = LinhaDe(mostrada);
    QVERIFY(linha >= 0);
    QTest::mouseClick(frmListaContagens->DBGrid1->viewport(), Qt::LeftButton, {},
        frmListaContagens->DBGrid1->visualRect(frmListaContagens->DataSource1->index(linha, 1)).center());
    QCOMPARE(frmListaContagens->ClientDataSet1->RecNo(), linha + 1);
    // Nothing in the list is typed into: a slip of the keyboard cannot change the date a deletion
    // takes, nor make another count current.
    QTest::keyClicks(frmListaContagens->DBGrid1, "01/01");
    QVERIFY(!frmListaContagens->ClientDataSet1->IsEditing());
    QCOMPARE(frmListaContagens->ClientDataSet1->RecNo(), linha + 1);
    QVERIFY(!(frmListaContagens->DataSource1->flags(frmListaContagens->DataSource1->index(linha, 0)) & Qt::ItemIsEditable));
    // The question names the count; "Não" (the default) sends nothing.
    frmListaContagens->Excluircontagem1->trigger();
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().last().Tipo, TDialogoRegistrado::Pergunta);
    QCOMPARE(SeamDialogos::Registro().last().Texto, "Excluir a contagem de " + mostrada + "?");
    QCOMPARE(Alvos(S->Requisicoes()), QStringList { kLista });
    SeamDialogos::EnfileiraResposta(true);
    frmListaContagens->Excluircontagem1->trigger();
    QCOMPARE(SeamDialogos::Registro().size(), 2);
    // One request naming the count by its date-time text; its row leaves the list.
    QCOMPARE(Alvos(S->Requisicoes()), (QStringList { kLista, alvo }));
    QStringList restantes;
    for (const QJsonValue& c : S->Contagens(12345678, 1))
        restantes << c.toObject().value("datahoracontagem").toString();
    restantes.sort();
    QCOMPARE(restantes, (QStringList { "01/01/2024 07:00:00", "20/05/2024 09:15:00" }));
    QCOMPARE(frmListaContagens->DataSource1->rowCount(), 2);
    QCOMPARE(LinhaDe(mostrada), -1);
}

void TestListaContagens::listaVazia()
{
    Prepara();
    frmListaContagens->show();
    QCOMPARE(frmListaContagens->DataSource1->rowCount(), 0);
    const TMemTableModel* m = frmListaContagens->DataSource1;
    QCOMPARE(m->columnCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Data"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Valor"));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
        int(Qt::AlignRight));
    QCOMPARE(frmListaContagens->DBGrid1->columnWidth(1), 228);
    QStringList menu;
    for (QAction* a : frmListaContagens->PopupMenu1->actions())
        menu << a->text();
    QCOMPARE(menu, (QStringList { "Excluir contagem? ", "Reabrir" }));
    QVERIFY(!frmListaContagens->Reabrir1->isEnabled());
    // With no count to name, deleting sends nothing.
    frmListaContagens->Excluircontagem1->trigger();
    QCOMPARE(Alvos(S->Requisicoes()), QStringList { kLista });
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

void TestListaContagens::botaoListaRecarregaACadaVez()
{
    Prepara({ { "filial", 1 }, { "datahora", "25/03/2024 14:30:00" }, { "aberta", false } });
    // The workspace's "Lista" button shows the window modally; it loads while it is being shown, so
    // the test acts once the load has ended (the direction is set last), without blocking.
    QStringList vistas;
    const auto naJanela = [&] {
        QTimer espera;
        espera.setInterval(10);
        connect(&espera, &QTimer::timeout, this, [&] {
            if (!frmListaContagens->isVisible() || frmPrincipal->SentidoAlteracaoQtde() != saVarToItem)
                return;
            espera.stop();
            vistas << Linhas().join(" / ");
            QTest::mouseClick(frmListaContagens->PNGSalvar, Qt::LeftButton);
        });
        espera.start();
        frmPrincipal->PNGLista->click();
        QVERIFY(!frmListaContagens->isVisible());
    };
    naJanela();
    AbreContagem("02/04/2024 10:00:00");
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
    naJanela();
    QCOMPARE(vistas,
        (QStringList {
            "25/03/2024 14:30:00 | R$ 0,00", "25/03/2024 14:30:00 | R$ 0,00 / 02/04/2024 10:00:00 | R$ 0,00" }));
    QCOMPARE(Alvos(S->Requisicoes()).count(kLista), 2);
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

void TestListaContagens::cargaComFalha_data()
{
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QStringList>("linhas");
    // Rows up to the bad element stay; a failed request leaves no rows of the earlier show.
    QTest::newRow("count without its total")
        << Resposta(R"([{"datahoracontagem":"05/01/2024","contagemaberta":false,"custototal":1},)"
                    R"({"datahoracontagem":"06/01/2024","contagemaberta":false}])")
        << R"(Resposta inválida do servidor (lista de contagens): falta o campo "custototal")"
        << QStringList { "05/01/2024 | R$ 1,00" };
    QTest::newRow("date that does not read")
        << Resposta(R"([{"datahoracontagem":"31/02/2024","contagemaberta":false,"custototal":1}])")
        << "'31/02/2024' não é uma data e hora válida" << QStringList {};
    QTest::newRow("no connection") << QJsonObject { { "tipo", "queda" }, { "vezes", 2 },
        { "caminho", "listacontagemestoque" } }
                                   << MsgSemConexao << QStringList {};
}

void TestListaContagens::cargaComFalha()
{
    QFETCH(QJsonObject, falha);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, linhas);
    Prepara({ { "filial", 1 }, { "datahora", "25/03/2024 14:30:00" }, { "aberta", false } });
    frmListaContagens->show();
    QCOMPARE(frmListaContagens->DataSource1->rowCount(), 1);
    frmListaContagens->close();
    S->Falha(falha);
    frmListaContagens->show();
    // The error reaches the user and the window stays up with what could be read.
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(SeamDialogos::Registro().first().Texto, mensagem);
    QVERIFY(frmListaContagens->isVisible());
    QCOMPARE(Linhas(), linhas);
    QCOMPARE(frmListaContagens->ClientDataSet1->State(), TTableState::Browse);
}

void TestListaContagens::escFechaSoForaDaGrade()
{
    Prepara({ { "filial", 1 }, { "datahora", "25/03/2024 14:30:00" }, { "aberta", false } });
    frmListaContagens->show();
    // Esc in the grid stays with the grid.
    frmListaContagens->DBGrid1->setFocus();
    QTest::keyClick(frmListaContagens->DBGrid1, Qt::Key_Escape);
    QVERIFY(frmListaContagens->isVisible());
    // With the window itself in focus, Esc closes it.
    frmListaContagens->DBGrid1->clearFocus();
    QTest::keyClick(frmListaContagens, Qt::Key_Escape);
    QVERIFY(!frmListaContagens->isVisible());
    QCOMPARE(Alvos(S->Requisicoes()), QStringList { kLista });
}

ZELVO_TEST_MAIN(TestListaContagens)
#include "test_ListaContagens.moc"
