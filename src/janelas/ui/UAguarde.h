#pragma once
// Wait notice shown around long work by MostraAguarde / FechaAguarde (or TAguardeEscopo). It takes
// no keys; its text changes between the steps of the work. While a request to the server is late it
// shows "Cancelar" and is modal: the only thing the user can reach is that button.

#include "ui/UMensagem.h"

#include <QElapsedTimer>

#include <functional>

class QTimer;

class TFrmAguarde : public TFrmDialogo
{
    Q_OBJECT
public:
    explicit TFrmAguarde(QWidget* parent = nullptr);

    QLabel* LblTitulo;
    QLabel* ImgMsg;
    QPlainTextEdit* MmMensagem;

    // The text of the work's current step ("\r\n" breaks a line). The memo takes it when it is
    // shown, or at a turn of an event loop (a request waiting for its answer) once
    // kIntervaloTextoMs have passed since it last took one: laying a text out costs more than many
    // steps of the work, and a text no one saw needs no layout.
    void DefineTexto(const QString& texto);
    // The text antes + numero + depois, put together only when it is read or shown: a step that
    // changes nothing but its number costs no text of its own.
    void DefineTexto(const QString& antes, qsizetype numero, const QString& depois);
    static constexpr qint64 kIntervaloTextoMs = 50;
    const QString& Texto() const;
    void MostraTexto(); // into the memo now

    QWidget* PnlCancelar; // the button's frame
    TBotaoImagem* BtnCancelar;
    // Shows "Cancelar", which calls cancela when clicked, and makes the window modal.
    void MostraCancelar(std::function<void()> cancela);
    // Takes the button away and gives the window back the modality it had.
    void EscondeCancelar();
    bool CancelarVisivel() const;
    const std::function<void()>& Cancela() const { return FCancela; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DefineModalidade(Qt::WindowModality modalidade);
    void AgendaExibicao();
    mutable QString FTexto;
    // The parts of a text still to be put together (FPorMontar), as DefineTexto with a number left them.
    QString FAntes, FDepois;
    qsizetype FNumero = 0;
    mutable bool FPorMontar = false;
    QTimer* FAtualiza;
    QElapsedTimer FUltimaExibicao; // since the memo last took the text
    std::function<void()> FCancela;
    Qt::WindowModality FModalidadeAnterior = Qt::NonModal;
};

// The instance the application creates at start; the dialog functions make their own.
extern TFrmAguarde* FrmAguarde;
