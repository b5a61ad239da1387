// labels: gui servidor
// Counting with the server away, through the real workspace and the running stand-in: what a save
// left pending becomes once the server is back (sent, or refused and marked), what the closing, a
// branch switch and the end of the program do with pending items, the saves put back on screen
// when the count is loaded again, and the saves of a count that is no longer open.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "app/UDM.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "count/UCsv.h"
#include "count/UDiario.h"
#include "count/UEnvioDiario.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "signin/ULogin.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UEditRound.h"
#include "ui/UMemTableModel.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {

const QString kDataHora = QStringLiteral("05/03/2024 14:30:00");
constexpr qint64 kDocumento = 12345678;

// The server away for item saves only: every one of them has its connection closed unanswered.
const QJsonObject kSemResposta { { "tipo", "queda" }, { "caminho", "atualizaitemcontagem" }, { "vezes", 100000 } };

QStringList Registrados(TDialogoRegistrado::TTipo tipo)
{
    QStringList d;
    for (const auto& r : SeamDialogos::Registro())
        if (r.Tipo == tipo)
            d << r.Texto;
    return d;
}

} // namespace

class TestDiarioContagem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recusaDeUmPendente();
    void encerramentoEsperaOsPendentes();
    void perguntaAntesDeSair();
    void devolvidosNaCarga();
    void contagemQueNaoEstaMaisAberta();
    void tokenExpiradoNoEnvio();
    void zerarComDiario_data();
    void zerarComDiario();

private:
    std::unique_ptr<TServidorTeste> S;
    QTemporaryDir FPasta;

    void Semeia(bool aberta = true, int itens = 12);
    void Entra();
    // A quantity typed in the grid for the item at that view position; the row left with Down.
    qint64 Digita(int linha, const QString& texto);
    // The view position of the first item without a grid from linha on.
    int SemGrade(int linha = 0);
    double NoServidor(qint64 codigo);
};

void TestDiarioContagem::initTestCase()
{
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "10" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
    TEnvioDiario::IntervaloInicialMs = 50;
    TEnvioDiario::IntervaloMaximoMs = 400;
}

void TestDiarioContagem::cleanupTestCase()
{
    ReiniciaTransporte();
    S.reset();
}

void TestDiarioContagem::init()
{
    S->LimpaFalhas();
    S->LimpaRequisicoes();
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    // A journal on disk of this test function's own (and of its row's).
    const QString linha = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_');
    TDM::DefineArquivoPadrao(FPasta.filePath(QString::fromLatin1(QTest::currentTestFunction())
        + (linha.isEmpty() ? QString() : u'-' + linha) + QStringLiteral(".db")));
    CriaJanelas();
    Semeia();
}

void TestDiarioContagem::cleanup()
{
    DestroiJanelas();
    TDM::DefineArquivoPadrao(TDM::EmMemoria);
    SeamDialogos::Desativa();
    S->LimpaFalhas();
}

void TestDiarioContagem::Semeia(bool aberta, int itens)
{
    QJsonObject semente { { "documento", kDocumento }, { "itens", itens }, { "grade", 0.25 }, { "linhas", 2 }, { "serial", 0 },
        { "lote", 0 }, { "semcusto", 0 }, { "inativos", 0 }, { "semente", 5 } };
    if (aberta)
        semente.insert("contagem", QJsonObject { { "filial", 1 }, { "datahora", kDataHora }, { "aberta", true } });
    S->Semeia(semente);
}

void TestDiarioContagem::Entra()
{
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    frmPrincipal->CarregaContagem(frmPrincipal->getContagemAberta());
    frmPrincipal->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmPrincipal));
}

int TestDiarioContagem::SemGrade(int linha)
{
    // Not the last row: Down there does not leave it, so nothing would be saved.
    const int r = PrimeiraLinha(frmPrincipal->cdsItens, false, linha);
    return r == frmPrincipal->cdsItens->RecordCount() - 1 ? -1 : r;
}

qint64 TestDiarioContagem::Digita(int linha, const QString& texto)
{
    TMemTable* t = frmPrincipal->cdsItens;
    const qint64 codigo = t->FieldByName("codigo")->IntegerAt(t->RowAt(linha));
    if (!DigitaNaGrade(frmPrincipal->DBGrid1, linha, frmPrincipal->dsItens->ColumnOfField("quantidade"), texto))
        return -1;
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    return codigo;
}

double TestDiarioContagem::NoServidor(qint64 codigo)
{
    const QJsonArray c = S->Contagens(kDocumento, 1, codigo);
    return c[0]["itens"][0]["variacao"][0]["quantidade"].toDouble(-1);
}

void TestDiarioContagem::recusaDeUmPendente()
{
    Entra();
    S->Falha(kSemResposta);
    const qint64 codigo = Digita(SemGrade(), "7");
    QCOMPARE(frmPrincipal->MarcaDoItem(codigo), TfrmPrincipal::TMarcaItem::Pendente);
    QTRY_COMPARE(Registrados(TDialogoRegistrado::Erro), QStringList { MsgSemConexao });
    // The failures make the tries further apart, up to the longest wait.
    QTRY_COMPARE_WITH_TIMEOUT(frmPrincipal->Envio()->IntervaloMs(), TEnvioDiario::IntervaloMaximoMs, 5000);
    QCOMPARE(Registrados(TDialogoRegistrado::Erro).size(), 1); // once for the whole outage

    // The server answers again, and refuses the item: told once, by code, and marked.
    S->LimpaFalhas();
    S->Falha({ { "tipo", "status" }, { "status", 400 }, { "caminho", "atualizaitemcontagem" },
        { "corpo", R"([{"mensagemusuario":"Produto bloqueado para contagem","mensagemdesenvolvedor":"x"}])" } });
    const QString recusa = QStringLiteral("O servidor recusou o item %1: Produto bloqueado para contagem").arg(codigo);
    QTRY_COMPARE_WITH_TIMEOUT(Registrados(TDialogoRegistrado::Erro), (QStringList { MsgSemConexao, recusa }), 5000);
    QCOMPARE(frmPrincipal->MarcaDoItem(codigo), TfrmPrincipal::TMarcaItem::Recusado);
    QCOMPARE(frmPrincipal->ItensPendentes(), 0);
    QVERIFY(!frmPrincipal->lblPendentes->isVisible());
    QCOMPARE(frmPrincipal->dsItens->headerData(SemGrade(), Qt::Vertical, Qt::ToolTipRole).toString(),
        QStringLiteral("Recusado pelo servidor: Produto bloqueado para contagem"));
    QCOMPARE(NoServidor(codigo), 0.0);

    // The closing stops before its first batch while the refused item is not typed again.
    SeamDialogos::LimpaRegistro();
    S->LimpaRequisicoes();
    SeamDialogos::EnfileiraResposta(true); // "Finalizar a contagem?"
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    QCOMPARE(Registrados(TDialogoRegistrado::Erro),
        QStringList { QStringLiteral("A contagem não foi encerrada: 1 item foi recusado pelo servidor e deve ser digitado "
                                     "de novo (%1: Produto bloqueado para contagem).")
                          .arg(codigo) });
    QVERIFY(S->Requisicoes(QStringLiteral("atualizasaldocontagem")).isEmpty());
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);

    // Typed again, it goes through, and the mark goes.
    QCOMPARE(Digita(SemGrade(), "8"), codigo);
    QCOMPARE(frmPrincipal->MarcaDoItem(codigo), TfrmPrincipal::TMarcaItem::Nenhuma);
    QCOMPARE(NoServidor(codigo), 8.0);
}

void TestDiarioContagem::encerramentoEsperaOsPendentes()
{
    Entra();
    S->Falha(kSemResposta);
    const qint64 a = Digita(SemGrade(), "3");
    const qint64 b = Digita(SemGrade(SemGrade() + 1), "4");
    QCOMPARE(frmPrincipal->ItensPendentes(), 2);
    QCOMPARE(frmPrincipal->lblPendentes->text(), QStringLiteral("Sem conexão: 2 itens aguardando envio"));
    frmPrincipal->Envio()->Para(); // the background tries stay out of the way of what follows

    // Still away: the closing sends nothing of its own and says why.
    SeamDialogos::LimpaRegistro();
    SeamDialogos::EnfileiraResposta(true);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    QCOMPARE(Registrados(TDialogoRegistrado::Erro),
        QStringList { QStringLiteral("A contagem não foi encerrada: 2 itens não puderam ser enviados ao servidor (sem conexão).") });
    QVERIFY(S->Requisicoes(QStringLiteral("atualizasaldocontagem")).isEmpty());
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->ItensPendentes(), 2);

    // Back: the pending items go first, in order, then the batches, which carry them too.
    S->LimpaFalhas();
    S->LimpaRequisicoes();
    SeamDialogos::LimpaRegistro();
    SeamDialogos::EnfileiraResposta(true);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    QVERIFY2(Registrados(TDialogoRegistrado::Erro).isEmpty(), qPrintable(Registrados(TDialogoRegistrado::Erro).join(" | ")));
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
    const auto pedidos = S->Requisicoes();
    QStringList alvos;
    for (const auto& r : pedidos)
        alvos << r.Alvo.section(u'/', 3).section(u'?', 0, 0);
    QCOMPARE(alvos.mid(0, 2), (QStringList { "atualizaitemcontagem", "atualizaitemcontagem" }));
    QVERIFY(pedidos[0].Corpo.contains(QByteArray("\"codigo\": " + QByteArray::number(a) + ',')));
    QVERIFY(pedidos[1].Corpo.contains(QByteArray("\"codigo\": " + QByteArray::number(b) + ',')));
    QCOMPARE(alvos.last(), QStringLiteral("finalizacontagem"));
    QVERIFY(alvos.contains(QStringLiteral("atualizasaldocontagem")));
    QCOMPARE(NoServidor(a), 3.0);
    QCOMPARE(NoServidor(b), 4.0);
}

void TestDiarioContagem::perguntaAntesDeSair()
{
    Entra();
    S->Falha(kSemResposta);
    Digita(SemGrade(), "1");
    frmPrincipal->Envio()->Para();
    const QString pergunta = QStringLiteral("Há 1 item não enviado ao servidor. Sair assim mesmo? Ele será enviado na próxima vez.");

    // Closing the window: "Não" (the default) keeps the program running.
    SeamDialogos::LimpaRegistro();
    QCloseEvent fechar;
    QCoreApplication::sendEvent(frmPrincipal, &fechar);
    QVERIFY(!fechar.isAccepted());
    QVERIFY(!AplicacaoTerminando());
    QCOMPARE(Registrados(TDialogoRegistrado::Pergunta), QStringList { pergunta });

    // The branch switch asks the same, and "Não" leaves the count where it is.
    SeamDialogos::LimpaRegistro();
    QTest::mouseClick(frmPrincipal->PNGButton4, Qt::LeftButton);
    QCOMPARE(Registrados(TDialogoRegistrado::Pergunta), QStringList { pergunta });
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->ItensPendentes(), 1);

    // "Sim" ends the program; the item stays in the journal for the next time.
    SeamDialogos::EnfileiraResposta(true);
    QCloseEvent deNovo;
    QCoreApplication::sendEvent(frmPrincipal, &deNovo);
    QVERIFY(deNovo.isAccepted());
    QVERIFY(AplicacaoTerminando());
    QCOMPARE(DM->Diario().Pendentes(*frmPrincipal->ContagemDiario()).size(), 1);
}

void TestDiarioContagem::devolvidosNaCarga()
{
    Entra();
    S->Falha(kSemResposta);
    TMemTable* itens = frmPrincipal->cdsItens;
    const qint64 simples = Digita(SemGrade(), "2,5");
    // An item with a grid, its lines typed as the variation window stores them.
    int comGrade = 0;
    while (!itens->FieldByName("obrigagrade")->ValueAt(itens->RowAt(comGrade)).toBool())
        ++comGrade;
    itens->SetRecNo(comGrade + 1);
    const qint64 grade = itens->FieldByName("codigo")->AsInteger();
    TMemTable* linhas = frmPrincipal->cdsVariacao;
    QCOMPARE(linhas->RecordCount(), 2);
    linhas->First();
    linhas->Edit();
    linhas->FieldByName("quantidade")->SetAsFloat(5);
    linhas->Post();
    linhas->Next();
    linhas->Edit();
    linhas->FieldByName("quantidade")->SetAsFloat(6);
    linhas->Post();
    TMemField* quantidade = itens->FieldByName("quantidade");
    quantidade->SetReadOnly(false);
    itens->Edit();
    quantidade->SetAsFloat(11);
    itens->Post();
    quantidade->SetReadOnly(true);
    QCOMPARE(frmPrincipal->ItensPendentes(), 2);

    // The program goes (as if killed: nothing more is sent), the server comes back, the program
    // starts again on the same journal: the values are on screen, marked, and reach the server.
    DestroiJanelas();
    S->LimpaFalhas();
    S->LimpaRequisicoes();
    CriaJanelas();
    Entra();
    itens = frmPrincipal->cdsItens;
    QVERIFY(itens->Locate("codigo", simples));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 2.5);
    QVERIFY(itens->Locate("codigo", grade));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 11.0);
    QCOMPARE(frmPrincipal->cdsVariacao->FieldByName("quantidade")->AsFloat(), 5.0);
    QTRY_COMPARE_WITH_TIMEOUT(frmPrincipal->ItensPendentes(), 0, 5000);
    QCOMPARE(NoServidor(simples), 2.5);
    const QJsonArray g = S->Contagens(kDocumento, 1, grade);
    QCOMPARE(g[0]["itens"][0]["variacao"][0]["quantidade"].toDouble(), 5.0);
    QCOMPARE(g[0]["itens"][0]["variacao"][1]["quantidade"].toDouble(), 6.0);
    QTest::qWait(200);
    QCOMPARE(S->Requisicoes(QStringLiteral("atualizaitemcontagem")).size(), 2); // each once
    QVERIFY(Registrados(TDialogoRegistrado::Erro).isEmpty());
    QCOMPARE(DM->Diario().Contados(*frmPrincipal->ContagemDiario()), (QSet<qint64> { simples, grade }));
}

void TestDiarioContagem::contagemQueNaoEstaMaisAberta()
{
    Entra();
    S->Falha(kSemResposta);
    const qint64 codigo = Digita(SemGrade(), "9");
    frmPrincipal->Envio()->Para();
    DestroiJanelas(); // the program ends with the item pending
    // Meanwhile the count went away on the server (closed, or deleted).
    S->LimpaFalhas();
    Semeia(false);
    CriaJanelas();
    SeamDialogos::LimpaRegistro();
    const QString csv = FPasta.filePath(QStringLiteral("pendentes.csv"));
    SeamDialogos::EnfileiraResposta(true);
    SeamDialogos::EnfileiraArquivo(csv);
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    frmPrincipal->MostraContagemAberta();
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    QCOMPARE(Registrados(TDialogoRegistrado::Pergunta),
        QStringList { QStringLiteral("A contagem de %1 não está mais aberta no servidor, e 1 item digitado nela nunca chegou "
                                     "a ele. Exportá-lo para um arquivo CSV? Se não, será lembrado na próxima vez.")
                          .arg(kDataHora) });
    const QStringList linhas = LeLinhasArquivo(csv);
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[0], CabecalhoCsv);
    QVERIFY2(linhas[1].startsWith(QString::number(codigo) + u';'), qPrintable(linhas[1]));
    QVERIFY2(linhas[1].contains(QStringLiteral(";9;")), qPrintable(linhas[1]));
    // Exported, they are not asked about again.
    SeamDialogos::LimpaRegistro();
    frmPrincipal->MostraContagemAberta();
    QVERIFY(Registrados(TDialogoRegistrado::Pergunta).isEmpty());
}

void TestDiarioContagem::tokenExpiradoNoEnvio()
{
    Entra();
    S->Falha(kSemResposta);
    const qint64 codigo = Digita(SemGrade(), "5");
    QTRY_COMPARE(Registrados(TDialogoRegistrado::Erro), QStringList { MsgSemConexao });
    // Back, but the token expired meanwhile: the message and the sign-in, as for any request, then
    // the item goes under the new token.
    bool entrou = false;
    QTimer atende;
    connect(&atende, &QTimer::timeout, this, [&] {
        if (!FrmLogin->isVisible())
            return;
        atende.stop();
        FrmLogin->Timer1->stop();
        FrmLogin->edt_usuario->setText("demo");
        FrmLogin->edt_senha->setText("demo");
        QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
        entrou = true;
    });
    atende.start(10);
    S->ExpiraTokens();
    S->LimpaFalhas();
    QTRY_COMPARE_WITH_TIMEOUT(frmPrincipal->ItensPendentes(), 0, 10000);
    QVERIFY(entrou);
    QCOMPARE(Registrados(TDialogoRegistrado::Alerta), QStringList { MsgTokenExpirado });
    QCOMPARE(NoServidor(codigo), 5.0);
    QCOMPARE(frmPrincipal->MarcaDoItem(codigo), TfrmPrincipal::TMarcaItem::Nenhuma);
}

ZELVO_TEST_MAIN(TestDiarioContagem)
void TestDiarioContagem::zerarComDiario_data()
{
    QTest::addColumn<int>("falha"); // 0: none; 1: the third save refused; 2: no answer from the third on
    QTest::newRow("all answered") << 0;
    QTest::newRow("the third refused") << 1;
    QTest::newRow("no answer from the third on") << 2;
}

void TestDiarioContagem::zerarComDiario()
{
    // Enough items for the journal's entries to be written ahead in more than one block.
    QFETCH(int, falha);
    Semeia(true, 200);
    Entra();
    TMemTable* t = frmPrincipal->cdsItens;
    QList<qint64> semGrade;
    for (int i = 0; i < t->RecordCount(); ++i)
        if (!t->FieldByName("obrigagrade")->ValueAt(t->RowAt(i)).toBool())
            semGrade << t->FieldByName("codigo")->IntegerAt(t->RowAt(i));
    std::sort(semGrade.begin(), semGrade.end());
    QVERIFY(semGrade.size() > 130);
    const QJsonObject duasPassam { { "tipo", "atraso" }, { "ms", 0 }, { "caminho", "atualizaitemcontagem" }, { "vezes", 2 } };
    if (falha == 1)
        S->Falhas({ duasPassam, QJsonObject { { "tipo", "status" }, { "status", 400 }, { "caminho", "atualizaitemcontagem" },
                                    { "corpo", R"([{"mensagemusuario":"Item bloqueado","mensagemdesenvolvedor":"x"}])" } } });
    if (falha == 2)
        S->Falhas({ duasPassam, kSemResposta });
    S->LimpaRequisicoes();
    SeamDialogos::EnfileiraResposta(true); // "Deseja zerar TODAS as quantidades dos produtos"
    QString erro;
    try {
        frmPrincipal->ZerarQuantidadesClick();
    } catch (const std::exception& e) {
        erro = MensagemDe(e);
    }
    QCOMPARE(erro, falha == 1 ? QStringLiteral("Item bloqueado") : QString());
    if (falha == 2)
        frmPrincipal->Envio()->Para();

    // The journal holds exactly the saves made: nothing written ahead for an item the walk did not
    // reach, and what the server answered is marked sent.
    const TContagemDiario contagem = *frmPrincipal->ContagemDiario();
    QList<qint64> pendentes;
    for (const TLancamento& l : DM->Diario().Pendentes(contagem))
        pendentes << l.Codigo;
    const QList<qint64> esperados = falha == 2 ? semGrade.mid(2) : QList<qint64> {};
    QCOMPARE(pendentes, esperados);
    QVERIFY(DM->Diario().Recusados(contagem).isEmpty());
    const QList<qint64> enviados = falha == 0 ? semGrade : semGrade.mid(0, 2);
    QCOMPARE(DM->Diario().Contados(contagem), QSet<qint64>(semGrade.begin(), semGrade.begin() + (falha == 1 ? 2 : semGrade.size())));
    // Without an answer the walk goes on without the network; only the background sending may
    // try the oldest pending item meanwhile.
    QList<qint64> tentados;
    for (const auto& r : S->Requisicoes("atualizaitemcontagem"))
        tentados << qint64(QJsonDocument::fromJson(r.Corpo).object()["itens"][0]["codigo"].toDouble());
    if (falha == 2) {
        QCOMPARE(tentados.mid(0, 3), semGrade.mid(0, 3));
        QCOMPARE(QSet<qint64>(tentados.begin(), tentados.end()), QSet<qint64>(semGrade.begin(), semGrade.begin() + 3));
    } else {
        QCOMPARE(tentados, falha == 0 ? semGrade : semGrade.mid(0, 3));
    }
    for (qint64 c : enviados)
        QCOMPARE(NoServidor(c), 0.0);
    if (falha != 2)
        return;

    // Back: the pending zeros go in the walk's order, each once.
    S->LimpaFalhas();
    S->LimpaRequisicoes();
    frmPrincipal->Envio()->Retoma(false);
    frmPrincipal->Envio()->TentaAgora();
    QTRY_COMPARE_WITH_TIMEOUT(frmPrincipal->ItensPendentes(), 0, 20000);
    QList<qint64> ordem;
    for (const auto& r : S->Requisicoes("atualizaitemcontagem"))
        ordem << qint64(QJsonDocument::fromJson(r.Corpo).object()["itens"][0]["codigo"].toDouble());
    QCOMPARE(ordem, esperados);
    for (qint64 c : semGrade)
        QCOMPARE(NoServidor(c), 0.0);
}

#include "test_DiarioContagem.moc"
