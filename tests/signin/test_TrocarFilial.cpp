// labels: gui
// Choice of company and branch: the lines, the kind and number read back from a line, the key of the
// connected company, the connect body and the answers (no window); then the window against the
// back-office stand-in.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UErros.h"
#include "common/UDialogos.h"
#include "common/URegional.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"
#include "signin/UServidor.h"
#include "signin/UTrocarFilial.h"
#include "support/TestServidor.h"
#include "ui/UBotaoImagem.h"
#include "support/TestAmbiente.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <utility>
#include <memory>

namespace {

// Parses the bytes as JSON and returns the top-level object. Text that is not JSON, or JSON whose
// top level is not an object, gives an empty QJsonObject rather than an error.
QJsonObject Objeto(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// These are the exact texts expected for the first company line and for the branch whose "codigo"
// is 2. The window tests compare combo texts against them, so they must match what LinhaEmpresa
// and LinhaFilial build from the server's data.
const QString LinhaLoja = QStringLiteral("12.345.678/0001-90 - LOJA EXEMPLO LTDA");
const QString LinhaCentro = QStringLiteral("12.345.678/0002-71 - FILIAL CENTRO");

} // namespace

// The first five test pairs call the free functions behind the branch-choice window directly, with
// no window involved. The rest open FrmTrocarFilial through Mostra against the shared Servidor,
// then check the requests it sent, the combo contents, the recorded dialogs and the token left in
// frmPrincipal->Filial.
class TestTrocarFilial : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test. It creates the server, points the client at it, and then resets
    // the transport, so no connection made before the client was configured is reused.
    void initTestCase();
    // Runs once, after all tests. The transport is reset before the server is destroyed.
    void cleanupTestCase();
    // Runs after every test function and every data row. It undoes the regional format that chave
    // sets, destroys the windows only if a window test created them, and switches the dialog seam
    // off again.
    void cleanup();

    void linhas_data();
    void linhas();
    void empresaDaLinha_data();
    void empresaDaLinha();
    void chave_data();
    void chave();
    void corpoConectar_data();
    void corpoConectar();
    void respostasInvalidas_data();
    void respostasInvalidas();

    void preselection_data();
    void preselection();
    void preselectionByBranchNumber_data();
    void preselectionByBranchNumber();
    void branchListFollowsCompany();
    void connectReplacesToken();
    void closesWithoutConnecting_data();
    void closesWithoutConnecting();
    void connectRefused_data();
    void connectRefused();
    void unusableList_data();
    void unusableList();

private:
    // One server serves every test, and the users created on it persist between tests. Its request
    // log keeps growing until LimpaRequisicoes is called.
    std::unique_ptr<TServidorTeste> Servidor;
    // Set by each Mostra call. Tests compare the branch's token against it to tell whether the
    // connect step replaced the token.
    QString TokenInicial;
    // The requests received whose target contains trecho, as "METHOD target".
    QStringList Pedidos(const QString& trecho = QString());
    // Logs in as usuario, sets the company kind, company number and branch number that the window
    // reads, and shows the window. Only the requests made from the moment of showing are kept in
    // the log.
    void Mostra(qint32 tdoemp, qint32 codemp, qint32 codfil, const QString& usuario = QStringLiteral("demo"));
};

void TestTrocarFilial::initTestCase()
{
    Servidor = std::make_unique<TServidorTeste>();
    Servidor->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestTrocarFilial::cleanupTestCase()
{
    // The transport's connections go while the application still runs.
    ReiniciaTransporte();
    Servidor.reset();
}

void TestTrocarFilial::cleanup()
{
    RestauraFormatoRegional();
    if (frmPrincipal)
        DestroiJanelas();
    SeamDialogos::Desativa();
}

// An empty trecho matches every request, because QString::contains returns true for an empty
// string. So Pedidos() with no argument lists the whole log in arrival order.
QStringList TestTrocarFilial::Pedidos(const QString& trecho)
{
    QStringList lista;
    for (const auto& r : Servidor->Requisicoes()) {
        if (r.Alvo.contains(trecho))
            lista << r.Metodo + u' ' + r.Alvo;
    }
    return lista;
}

void TestTrocarFilial::Mostra(qint32 tdoemp, qint32 codemp, qint32 codfil, const QString& usuario)
{
    // Dialogs go through the seam from here on, so tests can read them from SeamDialogos::Registro
    // instead of blocking on a modal box.
    ReiniciaTerminoAplicacao();
    SeamDialogos::Ativa();
    CriaJanelas();
    TEfetuaLogin login;
    // The user name is used as both login and password. Only the "token" field of the login answer
    // is kept.
    TokenInicial = login.EfetuaLogin(usuario, usuario).value("token").toString();
    TFilial& f = *frmPrincipal->Filial;
    f.Settoken(TokenInicial);
    f.Setlogin("DEMO");
    f.Settdoemp(tdoemp);
    f.Setcodemp(codemp);
    f.Setfilial(codfil);
    // The log is cleared after the login request and before show. Because showing the window
    // triggers the list loads, Pedidos() afterwards holds only the window's own requests.
    Servidor->LimpaRequisicoes();
    FrmTrocarFilial->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmTrocarFilial));
}

// Each row gives a company object and a branch object as JSON text, with the line each one should
// produce. A line is the document, " - " and the name.
void TestTrocarFilial::linhas_data()
{
    QTest::addColumn<QByteArray>("empresa");
    QTest::addColumn<QString>("linhaEmpresa");
    QTest::addColumn<QByteArray>("filial");
    QTest::addColumn<QString>("linhaFilial");
    QTest::newRow("plain") << QByteArray(R"({"cnpjcpf":"12.345.678/0001-90","nome":"LOJA EXEMPLO LTDA","documento":1})")
                           << "12.345.678/0001-90 - LOJA EXEMPLO LTDA"
                           << QByteArray(R"({"cnpj":"12.345.678/0002-71","nome":"FILIAL CENTRO","codigo":2})")
                           << "12.345.678/0002-71 - FILIAL CENTRO";
    // A company's texts are trimmed, a branch's are kept as received.
    QTest::newRow("blanks") << QByteArray(R"({"cnpjcpf":"  123.456.789-01 ","nome":" JOSÉ DA SILVA  "})")
                            << "123.456.789-01 - JOSÉ DA SILVA"
                            << QByteArray(R"({"cnpj":" 123.456.789-01","nome":"JOSÉ DA SILVA "})")
                            << " 123.456.789-01 - JOSÉ DA SILVA ";
    // Empty texts are not left out, so both lines still consist of the bare separator.
    QTest::newRow("empty texts") << QByteArray(R"({"cnpjcpf":"","nome":""})") << " - "
                                 << QByteArray(R"({"cnpj":"","nome":""})") << " - ";
}

// Tests LinhaEmpresa and LinhaFilial on their own, with no window.
void TestTrocarFilial::linhas()
{
    QFETCH(QByteArray, empresa);
    QFETCH(QString, linhaEmpresa);
    QFETCH(QByteArray, filial);
    QFETCH(QString, linhaFilial);
    QCOMPARE(LinhaEmpresa(Objeto(empresa)), linhaEmpresa);
    QCOMPARE(LinhaFilial(Objeto(filial)), linhaFilial);
}

// In these rows the kind is 2 only when the first "-" is the 13th character, counting from 1; any
// other place, or no "-" at all, gives 1. The number is read from the first 10 characters for kind
// 1 and the first 11 for kind 2, with the dots removed. A value that is not a number, or that does
// not fit in 32 bits, reads as 0.
void TestTrocarFilial::empresaDaLinha_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("caminho");
    // "12.345.678/0001-90" has its first "-" as the 15th character, so the kind is 1. Its first 10
    // characters, "12.345.678", give 12345678.
    QTest::newRow("CNPJ: first '-' at 16") << "12.345.678/0001-90 - LOJA X" << 1 << "empresa/filiaisusuario/1/12345678";
    QTest::newRow("CPF: first '-' at 13") << "123.456.789 - JOSÉ DA SILVA" << 2 << "empresa/filiaisusuario/2/123456789";
    QTest::newRow("leading zeros dropped") << "01.234.567/0001-00 - LOJA Z" << 1 << "empresa/filiaisusuario/1/1234567";
    QTest::newRow("CPF with leading zeros") << "012.345.678 - ANA" << 2 << "empresa/filiaisusuario/2/12345678";
    // The 11 characters "ABC.DEF.GHI" are not a number, so the kind is 2 but the number is 0.
    QTest::newRow("'-' at 13 whatever comes before") << "ABC.DEF.GHI - X" << 2 << "empresa/filiaisusuario/2/0";
    // Only the place of the first "-" tells the kind: a CPF written with its check digits has it at 12.
    QTest::newRow("'-' at 12") << "123.456.789-01 - JOSÉ" << 1 << "empresa/filiaisusuario/1/12345678";
    // With no "-" the kind is 1. Since the text has just 10 characters, all of them are read.
    QTest::newRow("no '-'") << "12.345.678" << 1 << "empresa/filiaisusuario/1/12345678";
    QTest::newRow("empty text") << "" << 1 << "empresa/filiaisusuario/1/0";
    // Typing: the request follows whatever the first characters are so far.
    QTest::newRow("typed: partial number") << "12.3" << 1 << "empresa/filiaisusuario/1/123";
    QTest::newRow("typed: name") << "LOJA" << 1 << "empresa/filiaisusuario/1/0";
    // The 10 characters "9999999999" exceed 2147483647, so the result is 0 and does not wrap
    // around.
    QTest::newRow("too big for 32 bits") << "9999999999 - X" << 1 << "empresa/filiaisusuario/1/0";
    QTest::newRow("largest 32-bit number") << "2147483647 - X" << 1 << "empresa/filiaisusuario/1/2147483647";
    // The blank inside "12.345 678" makes the text unreadable as a number, so it gives 0.
    QTest::newRow("blank inside the number") << "12.345 678/0001-90 - X" << 1 << "empresa/filiaisusuario/1/0";
}

// Checks the two functions together: the kind read from the line feeds both PrefixoEmpresa and the
// request path.
void TestTrocarFilial::empresaDaLinha()
{
    QFETCH(QString, linha);
    QFETCH(int, tipo);
    QFETCH(QString, caminho);
    QCOMPARE(int(TipoEmpresaDaLinha(linha)), tipo);
    QCOMPARE(CaminhoFiliais(qint16(tipo), PrefixoEmpresa(qint16(tipo), linha)), caminho);
}

// The key is the company number, zero-padded and grouped with the regional thousands separator:
// eight digits for kind 1 and nine for kind 2. In these rows a line belongs to the company only
// when its kind, read as in empresaDaLinha, equals tdoemp and the line begins with the key.
void TestTrocarFilial::chave_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("tdoemp");
    QTest::addColumn<int>("codemp");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<bool>("casa");
    QTest::newRow("CNPJ") << "pt_BR" << 1 << 12345678 << "12.345.678"
                          << "12.345.678/0001-90 - LOJA X" << true;
    QTest::newRow("CNPJ zero-padded") << "pt_BR" << 1 << 1234567 << "01.234.567"
                                      << "01.234.567/0001-00 - LOJA Z" << true;
    QTest::newRow("CPF") << "pt_BR" << 2 << 123456789 << "123.456.789"
                         << "123.456.789 - JOSÉ" << true;
    // 1234 is padded to nine digits and grouped as 000.001.234.
    QTest::newRow("CPF zero-padded") << "pt_BR" << 2 << 1234 << "000.001.234"
                                     << "000.001.234 - ANA" << true;
    QTest::newRow("other company") << "pt_BR" << 1 << 12345678 << "12.345.678"
                                   << "12.345.679/0001-90 - X" << false;
    // The key is a prefix of the line, but the line's first "-" makes it kind 2, which does not
    // equal tdoemp 1.
    QTest::newRow("CNPJ key against a CPF line") << "pt_BR" << 1 << 12345678 << "12.345.678"
                                                 << "123.456.789 - J" << false;
    QTest::newRow("CPF key against a CNPJ line") << "pt_BR" << 2 << 12345678 << "012.345.678"
                                                 << "12.345.678/0001-90 - X" << false;
    // Kind 0 still gets a nine-digit key. The line reads as kind 2, which differs from 0, so
    // nothing matches.
    QTest::newRow("nothing loaded yet") << "pt_BR" << 0 << 0 << "000.000.000"
                                        << "000.000.000 - X" << false;
    // The key follows the computer's thousands separator; the server's lines always use ".".
    QTest::newRow("',' separator") << "en_US" << 1 << 12345678 << "12,345,678"
                                   << "12.345.678/0001-90 - LOJA X" << false;
}

// The regional format is set before ChaveEmpresa is called, because the key uses its thousands
// separator. cleanup restores the format afterwards.
void TestTrocarFilial::chave()
{
    QFETCH(QString, locale);
    QFETCH(int, tdoemp);
    QFETCH(int, codemp);
    QFETCH(QString, chave);
    QFETCH(QString, linha);
    QFETCH(bool, casa);
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(locale)));
    QCOMPARE(ChaveEmpresa(tdoemp, codemp), chave);
    QCOMPARE(LinhaEhDaEmpresa(linha, tdoemp, chave), casa);
}

// The body takes tipodocumento and documento from the company and codigo from the branch. Every
// other field, such as cnpjcpf or cnpj, is left out. The keys always come out in the order
// tipoempresa, empresa, codigo.
void TestTrocarFilial::corpoConectar_data()
{
    QTest::addColumn<QByteArray>("empresa");
    QTest::addColumn<QByteArray>("filial");
    QTest::addColumn<QString>("corpo");
    QTest::newRow("typical") << QByteArray(R"({"cnpjcpf":"12.345.678/0001-90","tipodocumento":1,"documento":12345678})")
                             << QByteArray(R"({"cnpj":"x","codigo":2})")
                             << R"({"tipoempresa":1,"empresa":12345678,"codigo":2})";
    QTest::newRow("CPF") << QByteArray(R"({"tipodocumento":2,"documento":123456789})") << QByteArray(R"({"codigo":1})")
                         << R"({"tipoempresa":2,"empresa":123456789,"codigo":1})";
    // Whole values written as 1.0 or 2e0 come out as integers, while 1.5 keeps its fraction.
    QTest::newRow("number written with a fraction")
        << QByteArray(R"({"tipodocumento":1.0,"documento":1.5})") << QByteArray(R"({"codigo":2e0})")
        << R"({"tipoempresa":1,"empresa":1.5,"codigo":2})";
    // Numbers the server sends as text go as numbers; other values as their own JSON text.
    QTest::newRow("numbers as text") << QByteArray(R"({"tipodocumento":"1","documento":" 12345678"})")
                                     << QByteArray(R"({"codigo":"2"})")
                                     << R"({"tipoempresa":1,"empresa":12345678,"codigo":2})";
    // A null stays null. A text that is not a number stays a JSON string, with its quote escaped.
    QTest::newRow("text and null") << QByteArray(R"({"tipodocumento":"1","documento":null})")
                                   << QByteArray(R"({"codigo":"a\"b"})")
                                   << R"({"tipoempresa":1,"empresa":null,"codigo":"a\"b"})";
}

// The result is compared as text, so key order and number formatting matter as well as the values.
void TestTrocarFilial::corpoConectar()
{
    QFETCH(QByteArray, empresa);
    QFETCH(QByteArray, filial);
    QFETCH(QString, corpo);
    QCOMPARE(CorpoConectarFilial(Objeto(empresa), Objeto(filial)), corpo);
}

// leitura selects which reader gets the answer. trecho is a piece of text the error message must
// contain, naming what was wrong.
void TestTrocarFilial::respostasInvalidas_data()
{
    QTest::addColumn<QString>("leitura");
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QString>("trecho");
    // An empty answer is rejected before any JSON is parsed.
    QTest::newRow("companies: empty answer") << "empresas" << QByteArray() << "resposta vazia";
    QTest::newRow("companies: object") << "empresas" << QByteArray(R"({"cnpjcpf":"1","nome":"x"})") << "lista";
    QTest::newRow("companies: element not an object") << "empresas" << QByteArray(R"([1])") << "objeto";
    QTest::newRow("companies: no name") << "empresas" << QByteArray(R"([{"cnpjcpf":"1"}])") << "\"nome\"";
    // The second element is checked too. Its "cnpjcpf" is a number rather than a text, so the list
    // is refused even though the first element is valid.
    QTest::newRow("companies: second element bad")
        << "empresas" << QByteArray(R"([{"cnpjcpf":"1","nome":"a"},{"cnpjcpf":2,"nome":"b"}])") << "\"cnpjcpf\"";
    QTest::newRow("branches: not JSON") << "filiais" << QByteArray("<html/>") << "JSON";
    QTest::newRow("branches: no cnpj") << "filiais" << QByteArray(R"([{"nome":"x","codigo":1}])") << "\"cnpj\"";
    QTest::newRow("token: empty answer") << "token" << QByteArray() << "resposta vazia";
    QTest::newRow("token: missing") << "token" << QByteArray(R"({"tok":"x"})") << "\"token\"";
    // A "token" that is present but null is rejected, just like a missing one.
    QTest::newRow("token: not a text") << "token" << QByteArray(R"({"token":null})") << "\"token\"";
    // These rows pass an empty branch object, so the check on the company's "documento" comes
    // before the one on the branch's "codigo". The next row supplies both company fields, so the
    // missing "codigo" is reported.
    QTest::newRow("connect: no document") << "corpo" << QByteArray(R"({"tipodocumento":1})") << "\"documento\"";
    QTest::newRow("connect: no branch code")
        << "corpo" << QByteArray(R"({"tipodocumento":1,"documento":1})") << "\"codigo\"";
}

// Each row must throw EZelvo. QFAIL is reached only if the reader accepted the answer, and an
// exception of any other type is not caught here, so it fails the test.
void TestTrocarFilial::respostasInvalidas()
{
    QFETCH(QString, leitura);
    QFETCH(QByteArray, resposta);
    QFETCH(QString, trecho);
    try {
        if (leitura == u"empresas")
            LeEmpresas(resposta);
        else if (leitura == u"filiais")
            LeFiliais(resposta);
        else if (leitura == u"token")
            LeTokenFilial(resposta);
        else
            CorpoConectarFilial(Objeto(resposta), QJsonObject());
        QFAIL("accepted");
    } catch (const EZelvo& e) {
        // Every reader uses the same message prefix; trecho then tells the rows apart.
        QVERIFY2(e.Mensagem().startsWith(u"Resposta inválida do servidor"), qPrintable(e.Mensagem()));
        QVERIFY2(e.Mensagem().contains(trecho), qPrintable(e.Mensagem()));
    }
}

// --- the window against the stand-in ------------------------------------------------------------

void TestTrocarFilial::preselection_data()
{
    // pedidos is the exact list of requests sent when the window is shown, in order. filiais is
    // the number of branch lines expected.
    QTest::addColumn<int>("tdoemp");
    QTest::addColumn<int>("codemp");
    QTest::addColumn<int>("codfil");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("filial");
    QTest::addColumn<int>("filiais");
    QTest::addColumn<QStringList>("pedidos");
    const QString empresas = QStringLiteral("GET /servidor/empresa/empresasnfceusuario");
    const QString filiaisLoja = QStringLiteral("GET /servidor/empresa/filiaisusuario/1/12345678");
    // Branch 2 is the second of three lines, so the expected index, codfil - 1, is 1.
    QTest::newRow("current company and branch")
        << 1 << 12345678 << 2 << LinhaLoja << LinhaCentro << 3 << QStringList({ empresas, filiaisLoja });
    // The company is chosen and its three branches are loaded, but number 4 is beyond the list, so
    // no branch is chosen.
    QTest::newRow("branch beyond the list")
        << 1 << 12345678 << 4 << LinhaLoja << "" << 3 << QStringList({ empresas, filiaisLoja });
    // Without a chosen company no branch list is requested, so only the company request appears.
    QTest::newRow("company not in the list") << 1 << 99999999 << 1 << ""
                                             << "" << 0 << QStringList({ empresas });
    QTest::newRow("nothing loaded yet") << 0 << 0 << 0 << ""
                                        << "" << 0 << QStringList({ empresas });
}

// The company combo always holds the same two lines. Only which line is current, and whether
// branches were loaded, depend on the row.
void TestTrocarFilial::preselection()
{
    QFETCH(int, tdoemp);
    QFETCH(int, codemp);
    QFETCH(int, codfil);
    QFETCH(QString, empresa);
    QFETCH(QString, filial);
    QFETCH(int, filiais);
    QFETCH(QStringList, pedidos);
    Mostra(tdoemp, codemp, codfil);
    QVERIFY(SeamDialogos::Registro().isEmpty());
    QCOMPARE(Pedidos(), pedidos);
    QCOMPARE(FrmTrocarFilial->ComboBoxEmpresa->count(), 2);
    QCOMPARE(FrmTrocarFilial->Empresas.size(), 2);
    QCOMPARE(FrmTrocarFilial->ComboBoxEmpresa->itemText(0), LinhaLoja);
    QCOMPARE(FrmTrocarFilial->ComboBoxEmpresa->currentText(), empresa);
    QCOMPARE(FrmTrocarFilial->ComboBoxEmpresa->currentIndex(), empresa.isEmpty() ? -1 : 0);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->count(), filiais);
    QCOMPARE(FrmTrocarFilial->Filiais.size(), filiais);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->currentText(), filial);
    // The index codfil - 1 holds for this user, whose branch lines are in number order.
    // preselectionByBranchNumber covers a user whose lines are not.
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->currentIndex(), filial.isEmpty() ? -1 : codfil - 1);

    // Every showing loads the lists again.
    FrmTrocarFilial->hide();
    Servidor->LimpaRequisicoes();
    FrmTrocarFilial->show();
    QCOMPARE(Pedidos(), pedidos);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->currentText(), filial);
}

// A user who may see only some branches has them at other places than their numbers: the connected
// branch is found by its "codigo".
void TestTrocarFilial::preselectionByBranchNumber_data()
{
    QTest::addColumn<int>("codfil");
    QTest::addColumn<int>("linha");
    QTest::newRow("branch 2, first line") << 2 << 0;
    QTest::newRow("branch 3, second line") << 3 << 1;
    QTest::newRow("branch 1, not listed") << 1 << -1;
}

// The user persists on the shared server, so it is posted only on the first row. std::exchange
// returns false once and sets criado to true.
void TestTrocarFilial::preselectionByBranchNumber()
{
    QFETCH(int, codfil);
    QFETCH(int, linha);
    static bool criado = false;
    if (!std::exchange(criado, true))
        Servidor->Admin("POST", QStringLiteral("usuarios"),
            R"({"login":"duas","senha":"duas","nome":"DUAS FILIAIS","acessos":[{"documento":12345678,"filial":2},)"
            R"({"documento":12345678,"filial":3}]})");
    Mostra(1, 12345678, codfil, QStringLiteral("duas"));
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->count(), 2);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->currentIndex(), linha);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->currentText(),
        linha < 0 ? QString() : FrmTrocarFilial->ComboBoxFilial->itemText(linha));
    // The chosen line must carry the connected branch's "codigo", not merely sit at some index.
    if (linha >= 0)
        QCOMPARE(FrmTrocarFilial->Filiais.at(linha).toObject().value("codigo").toInt(), codfil);
}

void TestTrocarFilial::branchListFollowsCompany()
{
    // Company 99999999 is not in the list, so the window starts with nothing chosen and no branch
    // request.
    Mostra(1, 99999999, 1);
    QComboBox* empresa = FrmTrocarFilial->ComboBoxEmpresa;
    QComboBox* filial = FrmTrocarFilial->ComboBoxFilial;

    // Choosing a kind-1 company from the list: its branches, none chosen.
    empresa->setFocus();
    // From index -1, Down moves to the first line.
    QTest::keyClick(empresa, Qt::Key_Down);
    QCOMPARE(empresa->currentText(), LinhaLoja);
    // Choosing a line sends one branch request, built from that line's kind and number.
    QCOMPARE(Pedidos("filiaisusuario"), QStringList({ "GET /servidor/empresa/filiaisusuario/1/12345678" }));
    QCOMPARE(filial->count(), 3);
    QCOMPARE(filial->currentIndex(), -1);
    QVERIFY(filial->currentText().isEmpty());

    // Typing: a request per keystroke from what is typed so far; at the 13th character the "-"
    // makes it a CPF. Its one branch is chosen at once.
    empresa->lineEdit()->clear();
    Servidor->LimpaRequisicoes();
    const QString digitado = QStringLiteral("123.456.789 -");
    QTest::keyClicks(empresa->lineEdit(), digitado);
    const QStringList pedidos = Pedidos("filiaisusuario");
    // One branch request per typed character: 13 characters give 13 requests.
    QCOMPARE(pedidos.size(), digitado.size());
    // After "1" the kind is 1 and the number is 1.
    QCOMPARE(pedidos.first(), "GET /servidor/empresa/filiaisusuario/1/1");
    // After 12 characters, "123.456.789 ", there is no "-" yet, so the kind is 1. The first 10
    // characters, "123.456.78", give 12345678.
    QCOMPARE(pedidos[11], "GET /servidor/empresa/filiaisusuario/1/12345678");
    // The 13th character, "-", is the first "-" and sits at place 13, so the kind becomes 2. The
    // first 11 characters give 123456789.
    QCOMPARE(pedidos.last(), "GET /servidor/empresa/filiaisusuario/2/123456789");
    QCOMPARE(filial->count(), 1);
    // When the list holds a single branch, it is chosen without any action from the user.
    QCOMPARE(filial->currentIndex(), 0);
    QCOMPARE(filial->currentText(), "123.456.789-01 - JOSÉ DA SILVA");
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

// PNGButton5 connects. In this row it sends one POST and closes the window.
void TestTrocarFilial::connectReplacesToken()
{
    Mostra(1, 12345678, 2);
    Servidor->LimpaRequisicoes();
    QTest::mouseClick(FrmTrocarFilial->PNGButton5, Qt::LeftButton);
    QVERIFY(!FrmTrocarFilial->isVisible());
    QVERIFY(SeamDialogos::Registro().isEmpty());

    const auto pedidos = Servidor->Requisicoes();
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].Metodo, "POST");
    QCOMPARE(pedidos[0].Alvo, "/servidor/tokens/conectarfilial");
    // The body is the text CorpoConectarFilial builds from the chosen company and branch lines.
    QCOMPARE(pedidos[0].Corpo, QByteArray(R"({"tipoempresa":1,"empresa":12345678,"codigo":2})"));
    // The request is authorized with the token from before the switch. Exactly one Authorization
    // header must carry it, with an optional blank after the colon.
    QVERIFY(
        pedidos[0]
            .Cabecalhos.filter(QRegularExpression("^Authorization: ?" + QRegularExpression::escape(TokenInicial) + "$"))
            .size()
        == 1);

    // The new token is the server's and is bound to the chosen branch.
    const QString token = frmPrincipal->Filial->token();
    QVERIFY(!token.isEmpty() && token != TokenInicial);
    // The new token is checked by asking the server, using that token, which branch it is
    // connected to.
    const QJsonObject conectada = Objeto(MetodoGET("empresa/configuracoes/filialconectada", token).toUtf8());
    QCOMPARE(conectada.value("filial").toInt(), 2);
    // Nothing else of the connection state changes here; the main window reloads it afterwards.
    QCOMPARE(frmPrincipal->Filial->codfil(), 2);
    QCOMPARE(frmPrincipal->Filial->codemp(), 12345678);
}

// "cross" clicks PNGButton2. Every other action clicks PNGButton5, after typing into a combo's
// editor for the "typed" rows. aviso is the warning expected, or empty when none is expected.
void TestTrocarFilial::closesWithoutConnecting_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("codemp");
    QTest::addColumn<int>("codfil");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("close cross") << "cross" << 12345678 << 2 << "";
    // With no company chosen, connecting closes the window silently.
    QTest::newRow("no company chosen") << "connect" << 99999999 << 1 << "";
    // Typing a company number into the editor does not make a line current, so it counts as no
    // company chosen.
    QTest::newRow("company typed, not chosen") << "company typed" << 12345678 << 2 << "";
    // Branch 0 matches no line, so the company is chosen but no branch is, and the user is warned.
    QTest::newRow("no branch chosen") << "connect" << 12345678 << 0 << "Selecione uma filial!";
    QTest::newRow("branch typed, not a line") << "branch typed" << 12345678 << 2 << "Selecione uma filial!";
}

void TestTrocarFilial::closesWithoutConnecting()
{
    QFETCH(QString, acao);
    QFETCH(int, codemp);
    QFETCH(int, codfil);
    QFETCH(QString, aviso);
    Mostra(1, codemp, codfil);
    if (acao == u"company typed") {
        // selectAll makes the typed text replace the preselected line instead of being appended to
        // it.
        FrmTrocarFilial->ComboBoxEmpresa->lineEdit()->selectAll();
        QTest::keyClicks(FrmTrocarFilial->ComboBoxEmpresa->lineEdit(), "12.345.678");
    } else if (acao == u"branch typed") {
        FrmTrocarFilial->ComboBoxFilial->lineEdit()->selectAll();
        QTest::keyClicks(FrmTrocarFilial->ComboBoxFilial->lineEdit(), "FILIAL XYZ");
    }
    QTest::mouseClick(acao == u"cross" ? FrmTrocarFilial->PNGButton2 : FrmTrocarFilial->PNGButton5, Qt::LeftButton);

    // In every row the window closes, no connect request is sent and the token stays the same.
    QVERIFY(!FrmTrocarFilial->isVisible());
    QVERIFY(Pedidos("conectarfilial").isEmpty());
    QCOMPARE(frmPrincipal->Filial->token(), TokenInicial);
    if (aviso.isEmpty()) {
        QVERIFY(SeamDialogos::Registro().isEmpty());
    } else {
        QCOMPARE(SeamDialogos::Registro().size(), 1);
        QCOMPARE(SeamDialogos::Registro()[0].Tipo, TDialogoRegistrado::Alerta);
        QCOMPARE(SeamDialogos::Registro()[0].Texto, aviso);
        QCOMPARE(SeamDialogos::Registro()[0].TipoMSG, mtWarning);
        QVERIFY(SeamDialogos::Registro()[0].Tempo);
    }
}

void TestTrocarFilial::connectRefused_data()
{
    QTest::addColumn<QJsonObject>("falha");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("fecha");
    // recusa builds a status-400 answer for the connect path. Its body is a compact JSON array
    // holding one object with a user message and a developer message.
    const auto recusa = [](const char* u, const char* d) {
        return QJsonObject { { "tipo", "status" }, { "status", 400 }, { "caminho", "tokens/conectarfilial" },
            { "corpo",
                QString(QJsonDocument(
                    QJsonArray { QJsonObject { { "mensagemusuario", u }, { "mensagemdesenvolvedor", d } } })
                            .toJson(QJsonDocument::Compact)) } };
    };
    // The rows show that "database is locked" is searched for in both messages, in any letter
    // case. Finding it gives an alert about an instance already open, and the window closes.
    QTest::newRow("database is locked") << recusa(
        "Erro desconhecido!", "java.sql.SQLException: [SQLITE_BUSY] The database file is locked (database is locked)")
                                        << int(TDialogoRegistrado::Alerta)
                                        << "Já existe uma instância aberta para este CNPJ!" << true;
    QTest::newRow("locked, any letter case") << recusa("Database Is Locked", "x") << int(TDialogoRegistrado::Alerta)
                                             << "Já existe uma instância aberta para este CNPJ!" << true;
    // Any other refusal shows the user message as an error and keeps the window open.
    QTest::newRow("other refusal") << recusa("Filial sem permissão", "x") << int(TDialogoRegistrado::Erro)
                                   << "Filial sem permissão" << false;
    // An empty answer to the connect request is reported through the token reader's message,
    // naming the branch connection.
    QTest::newRow("empty answer") << QJsonObject { { "tipo", "vazio" }, { "caminho", "tokens/conectarfilial" } }
                                  << int(TDialogoRegistrado::Erro)
                                  << "Resposta inválida do servidor (conexão com a filial): resposta vazia" << false;
}

void TestTrocarFilial::connectRefused()
{
    QFETCH(QJsonObject, falha);
    QFETCH(int, tipo);
    QFETCH(QString, mensagem);
    QFETCH(bool, fecha);
    Mostra(1, 12345678, 2);
    // The failure is set after Mostra, so the list loads on show succeed and only the connect
    // request fails.
    Servidor->Falha(falha);
    QTest::mouseClick(FrmTrocarFilial->PNGButton5, Qt::LeftButton);
    QCOMPARE(Pedidos("conectarfilial").size(), 1);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(int(SeamDialogos::Registro()[0].Tipo), tipo);
    QCOMPARE(SeamDialogos::Registro()[0].Texto, mensagem);
    // Both alerts and errors are recorded with mtError here.
    QCOMPARE(SeamDialogos::Registro()[0].TipoMSG, mtError);
    QCOMPARE(FrmTrocarFilial->isVisible(), !fecha);
    // No failure changes the token.
    QCOMPARE(frmPrincipal->Filial->token(), TokenInicial);
}

// empresas is the number of company lines expected after the failure.
void TestTrocarFilial::unusableList_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("empresas");
    QTest::newRow("companies not JSON") << "empresasnfceusuario"
                                        << "naojson"
                                        << "lista de empresas" << 0;
    QTest::newRow("companies empty") << "empresasnfceusuario"
                                     << "vazio"
                                     << "lista de empresas" << 0;
    // Only the branch request fails: both company lines load, but the branch list stays empty.
    QTest::newRow("branches not JSON") << "filiaisusuario"
                                       << "naojson"
                                       << "lista de filiais" << 2;
}

void TestTrocarFilial::unusableList()
{
    QFETCH(QString, caminho);
    QFETCH(QString, tipo);
    QFETCH(QString, mensagem);
    QFETCH(int, empresas);
    // The failure is set before Mostra, so it hits the load triggered when the window is shown.
    Servidor->Falha({ { "tipo", tipo }, { "caminho", caminho } });
    Mostra(1, 12345678, 2);
    // A failed list load reports one error and keeps the window open.
    QVERIFY(FrmTrocarFilial->isVisible());
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro()[0].Tipo, TDialogoRegistrado::Erro);
    QVERIFY2(SeamDialogos::Registro()[0].Texto.contains(mensagem), qPrintable(SeamDialogos::Registro()[0].Texto));
    QCOMPARE(FrmTrocarFilial->ComboBoxEmpresa->count(), empresas);
    QCOMPARE(FrmTrocarFilial->ComboBoxFilial->count(), 0);
    QCOMPARE(FrmTrocarFilial->Filiais.size(), 0);

    // Nothing to connect to: the window closes without a request.
    QTest::mouseClick(FrmTrocarFilial->PNGButton5, Qt::LeftButton);
    QVERIFY(Pedidos("conectarfilial").isEmpty());
    QCOMPARE(frmPrincipal->Filial->token(), TokenInicial);
}

ZELVO_TEST_MAIN(TestTrocarFilial)
#include "test_TrocarFilial.moc"
