#include "common/UDialogos.h"

#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/USom.h"
#include "server/UFuncoesHTTP.h"
#include "ui/UAguarde.h"
#include "ui/UEsmanhecer.h"
#include "ui/UFontes.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <memory>

// --- test seam of the dialogs ------------------------------------------------------------------

namespace {

struct TEstadoSeam
{
    bool Ativo = false;
    QList<bool> Respostas;
    QList<std::optional<QString>> Textos;
    QList<std::optional<QString>> Arquivos;
    QList<TDialogoRegistrado> Registro;
};

TEstadoSeam& Seam()
{
    static TEstadoSeam estado;
    return estado;
}

} // namespace

namespace SeamDialogos {

void Ativa()
{
    Seam() = TEstadoSeam {};
    Seam().Ativo = true;
}

void Desativa()
{
    Seam().Ativo = false;
    Seam().Respostas.clear();
    Seam().Textos.clear();
    Seam().Arquivos.clear();
}

bool Ativo()
{
    return Seam().Ativo;
}

void EnfileiraResposta(bool resposta)
{
    Seam().Respostas.append(resposta);
}

void EnfileiraTexto(std::optional<QString> texto)
{
    Seam().Textos.append(std::move(texto));
}

void EnfileiraArquivo(std::optional<QString> caminho)
{
    Seam().Arquivos.append(std::move(caminho));
}

const QList<TDialogoRegistrado>& Registro()
{
    return Seam().Registro;
}

void LimpaRegistro()
{
    Seam().Registro.clear();
}

} // namespace SeamDialogos

// --- dialog functions --------------------------------------------------------------------------


void Alerta(const QString& sMensagem, TMsgDlgType tipoMSG, bool Tempo, int heightMsg)
{
    if (SeamDialogos::Ativo()) {
        Seam().Registro.append({ TDialogoRegistrado::Alerta, sMensagem, tipoMSG, Tempo });
        return;
    }

    // The overlay belongs to the message window and is destroyed with it on every path.
    auto frm = std::make_unique<TFrmMensagem>();
    auto* esmanhecer = new TFrmEsmanhecer(frm.get());

    frm->ImgMsg->clear();
    switch (tipoMSG) {
    case mtWarning:
        frm->ImgMsg->setPixmap(TFrmMensagem::Figura(QString::fromLatin1(TFrmMensagem::ILIconesMsg[0])));
        frm->LblTitulo->setText(QStringLiteral("Atenção!"));
        BipeAlerta();
        break;
    case mtError:
        frm->ImgMsg->setPixmap(TFrmMensagem::Figura(QString::fromLatin1(TFrmMensagem::ILIconesMsg[1])));
        frm->LblTitulo->setText(QStringLiteral("Erro!"));
        BipeAlerta();
        break;
    case mtInformation:
        frm->ImgMsg->setPixmap(TFrmMensagem::Figura(QString::fromLatin1(TFrmMensagem::ILIconesMsg[2])));
        frm->LblTitulo->setText(QStringLiteral("Informação!"));
        break;
    case mtConfirmation:
    case mtCustom:
        break;
    }
    frm->LblTitulo->adjustSize();

    if (heightMsg > 0) {
        frm->MmMensagem->resize(frm->MmMensagem->width(), frm->MmMensagem->height() + heightMsg);
        frm->resize(frm->width(), frm->height() + heightMsg);
    }

    frm->MmMensagem->setPlainText(TFrmDialogo::TextoDoMemo(sMensagem));
    esmanhecer->show();

    if (!Tempo || tipoMSG == mtError) {
        frm->LblFechamento->hide();
        frm->TempoFechamento->stop();
    }

    frm->exec();
}

int AlturaParaMensagem(const QString& sMensagem)
{
    // Laid out as the message window's text box lays out plain text: each paragraph wrapped in its
    // font within the box's width less the document's margins. The box scrolls once the
    // paragraphs and the bottom margin pass its height less the top margin and a pixel.
    const QRect area = TFrmMensagem::AreaMensagem;
    const qreal margem = QTextDocument().documentMargin();
    const QFont fonte = FonteSailec(16);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int altura = 0;
    for (const QString& paragrafo : TFrmDialogo::TextoDoMemo(sMensagem).split(u'\n')) {
        QTextLayout layout(paragrafo, fonte);
        layout.setTextOption(opcao);
        layout.beginLayout();
        qreal alturaParagrafo = 0;
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            linha.setLineWidth(area.width() - 2 * margem);
            alturaParagrafo += linha.height();
        }
        layout.endLayout();
        altura += int(alturaParagrafo);
    }
    return qMax(0, altura + 2 * int(margem) + 1 - area.height());
}

bool Pergunta(const QString& Texto, bool bsomalerta)
{
    // The question never sounds; the flag stays for the callers that pass it.
    Q_UNUSED(bsomalerta);

    if (SeamDialogos::Ativo()) {
        Seam().Registro.append({ TDialogoRegistrado::Pergunta, Texto, mtConfirmation, false });
        return Seam().Respostas.isEmpty() ? false : Seam().Respostas.takeFirst();
    }

    auto frm = std::make_unique<TFrmPergunta>();
    auto* esmanhecer = new TFrmEsmanhecer(frm.get());
    frm->Resultado = false;
    frm->MmMensagem->setPlainText(TFrmDialogo::TextoDoMemo(Texto));
    esmanhecer->show();
    frm->exec();
    return frm->Resultado;
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value)
{
    if (SeamDialogos::Ativo()) {
        Seam().Registro.append({ TDialogoRegistrado::Entrada, ACaption + u'|' + APrompt, mtCustom, false });
        const std::optional<QString> texto = Seam().Textos.isEmpty() ? std::nullopt : Seam().Textos.takeFirst();
        if (!texto)
            return false;
        Value = *texto;
        return true;
    }
    QInputDialog caixa(QApplication::activeWindow());
    caixa.setWindowTitle(ACaption);
    caixa.setLabelText(APrompt);
    caixa.setTextValue(Value);
    caixa.setOkButtonText(QStringLiteral("OK"));
    caixa.setCancelButtonText(QStringLiteral("Cancelar"));
    if (caixa.exec() != QDialog::Accepted)
        return false;
    Value = caixa.textValue();
    return true;
}

void ConfiguraDialogoArquivo(QFileDialog& dialogo, bool deveExistir)
{
    dialogo.setAcceptMode(deveExistir ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialogo.setFileMode(deveExistir ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialogo.setNameFilters({ QStringLiteral("Arquivos CSV (*.csv)"), QStringLiteral("Todos os arquivos (*)") });
    // The export's file is a CSV file even when the user typed only a name; the dialog then also
    // checks that name, with the extension, against the existing files before replacing one.
    if (!deveExistir)
        dialogo.setDefaultSuffix(QStringLiteral("csv"));
    // After the accept mode, which would otherwise put Qt's own title back.
    dialogo.setWindowTitle(deveExistir ? QStringLiteral("Importar arquivo CSV") : QStringLiteral("Exportar arquivo CSV"));
}

std::optional<QString> EscolheArquivo(QWidget* dono, bool deveExistir)
{
    if (SeamDialogos::Ativo()) {
        Seam().Registro.append({ TDialogoRegistrado::Arquivo, deveExistir ? QStringLiteral("abrir") : QStringLiteral("gravar"),
            mtCustom, false });
        return Seam().Arquivos.isEmpty() ? std::nullopt : Seam().Arquivos.takeFirst();
    }
    QFileDialog dialogo(dono);
    ConfiguraDialogoArquivo(dialogo, deveExistir);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    return dialogo.selectedFiles().first();
}

namespace {

// The wait window shown over its own dimming overlay, which goes with it.
void ExibeAguarde(TFrmAguarde* frm, const QString& Texto)
{
    auto* esmanhecer = new TFrmEsmanhecer(frm);
    esmanhecer->FrmPai = frm;
    frm->DefineTexto(Texto);
    frm->MostraTexto();
    esmanhecer->show();
    frm->show();
}

} // namespace

TFrmAguarde* MostraAguarde(const QString& Texto)
{
    auto frm = std::make_unique<TFrmAguarde>();
    ExibeAguarde(frm.get(), Texto);
    return frm.release();
}

void FechaAguarde(TFrmAguarde* aguarde)
{
    if (!aguarde)
        return;
    aguarde->close();
    delete aguarde;
}

void AbrirTela(QApplication* App, QDialog* Formulario)
{
    Q_UNUSED(App);
    const auto escondeEDestroi = [](TFrmEsmanhecer* esmanhecer) {
        esmanhecer->hide();
        delete esmanhecer;
    };
    std::unique_ptr<TFrmEsmanhecer, decltype(escondeEDestroi)> esmanhecer(new TFrmEsmanhecer, escondeEDestroi);
    esmanhecer->show();
    // The dimmed screen is painted before the modal window runs its own loop.
    ProcessaMensagens();
    Formulario->exec();
}

namespace {
TAguardeEscopo* GEscopoAguarde = nullptr; // the innermost one up
} // namespace

bool AguardeAtivo() { return GEscopoAguarde != nullptr; }

TAguardeEscopo::TAguardeEscopo(const QString& texto)
    : FJanela(MostraAguarde(texto))
    , FAnterior(GEscopoAguarde)
{
    GEscopoAguarde = this;
    // Painted now, before the work that follows holds the screen.
    FJanela->repaint();
    ProcessaMensagens();
    FUltimaPintura.start();
}

TAguardeEscopo::~TAguardeEscopo()
{
    GEscopoAguarde = FAnterior;
    FechaAguarde(FJanela);
}

namespace {

// A late request shown in a wait window: the one of the work under way, or one of its own.
class TEsperaNaJanela : public TEsperaLonga {
public:
    explicit TEsperaNaJanela(std::function<void()> cancela)
    {
        if (GEscopoAguarde) {
            FJanela = GEscopoAguarde->Janela();
        } else {
            FPropria.reset(new TFrmAguarde);
            FJanela = FPropria.get();
        }
        // A request that waits inside the wait of another (sent from a timer meanwhile) takes the
        // button over, and gives it back when it ends.
        if (FJanela->CancelarVisivel())
            FAnterior = FJanela->Cancela();
        // A window of its own is modal from its first show.
        FJanela->MostraCancelar(std::move(cancela));
        if (FPropria)
            ExibeAguarde(FPropria.get(), MsgAguardandoServidor);
    }
    ~TEsperaNaJanela() override
    {
        if (!FJanela)
            return;
        if (FAnterior)
            FJanela->MostraCancelar(FAnterior);
        else
            FJanela->EscondeCancelar();
    }
    TEsperaNaJanela(const TEsperaNaJanela&) = delete;
    TEsperaNaJanela& operator=(const TEsperaNaJanela&) = delete;

private:
    QPointer<TFrmAguarde> FJanela;
    std::function<void()> FAnterior;
    struct TFecha {
        void operator()(TFrmAguarde* janela) const { FechaAguarde(janela); }
    };
    std::unique_ptr<TFrmAguarde, TFecha> FPropria;
};

} // namespace

std::unique_ptr<TEsperaLonga> MostraEsperaServidor(std::function<void()> cancela)
{
    return std::make_unique<TEsperaNaJanela>(std::move(cancela));
}

void TAguardeEscopo::Texto(const QString& texto)
{
    FJanela->DefineTexto(texto);
    PintaSeFazTempo();
}

void TAguardeEscopo::Texto(const QString& antes, qsizetype numero, const QString& depois)
{
    FJanela->DefineTexto(antes, numero, depois);
    PintaSeFazTempo();
}

void TAguardeEscopo::PintaSeFazTempo()
{
    // A count's commands change the text for every item; showing each one would take far longer
    // than the work it reports. The window is painted now when it has not been for a moment, and
    // otherwise as soon as an event loop runs (a request waiting for its answer).
    if (FUltimaPintura.isValid() && FUltimaPintura.elapsed() < kIntervaloPinturaMs)
        return;
    FJanela->MostraTexto();
    FJanela->repaint();
    ProcessaMensagens();
    FUltimaPintura.start();
}

void ProcessaMensagens()
{
    // Paints and timers, but no clicks or keys: those wait until the work in progress is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- error display -----------------------------------------------------------------------------

void MostraErro(const std::exception& erro)
{
    if (dynamic_cast<const EAbandonada*>(&erro)) {
        if (SeamDialogos::Ativo())
            Seam().Registro.append({ TDialogoRegistrado::Abandono, MensagemDe(erro), mtError, false });
        return;
    }
    const QString mensagem = MensagemDe(erro);
    if (SeamDialogos::Ativo()) {
        Seam().Registro.append({ TDialogoRegistrado::Erro, mensagem, mtError, false });
        return;
    }
    QString titulo = QGuiApplication::applicationDisplayName();
    if (titulo.isEmpty())
        titulo = QStringLiteral("Erro");
    QMessageBox caixa(QMessageBox::Critical, titulo, mensagem, QMessageBox::Ok);
    caixa.exec();
}

void MostraFalha(std::exception_ptr falha)
{
    if (!falha)
        return;
    try {
        std::rethrow_exception(falha);
    } catch (const std::exception& erro) {
        MostraErro(erro);
    }
}

bool ExecutaProtegido(const std::function<void()>& acao)
{
    try {
        acao();
        return true;
    } catch (const std::exception& erro) {
        MostraErro(erro);
        return false;
    }
}

void AvisaTokenExpirado()
{
    Alerta(MsgTokenExpirado, mtError, true, 0);
}
