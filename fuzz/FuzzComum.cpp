#include "FuzzComum.h"

#include "app/UAplicacao.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/zelvo-fuzz-XXXXXX"));
    return pasta;
}

} // namespace

namespace Fuzz {

void Inicia(bool janelas)
{
    static bool iniciado = false;
    if (iniciado)
        return;
    iniciado = true;
    // The settings, runtime and data folders of a run belong to it alone, like a test's.
    const QByteArray raiz = QFile::encodeName(Pasta().path());
    const QByteArray config = raiz + "/config", runtime = raiz + "/runtime", dados = raiz + "/data";
    for (const QByteArray& sub : { config, runtime, dados })
        QDir().mkpath(QFile::decodeName(sub));
    QFile::setPermissions(QFile::decodeName(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LANG", "pt_BR.UTF-8", 1);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    setenv("HOME", raiz.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    setenv("XDG_DATA_HOME", dados.constData(), 1);

    static int argc = 1;
    static char nome[] = "zelvo-fuzz";
    static char* argv[] = { nome, nullptr };
    // Lives until the process ends; libFuzzer leaves through exit().
    static auto* aplicacao = new QApplication(argc, argv);
    Q_UNUSED(aplicacao);
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
    // No dialog may wait for a person: they are recorded instead of shown.
    SeamDialogos::Ativa();
    if (janelas)
        CriaJanelas();
}

qsizetype LeGrade(const TMemTableModel& modelo)
{
    qsizetype total = 0;
    for (int c = 0; c < modelo.columnCount(); ++c)
        total += modelo.headerData(c, Qt::Horizontal).toString().size();
    for (int l = 0; l < modelo.rowCount(); ++l) {
        for (int c = 0; c < modelo.columnCount(); ++c) {
            const QModelIndex i = modelo.index(l, c);
            total += modelo.data(i, Qt::DisplayRole).toString().size();
            total += modelo.data(i, Qt::EditRole).toString().size();
        }
    }
    return total;
}

QString ArquivoTemporario(const QString& nome)
{
    return Pasta().filePath(nome);
}

} // namespace Fuzz
