#pragma once
// Question window of Pergunta: "Sim" / "Não", with "Não" holding the focus when it opens. The
// keyboard works on two plain push buttons hidden beneath the framed image buttons; a blue ring
// around the framed button shows which of them has the focus.

#include "ui/UMensagem.h"

class QPushButton;

class TFrmPergunta : public TFrmDialogo
{
    Q_OBJECT
public:
    explicit TFrmPergunta(QWidget* parent = nullptr);

    QLabel* ImgMsg;
    QLabel* LblTitulo;
    TBotaoImagem* PNGButton2;
    QPlainTextEdit* MmMensagem;
    QPushButton* FocoSim;
    QPushButton* FocoNao;
    QWidget* Panel6;
    QWidget* Panel7;
    QWidget* Panel2;
    QWidget* Panel3;
    TBotaoImagem* BtnSim;
    QWidget* Panel4;
    QWidget* Panel5;
    TBotaoImagem* BtnNao;

    bool Resultado = false;

    void BtnSimClick();
    void BtnNaoClick();
    void PNGButton2Click();
    void FocoSimEnter();
    void FocoNaoEnter();
    void MmMensagemEnter();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* alvo, QEvent* event) override;
};
