/*
 * Simulates the back-office server for a client under test. It splits each target into path and
 * query and records every request outside the admin prefix. /servidor/ paths go to TApi, and
 * /__admin/ paths go to a control interface. Control calls arm faults, set latency and token
 * lifetime, add users, seed a catalogue with an optional count, and dump the recorded requests or
 * the counts with their items. Armed faults are checked in arming order before each API call and
 * replace or wrap the real answer a set number of times. API answers are then delayed by the
 * latency, while admin answers go out at once.
 */
#include "UBackoffice.h"

#include "UBanco.h"
#include "UDataHora.h"
#include "UErroBackoffice.h"
#include "UJson.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <climits>

namespace {

const QByteArray PrefixoServidor = QByteArrayLiteral("/servidor/");
const QByteArray PrefixoAdmin = QByteArrayLiteral("/__admin/");

// The default body {"ok":true} answers the admin calls that have nothing else to return.
TResposta Ok(const QByteArray& corpo = QByteArrayLiteral(R"({"ok":true})"))
{
    TResposta r;
    r.Corpo = corpo;
    return r;
}

QJsonDocument CorpoJson(const TRequisicao& req)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(req.Corpo, &erro);
    if (erro.error != QJsonParseError::NoError)
        throw ERequisicao(400, QStringLiteral("Requisição inválida"),
            QStringLiteral("JSON inválido: %1 (posição %2)").arg(erro.errorString()).arg(erro.offset));
    // Any top-level JSON is accepted; callers take object(), which is empty for an array, so their
    // keys fall back to defaults.
    return doc;
}

double Fracao(const QJsonObject& o, const char* chave, double padrao)
{
    // An absent or non-number key gives the default; a number outside 0..1 throws. Example: 0.25
    // passes, 1.5 answers 400.
    const double v = o.value(QLatin1String(chave)).toDouble(padrao);
    if (v < 0 || v > 1)
        throw ERequisicao(400, QStringLiteral("Parâmetro inválido"),
            QStringLiteral("\"%1\" deve estar entre 0 e 1").arg(QLatin1String(chave)));
    return v;
}

} // namespace

TBackoffice::TBackoffice(TBanco& banco, qint64 validadeTokenSegundos, int latenciaMs)
    : FBanco(banco)
    , FApi(banco, validadeTokenSegundos)
    , FLatenciaMs(latenciaMs)
{
}

namespace {

// The answer goes out `ms` later, on the connection's timer: the other connections are served
// meanwhile. The work is done now, as a server would on receiving it; a fault's own delay adds to
// it, and a server that stays silent or goes away does so at once.
TResposta ComLatencia(TResposta r, int ms)
{
    // A zero or negative latency, and answers that stay silent or disconnect, pass through
    // undelayed.
    if (ms <= 0 || r.Modo == TResposta::TModo::Silencio || r.Modo == TResposta::TModo::Desliga)
        return r;
    // An answer already deferred by an atraso fault keeps its own work and gets the latency added:
    // a 1000 ms fault with 200 ms latency waits 1200 ms.
    if (r.Adiada) {
        r.AtrasoMs += ms;
        return r;
    }
    // Otherwise the finished answer is moved into a deferred one that only returns it after ms.
    TResposta adiada;
    adiada.AtrasoMs = ms;
    adiada.Adiada = [pronta = std::move(r)] { return pronta; };
    return adiada;
}

} // namespace

TResposta TBackoffice::Atende(const TRequisicao& req)
{
    // Splits at the first '?'; a target without one gives a null query, as TApi::Atende expects.
    const qsizetype interrogacao = req.Alvo.indexOf('?');
    const QByteArray caminho = interrogacao < 0 ? req.Alvo : req.Alvo.left(interrogacao);
    const QByteArray consulta = interrogacao < 0 ? QByteArray() : req.Alvo.mid(interrogacao + 1);
    // Everything but the admin calls is recorded, also a path outside the API (a base URL that
    // lost its trailing "/" shows up there).
    if (!caminho.startsWith(PrefixoAdmin))
        FRequisicoes.append(req);
    // Admin answers are never delayed, whatever FLatenciaMs holds.
    if (caminho.startsWith(PrefixoAdmin))
        return AtendeSemLatencia(req, caminho, consulta);
    return ComLatencia(AtendeSemLatencia(req, caminho, consulta), FLatenciaMs);
}

TResposta TBackoffice::AtendeSemLatencia(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta)
{
    // Exceptions from the fault handling and admin calls become error answers here; TApi catches
    // its own.
    try {
        if (caminho.startsWith(PrefixoServidor))
            return Servidor(req, caminho.mid(PrefixoServidor.size()), consulta);
        if (caminho.startsWith(PrefixoAdmin))
            return Admin(req, caminho.mid(PrefixoAdmin.size()), consulta);
    } catch (const ERequisicao& e) {
        return RespostaErro(e.Status(), e.Usuario(), e.Desenvolvedor());
    } catch (const std::exception& e) {
        return RespostaErro(500, QStringLiteral("Erro interno no servidor"), QString::fromUtf8(e.what()));
    }
    // A path under neither prefix answers 404 naming the full path.
    return RespostaErro(404, QStringLiteral("Recurso não encontrado"),
        QStringLiteral("Não há recurso em %1").arg(QString::fromUtf8(caminho)));
}

TResposta TBackoffice::Servidor(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta)
{
    for (qsizetype i = 0; i < FFalhas.size(); ++i) {
        TFalha& f = FFalhas[i];
        // A fault matches when its Caminho occurs anywhere in the full target, query included, and
        // its method is empty or equal. An empty Caminho therefore matches every API request.
        if (!req.Alvo.contains(f.Caminho) || (!f.Metodo.isEmpty() && f.Metodo != req.Metodo))
            continue;
        // Copied first, because removeAt would destroy the element f refers to.
        const TFalha falha = f;
        // Each use counts Vezes down and removes the fault at zero; only the first matching fault
        // fires per request.
        if (--f.Vezes <= 0)
            FFalhas.removeAt(i);

        TResposta r;
        // status answers the armed status and body without running the API, so TBanco is
        // untouched.
        if (falha.Tipo == u"status") {
            r.Status = falha.Status;
            r.Corpo = falha.Corpo;
        } else if (falha.Tipo == u"queda") {
            r.Modo = TResposta::TModo::Queda;
        } else if (falha.Tipo == u"feitaqueda") {
            // feitaqueda runs the request in TApi first, so its changes to TBanco happen, then
            // marks the answer with the same Queda mode as queda.
            r = FApi.Atende(req, caminho, consulta);
            r.Modo = TResposta::TModo::Queda;
        } else if (falha.Tipo == u"meia") {
            // meia also runs the request for real before setting the Meia mode.
            r = FApi.Atende(req, caminho, consulta);
            r.Modo = TResposta::TModo::Meia;
        } else if (falha.Tipo == u"naojson") {
            // An HTML body with a text/html content type and the default status.
            r.Corpo = QByteArrayLiteral("<html><body>Servi\xc3\xa7o temporariamente indispon\xc3\xadvel</body></html>");
            r.TipoConteudo = QByteArrayLiteral("text/html; charset=utf-8");
        } else if (falha.Tipo == u"vazio") {
            r.Corpo.clear();
        } else if (falha.Tipo == u"silencio") {
            r.Modo = TResposta::TModo::Silencio;
        } else if (falha.Tipo == u"desliga") {
            r.Modo = TResposta::TModo::Desliga;
        } else { // atraso: the request is carried out when the delay ends
            r.AtrasoMs = falha.Ms;
            // The lambda captures this and copies the request, path and query, so TApi runs only
            // when the deferred answer is produced.
            r.Adiada = [this, req, caminho, consulta] { return FApi.Atende(req, caminho, consulta); };
        }
        return r;
    }
    return FApi.Atende(req, caminho, consulta);
}

TResposta TBackoffice::Admin(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta)
{
    const QByteArray& m = req.Metodo;
    // Dispatched by exact path and method; an unknown pair answers 404 naming both.
    if (caminho == "saude" && m == "GET")
        return Ok();
    if (caminho == "requisicoes" && m == "GET")
        return Requisicoes();
    if (caminho == "requisicoes" && m == "DELETE") {
        FRequisicoes.clear();
        return Ok();
    }
    if (caminho == "falhas" && m == "POST")
        return Falhas(req);
    if (caminho == "falhas" && m == "DELETE") {
        FFalhas.clear();
        return Ok();
    }
    if (caminho == "expira-tokens" && m == "POST") {
        FBanco.ExpiraTokens();
        return Ok();
    }
    if (caminho == "validade-token" && m == "POST") {
        const QJsonValue segundos = CorpoJson(req).object().value(QStringLiteral("segundos"));
        // segundos must be a non-negative number; a fraction is truncated by the qint64 cast.
        if (!segundos.isDouble() || segundos.toDouble() < 0)
            throw ERequisicao(
                400, QStringLiteral("Parâmetro inválido"), QStringLiteral("\"segundos\" deve ser um número >= 0"));
        // Affects only tokens issued afterwards; use expira-tokens to end the current ones.
        FApi.SetValidadeToken(qint64(segundos.toDouble()));
        return Ok();
    }
    if (caminho == "latencia" && m == "POST") {
        const QJsonValue ms = CorpoJson(req).object().value(QStringLiteral("ms"));
        // ms must be a number from 0 to 600000 inclusive.
        if (!ms.isDouble() || ms.toDouble() < 0 || ms.toDouble() > 600000)
            throw ERequisicao(
                400, QStringLiteral("Parâmetro inválido"), QStringLiteral("\"ms\" deve ser um número entre 0 e 600000"));
        FLatenciaMs = ms.toInt();
        return Ok();
    }
    if (caminho == "usuarios" && m == "POST")
        return Usuarios(req);
    if (caminho == "semeia" && m == "POST")
        return Semeia(req);
    if (caminho == "contagens" && m == "GET")
        return Contagens(consulta);
    return RespostaErro(404, QStringLiteral("Recurso não encontrado"),
        QStringLiteral("%1 /__admin/%2 não existe").arg(QString::fromLatin1(m), QString::fromUtf8(caminho)));
}

TResposta TBackoffice::Requisicoes() const
{
    QJsonArray lista;
    for (const TRequisicao& r : FRequisicoes) {
        QJsonArray cabecalhos;
        // Header lines are written as text, and the body as base64 so binary or non-UTF-8 bodies
        // survive in JSON.
        for (const QByteArray& linha : r.Cabecalhos)
            cabecalhos.append(QString::fromUtf8(linha));
        lista.append(QJsonObject { { QStringLiteral("metodo"), QString::fromLatin1(r.Metodo) },
            { QStringLiteral("alvo"), QString::fromUtf8(r.Alvo) }, { QStringLiteral("cabecalhos"), cabecalhos },
            { QStringLiteral("corpo"), QString::fromLatin1(r.Corpo.toBase64()) } });
    }
    return Ok(QJsonDocument(lista).toJson(QJsonDocument::Compact));
}

TResposta TBackoffice::Falhas(const TRequisicao& req)
{
    const QJsonDocument doc = CorpoJson(req);
    // Takes one object or an array of them; an element that is not an object reads as empty and
    // fails the tipo check.
    const QJsonArray lista = doc.isArray() ? doc.array() : QJsonArray { doc.object() };
    QList<TFalha> novas;
    for (const QJsonValue& v : lista) {
        const QJsonObject o = v.toObject();
        TFalha f;
        f.Tipo = o.value(QStringLiteral("tipo")).toString();
        static const QStringList tipos { QStringLiteral("status"), QStringLiteral("queda"), QStringLiteral("feitaqueda"), QStringLiteral("meia"),
            QStringLiteral("naojson"), QStringLiteral("atraso"), QStringLiteral("vazio"), QStringLiteral("silencio"),
            QStringLiteral("desliga") };
        if (!tipos.contains(f.Tipo))
            throw ERequisicao(400, QStringLiteral("Falha inválida"),
                QStringLiteral("\"tipo\" deve ser um de: %1").arg(tipos.join(QStringLiteral(", "))));
        f.Caminho = o.value(QStringLiteral("caminho")).toString().toUtf8();
        f.Metodo = o.value(QStringLiteral("metodo")).toString().toUpper().toLatin1();
        // Defaults: vezes 1, status 500 and ms 1000. Absent caminho, metodo and corpo are empty.
        f.Vezes = o.value(QStringLiteral("vezes")).toInt(1);
        f.Status = o.value(QStringLiteral("status")).toInt(500);
        f.Corpo = o.value(QStringLiteral("corpo")).toString().toUtf8();
        f.Ms = o.value(QStringLiteral("ms")).toInt(1000);
        // Each entry is checked as read, and any bad one throws before FFalhas changes.
        if (f.Vezes < 1 || f.Status < 100 || f.Status > 599 || f.Ms < 0)
            throw ERequisicao(400, QStringLiteral("Falha inválida"),
                QStringLiteral("\"vezes\" >= 1, \"status\" entre 100 e 599, \"ms\" >= 0"));
        novas.append(f);
    }
    // Appended only after every entry passed, so one bad entry arms none of them.
    FFalhas += novas;
    return Ok();
}

TResposta TBackoffice::Usuarios(const TRequisicao& req)
{
    const QJsonObject o = CorpoJson(req).object();
    const QString login = o.value(QStringLiteral("login")).toString();
    const QString senha = o.value(QStringLiteral("senha")).toString();
    // nome defaults to the login in upper case.
    const QString nome = o.value(QStringLiteral("nome")).toString(login.toUpper());
    // senha may be empty but must be a JSON string; login must be non-empty.
    if (login.isEmpty() || !o.value(QStringLiteral("senha")).isString())
        throw ERequisicao(400, QStringLiteral("Usuário inválido"), QStringLiteral("Informe \"login\" e \"senha\""));
    QList<TAcesso> acessos;
    for (const QJsonValue& v : o.value(QStringLiteral("acessos")).toArray()) {
        const QJsonObject a = v.toObject();
        const std::optional<TEmpresa> e
            = FBanco.EmpresaPorDocumento(std::nullopt, qint64(a.value(QStringLiteral("documento")).toDouble()));
        if (!e)
            throw ERequisicao(
                400, QStringLiteral("Empresa não encontrada"), QStringLiteral("Acesso a uma empresa que não existe"));
        const QJsonValue filial = a.value(QStringLiteral("filial"));
        // An access with a numeric filial gets that branch; otherwise the access is stored with no
        // branch.
        acessos.append({ e->Id, filial.isDouble() ? std::optional<int>(filial.toInt()) : std::nullopt });
    }
    FBanco.AdicionaUsuario(login, senha, nome, acessos);
    return Ok();
}

TResposta TBackoffice::Semeia(const TRequisicao& req)
{
    QElapsedTimer relogio;
    relogio.start();
    const QJsonObject o = CorpoJson(req).object();
    // documento defaults to 12345678 when absent, and tipo narrows the lookup only when present.
    const std::optional<TEmpresa> empresa = FBanco.EmpresaPorDocumento(
        o.contains(QStringLiteral("tipo")) ? std::optional<int>(o.value(QStringLiteral("tipo")).toInt()) : std::nullopt,
        qint64(o.value(QStringLiteral("documento")).toDouble(12345678)));
    if (!empresa)
        throw ERequisicao(
            400, QStringLiteral("Empresa não encontrada"), QStringLiteral("\"documento\" não é de nenhuma empresa"));
    // Each catalogue parameter left out keeps the default that TParametrosCatalogo starts with.
    TParametrosCatalogo p;
    p.Itens = o.value(QStringLiteral("itens")).toInt(p.Itens);
    p.Grade = Fracao(o, "grade", p.Grade);
    p.Linhas = o.value(QStringLiteral("linhas")).toInt(p.Linhas);
    p.Serial = Fracao(o, "serial", p.Serial);
    p.Lote = Fracao(o, "lote", p.Lote);
    p.SemCusto = Fracao(o, "semcusto", p.SemCusto);
    p.Inativos = Fracao(o, "inativos", p.Inativos);
    p.Semente = quint32(o.value(QStringLiteral("semente")).toInteger(p.Semente));
    // Ranges are checked before anything is stored: itens 0 to 2000000, linhas 1 to 64.
    if (p.Itens < 0 || p.Itens > 2000000 || p.Linhas < 1 || p.Linhas > 64)
        throw ERequisicao(400, QStringLiteral("Parâmetro inválido"),
            QStringLiteral("\"itens\" entre 0 e 2000000, \"linhas\" entre 1 e 64"));

    // Checked before the catalogue is replaced, so that a bad request changes nothing.
    const QJsonObject contagem = o.value(QStringLiteral("contagem")).toObject();
    std::optional<QDateTime> dataHora;
    // The count's branch defaults to 1.
    int filial = 1;
    if (!contagem.isEmpty()) {
        filial = contagem.value(QStringLiteral("filial")).toInt(1);
        dataHora = LeDataHora(contagem.value(QStringLiteral("datahora")).toString());
        if (!dataHora)
            throw ERequisicao(
                400, QStringLiteral("Parâmetro inválido"), QStringLiteral("\"datahora\" não é dd/MM/yyyy HH:mm:ss"));
        if (!FBanco.Filial(empresa->Id, filial))
            throw ERequisicao(400, QStringLiteral("Filial não encontrada"),
                QStringLiteral("A empresa não tem a filial %1").arg(filial));
    }
    // The count, when requested, is opened only after this replacement, and its item total is read
    // back from TBanco.
    FBanco.SubstituiCatalogo(empresa->Id, p);
    TJson j;
    j.AbreObjeto().Chave("ok").Logico(true).Chave("itens").Inteiro(p.Itens);
    if (dataHora) {
        // Count defaults: open, cost origin 0, only active items, complemento "Contagem de
        // estoque".
        const bool aberta = contagem.value(QStringLiteral("aberta")).toBool(true);
        const qint64 origem = contagem.value(QStringLiteral("origemdocusto")).toInteger(0);
        const bool somenteAtivos = contagem.value(QStringLiteral("somenteitensativos")).toBool(true);
        const QString complemento
            = contagem.value(QStringLiteral("complemento")).toString(QStringLiteral("Contagem de estoque"));
        const qint64 id
            = FBanco.AbreContagem(empresa->Id, filial, *dataHora, complemento, int(origem), somenteAtivos, aberta);
        j.Chave("datahoracontagem").Texto(TextoDataHora(*dataHora));
        j.Chave("itenscontagem").Inteiro(FBanco.QuantidadeItens(id));
    }
    // The reported ms covers parsing, seeding and the count.
    j.Chave("ms").Inteiro(relogio.elapsed()).FechaObjeto();
    return Ok(j.Dados());
}

TResposta TBackoffice::Contagens(const QByteArray& consulta)
{
    QHash<QByteArray, QByteArray> p;
    for (const QByteArray& par : consulta.split('&')) {
        const qsizetype igual = par.indexOf('=');
        // igual > 0 drops pairs without '=' and pairs with an empty name; values are
        // percent-decoded.
        if (igual > 0)
            p.insert(par.left(igual), QByteArray::fromPercentEncoding(par.mid(igual + 1)));
    }
    const std::optional<TEmpresa> empresa
        = FBanco.EmpresaPorDocumento(p.contains("tipo") ? std::optional<int>(p.value("tipo").toInt()) : std::nullopt,
            p.value("documento").toLongLong());
    if (!empresa)
        throw ERequisicao(
            400, QStringLiteral("Empresa não encontrada"), QStringLiteral("\"documento\" não é de nenhuma empresa"));
    // filial and codigo are passed only when given; a non-numeric value reads as 0.
    const std::optional<int> filial
        = p.contains("filial") ? std::optional<int>(p.value("filial").toInt()) : std::nullopt;
    const std::optional<qint64> codigo
        = p.contains("codigo") ? std::optional<qint64>(p.value("codigo").toLongLong()) : std::nullopt;

    TJson j;
    j.AbreLista();
    // Passes false for the open-only flag, and each count is written with its settings, total cost
    // and item total.
    for (const TContagem& c : FBanco.Contagens(empresa->Id, filial, false)) {
        j.AbreObjeto();
        j.Chave("filial").Inteiro(c.Filial).Chave("datahoracontagem").Texto(TextoDataHora(c.DataHora));
        j.Chave("aberta").Logico(c.Aberta).Chave("complemento").Texto(c.Complemento);
        j.Chave("origemdocusto").Inteiro(c.OrigemCusto).Chave("somenteitensativos").Logico(c.SomenteAtivos);
        j.Chave("custototal")
            .Numero(FBanco.CustoTotal(c.Id))
            .Chave("quantidadeitens")
            .Inteiro(FBanco.QuantidadeItens(c.Id));
        j.Chave("itens").AbreLista();
        // Items are read from 0 with no practical limit, narrowed by codigo when given;
        // custounitario and saldo are written as null when missing.
        for (const TItemContagem& item : FBanco.Itens(c.Id, empresa->Id, 0, LLONG_MAX, codigo)) {
            j.AbreObjeto();
            j.Chave("codigo").Inteiro(item.Codigo).Chave("nomeitem").Texto(item.Nome);
            j.Chave("custounitario").NumeroOuNulo(item.Custo).Chave("saldo").NumeroOuNulo(item.Saldo);
            EscreveLinhasContagem(j, item.Linhas);
            j.FechaObjeto();
        }
        j.FechaLista().FechaObjeto();
    }
    j.FechaLista();
    return Ok(j.Dados());
}
