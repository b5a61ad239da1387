#pragma once
// The back-office stand-in for one test: started on a free loopback port with a fresh data folder
// (demo data seeded), certificates shared by the whole build tree, stopped when the object goes.
// The admin calls block until answered; a failure to start or an admin call that fails throws
// std::runtime_error after logging why.
//
//     TServidorTeste servidor;              // or TServidorTeste servidor({"--itens-demo", "50"});
//     servidor.ConfiguraCliente();          // the client program now talks to it
//     servidor.Falha({{"tipo", "queda"}, {"caminho", "atualizaitemcontagem"}});
//     ... exercise the client ...
//     QCOMPARE(servidor.Requisicoes().last().Alvo, "/servidor/produtos/atualizaitemcontagem");

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class QProcess;

class TServidorTeste
{
public:
    // One request received under /servidor/, exactly as it arrived.
    struct TRequisicao
    {
        QString Metodo;
        QString Alvo; // raw request target, e.g. "/servidor/produtos/...?..."
        QStringList Cabecalhos; // raw header lines without CR LF, in order, e.g. "Authorization:"
        QByteArray Corpo;
    };

    // argumentos: extra command-line options, e.g. {"--itens-demo", "50"} or {"--sem-demo"}.
    explicit TServidorTeste(const QStringList& argumentos = {});
    ~TServidorTeste();
    TServidorTeste(const TServidorTeste&) = delete;
    TServidorTeste& operator=(const TServidorTeste&) = delete;

    // Stops the process and starts it again on the same data folder (and port, when still free).
    void Reinicia();
    // The same in two steps: the server gone for a while, then back.
    void Desliga();
    void Religa();

    QString Url() const; // https://localhost:PORT/servidor/
    quint16 Porta() const { return FPorta; }
    QString ArquivoCA() const { return FArquivoCA; }
    QString PastaDados() const { return FDados.path(); }
    // TLS settings that trust the stand-in's authority, for tests that talk to it directly.
    QSslConfiguration ConfiguracaoTls() const;

    QList<TRequisicao> Requisicoes();
    // Those whose target contains the text.
    QList<TRequisicao> Requisicoes(const QString& trecho);
    void LimpaRequisicoes();
    // Faults for the next requests: {"tipo": "status"|"queda"|"feitaqueda"|"meia"|"naojson"|"atraso"|"vazio"|"silencio"|"desliga",
    // "caminho", "metodo", "vezes", "status", "corpo", "ms"}.
    void Falha(const QJsonObject& falha);
    void Falhas(const QJsonArray& falhas);
    void LimpaFalhas();
    void ExpiraTokens();
    void ValidadeToken(int segundos); // for tokens issued from now on
    // Every answer under /servidor/ from now on leaves ms after its request arrived (0: at once).
    void Latencia(int ms);
    // Replaces a company's catalogue (and drops its counts); see backoffice/README.md.
    QJsonObject Semeia(const QJsonObject& parametros);
    // The stored counts of a branch, each with its items (or only the item of that code).
    QJsonArray Contagens(qint64 documento, int filial, std::optional<qint64> codigo = std::nullopt);
    void AdicionaUsuario(const QString& login, const QString& senha, const QString& nome);

    // Points the client's settings ("URLBase", "CertificadoCA") at this server.
    void ConfiguraCliente() const;

    // Any admin call: path under /__admin/; throws unless the answer is 2xx.
    QByteArray Admin(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo = {});

private:
    void Inicia(quint16 porta);
    void Para();

    QStringList FArgumentos;
    QTemporaryDir FDados;
    std::unique_ptr<QProcess> FProcesso;
    quint16 FPorta = 0;
    QString FArquivoCA;
    QNetworkAccessManager FRede;
};
