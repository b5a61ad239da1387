// The settings file keeps the saved password from the computer's other users: a folder the program
// makes is 0700, the file 0600 whoever writes it, and a file found open to others is narrowed.
#include "common/URegistro.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The mode bits of a file or folder, -1 when it is not there.
int Modo(const QString& caminho)
{
#ifdef Q_OS_WIN
    Q_UNUSED(caminho);
    return -1;
#else
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
#endif
}

// Settings go to pasta from here on, as if it were the user's configuration folder.
QString ApontaRegistro(const QString& pasta)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pasta);
    return pasta + QStringLiteral("/ZelvoPDV.conf");
}

} // namespace

class TestURegistro : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("the settings are in the registry on Windows");
#else
        // The usual mask, under which Qt alone would leave the file readable by everyone.
        ::umask(022);
#endif
    }
    void freshProfile();
    void everyWriter_data();
    void everyWriter();
};

void TestURegistro::freshProfile()
{
    const QString perfil = PastaTeste() + QStringLiteral("/perfil-novo");
    QDir(perfil).removeRecursively();
    const QString arquivo = ApontaRegistro(perfil + QStringLiteral("/config"));

    // Reading leaves no file behind.
    QVERIFY(!AbreRegistro()->contains(QStringLiteral("URLBase")));
    QVERIFY(!QFile::exists(arquivo));

    // The first request writes the default server address: the program's first write.
    ReiniciaTransporte();
    QCOMPARE(GetURLBase(), URLBasePadrao);
    QCOMPARE(Modo(perfil), 0700);
    QCOMPARE(Modo(perfil + QStringLiteral("/config")), 0700);
    QCOMPARE(Modo(arquivo), 0600);
    QCOMPARE(AbreRegistro()->value(QStringLiteral("URLBase")).toString(), URLBasePadrao);
    ReiniciaTransporte();
}

void TestURegistro::everyWriter_data()
{
    QTest::addColumn<bool>("existe");    // a file written earlier, open to everyone, is already there
    QTest::addColumn<bool>("explicito"); // the writer ends with GravaRegistro, else leaves it to the destructor
    QTest::newRow("open file, GravaRegistro") << true << true;
    QTest::newRow("open file, destructor") << true << false;
    QTest::newRow("no file, GravaRegistro") << false << true;
    QTest::newRow("no file, destructor") << false << false;
}

void TestURegistro::everyWriter()
{
    QFETCH(bool, existe);
    QFETCH(bool, explicito);
    const QString pasta = PastaTeste() + QStringLiteral("/perfil-existente");
    QDir(pasta).removeRecursively();
    QVERIFY(QDir().mkpath(pasta));
    QVERIFY(QFile::setPermissions(pasta, QFile::Permissions(0x7755))); // rwxr-xr-x
    const QString arquivo = ApontaRegistro(pasta);
    if (existe) {
        QFile antigo(arquivo);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("[General]\nUsuario=antigo\n");
        antigo.close();
        QVERIFY(antigo.setPermissions(QFile::Permissions(0x6644))); // rw-r--r--
        QCOMPARE(Modo(arquivo), 0644);
    }

    {
        const auto registro = AbreRegistro();
        registro->setValue(QStringLiteral("Senha"), QStringLiteral("segredo"));
        if (explicito) {
            GravaRegistro(*registro);
            QCOMPARE(registro->status(), QSettings::NoError);
            QCOMPARE(Modo(arquivo), 0600);
        }
    }
    QCOMPARE(Modo(arquivo), 0600);
    const auto registro = AbreRegistro();
    QCOMPARE(registro->value(QStringLiteral("Senha")).toString(), QStringLiteral("segredo"));
    QCOMPARE(registro->contains(QStringLiteral("Usuario")), existe);
    // The user's own configuration folder is theirs: the program narrows only the folders it makes.
    QCOMPARE(Modo(pasta), 0755);
}

ZELVO_TEST_MAIN(TestURegistro)
#include "test_URegistro.moc"
