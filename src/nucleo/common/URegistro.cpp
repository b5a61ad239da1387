#include "common/URegistro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

#ifndef Q_OS_WIN
constexpr QFile::Permissions SoDono = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions AbertoAOutros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Makes the missing levels of pasta, each one open to its owner only: QSettings would make them open
// to everyone. A level that cannot be made is left for QSettings to report when it writes.
void CriaPastaPrivada(const QString& pasta)
{
    QStringList faltam;
    for (QString nivel = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath()); !QFileInfo::exists(nivel);) {
        faltam.prepend(nivel);
        const QString acima = QFileInfo(nivel).path();
        if (acima == nivel)
            break;
        nivel = acima;
    }
    for (const QString& nivel : std::as_const(faltam))
        if (!QDir().mkdir(nivel, SoDono | QFile::ExeOwner))
            return;
}

// Narrows an existing settings file to its owner; QSettings then keeps that mode when it rewrites it.
void FechaArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    if (f.exists() && (f.permissions() & AbertoAOutros))
        f.setPermissions(SoDono);
}

// A writer that leaves its changes to the destructor still gets its file narrowed to its owner; a
// file an older version left open to everyone is narrowed by a mere reading too.
class TRegistro : public QSettings {
public:
    using QSettings::QSettings;
    ~TRegistro() override
    {
        FechaArquivo(fileName());
        sync();
        FechaArquivo(fileName());
    }
};
#endif

} // namespace

std::unique_ptr<QSettings> AbreRegistro()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\ZelvoPDV"), QSettings::NativeFormat);
#else
    auto registro = std::make_unique<TRegistro>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZelvoPDV"));
    CriaPastaPrivada(QFileInfo(registro->fileName()).path());
    return registro;
#endif
}

void GravaRegistro(QSettings& registro)
{
#ifndef Q_OS_WIN
    // A new file is made 0600 before anything is in it, so the password never sits in a file others
    // can read, not even for a moment.
    const QString arquivo = registro.fileName();
    CriaPastaPrivada(QFileInfo(arquivo).path());
    QFile novo(arquivo);
    if (!novo.exists())
        novo.open(QIODevice::WriteOnly | QIODevice::NewOnly, SoDono);
    novo.close();
    FechaArquivo(arquivo);
#endif
    registro.sync();
#ifndef Q_OS_WIN
    FechaArquivo(arquivo);
#endif
}
