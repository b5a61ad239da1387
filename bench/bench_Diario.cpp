// What the journal of saves costs. First the item save as the user makes it (bench_Salvamento's),
// with the journal in a file of its own opened by the data module as at start-up, against the very
// same save without a journal (no data module: the save goes straight to the server); the two
// alternate in blocks so that both see the same machine. Then the journal alone, through TDiario:
// one save written and marked sent per item of the count, the time each pair takes and the size of
// the file they leave, with the program's synchronous=FULL and, beside it, with NORMAL, which syncs
// the log only at a checkpoint (what a power cut could then take is the last saves before it).

#include "support/UBancada.h"

#include "app/UDM.h"
#include "count/UDiario.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <stdexcept>

namespace {

// The first value of a statement's answer (nothing for one without).
QVariant Consulta(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error(QString(QStringLiteral("failed: ") + sql).toStdString());
    return q.next() ? q.value(0) : QVariant();
}

qint64 Tamanho(const QString& arquivo) { return QFileInfo(arquivo).size(); }

struct TItem {
    qint64 Codigo;
    double Custo;
    bool Grade;
};

// One journal file and what its saves measured.
struct TArquivoDiario {
    TArquivoDiario(const QString& arquivo, bool sincronoTotal)
        : Arquivo(arquivo)
    {
        Dm.Abre(arquivo);
        if (!sincronoTotal)
            Consulta(Dm.Conexao(), QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    QString Arquivo;
    TDM Dm;
    TAmostras Par; // Registra + Conclui
    qint64 BytesDepois = 0; // file and its -wal as the saves leave them
    qint64 WalDepois = 0;
    qint64 BytesAposCheckpoint = 0;
};

QString Mb(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB"); }

} // namespace

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    const TParametros p = TParametros::Le(argc, argv);
    // What the journal costs is mostly its syncs to disk: the report says which file system took them
    // (on tmpfs they cost nothing; TMPDIR chooses another place).
    QTemporaryDir pasta;
    const QString arquivoPrograma = pasta.filePath(QStringLiteral("ZelvoDB.db"));
    TDM::DefineArquivoPadrao(arquivoPrograma);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    if (!DM || DM->Arquivo() != arquivoPrograma || !DM->FalhaAbertura().isEmpty() || !frmPrincipal->Diario())
        throw std::runtime_error("the data module did not open the journal's file");
    programa.MostraComContagem();

    // --- the item save, with and without the journal ------------------------------------------------
    constexpr int kBloco = 50;
    TSalvaNaGrade salvas(1000 * p.Rodadas + 2);
    const int porModo = std::min(500 * p.Rodadas, (salvas.Linhas() - 2) / 2) / kBloco * kBloco;
    if (porModo < kBloco)
        throw std::runtime_error("too few items without a grid in the count");
    // Without a data module the workspace saves straight to the server, as when none could be made.
    TDM* const dm = DM;
    TAmostras comDiario, semDiario;
    int proxima = 0;
    const auto bloco = [&](bool diario, TAmostras* amostras, int vezes) {
        DM = diario ? dm : nullptr;
        if ((frmPrincipal->Diario() != nullptr) != diario)
            throw std::runtime_error("the journal was not switched");
        servidor.Servidor().LimpaRequisicoes();
        for (int i = 0; i < vezes; ++i, ++proxima) {
            const double ms = salvas.Salva(proxima, proxima);
            if (amostras)
                amostras->Adiciona(ms);
        }
        if (servidor.Servidor().Requisicoes(QStringLiteral("atualizaitemcontagem")).size() != vezes)
            throw std::runtime_error("a save did not reach the server");
    };
    // Warm: the editor, the connection and the count's row in the journal exist.
    bloco(true, nullptr, 1);
    bloco(false, nullptr, 1);
    for (int b = 0; b < porModo / kBloco; ++b) {
        const bool primeiroComDiario = b % 2 == 0;
        bloco(primeiroComDiario, primeiroComDiario ? &comDiario : &semDiario, kBloco);
        bloco(!primeiroComDiario, primeiroComDiario ? &semDiario : &comDiario, kBloco);
    }
    DM = dm;
    {
        // Every save with the journal went in and was marked sent: none took the path of a server away.
        const qint64 enviados = Consulta(DM->Conexao(), QStringLiteral("SELECT COUNT(*) FROM lancamento WHERE estado = 1")).toLongLong();
        const qint64 outros = Consulta(DM->Conexao(), QStringLiteral("SELECT COUNT(*) FROM lancamento WHERE estado <> 1")).toLongLong();
        if (enviados != porModo + 1 || outros != 0 || frmPrincipal->ItensPendentes() != 0)
            throw std::runtime_error("the journal does not hold each save, sent");
    }

    TRelatorio relatorio(QStringLiteral("Item save (type, leave the row, PUT answered) with the journal in a file, in a count of %1 items; "
                                        "floor: the same save without a journal; %2 of each, in alternating blocks of %3")
                             .arg(p.Itens)
                             .arg(porModo)
                             .arg(kBloco));
    relatorio.Razao(QStringLiteral("item save with the journal, median"), comDiario.Mediana(), semDiario.Mediana(),
        QStringLiteral("ms"), 1.3);
    relatorio.Razao(QStringLiteral("item save with the journal, 99th percentile"), comDiario.Percentil(99),
        semDiario.Percentil(99), QStringLiteral("ms"), 1.3);
    relatorio.Nota(QStringLiteral("Journal: %1 (journal_mode %2, synchronous %3), in %4 (%5).")
                       .arg(QFileInfo(arquivoPrograma).fileName(),
                           Consulta(DM->Conexao(), QStringLiteral("PRAGMA journal_mode")).toString(),
                           QStringList{ "OFF", "NORMAL", "FULL", "EXTRA" }.value(
                               Consulta(DM->Conexao(), QStringLiteral("PRAGMA synchronous")).toInt()),
                           QDir::tempPath(), QString::fromLatin1(QStorageInfo(pasta.path()).fileSystemType())));
    relatorio.Imprime();

    // --- the journal alone ----------------------------------------------------------------------------
    const std::optional<TContagemDiario> contagem = frmPrincipal->ContagemDiario();
    if (!contagem)
        throw std::runtime_error("no count for the journal");
    QList<TItem> itens;
    {
        const TMemTable* t = frmPrincipal->cdsItens;
        const TMemField* codigo = t->FieldByName(QStringLiteral("codigo"));
        const TMemField* custo = t->FieldByName(QStringLiteral("custounitario"));
        const TMemField* grade = t->FieldByName(QStringLiteral("obrigagrade"));
        for (int i = 0; i < t->RecordCount(); ++i) {
            const int r = t->RowAt(i);
            itens.append({ codigo->IntegerAt(r), custo->FloatAt(r), grade->IntegerAt(r) != 0 });
        }
    }
    // The lines of a save as the stand-in's catalogue has them: an item with a grid has 6 (3 sizes
    // by 2 colours), any other its single line.
    const auto linhas = [](const TItem& item, int vez) {
        QList<TLinhaVariacao> l;
        if (!item.Grade)
            l.append({ 0, 0, double(vez % 97 + 1) });
        else
            for (int tamanho = 1; tamanho <= 3; ++tamanho)
                for (int cor : { 3, 7 })
                    l.append({ tamanho, cor, double((vez + tamanho * cor) % 13) });
        return l;
    };
    TArquivoDiario total(pasta.filePath(QStringLiteral("sincrono-full.db")), true);
    TArquivoDiario normal(pasta.filePath(QStringLiteral("sincrono-normal.db")), false);
    constexpr int kBlocoNucleo = 1000;
    const int saves = p.Itens;
    for (int inicio = 0; inicio < saves; inicio += kBlocoNucleo) {
        const int fim = std::min(inicio + kBlocoNucleo, saves);
        for (TArquivoDiario* a : { &total, &normal }) {
            TDiario& diario = a->Dm.Diario();
            // Marking a save sent puts FULL back (the program's setting): NORMAL is set again here.
            for (int i = inicio; i < fim; ++i) {
                if (a == &normal)
                    Consulta(a->Dm.Conexao(), QStringLiteral("PRAGMA synchronous = NORMAL"));
                const TItem& item = itens.at(i % itens.size());
                const QList<TLinhaVariacao> l = linhas(item, i);
                a->Par.Adiciona(MedeMs([&] { diario.Conclui(diario.Registra(*contagem, item.Codigo, item.Custo, l)); }));
            }
        }
    }
    for (TArquivoDiario* a : { &total, &normal }) {
        const QString wal = a->Arquivo + QStringLiteral("-wal");
        a->WalDepois = Tamanho(wal);
        a->BytesDepois = Tamanho(a->Arquivo) + a->WalDepois;
        Consulta(a->Dm.Conexao(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        a->BytesAposCheckpoint = Tamanho(a->Arquivo) + Tamanho(wal);
        if (Consulta(a->Dm.Conexao(), QStringLiteral("SELECT COUNT(*) FROM lancamento WHERE estado = 1")).toLongLong() != saves)
            throw std::runtime_error("the journal does not hold each save, sent");
    }

    QTextStream out(stdout);
    out << "\n## The journal alone: " << saves << " saves (one per item, " << itens.size()
        << " items) written and marked sent through TDiario (Registra + Conclui), in alternating blocks of "
        << kBlocoNucleo << "\n\n";
    const auto linha = [&](const QString& figura, const QString& a, const QString& b) {
        out << QStringLiteral("| %1 | %2 | %3 |\n").arg(figura, -46).arg(a, 20).arg(b, 20);
    };
    linha(QStringLiteral("figure"), QStringLiteral("synchronous=FULL"), QStringLiteral("synchronous=NORMAL"));
    out << "|" << QString(48, u'-') << "|" << QString(22, u'-') << "|" << QString(22, u'-') << "|\n";
    const auto ms = [](double v) -> QString { return QString::number(v, 'f', 3) + QStringLiteral(" ms"); };
    linha(QStringLiteral("Registra + Conclui, median"), ms(total.Par.Mediana()), ms(normal.Par.Mediana()));
    linha(QStringLiteral("Registra + Conclui, 99th percentile"), ms(total.Par.Percentil(99)), ms(normal.Par.Percentil(99)));
    linha(QStringLiteral("all %1 pairs").arg(saves), QString::number(total.Par.Soma() / 1000.0, 'f', 1) + QStringLiteral(" s"),
        QString::number(normal.Par.Soma() / 1000.0, 'f', 1) + QStringLiteral(" s"));
    linha(QStringLiteral("file + -wal as the saves leave them"), Mb(total.BytesDepois), Mb(normal.BytesDepois));
    linha(QStringLiteral("  of which -wal"), Mb(total.WalDepois), Mb(normal.WalDepois));
    linha(QStringLiteral("file after wal_checkpoint(TRUNCATE)"), Mb(total.BytesAposCheckpoint), Mb(normal.BytesAposCheckpoint));
    out << "\nFULL is the program's setting for the save itself (synced before its request goes); marking it\n"
           "sent is synced with the next save. NORMAL (every commit) syncs the log only at a checkpoint. The -shm index (" << Tamanho(total.Arquivo + QStringLiteral("-shm")) / 1024
        << " KiB) is left out of the sizes.\n";
    out.flush();
    return 0;
}
