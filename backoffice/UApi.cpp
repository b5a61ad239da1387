/*
 * Routes each request under the server prefix to one handler through the Rotas table, matching by
 * path and method, and answers 404 for an unknown path or 405 for a known path with another
 * method. Atende builds a TContexto for each request. For routes that need a token, it turns the
 * Authorization header into a session before calling the handler. Handlers read the body with the
 * JSON helpers below, query TBanco and write the answer with TJson. Any ERequisicao thrown by a
 * helper or handler becomes an error answer with its own status, and any other std::exception
 * becomes a 500. Count and company handlers work on the company and branch carried by the session.
 */
#include "UApi.h"

#include "UBanco.h"
#include "UDataHora.h"
#include "UErroBackoffice.h"
#include "UJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

// Page size of ContagemPorData, passed to Itens as the limit next to the registroinicial start.
constexpr qint64 TamanhoPagina = 1000;

// What a handler needs of the request.
struct TContexto
{
    TBanco& Banco;
    const TRequisicao& Req;
    // Raw query text, still percent-encoded; handlers decode it themselves through Parametros or
    // DecodificaPercentual.
    QByteArray Consulta;
    QByteArray Resto; // path segments after the route's prefix
    // Set by Atende only for routes with ComToken; Sessao() and EmpresaConectada() dereference it
    // unchecked, so only token routes may call them.
    std::optional<TSessao> Sessao;
    // Token lifetime in seconds handed to EmiteToken, copied from TApi for each request, so
    // SetValidadeToken takes effect on the next request.
    qint64 ValidadeToken;
};

// Leaves the status and every other field at TResposta's defaults and sets only the body.
TResposta Ok(const QByteArray& corpo)
{
    TResposta r;
    r.Corpo = corpo;
    return r;
}

// Builds a 400 with the generic user message but does not throw it; callers throw the result.
ERequisicao Invalida(const QString& desenvolvedor)
{
    return ERequisicao(400, QStringLiteral("Requisição inválida"), desenvolvedor);
}

QJsonObject CorpoObjeto(const TRequisicao& req)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(req.Corpo, &erro);
    // A parse failure puts Qt's message and the byte offset into the developer text.
    if (erro.error != QJsonParseError::NoError)
        throw Invalida(QStringLiteral("JSON inválido: %1 (posição %2)").arg(erro.errorString()).arg(erro.offset));
    // Well-formed JSON that is an array or scalar is refused too, so handlers can read keys from
    // the object directly.
    if (!doc.isObject())
        throw Invalida(QStringLiteral("O corpo deve ser um objeto JSON"));
    return doc.object();
}

qint64 Inteiro(const QJsonObject& o, const QString& chave)
{
    const QJsonValue v = o.value(chave);
    const double d = v.toDouble(std::nan(""));
    // Accepts only a JSON number that is whole and within ±9e15, where doubles still hold integers
    // exactly. For example, 3.0 gives 3, while 3.5, "3" or a missing key throw 400.
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) > 9e15)
        throw Invalida(QStringLiteral("\"%1\" ausente ou não é um número inteiro").arg(chave));
    return qint64(d);
}

double Numero(const QJsonObject& o, const QString& chave)
{
    const QJsonValue v = o.value(chave);
    // Any JSON number passes, whole or fractional; a string holding digits is refused.
    if (!v.isDouble())
        throw Invalida(QStringLiteral("\"%1\" ausente ou não é um número").arg(chave));
    return v.toDouble();
}

std::optional<double> NumeroOpcional(const QJsonObject& o, const QString& chave)
{
    const QJsonValue v = o.value(chave);
    // Absent and null both mean no value; any other non-number still throws through Numero.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return Numero(o, chave);
}

QString Texto(const QJsonObject& o, const QString& chave)
{
    const QJsonValue v = o.value(chave);
    // An empty string passes; only an absent key or a non-string value throws.
    if (!v.isString())
        throw Invalida(QStringLiteral("\"%1\" ausente ou não é um texto").arg(chave));
    return v.toString();
}

// The flags travel as JSON true/false in some bodies and as -1/0 in others.
bool Flag(const QJsonObject& o, const QString& chave, std::optional<bool> padrao = std::nullopt)
{
    const QJsonValue v = o.value(chave);
    if (v.isBool())
        return v.toBool();
    // Any non-zero number is true, so -1 and 1 both give true and 0 gives false.
    if (v.isDouble())
        return v.toDouble() != 0;
    // The default applies only to an absent key; an explicit null or a string still throws.
    if (v.isUndefined() && padrao)
        return *padrao;
    throw Invalida(QStringLiteral("\"%1\" ausente ou não é lógico (true/false, -1/0)").arg(chave));
}

QDateTime DataHoraTexto(const QString& texto)
{
    const std::optional<QDateTime> d = LeDataHora(texto);
    // The 400 message quotes the rejected text and the expected dd/MM/yyyy HH:mm:ss shape.
    if (!d)
        throw Invalida(QStringLiteral("'%1' não é uma data e hora válida (dd/MM/yyyy HH:mm:ss)").arg(texto));
    return *d;
}

// Query "a=1&b=2" with %XX decoded in the values; a name without "=" has an empty value.
QHash<QByteArray, QString> Parametros(const QByteArray& consulta)
{
    QHash<QByteArray, QString> p;
    for (const QByteArray& par : consulta.split('&')) {
        // For a repeated name the later pair wins, because insert replaces. Example: "a=1&a=2"
        // gives a → "2", and a bare "x" gives x → a null QString.
        const qsizetype igual = par.indexOf('=');
        if (igual < 0)
            p.insert(par, QString());
        else
            p.insert(par.left(igual), DecodificaPercentual(par.mid(igual + 1)));
    }
    return p;
}

const TSessao& Sessao(const TContexto& c)
{
    // Dereferences without a check; valid only on ComToken routes, where Atende has already set
    // the session.
    return *c.Sessao;
}

qint64 EmpresaConectada(const TContexto& c)
{
    // A token issued by Autenticacao for a user with no branch carries no company, so every
    // branch-bound route answers 400 here until ConectarFilial issues a new token.
    if (!c.Sessao->Empresa)
        throw ERequisicao(400, QStringLiteral("Nenhuma filial conectada"),
            QStringLiteral("O usuário não tem acesso a nenhuma filial"));
    return *c.Sessao->Empresa;
}

TContagem ContagemAberta(const TContexto& c, const QString& texto)
{
    // Looks the count up by date and time in the session's company and branch, then refuses it
    // when missing or closed. The item updates use this so they only ever reach an open count.
    const QDateTime dataHora = DataHoraTexto(texto);
    const std::optional<TContagem> contagem = c.Banco.Contagem(EmpresaConectada(c), Sessao(c).Filial, dataHora);
    if (!contagem)
        throw ERequisicao(400, QStringLiteral("Contagem não encontrada"),
            QStringLiteral("Não há contagem em %1 nesta filial").arg(TextoDataHora(dataHora)));
    if (!contagem->Aberta)
        throw ERequisicao(400, QStringLiteral("Contagem encerrada"),
            QStringLiteral("A contagem de %1 está encerrada").arg(TextoDataHora(dataHora)));
    return *contagem;
}

// --- sign-in and branch ------------------------------------------------------------------------

TResposta Autenticacao(TContexto& c)
{
    const QJsonObject o = CorpoObjeto(c.Req);
    // This route needs no token; login and password must both be JSON strings.
    const std::optional<TUsuario> usuario
        = c.Banco.Autentica(Texto(o, QStringLiteral("login")), Texto(o, QStringLiteral("password")));
    // Bad credentials answer 401 with a fixed body, not the error array the other refusals use.
    if (!usuario) {
        TResposta r;
        r.Status = 401;
        r.Corpo = QByteArrayLiteral(R"({"usuario":null,"token":"CredenciaisInvalidas"})");
        return r;
    }
    const auto filial = c.Banco.PrimeiraFilial(usuario->Id);
    // The token is bound to the user's first branch when there is one; otherwise it gets no
    // company and branch 0.
    const QString token = c.Banco.EmiteToken(usuario->Id, filial ? std::optional(filial->first) : std::nullopt,
        filial ? filial->second : 0, c.ValidadeToken);
    TJson j;
    j.AbreObjeto().Chave("token").Texto(token).Chave("usuario").Texto(usuario->Nome).FechaObjeto();
    return Ok(j.Dados());
}

TResposta ConectarFilial(TContexto& c)
{
    const QJsonObject o = CorpoObjeto(c.Req);
    // All three fields must be whole numbers; tipo and codigo are narrowed to int for TBanco.
    const qint64 tipo = Inteiro(o, QStringLiteral("tipoempresa"));
    const qint64 documento = Inteiro(o, QStringLiteral("empresa"));
    const qint64 codigo = Inteiro(o, QStringLiteral("codigo"));
    // Checks run in this order: company exists, branch exists in it, user may use it. Only then is
    // a token for that branch issued.
    const std::optional<TEmpresa> empresa = c.Banco.EmpresaPorDocumento(int(tipo), documento);
    if (!empresa)
        throw ERequisicao(400, QStringLiteral("Empresa não encontrada"),
            QStringLiteral("Não há empresa do tipo %1 com documento %2").arg(tipo).arg(documento));
    if (!c.Banco.Filial(empresa->Id, int(codigo)))
        throw ERequisicao(400, QStringLiteral("Filial não encontrada"),
            QStringLiteral("A empresa %1 não tem a filial %2").arg(documento).arg(codigo));
    if (!c.Banco.PodeUsar(Sessao(c).Usuario, empresa->Id, int(codigo)))
        throw ERequisicao(400, QStringLiteral("Usuário sem acesso a esta filial"),
            QStringLiteral("O usuário não pode usar a filial %1 da empresa %2").arg(codigo).arg(documento));
    const QString token = c.Banco.EmiteToken(Sessao(c).Usuario, empresa->Id, int(codigo), c.ValidadeToken);
    TJson j;
    j.AbreObjeto().Chave("token").Texto(token).FechaObjeto();
    return Ok(j.Dados());
}

// --- companies and branches --------------------------------------------------------------------

TResposta Empresas(TContexto& c)
{
    TJson j;
    j.AbreLista();
    // Lists the companies TBanco returns for the session's user, each with its document as text
    // and as type plus number.
    for (const TEmpresa& e : c.Banco.Empresas(Sessao(c).Usuario)) {
        j.AbreObjeto();
        j.Chave("cnpjcpf").Texto(e.CnpjCpf).Chave("nome").Texto(e.Nome);
        j.Chave("tipodocumento").Inteiro(e.Tipo).Chave("documento").Inteiro(e.Documento);
        j.FechaObjeto();
    }
    j.FechaLista();
    return Ok(j.Dados());
}

TResposta FiliaisUsuario(TContexto& c)
{
    // "<tipo>/<documento>"; anything that names no company of the user lists nothing.
    const QList<QByteArray> partes = c.Resto.split('/');
    TJson j;
    j.AbreLista();
    bool tipoOk = false, documentoOk = false;
    // Example: Resto "1/12345678" gives tipo 1 and documento 12345678. "1", "a/b" or "1/2/3" leave
    // a flag false, and the answer is an empty list rather than an error.
    const int tipo = partes.size() == 2 ? partes[0].toInt(&tipoOk) : 0;
    const qint64 documento = partes.size() == 2 ? partes[1].toLongLong(&documentoOk) : 0;
    if (tipoOk && documentoOk) {
        if (const std::optional<TEmpresa> e = c.Banco.EmpresaPorDocumento(tipo, documento)) {
            // The user id goes along with the company id, and each branch is written with cnpj,
            // nome and codigo.
            for (const TFilial& f : c.Banco.Filiais(e->Id, Sessao(c).Usuario)) {
                j.AbreObjeto();
                j.Chave("cnpj").Texto(f.Cnpj).Chave("nome").Texto(f.Nome).Chave("codigo").Inteiro(f.Codigo);
                j.FechaObjeto();
            }
        }
    }
    j.FechaLista();
    return Ok(j.Dados());
}

TResposta Configuracoes(TContexto& c)
{
    // Reports the connected company's razaosocial; a token without company answers 400 through
    // EmpresaConectada.
    const std::optional<TEmpresa> e = c.Banco.Empresa(EmpresaConectada(c));
    if (!e)
        throw ERequisicao(
            400, QStringLiteral("Empresa não encontrada"), QStringLiteral("A empresa do token não existe"));
    TJson j;
    j.AbreObjeto().Chave("razaosocial").Texto(e->RazaoSocial).FechaObjeto();
    return Ok(j.Dados());
}

TResposta FilialConectada(TContexto& c)
{
    const std::optional<TFilial> f = c.Banco.Filial(EmpresaConectada(c), Sessao(c).Filial);
    if (!f)
        throw ERequisicao(400, QStringLiteral("Filial não encontrada"), QStringLiteral("A filial do token não existe"));
    TJson j;
    j.AbreObjeto().Chave("cnpj").Texto(f->Cnpj).Chave("filial").Inteiro(f->Codigo).Chave("nomeexibicao");
    // nomeexibicao is written as JSON null when the branch has no display name, so the key is
    // always present.
    if (f->NomeExibicao)
        j.Texto(*f->NomeExibicao);
    else
        j.Nulo();
    j.FechaObjeto();
    return Ok(j.Dados());
}

// --- counts ------------------------------------------------------------------------------------

TResposta ListaContagens(TContexto& c)
{
    // Only the value true, in any letter case, filters to open counts; a missing or other value
    // lists every count.
    const bool somenteAbertas
        = Parametros(c.Consulta).value("somentecontagemaberta").compare(u"true", Qt::CaseInsensitive) == 0;
    TJson j;
    j.AbreLista();
    for (const TContagem& k : c.Banco.Contagens(EmpresaConectada(c), Sessao(c).Filial, somenteAbertas)) {
        j.AbreObjeto();
        j.Chave("datahoracontagem").Texto(TextoDataHora(k.DataHora));
        j.Chave("contagemaberta").Logico(k.Aberta);
        // CustoTotal is asked once per count inside the loop.
        j.Chave("custototal").Numero(c.Banco.CustoTotal(k.Id));
        j.FechaObjeto();
    }
    j.FechaLista();
    return Ok(j.Dados());
}

TResposta ContagemPorData(TContexto& c)
{
    const QHash<QByteArray, QString> p = Parametros(c.Consulta);
    // datacontagem is required, while registroinicial is optional and defaults to 0.
    if (!p.contains("datacontagem"))
        throw Invalida(QStringLiteral("Falta o parâmetro datacontagem"));
    const QDateTime dataHora = DataHoraTexto(p.value("datacontagem"));
    qint64 inicio = 0;
    if (p.contains("registroinicial")) {
        bool ok = false;
        inicio = p.value("registroinicial").toLongLong(&ok);
        // A non-numeric or negative start is refused; a start past the end is passed on unchanged.
        if (!ok || inicio < 0)
            throw Invalida(QStringLiteral("registroinicial deve ser um inteiro não negativo"));
    }
    const qint64 empresa = EmpresaConectada(c);
    const std::optional<TContagem> contagem = c.Banco.Contagem(empresa, Sessao(c).Filial, dataHora);
    TJson j;
    j.AbreObjeto().Chave("datahoracontagem");
    // An unknown date is not an error: the answer has datahoracontagem null and an empty itens
    // list.
    if (!contagem) {
        j.Nulo().Chave("itens").AbreLista().FechaLista().FechaObjeto();
        return Ok(j.Dados());
    }
    j.Texto(TextoDataHora(contagem->DataHora)).Chave("itens").AbreLista();
    for (const TItemContagem& item : c.Banco.Itens(contagem->Id, empresa, inicio, TamanhoPagina)) {
        j.AbreObjeto();
        j.Chave("codigo").Inteiro(item.Codigo).Chave("nomeitem").Texto(item.Nome);
        // custounitario is left out entirely for an item without cost, unlike the admin dump,
        // which writes null.
        if (item.Custo)
            j.Chave("custounitario").Numero(*item.Custo);
        j.Chave("obrigagrade").Logico(item.Grade).Chave("obrigaserial").Logico(item.Serial);
        j.Chave("obrigalote").Logico(item.Lote).Chave("barraprincipal").Texto(item.Barra);
        EscreveLinhasContagem(j, item.Linhas);
        j.FechaObjeto();
    }
    j.FechaLista().FechaObjeto();
    return Ok(j.Dados());
}

TResposta AbreContagem(TContexto& c)
{
    const QJsonObject o = CorpoObjeto(c.Req);
    const QDateTime dataHora = DataHoraTexto(Texto(o, QStringLiteral("datahoracontagem")));
    // origemdocusto is 0 when absent; only 0, 1 and 3 are accepted, as the message lists.
    const qint64 origem = o.contains(QStringLiteral("origemdocusto")) ? Inteiro(o, QStringLiteral("origemdocusto")) : 0;
    if (origem != 0 && origem != 1 && origem != 3)
        throw Invalida(
            QStringLiteral("origemdocusto deve ser 0 (custo médio), 1 (custo informado) ou 3 (preço de venda)"));
    // Both flags default to true when absent, and each accepts true/false or -1/0.
    const bool somenteAtivos = Flag(o, QStringLiteral("somenteitensativos"), true);
    const bool aberta = Flag(o, QStringLiteral("contagemaberta"), true);
    // complemento is an empty string when absent or not a string.
    const QString complemento = o.value(QStringLiteral("complemento")).toString(QStringLiteral(""));
    const qint64 empresa = EmpresaConectada(c);
    const int filial = Sessao(c).Filial;

    // At most one open count per branch: opening a second open count gives 409, while a closed one
    // can still be created beside an open count.
    if (aberta && !c.Banco.Contagens(empresa, filial, true).isEmpty())
        throw ERequisicao(
            409, QStringLiteral("Não foi possível abrir a contagem"), QStringLiteral("Já existe uma contagem aberta"));
    // A second count at the same date and time is refused, whether open or closed.
    if (c.Banco.Contagem(empresa, filial, dataHora))
        throw ERequisicao(409, QStringLiteral("Não foi possível abrir a contagem"),
            QStringLiteral("Já existe uma contagem em %1").arg(TextoDataHora(dataHora)));
    c.Banco.AbreContagem(empresa, filial, dataHora, complemento, int(origem), somenteAtivos, aberta);
    TJson j;
    j.AbreObjeto().Chave("datahoracontagem").Texto(TextoDataHora(dataHora)).FechaObjeto();
    return Ok(j.Dados());
}

// The item update and the closing batches share the item shape; the batch adds the balance.
TResposta AtualizaItens(TContexto& c, bool comSaldo)
{
    const QJsonObject o = CorpoObjeto(c.Req);
    const QString texto = Texto(o, QStringLiteral("datahoracontagem"));
    // The count must exist and be open before any item is read.
    const TContagem contagem = ContagemAberta(c, texto);
    const QJsonValue itens = o.value(QStringLiteral("itens"));
    if (!itens.isArray())
        throw Invalida(QStringLiteral("\"itens\" ausente ou não é uma lista"));
    QList<TAtualizacaoItem> atualizacoes;
    for (const QJsonValue& v : itens.toArray()) {
        if (!v.isObject())
            throw Invalida(QStringLiteral("Cada item deve ser um objeto"));
        const QJsonObject item = v.toObject();
        // An item may repeat the date; if it does, it must equal the request's count, compared as
        // parsed date-times, not as text.
        if (item.contains(QStringLiteral("datahoracontagem"))
            && DataHoraTexto(Texto(item, QStringLiteral("datahoracontagem"))) != contagem.DataHora)
            throw Invalida(QStringLiteral("O item traz outra data de contagem que a da requisição"));
        TAtualizacaoItem a;
        a.Codigo = Inteiro(item, QStringLiteral("codigo"));
        a.Custo = NumeroOpcional(item, QStringLiteral("custounitario"));
        // Only the balance route requires quantidade on each item; the plain update leaves Saldo
        // unset.
        if (comSaldo)
            a.Saldo = Numero(item, QStringLiteral("quantidade"));
        const QJsonValue linhas = item.value(QStringLiteral("variacao"));
        // variacao must be a list on every item, though it may be empty.
        if (!linhas.isArray())
            throw Invalida(QStringLiteral("\"variacao\" do item %1 ausente ou não é uma lista").arg(a.Codigo));
        for (const QJsonValue& lv : linhas.toArray()) {
            // A line that is not an object becomes an empty object, so the key reads below throw
            // 400 for it.
            const QJsonObject l = lv.toObject();
            a.Linhas.append({ int(Inteiro(l, QStringLiteral("variacaolinha"))),
                int(Inteiro(l, QStringLiteral("variacaocoluna"))), Numero(l, QStringLiteral("quantidade")) });
        }
        atualizacoes.append(a);
    }
    // Every item is validated before this single call, so one invalid item anywhere means nothing
    // reaches TBanco.
    c.Banco.AtualizaItens(contagem.Id, atualizacoes);
    return Ok(QByteArrayLiteral("{}"));
}

TResposta AtualizaItem(TContexto& c)
{
    return AtualizaItens(c, false);
}

TResposta AtualizaSaldo(TContexto& c)
{
    return AtualizaItens(c, true);
}

TResposta FinalizaContagem(TContexto& c)
{
    const QJsonObject o = CorpoObjeto(c.Req);
    const QDateTime dataHora = DataHoraTexto(Texto(o, QStringLiteral("datahoracontagem")));
    // contagemaberta has no default here: false closes the count and true reopens it.
    const bool aberta = Flag(o, QStringLiteral("contagemaberta"));
    const qint64 empresa = EmpresaConectada(c);
    const std::optional<TContagem> contagem = c.Banco.Contagem(empresa, Sessao(c).Filial, dataHora);
    if (!contagem)
        throw ERequisicao(400, QStringLiteral("Contagem não encontrada"),
            QStringLiteral("Não há contagem em %1 nesta filial").arg(TextoDataHora(dataHora)));
    // Reopening a closed count gives 409 while another count of the branch is open; setting an
    // already open count open again is allowed.
    if (aberta && !contagem->Aberta && !c.Banco.Contagens(empresa, Sessao(c).Filial, true).isEmpty())
        throw ERequisicao(409, QStringLiteral("Não foi possível reabrir a contagem"),
            QStringLiteral("Já existe uma contagem aberta"));
    c.Banco.DefineAberta(contagem->Id, aberta);
    return Ok(QByteArrayLiteral("{}"));
}

TResposta ExcluiContagem(TContexto& c)
{
    // The whole query, percent-decoded, is the date and time itself, not a name=value pair.
    const QDateTime dataHora = DataHoraTexto(DecodificaPercentual(c.Consulta));
    const std::optional<TContagem> contagem = c.Banco.Contagem(EmpresaConectada(c), Sessao(c).Filial, dataHora);
    if (!contagem)
        throw ERequisicao(400, QStringLiteral("Contagem não encontrada"),
            QStringLiteral("Não há contagem em %1 nesta filial").arg(TextoDataHora(dataHora)));
    // The count is deleted whether it is open or closed.
    c.Banco.ExcluiContagem(contagem->Id);
    return Ok(QByteArrayLiteral("{}"));
}

struct TRota
{
    const char* Metodo;
    const char* Caminho;
    bool Prefixo; // the path goes on with arguments after the route
    // When true, Atende requires a session from the Authorization header before calling Funcao.
    bool ComToken;
    TResposta (*Funcao)(TContexto&);
};

// Searched in order, and the first route matching both path and method wins. filiaisusuario/ ends
// in '/', so the rest after it is the argument text; configuracoes and
// configuracoes/filialconectada are exact routes and never catch each other.
const TRota Rotas[] = {
    { "POST", "tokens/autenticacao", false, false, Autenticacao },
    { "POST", "tokens/conectarfilial", false, true, ConectarFilial },
    { "GET", "empresa/empresasnfceusuario", false, true, Empresas },
    { "GET", "empresa/filiaisusuario/", true, true, FiliaisUsuario },
    { "GET", "empresa/configuracoes", false, true, Configuracoes },
    { "GET", "empresa/configuracoes/filialconectada", false, true, FilialConectada },
    { "GET", "produtos/listacontagemestoque", false, true, ListaContagens },
    { "GET", "produtos/retornacontagempordata", false, true, ContagemPorData },
    { "POST", "produtos/aberturacontagemcabecalho", false, true, AbreContagem },
    { "PUT", "produtos/atualizaitemcontagem", false, true, AtualizaItem },
    { "PUT", "produtos/atualizasaldocontagem", false, true, AtualizaSaldo },
    { "PUT", "produtos/finalizacontagem", false, true, FinalizaContagem },
    { "DELETE", "produtos/aberturacontagem", false, true, ExcluiContagem },
};

} // namespace

void EscreveLinhasContagem(TJson& j, const QList<TLinhaContagem>& linhas)
{
    // Writes the key and its list into an object that the caller must already have open in j.
    j.Chave("variacao").AbreLista();
    for (const TLinhaContagem& l : linhas) {
        j.AbreObjeto();
        j.Chave("variacaolinha").Inteiro(l.Linha).Chave("desvarlinha").Texto(l.DesLinha);
        j.Chave("variacaocoluna").Inteiro(l.Coluna).Chave("desvarcoluna").Texto(l.DesColuna);
        j.Chave("quantidade").Numero(l.Quantidade);
        j.FechaObjeto();
    }
    j.FechaLista();
}

TResposta RespostaErro(int status, const QString& usuario, const QString& desenvolvedor)
{
    TResposta r;
    r.Status = status;
    // The body comes from ErroJson with the user and developer messages.
    r.Corpo = ErroJson(usuario, desenvolvedor);
    return r;
}

TApi::TApi(TBanco& banco, qint64 validadeTokenSegundos)
    : FBanco(banco)
    , FValidadeToken(validadeTokenSegundos)
{
}

TResposta TApi::Atende(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta)
{
    const TRota* rota = nullptr;
    bool outroMetodo = false;
    // A path match with another method is only remembered, so a later route can still match with
    // this method. If none does, the answer is 405 rather than 404.
    for (const TRota& r : Rotas) {
        const bool casa = r.Prefixo ? caminho.startsWith(r.Caminho) : caminho == r.Caminho;
        if (!casa)
            continue;
        if (req.Metodo == r.Metodo) {
            rota = &r;
            break;
        }
        outroMetodo = true;
    }
    if (!rota) {
        if (outroMetodo)
            return RespostaErro(405, QStringLiteral("Método não permitido"),
                QStringLiteral("%1 não é aceito em %2")
                    .arg(QString::fromLatin1(req.Metodo), QString::fromUtf8(caminho)));
        return RespostaErro(404, QStringLiteral("Recurso não encontrado"),
            QStringLiteral("Não há recurso em /servidor/%1").arg(QString::fromUtf8(caminho)));
    }
    try {
        // Resto is the path after the route's text, empty for exact routes; for
        // empresa/filiaisusuario/1/2 it is "1/2".
        TContexto c { FBanco, req, consulta, caminho.mid(qstrlen(rota->Caminho)), std::nullopt, FValidadeToken };
        if (rota->ComToken) {
            // The whole Authorization header value goes to TBanco.Sessao; when no session comes
            // back, the answer is 401 before the handler runs.
            c.Sessao = FBanco.Sessao(req.Cabecalho("Authorization"));
            if (!c.Sessao) {
                TResposta r;
                r.Status = 401;
                r.Corpo = ErroJson(QStringLiteral("Token inválido ou expirado"), QStringLiteral("401"));
                return r;
            }
        }
        return rota->Funcao(c);
    } catch (const ERequisicao& e) {
        return RespostaErro(e.Status(), e.Usuario(), e.Desenvolvedor());
    } catch (const std::exception& e) {
        return RespostaErro(500, QStringLiteral("Erro interno no servidor"), QString::fromUtf8(e.what()));
    }
}
