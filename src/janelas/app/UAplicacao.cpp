#include "app/UAplicacao.h"

#include "app/URoteiroManual.h"

#include "app/UDM.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "count/UContagem.h"
#include "server/UFuncoesHTTP.h"
#include "count/UListaContagens.h"
#include "count/UNovaContagem.h"
#include "count/UPesquisaProdutos.h"
#include "count/UPrincipal.h"
#include "count/UVariacoes.h"
#include "signin/ULogin.h"
#include "signin/UTrocarFilial.h"
#include "ui/UAguarde.h"
#include "ui/UEsmanhecer.h"
#include "ui/UFontes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLayout>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

bool GTerminando = false;

// The application object: an exception that a handler let through is shown to the user here, the
// way every other error is, and the loop goes on.
class TAplicacaoZelvo : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receptor, QEvent* evento) override
    {
        try {
            return QApplication::notify(receptor, evento);
        } catch (const std::exception& e) {
            MostraErro(e);
        }
        return false;
    }
};

// Development aid for machines without a display: when ZELVO_CAPTURA names a file, a picture of the
// main window is saved there once it is up and idle (or, if it is still waiting for a sign-in after
// a while, a picture of the workspace as it stands).
void AgendaCaptura()
{
    const QString arquivo = qEnvironmentVariable("ZELVO_CAPTURA");
    if (arquivo.isEmpty())
        return;
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, relogio, arquivo] {
        if (!frmPrincipal)
            return;
        bool ocupado = QApplication::activeModalWidget() != nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<TFrmAguarde*>(w))
                ocupado = true;
        const bool pronto = frmPrincipal->isVisible() && !ocupado && relogio->elapsed() > 1500;
        if (!pronto && relogio->elapsed() < 8000)
            return;
        if (!frmPrincipal->isVisible()) {
            frmPrincipal->ensurePolished();
            if (frmPrincipal->layout())
                frmPrincipal->layout()->activate();
        }
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        frmPrincipal->grab().save(arquivo, "PNG");
        timer->stop();
    });
    timer->start(250);
}

} // namespace

void TerminaAplicacao()
{
    GTerminando = true;
    QCoreApplication::quit();
}

bool AplicacaoTerminando() { return GTerminando; }

void ReiniciaTerminoAplicacao() { GTerminando = false; }

void CriaJanelas()
{
    ConfiguraFontes();
    frmPrincipal = new TfrmPrincipal;
    FrmLogin = new TFrmLogin;
    FrmEsmanhecer = new TFrmEsmanhecer;
    FrmTrocarFilial = new TFrmTrocarFilial(frmPrincipal);
    DM = new TDM;
    DM->DataModuleCreate();
    frmPrincipal->LigaDiario();
    frmContagem = new TfrmContagem(frmPrincipal);
    frmNovaContagem = new TfrmNovaContagem(frmPrincipal);
    frmPesquisaProdutos = new TfrmPesquisaProdutos(frmPrincipal);
    FrmAguarde = new TFrmAguarde;
    frmListaContagens = new TfrmListaContagens(frmPrincipal);
    frmVariacoes = new TfrmVariacoes(frmPrincipal);
    // What the server calls ask of the user goes through the windows: the expired token's message,
    // the sign-in that renews it, and the wait window of a late answer.
    DefineAvisoTokenExpirado(AvisaTokenExpirado);
    DefineRenovacaoToken(RenovaTokenPeloLogin);
    DefineAvisoEspera(MostraEsperaServidor);
}

void DestroiJanelas()
{
    // The expired token's message stays: it needs none of these windows, and without a sign-in it
    // is still shown before the operation stops.
    DefineRenovacaoToken(nullptr);
    DefineAvisoEspera(nullptr);
    // The satellites are children of the main window; they go first, in the reverse order.
    delete frmVariacoes;
    frmVariacoes = nullptr;
    delete frmListaContagens;
    frmListaContagens = nullptr;
    delete FrmAguarde;
    FrmAguarde = nullptr;
    delete frmPesquisaProdutos;
    frmPesquisaProdutos = nullptr;
    delete frmNovaContagem;
    frmNovaContagem = nullptr;
    delete frmContagem;
    frmContagem = nullptr;
    delete FrmTrocarFilial;
    FrmTrocarFilial = nullptr;
    delete FrmEsmanhecer;
    FrmEsmanhecer = nullptr;
    delete FrmLogin;
    FrmLogin = nullptr;
    delete frmPrincipal;
    frmPrincipal = nullptr;
    // After the workspace, whose sending uses its journal.
    delete DM;
    DM = nullptr;
}

bool CarregaTraducoes(const QString& pasta)
{
    // Only qtbase: the widgets, dialogs and standard buttons the program shows all come from it.
    auto traducao = std::make_unique<QTranslator>();
    if (!traducao->load(QStringLiteral("qtbase_pt_BR"),
            pasta.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : pasta))
        return false;
    QCoreApplication::installTranslator(traducao.get());
    traducao.release()->setParent(QCoreApplication::instance());
    return true;
}

int ExecutaPrograma(int argc, char* argv[])
{
    TAplicacaoZelvo app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quantara"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelvo - Quantara"));
    QApplication::setQuitOnLastWindowClosed(false);
    CarregaTraducoes();
    ConfiguraFontes();
    CriaJanelas();
    AgendaCaptura();
    AgendaRoteiroManual();
    // The first show of the main window runs inside the loop, so that a sign-in left without
    // signing in can end it.
    QTimer::singleShot(0, frmPrincipal, [] { frmPrincipal->MostraInicial(); });
    const int resultado = AplicacaoTerminando() ? 0 : app.exec();
    DestroiJanelas();
    // Connections are closed while the TLS layer is still there to close them.
    ReiniciaTransporte();
    return resultado;
}
