#pragma once
// The program's local database: one SQLite file in the user's data folder, opened at start-up and
// held for the whole run. It holds the journal of item saves (count/UDiario.h), which is what lets a
// count survive a lost connection, a crash or a power cut. The file belongs to the user who runs the
// program: its folder is the user's own (QStandardPaths::AppDataLocation), made 0700 and the file
// 0600 outside Windows.

#include <QString>

#include <memory>

class QSqlDatabase;
class TDiario;

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Opens the journal in the user's data folder. When that file cannot be opened (a full disk, a
    // folder without rights, a file of a newer version of the program) the journal lives in memory
    // for this run, and FalhaAbertura() says why; nothing else changes for the user.
    void DataModuleCreate();
    // Opens the file given (tests, benchmarks); fails with the user's message.
    void Abre(const QString& arquivo);

    // "<data folder>/ZelvoDB.db", unless another was set with DefineArquivoPadrao.
    static QString ArquivoPadrao();
    // Tests keep their journals apart: a file of their own, or EmMemoria for one per data module.
    static void DefineArquivoPadrao(const QString& arquivo);
    static inline const QString EmMemoria = QStringLiteral(":memory:");
    const QString& Arquivo() const { return FArquivo; } // empty while in memory
    const QString& FalhaAbertura() const { return FFalha; }
    bool Aberto() const { return FDiario != nullptr; }

    QSqlDatabase Conexao() const;
    TDiario& Diario();

private:
    void Fecha();
    QString FNome; // of the Qt connection, one per instance
    QString FArquivo;
    QString FFalha;
    std::unique_ptr<TDiario> FDiario;
};

extern TDM* DM;
