#pragma once
// Shared functions of the program: the dialog functions (message, question, wait window,
// modal window over the dimmed screen) and the application's error display.

#include <QList>
#include <QString>
#include <exception>
#include <functional>

class QApplication;
class QDialog;
class TFrmAguarde;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Message window over the dimming overlay; modal. Warnings and information close themselves after
// the 3-2-1-0 countdown when Tempo is true; errors never do. Warnings and errors beep twice.
void Alerta(const QString& sMensagem, TMsgDlgType tipoMSG, bool Tempo = true, int heightMsg = 0);
// Yes/no question; "Não" is preselected. True only for "Sim".
bool Pergunta(const QString& Texto, bool bsomalerta = false);
// Non-modal wait notice; the caller owns the window and hands it to FechaAguarde.
TFrmAguarde* MostraAguarde(const QString& Texto);
void FechaAguarde(TFrmAguarde* aguarde);
// Shows Formulario modally over the dimmed screen and returns when it has closed.
void AbrirTela(QApplication* App, QDialog* Formulario);

// Scope guard for the wait window: shown on construction, closed on destruction on every path.
class TAguardeEscopo {
public:
    explicit TAguardeEscopo(const QString& texto);
    ~TAguardeEscopo();
    TAguardeEscopo(const TAguardeEscopo&) = delete;
    TAguardeEscopo& operator=(const TAguardeEscopo&) = delete;

    // Replaces the text, repaints the window and lets pending window messages be processed.
    void Texto(const QString& texto);
    TFrmAguarde* Janela() const { return FJanela; }

private:
    TFrmAguarde* FJanela;
};

// Repaint what is pending and process the pending window messages once.
void ProcessaMensagens();

// The application's error display: a standard message box with the exception's message.
void MostraErro(const std::exception& erro);
// Runs acao and shows any exception it raises with MostraErro; true when it ran to the end.
bool ExecutaProtegido(const std::function<void()>& acao);

// Test seam: while active, Alerta, Pergunta and MostraErro show no window. Each call is recorded;
// Pergunta takes its answer from the queued answers ("Não" when none is queued).
struct TDialogoRegistrado {
    enum TTipo { Alerta, Pergunta, Erro } Tipo;
    QString Texto;
    TMsgDlgType TipoMSG = mtCustom;
    bool Tempo = false;
};
namespace SeamDialogos {
void Ativa(); // starts with an empty record and no queued answers
void Desativa();
bool Ativo();
void EnfileiraResposta(bool resposta);
const QList<TDialogoRegistrado>& Registro();
void LimpaRegistro();
} // namespace SeamDialogos
