#pragma once
// Everything the back office keeps, in one SQLite file: users and their access, sessions (tokens),
// companies and branches, each company's catalogue and the counts of each branch. Writes that
// belong together run in one transaction, so a refused request leaves nothing half-stored.
//
//     TBanco banco;
//     if (banco.Abre(pasta + "/backoffice.db")) { banco.SemeiaCadastros(); banco.SemeiaDemo(3000, hoje); }

#include "UGerador.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class QSqlQuery;

struct TUsuario
{
    qint64 Id = 0;
    QString Login;
    QString Nome;
};

// The user and the branch a token is bound to.
struct TSessao
{
    qint64 Usuario = 0;
    QString Nome;
    std::optional<qint64> Empresa;
    int Filial = 0;
};

struct TEmpresa
{
    qint64 Id = 0;
    int Tipo = 1; // 1 CNPJ, 2 CPF
    qint64 Documento = 0;
    QString CnpjCpf;
    QString Nome;
    QString RazaoSocial;
};

struct TFilial
{
    qint64 Empresa = 0;
    int Codigo = 0;
    QString Cnpj;
    QString Nome;
    std::optional<QString> NomeExibicao;
};

struct TContagem
{
    qint64 Id = 0;
    qint64 Empresa = 0;
    int Filial = 0;
    QDateTime DataHora;
    bool Aberta = true;
    QString Complemento;
    int OrigemCusto = 0;
    bool SomenteAtivos = true;
};

struct TLinhaContagem
{
    int Linha = 0;
    QString DesLinha;
    int Coluna = 0;
    QString DesColuna;
    double Quantidade = 0;
};

struct TItemContagem
{
    qint64 Codigo = 0;
    QString Nome;
    std::optional<double> Custo;
    std::optional<double> Saldo;
    bool Grade = false;
    bool Serial = false;
    bool Lote = false;
    QString Barra;
    QList<TLinhaContagem> Linhas;
};

// What one request stores for one item of a count.
struct TAtualizacaoItem
{
    struct TLinha
    {
        int Linha = 0;
        int Coluna = 0;
        double Quantidade = 0;
    };
    qint64 Codigo = 0;
    std::optional<double> Custo;
    std::optional<double> Saldo;
    QList<TLinha> Linhas;
};

// Where an access rule applies: a company (empty = every one) and a branch (empty = every one).
using TAcesso = std::pair<std::optional<qint64>, std::optional<int>>;

class TBanco
{
public:
    TBanco();
    ~TBanco();
    TBanco(const TBanco&) = delete;
    TBanco& operator=(const TBanco&) = delete;

    // Opens (creating) the file; true when its tables were made now, i.e. the database is new.
    bool Abre(const QString& arquivo);
    void SemeiaCadastros(); // the demo user, the two companies and their branches
    void SemeiaDemo(int itens, const QDate& hoje); // catalogues and the two demo counts

    // --- users and sessions
    std::optional<TUsuario> Autentica(const QString& login, const QString& senha);
    qint64 AdicionaUsuario(
        const QString& login, const QString& senha, const QString& nome, const QList<TAcesso>& acessos);
    std::optional<std::pair<qint64, int>> PrimeiraFilial(qint64 usuario);
    bool PodeUsar(qint64 usuario, qint64 empresa, int filial);
    QString EmiteToken(qint64 usuario, std::optional<qint64> empresa, int filial, qint64 validadeSegundos);
    std::optional<TSessao> Sessao(const QByteArray& token);
    void ExpiraTokens();

    // --- companies and branches
    QList<TEmpresa> Empresas(qint64 usuario);
    std::optional<TEmpresa> Empresa(qint64 id);
    std::optional<TEmpresa> EmpresaPorDocumento(std::optional<int> tipo, qint64 documento);
    QList<TFilial> Filiais(qint64 empresa, std::optional<qint64> usuario);
    std::optional<TFilial> Filial(qint64 empresa, int codigo);

    // --- counts
    QList<TContagem> Contagens(qint64 empresa, std::optional<int> filial, bool somenteAbertas);
    std::optional<TContagem> Contagem(qint64 empresa, int filial, const QDateTime& dataHora);
    double CustoTotal(qint64 contagem); // sum over items of (sum of line quantities) x unit cost, in cents
    qint64 QuantidadeItens(qint64 contagem);
    // Items in code order from position inicio (at most limite), or the one item of that code.
    QList<TItemContagem> Itens(
        qint64 contagem, qint64 empresa, qint64 inicio, qint64 limite, std::optional<qint64> codigo = std::nullopt);
    qint64 AbreContagem(qint64 empresa, int filial, const QDateTime& dataHora, const QString& complemento,
        int origemCusto, bool somenteAtivos, bool aberta);
    // All or nothing: an unknown item or line refuses the whole request.
    void AtualizaItens(qint64 contagem, const QList<TAtualizacaoItem>& itens);
    void DefineAberta(qint64 contagem, bool aberta);
    void ExcluiContagem(qint64 contagem);
    // Replaces the company's catalogue and drops its counts.
    void SubstituiCatalogo(qint64 empresa, const TParametrosCatalogo& parametros);

private:
    QSqlQuery Consulta(const QString& sql, const QVariantList& valores = {});
    QString FConexao;
};
