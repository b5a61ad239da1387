/*
 * Creates, once per folder, a private certificate authority and a localhost server certificate by
 * running the openssl command line, then loads them into a server TLS configuration.
 * PreparaCertificados takes a lock file on the folder and checks that the four files in Arquivos
 * exist and are non-empty. Only when one is missing or empty does it call Gera, which builds all
 * four in a scratch subfolder and renames them into place. The PEM files are read while the lock
 * is still held. Parsing and the EC-then-RSA key fallback happen after unlocking.
 */
#include "UCertificados.h"

#include "UErroBackoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

namespace {

// The four files a finished folder must hold; servidor.csr and servidor.ext are made only in the
// scratch folder and are removed with it.
const QStringList Arquivos { QStringLiteral("ca.pem"), QStringLiteral("ca.key"), QStringLiteral("servidor.pem"),
    QStringLiteral("servidor.key") };

// Runs openssl in pasta with stdin from the null device, so a prompt cannot wait for input. stdout
// and stderr are merged so the thrown message carries whatever openssl printed. It allows 30 s to
// start and 120 s to finish; a timeout, a crash or a non-zero exit code all throw EBackoffice.
void Openssl(const QString& pasta, const QStringList& argumentos)
{
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForStarted(30000))
        throw EBackoffice(QStringLiteral("Não foi possível executar o openssl: %1").arg(p.errorString()));
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw EBackoffice(QStringLiteral("openssl %1 falhou: %2")
                              .arg(argumentos.join(u' '), QString::fromLocal8Bit(p.readAll()).trimmed()));
    }
}

QString SerialAleatorio()
{
    // Shifting the 64-bit random value right by one leaves at most 63 random bits, so the largest
    // serial is 0x7fffffffffffffff.
    return QStringLiteral("0x") + QString::number(QRandomGenerator::system()->generate64() >> 1, 16);
}

// Made in a scratch folder and moved in at the end, so that a start that dies half-way leaves
// nothing that looks finished.
void Gera(const QString& pasta)
{
    // The template puts the scratch folder inside pasta, so the QFile::rename calls below stay
    // within the same parent folder. The folder and anything left in it are removed when rascunho
    // goes out of scope, including after a throw.
    QTemporaryDir rascunho(pasta + QStringLiteral("/gerando-XXXXXX"));
    if (!rascunho.isValid())
        throw EBackoffice(QStringLiteral("Não foi possível criar pasta temporária em %1").arg(pasta));
    const QString r = rascunho.path();
    // Key options shared by both requests: a new EC key on the P-256 curve, written without a
    // passphrase (-nodes) so the server can load it without a prompt.
    const QStringList chaveEc { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes") };

    // Self-signed CA certificate valid for 3650 days, marked as a CA and limited to signing
    // certificates and revocation lists.
    Openssl(r,
        QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + chaveEc
            + QStringList { QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Zelvo Backoffice CA"), QStringLiteral("-set_serial"), SerialAleatorio(),
                QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
    // Server key and signing request with CN localhost; this step writes only servidor.key and
    // servidor.csr, not a certificate.
    Openssl(r,
        QStringList { QStringLiteral("req") } + chaveEc
            + QStringList { QStringLiteral("-keyout"), QStringLiteral("servidor.key"), QStringLiteral("-out"),
                QStringLiteral("servidor.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost") });

    QFile extensoes(r + QStringLiteral("/servidor.ext"));
    if (!extensoes.open(QIODevice::WriteOnly))
        throw EBackoffice(QStringLiteral("Não foi possível escrever %1").arg(extensoes.fileName()));
    extensoes.write("basicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    extensoes.close();
    // Signs the request with the CA key, giving servidor.pem its own random serial and the same
    // 3650-day validity.
    Openssl(r,
        { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("servidor.csr"),
            QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
            QStringLiteral("-set_serial"), SerialAleatorio(), QStringLiteral("-days"), QStringLiteral("3650"),
            QStringLiteral("-extfile"), QStringLiteral("servidor.ext"), QStringLiteral("-out"),
            QStringLiteral("servidor.pem") });

    // Each old file is removed first because QFile::rename does not overwrite an existing
    // destination.
    for (const QString& nome : Arquivos) {
        const QString destino = pasta + u'/' + nome;
        QFile::remove(destino);
        if (!QFile::rename(r + u'/' + nome, destino))
            throw EBackoffice(QStringLiteral("Não foi possível gravar %1").arg(destino));
    }
    // Only the owner may read or write the two private keys; the certificates keep their default
    // permissions.
    QFile::setPermissions(pasta + QStringLiteral("/ca.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(pasta + QStringLiteral("/servidor.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Reads a whole file, or throws with the path and the reason the open failed.
QByteArray Le(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EBackoffice(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()));
    return f.readAll();
}

} // namespace

TCertificados PreparaCertificados(const QString& pasta)
{
    // Every path below is built from this absolute form, so ArquivoCA does not depend on the
    // working directory.
    const QString absoluta = QDir(pasta).absolutePath();
    if (!QDir().mkpath(absoluta))
        throw EBackoffice(QStringLiteral("Não foi possível criar a pasta de certificados %1").arg(absoluta));

    QLockFile trava(absoluta + QStringLiteral("/certificados.lock"));
    // Waits up to 180 s for another process holding the same folder's lock, so that only one
    // process at a time checks and generates the files.
    if (!trava.tryLock(180000))
        throw EBackoffice(QStringLiteral("A pasta de certificados %1 está travada por outro processo").arg(absoluta));
    // A file that does not exist also reports size 0, so missing and empty files both count as
    // incomplete.
    bool completos = true;
    for (const QString& nome : Arquivos)
        completos = completos && QFileInfo(absoluta + u'/' + nome).size() > 0;
    if (!completos)
        Gera(absoluta);

    const QList<QSslCertificate> ca = QSslCertificate::fromData(Le(absoluta + QStringLiteral("/ca.pem")), QSsl::Pem);
    const QList<QSslCertificate> servidor
        = QSslCertificate::fromData(Le(absoluta + QStringLiteral("/servidor.pem")), QSsl::Pem);
    const QByteArray chavePem = Le(absoluta + QStringLiteral("/servidor.key"));
    trava.unlock();

    // The key is tried as EC first, which is the type Gera makes, then as RSA, so an RSA key
    // placed in the folder also loads.
    QSslKey chave(chavePem, QSsl::Ec, QSsl::Pem);
    if (chave.isNull())
        chave = QSslKey(chavePem, QSsl::Rsa, QSsl::Pem);
    // fromData returns an empty list for PEM it cannot parse. Files that exist and are non-empty
    // but unreadable are never regenerated by the size check, hence the advice to delete the
    // folder.
    if (ca.isEmpty() || servidor.isEmpty() || chave.isNull())
        throw EBackoffice(QStringLiteral("Certificados ilegíveis em %1; apague a pasta para refazê-los").arg(absoluta));

    TCertificados c;
    c.ArquivoCA = absoluta + QStringLiteral("/ca.pem");
    c.Tls = QSslConfiguration::defaultConfiguration();
    // The chain sends the server certificate followed by the CA, taking the first certificate of
    // each file.
    c.Tls.setLocalCertificateChain({ servidor.first(), ca.first() });
    c.Tls.setPrivateKey(chave);
    c.Tls.setProtocol(QSsl::TlsV1_2OrLater);
    // The server asks for no client certificate.
    c.Tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // An empty list offers no application protocol names through ALPN; the connection code parses
    // only HTTP/1.x.
    c.Tls.setAllowedNextProtocols({});
    return c;
}
