/*
 * Keeps a local SQLite journal of item saves for each count, so that a save is on disk before its
 * request is sent and can be sent again after a failure. The constructor checks the file's schema
 * version, applies the missing migration steps, and prepares the statements in TConsultas. A save
 * starts pending (estado 0) and is later marked sent (1), refused (2) or exported (3), or is
 * deleted. Sending or refusing one save settles every earlier pending save of the same item.
 * Counts are identified by server, document, branch and date-time, and their row ids are cached in
 * FContagens.
 */
#include "count/UDiario.h"

#include "common/UErros.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// Each step brings the schema from version i to version i + 1; a new version adds its step at the
// end and never changes an earlier one, so that a file of any age is brought up the same way.
const char* const kMigracoes[] = {
    // 0 -> 1
    "CREATE TABLE contagem ("
    " id INTEGER PRIMARY KEY,"
    " servidor TEXT NOT NULL, documento TEXT NOT NULL, filial INTEGER NOT NULL, datahora TEXT NOT NULL,"
    " UNIQUE (servidor, documento, filial, datahora));"
    "CREATE TABLE lancamento ("
    " id INTEGER PRIMARY KEY,"
    " contagem INTEGER NOT NULL REFERENCES contagem (id),"
    " codigo INTEGER NOT NULL, custounitario REAL NOT NULL, linhas TEXT NOT NULL,"
    " momento TEXT NOT NULL, estado INTEGER NOT NULL, mensagem TEXT);"
    "CREATE INDEX lancamento_item ON lancamento (contagem, codigo, estado);"
    "CREATE INDEX lancamento_pendente ON lancamento (contagem, codigo) WHERE estado = 0;",
};
// Adding a step without raising VersaoEsquema, or the reverse, stops the build here.
static_assert(std::size(kMigracoes) == TDiario::VersaoEsquema);

// Joins the four identifying fields with the unit separator so that no two counts share a key. The
// date-time is in ISO form without milliseconds, the same text IdContagem stores and searches.
QString Chave(const TContagemDiario& c)
{
    return c.Servidor + u'\x1f' + c.Documento + u'\x1f' + QString::number(c.Filial) + u'\x1f'
        + c.DataHora.toString(Qt::ISODate);
}

[[noreturn]] void Falha(const QSqlQuery& q)
{
    throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(q.lastError().text()));
}

void Exec(QSqlQuery& q)
{
    if (!q.exec())
        Falha(q);
}

// The column order must match the SELECT built in Lancamentos. A NULL mensagem reads as empty
// text, and momento is parsed in the format Registra writes.
TLancamento LeLancamento(const QSqlQuery& q)
{
    TLancamento l;
    l.Id = q.value(0).toLongLong();
    l.Codigo = q.value(1).toLongLong();
    l.CustoUnitario = q.value(2).toDouble();
    l.Linhas = LinhasDeTexto(q.value(3).toString());
    l.Momento = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs);
    l.Estado = TEstadoLancamento(q.value(5).toInt());
    l.Mensagem = q.value(6).toString();
    return l;
}

} // namespace

// An empty list gives 0.
double TLancamento::Quantidade() const
{
    double soma = 0;
    for (const TLinhaVariacao& l : Linhas)
        soma += l.Quantidade;
    return soma;
}

// Each line becomes "VarLin:VarCol:Quantidade", and the lines are joined by ";". The 17
// significant digits let the double read back unchanged. For example, {1,2,2.5} and {1,3,1} give
// "1:2:2.5;1:3:1", and an empty list gives "".
QString LinhasParaTexto(const QList<TLinhaVariacao>& linhas)
{
    QStringList partes;
    partes.reserve(linhas.size());
    for (const TLinhaVariacao& l : linhas)
        partes << QString::number(l.VarLin) + u':' + QString::number(l.VarCol) + u':' + QString::number(l.Quantidade, 'g', 17);
    return partes.join(u';');
}

// The inverse of LinhasParaTexto: a part without exactly three ":" fields is skipped, and a field
// that is not a number reads as 0.
QList<TLinhaVariacao> LinhasDeTexto(const QString& texto)
{
    QList<TLinhaVariacao> linhas;
    for (const QString& parte : texto.split(u';', Qt::SkipEmptyParts)) {
        const QStringList v = parte.split(u':');
        if (v.size() == 3)
            linhas.append({ v[0].toInt(), v[1].toInt(), v[2].toDouble() });
    }
    return linhas;
}

// The statements of every save, prepared once.
struct TDiario::TConsultas {
    // Built only after the migrations, so the tables exist. Each statement is reused with
    // positional binds in its SQL order.
    explicit TConsultas(const QSqlDatabase& db)
        : Insere(db)
        , Item(db)
        , Conclui(db)
        , Recusa(db)
        , Descarta(db)
        , SemSincronia(db)
        , ComSincronia(db)
    {
        SemSincronia.prepare(QStringLiteral("PRAGMA synchronous = NORMAL"));
        ComSincronia.prepare(QStringLiteral("PRAGMA synchronous = FULL"));
        // A new save is always pending, and its mensagem stays NULL.
        Insere.prepare(QStringLiteral("INSERT INTO lancamento (contagem, codigo, custounitario, linhas, momento, estado)"
                                      " VALUES (?, ?, ?, ?, ?, 0)"));
        // Finds a save's count and code, so that Conclui and Recusa can settle the item's earlier
        // pending saves along with it.
        Item.prepare(QStringLiteral("SELECT contagem, codigo FROM lancamento WHERE id = ?"));
        // "id <= ?" keeps saves recorded after the sent one pending. With pending saves 5, 7 and 9
        // of one item, sending 7 marks 5 and 7 as sent and leaves 9 pending.
        Conclui.prepare(QStringLiteral("UPDATE lancamento SET estado = 1"
                                       " WHERE contagem = ? AND codigo = ? AND estado = 0 AND id <= ?"));
        Recusa.prepare(QStringLiteral("UPDATE lancamento SET estado = 2, mensagem = ?"
                                      " WHERE contagem = ? AND codigo = ? AND estado = 0 AND id <= ?"));
        Descarta.prepare(QStringLiteral("DELETE FROM lancamento WHERE id = ?"));
    }
    QSqlQuery Insere, Item, Conclui, Recusa, Descarta, SemSincronia, ComSincronia;
};

// QSqlDatabase::database(name, false) does not open the connection, so it must already be open
// under that name.
TDiario::TDiario(const QString& conexao)
    : FConexao(conexao)
{
    QSqlDatabase db = QSqlDatabase::database(FConexao, false);
    QSqlQuery q(db);
    // The journal must be a database before anything is written to it.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw EZelvo(QStringLiteral("O arquivo do diário local não pôde ser lido: %1").arg(q.lastError().text()));
    // A new, empty file reads as version 0 and gets every step.
    const int versao = q.value(0).toInt();
    q.finish();
    if (versao > VersaoEsquema)
        throw EZelvo(QStringLiteral("O diário local foi gravado por uma versão mais nova do programa (versão %1)").arg(versao));
    // The foreign-keys setting applies per connection, so it is set on each open. FULL is the
    // default sync that every save waits for.
    Executa(QStringLiteral("PRAGMA journal_mode = WAL"));
    Executa(QStringLiteral("PRAGMA synchronous = FULL"));
    Executa(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Each step runs in its own transaction together with its user_version change, so a failure
    // leaves the file at the last finished version and the next open resumes there. The split on
    // ";" means a step may not hold ";" inside a literal.
    for (int v = versao; v < VersaoEsquema; ++v) {
        if (!db.transaction())
            throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(db.lastError().text()));
        try {
            for (const QString& sql : QString::fromUtf8(kMigracoes[v]).split(u';', Qt::SkipEmptyParts))
                Executa(sql);
            Executa(QStringLiteral("PRAGMA user_version = %1").arg(v + 1));
        } catch (...) {
            db.rollback();
            throw;
        }
        db.commit();
    }
    F = std::make_unique<TConsultas>(db);
}

TDiario::~TDiario() = default;

void TDiario::Executa(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    if (!q.exec(sql))
        Falha(q);
}

// The cache answers first, then the table, and only with cria is a row inserted. A count that is
// not found returns -1 and is not cached, so a later call with cria still creates it.
qint64 TDiario::IdContagem(const TContagemDiario& contagem, bool cria)
{
    const QString chave = Chave(contagem);
    const auto achado = FContagens.constFind(chave);
    if (achado != FContagens.constEnd())
        return *achado;
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    // The same four values, in column order, serve both the search and the insert.
    const auto liga = [&] {
        q.addBindValue(contagem.Servidor);
        q.addBindValue(contagem.Documento);
        q.addBindValue(contagem.Filial);
        q.addBindValue(contagem.DataHora.toString(Qt::ISODate));
    };
    q.prepare(QStringLiteral("SELECT id FROM contagem WHERE servidor = ? AND documento = ? AND filial = ? AND datahora = ?"));
    liga();
    Exec(q);
    if (q.next())
        return FContagens[chave] = q.value(0).toLongLong();
    if (!cria)
        return -1;
    q.prepare(QStringLiteral("INSERT INTO contagem (servidor, documento, filial, datahora) VALUES (?, ?, ?, ?)"));
    liga();
    Exec(q);
    return FContagens[chave] = q.lastInsertId().toLongLong();
}

// The insert runs at FULL sync, so the save is on disk when this returns. The returned id is what
// Conclui, Recusa and Descarta take. The time is UTC with milliseconds.
qint64 TDiario::Registra(const TContagemDiario& contagem, qint64 codigo, double custoUnitario,
    const QList<TLinhaVariacao>& linhas)
{
    QSqlQuery& q = F->Insere;
    q.addBindValue(IdContagem(contagem, true));
    q.addBindValue(codigo);
    q.addBindValue(custoUnitario);
    q.addBindValue(LinhasParaTexto(linhas));
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    Exec(q);
    return q.lastInsertId().toLongLong();
}

// Every insert shares one transaction and one timestamp: either all are recorded or none are. The
// ids come back in the order of registros. An empty list does not even create the count.
QList<qint64> TDiario::RegistraVarios(const TContagemDiario& contagem, const QList<TRegistro>& registros)
{
    QList<qint64> ids;
    if (registros.isEmpty())
        return ids;
    const qint64 idContagem = IdContagem(contagem, true);
    QSqlDatabase db = QSqlDatabase::database(FConexao, false);
    if (!db.transaction())
        throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(db.lastError().text()));
    try {
        QSqlQuery& q = F->Insere;
        const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        ids.reserve(registros.size());
        for (const TRegistro& r : registros) {
            q.addBindValue(idContagem);
            q.addBindValue(r.Codigo);
            q.addBindValue(r.CustoUnitario);
            q.addBindValue(LinhasParaTexto(r.Linhas));
            q.addBindValue(agora);
            Exec(q);
            ids << q.lastInsertId().toLongLong();
        }
        if (!db.commit())
            throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
    return ids;
}

// Lowers the sync level for the whole batch. The guard restores FULL on every way out, including
// after the rollback when something throws.
void TDiario::ConcluiVarios(const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return;
    QSqlDatabase db = QSqlDatabase::database(FConexao, false);
    Exec(F->SemSincronia);
    const auto volta = qScopeGuard([this] { F->ComSincronia.exec(); });
    if (!db.transaction())
        throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(db.lastError().text()));
    try {
        for (qint64 id : ids)
            MarcaEnviado(id);
        if (!db.commit())
            throw EZelvo(QStringLiteral("Erro no diário local: %1").arg(db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
}

// An unknown id, such as a discarded one, does nothing. The count and code are bound before
// finish() releases Item's row, and finishing lets Item be reused on the next call.
void TDiario::MarcaEnviado(qint64 id)
{
    QSqlQuery& item = F->Item;
    item.addBindValue(id);
    Exec(item);
    if (!item.next())
        return;
    QSqlQuery& q = F->Conclui;
    q.addBindValue(item.value(0));
    q.addBindValue(item.value(1));
    item.finish();
    q.addBindValue(id);
    Exec(q);
}

void TDiario::Conclui(qint64 id)
{
    // Only the save itself must reach the disk before its request goes: that a save was sent may
    // wait for the next save's sync, which carries it along. A power cut in between leaves it
    // pending, and it is sent once more with the same absolute values.
    Exec(F->SemSincronia);
    const auto volta = qScopeGuard([this] { F->ComSincronia.exec(); });
    MarcaEnviado(id);
}

// Works like MarcaEnviado, but sets estado 2 and the message on the item's earlier pending saves.
void TDiario::Recusa(qint64 id, const QString& mensagem)
{
    QSqlQuery& item = F->Item;
    item.addBindValue(id);
    Exec(item);
    if (!item.next())
        return;
    QSqlQuery& q = F->Recusa;
    q.addBindValue(mensagem);
    q.addBindValue(item.value(0));
    q.addBindValue(item.value(1));
    item.finish();
    q.addBindValue(id);
    Exec(q);
}

// Deletes only this row, whatever its state, and leaves the item's other saves as they are.
void TDiario::Descarta(qint64 id)
{
    QSqlQuery& q = F->Descarta;
    q.addBindValue(id);
    Exec(q);
}

// deOnde supplies everything from FROM onward, with exactly one "?" for the count id. An unknown
// count gives an empty list without being created.
QList<TLancamento> TDiario::Lancamentos(const TContagemDiario& contagem, const QString& deOnde)
{
    QList<TLancamento> lista;
    const qint64 c = IdContagem(contagem, false);
    if (c < 0)
        return lista;
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT l.id, l.codigo, l.custounitario, l.linhas, l.momento, l.estado, l.mensagem") + deOnde);
    q.addBindValue(c);
    Exec(q);
    while (q.next())
        lista.append(LeLancamento(q));
    return lista;
}

// For each code, returns only its latest pending save, since its lines replace the earlier ones.
// Codes are ordered by their first pending id: code 10 pending at 3 and 8 and code 20 at 5 give
// row 8, then row 5.
QList<TLancamento> TDiario::Pendentes(const TContagemDiario& contagem)
{
    return Lancamentos(contagem,
        QStringLiteral(" FROM (SELECT codigo, MIN(id) AS primeiro, MAX(id) AS ultimo FROM lancamento"
                       "       WHERE contagem = ? AND estado = 0 GROUP BY codigo) p"
                       " JOIN lancamento l ON l.id = p.ultimo ORDER BY p.primeiro"));
}

// Takes each code's latest save in any state and keeps it only when refused, so a later save hides
// an earlier refusal.
QList<TLancamento> TDiario::Recusados(const TContagemDiario& contagem)
{
    return Lancamentos(contagem,
        QStringLiteral(" FROM (SELECT MAX(id) AS ultimo FROM lancamento WHERE contagem = ? GROUP BY codigo) u"
                       " JOIN lancamento l ON l.id = u.ultimo WHERE l.estado = 2 ORDER BY l.id"));
}

// Codes with a pending or sent save; refused and exported saves do not count.
QSet<qint64> TDiario::Contados(const TContagemDiario& contagem)
{
    QSet<qint64> contados;
    const qint64 c = IdContagem(contagem, false);
    if (c < 0)
        return contados;
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DISTINCT codigo FROM lancamento WHERE contagem = ? AND estado IN (0, 1)"));
    q.addBindValue(c);
    Exec(q);
    while (q.next())
        contados.insert(q.value(0).toLongLong());
    return contados;
}

// Other counts of the same server, document and branch that still hold pending or refused saves,
// ordered by the stored date-time text. The count equal to aberta is skipped only when aberta is
// valid.
QList<TContagemDiario> TDiario::OutrasComPendentes(const QString& servidor, const QString& documento,
    qint32 filial, const QDateTime& aberta)
{
    QList<TContagemDiario> lista;
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT c.datahora FROM contagem c"
                             " WHERE c.servidor = ? AND c.documento = ? AND c.filial = ?"
                             " AND EXISTS (SELECT 1 FROM lancamento l WHERE l.contagem = c.id AND l.estado IN (0, 2))"
                             " ORDER BY c.datahora"));
    q.addBindValue(servidor);
    q.addBindValue(documento);
    q.addBindValue(filial);
    Exec(q);
    while (q.next()) {
        const QDateTime dataHora = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
        if (aberta.isValid() && dataHora == aberta)
            continue;
        lista.append({ servidor, documento, filial, dataHora });
    }
    return lista;
}

// Pending and refused saves become 3, so they drop out of Pendentes, Recusados, Contados and
// OutrasComPendentes.
void TDiario::MarcaExportados(const TContagemDiario& contagem)
{
    const qint64 c = IdContagem(contagem, false);
    if (c < 0)
        return;
    QSqlQuery q(QSqlDatabase::database(FConexao, false));
    q.prepare(QStringLiteral("UPDATE lancamento SET estado = 3 WHERE contagem = ? AND estado IN (0, 2)"));
    q.addBindValue(c);
    Exec(q);
}
