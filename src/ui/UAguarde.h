#pragma once
// Wait notice shown around long work by MostraAguarde / FechaAguarde (or TAguardeEscopo). It has no
// buttons and takes no keys; its text changes between the steps of the work.

#include "ui/UMensagem.h"

class TFrmAguarde : public TFrmDialogo
{
    Q_OBJECT
public:
    explicit TFrmAguarde(QWidget* parent = nullptr);

    QLabel* LblTitulo;
    QLabel* ImgMsg;
    QPlainTextEdit* MmMensagem;
};

// The instance the application creates at start; the dialog functions make their own.
extern TFrmAguarde* FrmAguarde;
