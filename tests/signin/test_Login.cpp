// labels: gui
// The sign-in window against the back-office stand-in: the automatic sign-in from the saved values,
// the request on the wire, what is saved, the refusals in the status line, no connection, the
// close button, and the renewal of an expired token.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"
#include "signin/ULogin.h"
#include "signin/UServidor.h"
#include "support/TestServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UCheckRound.h"
#include "ui/UEditRound.h"
#include "support/TestAmbiente.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The four values the sign-in window keeps between runs, in the order Salva writes them and Salvo
// reads them back; the flags are the strings "True" and "False", as the tests expect them.
struct TSalvo
{
    QString Usuario, Senha, SalvaSenha, Entrar;
};

// Writes each field under the registry key of the same name, so a TSalvo and Salvo() line up field
// by field: after Salva({ "demo", "demo", "True", "True" }) and an untouched sign-in, Salvo()
// equals { "demo", "demo", "True", "True" }.
void Salva(const TSalvo& s)
{
    const auto r = AbreRegistro();
    r->setValue("Usuario", s.Usuario);
    r->setValue("Senha", s.Senha);
    r->setValue("SalvaSenha", s.SalvaSenha);
    r->setValue("Entrar", s.Entrar);
}

// A key that is not there reads as "<ausente>", which keeps a value never written apart from an
// empty one: after init and a failed sign-in all four are "<ausente>", while a sign-in without
// saving writes "" for user and password and "False" for both flags.
QStringList Salvo()
{
    const auto r = AbreRegistro();
    QStringList valores;
    for (const char* nome : { "Usuario", "Senha", "SalvaSenha", "Entrar" })
        valores << (r->contains(nome) ? r->value(nome).toString() : QStringLiteral("<ausente>"));
    return valores;
}

// The status line's text colour; the tests expect orange (255, 128, 0) after a refusal or a
// failure and (0, 51, 106) once an attempt is under way.
QColor CorSituacao()
{
    return FrmLogin->LbAcessoUsuario->palette().color(QPalette::WindowText);
}

// The check box under its small frame is clicked on its box.
void Marca(TZelvoCheck* caixa)
{
    // The point is in the check box's own coordinates, so it does not depend on where the window
    // sits.
    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(7, 8));
}

} // namespace

// Each test starts from nothing saved, no server failures or recorded requests, dialogs recorded
// through SeamDialogos and freshly created windows; cleanup destroys the windows and stops the
// recording.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void automaticSignIn();
    void requestOnTheWire();
    void whatIsSaved_data();
    void whatIsSaved();
    void refusals_data();
    void refusals();
    void invalidAnswerGoesToErrorDisplay();
    void companyDataFailureIsNoSignIn();
    void noConnectionThenServerBack();
    void leaving_data();
    void leaving();
    void expiredTokenSignsInAgain();

private:
    std::unique_ptr<TServidorTeste> Servidor;
    // Only the requests to the sign-in path, so the company requests that follow a sign-in are not
    // counted.
    QList<TServidorTeste::TRequisicao> Autenticacoes();
    // A failed QVERIFY returns from Mostra only: the calling test goes on, already marked failed.
    void Mostra();
};

void TestLogin::cleanupTestCase()
{
    // The transport's connections go while the application still runs.
    ReiniciaTransporte();
    Servidor.reset();
}

void TestLogin::initTestCase()
{
    Servidor = std::make_unique<TServidorTeste>();
    // A user whose password has blanks at both ends and inside, so whatIsSaved can show that the
    // password is sent and saved as typed while the user name is trimmed.
    Servidor->AdicionaUsuario("demo2", " de mo ", "DEMO 2");
    Servidor->ConfiguraCliente();
    ReiniciaTransporte();
}

void TestLogin::init()
{
    // With these keys gone each test starts as a first run; tests that need saved values call
    // Salva before Mostra.
    AbreRegistro()->remove("Usuario");
    AbreRegistro()->remove("Senha");
    AbreRegistro()->remove("SalvaSenha");
    AbreRegistro()->remove("Entrar");
    Servidor->LimpaFalhas();
    Servidor->LimpaRequisicoes();
    // From here on each test can check SeamDialogos::Registro() for the dialogs the code raised,
    // with their kind and text.
    SeamDialogos::Ativa();
    // Resets what AplicacaoTerminando reports, which leaving checks row by row.
    ReiniciaTerminoAplicacao();
    // New FrmLogin and frmPrincipal, so no login, token or status text carries over from the test
    // before.
    CriaJanelas();
}

void TestLogin::cleanup()
{
    DestroiJanelas();
    SeamDialogos::Desativa();
}

QList<TServidorTeste::TRequisicao> TestLogin::Autenticacoes()
{
    QList<TServidorTeste::TRequisicao> lista;
    for (const auto& r : Servidor->Requisicoes()) {
        if (r.Alvo == u"/servidor/tokens/autenticacao")
            lista << r;
    }
    return lista;
}

void TestLogin::Mostra()
{
    FrmLogin->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmLogin));
}

void TestLogin::automaticSignIn()
{
    // Both flags "True", so the window fills the fields and signs in by itself once Timer1 fires.
    Salva({ "demo", "demo", "True", "True" });
    QElapsedTimer relogio;
    relogio.start();
    Mostra();
    QCOMPARE(FrmLogin->edt_usuario->text(), "demo");
    QCOMPARE(FrmLogin->edt_senha->text(), "demo");
    QVERIFY(FrmLogin->CbxSalvaUsuarioeSenha->isChecked());
    QVERIFY(FrmLogin->CbxAcessoAut->isChecked());
    QCOMPARE(FrmLogin->focusWidget(), FrmLogin->edt_usuario);

    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    // The clock started before Mostra, so the showing is counted too; 15 s is only the outer
    // limit.
    QVERIFY2(relogio.elapsed() >= 1500, "signed in before the automatic sign-in was due");
    QCOMPARE(FrmLogin->result(), int(QDialog::Accepted));
    QVERIFY(FrmLogin->EntrouComSucesso());
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO");
    QVERIFY(!frmPrincipal->Filial->token().isEmpty());
    QCOMPARE(Autenticacoes().size(), 1);
    QCOMPARE(Salvo(), QStringList({ "demo", "demo", "True", "True" }));
    QVERIFY(SeamDialogos::Registro().isEmpty());
}

void TestLogin::requestOnTheWire()
{
    Mostra();
    // With the timer stopped, only the typed sign-in can send a request.
    FrmLogin->Timer1->stop();
    // Typed with blanks around it; the body checked below holds "demo", so the name is trimmed
    // before sending.
    QTest::keyClicks(FrmLogin->edt_usuario, "  demo  ");
    QTest::keyClick(FrmLogin->edt_usuario, Qt::Key_Return);
    QCOMPARE(FrmLogin->focusWidget(), FrmLogin->edt_senha);
    QTest::keyClicks(FrmLogin->edt_senha, "demo");
    QCOMPARE(FrmLogin->edt_senha->displayText(), "****");
    QTest::keyClick(FrmLogin->edt_senha, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO");

    const auto pedidos = Autenticacoes();
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].Metodo, "POST");
    // Compared byte for byte: "login" before "password", no blanks.
    QCOMPARE(pedidos[0].Corpo, QByteArray(R"({"login":"demo","password":"demo"})"));
    QStringList autorizacao;
    for (const QString& linha : pedidos[0].Cabecalhos) {
        if (linha.startsWith("authorization", Qt::CaseInsensitive))
            autorizacao << linha;
    }
    QCOMPARE(autorizacao.size(), 1);
    // The header with nothing after the colon: HTTP does not count the blank that Qt writes after
    // every colon as part of the value.
    QCOMPARE(autorizacao[0].trimmed(), QString("Authorization:"));
}

void TestLogin::whatIsSaved_data()
{
    QTest::addColumn<bool>("salva");
    QTest::addColumn<bool>("automatico");
    QTest::addColumn<QStringList>("salvo");
    QTest::newRow("save and automatic") << true << true << QStringList({ "demo", " de mo ", "True", "True" });
    QTest::newRow("save only") << true << false << QStringList({ "demo", " de mo ", "True", "False" });
    // Automatic sign-in is not kept without saving: both flags "False" and empty user and
    // password.
    QTest::newRow("automatic without save") << false << true << QStringList({ "", "", "False", "False" });
    QTest::newRow("neither") << false << false << QStringList({ "", "", "False", "False" });
}

void TestLogin::whatIsSaved()
{
    QFETCH(bool, salva);
    QFETCH(bool, automatico);
    QFETCH(QStringList, salvo);
    // Left from an earlier sign-in without saving: not shown, and replaced by this one.
    Salva({ "antigo", "velha", "False", "False" });
    Mostra();
    FrmLogin->Timer1->stop(); // whether it signs in by itself is not what this test is about
    QVERIFY(FrmLogin->edt_usuario->text().isEmpty());
    if (salva)
        Marca(FrmLogin->CbxSalvaUsuarioeSenha);
    if (automatico)
        Marca(FrmLogin->CbxAcessoAut);
    QCOMPARE(FrmLogin->CbxSalvaUsuarioeSenha->isChecked(), salva);
    QCOMPARE(FrmLogin->CbxAcessoAut->isChecked(), automatico);
    QTest::keyClicks(FrmLogin->edt_usuario, " demo2 ");
    QTest::keyClicks(FrmLogin->edt_senha, " de mo ");
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO 2");
    // The rows are written for "demo"; only the user name becomes "demo2", and an empty one stays
    // empty.
    salvo[0].replace("demo", "demo2");
    QCOMPARE(Salvo(), salvo);

    // The next start of the program shows what was saved.
    DestroiJanelas();
    CriaJanelas();
    Mostra();
    FrmLogin->Timer1->stop();
    QCOMPARE(FrmLogin->edt_usuario->text(), salva ? "demo2" : "");
    QCOMPARE(FrmLogin->edt_senha->text(), salva ? " de mo " : "");
    QCOMPARE(FrmLogin->CbxSalvaUsuarioeSenha->isChecked(), salva);
    // After a restart the automatic box is ticked only when saving was ticked as well.
    QCOMPARE(FrmLogin->CbxAcessoAut->isChecked(), salva && automatico);
}

void TestLogin::refusals_data()
{
    QTest::addColumn<QJsonObject>("falha"); // empty: the server's own refusal of a wrong password
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("wrong password") << QJsonObject() << "Usuário e/ou Senha inválido(s)!";
    QTest::newRow("error array") << QJsonObject { { "tipo", "status" }, { "status", 424 },
        { "caminho", "tokens/autenticacao" },
        { "corpo", R"([{"mensagemusuario":"Erro","mensagemdesenvolvedor":"Usuário sem acesso a nenhuma filial"}])" } }
                                 << "Usuário sem acesso a nenhuma filial";
    QTest::newRow("unknown refusal") << QJsonObject { { "tipo", "status" }, { "status", 500 },
        { "caminho", "tokens/autenticacao" }, { "corpo", "<html>erro</html>" } }
                                     << MsgRecusaLoginDesconhecida;
}

void TestLogin::refusals()
{
    QFETCH(QJsonObject, falha);
    QFETCH(QString, mensagem);
    if (!falha.isEmpty())
        Servidor->Falha(falha);
    // Entrar is "False", so nothing signs in by itself; the saved password fills the field and the
    // typed "x" is added to it.
    const TSalvo antes { "demo", "errada", "True", "False" };
    Salva(antes);
    Mostra();
    QTest::keyClicks(FrmLogin->edt_senha, "x"); // "erradax"
    QTest::keyClick(FrmLogin->edt_senha, Qt::Key_Return);

    // A refusal goes to the status line, not to a dialog, as the empty Registro below confirms.
    QCOMPARE(FrmLogin->LbAcessoUsuario->text(), mensagem);
    QCOMPARE(CorSituacao(), QColor(255, 128, 0));
    QCOMPARE(FrmLogin->focusWidget(), FrmLogin->edt_senha);
    QVERIFY(FrmLogin->isVisible());
    QVERIFY(!FrmLogin->EntrouComSucesso());
    QVERIFY(frmPrincipal->Filial->token().isEmpty());
    QVERIFY(frmPrincipal->Filial->login().isEmpty());
    // A refusal leaves the saved values exactly as they were.
    QCOMPARE(Salvo(), QStringList({ antes.Usuario, antes.Senha, antes.SalvaSenha, antes.Entrar }));
    QVERIFY(SeamDialogos::Registro().isEmpty());

    // The status stays orange until the next attempt, which starts in the working colour.
    FrmLogin->edt_senha->setText("demo");
    QTest::keyClick(FrmLogin->edt_senha, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    // Checked after the window is hidden: the success path leaves the working colour and
    // "Carregando..." in place.
    QCOMPARE(CorSituacao(), QColor(0, 51, 106));
    QCOMPARE(FrmLogin->LbAcessoUsuario->text(), "Carregando...");
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO");
}

void TestLogin::invalidAnswerGoesToErrorDisplay()
{
    // An answer that is not JSON gives one error dialog, and nothing is saved.
    Servidor->Falha({ { "tipo", "naojson" }, { "caminho", "tokens/autenticacao" } });
    Mostra();
    FrmLogin->edt_usuario->setText("demo");
    FrmLogin->edt_senha->setText("demo");
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    // Checked with no waiting after the click, so the whole attempt has finished by the time
    // mouseClick returns.
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro()[0].Tipo, TDialogoRegistrado::Erro);
    QCOMPARE(SeamDialogos::Registro()[0].Texto, MsgRespostaLoginInvalida);
    QVERIFY(FrmLogin->isVisible());
    QVERIFY(frmPrincipal->Filial->token().isEmpty());
    QCOMPARE(Salvo(), QStringList({ "<ausente>", "<ausente>", "<ausente>", "<ausente>" }));
}

// The company's data could not be read: nobody is signed in, so leaving the window then does not
// open a workspace without a company; once the server answers, the same button signs in.
void TestLogin::companyDataFailureIsNoSignIn()
{
    // Only the company data request fails; the sign-in request itself is answered.
    Servidor->Falha({ { "tipo", "status" }, { "status", 500 }, { "caminho", "empresa/configuracoes" } });
    Mostra();
    FrmLogin->edt_usuario->setText("demo");
    FrmLogin->edt_senha->setText("demo");
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro()[0].Texto, MsgErroServidor);
    QVERIFY(FrmLogin->isVisible());
    QVERIFY(!FrmLogin->EntrouComSucesso());
    QVERIFY(frmPrincipal->Filial->token().isEmpty());
    QVERIFY(frmPrincipal->Filial->login().isEmpty());
    QCOMPARE(CorSituacao(), QColor(255, 128, 0));

    // No LimpaFalhas before this click, yet it signs in: the failure covered only the first
    // request to that path.
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    QVERIFY(FrmLogin->EntrouComSucesso());
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO");
    // Label7 shows the CNPJ only once the company data has been read.
    QCOMPARE(frmPrincipal->Label7->text().left(6), "CNPJ: ");
}

void TestLogin::noConnectionThenServerBack()
{
    // A port where nobody listens.
    quint16 porta = 0;
    {
        // Listening on port 0 takes a free port; leaving the block closes it, so the port is left
        // with nobody listening.
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        porta = livre.serverPort();
    }
    AbreRegistro()->setValue("URLBase", QStringLiteral("https://localhost:%1/servidor/").arg(porta));
    // The transport reads URLBase when restarted, so the restart comes after the new value.
    ReiniciaTransporte();
    Mostra();
    FrmLogin->edt_usuario->setText("demo");
    FrmLogin->edt_senha->setText("demo");
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    // No connection shows in the status line with no dialog, and nothing is saved.
    QCOMPARE(FrmLogin->LbAcessoUsuario->text(), "Sem Conexão com o Servidor!");
    QCOMPARE(CorSituacao(), QColor(255, 128, 0));
    QVERIFY(FrmLogin->isVisible());
    QVERIFY(SeamDialogos::Registro().isEmpty());
    QCOMPARE(Salvo(), QStringList({ "<ausente>", "<ausente>", "<ausente>", "<ausente>" }));

    Servidor->ConfiguraCliente();
    ReiniciaTransporte();
    QTest::mouseClick(FrmLogin->PNGButton1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLogin->isVisible(), 15000);
    QCOMPARE(frmPrincipal->Filial->login(), "DEMO");
}

void TestLogin::leaving_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("termina");
    // Only the close button ends the application; Escape in either field just hides the window.
    QTest::newRow("close button") << "PNGButton3" << true;
    QTest::newRow("Escape in user name") << "edt_usuario" << false;
    QTest::newRow("Escape in password") << "edt_senha" << false;
}

void TestLogin::leaving()
{
    QFETCH(QString, como);
    QFETCH(bool, termina);
    // Saved with automatic sign-in on, so Timer1 would sign in if the window stayed up.
    Salva({ "demo", "demo", "True", "True" });
    Mostra();
    if (como == u"PNGButton3")
        QTest::mouseClick(FrmLogin->PNGButton3, Qt::LeftButton);
    else
        QTest::keyClick(FrmLogin->findChild<QWidget*>(como), Qt::Key_Escape);
    QVERIFY(!FrmLogin->isVisible());
    QCOMPARE(AplicacaoTerminando(), termina);
    QVERIFY(!FrmLogin->EntrouComSucesso());
    // Left before the automatic sign-in was due: it does not come later.
    QVERIFY(!FrmLogin->Timer1->isActive());
    QVERIFY(Autenticacoes().isEmpty());
    QVERIFY(frmPrincipal->Filial->login().isEmpty());
}

void TestLogin::expiredTokenSignsInAgain()
{
    // Signs in without the window to get a token, then hands it to Filial as the current one.
    TEfetuaLogin login;
    const QString tokenVelho = login.EfetuaLogin("demo", "demo").value("token").toString();
    frmPrincipal->Filial->Settoken(tokenVelho);
    Servidor->ExpiraTokens();
    // Saved values with automatic sign-in, so the renewal needs no typing.
    Salva({ "demo", "demo", "True", "True" });

    // The wrapper meets the expired token, tells the user, and the sign-in runs by itself.
    const QString resposta = MetodoGETTratado("empresa/configuracoes/filialconectada", tokenVelho);
    // Exactly one dialog, the expiry notice.
    QCOMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro()[0].Texto, MsgTokenExpirado);
    QVERIFY(FrmLogin->EntrouComSucesso());
    QVERIFY(!FrmLogin->isVisible());
    const QString tokenNovo = frmPrincipal->Filial->token();
    QVERIFY(!tokenNovo.isEmpty() && tokenNovo != tokenVelho);
    // The wrapper's result is the path's answer, not the refusal of the expired token.
    QVERIFY(resposta.contains("\"filial\""));
}

ZELVO_TEST_MAIN(TestLogin)
#include "test_Login.moc"
