// labels: gui servidor
// A count through an outage and a killed program, with the real program's start-up and journal: the
// program loads the count, the stand-in goes away, twenty items are typed (some with a grid), and
// the program is killed with SIGKILL. With the stand-in and the program started again, the twenty
// values are on screen and reach the server in the order typed, each once, and the closing sends
// them in its batches.
//
// The program runs as a child process: this test's own executable started with "--programa", which
// drives the workspace as a user would and reports what it did and saw on its standard output.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "count/UEnvioDiario.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr qint64 kDocumento = 12345678;
constexpr int kSimples = 15;
constexpr int kComGrade = 5;

void Diz(const QString& linha)
{
    std::fputs(qPrintable(linha + u'\n'), stdout);
    std::fflush(stdout);
}

// --- the program, in the child process -----------------------------------------------------------

void Carrega()
{
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    frmPrincipal->CarregaContagem(frmPrincipal->getContagemAberta());
    frmPrincipal->show();
    if (!QTest::qWaitForWindowExposed(frmPrincipal))
        Diz(QStringLiteral("janela não exposta"));
}

// Types the quantities, the stand-in gone, and reports them; then waits to be killed.
int Digita()
{
    Carrega();
    Diz(QStringLiteral("carregado"));
    std::string pedido;
    std::getline(std::cin, pedido); // the stand-in is gone now
    TMemTable* itens = frmPrincipal->cdsItens;
    const int coluna = frmPrincipal->dsItens->ColumnOfField("quantidade");
    int simples = 0, grade = 0;
    for (int i = 0; i < itens->RecordCount() && (simples < kSimples || grade < kComGrade); ++i) {
        const int r = itens->RowAt(i);
        const qint64 codigo = itens->FieldByName("codigo")->IntegerAt(r);
        if (!itens->FieldByName("obrigagrade")->ValueAt(r).toBool()) {
            if (simples == kSimples)
                continue;
            ++simples;
            const double valor = simples + 0.5;
            DigitaNaGrade(frmPrincipal->DBGrid1, i, coluna, QString::number(simples) + QStringLiteral(",5"));
            QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
            Diz(QStringLiteral("digitado %1=%2").arg(codigo).arg(valor));
            continue;
        }
        if (grade == kComGrade)
            continue;
        ++grade;
        // The lines as the variation window stores them, then the item with their sum.
        itens->SetRecNo(i + 1);
        TMemTable* linhas = frmPrincipal->cdsVariacao;
        double soma = 0;
        int n = 0;
        for (linhas->First(); !linhas->Eof(); linhas->Next()) {
            linhas->Edit();
            linhas->FieldByName("quantidade")->SetAsFloat(grade * 10 + ++n);
            linhas->Post();
            soma += grade * 10 + n;
        }
        TMemField* quantidade = itens->FieldByName("quantidade");
        quantidade->SetReadOnly(false);
        itens->Edit();
        quantidade->SetAsFloat(soma);
        itens->Post();
        quantidade->SetReadOnly(true);
        Diz(QStringLiteral("digitado %1=%2").arg(codigo).arg(soma));
    }
    Diz(QStringLiteral("pendentes %1").arg(frmPrincipal->ItensPendentes()));
    return QCoreApplication::exec();
}

// Started again: reports what the screen shows, waits for the sending, and closes the count.
int Confere()
{
    Carrega();
    TMemTable* itens = frmPrincipal->cdsItens;
    for (int i = 0; i < itens->RecordCount(); ++i) {
        const int r = itens->RowAt(i);
        const qint64 codigo = itens->FieldByName("codigo")->IntegerAt(r);
        if (frmPrincipal->MarcaDoItem(codigo) != TfrmPrincipal::TMarcaItem::Nenhuma)
            Diz(QStringLiteral("tela %1=%2").arg(codigo).arg(itens->FieldByName("quantidade")->FloatAt(r)));
    }
    QElapsedTimer relogio;
    relogio.start();
    while (frmPrincipal->ItensPendentes() > 0 && relogio.elapsed() < 60000)
        QTest::qWait(20);
    Diz(QStringLiteral("pendentes %1").arg(frmPrincipal->ItensPendentes()));
    SeamDialogos::EnfileiraResposta(true);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    Diz(QStringLiteral("status %1").arg(int(frmPrincipal->StatusContagem())));
    for (const auto& d : SeamDialogos::Registro())
        Diz(QStringLiteral("dialogo ") + d.Texto);
    return 0;
}

int Programa(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QApplication::setApplicationName(QStringLiteral("Quantara"));
    QApplication::setQuitOnLastWindowClosed(false);
    SeamDialogos::Ativa();
    CriaJanelas();
    const int r = QByteArray(argv[2]) == "digita" ? Digita() : Confere();
    DestroiJanelas();
    return r;
}

// --- the test, in the parent process ------------------------------------------------------------

QMap<qint64, double> Valores(const QStringList& saida, const QString& chave)
{
    QMap<qint64, double> v;
    for (const QString& l : saida)
        if (l.startsWith(chave + u' '))
            v.insert(l.section(u' ', 1).section(u'=', 0, 0).toLongLong(), l.section(u'=', 1).toDouble());
    return v;
}

QList<qint64> Ordem(const QStringList& saida)
{
    QList<qint64> o;
    for (const QString& l : saida)
        if (l.startsWith(QStringLiteral("digitado ")))
            o << l.section(u' ', 1).section(u'=', 0, 0).toLongLong();
    return o;
}

} // namespace

class TestQueda : public QObject {
    Q_OBJECT
private slots:
    void contagemSobreviveAQuedaEAoKill();

private:
    // Starts the program in a mode; its output so far is read with Linhas().
    std::unique_ptr<QProcess> Inicia(const QString& modo);
    QTemporaryDir FDados; // the program's data folder, kept from one start to the next
};

std::unique_ptr<QProcess> TestQueda::Inicia(const QString& modo)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), FDados.path());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--programa"), modo });
    return p;
}

namespace {

// Waits for a line that starts with the text; every line read is added to saida.
bool Espera(QProcess& p, QStringList& saida, const QString& inicio, int ms = 60000)
{
    QElapsedTimer relogio;
    relogio.start();
    QByteArray resto;
    for (;;) {
        for (const QString& l : std::as_const(saida))
            if (l.startsWith(inicio))
                return true;
        if (relogio.elapsed() > ms || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(200);
        while (p.canReadLine())
            saida << QString::fromUtf8(p.readLine()).trimmed();
    }
}

} // namespace

void TestQueda::contagemSobreviveAQuedaEAoKill()
{
    TServidorTeste S({ "--itens-demo", "10" });
    S.ConfiguraCliente();
    S.Semeia({ { "documento", kDocumento }, { "itens", 60 }, { "grade", 0.25 }, { "linhas", 2 }, { "serial", 0 },
        { "lote", 0 }, { "semcusto", 0 }, { "inativos", 0 }, { "semente", 9 },
        { "contagem", QJsonObject { { "filial", 1 }, { "datahora", "05/03/2024 14:30:00" }, { "aberta", true } } } });

    QStringList primeira;
    const auto programa = Inicia(QStringLiteral("digita"));
    QVERIFY(Espera(*programa, primeira, QStringLiteral("carregado")));
    S.Desliga();
    programa->write("digita\n");
    QVERIFY2(Espera(*programa, primeira, QStringLiteral("pendentes")), qPrintable(primeira.join(" | ")));
    const QMap<qint64, double> digitados = Valores(primeira, QStringLiteral("digitado"));
    const QList<qint64> ordem = Ordem(primeira);
    QCOMPARE(digitados.size(), kSimples + kComGrade);
    QCOMPARE(primeira.last(), QStringLiteral("pendentes %1").arg(kSimples + kComGrade));
    programa->kill(); // SIGKILL: nothing of the program's own runs
    QVERIFY(programa->waitForFinished(10000));
    QCOMPARE(programa->exitStatus(), QProcess::CrashExit);

    S.Religa();
    S.ConfiguraCliente();
    QStringList segunda;
    const auto denovo = Inicia(QStringLiteral("confere"));
    QVERIFY(denovo->waitForFinished(120000));
    while (denovo->canReadLine())
        segunda << QString::fromUtf8(denovo->readLine()).trimmed();
    segunda << QString::fromUtf8(denovo->readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(denovo->exitCode(), 0);
    // On screen, marked as pending, each with what was typed.
    QCOMPARE(Valores(segunda, QStringLiteral("tela")), digitados);
    QVERIFY2(segunda.contains(QStringLiteral("pendentes 0")), qPrintable(segunda.join(" | ")));
    QVERIFY2(segunda.contains(QStringLiteral("status %1").arg(int(stEncerrada))), qPrintable(segunda.join(" | ")));

    // On the server: the item saves in the order typed, each once, then the batches and the finish.
    QList<qint64> enviados;
    QStringList depois;
    for (const auto& r : S.Requisicoes()) {
        const QString alvo = r.Alvo.section(u'?', 0, 0).section(u'/', -1);
        if (alvo == u"atualizaitemcontagem") {
            QVERIFY2(depois.isEmpty(), "an item save after the closing began");
            const QByteArray corpo = r.Corpo;
            const int i = corpo.indexOf("\"codigo\": ");
            enviados << corpo.mid(i + 10, corpo.indexOf(',', i) - i - 10).toLongLong();
        } else if (alvo == u"atualizasaldocontagem" || alvo == u"finalizacontagem") {
            depois << alvo;
        }
    }
    QCOMPARE(enviados, ordem);
    QVERIFY(depois.contains(QStringLiteral("atualizasaldocontagem")));
    QCOMPARE(depois.last(), QStringLiteral("finalizacontagem"));
    const QJsonArray contagens = S.Contagens(kDocumento, 1);
    QCOMPARE(contagens.size(), 1);
    QVERIFY(!contagens[0]["aberta"].toBool(true));
    QMap<qint64, double> noServidor;
    for (const QJsonValue item : contagens[0]["itens"].toArray()) {
        double soma = 0;
        for (const QJsonValue linha : item["variacao"].toArray())
            soma += linha["quantidade"].toDouble();
        if (digitados.contains(item["codigo"].toInteger()))
            noServidor.insert(item["codigo"].toInteger(), soma);
    }
    QCOMPARE(noServidor, digitados);
}

int main(int argc, char* argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--programa")
        return Programa(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestQueda tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return ExecutaTeste(&tc, argc, argv);
}

#include "test_Queda.moc"
