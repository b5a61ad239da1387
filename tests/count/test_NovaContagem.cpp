// labels: gui servidor
// Opening a new count from the real window against the stand-in: the existence check, the opening
// request byte for byte and its log line, the load that follows, and the cases that stop the opening.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "count/UNovaContagem.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

namespace {

// The date every test types into the window; the URLs, the body's "05/03/2024" and the workspace
// label are all expected to carry it.
const QDate kDataBase(2024, 3, 5);
// The existence check's URL uses the window's fixed lookup time, 19:51:20, the same one asserted
// on the hidden time edit below, with the space between date and time sent as "%20".
const QString kConsulta
    = QStringLiteral("/servidor/produtos/retornacontagempordata?datacontagem=05/03/2024%2019:51:20&registroinicial=0");
// The load that follows a successful opening asks for the same date at 23:59:59, the date-time the
// opening body sends.
const QString kCarga
    = QStringLiteral("/servidor/produtos/retornacontagempordata?datacontagem=05/03/2024%2023:59:59&registroinicial=0");
// Tests check whether this POST appears in the recorded requests to tell if the opening was
// attempted at all.
const QString kAbertura = QStringLiteral("/servidor/produtos/aberturacontagemcabecalho");

// Turns the recorded requests into "METHOD target" strings, in the order they were recorded, so a
// whole sequence can be checked with one QCOMPARE; no requests give an empty list.
QStringList Alvos(const QList<TServidorTeste::TRequisicao>& requisicoes)
{
    QStringList alvos;
    for (const auto& r : requisicoes)
        alvos << r.Metodo + u' ' + r.Alvo;
    return alvos;
}

// Looks through every top-level widget for a visible TFrmAguarde, so tests can require that the
// wait window was hidden again on success, refusal and failure alike.
bool AguardeVisivel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFrmAguarde*>(w) && w->isVisible())
            return true;
    return false;
}

} // namespace

class TestNovaContagem : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void janelaGuardaEscolhasEReiniciaData();
    void iniciarAbreECarrega_data();
    void iniciarAbreECarrega();
    void contagemExistenteAvisaEFecha();
    void falhaMantemJanelaAberta_data();
    void falhaMantemJanelaAberta();
    void aberturaRecusadaMostraAAberta();
    void cargaFalhaDepoisDaAbertura();

private:
    // Made fresh by Prepara for each test and released in cleanup only after the program's
    // connections are reset.
    std::unique_ptr<TServidorTeste> S;
    // Holds the program's log file for the whole run; init deletes the file each time, so a test
    // sees only the lines it caused.
    QTemporaryDir FPastaLog;
    void Prepara(const QJsonObject& contagem = {});
    bool NaJanela(const std::function<void()>& acao);
};

void TestNovaContagem::init()
{
    // Order matters here: the dialog seam is active before the windows exist, so every message
    // they show is recorded rather than displayed, and the log folder points at the temporary
    // folder before any test writes.
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    QFile::remove(FPastaLog.filePath("log.txt"));
    TfrmPrincipal::DefinePastaLog(FPastaLog.path());
}

void TestNovaContagem::cleanup()
{
    // The windows are destroyed while the dialog seam is still active, and the log folder is then
    // set back to empty.
    DestroiJanelas();
    SeamDialogos::Desativa();
    TfrmPrincipal::DefinePastaLog(QString());
    // The program's connections go before the server they talk to.
    ReiniciaTransporte();
    S.reset();
}

// A small catalogue for company A (every count dropped), optionally with one count, and a user
// signed in to its branch 1.
void TestNovaContagem::Prepara(const QJsonObject& contagem)
{
    // Each test gets its own server; its client settings are applied and the transport reset so
    // the program talks to this instance and not to one from an earlier test.
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "20" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
    // The 40 items here are what the every-item case expects to load back, and the document number
    // is the one later passed to S->Contagens.
    QJsonObject semente { { "documento", 12345678 }, { "itens", 40 }, { "grade", 0.2 }, { "linhas", 6 },
        { "serial", 0 }, { "lote", 0 }, { "semcusto", 0 }, { "inativos", 0.2 }, { "semente", 3 } };
    // An empty object, the default, seeds no count, so the branch starts with none.
    if (!contagem.isEmpty())
        semente.insert("contagem", contagem);
    S->Semeia(semente);
    EntraComoDemo(frmPrincipal);
    // Requests made while signing in are dropped, which is why every recorded sequence below
    // begins with the existence check.
    S->LimpaRequisicoes();
}

// Opens the window the way the workspace's "Nova" button does and runs acao once it is up. The
// window waits for the server inside acao, so the test polls instead of blocking on top of that
// wait. Returns whether the window was still open after acao (it is closed then).
bool TestNovaContagem::NaJanela(const std::function<void()>& acao)
{
    // Both flags are written by the timer's lambda and read after click returns, so they are
    // captured by reference.
    bool rodou = false, aberta = false;
    QTimer espera;
    espera.setInterval(10);
    // Ticks are handled while click has not yet returned; each one returns at once until the
    // window is actually visible.
    connect(&espera, &QTimer::timeout, this, [&] {
        if (!frmNovaContagem->isVisible())
            return;
        // Stopped before acao because acao itself waits on the server and processes events; a
        // running timer would call this lambda again inside it.
        espera.stop();
        acao();
        rodou = true;
        // Read right after acao, before the close below, so the result reports the state acao left
        // the window in.
        aberta = frmNovaContagem->isVisible();
        frmNovaContagem->close();
    });
    espera.start();
    frmPrincipal->PNGNovaContagem->click();
    // If acao never ran, the failure is recorded and false is returned.
    if (!rodou)
        QTest::qFail("the new count window was not shown", __FILE__, __LINE__);
    return aberta;
}

void TestNovaContagem::janelaGuardaEscolhasEReiniciaData()
{
    Prepara();
    QDate dataPrimeira, dataSegunda;
    bool padroes = false;
    const bool aberta = NaJanela([&] {
        dataPrimeira = frmNovaContagem->dtpDataLancamento->date();
        // The defaults a first showing must have: the standard complement text, the first cost
        // origin and active items only.
        padroes = frmNovaContagem->edComplementoPadrao->text() == "Contagem de estoque"
            && frmNovaContagem->cbOrigemCusto->currentIndex() == 0
            && frmNovaContagem->cbSomenteItensAtivos->isChecked();
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        frmNovaContagem->edComplementoPadrao->setText("Balanço anual");
        frmNovaContagem->cbOrigemCusto->setCurrentIndex(2);
        frmNovaContagem->cbSomenteItensAtivos->setChecked(false);
        // The close cross is reached by its object name, since the window exposes no member for
        // it.
        QTest::mouseClick(frmNovaContagem->findChild<TBotaoImagem*>("PNGButton2"), Qt::LeftButton);
    });
    // The close cross closes and does nothing else.
    QVERIFY(!aberta);
    QVERIFY(padroes);
    QCOMPARE(dataPrimeira, QDate::currentDate());
    QVERIFY(S->Requisicoes().isEmpty());
    QVERIFY(SeamDialogos::Registro().isEmpty());
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QCOMPARE(frmPrincipal->OrigemCusto(), 0);
    QVERIFY(!frmPrincipal->Filial->contagemaberta());
    // No opening happened, so nothing was logged and the log file was never created.
    QVERIFY(!QFile::exists(FPastaLog.filePath("log.txt")));

    // Shown again: today's date, the other choices as they were left.
    NaJanela([&] { dataSegunda = frmNovaContagem->dtpDataLancamento->date(); });
    QCOMPARE(dataSegunda, QDate::currentDate());
    QCOMPARE(frmNovaContagem->edComplementoPadrao->text(), QString("Balanço anual"));
    // Index 2 set in the first showing reads back as "Preço de venda", so the choice survived
    // closing and reopening.
    QCOMPARE(frmNovaContagem->cbOrigemCusto->currentText(), QString("Preço de venda"));
    QVERIFY(!frmNovaContagem->cbSomenteItensAtivos->isChecked());
    // The lookup time never changes and is never shown.
    QCOMPARE(frmNovaContagem->dtpHoraLancamento->time(), QTime(19, 51, 20));
    QVERIFY(!frmNovaContagem->dtpHoraLancamento->isVisibleTo(frmNovaContagem));
}

void TestNovaContagem::iniciarAbreECarrega_data()
{
    // origem is the combo index chosen, codigoOrigem the code the body must carry (0→0, 1→1, 2→3);
    // ativosNoCorpo is "-1" for active items only and "0" for every item.
    QTest::addColumn<int>("origem");
    QTest::addColumn<bool>("ativos");
    QTest::addColumn<QString>("complemento");
    QTest::addColumn<QString>("complementoNoCorpo");
    QTest::addColumn<int>("codigoOrigem");
    QTest::addColumn<QString>("ativosNoCorpo");
    QTest::addColumn<bool>("pelaMoldura");
    QTest::newRow("average cost, active items") << 0 << true << "Contagem de estoque"
                                                << "Contagem de estoque" << 0 << "-1" << false;
    QTest::newRow("informed cost, every item") << 1 << false << "Contagem de estoque"
                                               << "Contagem de estoque" << 1 << "0" << false;
    // The third item is sent as 3, and the workspace keeps its position, 2.
    QTest::newRow("sale price, clicked on the panel") << 2 << true << "Contagem de estoque"
                                                      << "Contagem de estoque" << 3 << "-1" << true;
    QTest::newRow("complement with characters that break JSON") << 0 << true << "Loja \"Centro\" d'água \\ 1\nfim"
                                                                << "Loja Centro dágua  1fim" << 0 << "-1" << false;
}

void TestNovaContagem::iniciarAbreECarrega()
{
    QFETCH(int, origem);
    QFETCH(bool, ativos);
    QFETCH(QString, complemento);
    QFETCH(QString, complementoNoCorpo);
    QFETCH(int, codigoOrigem);
    QFETCH(QString, ativosNoCorpo);
    QFETCH(bool, pelaMoldura);
    Prepara();
    QString digitado;
    const bool aberta = NaJanela([&] {
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        frmNovaContagem->edComplementoPadrao->setText(complemento);
        digitado = frmNovaContagem->edComplementoPadrao->text();
        frmNovaContagem->cbOrigemCusto->setCurrentIndex(origem);
        frmNovaContagem->cbSomenteItensAtivos->setChecked(ativos);
        // A click near the corner of Panel2 must start the opening just as the Iniciar button
        // does.
        if (pelaMoldura)
            QTest::mouseClick(frmNovaContagem->Panel2, Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
    });
    // On failure the first recorded dialog's text is printed; value(0) gives an empty entry when
    // nothing was recorded.
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    QVERIFY(!aberta);
    QVERIFY(!AguardeVisivel());
    QCOMPARE(digitado, complemento); // the edit kept every character the body must leave out

    // The check at the fixed lookup time, the opening, then the load of the count at 23:59:59.
    const auto requisicoes = S->Requisicoes();
    // The exact order: check, opening, load, with nothing in between or after.
    QCOMPARE(Alvos(requisicoes), (QStringList { "GET " + kConsulta, "POST " + kAbertura, "GET " + kCarga }));
    // The body is compared as text, so its exact spacing counts, such as the space after each
    // comma and none after the colon before origemdocusto and somenteitensativos.
    const QString corpo
        = QString(R"({"datahoracontagem":"05/03/2024 23:59:59", "utilizadataabertura": true, )"
                  R"("contagemaberta": true, "complemento": "%1", "origemdocusto":%2, "somenteitensativos":%3})")
              .arg(complementoNoCorpo)
              .arg(codigoOrigem)
              .arg(ativosNoCorpo);
    QCOMPARE(QString::fromUtf8(requisicoes[1].Corpo), corpo);
    QFile log(FPastaLog.filePath("log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log holds exactly one line, the same body followed by CRLF.
    QCOMPARE(QString::fromUtf8(log.readAll()), corpo + "\r\n");

    // The server opened the count as asked.
    const QJsonArray contagens = S->Contagens(12345678, 1);
    QCOMPARE(contagens.size(), 1);
    const QJsonObject guardada = contagens[0].toObject();
    QCOMPARE(guardada.value("datahoracontagem").toString(), QString("05/03/2024 23:59:59"));
    QVERIFY(guardada.value("aberta").toBool());
    QCOMPARE(guardada.value("complemento").toString(), complementoNoCorpo);
    QCOMPARE(guardada.value("origemdocusto").toInt(), codigoOrigem);
    QCOMPARE(guardada.value("somenteitensativos").toBool(), ativos);

    // And it is open in the workspace, with its items.
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QVERIFY(frmPrincipal->Filial->contagemaberta());
    QCOMPARE(frmPrincipal->OrigemCusto(), origem);
    QCOMPARE(frmPrincipal->DataHoraAbertura().date(), kDataBase);
    QCOMPARE(frmPrincipal->DataHoraAbertura().time(), QTime(23, 59, 59));
    QCOMPARE(frmPrincipal->lblContagem->text(), QString("05/03/2024"));
    // After a refresh from the server the workspace holds as many items as the server recorded for
    // the count.
    QVERIFY(frmPrincipal->AtualizaItensServidor());
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), guardada.value("quantidadeitens").toInt());
    if (ativos)
        QVERIFY(frmPrincipal->cdsItens->RecordCount() < 40);
    else
        QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 40);
}

void TestNovaContagem::contagemExistenteAvisaEFecha()
{
    // A closed count at exactly the lookup time 19:51:20, so the existence check finds it.
    Prepara({ { "filial", 1 }, { "datahora", "05/03/2024 19:51:20" }, { "aberta", false } });
    const bool aberta = NaJanela([&] {
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
    });
    QVERIFY(!aberta);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    const TDialogoRegistrado aviso = SeamDialogos::Registro().first();
    QCOMPARE(aviso.Tipo, TDialogoRegistrado::Alerta);
    QCOMPARE(aviso.Texto, QString("Já existe uma contagem para esta data e hora"));
    QCOMPARE(aviso.TipoMSG, mtWarning);
    // The warning is a timed one.
    QVERIFY(aviso.Tempo);
    // Nothing was opened or loaded.
    QCOMPARE(Alvos(S->Requisicoes()), QStringList { "GET " + kConsulta });
    // Still one count: the seeded one.
    QCOMPARE(S->Contagens(12345678, 1).size(), 1);
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QVERIFY(!frmPrincipal->Filial->contagemaberta());
    QVERIFY(!AguardeVisivel());
}

void TestNovaContagem::falhaMantemJanelaAberta_data()
{
    QTest::addColumn<QJsonObject>("contagem");
    // falha is handed to S->Falha, and its "caminho" picks which request fails; postou says
    // whether the opening POST was sent and filialMarcada whether the branch ends up flagged as
    // having an open count.
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("postou");
    QTest::addColumn<bool>("filialMarcada");
    // When the existence check itself fails, the opening is never posted and the branch stays
    // unmarked.
    QTest::newRow("existence check without connection")
        << QJsonObject {}
        << QJsonObject { { "tipo", "queda" }, { "vezes", 2 }, { "caminho", "retornacontagempordata" } } << MsgSemConexao
        << false << false;
    QTest::newRow("existence check answer without the date-time")
        << QJsonObject {}
        << QJsonObject { { "tipo", "status" }, { "status", 200 }, { "corpo", R"({"itens":[]})" },
               { "caminho", "retornacontagempordata" } }
        << R"(Resposta inválida do servidor (contagem existente): falta o campo "datahoracontagem")" << false << false;
    // The server may have opened it: the branch is marked, but nothing is loaded.
    QTest::newRow("opening answer without the date-time")
        << QJsonObject {}
        << QJsonObject { { "tipo", "status" }, { "status", 200 }, { "corpo", "{}" },
               { "caminho", "aberturacontagemcabecalho" } }
        << R"(Resposta inválida do servidor (abertura da contagem): falta o campo "datahoracontagem")" << true << true;
    QTest::newRow("opening answer that is empty")
        << QJsonObject {} << QJsonObject { { "tipo", "vazio" }, { "caminho", "aberturacontagemcabecalho" } }
        << R"(Resposta inválida do servidor (abertura da contagem): falta o campo "datahoracontagem")" << true << true;
    // The date-time parses in form but not as a date (February 31), and the message quotes it as
    // received.
    QTest::newRow("opening answer with a date that does not read")
        << QJsonObject {}
        << QJsonObject { { "tipo", "status" }, { "status", 200 },
               { "corpo", R"({"datahoracontagem":"31/02/2024 23:59:59"})" },
               { "caminho", "aberturacontagemcabecalho" } }
        << "'31/02/2024 23:59:59' não é uma data e hora válida" << true << true;
}

void TestNovaContagem::falhaMantemJanelaAberta()
{
    QFETCH(QJsonObject, contagem);
    QFETCH(QJsonObject, falha);
    QFETCH(QString, mensagem);
    QFETCH(bool, postou);
    QFETCH(bool, filialMarcada);
    Prepara(contagem);
    // Every row sets a failure; an empty one would run the normal path.
    if (!falha.isEmpty())
        S->Falha(falha);
    const bool aberta = NaJanela([&] {
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
    });
    // On each failure the window stays open so the user can try again.
    QVERIFY(aberta);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(SeamDialogos::Registro().first().Texto, mensagem);
    QVERIFY(!AguardeVisivel());
    const QStringList alvos = Alvos(S->Requisicoes());
    QCOMPARE(alvos.contains("POST " + kAbertura), postou);
    QVERIFY(!alvos.contains("GET " + kCarga));
    // The workspace opened nothing.
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    // The workspace holds no opening date-time and no items.
    QVERIFY(!frmPrincipal->DataHoraAbertura().isValid());
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
    QCOMPARE(frmPrincipal->Filial->contagemaberta(), filialMarcada);
}

// The branch already has an open count: the refusal is shown, and then that count, read from the
// server, rather than a workspace that shows nothing while "Iniciar" keeps being refused.
void TestNovaContagem::aberturaRecusadaMostraAAberta()
{
    // An open count on another date: the opening POST is refused by the server.
    Prepara({ { "filial", 1 }, { "datahora", "01/02/2024 10:00:00" }, { "aberta", true } });
    const bool aberta = NaJanela([&] {
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
    });
    QVERIFY(!aberta);
    const auto& r = SeamDialogos::Registro();
    // Two dialogs in order: the server's refusal as an error, then an information alert naming the
    // count that was loaded instead.
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(r[0].Texto, QString("Ops...  já existe uma contagem em aberto para essa filial"));
    QCOMPARE(r[1].Tipo, TDialogoRegistrado::Alerta);
    QCOMPARE(r[1].Texto, QString("A contagem de 01/02/2024 está aberta no servidor e foi carregada."));
    QCOMPARE(r[1].TipoMSG, mtInformation);
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->lblContagem->text(), QString("01/02/2024"));
    // The loaded items match the count stored on the server for this document and branch.
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), S->Contagens(12345678, 1).first()["quantidadeitens"].toInt());
    QVERIFY(!AguardeVisivel());
}

// Opened on the server, but its items could not be loaded: the user is told it is there and how to
// reach it, and "Nova" then loads it instead of asking for a second count.
void TestNovaContagem::cargaFalhaDepoisDaAbertura()
{
    Prepara({});
    // Only a target containing "05/03/2024%2023:59:59" fails with status 500; that matches the
    // load URL but not the existence check at 19:51:20, so the check and the opening succeed and
    // only the load fails.
    S->Falha({ { "tipo", "status" }, { "status", 500 }, { "caminho", "05/03/2024%2023:59:59" } });
    const bool aberta = NaJanela([&] {
        frmNovaContagem->dtpDataLancamento->setDate(kDataBase);
        QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
    });
    QVERIFY(!aberta);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto,
        MsgErroServidor
            + "\n\nA contagem de 05/03/2024 foi aberta no servidor, mas seus itens não puderam ser carregados. "
              "Clique em \"Nova\" para carregá-la.");
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    // The count is remembered as pending and the "Nova" panel stays reachable.
    QVERIFY(frmPrincipal->ContagemPendente());
    QVERIFY(frmPrincipal->pnlNova->isVisibleTo(frmPrincipal));

    // Earlier dialogs and requests are cleared so the second click is judged on its own.
    SeamDialogos::LimpaRegistro();
    S->LimpaRequisicoes();
    frmPrincipal->PNGNovaContagem->click();
    // The second "Nova" loads the pending count directly, so the new-count window is not shown.
    QVERIFY(!frmNovaContagem->isVisible());
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto,
        QString("A contagem de 05/03/2024 está aberta nesta filial e foi carregada."));
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), S->Contagens(12345678, 1).first()["quantidadeitens"].toInt());
    // No second opening was posted, and the pending mark is cleared once the load succeeds.
    QVERIFY(!Alvos(S->Requisicoes()).contains("POST " + kAbertura));
    QVERIFY(!frmPrincipal->ContagemPendente());
}

ZELVO_TEST_MAIN(TestNovaContagem)
#include "test_NovaContagem.moc"
