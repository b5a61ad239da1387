// labels: gui servidor
// Every request the program makes against every failure of the server or the network, through the
// real windows and the running stand-in. Each cell checks what the user reads, what the workspace
// shows afterwards, that nothing typed was lost or taken as saved when it was not, and that the same
// action goes through once the failure is gone. One test function per flow (each flow is driven its
// own way); each has one row per request of the flow and failure.
//
// A very slow answer is waited for (the stand-in delays it below any limit of the client); the cut
// after a long silence is shown with that limit shortened for the test: its full length (15 minutes)
// is not waited for here.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "count/UListaContagens.h"
#include "count/UNovaContagem.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "signin/ULogin.h"
#include "signin/UServidor.h"
#include "signin/UTrocarFilial.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UEditRound.h"
#include "ui/UMemTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString kDataHora = QStringLiteral("05/03/2024 14:30:00"); // branch 1's open count
const QString kDataFilial2 = QStringLiteral("06/03/2024 23:59:59"); // branch 2's open count
const QDate kDataNova(2024, 3, 7); // the new count: 07/03/2024 23:59:59
constexpr int kItens = 12;
constexpr int kItensEncerramento = 60; // two batches
constexpr int kAtrasoMs = 600; // a slow answer that is still waited for
constexpr int kSilencioMs = 500; // the time after which a request is given up, for the test (under the
                                 // second after which the wait window offers "Cancelar")

// --- the failures --------------------------------------------------------------------------------

enum TFalha {
    Recusa400,
    Recusa424,
    Desconhecido409,
    Renovado401,
    Abandonado401,
    Erro500,
    Recusada,
    Meia,
    NaoJson,
    FormatoErrado,
    Lenta,
    Silencio,
    FeitaQueda,
    Cancelada, // silence, and the user cancels the wait (the item update only)
};

const char* const kNomesFalhas[] = { "400 user message", "424 user message", "409 unknown error with prefixes",
    "401 sign-in renewed", "401 sign-in abandoned", "500", "connection refused", "dropped half-way", "not JSON",
    "wrong JSON shape", "slow answer", "silence beyond the limit", "carried out, then dropped",
    "wait cancelled by the user" };

const QString kU400 = QStringLiteral("Operação não permitida nesta filial");
const QString kU424 = QStringLiteral("Cadastro do produto incompleto");
const QString kD409 = QStringLiteral("ERRO: tempo limite de bloqueio esgotado");
const QString kD500 = QStringLiteral("NullPointerException");

QString ErroArray(const QString& u, const QString& d)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { QJsonObject {
                                               { "mensagemusuario", u }, { "mensagemdesenvolvedor", d } } })
                                 .toJson(QJsonDocument::Compact));
}

// How the stand-in's HTML answer reads to the JSON reader.
QString ErroHtml()
{
    QJsonParseError erro;
    QJsonDocument::fromJson("<html><body>Servi\xc3\xa7o temporariamente indispon\xc3\xadvel</body></html>", &erro);
    return erro.errorString();
}

// --- the requests --------------------------------------------------------------------------------

enum TPedidoId {
    Entrada,
    Empresas,
    Filiais,
    Conecta,
    DadosEmpresa,
    ContagemAberta,
    Paginas,
    Item,
    Existencia,
    Abertura,
    PaginasNova,
    Lotes,
    Finaliza,
    Lista,
    Exclusao,
};

struct TPedido
{
    const char* Nome;
    const char* Caminho; // what the fault looks for in the request's target
    const char* Metodo;
    const char* Contexto; // in "Resposta inválida do servidor (...)"; null: nothing of the answer is read
    const char* CorpoFormato; // a success answer of the wrong shape
    const char* MensagemFormato; // what the user reads for it; null: the answer is not read
};

const TPedido kPedidos[] = {
    { "sign-in", "tokens/autenticacao", "POST", nullptr, R"({"token":"abc"})", nullptr },
    { "company list", "empresasnfceusuario", "GET", "lista de empresas", R"([{"cnpjcpf":"12.345.678/0001-90"}])",
        R"(Resposta inválida do servidor (lista de empresas): falta o campo "nome")" },
    { "branch list", "filiaisusuario", "GET", "lista de filiais", R"([{"cnpj":"12.345.678/0001-90"}])",
        R"(Resposta inválida do servidor (lista de filiais): falta o campo "nome")" },
    { "connect", "conectarfilial", "POST", "conexão com a filial", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (conexão com a filial): falta o campo "token")" },
    { "company data", "empresa/configuracoes", "GET", "dados da empresa", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (dados da empresa): falta o campo "razaosocial")" },
    { "open-count lookup", "somentecontagemaberta=true", "GET", "contagem aberta", R"([{"inesperado":true}])",
        R"(Resposta inválida do servidor (contagem aberta): falta o campo "datahoracontagem")" },
    { "count pages", "retornacontagempordata", "GET", "itens da contagem", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (itens da contagem): falta o campo "itens")" },
    { "item update", "atualizaitemcontagem", "PUT", nullptr, R"([{"inesperado":true}])",
        "Resposta inválida do servidor (atualização do item): era esperado um objeto" },
    { "existence check", "%2019:51:20", "GET", "contagem existente", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (contagem existente): falta o campo "datahoracontagem")" },
    { "opening", "aberturacontagemcabecalho", "POST", "abertura da contagem", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (abertura da contagem): falta o campo "datahoracontagem")" },
    { "new count's first page", "%2023:59:59", "GET", "itens da contagem", R"({"inesperado":true})",
        R"(Resposta inválida do servidor (itens da contagem): falta o campo "itens")" },
    { "balance batch", "atualizasaldocontagem", "PUT", nullptr, R"([{"inesperado":true}])",
        "Resposta inválida do servidor (saldo da contagem): era esperado um objeto" },
    { "finishing", "finalizacontagem", "PUT", nullptr, R"([{"inesperado":true}])",
        "Resposta inválida do servidor (finalização da contagem): era esperado um objeto" },
    { "count list", "somentecontagemaberta=false", "GET", "lista de contagens", R"([{"inesperado":true}])",
        R"(Resposta inválida do servidor (lista de contagens): falta o campo "datahoracontagem")" },
    { "deletion", "aberturacontagem?", "DELETE", nullptr, R"([{"inesperado":true}])", nullptr },
};

// What a cell comes to.
enum TDesfecho {
    Para, // the action stops with a message; the server did nothing
    ParaFeito, // the action stops with a message, though the server did it (the answer broke off)
    Completa, // the action goes through
    CompletaSemFeito, // the program takes the action as done; the server did nothing
    Pendente, // no answer to an item save: stored, kept in the journal, sent once the server is back
};

QJsonObject FalhaJson(TFalha f, const TPedido& p)
{
    QJsonObject j { { "caminho", p.Caminho }, { "metodo", p.Metodo } };
    const auto status = [&](int codigo, const QString& corpo) {
        j.insert("tipo", "status");
        j.insert("status", codigo);
        j.insert("corpo", corpo);
    };
    switch (f) {
    case Recusa400:
        status(400, ErroArray(kU400, QStringLiteral("regra 17")));
        break;
    case Recusa424:
        status(424, ErroArray(kU424, QStringLiteral("dependência")));
        break;
    case Desconhecido409:
        status(409, ErroArray(QStringLiteral("Erro desconhecido!"),
                        QStringLiteral("java.sql.SQLException: org.postgresql.util.PSQLException: ") + kD409));
        break;
    case Renovado401:
    case Abandonado401:
        status(401, ErroArray(QStringLiteral("Token inválido ou expirado"), QStringLiteral("401")));
        break;
    case Erro500:
        status(500, ErroArray(QStringLiteral("Falha interna"), kD500));
        break;
    case Recusada:
        j.insert("tipo", "desliga");
        break;
    case Meia:
        j.insert("tipo", "meia");
        break;
    case NaoJson:
        j.insert("tipo", "naojson");
        break;
    case FormatoErrado:
        status(200, QString::fromUtf8(p.CorpoFormato));
        break;
    case Lenta:
        j.insert("tipo", "atraso");
        j.insert("ms", kAtrasoMs);
        break;
    case Silencio:
    case Cancelada:
        j.insert("tipo", "silencio");
        break;
    case FeitaQueda:
        j.insert("tipo", "feitaqueda");
        break;
    }
    return j;
}

// A write that must not reach the server twice: a connection dropped under it is not sent again.
bool EscritaUnica(const TPedido& p)
{
    const QByteArray m = p.Metodo, c = p.Caminho;
    return (m == "POST" && c != "conectarfilial") || m == "DELETE" || c == "finalizacontagem";
}

// The message of a failed server call, as the user reads it; empty when the call goes through.
QString Mensagem(TFalha f, const TPedido& p)
{
    switch (f) {
    case FeitaQueda:
        // Any other request is sent again on a new connection, and goes through.
        return EscritaUnica(p) ? MsgSemConexao : QString();
    case Recusa400:
        return kU400;
    case Recusa424:
        return kU424;
    case Desconhecido409:
        return kD409;
    case Abandonado401:
        return MsgTokenExpirado;
    case Erro500:
        return MsgErroServidor;
    case Recusada:
    case Meia:
    case Silencio:
    case Cancelada:
        return MsgSemConexao;
    case NaoJson:
        return p.Contexto ? QStringLiteral("Resposta inválida do servidor (%1): não é JSON (%2)")
                                .arg(QString::fromUtf8(p.Contexto), ErroHtml())
                          : QString();
    case FormatoErrado:
        return p.MensagemFormato ? QString::fromUtf8(p.MensagemFormato) : QString();
    case Renovado401:
    case Lenta:
        return {};
    }
    return {};
}

TDesfecho Desfecho(TFalha f, const TPedido& p)
{
    if (QByteArray(p.Caminho) == "atualizaitemcontagem" && (f == Recusada || f == Meia || f == Silencio || f == Cancelada))
        return Pendente;
    if (f == Renovado401 || f == Lenta || (f == FeitaQueda && !EscritaUnica(p)))
        return Completa;
    if (Mensagem(f, p).isEmpty())
        return CompletaSemFeito;
    return f == Meia || f == FeitaQueda ? ParaFeito : Para;
}

// The dialogs a failed call shows, as "kind: text".
QStringList Dialogos(TFalha f, const TPedido& p)
{
    QStringList d;
    if (f == Renovado401 || f == Abandonado401)
        d << QStringLiteral("alerta: ") + MsgTokenExpirado;
    // A sign-in left on purpose was told once, by the alert.
    const QString m = Mensagem(f, p);
    if (!m.isEmpty() && f != Abandonado401)
        d << QStringLiteral("erro: ") + m;
    return d;
}

// The dialogs recorded since position desde, questions left out.
QStringList Registrados(qsizetype desde = 0)
{
    QStringList d;
    const auto& r = SeamDialogos::Registro();
    for (qsizetype i = desde; i < r.size(); ++i) {
        if (r[i].Tipo == TDialogoRegistrado::Alerta)
            d << QStringLiteral("alerta: ") + r[i].Texto;
        else if (r[i].Tipo == TDialogoRegistrado::Erro)
            d << QStringLiteral("erro: ") + r[i].Texto;
    }
    return d;
}

// Whether the failed call has reached the error display since position desde (which shows nothing
// for a sign-in left on purpose).
bool FalhaDesde(qsizetype desde)
{
    const auto& r = SeamDialogos::Registro();
    for (qsizetype i = desde; i < r.size(); ++i)
        if (r[i].Tipo == TDialogoRegistrado::Erro || r[i].Tipo == TDialogoRegistrado::Abandono)
            return true;
    return false;
}

// Acts once a condition holds, from a timer of its own: the program waits inside its modal windows
// (for the user, or for the server), so the test cannot block; and a timer is not run again while its
// own action still waits, so each window gets its own watcher.
// The wait window that offers "Cancelar" now, if one does.
TFrmAguarde* JanelaCancelavel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* j = qobject_cast<TFrmAguarde*>(w); j && j->isVisible() && j->CancelarVisivel() && j->BtnCancelar->isVisible())
            return j;
    return nullptr;
}

class TQuando
{
public:
    TQuando(std::function<bool()> condicao, std::function<void()> acao)
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this, condicao = std::move(condicao), acao = std::move(acao)] {
            if (!condicao())
                return;
            FTimer.stop();
            ++FVezes;
            acao();
        });
        FTimer.start();
    }
    int Vezes() const { return FVezes; }
    void Rearma() { FTimer.start(); }

private:
    QTimer FTimer;
    int FVezes = 0;
};

// The state of the workspace that a failure must leave right.
struct TEstado
{
    TStatusContagem Status;
    int Linhas;
    QString Contagem;
    qint32 Filial;
    QString Token;
    QString Cabecalho;
    bool operator==(const TEstado&) const = default;
};

char* toString(const TEstado& e)
{
    return QTest::toString(QStringLiteral("status %1, %2 rows, count \"%3\", branch %4, token %5, header \"%6\"")
                               .arg(int(e.Status))
                               .arg(e.Linhas)
                               .arg(e.Contagem)
                               .arg(e.Filial)
                               .arg(e.Token.left(8), e.Cabecalho));
}

TEstado Estado()
{
    return { frmPrincipal->StatusContagem(), frmPrincipal->cdsItens->RecordCount(),
        frmPrincipal->lblContagem->isVisible() ? frmPrincipal->lblContagem->text() : QString(),
        frmPrincipal->Filial->codfil(), frmPrincipal->Filial->token(), frmPrincipal->Label6->text() };
}

// The branch the server binds a token to.
int FilialDoToken(const QString& token)
{
    return QJsonDocument::fromJson(MetodoGET(QStringLiteral("empresa/configuracoes/filialconectada"), token).toUtf8())
        .object()
        .value("filial")
        .toInt(-1);
}

QJsonObject ContagemNoServidor(TServidorTeste& s, int filial, const QString& dataHora)
{
    for (const QJsonValue& c : s.Contagens(12345678, filial))
        if (c.toObject().value("datahoracontagem").toString() == dataHora)
            return c.toObject();
    return {};
}

} // namespace

Q_DECLARE_METATYPE(TFalha)
Q_DECLARE_METATYPE(TPedidoId)

class TestMatrizFalhas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void entrada_data();
    void entrada();
    void trocaDeFilial_data();
    void trocaDeFilial();
    void edicaoItem_data();
    void edicaoItem();
    void novaContagem_data();
    void novaContagem();
    void encerramento_data();
    void encerramento();
    void listaContagens_data();
    void listaContagens();

private:
    std::unique_ptr<TServidorTeste> S;
    std::unique_ptr<TQuando> FRenovacao;
    bool FDesligado = false; // the stand-in was made to go away

    void Linhas(std::initializer_list<TPedidoId> pedidos, bool entrada = false);
    void AplicaFalha(TFalha f, const TPedido& p);
    void RetiraFalha();
    void Semeia(int itens, bool aberta);
    void EntraNaFilial1(bool carrega);
    // The sign-in window that a 401 brings up: signed in again, or left with Escape.
    void AtendeRenovacao(TFalha f);
    int PrimeiraLinhaSemGrade(int aPartirDe = 0);
};

void TestMatrizFalhas::initTestCase()
{
    S = std::make_unique<TServidorTeste>(QStringList { "--itens-demo", "10" });
    S->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestMatrizFalhas::cleanupTestCase()
{
    ReiniciaTransporte();
    S.reset();
}

void TestMatrizFalhas::init()
{
    for (const char* nome : { "Usuario", "Senha", "SalvaSenha", "Entrar" })
        AbreRegistro()->remove(nome);
    S->LimpaFalhas();
    S->LimpaRequisicoes();
    TransporteHTTP::TempoLimiteMs = 30 * 60 * 1000;
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
}

void TestMatrizFalhas::cleanup()
{
    FRenovacao.reset();
    DestroiJanelas();
    SeamDialogos::Desativa();
    // The program's connection to the server stays open from one cell to the next, as it would in
    // a run of the program: a new one per cell would be most of the test's time.
    RetiraFalha();
}

void TestMatrizFalhas::Linhas(std::initializer_list<TPedidoId> pedidos, bool entrada)
{
    QTest::addColumn<TPedidoId>("pedido");
    QTest::addColumn<TFalha>("falha");
    for (TPedidoId p : pedidos) {
        for (int f = Recusa400; f <= FeitaQueda; ++f) {
            // The sign-in has no token to renew: a 401 is one more refusal of it.
            if (entrada && f == Abandonado401)
                continue;
            const QByteArray nome = QByteArray(kPedidos[p].Nome) + ", "
                + (entrada && f == Renovado401 ? QByteArray("401") : QByteArray(kNomesFalhas[f]));
            QTest::newRow(nome.constData()) << p << TFalha(f);
        }
    }
}

void TestMatrizFalhas::AplicaFalha(TFalha f, const TPedido& p)
{
    if (f == Silencio)
        TransporteHTTP::TempoLimiteMs = kSilencioMs;
    FDesligado = f == Recusada;
    S->Falha(FalhaJson(f, p));
}

void TestMatrizFalhas::RetiraFalha()
{
    TransporteHTTP::TempoLimiteMs = 30 * 60 * 1000;
    if (!FDesligado) {
        S->LimpaFalhas();
        return;
    }
    // The server went away on purpose: it comes back on the same data.
    FDesligado = false;
    ReiniciaTransporte();
    S->Reinicia();
    S->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestMatrizFalhas::Semeia(int itens, bool aberta)
{
    QJsonObject semente { { "documento", 12345678 }, { "itens", itens }, { "grade", 0.25 }, { "linhas", 2 },
        { "serial", 0 }, { "lote", 0 }, { "semcusto", 0 }, { "inativos", 0 }, { "semente", 5 } };
    if (aberta)
        semente.insert("contagem", QJsonObject { { "filial", 1 }, { "datahora", kDataHora }, { "aberta", true } });
    S->Semeia(semente);
}

void TestMatrizFalhas::EntraNaFilial1(bool carrega)
{
    EntraComoDemo(frmPrincipal);
    frmPrincipal->CarregaDadosEmpresa();
    if (carrega) {
        const QString aberta = frmPrincipal->getContagemAberta();
        QCOMPARE(aberta, kDataHora);
        frmPrincipal->CarregaContagem(aberta);
    }
    frmPrincipal->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmPrincipal));
    S->LimpaRequisicoes();
}

void TestMatrizFalhas::AtendeRenovacao(TFalha f)
{
    FRenovacao = std::make_unique<TQuando>([] { return FrmLogin->isVisible(); },
        [f] {
            FrmLogin->Timer1->stop();
            if (f == Abandonado401) {
                QTest::keyClick(FrmLogin->edt_senha, Qt::Key_Escape);
                return;
            }
            FrmLogin->edt_usuario->setText("demo");
            FrmLogin->edt_senha->setText("demo");
            QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
        });
}

int TestMatrizFalhas::PrimeiraLinhaSemGrade(int aPartirDe)
{
    TMemTable* t = frmPrincipal->cdsItens;
    for (int i = aPartirDe; i < t->RecordCount() - 1; ++i)
        if (!t->FieldByName("obrigagrade")->ValueAt(t->RowAt(i)).toBool())
            return i;
    return -1;
}

// --- sign-in at start-up --------------------------------------------------------------------------

void TestMatrizFalhas::entrada_data()
{
    Linhas({ Entrada }, true);
}

void TestMatrizFalhas::entrada()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItens, true);

    // The sign-in shows the server's own words: the developer's message of an error array, as sent.
    QString esperada;
    switch (falha) {
    case Recusa400:
        esperada = QStringLiteral("regra 17");
        break;
    case Recusa424:
        esperada = QStringLiteral("dependência");
        break;
    case Desconhecido409:
        esperada = QStringLiteral("java.sql.SQLException: org.postgresql.util.PSQLException: ") + kD409;
        break;
    case Renovado401:
        esperada = QStringLiteral("401");
        break;
    case Erro500:
        esperada = kD500;
        break;
    case Recusada:
    case Meia:
    case Silencio:
    case FeitaQueda:
        esperada = QStringLiteral("Sem Conexão com o Servidor!");
        break;
    case NaoJson:
    case FormatoErrado:
        esperada = MsgRespostaLoginInvalida;
        break;
    default:
        break;
    }

    QString situacao, token;
    QColor cor;
    bool aberta = false;
    QStringList dialogos, salvo;
    TQuando login([] { return FrmLogin->isVisible(); },
        [&] {
            FrmLogin->Timer1->stop();
            FrmLogin->edt_usuario->setText("demo");
            FrmLogin->edt_senha->setText("demo");
            AplicaFalha(falha, p);
            QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
            situacao = FrmLogin->LbAcessoUsuario->text();
            cor = FrmLogin->LbAcessoUsuario->palette().color(QPalette::WindowText);
            aberta = FrmLogin->isVisible();
            token = frmPrincipal->Filial->token();
            dialogos = Registrados();
            for (const char* nome : { "Usuario", "Senha", "SalvaSenha", "Entrar" })
                salvo << AbreRegistro()->value(nome, "<ausente>").toString();
            RetiraFalha();
            // Once the failure is gone, the same button signs in.
            if (FrmLogin->isVisible())
                QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
        });
    frmPrincipal->MostraInicial();
    QCOMPARE(login.Vezes(), 1);

    if (esperada.isEmpty()) {
        QVERIFY(!aberta);
        QVERIFY2(dialogos.isEmpty(), qPrintable(dialogos.join(" | ")));
    } else {
        QCOMPARE(situacao, esperada);
        QCOMPARE(cor, TFrmLogin::CorFalha());
        QVERIFY(aberta);
        QVERIFY(token.isEmpty());
        QCOMPARE(salvo, QStringList({ "<ausente>", "<ausente>", "<ausente>", "<ausente>" }));
        // An answer that cannot be read is also reported in the error display.
        const QStringList esperados = falha == NaoJson || falha == FormatoErrado
            ? QStringList { QStringLiteral("erro: ") + MsgRespostaLoginInvalida }
            : QStringList {};
        QCOMPARE(dialogos, esperados);
    }
    // Signed in, and the branch's open count is in the workspace.
    QVERIFY(!FrmLogin->isVisible());
    QVERIFY(!AplicacaoTerminando());
    QVERIFY(frmPrincipal->isVisible());
    QCOMPARE(frmPrincipal->Filial->login(), QString("DEMO"));
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), kItens);
    QCOMPARE(frmPrincipal->lblContagem->text(), QString("05/03/2024"));
    QCOMPARE(FilialDoToken(frmPrincipal->Filial->token()), frmPrincipal->Filial->codfil());
    QCOMPARE(Registrados(), dialogos);
}

// --- branch switch: company list, branch list, connect, then the reload ---------------------------

void TestMatrizFalhas::trocaDeFilial_data()
{
    Linhas({ Empresas, Filiais, Conecta, DadosEmpresa, ContagemAberta, Paginas });
}

void TestMatrizFalhas::trocaDeFilial()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItens, true);
    // Branch 2 holds an open count of its own.
    {
        const QString token = QJsonDocument::fromJson(MetodoPOST("tokens/autenticacao", QString(),
                                                          R"({"login":"demo","password":"demo"})")
                                                          .toUtf8())
                                  .object()
                                  .value("token")
                                  .toString();
        const QString token2 = LeTokenFilial(
            MetodoPOST("tokens/conectarfilial", token, R"({"tipoempresa":1,"empresa":12345678,"codigo":2})").toUtf8());
        MetodoPOST("produtos/aberturacontagemcabecalho", token2,
            QStringLiteral(R"({"datahoracontagem":"%1", "utilizadataabertura": true, "contagemaberta": true, )"
                           R"("complemento": "Filial 2", "origemdocusto":0, "somenteitensativos":-1})")
                .arg(kDataFilial2));
    }
    EntraNaFilial1(true);
    const int itensFilial2 = ContagemNoServidor(*S, 2, kDataFilial2).value("quantidadeitens").toInt();
    QVERIFY(itensFilial2 > 0);
    const TEstado antes = Estado();

    // Picks branch 2 in the real window and connects; closes the window if that did not close it.
    qsizetype desde = 0;
    TQuando janela(
        [&] {
            return FrmTrocarFilial->isVisible() && !FrmLogin->isVisible()
                && (FrmTrocarFilial->ComboBoxFilial->count() == 3 || FalhaDesde(desde));
        },
        [&] {
            if (FrmTrocarFilial->ComboBoxFilial->count() == 3) {
                FrmTrocarFilial->ComboBoxFilial->setCurrentIndex(1);
                QTest::mouseClick(FrmTrocarFilial->PNGButton5, Qt::LeftButton);
            }
            if (FrmTrocarFilial->isVisible())
                QTest::mouseClick(FrmTrocarFilial->PNGButton2, Qt::LeftButton);
        });
    AtendeRenovacao(falha);
    AplicaFalha(falha, p);
    QTest::mouseClick(frmPrincipal->PNGButton4, Qt::LeftButton);
    RetiraFalha();
    QCOMPARE(janela.Vezes(), 1);
    QStringList dialogos = Dialogos(falha, p);
    // With the server gone, the reload that follows the closed window cannot reach it either.
    if (falha == Recusada && pedido < DadosEmpresa)
        dialogos << QStringLiteral("erro: ") + MsgSemConexao;
    QCOMPARE(Registrados(), dialogos);
    const TEstado depois = Estado();
    // Whatever happened, the token, the header and the count shown speak of the same branch.
    QCOMPARE(FilialDoToken(depois.Token), depois.Filial);
    if (depois.Status == stAberta) {
        const QString contagem = depois.Filial == 1 ? kDataHora : kDataFilial2;
        QCOMPARE(depois.Contagem, contagem.left(10));
        QCOMPARE(depois.Linhas, ContagemNoServidor(*S, depois.Filial, contagem).value("quantidadeitens").toInt());
    }

    const TEstado naFilial2 { stAberta, itensFilial2, QStringLiteral("06/03/2024"), 2, depois.Token,
        QStringLiteral("LOJA EXEMPLO COMERCIO DE ROUPAS LTDA") };
    switch (Desfecho(falha, p)) {
    case Pendente: // only an item save
    case Completa:
        if (falha == Renovado401 && pedido == DadosEmpresa) {
            // The new sign-in came before the new branch's data was read: the workspace stays on
            // the branch it showed, with its count.
            QCOMPARE(depois, (TEstado { antes.Status, antes.Linhas, antes.Contagem, 1, depois.Token, antes.Cabecalho }));
        } else {
            QCOMPARE(depois, naFilial2);
        }
        break;
    case Para:
    case ParaFeito:
        if (pedido <= DadosEmpresa) {
            // Nothing changed: the count of branch 1 is still there, under its own token.
            QCOMPARE(depois, antes);
        } else {
            // On branch 2 with its data read, but without its count: no count is shown.
            QCOMPARE(depois.Filial, 2);
            QCOMPARE(depois.Status, stNone);
            QCOMPARE(depois.Linhas, 0);
            QVERIFY(!frmPrincipal->pnlEncerra->isVisible());
        }
        break;
    case CompletaSemFeito:
        QFAIL("every answer of a branch switch is read");
    }

    // Once the failure is gone, the same switch goes through.
    SeamDialogos::LimpaRegistro();
    if (depois.Filial != 2 || depois.Status != stAberta) {
        desde = 0;
        janela.Rearma();
        QTest::mouseClick(frmPrincipal->PNGButton4, Qt::LeftButton);
        QCOMPARE(janela.Vezes(), 2);
        QVERIFY2(Registrados().isEmpty(), qPrintable(Registrados().join(" | ")));
    }
    const TEstado fim = Estado();
    QCOMPARE(fim, (TEstado { naFilial2.Status, naFilial2.Linhas, naFilial2.Contagem, 2, fim.Token, naFilial2.Cabecalho }));
    QCOMPARE(FilialDoToken(fim.Token), 2);
}

// --- typing a quantity: the item update ------------------------------------------------------------

void TestMatrizFalhas::edicaoItem_data()
{
    Linhas({ Item });
    QTest::newRow("item update, wait cancelled by the user") << Item << Cancelada;
}

void TestMatrizFalhas::edicaoItem()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItens, true);
    EntraNaFilial1(true);
    TMemTable* itens = frmPrincipal->cdsItens;
    const int linha = PrimeiraLinhaSemGrade();
    QVERIFY(linha >= 0);
    itens->SetRecNo(linha + 1);
    const qint64 codigo = itens->FieldByName("codigo")->AsInteger();
    const auto noServidor = [&] {
        const QJsonArray c = S->Contagens(12345678, 1, codigo);
        return c[0]["itens"][0]["variacao"][0]["quantidade"].toDouble(-1);
    };
    QCOMPARE(noServidor(), 0.0);

    AtendeRenovacao(falha);
    AplicaFalha(falha, p);
    // The user cancels the wait as soon as the wait window offers it.
    std::unique_ptr<TQuando> cancela;
    if (falha == Cancelada)
        cancela = std::make_unique<TQuando>([] { return JanelaCancelavel() != nullptr; },
            [] { QTest::mouseClick(JanelaCancelavel()->BtnCancelar, Qt::LeftButton); });
    const int coluna = frmPrincipal->dsItens->ColumnOfField("quantidade");
    QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, linha, coluna, "7"));
    QElapsedTimer relogio;
    relogio.start();
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down); // leaving the row saves it
    const TDesfecho desfecho = Desfecho(falha, p);
    if (desfecho != Pendente)
        RetiraFalha();
    // The grid reports a failed save once the key has been handled.
    QTRY_COMPARE_WITH_TIMEOUT(Registrados(), Dialogos(falha, p), 5000);
    if (falha == Lenta)
        QVERIFY(relogio.elapsed() >= kAtrasoMs);
    if (cancela)
        QCOMPARE(cancela->Vezes(), 1);

    if (desfecho == Pendente) {
        // Stored and marked, and counting goes on: a second item typed while the server is still
        // away waits behind the first, without a request and without a second message.
        QCOMPARE(itens->State(), TTableState::Browse);
        QCOMPARE(frmPrincipal->MarcaDoItem(codigo), TfrmPrincipal::TMarcaItem::Pendente);
        const int outra = PrimeiraLinhaSemGrade(linha + 1);
        QVERIFY(outra >= 0);
        const qint64 codigoOutra = itens->FieldByName("codigo")->IntegerAt(itens->RowAt(outra));
        // (A server that went away keeps no record meanwhile.)
        const qsizetype antes = falha == Recusada ? 0 : S->Requisicoes(QStringLiteral("atualizaitemcontagem")).size();
        QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, outra, coluna, "4"));
        QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
        QCOMPARE(itens->State(), TTableState::Browse);
        QCOMPARE(frmPrincipal->MarcaDoItem(codigoOutra), TfrmPrincipal::TMarcaItem::Pendente);
        QCOMPARE(frmPrincipal->lblPendentes->text(), QStringLiteral("Sem conexão: 2 itens aguardando envio"));
        QVERIFY(frmPrincipal->lblPendentes->isVisible());
        if (falha != Recusada)
            QCOMPARE(S->Requisicoes(QStringLiteral("atualizaitemcontagem")).size(), antes);
        QCOMPARE(Registrados(), Dialogos(falha, p));
        // The server comes back: both reach it by themselves, in the order typed, each once.
        RetiraFalha();
        S->LimpaRequisicoes();
        QTRY_COMPARE_WITH_TIMEOUT(frmPrincipal->ItensPendentes(), 0, 15000);
        QVERIFY(!frmPrincipal->lblPendentes->isVisible());
        QCOMPARE(noServidor(), 7.0);
        const QJsonArray outraNoServidor = S->Contagens(12345678, 1, codigoOutra);
        QCOMPARE(outraNoServidor[0]["itens"][0]["variacao"][0]["quantidade"].toDouble(-1), 4.0);
        QTest::qWait(300);
        const auto enviados = S->Requisicoes(QStringLiteral("atualizaitemcontagem"));
        QCOMPARE(enviados.size(), 2);
        QVERIFY(enviados[0].Corpo.contains(QByteArray(QByteArray("\"codigo\": ") + QByteArray::number(codigo) + ',')));
        QVERIFY(enviados[1].Corpo.contains(QByteArray(QByteArray("\"codigo\": ") + QByteArray::number(codigoOutra) + ',')));
        QCOMPARE(Registrados(), Dialogos(falha, p));
    } else if (desfecho == Para || desfecho == ParaFeito) {
        // The row stays in editing with what was typed, on the same row, not stored.
        QCOMPARE(itens->State(), TTableState::Edit);
        QCOMPARE(itens->RecNo(), linha + 1);
        QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 7.0);
        QTRY_COMPARE(frmPrincipal->DBGrid1->currentIndex().row(), linha);
        QCOMPARE(noServidor(), desfecho == ParaFeito ? 7.0 : 0.0);
        // Leaving the row again, once the failure is gone, saves it.
        SeamDialogos::LimpaRegistro();
        QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
        QVERIFY2(Registrados().isEmpty(), qPrintable(Registrados().join(" | ")));
    }
    QCOMPARE(itens->State(), TTableState::Browse);
    QVERIFY(itens->Locate("codigo", codigo));
    QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 7.0);
    // An answer the program does not read is taken as the server's yes.
    QCOMPARE(noServidor(), desfecho == CompletaSemFeito ? 0.0 : 7.0);
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(FilialDoToken(frmPrincipal->Filial->token()), 1);
    QCOMPARE(frmPrincipal->ItensPendentes(), 0);
}

// --- a new count: the existence check and the opening -------------------------------------------

void TestMatrizFalhas::novaContagem_data()
{
    Linhas({ Existencia, Abertura, PaginasNova });
}

void TestMatrizFalhas::novaContagem()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItens, false);
    EntraNaFilial1(false);
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
    const QString dataHora = QStringLiteral("07/03/2024 23:59:59");

    bool abertaAposFalha = false;
    QStringList dialogos;
    AtendeRenovacao(falha);
    TQuando janela([] { return frmNovaContagem->isVisible(); },
        [&] {
            frmNovaContagem->dtpDataLancamento->setDate(kDataNova);
            AplicaFalha(falha, p);
            QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
            abertaAposFalha = frmNovaContagem->isVisible();
            dialogos = Registrados();
            RetiraFalha();
            if (frmNovaContagem->isVisible())
                frmNovaContagem->close();
        });
    QTest::mouseClick(frmPrincipal->PNGNovaContagem, Qt::LeftButton);
    QCOMPARE(janela.Vezes(), 1);

    // After the failure the workspace shows what the server holds.
    const bool noServidor = !ContagemNoServidor(*S, 1, dataHora).isEmpty();
    const TDesfecho desfecho = Desfecho(falha, p);
    const bool falhou = desfecho == Para || desfecho == ParaFeito;
    QStringList esperados = Dialogos(falha, p);
    if (pedido == PaginasNova && falhou && falha != Abandonado401)
        esperados.last() += QStringLiteral("\n\nA contagem de 07/03/2024 foi aberta no servidor, mas seus itens não "
                                           "puderam ser carregados. Clique em \"Nova\" para carregá-la.");
    // An opening done on the server whose answer was lost: the server is asked, and the count loaded.
    const bool conferida = pedido == Abertura && falhou && noServidor;
    if (conferida)
        esperados << QStringLiteral("alerta: A contagem de 07/03/2024 está aberta no servidor e foi carregada.");
    QCOMPARE(dialogos, esperados);
    QCOMPARE(noServidor, !falhou || pedido == PaginasNova || (pedido == Abertura && desfecho == ParaFeito));
    if (!falhou || conferida) {
        QVERIFY(!abertaAposFalha);
        QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    } else {
        // Nothing open on screen; the window stays for another try unless the count was opened.
        QCOMPARE(abertaAposFalha, pedido != PaginasNova);
        QCOMPARE(frmPrincipal->StatusContagem(), stNone);
        QCOMPARE(frmPrincipal->cdsItens->RecordCount(), 0);
        // Opened there, or unknown (the server could not be asked): the next "Nova" asks first.
        if (pedido == PaginasNova)
            QVERIFY(frmPrincipal->ContagemPendente());

        // The next "Nova" reaches the count without a restart: it opens it, or loads the one opened.
        SeamDialogos::LimpaRegistro();
        TQuando outra([] { return frmNovaContagem->isVisible(); },
            [] {
                frmNovaContagem->dtpDataLancamento->setDate(kDataNova);
                QTest::mouseClick(frmNovaContagem->PNGIniciar, Qt::LeftButton);
                if (frmNovaContagem->isVisible())
                    frmNovaContagem->close();
            });
        QTest::mouseClick(frmPrincipal->PNGNovaContagem, Qt::LeftButton);
        QCOMPARE(outra.Vezes(), pedido == PaginasNova ? 0 : 1);
        QCOMPARE(Registrados(), pedido == PaginasNova
                ? QStringList { QStringLiteral("alerta: A contagem de 07/03/2024 está aberta nesta filial e foi carregada.") }
                : QStringList {});
    }
    const QJsonObject guardada = ContagemNoServidor(*S, 1, dataHora);
    QVERIFY(guardada.value("aberta").toBool());
    QCOMPARE(S->Contagens(12345678, 1).size(), 1);
    QCOMPARE(frmPrincipal->StatusContagem(), stAberta);
    QCOMPARE(frmPrincipal->cdsItens->RecordCount(), guardada.value("quantidadeitens").toInt());
    QCOMPARE(frmPrincipal->lblContagem->text(), QString("07/03/2024"));
    QCOMPARE(FilialDoToken(frmPrincipal->Filial->token()), 1);
}

// --- closing: the balance batches and the finishing ----------------------------------------------

void TestMatrizFalhas::encerramento_data()
{
    Linhas({ Lotes, Finaliza });
}

void TestMatrizFalhas::encerramento()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItensEncerramento, true);
    EntraNaFilial1(true);
    TMemTable* itens = frmPrincipal->cdsItens;
    // Quantities typed in the grid, one in each batch.
    const int primeira = PrimeiraLinhaSemGrade();
    const int segunda = PrimeiraLinhaSemGrade(50);
    QVERIFY(primeira >= 0 && segunda >= 0);
    const int coluna = frmPrincipal->dsItens->ColumnOfField("quantidade");
    QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, primeira, coluna, "7"));
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    QVERIFY(DigitaNaGrade(frmPrincipal->DBGrid1, segunda, coluna, "3"));
    QTest::keyClick(frmPrincipal->DBGrid1, Qt::Key_Down);
    QVERIFY2(Registrados().isEmpty(), qPrintable(Registrados().join(" | ")));
    QHash<qint64, double> saldos;
    for (int i = 0; i < itens->RecordCount(); ++i) {
        const int r = itens->RowAt(i);
        saldos.insert(itens->FieldByName("codigo")->IntegerAt(r), itens->FieldByName("quantidade")->FloatAt(r));
    }
    QCOMPARE(saldos.value(itens->FieldByName("codigo")->IntegerAt(itens->RowAt(primeira))), 7.0);
    const auto conferido = [&](const QJsonObject& contagem) {
        QStringList errados;
        for (const QJsonValue& v : contagem.value("itens").toArray()) {
            const QJsonObject item = v.toObject();
            const qint64 codigo = item.value("codigo").toInteger();
            if (item.value("saldo").toDouble(-1) != saldos.value(codigo))
                errados << QString::number(codigo);
        }
        return errados;
    };
    const TEstado antes = Estado();

    AtendeRenovacao(falha);
    // A batch fails at the second one, after the first was stored.
    if (pedido == Lotes)
        S->Falha({ { "tipo", "atraso" }, { "ms", 0 }, { "caminho", p.Caminho } });
    AplicaFalha(falha, p);
    SeamDialogos::EnfileiraResposta(true);
    QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
    RetiraFalha();

    const TDesfecho desfecho = Desfecho(falha, p);
    const QJsonObject guardada = ContagemNoServidor(*S, 1, kDataHora);
    // A finish done on the server whose answer was lost: the server is asked, and the count shown
    // closed, as it is there.
    if (desfecho == ParaFeito && pedido == Finaliza) {
        QCOMPARE(Registrados(), Dialogos(falha, p) << QStringLiteral("alerta: A contagem de 05/03/2024 está encerrada no servidor."));
        QVERIFY(!guardada.value("aberta").toBool());
        QCOMPARE(conferido(guardada), QStringList());
        QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
        QCOMPARE(itens->RecordCount(), 0);
        QVERIFY(frmPrincipal->pnlNova->isVisible() && !frmPrincipal->pnlEncerra->isVisible());
        return;
    }
    QCOMPARE(Registrados(), Dialogos(falha, p));
    if (desfecho == Para || desfecho == ParaFeito) {
        // Still open here and there, with every row and what was typed, and "Encerra" offered again.
        QCOMPARE(Estado(), antes);
        QVERIFY(frmPrincipal->pnlEncerra->isVisible());
        QVERIFY(itens->Locate("codigo", saldos.key(7.0)));
        QCOMPARE(itens->FieldByName("quantidade")->AsFloat(), 7.0);
        QVERIFY(guardada.value("aberta").toBool());
        // Pressing "Encerra" again, once the failure is gone, closes it.
        SeamDialogos::LimpaRegistro();
        SeamDialogos::EnfileiraResposta(true);
        QTest::mouseClick(frmPrincipal->pngEncerra, Qt::LeftButton);
        QVERIFY2(Registrados().isEmpty(), qPrintable(Registrados().join(" | ")));
    }
    QCOMPARE(frmPrincipal->StatusContagem(), stEncerrada);
    QCOMPARE(itens->RecordCount(), 0);
    QVERIFY(frmPrincipal->pnlNova->isVisible() && !frmPrincipal->pnlEncerra->isVisible());
    const QJsonObject fechada = ContagemNoServidor(*S, 1, kDataHora);
    if (desfecho == CompletaSemFeito) {
        // A success answer that is not JSON is taken as the server's yes (its answer is not read):
        // what that request carried never reached the server.
        if (pedido == Finaliza) {
            QVERIFY(fechada.value("aberta").toBool());
            QCOMPARE(conferido(fechada), QStringList());
        } else {
            QVERIFY(!fechada.value("aberta").toBool());
            QCOMPARE(conferido(fechada).size(), kItensEncerramento - 49);
        }
        return;
    }
    QVERIFY(!fechada.value("aberta").toBool());
    QCOMPARE(conferido(fechada), QStringList());
}

// --- the list of counts and the deletion ----------------------------------------------------------

void TestMatrizFalhas::listaContagens_data()
{
    Linhas({ Lista, Exclusao });
}

void TestMatrizFalhas::listaContagens()
{
    QFETCH(TPedidoId, pedido);
    QFETCH(TFalha, falha);
    const TPedido& p = kPedidos[pedido];
    Semeia(kItens, true);
    // The count is closed, so that the workspace offers the list.
    {
        EntraComoDemo(frmPrincipal);
        MetodoPUT("produtos/finalizacontagem", frmPrincipal->Filial->token(),
            QStringLiteral(R"({  "datahoracontagem": "%1", "utilizadataabertura": true,  "contagemaberta":  0} )")
                .arg(kDataHora));
    }
    EntraNaFilial1(false);
    QVERIFY(frmPrincipal->PNGLista->isVisible());
    const auto existe = [&] { return !ContagemNoServidor(*S, 1, kDataHora).isEmpty(); };

    int linhasAposFalha = -1, linhasAposRetentar = -1;
    QStringList dialogos, dialogosRetentar;
    bool existeAposFalha = false;
    qsizetype desde = 0;
    AtendeRenovacao(falha);
    const auto rows = [] { return frmListaContagens->DataSource1->rowCount(); };
    TQuando janela(
        [&] {
            return frmListaContagens->isVisible() && !FrmLogin->isVisible() && (rows() == 1 || FalhaDesde(desde));
        },
        [&] {
            if (pedido == Exclusao) {
                frmListaContagens->DBGrid1->setCurrentIndex(frmListaContagens->DataSource1->index(0, 0));
                AplicaFalha(falha, p);
                SeamDialogos::EnfileiraResposta(true); // "Excluir a contagem de ...?"
                frmListaContagens->Excluircontagem1->trigger();
            }
            dialogos = Registrados();
            linhasAposFalha = rows();
            RetiraFalha();
            existeAposFalha = existe();
            SeamDialogos::LimpaRegistro();
            if (pedido == Exclusao && rows() == 1) {
                SeamDialogos::EnfileiraResposta(true);
                frmListaContagens->Excluircontagem1->trigger();
            }
            dialogosRetentar = Registrados();
            linhasAposRetentar = rows();
            QTest::mouseClick(frmListaContagens->PNGSalvar, Qt::LeftButton);
        });
    if (pedido == Lista)
        AplicaFalha(falha, p);
    QTest::mouseClick(frmPrincipal->PNGLista, Qt::LeftButton);
    QCOMPARE(janela.Vezes(), 1);
    QVERIFY(!frmListaContagens->isVisible());
    const TDesfecho desfecho = Desfecho(falha, p);
    // A deletion done on the server whose answer was lost: the list is read again and the row goes.
    QCOMPARE(dialogos, pedido == Exclusao && desfecho == ParaFeito
            ? Dialogos(falha, p) << QStringLiteral("alerta: A contagem de 05/03/2024 14:30:00 foi excluída no servidor.")
            : Dialogos(falha, p));

    if (pedido == Lista) {
        // A list that failed shows no rows rather than old ones; shown again, it has them.
        QCOMPARE(linhasAposFalha, desfecho == Completa ? 1 : 0);
        QVERIFY(dialogosRetentar.isEmpty());
        if (desfecho != Completa) {
            desde = 0;
            SeamDialogos::LimpaRegistro();
            janela.Rearma();
            QTest::mouseClick(frmPrincipal->PNGLista, Qt::LeftButton);
            QCOMPARE(janela.Vezes(), 2);
            QCOMPARE(linhasAposFalha, 1);
            QVERIFY(dialogos.isEmpty());
        }
        QVERIFY(existe());
    } else {
        // The list shows what the server holds; a count still there stays, and deleting it again works.
        QCOMPARE(linhasAposFalha, desfecho == Para ? 1 : 0);
        QCOMPARE(existeAposFalha, desfecho == Para || desfecho == CompletaSemFeito);
        QCOMPARE(linhasAposRetentar, 0);
        QCOMPARE(dialogosRetentar, QStringList());
        // An answer the program does not read is taken as the server's yes.
        QCOMPARE(existe(), desfecho == CompletaSemFeito);
    }
    QCOMPARE(frmPrincipal->StatusContagem(), stNone);
}

ZELVO_TEST_MAIN(TestMatrizFalhas)
#include "test_MatrizFalhas.moc"
