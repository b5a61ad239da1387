#include "common/UFuncoes.h"

#include "common/UErros.h"
#include "common/USom.h"
#include "ui/UAguarde.h"
#include "ui/UEsmanhecer.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>

// --- test seam of the dialogs ------------------------------------------------------------------

namespace {

struct TEstadoSeam
{
    bool Ativo = false;
    QList<bool> Respostas;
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
}

bool Ativo()
{
    return Seam().Ativo;
}

void EnfileiraResposta(bool resposta)
{
    Seam().Respostas.append(resposta);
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

namespace {

// Messages from the server may carry Windows line ends; each of them is one line break.
QString TextoDoMemo(const QString& texto)
{
    QString linhas = texto;
    linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return linhas;
}

} // namespace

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

    frm->MmMensagem->setPlainText(TextoDoMemo(sMensagem));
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
    frm->MmMensagem->setPlainText(TextoDoMemo(Texto));
    esmanhecer->show();
    frm->exec();
    return frm->Resultado;
}

TFrmAguarde* MostraAguarde(const QString& Texto)
{
    auto frm = std::make_unique<TFrmAguarde>();
    auto* esmanhecer = new TFrmEsmanhecer(frm.get());
    esmanhecer->FrmPai = frm.get();
    frm->MmMensagem->setPlainText(TextoDoMemo(Texto));
    esmanhecer->show();
    frm->show();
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

TAguardeEscopo::TAguardeEscopo(const QString& texto)
    : FJanela(MostraAguarde(texto))
{
}

TAguardeEscopo::~TAguardeEscopo()
{
    FechaAguarde(FJanela);
}

void TAguardeEscopo::Texto(const QString& texto)
{
    FJanela->MmMensagem->setPlainText(TextoDoMemo(texto));
    FJanela->repaint();
    ProcessaMensagens();
}

void ProcessaMensagens()
{
    QCoreApplication::processEvents();
}

// --- error display -----------------------------------------------------------------------------

void MostraErro(const std::exception& erro)
{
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
