/*
 * Builds the sign-in dialog, a frameless rounded card with user and password fields, two
 * remembered options, connect and close buttons, and a status line. On each showing that the
 * window system did not cause itself, it reads the saved credentials and options from the
 * settings, focuses a field and starts a 1.5-second timer that signs in by itself when automatic
 * entry is ticked. Signing in runs from PNGButton1Click into Conecta in three steps: the server
 * login, then writing the settings, then loading the company data under the new token. If that
 * load fails, the previous token and login are restored. RenovaTokenPeloLogin reopens the dialog
 * to get a new token and moves the session back to the branch that was in use.
 */
#include "signin/ULogin.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UFuncoes.h"
#include "common/URegistro.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"
#include "signin/UServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UCheckRound.h"
#include "ui/UEditRound.h"
#include "ui/UFontes.h"
#include "ui/UPanelRound.h"
#include "ui/UTeclas.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

// This is the instance that RenovaTokenPeloLogin opens through AbrirTela and then asks whether
// sign-in succeeded.
TFrmLogin* FrmLogin = nullptr;

namespace {

// Options are stored in the settings as these texts. LeReg compares against Verdadeiro exactly, so
// any other stored text counts as false.
const QString Verdadeiro = QStringLiteral("True");
const QString Falso = QStringLiteral("False");

QString TextoLogico(bool valor)
{
    return valor ? Verdadeiro : Falso;
}

// A picture of the given size drawn from an SVG of the program, centred and kept in proportion.
QLabel* Figura(QWidget* pai, const QString& nome, const QString& caminho, const QRect& lugar)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setGeometry(lugar);
    l->setAlignment(Qt::AlignCenter);
    // The pixmap is sized in device pixels so the drawing stays sharp. For example, a 100×30 place
    // at ratio 2 gives a 200×60 pixmap.
    const qreal escala = pai->devicePixelRatioF();
    QPixmap figura(lugar.size() * escala);
    figura.setDevicePixelRatio(escala);
    figura.fill(Qt::transparent);
    QSvgRenderer svg(caminho);
    // An SVG that does not load leaves the label with a fully transparent pixmap.
    if (svg.isValid()) {
        QSizeF tamanho = svg.defaultSize();
        // The drawing fits inside the place without distortion and is centred. For example, a
        // 200×100 drawing in a 133×136 place becomes 133×66.5, offset 34.75 from the top.
        tamanho.scale(lugar.size(), Qt::KeepAspectRatio);
        QPainter p(&figura);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p,
            QRectF(QPointF((lugar.width() - tamanho.width()) / 2, (lugar.height() - tamanho.height()) / 2), tamanho));
    }
    l->setPixmap(figura);
    return l;
}

QLabel* Rotulo(QWidget* pai, const QString& nome, const QString& texto, const QPoint& lugar, const QColor& cor)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setFont(FonteSailec(13));
    QPalette paleta = l->palette();
    paleta.setColor(QPalette::WindowText, cor);
    l->setPalette(paleta);
    // The label is sized to its text, so only its top-left corner is fixed by the layout.
    l->adjustSize();
    l->move(lugar);
    return l;
}

// A teal frame that clips the edit it holds to its rounded shape.
TZelvoPanel* MolduraEdicao(
    QWidget* pai, const QString& nomePainel, TZelvoEdit*& edicao, const QString& nomeEdicao, const QPoint& lugar)
{
    // Inside the 221×29 frame, the 217×25 edit sits at (2,3). That leaves 2 pixels of teal at each
    // side and 1 at the bottom as the visible border.
    auto* painel = new TZelvoPanel(pai);
    painel->setObjectName(nomePainel);
    painel->setGeometry(QRect(lugar, QSize(221, 29)));
    PintaFundo(painel, Cores::Verde);
    painel->SetArredondamento(5);
    edicao = new TZelvoEdit(painel);
    edicao->setObjectName(nomeEdicao);
    edicao->setGeometry(2, 3, 217, 25);
    edicao->setFrame(false);
    edicao->setFont(FonteSailec(13));
    edicao->setTextMargins(4, 0, 4, 0);
    edicao->SetArredondamento(5);
    return painel;
}

// An 18 × 18 teal square on the window that shows only the box of the check box under it; the
// caption is a label on the card beside it.
TZelvoPanel* MolduraCaixa(QWidget* janela, const QString& nomePainel, TZelvoCheck*& caixa, const QString& nomeCaixa,
    int largura, const QPoint& lugar)
{
    // The check box is 148 or 152 pixels wide, but the 18×18 panel clips it down to its box.
    // Because it takes no focus, Tab moves only between the two edits.
    auto* painel = new TZelvoPanel(janela);
    painel->setObjectName(nomePainel);
    painel->setGeometry(QRect(lugar, QSize(18, 18)));
    PintaFundo(painel, Cores::Verde);
    painel->SetArredondamento(2);
    caixa = new TZelvoCheck(painel);
    caixa->setObjectName(nomeCaixa);
    caixa->setGeometry(2, 1, largura, 17);
    caixa->setFocusPolicy(Qt::NoFocus);
    caixa->SetArredondamento(0);
    return painel;
}

// Lets the window repaint and its timers run for a while, without taking clicks or keys.
void Espera(int ms)
{
    // The local loop quits after ms milliseconds; until then it paints and runs timers but leaves
    // input events out.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

const QColor& TFrmLogin::CorTrabalhando()
{
    // The dark blue is used for the captions and for working states on the status line, and the
    // orange marks a failure.
    static const QColor cor(0, 51, 106);
    return cor;
}

const QColor& TFrmLogin::CorFalha()
{
    static const QColor cor(255, 128, 0);
    return cor;
}

TFrmLogin::TFrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Quantara"));
    setFixedSize(518, 312);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFont(FonteSailec(13));
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    const QColor& azul = CorTrabalhando();
    ZelvoPanel1 = new TZelvoPanel(this);
    ZelvoPanel1->setObjectName(QStringLiteral("ZelvoPanel1"));
    ZelvoPanel1->setGeometry(6, 7, 504, 298);
    PintaFundo(ZelvoPanel1, Qt::white);
    ZelvoPanel1->SetArredondamento(120);

    Image2 = Figura(ZelvoPanel1, QStringLiteral("Image2"), QStringLiteral(":/assets/login/contorno.svg"),
        QRect(384, -15, 150, 150));
    Image1 = Figura(
        ZelvoPanel1, QStringLiteral("Image1"), QStringLiteral(":/assets/login/logo.svg"), QRect(53, 28, 100, 30));
    Image4 = Figura(
        ZelvoPanel1, QStringLiteral("Image4"), QStringLiteral(":/assets/login/usuario.svg"), QRect(188, 21, 133, 136));

    Label4 = new QLabel(QStringLiteral("Quantara"), ZelvoPanel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(FonteSailec(27));
    Label4->setWordWrap(true);
    QPalette paleta = Label4->palette();
    paleta.setColor(QPalette::WindowText, azul);
    Label4->setPalette(paleta);
    // As wide as the name needs where the stand-in face is wider than the layout's.
    Label4->setGeometry(36, 73, qMax(106, Label4->sizeHint().width()), 66);

    Label1 = Rotulo(ZelvoPanel1, QStringLiteral("Label1"), QStringLiteral("Usuário:"), QPoint(91, 167), azul);
    ZelvoPanel3 = MolduraEdicao(
        ZelvoPanel1, QStringLiteral("ZelvoPanel3"), edt_usuario, QStringLiteral("edt_usuario"), QPoint(144, 163));
    Label2 = Rotulo(ZelvoPanel1, QStringLiteral("Label2"), QStringLiteral("Senha:"), QPoint(97, 200), azul);
    ZelvoPanel4 = MolduraEdicao(
        ZelvoPanel1, QStringLiteral("ZelvoPanel4"), edt_senha, QStringLiteral("edt_senha"), QPoint(144, 196));
    edt_senha->setEchoMode(QLineEdit::Password);
    edt_senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    setTabOrder(edt_usuario, edt_senha);
    // Key presses on both edits pass through eventFilter to the per-field Enter and Esc handling.
    edt_usuario->installEventFilter(this);
    edt_senha->installEventFilter(this);

    PNGButton1 = new TBotaoImagem(
        QString(), QStringLiteral(":/assets/login/entrar.svg"), QStringLiteral("Conectar"), ZelvoPanel1);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setGeometry(364, 161, 56, 59);
    PNGButton1->SetTamanhoFigura(QSize(44, 44));
    connect(PNGButton1, &QAbstractButton::clicked, this, Protege(this, &TFrmLogin::PNGButton1Click));

    LbAcessoUsuario = new QLabel(QStringLiteral("Aguardando..."), ZelvoPanel1);
    LbAcessoUsuario->setObjectName(QStringLiteral("LbAcessoUsuario"));
    QFont italico = FonteSailec(13);
    italico.setItalic(true);
    LbAcessoUsuario->setFont(italico);
    LbAcessoUsuario->setAlignment(Qt::AlignCenter);
    LbAcessoUsuario->setWordWrap(true);
    LbAcessoUsuario->setPalette(paleta);
    LbAcessoUsuario->setGeometry(0, 233, 504, 34);

    Label6 = Rotulo(
        ZelvoPanel1, QStringLiteral("Label6"), QStringLiteral("Salvar Usuário e Senha"), QPoint(62, 269), azul);
    Label3 = Rotulo(
        ZelvoPanel1, QStringLiteral("Label3"), QStringLiteral("Entrar Automaticamente"), QPoint(304, 269), azul);
    // The boxes belong to the window rather than the card, so their positions are in window
    // coordinates. Window point (47,275) is card point (41,268), just left of Label6 at (62,269).
    ZelvoPanel5 = MolduraCaixa(this, QStringLiteral("ZelvoPanel5"), CbxSalvaUsuarioeSenha,
        QStringLiteral("CbxSalvaUsuarioeSenha"), 148, QPoint(47, 275));
    ZelvoPanel6 = MolduraCaixa(
        this, QStringLiteral("ZelvoPanel6"), CbxAcessoAut, QStringLiteral("CbxAcessoAut"), 152, QPoint(289, 275));
    // A click on a caption ticks its box, as it would on the caption of an ordinary check box.
    Label6->installEventFilter(this);
    Label3->installEventFilter(this);

    ZelvoPanel2 = new TZelvoPanel(this);
    ZelvoPanel2->setObjectName(QStringLiteral("ZelvoPanel2"));
    ZelvoPanel2->setGeometry(481, 8, 29, 29);
    PintaFundo(ZelvoPanel2, Cores::Verde);
    ZelvoPanel2->SetArredondamento(10);
    PNGButton3 = new TBotaoImagem(
        QString(), QStringLiteral(":/assets/icones/fechar.svg"), QStringLiteral("Fechar"), ZelvoPanel2);
    PNGButton3->setObjectName(QStringLiteral("PNGButton3"));
    // The 49×49 button sits at (−10,−10) inside the 29×29 panel. Its centre, −10 + 24.5 = 14.5,
    // matches the panel's centre, so the panel clips it to a rounded square.
    PNGButton3->setGeometry(-10, -10, 49, 49);
    connect(PNGButton3, &QAbstractButton::clicked, this, Protege(this, &TFrmLogin::PNGButton3Click));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer starts in FormShow and stops on its first tick or on a hide that did not come from
    // the window system.
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, Protege(this, &TFrmLogin::Timer1Timer));
    InstalaTeclas(this);
}

void TFrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system showing it again (after a minimise) is not a new showing.
    if (event->spontaneous())
        return;
    // FEntrou is cleared at each new showing and set again only when Conecta completes the whole
    // sign-in.
    FEntrou = false;
    ExecutaProtegido([this] { FormShow(); });
}

void TFrmLogin::hideEvent(QHideEvent* event)
{
    // A window left before the automatic sign-in came must not sign in while hidden.
    if (!event->spontaneous())
        Timer1->stop();
    QDialog::hideEvent(event);
}

void TFrmLogin::FormShow()
{
    LeReg();
    // If the user field is disabled, the cursor goes to the password field instead.
    if (edt_usuario->isEnabled())
        edt_usuario->setFocus();
    else
        edt_senha->setFocus();
    Timer1->start();
}

void TFrmLogin::LeReg()
{
    const auto registro = AbreRegistro();
    // Only keys that exist in the settings overwrite the members; the others keep whatever they
    // held before.
    if (registro->status() == QSettings::NoError) {
        const auto le = [&registro](const QString& nome, QString& campo) {
            if (registro->contains(nome))
                campo = registro->value(nome).toString();
        };
        le(QStringLiteral("Usuario"), user);
        le(QStringLiteral("Senha"), Passw);
        le(QStringLiteral("SalvaSenha"), GravaPassw);
        le(QStringLiteral("Entrar"), AcessoAut);
    }
    // The fields and boxes are filled and ticked only. Nothing here empties a field or unticks a
    // box left from an earlier showing.
    if (GravaPassw == Verdadeiro) {
        edt_usuario->setText(user);
        edt_senha->setText(Passw);
        CbxSalvaUsuarioeSenha->setChecked(true);
    }
    if (AcessoAut == Verdadeiro)
        CbxAcessoAut->setChecked(true);
}

void TFrmLogin::CriaReg(const QString& User, const QString& Passw, const QString& GravaSenha, const QString& AcessoAut)
{
    const auto registro = AbreRegistro();
    // All four keys are written together, and the options are written as the "True"/"False" texts.
    registro->setValue(QStringLiteral("Usuario"), User);
    registro->setValue(QStringLiteral("Senha"), Passw);
    registro->setValue(QStringLiteral("SalvaSenha"), GravaSenha);
    registro->setValue(QStringLiteral("Entrar"), AcessoAut);
    GravaRegistro(*registro);
}

void TFrmLogin::Timer1Timer()
{
    // Stopping first means the timer acts at most once per showing. The box is checked at that
    // moment, so unticking it within 1.5 seconds prevents the automatic sign-in.
    Timer1->stop();
    if (CbxAcessoAut->isChecked())
        PNGButton1Click();
}

bool TFrmLogin::edt_usuarioKeyDown(int Key)
{
    // Returning true tells eventFilter that the key was handled, so the edit never receives it.
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        edt_senha->setFocus();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool TFrmLogin::edt_senhaKeyDown(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Sign-in runs inside ExecutaProtegido because Conecta rethrows some failures.
        ExecutaProtegido([this] { PNGButton1Click(); });
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool TFrmLogin::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (objeto == edt_usuario)
            return edt_usuarioKeyDown(tecla);
        if (objeto == edt_senha)
            return edt_senhaKeyDown(tecla);
    } else if (evento->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        // The click toggles the box but is not consumed; it still reaches the label.
        if (objeto == Label6)
            CbxSalvaUsuarioeSenha->toggle();
        else if (objeto == Label3)
            CbxAcessoAut->toggle();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmLogin::Situacao(const QString& texto, const QColor& cor)
{
    QPalette paleta = LbAcessoUsuario->palette();
    paleta.setColor(QPalette::WindowText, cor);
    LbAcessoUsuario->setPalette(paleta);
    LbAcessoUsuario->setText(texto);
}

void TFrmLogin::PNGButton1Click()
{
    // The waits below let timers run: the automatic sign-in must not start a second attempt.
    if (FConectando)
        return;
    // The scope guard clears the flag whether Conecta returns or throws, so a failed attempt does
    // not block the next one.
    FConectando = true;
    const auto fim = qScopeGuard([this] { FConectando = false; });
    Conecta();
}

void TFrmLogin::Conecta()
{
    // The status is pushed through the event queue, and the short wait lets it paint before the
    // request goes out.
    Situacao(QStringLiteral("Conectando..."), CorTrabalhando());
    ProcessaMensagens();
    ProcessaMensagens();
    Espera(200);

    // The options and texts are read once, after the wait. The user name is trimmed; the password
    // is sent exactly as typed.
    const QString acessoAut = TextoLogico(CbxAcessoAut->isChecked());
    const QString salva = TextoLogico(CbxSalvaUsuarioeSenha->isChecked());
    const QString usuario = edt_usuario->text().trimmed();
    const QString senha = edt_senha->text();

    QJsonObject resposta;
    try {
        TEfetuaLogin login;
        resposta = login.EfetuaLogin(usuario, senha);
    } catch (const EProtocoloHTTP& e) {
        // If the server refuses, its message is shown and the cursor returns to the password
        // field. If there is no connection, the status is shown and focus stays where it was.
        Situacao(MensagemRecusaAutenticacao(e.ErrorMessage.toUtf8()), CorFalha());
        edt_senha->setFocus();
        return;
    } catch (const EConexaoHTTP&) {
        Situacao(QStringLiteral("Sem Conexão com o Servidor!"), CorFalha());
        ProcessaMensagens();
        return;
    } catch (const EZelvo& e) {
        // An answer that cannot be read: the error display reports it, and the status line must
        // not go on saying that the window is connecting.
        Situacao(e.Mensagem(), CorFalha());
        edt_senha->setFocus();
        throw;
    }
    ProcessaMensagens();

    // The settings are written after the server accepts and before the company loads. Without the
    // save option, the user, password and both options are blanked to empty texts and "False".
    if (CbxSalvaUsuarioeSenha->isChecked())
        CriaReg(usuario, senha, salva, acessoAut);
    else
        CriaReg(QString(), QString(), Falso, Falso);

    Situacao(QStringLiteral("Validando..."), CorTrabalhando());
    ProcessaMensagens();
    Espera(500);
    Situacao(QStringLiteral("Carregando..."), CorTrabalhando());
    ProcessaMensagens();
    Espera(500);

    // Signed in only once the company is known: a workspace without its company's name and branch
    // would let counting start under no one's name. A failure leaves the session as it was.
    TFilial& filial = *frmPrincipal->Filial;
    // The current token and login are kept so that a failed company load can put them back before
    // rethrowing.
    const QString tokenAntes = filial.token(), loginAntes = filial.login();
    filial.Settoken(resposta.value(QStringLiteral("token")).toString());
    filial.Setlogin(resposta.value(QStringLiteral("usuario")).toString());
    try {
        frmPrincipal->CarregaDadosEmpresa();
    } catch (...) {
        filial.Settoken(tokenAntes);
        filial.Setlogin(loginAntes);
        Situacao(QStringLiteral("Não foi possível carregar os dados da empresa."), CorFalha());
        throw;
    }
    // FEntrou is set before accept so that whoever opened the window sees the sign-in as
    // successful.
    FEntrou = true;
    accept();
}

void TFrmLogin::PNGButton3Click()
{
    // Closing the window with this button also ends the application.
    close();
    TerminaAplicacao();
}

std::optional<QString> RenovaTokenPeloLogin()
{
    TFilial& filial = *frmPrincipal->Filial;
    // The company type, company and branch are recorded before the dialog opens, because signing
    // in may change them.
    const qint32 tipo = filial.tdoemp(), empresa = filial.codemp(), numero = filial.codfil();
    AbrirTela(qobject_cast<QApplication*>(QCoreApplication::instance()), FrmLogin);
    if (!FrmLogin->EntrouComSucesso())
        return std::nullopt;
    // A new sign-in starts on the user's first branch, but the work under way (the count on screen,
    // the request to send again) belongs to the branch the workspace was on: the session goes back
    // there first, or the request would reach another branch's count.
    if (empresa != 0 && (filial.codemp() != empresa || filial.codfil() != numero)) {
        const QString corpo
            = QStringLiteral("{\"tipoempresa\":%1,\"empresa\":%2,\"codigo\":%3}").arg(tipo).arg(empresa).arg(numero);
        filial.Settoken(
            LeTokenFilial(MetodoPOSTTratado(QStringLiteral("tokens/conectarfilial"), filial.token(), corpo).toUtf8()));
        frmPrincipal->CarregaDadosEmpresa();
    }
    // The returned token belongs to the original branch when a switch back happened, and otherwise
    // to the branch the sign-in chose.
    return filial.token();
}
