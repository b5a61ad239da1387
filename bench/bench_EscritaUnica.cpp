// Cost of sending a write only once (the finish of a count: its body from a device Qt cannot rewind,
// read while the request goes out) next to a write Qt may send again (an item update: its body
// copied into Qt's own buffer), both with the same body on the connection kept open, against the
// floor: the same PUT from a bare Qt client. Both writes name a count that does not exist, so the
// server does the same small work for each and refuses it; what differs is the transport alone.
// Kinds take turns in blocks, so that a machine that slows down weighs on all of them alike.

#include "support/UBancada.h"

#include "server/UFuncoesHTTP.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

QByteArray Corpo(int tamanho)
{
    QByteArray corpo = R"({"datahoracontagem":"01/01/2001 00:00:00","complemento":")";
    corpo += QByteArray(qMax(0, tamanho - int(corpo.size()) - 2), 'x');
    corpo += "\"}";
    return corpo;
}

// A refusal is the answer expected here; anything else stops the benchmark.
void Escreve(const QString& caminho, const QString& token, const QString& corpo)
{
    try {
        MetodoPUT(caminho, token, corpo);
    } catch (const EProtocoloHTTP&) {
    }
}

} // namespace

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QCoreApplication app(argc, argv);
    const TParametros p = TParametros::Le(argc, argv);
    const int blocosPequenos = 10 * p.Rodadas;
    constexpr int kPorBloco = 50;

    TServidorTeste servidor(QStringList { QStringLiteral("--itens-demo"), QStringLiteral("10") } + p.OpcoesServidor());
    servidor.ConfiguraCliente();
    ReiniciaTransporte();
    const QString token = QJsonDocument::fromJson(MetodoPOST(QStringLiteral("tokens/autenticacao"), QString(),
                                                      QStringLiteral(R"({"login":"demo","password":"demo"})"))
                                                      .toUtf8())
                              .object()
                              .value(QStringLiteral("token"))
                              .toString();
    TClienteNu cliente(servidor);
    const QString unica = QStringLiteral("produtos/finalizacontagem");
    const QString repetivel = QStringLiteral("produtos/atualizaitemcontagem");

    TRelatorio relatorio(QStringLiteral("Writes sent only once: %1 of each kind (100 B bodies; a tenth of that at 64 KiB), in blocks of %2, connection kept open")
                             .arg(blocosPequenos * kPorBloco)
                             .arg(kPorBloco));
    for (const int tamanho : { 100, 64 * 1024 }) {
        // A large body takes tens of milliseconds on loopback (the floor as well): fewer of those.
        const int blocos = tamanho < 1024 ? blocosPequenos : qMax(1, blocosPequenos / 10);
        const QByteArray bytes = Corpo(tamanho);
        const QString corpo = QString::fromUtf8(bytes);
        // Warm-up: connection made, every path taken once.
        Escreve(unica, token, corpo);
        Escreve(repetivel, token, corpo);
        TAmostras tUnica, tRepetivel, tPiso;
        for (int b = 0; b < blocos; ++b) {
            for (int i = 0; i < kPorBloco; ++i)
                tUnica.Adiciona(MedeMs([&] { Escreve(unica, token, corpo); }));
            for (int i = 0; i < kPorBloco; ++i)
                tRepetivel.Adiciona(MedeMs([&] { Escreve(repetivel, token, corpo); }));
            for (int i = 0; i < kPorBloco; ++i)
                tPiso.Adiciona(MedeMs([&] {
                    try {
                        cliente.Requisita("PUT", unica, token, bytes);
                    } catch (const std::runtime_error&) {
                    }
                }));
        }
        const QString tam = tamanho < 1024 ? QStringLiteral("%1 B").arg(tamanho) : QStringLiteral("%1 KiB").arg(tamanho / 1024);
        relatorio.Razao(QStringLiteral("finish PUT, sent once, %1, median").arg(tam), tUnica.Mediana(), tPiso.Mediana(),
            QStringLiteral("ms"), 1.2);
        relatorio.Razao(QStringLiteral("item PUT, may be resent, %1, median").arg(tam), tRepetivel.Mediana(),
            tPiso.Mediana(), QStringLiteral("ms"), 1.2);
        relatorio.Razao(QStringLiteral("finish PUT, sent once, %1, p99").arg(tam), tUnica.Percentil(99),
            tPiso.Percentil(99), QStringLiteral("ms"), 1.5);
        relatorio.Nota(QStringLiteral("%1: sent once costs %2 ms per request more than may be resent (median)")
                           .arg(tam)
                           .arg(tUnica.Mediana() - tRepetivel.Mediana(), 0, 'f', 3));
    }
    relatorio.Imprime();
    ReiniciaTransporte();
    return 0;
}
