/*
 * Prepares a fuzzing process once. It creates a private temporary folder and points HOME and Qt's
 * settings, runtime and data folders into it. It then creates a core application object that is
 * never destroyed and sets Brazilian regional settings. Inicia runs these steps in order and
 * returns early when the process was already prepared.
 */
#include "FuzzComum.h"

#include "common/URegional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir& Pasta()
{
    // Created on first use and kept until the process ends; every call returns the same folder.
    static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/zelvo-fuzz-XXXXXX"));
    return pasta;
}

} // namespace

namespace Fuzz {

bool PreparaProcesso()
{
    // Once per process: a second call changes nothing and returns false.
    static bool preparado = false;
    if (preparado)
        return false;
    preparado = true;
    // The settings, runtime and data folders of a run belong to it alone, like a test's.
    const QByteArray raiz = QFile::encodeName(Pasta().path());
    const QByteArray config = raiz + "/config", runtime = raiz + "/runtime", dados = raiz + "/data";
    for (const QByteArray& sub : { config, runtime, dados })
        QDir().mkpath(QFile::decodeName(sub));
    QFile::setPermissions(QFile::decodeName(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Overwrites whatever the caller set, unlike the benchmarks' environment setup.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LANG", "pt_BR.UTF-8", 1);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    setenv("HOME", raiz.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    setenv("XDG_DATA_HOME", dados.constData(), 1);
    return true;
}

void DefineRegiao()
{
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
}

void Inicia()
{
    // When the process was already prepared, no application object is created and the region is
    // not set again.
    if (!PreparaProcesso())
        return;
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char nome[] = "zelvo-fuzz";
    static char* argv[] = { nome, nullptr };
    // Lives until the process ends; libFuzzer leaves through exit().
    static auto* aplicacao = new QCoreApplication(argc, argv);
    Q_UNUSED(aplicacao);
    DefineRegiao();
}

QString ArquivoTemporario(const QString& nome)
{
    return Pasta().filePath(nome);
}

} // namespace Fuzz
