// Counting with a scanner: 1,000 scans typed into the workspace's scan field as a USB scanner types
// them, the 13 digits of a bar code about 1 ms apart and then Enter, one scan straight after the
// other, in mode "Somar" against the stand-in with the whole count loaded. Run twice: with the
// stand-in answering at once, and with every item update answered 20 ms late, so that the scanner
// keeps typing while the update before waits for its answer.
//
// The scanner follows its own clock, not the program's: key k is due k ms after the start. A key
// reaches the focused widget like one from the window system: while the program waits for an answer
// (the transport's wait holds the user's input), the keys due meanwhile are held and come, in order,
// once the wait is over. Every scan must count exactly once, in order: the stand-in's record of item
// updates is compared with the scans, and each item's quantity with its number of scans.

#include "support/UBancada.h"

#include "count/ULeitura.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <stdexcept>

namespace {

// Qt's warnings are counted: a benchmark that makes Qt complain has found something.
QtMessageHandler FAnterior = nullptr;
int FAvisosQt = 0;

void ContaMensagens(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (tipo != QtDebugMsg && tipo != QtInfoMsg)
        ++FAvisosQt;
    if (FAnterior)
        FAnterior(tipo, contexto, texto);
}

struct TItemLido {
    QString Barras;
    qint64 Codigo;
    int Linha; // stored row in the count's table
};

// What a run of scans came to.
struct TResultado {
    int Leituras = 0;
    double TotalMs = 0; // first key due to the last scan's update answered
    TAmostras EnterAteResposta; // Enter pressed (by the scanner's clock) to the update answered
    TAmostras TratamentoMs; // Enter delivered to the field to the update answered
    TAmostras EsperaEnter; // Enter pressed to Enter delivered (held behind the update before)
    int SemFoco = 0; // keys that found no focused widget
    int ForaDoCampo = 0; // keys delivered to a widget other than the scan field
    int EnviadasForaDeOrdem = 0;
    int Perdidas = 0;
    int Dobradas = 0;
    int QuantidadesErradas = 0;
    QString PrimeiraDiferenca;
    int AvisosQt = 0;
};

// The scanner: 13 digits and Enter per scan, a key per millisecond by its own clock.
class TLeitor {
public:
    TLeitor(QLineEdit* campo, const QList<TItemLido>& leituras)
        : FCampo(campo)
        , FLeituras(leituras)
    {
        for (const TItemLido& l : leituras) {
            for (QChar c : l.Barras)
                FTeclas.append(c.toLatin1());
            FTeclas.append('\n');
        }
        FRespondida.resize(leituras.size(), -1);
        FEntregue.resize(leituras.size(), -1);
        FPressionada.resize(leituras.size(), -1);
        // Connected after the workspace's own handler: called once the scan's save has returned,
        // that is once the stand-in answered its update.
        FConexao = QObject::connect(campo, &QLineEdit::returnPressed, [this] {
            if (FAtual >= 0 && FAtual < FRespondida.size() && FRespondida[FAtual] < 0)
                FRespondida[FAtual] = Agora();
        });
    }
    ~TLeitor() { QObject::disconnect(FConexao); }

    TResultado Executa()
    {
        TResultado r;
        QTimer relogio;
        relogio.setTimerType(Qt::PreciseTimer);
        relogio.setInterval(1);
        QEventLoop laco;
        QObject::connect(&relogio, &QTimer::timeout, &laco, [&] {
            Entrega(r);
            if (FProxima >= FTeclas.size())
                laco.quit();
        });
        // Nothing may hang the benchmark: a scan that never comes back ends the run.
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
        limite.start(std::max(60000, int(FTeclas.size()) * 100));
        FRelogio.start();
        relogio.start();
        laco.exec();
        relogio.stop();
        r.Leituras = int(FLeituras.size());
        double ultima = 0;
        for (qsizetype i = 0; i < FLeituras.size(); ++i) {
            if (FRespondida[i] < 0)
                continue;
            ultima = std::max(ultima, FRespondida[i]);
            r.EnterAteResposta.Adiciona(FRespondida[i] - FPressionada[i]);
            r.TratamentoMs.Adiciona(FRespondida[i] - FEntregue[i]);
            r.EsperaEnter.Adiciona(FEntregue[i] - FPressionada[i]);
        }
        r.TotalMs = ultima;
        return r;
    }

private:
    double Agora() const { return double(FRelogio.nsecsElapsed()) / 1e6; }

    // The keys due by now, in order, up to and including one Enter: the program goes back to its
    // event loop between scans as it would between events from the window system.
    void Entrega(TResultado& r)
    {
        // Keys typed while an answer is awaited are held (they come after it).
        if (EsperasEmCurso() > 0)
            return;
        while (FProxima < FTeclas.size() && double(FProxima) <= Agora()) {
            const char tecla = FTeclas[FProxima];
            const double devida = double(FProxima);
            ++FProxima;
            QWidget* foco = QApplication::focusWidget();
            if (!foco) {
                ++r.SemFoco;
                continue;
            }
            if (foco != FCampo)
                ++r.ForaDoCampo;
            if (tecla == '\n') {
                ++FAtual;
                FPressionada[FAtual] = devida;
                FEntregue[FAtual] = Agora();
                QTest::keyClick(foco, Qt::Key_Return);
                return;
            }
            QTest::keyClick(foco, tecla);
        }
    }

    QLineEdit* FCampo;
    QList<TItemLido> FLeituras;
    QByteArray FTeclas;
    qsizetype FProxima = 0;
    qsizetype FAtual = -1;
    QList<double> FPressionada, FEntregue, FRespondida;
    QElapsedTimer FRelogio;
    QMetaObject::Connection FConexao;
};

double Quantidade(qint64 linha)
{
    return frmPrincipal->cdsItens->FieldByName(QStringLiteral("quantidade"))->FloatAt(int(linha));
}

// The scans typed, checked against what reached the stand-in and what the workspace holds.
TResultado Corre(TServidorTeste& servidor, const QList<TItemLido>& leituras)
{
    QHash<qint64, double> inicial;
    for (const TItemLido& l : leituras)
        inicial.insert(l.Codigo, Quantidade(l.Linha));
    servidor.LimpaRequisicoes();
    const int avisosAntes = FAvisosQt;
    TResultado r = TLeitor(frmPrincipal->edtLeitura, leituras).Executa();
    r.AvisosQt = FAvisosQt - avisosAntes;

    // What the stand-in received, in order: the item and the quantity each update carried.
    struct TEnvio {
        qint64 Codigo;
        double Quantidade;
    };
    QList<TEnvio> recebidas;
    for (const TServidorTeste::TRequisicao& q : servidor.Requisicoes(QStringLiteral("atualizaitemcontagem"))) {
        const QJsonObject item = QJsonDocument::fromJson(q.Corpo).object().value(QStringLiteral("itens")).toArray().at(0).toObject();
        double soma = 0;
        for (const QJsonValue& v : item.value(QStringLiteral("variacao")).toArray())
            soma += v.toObject().value(QStringLiteral("quantidade")).toDouble();
        recebidas.append({ item.value(QStringLiteral("codigo")).toInteger(), soma });
    }
    QList<TEnvio> esperadas;
    QHash<qint64, int> vezes;
    for (const TItemLido& l : leituras)
        esperadas.append({ l.Codigo, inicial.value(l.Codigo) + ++vezes[l.Codigo] });
    for (qsizetype i = 0; i < std::max(recebidas.size(), esperadas.size()); ++i) {
        const bool temR = i < recebidas.size(), temE = i < esperadas.size();
        if (temR && temE && recebidas[i].Codigo == esperadas[i].Codigo && recebidas[i].Quantidade == esperadas[i].Quantidade)
            continue;
        ++r.EnviadasForaDeOrdem;
        if (r.PrimeiraDiferenca.isEmpty())
            r.PrimeiraDiferenca = QStringLiteral("update %1: expected %2 (item %3 = %4), received %5 (item %6 = %7)")
                                      .arg(i + 1)
                                      .arg(temE ? QStringLiteral("scan") : QStringLiteral("nothing"))
                                      .arg(temE ? esperadas[i].Codigo : 0)
                                      .arg(temE ? esperadas[i].Quantidade : 0)
                                      .arg(temR ? QStringLiteral("one") : QStringLiteral("nothing"))
                                      .arg(temR ? recebidas[i].Codigo : 0)
                                      .arg(temR ? recebidas[i].Quantidade : 0);
    }
    // Per item: updates received against scans made, and the quantity the workspace holds.
    QHash<qint64, int> recebidasPorItem;
    for (const TEnvio& e : recebidas)
        ++recebidasPorItem[e.Codigo];
    QHash<qint64, int> linhas;
    for (const TItemLido& l : leituras)
        linhas.insert(l.Codigo, l.Linha);
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it) {
        const int feitas = recebidasPorItem.value(it.key());
        if (feitas < it.value())
            r.Perdidas += it.value() - feitas;
        else if (feitas > it.value())
            r.Dobradas += feitas - it.value();
        if (Quantidade(linhas.value(it.key())) != inicial.value(it.key()) + it.value())
            ++r.QuantidadesErradas;
    }
    for (auto it = recebidasPorItem.cbegin(); it != recebidasPorItem.cend(); ++it)
        if (!vezes.contains(it.key()))
            r.Dobradas += it.value();
    return r;
}

QString Texto(const TResultado& r)
{
    QString t = QStringLiteral("Check: %1 scans, %2 updates out of place, %3 lost, %4 doubled, %5 items with a wrong quantity; "
                               "%6 keys with no focused widget, %7 delivered outside the scan field; %8 Qt warnings.")
                    .arg(r.Leituras)
                    .arg(r.EnviadasForaDeOrdem)
                    .arg(r.Perdidas)
                    .arg(r.Dobradas)
                    .arg(r.QuantidadesErradas)
                    .arg(r.SemFoco)
                    .arg(r.ForaDoCampo)
                    .arg(r.AvisosQt);
    if (!r.PrimeiraDiferenca.isEmpty())
        t += QStringLiteral(" First difference: ") + r.PrimeiraDiferenca + u'.';
    return t;
}

} // namespace

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    FAnterior = qInstallMessageHandler(ContaMensagens);
    const TParametros p = TParametros::Le(argc, argv);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    programa.MostraComContagem();
    frmPrincipal->activateWindow();
    if (!QTest::qWaitForWindowActive(frmPrincipal))
        throw std::runtime_error("the workspace did not become the active window");
    if (frmPrincipal->ModoInformar())
        frmPrincipal->AlternaModoLeitura();
    frmPrincipal->FocaLeitura();
    if (QApplication::focusWidget() != frmPrincipal->edtLeitura)
        throw std::runtime_error("the scan field did not take the focus");

    // Items without a grid whose bar code names them alone, spread over the count.
    const TMemTable* itens = frmPrincipal->cdsItens;
    TIndiceLeitura indice;
    indice.Monta(*itens, {});
    QList<TItemLido> candidatos;
    {
        const TMemField* codigo = itens->FieldByName(QStringLiteral("codigo"));
        const TMemField* barras = itens->FieldByName(QStringLiteral("barras"));
        const TMemField* grade = itens->FieldByName(QStringLiteral("obrigagrade"));
        for (int i = 0; i < itens->RecordCount(); ++i) {
            const int r = itens->RowAt(i);
            const QString b = barras->StringAt(r).trimmed();
            bool numero = b.size() == 13;
            for (QChar c : b)
                numero = numero && c.isDigit();
            if (grade->IntegerAt(r) == 0 && numero && indice.Procura(b) == r)
                candidatos.append({ b, codigo->IntegerAt(r), r });
        }
    }
    constexpr int kLeituras = 1000;
    constexpr int kDistintos = 900; // every tenth scan repeats an item: the one just read or one read before
    if (candidatos.size() < 2 * kDistintos + 1)
        throw std::runtime_error("too few items without a grid, with a bar code, in the count");
    const qsizetype passo = candidatos.size() / (2 * kDistintos + 1);
    const auto plano = [&](int vez) {
        QList<TItemLido> l;
        for (int k = 0; k < kLeituras; ++k) {
            if (k % 10 == 9)
                l.append(k % 20 == 19 ? l.last() : l.at(k - 7));
            else
                l.append(candidatos.at((2 * (k - k / 10) + vez) * passo));
        }
        return l;
    };
    const QList<TItemLido> imediata = plano(0);
    const QList<TItemLido> atrasada = plano(1);

    // Warm: one scan of an item in neither run (the editor, the band and the connection exist).
    Corre(servidor.Servidor(), { candidatos.at(2 * kDistintos * passo) });

    // The look-up alone, over the codes of the 1,000 scans.
    TAmostras procura;
    for (const TItemLido& l : imediata) {
        QElapsedTimer t;
        t.start();
        const int linha = indice.Procura(l.Barras);
        procura.Adiciona(double(t.nsecsElapsed()) / 1e3);
        if (linha != l.Linha)
            throw std::runtime_error("the look-up found another item");
    }

    const TResultado agora = Corre(servidor.Servidor(), imediata);
    servidor.Servidor().Falha({ { "tipo", "atraso" }, { "ms", 20 }, { "caminho", "atualizaitemcontagem" }, { "vezes", 100000 } });
    const TResultado tarde = Corre(servidor.Servidor(), atrasada);
    servidor.Servidor().LimpaFalhas();

    for (const auto& [titulo, r] : { std::pair<QString, const TResultado&>(QStringLiteral("the stand-in answering at once"), agora),
             std::pair<QString, const TResultado&>(QStringLiteral("every item update answered 20 ms late"), tarde) }) {
        TRelatorio relatorio(QStringLiteral("Scanning: %1 scans (%2 items, %3 repeated) typed 1 ms a key into the scan field, "
                                            "in a count of %4 items; %5")
                                 .arg(r.Leituras)
                                 .arg(kDistintos)
                                 .arg(kLeituras - kDistintos)
                                 .arg(p.Itens)
                                 .arg(titulo));
        relatorio.Minimo(QStringLiteral("scans per second, sustained"), r.TotalMs > 0 ? r.Leituras * 1000.0 / r.TotalMs : 0,
            QStringLiteral("/s"), 20);
        relatorio.Mostra(QStringLiteral("Enter pressed to update answered, median"), r.EnterAteResposta.Mediana(), QStringLiteral("ms"));
        relatorio.Mostra(QStringLiteral("Enter pressed to update answered, 99th pct"), r.EnterAteResposta.Percentil(99), QStringLiteral("ms"));
        relatorio.Mostra(QStringLiteral("  of which Enter held behind the scan before, median"), r.EsperaEnter.Mediana(), QStringLiteral("ms"));
        relatorio.Mostra(QStringLiteral("Enter delivered to update answered, median"), r.TratamentoMs.Mediana(), QStringLiteral("ms"));
        relatorio.Mostra(QStringLiteral("Enter delivered to update answered, 99th pct"), r.TratamentoMs.Percentil(99), QStringLiteral("ms"));
        if (&r == &agora)
            relatorio.Absoluto(QStringLiteral("look-up (TIndiceLeitura::Procura), median"), procura.Mediana(), QStringLiteral("µs"),
                1000);
        relatorio.Nota(Texto(r));
        relatorio.Imprime();
    }
    return 0;
}
