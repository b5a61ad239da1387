#pragma once
// Wait notice shown around long work by MostraAguarde / FechaAguarde (or TAguardeEscopo). It has no
// buttons and takes no keys; its text changes between the steps of the work.

#include "ui/UMensagem.h"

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
    // shown, or at the next turn of an event loop (a request waiting for its answer): laying a text
    // out costs more than many steps of the work, and a text no one saw needs no layout.
    void DefineTexto(const QString& texto);
    const QString& Texto() const { return FTexto; }
    void MostraTexto(); // into the memo now

private:
    QString FTexto;
    QTimer* FAtualiza;
};

// The instance the application creates at start; the dialog functions make their own.
extern TFrmAguarde* FrmAguarde;
