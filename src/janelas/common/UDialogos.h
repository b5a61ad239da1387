#pragma once
// The dialog functions of the program (message, question, wait window, modal window over the dimmed
// screen, text box, file dialog), the application's error display, and their test seam.

#include "common/UErros.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QApplication;
class QDialog;
class QWidget;
class TFrmAguarde;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Message window over the dimming overlay; modal. Warnings and information close themselves after
// the 3-2-1-0 countdown when Tempo is true; errors never do. Warnings and errors beep twice.
void Alerta(const QString& sMensagem, TMsgDlgType tipoMSG, bool Tempo = true, int heightMsg = 0);
// The heightMsg that lets Alerta show the whole text, wrapped, without scrolling; 0 when it fits.
// The closing countdown sits under the text box, so a taller box goes with Tempo false.
int AlturaParaMensagem(const QString& sMensagem);
// Yes/no question; "Não" is preselected. True only for "Sim".
bool Pergunta(const QString& Texto, bool bsomalerta = false);
// Non-modal wait notice; the caller owns the window and hands it to FechaAguarde.
TFrmAguarde* MostraAguarde(const QString& Texto);
void FechaAguarde(TFrmAguarde* aguarde);
// Shows Formulario modally over the dimmed screen and returns when it has closed.
void AbrirTela(QApplication* App, QDialog* Formulario);

// Scope guard for the wait window: shown and painted on construction (pending window messages are
// processed once), closed on destruction on every path. A request to the server that is late while
// it is up gives it "Cancelar" (see MostraEsperaServidor).
class TAguardeEscopo {
public:
    explicit TAguardeEscopo(const QString& texto);
    ~TAguardeEscopo();
    TAguardeEscopo(const TAguardeEscopo&) = delete;
    TAguardeEscopo& operator=(const TAguardeEscopo&) = delete;

    // Replaces the text; repaints the window and lets pending window messages be processed when it
    // was last painted more than kIntervaloPinturaMs ago.
    void Texto(const QString& texto);
    // The same for antes + numero + depois, put together only when the window shows it or the text
    // is read (TFrmAguarde::DefineTexto): the step of work that changes the number every item.
    void Texto(const QString& antes, qsizetype numero, const QString& depois);
    TFrmAguarde* Janela() const { return FJanela; }
    static constexpr qint64 kIntervaloPinturaMs = 50;

private:
    TFrmAguarde* FJanela;
    void PintaSeFazTempo();
    QElapsedTimer FUltimaPintura;
    TAguardeEscopo* FAnterior; // the scope this one is inside of, if any
};

// A wait window of TAguardeEscopo is up: an operation is running its steps, and nothing should open
// a window over it.
bool AguardeAtivo();

// The program's notice of a late answer from the server (installed with DefineAvisoEspera): the wait
// window of the innermost TAguardeEscopo gains "Cancelar", keeping its text; with none up, a wait
// window with MsgAguardandoServidor and "Cancelar" appears. Modal while the request waits; the
// button goes, or the window closes, when the request ends.
class TEsperaLonga;
std::unique_ptr<TEsperaLonga> MostraEsperaServidor(std::function<void()> cancela);
inline const QString MsgAguardandoServidor = QStringLiteral("Aguardando resposta do servidor...");

// Asks for a text in a small input box (caption, prompt, starting with Value); false when the user
// cancels, and Value then stays as it was.
bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value);

// The CSV file dialog owned by dono: with deveExistir an existing file to open (the import), else a
// file to save (the export), where a new name may be typed, ".csv" is added to a name typed without
// an extension and replacing an existing file is confirmed first. It lists CSV files, or every file.
// Nothing when the user cancels.
std::optional<QString> EscolheArquivo(QWidget* dono, bool deveExistir);
// The settings of EscolheArquivo's dialog, apart so that they can be checked without showing it.
class QFileDialog;
void ConfiguraDialogoArquivo(QFileDialog& dialogo, bool deveExistir);

// Repaint what is pending and process the pending window messages once.
void ProcessaMensagens();

// The application's error display: a standard message box with the exception's message.
void MostraErro(const std::exception& erro);
// The same for a failure kept to be shown later; nothing when there is none.
void MostraFalha(std::exception_ptr falha);
// Runs acao and shows any exception it raises with MostraErro; true when it ran to the end.
bool ExecutaProtegido(const std::function<void()>& acao);

// Test seam: while active, Alerta, Pergunta and MostraErro show no window. Each call is recorded;
// Pergunta takes its answer from the queued answers ("Não" when none is queued).
struct TDialogoRegistrado {
    // Abandono: an operation the user left, which the error display does not show.
    enum TTipo { Alerta, Pergunta, Erro, Entrada, Arquivo, Abandono } Tipo;
    QString Texto;
    TMsgDlgType TipoMSG = mtCustom;
    bool Tempo = false;
};
namespace SeamDialogos {
void Ativa(); // starts with an empty record and no queued answers
void Desativa();
bool Ativo();
void EnfileiraResposta(bool resposta);
// The next answer of EscolheArquivo: a path, or nothing for a cancelled dialog (also when none is queued).
void EnfileiraArquivo(std::optional<QString> caminho);
// The next answer of InputQuery: a text, or nothing for a cancelled box (also when none is queued).
void EnfileiraTexto(std::optional<QString> texto);
const QList<TDialogoRegistrado>& Registro();
void LimpaRegistro();
} // namespace SeamDialogos

// The program's message of an expired token, installed with DefineAvisoTokenExpirado (UFuncoes):
// MsgTokenExpirado as an error, before the sign-in window.
void AvisaTokenExpirado();
