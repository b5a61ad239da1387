// layer: nucleo
// The journal of item saves on its own file: what a save leaves pending, sent or refused, what the
// sending picks and in which order, what survives closing the file, the schema's version, and the
// file's rights.
#include "app/UDM.h"
#include "common/UErros.h"
#include "count/UDiario.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const TContagemDiario kContagem { QStringLiteral("https://localhost:8443/servidor/"), QStringLiteral("12.345.678/0001-90"),
    1, QDateTime(QDate(2024, 3, 5), QTime(14, 30)) };

TContagemDiario Outra(qint32 filial, QDateTime dataHora = kContagem.DataHora)
{
    TContagemDiario c = kContagem;
    c.Filial = filial;
    c.DataHora = dataHora;
    return c;
}

QList<qint64> Codigos(const QList<TLancamento>& lista)
{
    QList<qint64> c;
    for (const TLancamento& l : lista)
        c << l.Codigo;
    return c;
}

} // namespace

class TestDiario : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linhasIdaEVolta();
    void pendentesUltimoValorNaOrdem();
    void envioRecusaDescarte();
    void contadosComZero();
    void outrasContagens();
    void sobreviveAoFechamento();
    void esquema();
    void direitosDoArquivo();

private:
    QTemporaryDir FPasta;
    std::unique_ptr<TDM> FDM;
    QString Arquivo() const { return FPasta.filePath(QStringLiteral("dados/ZelvoDB.db")); }
    TDiario& D() { return FDM->Diario(); }
};

void TestDiario::init()
{
    FDM = std::make_unique<TDM>();
    FDM->Abre(Arquivo());
}

void TestDiario::cleanup()
{
    FDM.reset();
    QDir(FPasta.filePath(QStringLiteral("dados"))).removeRecursively();
}

void TestDiario::linhasIdaEVolta()
{
    const QList<TLinhaVariacao> linhas { { 1, 2, 2.5 }, { 3, 4, 0 }, { 5, 6, 0.1 + 0.2 }, { 7, 8, -1e20 } };
    const QList<TLinhaVariacao> lidas = LinhasDeTexto(LinhasParaTexto(linhas));
    QCOMPARE(lidas.size(), linhas.size());
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QCOMPARE(lidas[i].VarLin, linhas[i].VarLin);
        QCOMPARE(lidas[i].VarCol, linhas[i].VarCol);
        QVERIFY(lidas[i].Quantidade == linhas[i].Quantidade); // to the last bit
    }
    QVERIFY(LinhasDeTexto(QString()).isEmpty());
}

void TestDiario::pendentesUltimoValorNaOrdem()
{
    // 30 typed first, then 10, then 30 again and 20: the sending goes 30, 10, 20, with 30's latest
    // value and cost.
    D().Registra(kContagem, 30, 1.0, { { 0, 0, 1 } });
    D().Registra(kContagem, 10, 2.0, { { 0, 0, 2 } });
    D().Registra(kContagem, 30, 1.5, { { 0, 0, 3 } });
    D().Registra(kContagem, 20, 3.0, { { 1, 1, 4 }, { 1, 2, 5 } });
    D().Registra(Outra(2), 99, 1.0, { { 0, 0, 9 } }); // another branch's count stays apart
    const QList<TLancamento> p = D().Pendentes(kContagem);
    QCOMPARE(Codigos(p), (QList<qint64> { 30, 10, 20 }));
    QCOMPARE(p[0].Quantidade(), 3.0);
    QCOMPARE(p[0].CustoUnitario, 1.5);
    QCOMPARE(p[2].Linhas.size(), 2);
    QCOMPARE(p[2].Quantidade(), 9.0);
    QVERIFY(p[0].Momento.isValid());
    QCOMPARE(Codigos(D().Pendentes(Outra(2))), QList<qint64> { 99 });
    QVERIFY(D().Pendentes(Outra(3)).isEmpty());
}

void TestDiario::envioRecusaDescarte()
{
    const qint64 a1 = D().Registra(kContagem, 1, 1, { { 0, 0, 1 } });
    const qint64 a2 = D().Registra(kContagem, 1, 1, { { 0, 0, 2 } });
    // The send of the first value went while the second was typed: the second stays pending.
    D().Conclui(a1);
    QCOMPARE(D().Pendentes(kContagem).size(), 1);
    QCOMPARE(D().Pendentes(kContagem)[0].Id, a2);
    D().Conclui(a2);
    QVERIFY(D().Pendentes(kContagem).isEmpty());

    // A refusal covers the item's earlier pending saves and keeps the server's message; a later
    // save puts the item back among the pending.
    D().Registra(kContagem, 2, 1, { { 0, 0, 1 } });
    const qint64 b2 = D().Registra(kContagem, 2, 1, { { 0, 0, 5 } });
    D().Recusa(b2, QStringLiteral("Produto bloqueado"));
    QVERIFY(D().Pendentes(kContagem).isEmpty());
    QList<TLancamento> r = D().Recusados(kContagem);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].Codigo, 2);
    QCOMPARE(r[0].Quantidade(), 5.0);
    QCOMPARE(r[0].Mensagem, QStringLiteral("Produto bloqueado"));
    const qint64 b3 = D().Registra(kContagem, 2, 1, { { 0, 0, 6 } });
    QVERIFY(D().Recusados(kContagem).isEmpty());
    QCOMPARE(Codigos(D().Pendentes(kContagem)), QList<qint64> { 2 });

    // A save refused while the user watched never happened.
    D().Descarta(b3);
    QVERIFY(D().Pendentes(kContagem).isEmpty());
    QCOMPARE(Codigos(D().Recusados(kContagem)), QList<qint64> { 2 });
}

void TestDiario::contadosComZero()
{
    D().Conclui(D().Registra(kContagem, 1, 1, { { 0, 0, 0 } })); // counted as zero, sent
    D().Registra(kContagem, 2, 1, { { 0, 0, 3 } }); // pending
    D().Recusa(D().Registra(kContagem, 3, 1, { { 0, 0, 3 } }), QStringLiteral("não")); // refused
    D().Descarta(D().Registra(kContagem, 4, 1, { { 0, 0, 3 } })); // never happened
    D().Registra(Outra(1, kContagem.DataHora.addDays(1)), 5, 1, { { 0, 0, 1 } }); // another count
    QCOMPARE(D().Contados(kContagem), (QSet<qint64> { 1, 2 }));
    QVERIFY(D().Contados(Outra(7)).isEmpty());
}

void TestDiario::outrasContagens()
{
    const QDateTime antiga = kContagem.DataHora.addDays(-7);
    const QDateTime enviada = kContagem.DataHora.addDays(-14);
    D().Registra(kContagem, 1, 1, { { 0, 0, 1 } });
    D().Registra(Outra(1, antiga), 2, 1, { { 0, 0, 1 } });
    D().Conclui(D().Registra(Outra(1, enviada), 3, 1, { { 0, 0, 1 } }));
    D().Registra(Outra(2, antiga), 4, 1, { { 0, 0, 1 } });
    const auto outras = D().OutrasComPendentes(kContagem.Servidor, kContagem.Documento, 1, kContagem.DataHora);
    QCOMPARE(outras.size(), 1);
    QCOMPARE(outras[0], Outra(1, antiga));
    // With no count open, the open one's saves count too.
    QCOMPARE(D().OutrasComPendentes(kContagem.Servidor, kContagem.Documento, 1, QDateTime()).size(), 2);
    // Exported, they are the user's: no longer pending, no longer reported.
    D().MarcaExportados(Outra(1, antiga));
    QVERIFY(D().OutrasComPendentes(kContagem.Servidor, kContagem.Documento, 1, kContagem.DataHora).isEmpty());
    QVERIFY(D().Pendentes(Outra(1, antiga)).isEmpty());
}

void TestDiario::sobreviveAoFechamento()
{
    D().Registra(kContagem, 7, 2.5, { { 1, 2, 3 } });
    FDM = std::make_unique<TDM>();
    FDM->Abre(Arquivo());
    const QList<TLancamento> p = D().Pendentes(kContagem);
    QCOMPARE(p.size(), 1);
    QCOMPARE(p[0].Codigo, 7);
    QCOMPARE(p[0].CustoUnitario, 2.5);
    QCOMPARE(p[0].Linhas[0].VarCol, 2);
    QSqlQuery q(FDM->Conexao());
    QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    // Marking a save sent syncs lazily; every save after it is synced before it returns.
    D().Conclui(p[0].Id);
    QVERIFY(q.exec("PRAGMA synchronous") && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
}

void TestDiario::esquema()
{
    {
        QSqlQuery q(FDM->Conexao());
        QVERIFY(q.exec("PRAGMA user_version") && q.next());
        QCOMPARE(q.value(0).toInt(), TDiario::VersaoEsquema);
    }
    FDM.reset();
    // A file of a newer program is not touched: the data module says why and keeps a journal in
    // memory for the run.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("futuro"));
        db.setDatabaseName(Arquivo());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(TDiario::VersaoEsquema + 1)));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("futuro"));
    TDM dm;
    QVERIFY_THROWS_EXCEPTION(EZelvo, dm.Abre(Arquivo()));
    TDM::DefineArquivoPadrao(Arquivo());
    dm.DataModuleCreate();
    TDM::DefineArquivoPadrao(QString());
    QVERIFY(dm.FalhaAbertura().contains(QStringLiteral("versão mais nova")));
    QVERIFY(dm.Arquivo().isEmpty());
    dm.Diario().Registra(kContagem, 1, 1, { { 0, 0, 1 } });
    QCOMPARE(dm.Diario().Pendentes(kContagem).size(), 1);

    // Not a database at all.
    QFile lixo(FPasta.filePath(QStringLiteral("lixo.db")));
    QVERIFY(lixo.open(QIODevice::WriteOnly));
    lixo.write(QByteArray(4096, 'x'));
    lixo.close();
    TDM outro;
    QVERIFY_THROWS_EXCEPTION(EZelvo, outro.Abre(lixo.fileName()));
}

void TestDiario::direitosDoArquivo()
{
#ifdef Q_OS_UNIX
    const auto dono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QCOMPARE(QFile::permissions(Arquivo()) & ~(dono | QFileDevice::ReadUser | QFileDevice::WriteUser), QFileDevice::Permissions());
    D().Registra(kContagem, 1, 1, { { 0, 0, 1 } });
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(Arquivo() + QStringLiteral("-wal")) & outros, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(Arquivo()).absolutePath()) & outros, QFileDevice::Permissions());
#else
    QSKIP("rights of a user's own folder are the system's on Windows");
#endif
}

QTEST_GUILESS_MAIN(TestDiario)
#include "test_Diario.moc"
