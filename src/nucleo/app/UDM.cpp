/*
 * Owns one named SQLite connection and the TDiario built on it. Abre closes whatever is open,
 * prepares the file, opens the connection under this object's unique name and then builds TDiario.
 * Diario opens the default file on first use, falling back to an in-memory database and keeping
 * the failure's message in FFalha.
 */
#include "app/UDM.h"

#include "common/UErros.h"
#include "count/UDiario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>

#include <atomic>

TDM* DM = nullptr;

namespace {
std::atomic<int> GConexoes { 0 };
QString GArquivoPadrao;
} // namespace

// Each instance gets its own connection name (Conexao1, Conexao2, …), since Qt keys connections by
// name.
TDM::TDM()
    : FNome(QStringLiteral("Conexao%1").arg(++GConexoes))
{
}

TDM::~TDM() { Fecha(); }

void TDM::DefineArquivoPadrao(const QString& arquivo) { GArquivoPadrao = arquivo; }

QString TDM::ArquivoPadrao()
{
    if (!GArquivoPadrao.isEmpty())
        return GArquivoPadrao;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ZelvoDB.db");
}

void TDM::DataModuleCreate()
{
    try {
        Abre(ArquivoPadrao());
    } catch (const std::exception& e) {
        FFalha = MensagemDe(e);
        Abre(QString());
    }
}

void TDM::Fecha()
{
    // The journal goes first, while the connection it uses still exists.
    FDiario.reset();
    if (QSqlDatabase::contains(FNome)) {
        // false fetches the handle without opening it again just to close it.
        QSqlDatabase::database(FNome, false).close();
        QSqlDatabase::removeDatabase(FNome);
    }
}

void TDM::Abre(const QString& arquivo)
{
    Fecha();
    QString caminho = EmMemoria;
    if (!arquivo.isEmpty() && arquivo != EmMemoria) {
        const QFileInfo info(arquivo);
        const QString pasta = info.absolutePath();
        if (!QDir().exists(pasta)) {
            if (!QDir().mkpath(pasta))
                throw EZelvo(QStringLiteral("Não foi possível criar a pasta do diário local: %1").arg(pasta));
            // Only a folder this code creates gets owner-only rights.
            QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Made by us, for its owner alone; SQLite gives its companion files the same rights.
        if (!info.exists()) {
            QFile novo(arquivo);
            if (!novo.open(QIODevice::WriteOnly))
                throw EZelvo(QStringLiteral("Não foi possível criar o diário local %1: %2").arg(arquivo, novo.errorString()));
        }
        QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        caminho = arquivo;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FNome);
        db.setDatabaseName(caminho);
        if (!db.open()) {
            const QString motivo = db.lastError().text();
            // The local copy is released before removeDatabase, which would otherwise warn that
            // the connection is still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FNome);
            throw EZelvo(QStringLiteral("Não foi possível abrir o diário local %1: %2").arg(arquivo, motivo));
        }
    }
    try {
        FDiario = std::make_unique<TDiario>(FNome);
    } catch (...) {
        Fecha();
        throw;
    }
    // An empty FArquivo marks the in-memory fallback.
    FArquivo = caminho == EmMemoria ? QString() : arquivo;
}

QSqlDatabase TDM::Conexao() const { return QSqlDatabase::database(FNome, false); }

TDiario& TDM::Diario()
{
    if (!FDiario)
        DataModuleCreate();
    return *FDiario;
}
