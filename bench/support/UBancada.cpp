/*
 * Implements the shared benchmark support. TAmostras sorts copies of its samples to pick
 * nearest-rank percentiles. TRelatorio collects one formatted row per figure and prints them all
 * as a Markdown table titled with the run's latency, which TParametros::Le records while parsing
 * the options. TServidorBancada starts and seeds the test server, and TClienteNu sends single
 * blocking requests to it. TAmbienteBancada must come before the application object, and
 * TProgramaBancada then builds the program's windows that TSalvaNaGrade drives with simulated
 * keys.
 */
#include "UBancada.h"

#include "count/UCorposContagem.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <malloc.h>
#include <unistd.h>

double TAmostras::Mediana() const
{
    return Percentil(50);
}

double TAmostras::Percentil(double p) const
{
    // No samples yields 0 rather than an error.
    if (FMs.empty())
        return 0;
    // Sorts a copy so the samples keep their order of arrival and the method can stay const.
    std::vector<double> v = FMs;
    std::sort(v.begin(), v.end());
    // Nearest rank: the 1-based position is ceil(p% of n), clamped to 1..n. With 3 samples the
    // median is ceil(1.5) = 2, the middle one; with 4 it is ceil(2) = 2, the lower middle; p = 0
    // gives the smallest.
    const size_t posicao = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::clamp<size_t>(posicao, 1, v.size()) - 1];
}

double TAmostras::Soma() const
{
    return std::accumulate(FMs.begin(), FMs.end(), 0.0);
}

namespace {

// The run's latency, read with its parameters: every report names it in its title.
int GLatenciaMs = 0;

} // namespace

TRelatorio::TRelatorio(QString titulo)
    : FTitulo(std::move(titulo))
{
}

namespace {

QString Numero(double valor, const QString& unidade)
{
    // Fewer decimals as the value grows: 250.4 prints as "250 ms", 12.34 as "12.3 ms", 3.456 as
    // "3.46 ms".
    const int casas = valor >= 100 ? 0 : valor >= 10 ? 1 : 2;
    return QString::number(valor, 'f', casas) + u' ' + unidade;
}

} // namespace

void TRelatorio::Razao(const QString& figura, double valor, double piso, const QString& unidade, double alvo)
{
    // Without a positive floor there is nothing to divide by, and the ratio shows as 0.00.
    // Otherwise 5.5 ms over a 5 ms floor gives 1.10, which meets a target of 1.2 because the ratio
    // may equal the target.
    const double razao = piso > 0 ? valor / piso : 0;
    FLinhas.push_back({figura, Numero(valor, unidade), Numero(piso, unidade), QString::number(razao, 'f', 2),
        QStringLiteral("≤ ") + QString::number(alvo, 'f', 1), razao <= alvo});
}

void TRelatorio::Absoluto(const QString& figura, double valor, const QString& unidade, double limite)
{
    // The limit is strict: a value equal to it is not met.
    FLinhas.push_back({figura, Numero(valor, unidade), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("< ") + Numero(limite, unidade), valor < limite});
}

void TRelatorio::Minimo(const QString& figura, double valor, const QString& unidade, double alvo)
{
    FLinhas.push_back({figura, Numero(valor, unidade), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("≥ ") + Numero(alvo, unidade), valor >= alvo});
}

void TRelatorio::Mostra(const QString& figura, double valor, const QString& unidade)
{
    // No target, so the met column prints "-".
    FLinhas.push_back({figura, Numero(valor, unidade), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("(shown)"), std::nullopt});
}

void TRelatorio::Nota(const QString& texto)
{
    FNotas << texto;
}

void TRelatorio::Imprime() const
{
    QTextStream out(stdout);
    out << "\n## " << FTitulo;
    // The latency comes from GLatenciaMs, so it only appears when TParametros::Le ran with
    // --latencia above 0 before printing.
    if (GLatenciaMs > 0)
        out << QStringLiteral(" — the stand-in answering %1 ms late, floor included").arg(GLatenciaMs);
    out << "\n\n";
    // A negative width left-aligns the figure column; the other columns are right-aligned to their
    // widths.
    out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
               .arg(QStringLiteral("figure"), -52)
               .arg(QStringLiteral("program"), 12)
               .arg(QStringLiteral("floor"), 12)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("target"), 10)
               .arg(QStringLiteral("met"), 3);
    // Each dash run is its column's width plus the two spaces around the cell (52 + 2 = 54, 12 + 2
    // = 14, and so on), so the separator lines up with the rows.
    out << "|" << QString(54, u'-') << "|" << QString(14, u'-') << "|" << QString(14, u'-') << "|" << QString(8, u'-')
        << "|" << QString(12, u'-') << "|" << QString(5, u'-') << "|\n";
    // An unset Cumpre prints "-", true prints "yes" and false prints "NO".
    for (const TLinha& l : FLinhas)
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                   .arg(l.Figura, -52)
                   .arg(l.Valor, 12)
                   .arg(l.Piso, 12)
                   .arg(l.Razao, 6)
                   .arg(l.Alvo, 10)
                   .arg(!l.Cumpre ? QStringLiteral("-") : *l.Cumpre ? QStringLiteral("yes") : QStringLiteral("NO"), 3);
    // Notes follow the table, each on its own line.
    for (const QString& n : FNotas)
        out << "\n" << n;
    out << "\n";
    out.flush();
}

qint64 MemoriaResidente()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident page count, multiplied by the page size to give
    // bytes. An unreadable file or a line with fewer fields gives 0.
    const QList<QByteArray> campos = statm.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 MemoriaResidenteAposLiberar()
{
    // malloc_trim is glibc's; a pad of 0 leaves no free space untrimmed at the top of the heap.
    malloc_trim(0);
    return MemoriaResidente();
}

TParametros TParametros::Le(int argc, char* argv[])
{
    TParametros p;
    // The i + 1 < argc bound ignores an option given last with no value. Each match consumes its
    // value with ++i, while unknown tokens, such as the zeroing benchmark's --zerar and its
    // number, are stepped over one at a time.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray nome = argv[i];
        // atoi gives 0 for text that is not a number, so a bad --rodadas or --itens becomes 1 and
        // a bad --latencia becomes 0.
        if (nome == "--rodadas")
            p.Rodadas = std::max(1, atoi(argv[++i]));
        else if (nome == "--itens")
            p.Itens = std::max(1, atoi(argv[++i]));
        else if (nome == "--latencia")
            p.LatenciaMs = std::max(0, atoi(argv[++i]));
    }
    // Kept globally so TRelatorio::Imprime can name the latency without being handed the
    // parameters.
    GLatenciaMs = p.LatenciaMs;
    return p;
}

QStringList TParametros::OpcoesServidor() const
{
    return {QStringLiteral("--latencia"), QString::number(LatenciaMs)};
}

TServidorBancada::TServidorBancada(const TParametros& p)
    : FItens(p.Itens)
    , FServidor(std::make_unique<TServidorTeste>(QStringList{QStringLiteral("--itens-demo"), QStringLiteral("10")} + p.OpcoesServidor()))
{
    // The client's settings must point at the server before seeding. Semeia reads FItens, which is
    // already set because it is declared before FServidor.
    FServidor->ConfiguraCliente();
    Semeia();
}

TServidorBancada::~TServidorBancada() = default;

void TServidorBancada::Semeia()
{
    // Seeds the catalogue and an open count for branch 1. The fractional values are shares of the
    // items with a grid, a serial, a lot and no cost.
    FServidor->Semeia({{"documento", 12345678}, {"itens", FItens}, {"grade", 0.2}, {"linhas", 6}, {"serial", 0.01},
        {"lote", 0.01}, {"semcusto", 0.01}, {"inativos", 0}, {"semente", 1},
        {"contagem", QJsonObject{{"filial", 1}, {"datahora", kDataHoraBancada}, {"aberta", true}}}});
    // Forgets the seeding's requests so a benchmark's record starts with only its own traffic.
    FServidor->LimpaRequisicoes();
}

QString TServidorBancada::Token()
{
    TClienteNu cliente(*FServidor);
    // A new bare client per call. The session's JSON answer is parsed, and a missing token field
    // yields an empty string.
    const QByteArray sessao = cliente.Requisita(
        "POST", QStringLiteral("tokens/autenticacao"), QString(), R"({"login":"demo","password":"demo"})");
    return QJsonDocument::fromJson(sessao).object().value(QStringLiteral("token")).toString();
}

TClienteNu::TClienteNu(const TServidorTeste& servidor)
    : FUrl(servidor.Url())
    , FTls(servidor.ConfiguracaoTls())
{
    // Pins TLS 1.2 on this client's copy of the server's configuration, so every request it sends
    // uses it.
    FTls.setProtocol(QSsl::TlsV1_2);
}

QByteArray TClienteNu::Requisita(const QByteArray& metodo, const QString& caminho, const QString& token, const QByteArray& corpo)
{
    QNetworkRequest pedido(QUrl(FUrl + caminho));
    pedido.setSslConfiguration(FTls);
    // With HTTP/2 refused, the requests go over HTTP/1.1.
    pedido.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    pedido.setRawHeader("Accept", "application/json");
    // The token goes into the header as it is, with no scheme prefix.
    pedido.setRawHeader("Authorization", token.toUtf8());
    // The reply is owned here and deleted when the method returns or throws.
    std::unique_ptr<QNetworkReply> resposta(FRede.sendCustomRequest(pedido, metodo, corpo));
    QEventLoop laco;
    QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // Waiting only while unfinished avoids entering an event loop that no later finished signal
    // would stop.
    if (!resposta->isFinished())
        laco.exec();
    // The body is read before the error check so the exception text can carry what the server
    // answered.
    QByteArray dados = resposta->readAll();
    if (resposta->error() != QNetworkReply::NoError)
        throw std::runtime_error(QStringLiteral("%1 %2: %3 %4")
                                     .arg(QString::fromLatin1(metodo), caminho, resposta->errorString(), QString::fromUtf8(dados))
                                     .toStdString());
    return dados;
}

QString CaminhoPagina(qint64 registroInicial)
{
    // One page's query: the count's date and time as formatted by DataHoraConsulta, then the first
    // record wanted.
    return QStringLiteral("produtos/retornacontagempordata?datacontagem=") + DataHoraConsulta(kDataHoraBancada)
        + QStringLiteral("&registroinicial=") + QString::number(registroInicial);
}

#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

// The offscreen platform says on every window it raises that it cannot; that says nothing here.
QtMessageHandler FAnterior = nullptr;

void FiltraMensagens(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    // Drops the offscreen platform's "does not support" warnings and passes every other message to
    // the handler installed before.
    if (texto.contains(QLatin1String("does not support")))
        return;
    if (FAnterior)
        FAnterior(tipo, contexto, texto);
}

} // namespace

TAmbienteBancada::TAmbienteBancada()
{
    // Installed first, so messages raised while the rest is set up are already filtered.
    FAnterior = qInstallMessageHandler(FiltraMensagens);
    // This has to happen before QApplication reads the platform. An explicit QT_QPA_PLATFORM or
    // LC_ALL from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_ALL", "pt_BR.UTF-8");
    const QString pasta = FPasta.path();
    QDir(pasta).mkpath(QStringLiteral("config"));
    QDir(pasta).mkpath(QStringLiteral("runtime"));
    // Owner-only permissions, as expected of XDG_RUNTIME_DIR. The data folder is pointed at below
    // but not created here.
    QFile::setPermissions(pasta + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(pasta + QStringLiteral("/runtime")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(pasta + QStringLiteral("/data")));
}

TProgramaBancada::TProgramaBancada()
{
    // The transport is reset first so no earlier connection carries over. The dialog seam is
    // active before any window can ask a question.
    ReiniciaTransporte();
    SeamDialogos::Ativa();
    CriaJanelas();
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    // Throws when the server reports no open count.
    BuscaContagemAberta();
}

void TProgramaBancada::BuscaContagemAberta()
{
    FAberta = frmPrincipal->getContagemAberta();
    if (FAberta.isEmpty())
        throw std::runtime_error("the stand-in has no open count");
}

void TProgramaBancada::MostraComContagem()
{
    frmPrincipal->show();
    // The window is shown before the count is loaded into it.
    frmPrincipal->CarregaContagem(FAberta);
}

TProgramaBancada::~TProgramaBancada()
{
    // Undoes the constructor in reverse: the windows, then the seam, then the connections.
    DestroiJanelas();
    SeamDialogos::Desativa();
    ReiniciaTransporte();
}

TSalvaNaGrade::TSalvaNaGrade(int quantas)
    : FColuna(frmPrincipal->dsItens->ColumnOfField(QStringLiteral("quantidade")))
{
    const TMemTable* itens = frmPrincipal->cdsItens;
    const TMemField* obrigaGrade = itens->FieldByName(QStringLiteral("obrigagrade"));
    // Row indices are of the table's current view, so a filter set beforehand limits the
    // candidates. Collection stops once quantas rows are found.
    for (int i = 0; i < itens->RecordCount() && FLinhas.size() < quantas; ++i)
        if (obrigaGrade->IntegerAt(itens->RowAt(i)) == 0)
            FLinhas << i;
    // Without the focus, the key events sent by Salva would not reach the grid.
    frmPrincipal->DBGrid1->setFocus();
}

double TSalvaNaGrade::Salva(int i, int vez)
{
    TDataGrid* grade = frmPrincipal->DBGrid1;
    // Moving to the cell is done before, and outside, the timed part.
    grade->setCurrentIndex(frmPrincipal->dsItens->index(FLinhas.at(i), FColuna));
    // The quantity runs from 1 to 97: vez 10 gives "11", and vez 200 gives 200 % 97 + 1 = 7.
    const QString texto = QString::number(vez % 97 + 1);
    return MedeMs([&] {
        // The first character starts the cell's editor, the rest is typed into that editor, Enter
        // commits it and Down leaves the row. A one-digit quantity has nothing left to type.
        QTest::keyClicks(grade, texto.left(1));
        QLineEdit* editor = grade->viewport()->findChild<QLineEdit*>();
        if (!editor)
            throw std::runtime_error("no cell editor opened");
        QTest::keyClicks(editor, texto.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(grade, Qt::Key_Down);
    });
}
