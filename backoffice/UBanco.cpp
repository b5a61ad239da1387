#include "UBanco.h"

#include "UDataHora.h"
#include "UErroBackoffice.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {

// Maps an absent optional to a null QVariant, so the bound column is stored as SQL NULL rather
// than 0.
QVariant Opcional(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// Inverse of Opcional: a NULL column becomes nullopt, which keeps "no cost or balance" distinct
// from a real 0.
std::optional<double> DoubleOuNada(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Never returns; the text names the failing step or SQL so that the EBackoffice can be traced to
// the statement that raised it.
[[noreturn]] void FalhaSql(const QString& onde, const QSqlError& erro)
{
    throw EBackoffice(QStringLiteral("Erro no banco (%1): %2").arg(onde, erro.text()));
}

// Rolls back unless confirmed, so that an exception half-way leaves the file as it was.
class TTransacao
{
public:
    // The false argument fetches the already opened connection without opening it again; a failure
    // to begin throws before any statement runs.
    explicit TTransacao(const QString& conexao)
        : FDb(QSqlDatabase::database(conexao, false))
    {
        if (!FDb.transaction())
            FalhaSql(QStringLiteral("início de transação"), FDb.lastError());
    }
    // Runs on every exit path, including stack unwinding, so an exception thrown between
    // construction and Confirma discards every statement made in between.
    ~TTransacao()
    {
        if (!FConfirmada)
            FDb.rollback();
    }
    // The flag is set only after a successful commit; if the commit fails, FalhaSql throws and the
    // destructor still attempts the rollback.
    void Confirma()
    {
        if (!FDb.commit())
            FalhaSql(QStringLiteral("confirmação"), FDb.lastError());
        FConfirmada = true;
    }

private:
    QSqlDatabase FDb;
    bool FConfirmada = false;
};

// Forward-only queries let the driver step through rows without caching them for backwards
// navigation; a SQL text that fails to prepare throws with that text as the location.
QSqlQuery Prepara(const QString& conexao, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(conexao, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        FalhaSql(sql, q.lastError());
    return q;
}

void Executa(QSqlQuery& q)
{
    if (!q.exec())
        FalhaSql(q.lastQuery(), q.lastError());
}

const char* const Esquema[] = {
    "CREATE TABLE usuarios (id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE, senha TEXT NOT NULL,"
    " nome TEXT NOT NULL)",
    // A NULL company or branch stands for every one.
    "CREATE TABLE acessos (usuario INTEGER NOT NULL, empresa INTEGER, filial INTEGER)",
    "CREATE TABLE tokens (token TEXT PRIMARY KEY, usuario INTEGER NOT NULL, empresa INTEGER, filial INTEGER,"
    " expira INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE empresas (id INTEGER PRIMARY KEY, tipo INTEGER NOT NULL, documento INTEGER NOT NULL,"
    " cnpjcpf TEXT NOT NULL, nome TEXT NOT NULL, razaosocial TEXT NOT NULL, UNIQUE (tipo, documento))",
    "CREATE TABLE filiais (empresa INTEGER NOT NULL, codigo INTEGER NOT NULL, cnpj TEXT NOT NULL,"
    " nome TEXT NOT NULL, nomeexibicao TEXT, PRIMARY KEY (empresa, codigo)) WITHOUT ROWID",
    "CREATE TABLE itens (empresa INTEGER NOT NULL, codigo INTEGER NOT NULL, nome TEXT NOT NULL,"
    " barra TEXT NOT NULL, ativo INTEGER NOT NULL, customedio REAL, custoinformado REAL, precovenda REAL,"
    " grade INTEGER NOT NULL, serial INTEGER NOT NULL, lote INTEGER NOT NULL, PRIMARY KEY (empresa, codigo))"
    " WITHOUT ROWID",
    "CREATE TABLE variacoes (empresa INTEGER NOT NULL, codigo INTEGER NOT NULL, linha INTEGER NOT NULL,"
    " deslinha TEXT NOT NULL, coluna INTEGER NOT NULL, descoluna TEXT NOT NULL,"
    " PRIMARY KEY (empresa, codigo, linha, coluna)) WITHOUT ROWID",
    // The date-time key is "yyyy-MM-dd HH:mm:ss"; id gives the order of creation.
    "CREATE TABLE contagens (id INTEGER PRIMARY KEY AUTOINCREMENT, empresa INTEGER NOT NULL,"
    " filial INTEGER NOT NULL, datahora TEXT NOT NULL, aberta INTEGER NOT NULL, complemento TEXT NOT NULL,"
    " origemcusto INTEGER NOT NULL, somenteativos INTEGER NOT NULL, UNIQUE (empresa, filial, datahora))",
    "CREATE TABLE contagem_itens (contagem INTEGER NOT NULL, codigo INTEGER NOT NULL, custo REAL, saldo REAL,"
    " PRIMARY KEY (contagem, codigo)) WITHOUT ROWID",
    "CREATE TABLE contagem_linhas (contagem INTEGER NOT NULL, codigo INTEGER NOT NULL, linha INTEGER NOT NULL,"
    " deslinha TEXT NOT NULL, coluna INTEGER NOT NULL, descoluna TEXT NOT NULL,"
    " quantidade REAL NOT NULL DEFAULT 0, PRIMARY KEY (contagem, codigo, linha, coluna)) WITHOUT ROWID",
    "PRAGMA user_version = 1",
};

// Ids under which SemeiaCadastros inserts the two seeded companies; SemeiaDemo builds their
// catalogues and counts with the same ids.
constexpr qint64 EmpresaLoja = 1;
constexpr qint64 EmpresaPessoa = 2;

} // namespace

// The name carries 64 random bits in hexadecimal, so each TBanco gets its own entry in Qt's
// process-wide list of named connections and two instances never share one.
TBanco::TBanco()
    : FConexao(QStringLiteral("backoffice-%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
{
}

// The inner scope destroys the local QSqlDatabase handle before removeDatabase, which Qt expects
// to be called only when no handle to the connection remains.
TBanco::~TBanco()
{
    {
        QSqlDatabase db = QSqlDatabase::database(FConexao, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConexao);
}

// Values are bound by position, so their order must match the order of the ? placeholders in the
// SQL, including placeholders that appear twice in the text.
QSqlQuery TBanco::Consulta(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = Prepara(FConexao, sql);
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    Executa(q);
    return q;
}

// Returns true only when it has just created the schema and false when the file already had one
// (user_version above 0), which lets the caller decide whether to seed. A file that cannot be
// opened throws instead of returning.
bool TBanco::Abre(const QString& arquivo)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConexao);
    db.setDatabaseName(arquivo);
    if (!db.open())
        throw EBackoffice(QStringLiteral("Não foi possível abrir o banco %1: %2").arg(arquivo, db.lastError().text()));
    for (const char* pragma : { "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
             "PRAGMA temp_store = MEMORY", "PRAGMA cache_size = -65536", "PRAGMA busy_timeout = 5000" })
        Consulta(QString::fromLatin1(pragma));
    QSqlQuery versao = Consulta(QStringLiteral("PRAGMA user_version"));
    if (versao.next() && versao.value(0).toInt() > 0)
        return false;
    TTransacao t(FConexao);
    for (const char* sql : Esquema)
        Consulta(QString::fromLatin1(sql));
    t.Confirma();
    return true;
}

// Creates the demo user with no access rules, which AdicionaUsuario turns into access to every
// company and branch. It then inserts two companies and four branches in one transaction. If the
// demo login already exists, the 409 is thrown before any company is written.
void TBanco::SemeiaCadastros()
{
    AdicionaUsuario(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("DEMO"), {});
    TTransacao t(FConexao);
    const QString empresa = QStringLiteral(
        "INSERT INTO empresas (id, tipo, documento, cnpjcpf, nome, razaosocial) VALUES (?, ?, ?, ?, ?, ?)");
    // The back office keeps the legal names padded; the client trims them.
    Consulta(empresa,
        { EmpresaLoja, 1, 12345678, QStringLiteral("12.345.678/0001-90"), QStringLiteral("LOJA EXEMPLO LTDA"),
            QStringLiteral("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA  ") });
    Consulta(empresa,
        { EmpresaPessoa, 2, 123456789, QStringLiteral("123.456.789"), QStringLiteral("JOSÉ DA SILVA"),
            QStringLiteral("JOSÉ DA SILVA ") });
    const QString filial
        = QStringLiteral("INSERT INTO filiais (empresa, codigo, cnpj, nome, nomeexibicao) VALUES (?, ?, ?, ?, ?)");
    Consulta(filial,
        { EmpresaLoja, 1, QStringLiteral("12.345.678/0001-90"), QStringLiteral("MATRIZ"), QStringLiteral("Matriz") });
    // A NULL display name, unlike the empty string given to the second company's branch, is read
    // back by Filiais with NomeExibicao left unset.
    Consulta(
        filial, { EmpresaLoja, 2, QStringLiteral("12.345.678/0002-71"), QStringLiteral("FILIAL CENTRO"), QVariant() });
    Consulta(filial,
        { EmpresaLoja, 3, QStringLiteral("12.345.678/0003-52"), QStringLiteral("FILIAL SHOPPING"),
            QStringLiteral("Shopping") });
    Consulta(filial,
        { EmpresaPessoa, 1, QStringLiteral("123.456.789-01"), QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("") });
    t.Confirma();
}

// Rebuilds the catalogue of both seeded companies, which also deletes all their counts, then
// creates one closed count ten days before hoje at 00:00 UTC and one open count on hoje at 08:00
// UTC, both at branch 1 with the average cost and active items only.
void TBanco::SemeiaDemo(int itens, const QDate& hoje)
{
    TParametrosCatalogo loja;
    loja.Itens = itens;
    SubstituiCatalogo(EmpresaLoja, loja);
    TParametrosCatalogo pessoa;
    pessoa.Itens = 50;
    pessoa.Semente = 2;
    SubstituiCatalogo(EmpresaPessoa, pessoa);

    // An older closed count with a few items counted, then today's open one.
    const QString complemento = QStringLiteral("Contagem de estoque");
    const qint64 encerrada
        = AbreContagem(EmpresaLoja, 1, QDateTime(hoje.addDays(-10), QTime(0, 0), Qt::UTC), complemento, 0, true, true);
    QList<TAtualizacaoItem> contados;
    const QList<TItemContagem> primeiros = Itens(encerrada, EmpresaLoja, 0, 12);
    // From the first 12 items of the older count, up to 6 that have neither serial nor lot get
    // counted. Each takes the first two variations, with quantities n and n+1, where n is the
    // number of items counted so far plus 1. The first item thus gets 1 and 2 (balance 3) and the
    // second 2 and 3 (balance 5). An item without variations is counted with balance 0.
    for (const TItemContagem& item : primeiros) {
        if (item.Serial || item.Lote || contados.size() == 6)
            continue;
        TAtualizacaoItem a;
        a.Codigo = item.Codigo;
        // Copying the snapshot cost back leaves it unchanged; a nullopt cost skips the cost update
        // in AtualizaItens.
        a.Custo = item.Custo;
        double saldo = 0;
        for (int i = 0; i < item.Linhas.size() && i < 2; ++i) {
            const double quantidade = double(contados.size() + 1 + i);
            a.Linhas.append({ item.Linhas[i].Linha, item.Linhas[i].Coluna, quantidade });
            saldo += quantidade;
        }
        a.Saldo = saldo;
        contados.append(a);
    }
    AtualizaItens(encerrada, contados);
    // AbreContagem inserts the count as open; it is closed only after its items are written.
    DefineAberta(encerrada, false);
    AbreContagem(EmpresaLoja, 1, QDateTime(hoje, QTime(8, 0), Qt::UTC), complemento, 0, true, true);
}

// Matches login and senha exactly as stored. Any failure, whether an unknown login or a wrong
// password, gives nullopt, so the caller cannot tell the two apart.
std::optional<TUsuario> TBanco::Autentica(const QString& login, const QString& senha)
{
    QSqlQuery q = Consulta(
        QStringLiteral("SELECT id, login, nome FROM usuarios WHERE login = ? AND senha = ?"), { login, senha });
    if (!q.next())
        return std::nullopt;
    return TUsuario { q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() };
}

// The duplicate check runs before the transaction and answers 409 with its own message; the UNIQUE
// constraint on login still stands behind it. An empty list of rules becomes one rule with both
// company and branch NULL, meaning every company and every branch.
qint64 TBanco::AdicionaUsuario(
    const QString& login, const QString& senha, const QString& nome, const QList<TAcesso>& acessos)
{
    if (Consulta(QStringLiteral("SELECT 1 FROM usuarios WHERE login = ?"), { login }).next())
        throw ERequisicao(
            409, QStringLiteral("Usuário já cadastrado"), QStringLiteral("login %1 já existe").arg(login));
    TTransacao t(FConexao);
    QSqlQuery q = Consulta(
        QStringLiteral("INSERT INTO usuarios (login, senha, nome) VALUES (?, ?, ?)"), { login, senha, nome });
    const qint64 id = q.lastInsertId().toLongLong();
    const QList<TAcesso> regras = acessos.isEmpty() ? QList<TAcesso> { TAcesso {} } : acessos;
    for (const TAcesso& a : regras) {
        // Each half of the pair left unset is stored as NULL, a wildcard for that level. For
        // example, {company 1, no branch} grants every branch of company 1.
        Consulta(QStringLiteral("INSERT INTO acessos (usuario, empresa, filial) VALUES (?, ?, ?)"),
            { id, a.first ? QVariant(*a.first) : QVariant(), a.second ? QVariant(*a.second) : QVariant() });
    }
    t.Confirma();
    return id;
}

// Picks the lowest (company, branch) pair the user may use, ordered by company id and then branch
// code, or nullopt when the rules cover no existing branch.
std::optional<std::pair<qint64, int>> TBanco::PrimeiraFilial(qint64 usuario)
{
    QSqlQuery q = Consulta(
        QStringLiteral("SELECT f.empresa, f.codigo FROM filiais f WHERE EXISTS (SELECT 1 FROM acessos a"
                       " WHERE a.usuario = ? AND (a.empresa IS NULL OR a.empresa = f.empresa)"
                       " AND (a.filial IS NULL OR a.filial = f.codigo)) ORDER BY f.empresa, f.codigo LIMIT 1"),
        { usuario });
    if (!q.next())
        return std::nullopt;
    return std::make_pair(q.value(0).toLongLong(), q.value(1).toInt());
}

// True when at least one rule matches at both levels, with NULL matching anything; the branch
// itself need not exist in filiais.
bool TBanco::PodeUsar(qint64 usuario, qint64 empresa, int filial)
{
    return Consulta(QStringLiteral("SELECT 1 FROM acessos WHERE usuario = ? AND (empresa IS NULL OR empresa = ?)"
                                   " AND (filial IS NULL OR filial = ?)"),
        { usuario, empresa, filial })
        .next();
}

// 24 bytes from the system generator, filled as six 32-bit words, become a 48-character
// hexadecimal token. Expiry is stored in milliseconds since the epoch; for example, a validity of
// 28800 s puts it 28,800,000 ms after now.
QString TBanco::EmiteToken(qint64 usuario, std::optional<qint64> empresa, int filial, qint64 validadeSegundos)
{
    QByteArray bruto(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(bruto.data()), reinterpret_cast<quint32*>(bruto.data() + bruto.size()));
    const QString token = QString::fromLatin1(bruto.toHex());
    const qint64 expira = QDateTime::currentMSecsSinceEpoch() + validadeSegundos * 1000;
    Consulta(QStringLiteral("INSERT INTO tokens (token, usuario, empresa, filial, expira) VALUES (?, ?, ?, ?, ?)"),
        { token, usuario, empresa ? QVariant(*empresa) : QVariant(), filial, expira });
    return token;
}

// An empty token is refused without a query. Otherwise only a row whose expiry is still in the
// future, and whose user still exists in usuarios, yields a session.
std::optional<TSessao> TBanco::Sessao(const QByteArray& token)
{
    if (token.isEmpty())
        return std::nullopt;
    QSqlQuery q = Consulta(QStringLiteral("SELECT t.usuario, u.nome, t.empresa, t.filial FROM tokens t"
                                          " JOIN usuarios u ON u.id = t.usuario WHERE t.token = ? AND t.expira > ?"),
        { QString::fromLatin1(token), QDateTime::currentMSecsSinceEpoch() });
    if (!q.next())
        return std::nullopt;
    TSessao s;
    s.Usuario = q.value(0).toLongLong();
    s.Nome = q.value(1).toString();
    // A token issued without a company keeps Empresa unset instead of turning the NULL into 0.
    if (!q.value(2).isNull())
        s.Empresa = q.value(2).toLongLong();
    s.Filial = q.value(3).toInt();
    return s;
}

// Clamps every expiry to the current time, never extending any. Since Sessao requires expira to be
// strictly greater than now, every token issued so far stops working at once.
void TBanco::ExpiraTokens()
{
    Consulta(QStringLiteral("UPDATE tokens SET expira = MIN(expira, ?)"), { QDateTime::currentMSecsSinceEpoch() });
}

namespace {

// Reads columns by position, so it only works with a SELECT that lists CamposEmpresa first and in
// that order.
TEmpresa LeEmpresa(const QSqlQuery& q)
{
    return TEmpresa { q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toLongLong(), q.value(3).toString(),
        q.value(4).toString(), q.value(5).toString() };
}

const QString CamposEmpresa = QStringLiteral("e.id, e.tipo, e.documento, e.cnpjcpf, e.nome, e.razaosocial");

// Positional like LeEmpresa: the indices follow the order of CamposContagem.
TContagem LeContagem(const QSqlQuery& q)
{
    TContagem c;
    c.Id = q.value(0).toLongLong();
    c.Empresa = q.value(1).toLongLong();
    c.Filial = q.value(2).toInt();
    c.DataHora = DataHoraDaChave(q.value(3).toString());
    c.Aberta = q.value(4).toBool();
    c.Complemento = q.value(5).toString();
    c.OrigemCusto = q.value(6).toInt();
    c.SomenteAtivos = q.value(7).toBool();
    return c;
}

const QString CamposContagem
    = QStringLiteral("id, empresa, filial, datahora, aberta, complemento, origemcusto, somenteativos");

} // namespace

// A company is listed when some rule of the user has a NULL or matching company, whatever its
// branch part says; the result is ordered by id.
QList<TEmpresa> TBanco::Empresas(qint64 usuario)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT ") + CamposEmpresa
            + QStringLiteral(" FROM empresas e WHERE EXISTS (SELECT 1 FROM acessos a WHERE a.usuario = ?"
                             " AND (a.empresa IS NULL OR a.empresa = e.id)) ORDER BY e.id"),
        { usuario });
    QList<TEmpresa> lista;
    while (q.next())
        lista.append(LeEmpresa(q));
    return lista;
}

std::optional<TEmpresa> TBanco::Empresa(qint64 id)
{
    QSqlQuery q = Consulta(
        QStringLiteral("SELECT ") + CamposEmpresa + QStringLiteral(" FROM empresas e WHERE e.id = ?"), { id });
    if (!q.next())
        return std::nullopt;
    return LeEmpresa(q);
}

// The type is bound twice because it appears in both "? IS NULL" and "e.tipo = ?". Without a type,
// any type with that document matches and the lowest id is returned.
std::optional<TEmpresa> TBanco::EmpresaPorDocumento(std::optional<int> tipo, qint64 documento)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT ") + CamposEmpresa
            + QStringLiteral(" FROM empresas e WHERE e.documento = ? AND (? IS NULL OR e.tipo = ?) ORDER BY e.id"),
        { documento, tipo ? QVariant(*tipo) : QVariant(), tipo ? QVariant(*tipo) : QVariant() });
    if (!q.next())
        return std::nullopt;
    return LeEmpresa(q);
}

// Without a user the filter is skipped and every branch of the company is returned. With one, a
// branch needs a rule matching both its company and its code.
QList<TFilial> TBanco::Filiais(qint64 empresa, std::optional<qint64> usuario)
{
    QSqlQuery q = Consulta(
        QStringLiteral(
            "SELECT f.empresa, f.codigo, f.cnpj, f.nome, f.nomeexibicao FROM filiais f WHERE f.empresa = ?"
            " AND (? IS NULL OR EXISTS (SELECT 1 FROM acessos a WHERE a.usuario = ?"
            " AND (a.empresa IS NULL OR a.empresa = f.empresa) AND (a.filial IS NULL OR a.filial = f.codigo)))"
            " ORDER BY f.codigo"),
        { empresa, usuario ? QVariant(*usuario) : QVariant(), usuario ? QVariant(*usuario) : QVariant() });
    QList<TFilial> lista;
    while (q.next()) {
        TFilial f { q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(), {} };
        if (!q.value(4).isNull())
            f.NomeExibicao = q.value(4).toString();
        lista.append(f);
    }
    return lista;
}

// Scans the company's full branch list, without any access check, and returns the first branch
// with that code, or nullopt.
std::optional<TFilial> TBanco::Filial(qint64 empresa, int codigo)
{
    for (const TFilial& f : Filiais(empresa, std::nullopt)) {
        if (f.Codigo == codigo)
            return f;
    }
    return std::nullopt;
}

// With somenteAbertas false, the condition "aberta OR NOT ?" is true for every row; with it true,
// only open counts pass. Results come in creation order by id.
QList<TContagem> TBanco::Contagens(qint64 empresa, std::optional<int> filial, bool somenteAbertas)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT ") + CamposContagem
            + QStringLiteral(" FROM contagens WHERE empresa = ? AND (? IS NULL OR filial = ?) AND (aberta OR NOT ?)"
                             " ORDER BY id"),
        { empresa, filial ? QVariant(*filial) : QVariant(), filial ? QVariant(*filial) : QVariant(), somenteAbertas });
    QList<TContagem> lista;
    while (q.next())
        lista.append(LeContagem(q));
    return lista;
}

// The date-time is turned into the same text key that AbreContagem stores, so only an exact match
// of that key finds the count.
std::optional<TContagem> TBanco::Contagem(qint64 empresa, int filial, const QDateTime& dataHora)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT ") + CamposContagem
            + QStringLiteral(" FROM contagens WHERE empresa = ? AND filial = ? AND datahora = ?"),
        { empresa, filial, ChaveDataHora(dataHora) });
    if (!q.next())
        return std::nullopt;
    return LeContagem(q);
}

double TBanco::CustoTotal(qint64 contagem)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT COALESCE(SUM(t.q * COALESCE(ci.custo, 0)), 0) FROM"
                                          " (SELECT codigo, SUM(quantidade) AS q FROM contagem_linhas"
                                          " WHERE contagem = ? AND quantidade <> 0 GROUP BY codigo) t"
                                          " JOIN contagem_itens ci ON ci.contagem = ? AND ci.codigo = t.codigo"),
        { contagem, contagem });
    const double total = q.next() ? q.value(0).toDouble() : 0.0;
    return std::round(total * 100.0) / 100.0;
}

// Counts the items copied into the count, whether or not anything was counted for them.
qint64 TBanco::QuantidadeItens(qint64 contagem)
{
    QSqlQuery q = Consulta(QStringLiteral("SELECT COUNT(*) FROM contagem_itens WHERE contagem = ?"), { contagem });
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Returns up to limite items starting at the position inicio in code order, each with its
// variations. When inicio is past the last item, the subquery yields NULL and the comparison
// excludes every row, so the page is empty. An optional code narrows the page to that one item.
QList<TItemContagem> TBanco::Itens(
    qint64 contagem, qint64 empresa, qint64 inicio, qint64 limite, std::optional<qint64> codigo)
{
    QList<TItemContagem> itens;
    {
        // The position is found on the key alone: an OFFSET on the join would build and drop every
        // row before it, which at the end of 100,000 items costs more than the page itself.
        QSqlQuery q
            = Consulta(QStringLiteral("SELECT ci.codigo, i.nome, ci.custo, ci.saldo, i.grade, i.serial, i.lote, i.barra"
                                      " FROM contagem_itens ci JOIN itens i ON i.empresa = ? AND i.codigo = ci.codigo"
                                      " WHERE ci.contagem = ? AND (? IS NULL OR ci.codigo = ?)"
                                      " AND ci.codigo >= (SELECT codigo FROM contagem_itens WHERE contagem = ?"
                                      " ORDER BY codigo LIMIT 1 OFFSET ?) ORDER BY ci.codigo LIMIT ?"),
                { empresa, contagem, codigo ? QVariant(*codigo) : QVariant(), codigo ? QVariant(*codigo) : QVariant(),
                    contagem, inicio, limite });
        while (q.next()) {
            TItemContagem item;
            item.Codigo = q.value(0).toLongLong();
            item.Nome = q.value(1).toString();
            item.Custo = DoubleOuNada(q.value(2));
            item.Saldo = DoubleOuNada(q.value(3));
            item.Grade = q.value(4).toBool();
            item.Serial = q.value(5).toBool();
            item.Lote = q.value(6).toBool();
            item.Barra = q.value(7).toString();
            itens.append(item);
        }
    }
    // An empty page skips the variations query, which needs the first and last codes of the page.
    if (itens.isEmpty())
        return itens;
    // Fetches the variations of the whole page in one query bounded by the first and last codes,
    // then merges them with the page. Both sides are in code order, so one forward pass suffices.
    QSqlQuery q = Consulta(QStringLiteral("SELECT codigo, linha, deslinha, coluna, descoluna, quantidade"
                                          " FROM contagem_linhas WHERE contagem = ? AND codigo BETWEEN ? AND ?"
                                          " ORDER BY codigo, linha, coluna"),
        { contagem, itens.first().Codigo, itens.last().Codigo });
    qsizetype i = 0;
    while (q.next()) {
        const qint64 codigoLinha = q.value(0).toLongLong();
        // Moves to the first item whose code is at least the variation's code. A code past the
        // last item ends the loop, and a code inside the range but absent from the page is
        // skipped.
        while (i < itens.size() && itens[i].Codigo < codigoLinha)
            ++i;
        if (i == itens.size())
            break;
        if (itens[i].Codigo == codigoLinha) {
            itens[i].Linhas.append({ q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
                q.value(4).toString(), q.value(5).toDouble() });
        }
    }
    return itens;
}

// Inserts the count header and copies the company's items and variations in one transaction, with
// variation quantities at 0 and every balance NULL. A second count with the same company, branch
// and date-time breaks the UNIQUE constraint, throws, and leaves nothing behind.
qint64 TBanco::AbreContagem(qint64 empresa, int filial, const QDateTime& dataHora, const QString& complemento,
    int origemCusto, bool somenteAtivos, bool aberta)
{
    TTransacao t(FConexao);
    QSqlQuery q = Consulta(QStringLiteral("INSERT INTO contagens (empresa, filial, datahora, aberta, complemento,"
                                          " origemcusto, somenteativos) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { empresa, filial, ChaveDataHora(dataHora), aberta, complemento, origemCusto, somenteAtivos });
    const qint64 id = q.lastInsertId().toLongLong();
    // The cost source is one of three fixed column names: 1 takes the informed cost, 3 the sale
    // price, and any other value, 0 included, the average cost.
    const QString custo = origemCusto == 1 ? QStringLiteral("custoinformado")
        : origemCusto == 3                 ? QStringLiteral("precovenda")
                                           : QStringLiteral("customedio");
    // somenteAtivos true copies active items only; false copies every item.
    Consulta(QStringLiteral("INSERT INTO contagem_itens (contagem, codigo, custo, saldo) SELECT ?, codigo, ") + custo
            + QStringLiteral(", NULL FROM itens WHERE empresa = ? AND (ativo OR NOT ?) ORDER BY codigo"),
        { id, empresa, somenteAtivos });
    // Variations follow the same active filter as their items, so each copied variation has its
    // item in contagem_itens.
    Consulta(
        QStringLiteral("INSERT INTO contagem_linhas (contagem, codigo, linha, deslinha, coluna, descoluna, quantidade)"
                       " SELECT ?, v.codigo, v.linha, v.deslinha, v.coluna, v.descoluna, 0 FROM variacoes v"
                       " JOIN itens i ON i.empresa = v.empresa AND i.codigo = v.codigo"
                       " WHERE v.empresa = ? AND (i.ativo OR NOT ?) ORDER BY v.codigo, v.linha, v.coluna"),
        { id, empresa, somenteAtivos });
    t.Confirma();
    return id;
}

// All or nothing. An unknown item or variation throws 400 and the transaction discards the updates
// already made for earlier items. A cost or balance left as nullopt keeps its stored value.
void TBanco::AtualizaItens(qint64 contagem, const QList<TAtualizacaoItem>& itens)
{
    TTransacao t(FConexao);
    QSqlQuery existe
        = Prepara(FConexao, QStringLiteral("SELECT 1 FROM contagem_itens WHERE contagem = ? AND codigo = ?"));
    QSqlQuery custo
        = Prepara(FConexao, QStringLiteral("UPDATE contagem_itens SET custo = ? WHERE contagem = ? AND codigo = ?"));
    QSqlQuery saldo
        = Prepara(FConexao, QStringLiteral("UPDATE contagem_itens SET saldo = ? WHERE contagem = ? AND codigo = ?"));
    QSqlQuery linha = Prepara(FConexao,
        QStringLiteral("UPDATE contagem_linhas SET quantidade = ? WHERE contagem = ?"
                       " AND codigo = ? AND linha = ? AND coluna = ?"));
    for (const TAtualizacaoItem& item : itens) {
        existe.bindValue(0, contagem);
        existe.bindValue(1, item.Codigo);
        Executa(existe);
        const bool achou = existe.next();
        // Releases the result of the existence query so that it can be bound and executed again
        // for the next item.
        existe.finish();
        if (!achou) {
            throw ERequisicao(400, QStringLiteral("Item %1 não encontrado na contagem").arg(item.Codigo),
                QStringLiteral("O item %1 não pertence à contagem").arg(item.Codigo));
        }
        if (item.Custo) {
            custo.bindValue(0, *item.Custo);
            custo.bindValue(1, contagem);
            custo.bindValue(2, item.Codigo);
            Executa(custo);
        }
        if (item.Saldo) {
            saldo.bindValue(0, *item.Saldo);
            saldo.bindValue(1, contagem);
            saldo.bindValue(2, item.Codigo);
            Executa(saldo);
        }
        for (const TAtualizacaoItem::TLinha& l : item.Linhas) {
            linha.bindValue(0, l.Quantidade);
            linha.bindValue(1, contagem);
            linha.bindValue(2, item.Codigo);
            linha.bindValue(3, l.Linha);
            linha.bindValue(4, l.Coluna);
            Executa(linha);
            // A variation is found only when its line and column pair exists for this count and
            // item; otherwise nothing is updated and the whole call fails.
            if (linha.numRowsAffected() == 0) {
                throw ERequisicao(400,
                    QStringLiteral("Variação %1/%2 não encontrada no item %3")
                        .arg(l.Linha)
                        .arg(l.Coluna)
                        .arg(item.Codigo),
                    QStringLiteral("O item %1 não tem a variação linha %2 coluna %3")
                        .arg(item.Codigo)
                        .arg(l.Linha)
                        .arg(l.Coluna));
            }
        }
    }
    t.Confirma();
}

// A single statement without a transaction; an id that does not exist updates no row and raises
// nothing.
void TBanco::DefineAberta(qint64 contagem, bool aberta)
{
    Consulta(QStringLiteral("UPDATE contagens SET aberta = ? WHERE id = ?"), { aberta, contagem });
}

// The header and both of its child tables are deleted inside one transaction, so a failure
// part-way keeps the count whole.
void TBanco::ExcluiContagem(qint64 contagem)
{
    TTransacao t(FConexao);
    Consulta(QStringLiteral("DELETE FROM contagem_linhas WHERE contagem = ?"), { contagem });
    Consulta(QStringLiteral("DELETE FROM contagem_itens WHERE contagem = ?"), { contagem });
    Consulta(QStringLiteral("DELETE FROM contagens WHERE id = ?"), { contagem });
    t.Confirma();
}

// Every count of the company is deleted before its catalogue, since those counts are snapshots of
// the items being replaced. Other companies' rows are never touched.
void TBanco::SubstituiCatalogo(qint64 empresa, const TParametrosCatalogo& parametros)
{
    TTransacao t(FConexao);
    const QString daEmpresa = QStringLiteral("(SELECT id FROM contagens WHERE empresa = ?)");
    Consulta(QStringLiteral("DELETE FROM contagem_linhas WHERE contagem IN ") + daEmpresa, { empresa });
    Consulta(QStringLiteral("DELETE FROM contagem_itens WHERE contagem IN ") + daEmpresa, { empresa });
    Consulta(QStringLiteral("DELETE FROM contagens WHERE empresa = ?"), { empresa });
    Consulta(QStringLiteral("DELETE FROM variacoes WHERE empresa = ?"), { empresa });
    Consulta(QStringLiteral("DELETE FROM itens WHERE empresa = ?"), { empresa });

    QSqlQuery item = Prepara(FConexao,
        QStringLiteral("INSERT INTO itens (empresa, codigo, nome, barra, ativo, customedio, custoinformado, precovenda,"
                       " grade, serial, lote) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery linha = Prepara(FConexao,
        QStringLiteral("INSERT INTO variacoes (empresa, codigo, linha, deslinha, coluna, descoluna)"
                       " VALUES (?, ?, ?, ?, ?, ?)"));
    // GeraCatalogo calls back once for each item. The two prepared inserts are re-bound on every
    // call, and an item's variations are written right after the item itself.
    GeraCatalogo(parametros, [&](const TItemCatalogo& i) {
        item.bindValue(0, empresa);
        item.bindValue(1, i.Codigo);
        item.bindValue(2, i.Nome);
        item.bindValue(3, i.Barra);
        item.bindValue(4, i.Ativo);
        item.bindValue(5, Opcional(i.CustoMedio));
        item.bindValue(6, Opcional(i.CustoInformado));
        item.bindValue(7, Opcional(i.PrecoVenda));
        item.bindValue(8, i.Grade);
        item.bindValue(9, i.Serial);
        item.bindValue(10, i.Lote);
        Executa(item);
        for (const TLinhaCatalogo& l : i.Linhas) {
            linha.bindValue(0, empresa);
            linha.bindValue(1, i.Codigo);
            linha.bindValue(2, l.Linha);
            linha.bindValue(3, l.DesLinha);
            linha.bindValue(4, l.Coluna);
            linha.bindValue(5, l.DesColuna);
            Executa(linha);
        }
    });
    t.Confirma();
}
