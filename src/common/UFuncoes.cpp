#include "common/UFuncoes.h"

#include "common/UErros.h"
#include "common/USom.h"
#include "server/UFuncoesHTTP.h"
#include "ui/UAguarde.h"
#include "ui/UEsmanhecer.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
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

// --- server calls ------------------------------------------------------------------------------

namespace {

TRenovaToken& Renovacao()
{
    static TRenovaToken renova;
    return renova;
}

// The developer's message without the names of the database exception classes in front of it.
QString LimpaMensagemDesenvolvedor(QString d)
{
    d.remove(QStringLiteral("java.sql.SQLException: "));
    d.remove(QStringLiteral("org.postgresql.util.PSQLException: "));
    return d;
}

enum class TMetodo { Get, Post, Put, Delete };

} // namespace

QString MensagemRecusaServidor(const QString& corpo, bool envio)
{
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.toUtf8());
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject())
        return MsgErroServidor;
    const QJsonObject erro = doc.array().first().toObject();
    const QJsonValue u = erro.value(QStringLiteral("mensagemusuario"));
    const QJsonValue d = erro.value(QStringLiteral("mensagemdesenvolvedor"));
    if (!u.isString() || !d.isString())
        return MsgErroServidor;
    const QString U = u.toString(), D = d.toString();
    if (envio) {
        if (D == u"Já existe uma contagem aberta")
            return QStringLiteral("Ops...  já existe uma contagem em aberto para essa filial");
        if (U == u"Erro desconhecido!" || U == u"Limite de crédito do cliente excedido!")
            return LimpaMensagemDesenvolvedor(D);
        return U;
    }
    if (U == u"Erro desconhecido!")
        return LimpaMensagemDesenvolvedor(D);
    return U;
}

namespace {

QString Transporte(TMetodo metodo, const QString& Url, const QString& Token, const QString& Objeto)
{
    switch (metodo) {
    case TMetodo::Get:
        return MetodoGET(Url, Token);
    case TMetodo::Post:
        return MetodoPOST(Url, Token, Objeto);
    case TMetodo::Put:
        return MetodoPUT(Url, Token, Objeto);
    case TMetodo::Delete:
        return MetodoDELETE(Url, Token);
    }
    return QString();
}

// primeira, when given, makes the first attempt in place of a new request (an answer asked for ahead).
QString Tratado(TMetodo metodo, const QString& Url, const QString& Token, const QString& Objeto, bool renovado = false,
    TRequisicaoAntecipada* primeira = nullptr)
{
    try {
        return primeira ? primeira->Resposta() : Transporte(metodo, Url, Token, Objeto);
    } catch (const EProtocoloHTTP& e) {
        switch (e.ErrorCode) {
        case 400:
        case 409:
        case 424:
            throw EZelvo(MensagemRecusaServidor(e.ErrorMessage, metodo == TMetodo::Post));
        case 401:
            break;
        default:
            throw EZelvo(MsgErroServidor);
        }
    } catch (const EConexaoHTTP&) {
        throw ESemConexao(MsgSemConexao);
    }
    // The token expired. Answering as if the request had gone through would lose the user's work
    // silently: after a new sign-in the request is sent again, once; without one the operation stops.
    if (renovado)
        throw EZelvo(MsgTokenExpirado);
    Alerta(MsgTokenExpirado, mtError, true, 0);
    const std::optional<QString> novoToken = Renovacao() ? Renovacao()() : std::nullopt;
    if (!novoToken)
        throw EAbandonada(MsgTokenExpirado);
    return Tratado(metodo, Url, *novoToken, Objeto, true);
}

} // namespace

QString MetodoGETTratado(const QString& Url, const QString& Token) { return Tratado(TMetodo::Get, Url, Token, QString()); }

QString MetodoGETTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token)
{
    return Tratado(TMetodo::Get, Url, Token, QString(), false, &Antecipado);
}

QString MetodoPUTTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Put, Url, Token, Objeto, false, &Antecipado);
}

QString MetodoPOSTTratado(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Post, Url, Token, Objeto);
}

QString MetodoPUTTratado(const QString& Url, const QString& Token, const QString& Objeto)
{
    return Tratado(TMetodo::Put, Url, Token, Objeto);
}

QString MetodoDELETETratado(const QString& Url, const QString& Token)
{
    Tratado(TMetodo::Delete, Url, Token, QString());
    return QString();
}

QString TrataString(const QString& StrOriginal)
{
    QString s = StrOriginal;
    for (const char16_t c : {u'"', u'\\', u'\'', u'\x1F', u'\n', u'\r', u'\t', u'\x01', u'\x03', u'\x07'})
        s.remove(QChar(c));
    return s;
}

void DefineRenovacaoToken(TRenovaToken renova) { Renovacao() = std::move(renova); }
