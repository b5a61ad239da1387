// zelvo-backoffice: the stand-in for the back-office REST server, over HTTPS on this machine.
#include "UBackoffice.h"
#include "UBanco.h"
#include "UCertificados.h"
#include "UErroBackoffice.h"
#include "UHttp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <unistd.h>
#endif

namespace {

// The defaults match the parser's defaults, and LeOpcoes sets every field.
struct TOpcoes
{
    quint16 Porta = 8443;
    QHostAddress Host { QHostAddress::LocalHost };
    QString Dados;
    QString Certificados;
    // 28800 seconds is eight hours.
    qint64 ValidadeToken = 28800;
    bool Demo = true;
    int ItensDemo = 3000;
    bool FimComEntrada = false;
    int LatenciaMs = 0;
};

// Each line is flushed at once, so a process reading the pipe sees the "CA" and "ESCUTANDO" lines
// as they are written.
void Escreve(FILE* saida, const QString& linha)
{
    std::fputs(qPrintable(linha + u'\n'), saida);
    std::fflush(saida);
}

QString PastaDadosPadrao()
{
    // With no XDG_DATA_HOME and a home of /home/u, the folder is
    // /home/u/.local/share/zelvo-backoffice.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg;
    return base + QStringLiteral("/zelvo-backoffice");
}

TOpcoes LeOpcoes(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Servidor de retaguarda de teste do Zelvo (HTTPS)."));
    parser.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("porta"), QStringLiteral("Porta TCP (0 = uma livre)."),
        QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Endereço de escuta."), QStringLiteral("H"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption dados(
        QStringLiteral("dados"), QStringLiteral("Pasta do banco backoffice.db."), QStringLiteral("DIR"));
    const QCommandLineOption certificados(QStringLiteral("certificados"),
        QStringLiteral("Pasta de ca.pem, ca.key, servidor.pem e servidor.key (feitos se faltarem)."),
        QStringLiteral("DIR"));
    const QCommandLineOption validade(QStringLiteral("validade-token"), QStringLiteral("Validade dos tokens."),
        QStringLiteral("SEGUNDOS"), QStringLiteral("28800"));
    const QCommandLineOption semente(QStringLiteral("semente-demo"),
        QStringLiteral("Semeia os dados de demonstração se o banco for novo (padrão)."));
    const QCommandLineOption semDemo(
        QStringLiteral("sem-demo"), QStringLiteral("Banco novo só com usuários, empresas e filiais."));
    const QCommandLineOption itens(QStringLiteral("itens-demo"), QStringLiteral("Itens da contagem de demonstração."),
        QStringLiteral("N"), QStringLiteral("3000"));
    const QCommandLineOption fimComEntrada(QStringLiteral("fim-com-entrada"),
        QStringLiteral("Termina quando a entrada padrão se fecha (quando quem o iniciou acaba)."));
    const QCommandLineOption latencia(QStringLiteral("latencia"),
        QStringLiteral("Cada resposta da API sai N ms depois de chegar a requisição (uma loja do outro lado de uma WAN)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({ porta, host, dados, certificados, validade, semente, semDemo, itens, fimComEntrada, latencia });
    // process also handles --help and rejects unknown options, ending the program before any check
    // below.
    parser.process(app);

    TOpcoes o;
    bool ok = false;
    // toUInt accepts "70000", so the range is checked here. A value of 0 passes and asks for any
    // free port.
    const uint p = parser.value(porta).toUInt(&ok);
    if (!ok || p > 65535)
        throw EBackoffice(QStringLiteral("--porta inválida: %1").arg(parser.value(porta)));
    o.Porta = quint16(p);
    const QString h = parser.value(host);
    // QHostAddress does not resolve names, so only "localhost" is mapped by hand. Any other name
    // is null and rejected.
    o.Host = h == u"localhost" ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(h);
    if (o.Host.isNull())
        throw EBackoffice(QStringLiteral("--host inválido: %1 (use um endereço IP)").arg(h));
    o.Dados = QDir(parser.isSet(dados) ? parser.value(dados) : PastaDadosPadrao()).absolutePath();
    // Without --certificados, the certificates live in a folder inside the data folder.
    o.Certificados = parser.isSet(certificados) ? QDir(parser.value(certificados)).absolutePath()
                                                : o.Dados + QStringLiteral("/certificados");
    o.ValidadeToken = parser.value(validade).toLongLong(&ok);
    if (!ok || o.ValidadeToken < 0)
        throw EBackoffice(QStringLiteral("--validade-token inválida: %1").arg(parser.value(validade)));
    // --semente-demo only repeats the default. It matters only because it cannot be combined with
    // --sem-demo.
    if (parser.isSet(semente) && parser.isSet(semDemo))
        throw EBackoffice(QStringLiteral("Use --semente-demo ou --sem-demo, não os dois"));
    o.Demo = !parser.isSet(semDemo);
    o.ItensDemo = parser.value(itens).toInt(&ok);
    if (!ok || o.ItensDemo < 0)
        throw EBackoffice(QStringLiteral("--itens-demo inválido: %1").arg(parser.value(itens)));
    o.FimComEntrada = parser.isSet(fimComEntrada);
    o.LatenciaMs = parser.value(latencia).toInt(&ok);
    // Latency must stay between 0 and 600000 ms, which is ten minutes.
    if (!ok || o.LatenciaMs < 0 || o.LatenciaMs > 600000)
        throw EBackoffice(QStringLiteral("--latencia inválida: %1").arg(parser.value(latencia)));
    return o;
}

// A test that dies without stopping its server closes the server's input; the server then ends
// instead of listening on forever.
void TerminaComEntrada(QCoreApplication& app)
{
#ifdef Q_OS_UNIX
    // The notifier belongs to app. It fires whenever standard input can be read, and any data read
    // is thrown away.
    auto* entrada = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(entrada, &QSocketNotifier::activated, &app, [entrada] {
        char lixo[256];
        // A read of 0 means end of input and a negative one means an error. Either way the program
        // quits.
        if (::read(STDIN_FILENO, lixo, sizeof lixo) <= 0) {
            // Without disabling it, the notifier would keep firing at end of input until the loop
            // stops.
            entrada->setEnabled(false);
            QCoreApplication::quit();
        }
    });
#else
    Q_UNUSED(app);
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zelvo-backoffice"));
    try {
        const TOpcoes opcoes = LeOpcoes(app);
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(opcoes.Dados))
            throw EBackoffice(QStringLiteral("Não foi possível criar a pasta de dados %1").arg(opcoes.Dados));
        const TCertificados certificados = PreparaCertificados(opcoes.Certificados);
        // The CA path goes to stdout so the caller can trust the self-made certificates.
        Escreve(stdout, QStringLiteral("CA ") + certificados.ArquivoCA);

        TBanco banco;
        // Seeding runs only when Abre returns true. SemeiaDemo receives today's date.
        if (banco.Abre(opcoes.Dados + QStringLiteral("/backoffice.db"))) {
            banco.SemeiaCadastros();
            if (opcoes.Demo)
                banco.SemeiaDemo(opcoes.ItensDemo, QDate::currentDate());
        }
        TBackoffice backoffice(banco, opcoes.ValidadeToken, opcoes.LatenciaMs);
        // The lambda holds backoffice by reference. Because backoffice is declared before
        // servidor, it is destroyed after it.
        TServidorHttp servidor(certificados.Tls, [&backoffice](const TRequisicao& r) { return backoffice.Atende(r); });
        if (!servidor.Escuta(opcoes.Host, opcoes.Porta)) {
            Escreve(stderr,
                QStringLiteral("Não foi possível escutar em %1:%2: %3")
                    .arg(opcoes.Host.toString())
                    .arg(opcoes.Porta)
                    .arg(servidor.Erro()));
            return 1;
        }
        // Watching stdin starts only once the server is listening.
        if (opcoes.FimComEntrada)
            TerminaComEntrada(app);
        // With --porta 0, Porta() reports the port actually taken, so the caller learns it from
        // this line.
        Escreve(stdout, QStringLiteral("ESCUTANDO %1").arg(servidor.Porta()));
        return app.exec();
    } catch (const EBackoffice& e) {
        Escreve(stderr, e.Mensagem());
        return 1;
    }
}
