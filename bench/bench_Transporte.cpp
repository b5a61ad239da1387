// Cost of a request to the back-office stand-in on loopback with the connection kept open between
// requests (what the program does) and with a new connection and TLS handshake for every request.

#include "server/UFuncoesHTTP.h"
#include "support/TestServidor.h"
#include "support/UBancada.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Results of one series, all in milliseconds: the wall time of the whole loop, and the median and
// 99th percentile of the single calls.
struct TMedida {
    double TotalMs;
    double MedianaMs;
    double P99Ms;
};

// Times each call alone and the whole loop as well, so TotalMs also includes the vector's growth.
// vezes must be at least 1, or both indexes read an empty vector. With 1000 calls the median is
// ms[500] and the p99 is ms[990].
template <typename F> TMedida Mede(int vezes, F&& f)
{
    std::vector<double> ms;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double soma = double(total.nsecsElapsed()) / 1e6;
    std::sort(ms.begin(), ms.end());
    return {soma, ms[ms.size() / 2], ms[size_t(double(ms.size()) * 0.99)]};
}

} // namespace

int main(int argc, char* argv[])
{
    // Settings of its own: never the user's.
    QTemporaryDir config;
    // Setting XDG_CONFIG_HOME before QCoreApplication exists means any settings read later resolve
    // under the temporary directory, which is removed when config goes out of scope at the end of
    // main.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    // A positive first argument gives the count: "500" gives 500. A missing, zero or non-numeric
    // argument gives 1000, since atoi returns 0 for text. TParametros::Le then reads the same argv
    // for its own options.
    const int n = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 1000;
    const TParametros p = TParametros::Le(argc, argv);

    TServidorTeste servidor(QStringList{QStringLiteral("--itens-demo"), QStringLiteral("10")} + p.OpcoesServidor());
    servidor.ConfiguraCliente();
    ReiniciaTransporte();
    const QString token = QJsonDocument::fromJson(
        MetodoPOST(QStringLiteral("tokens/autenticacao"), QString(), QStringLiteral(R"({"login":"demo","password":"demo"})")).toUtf8())
                              .object()
                              .value(QStringLiteral("token"))
                              .toString();
    const QString caminho = QStringLiteral("empresa/configuracoes");

    // The untimed first GET opens the connection. Without it, the first call of the kept-open
    // series would carry the handshake and skew its p99.
    MetodoGET(caminho, token); // warm up
    const TMedida aberta = Mede(n, [&] { MetodoGET(caminho, token); });
    // FechaConexoes runs inside the timed span, so each sample covers closing the old connection,
    // the new handshake and the GET.
    const TMedida nova = Mede(n, [&] {
        FechaConexoes();
        MetodoGET(caminho, token);
    });

    QTextStream out(stdout);
    out << "Transport: " << n << " sequential GET " << caminho << " to the stand-in on loopback (TLS 1.2)";
    if (p.LatenciaMs > 0)
        out << ", each answered " << p.LatenciaMs << " ms late (the handshake itself is not delayed)";
    out << "\n";
    out << QStringLiteral("%1 %2 %3 %4\n").arg(QStringLiteral("connection"), -34).arg(QStringLiteral("total ms"), 10).arg(QStringLiteral("median ms"), 10).arg(QStringLiteral("p99 ms"), 10);
    auto linha = [&](const QString& nome, const TMedida& m) {
        out << QStringLiteral("%1 %2 %3 %4\n").arg(nome, -34).arg(m.TotalMs, 10, 'f', 1).arg(m.MedianaMs, 10, 'f', 2).arg(m.P99Ms, 10, 'f', 2);
    };
    linha(QStringLiteral("kept open (the program)"), aberta);
    linha(QStringLiteral("new for every request"), nova);
    // Compares totals, not medians: 900 ms against 300 ms prints 3.00.
    out << QStringLiteral("ratio new/kept: %1\n").arg(nova.TotalMs / aberta.TotalMs, 0, 'f', 2);
    ReiniciaTransporte();
    return 0;
}
