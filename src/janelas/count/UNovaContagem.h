#pragma once
// Opens a new stock count on the server for the connected branch and loads it into the workspace.
// Shown modally by the workspace's "Nova" button while no count is open. The one instance lives for
// the whole run: each show resets the date only, so the complement, the cost origin and the
// active-items choice stay as the user left them.

#include "ui/UJanelaCabecalho.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QTimeEdit;
class TBotaoImagem;

class TfrmNovaContagem : public TJanelaCabecalho
{
    Q_OBJECT
public:
    explicit TfrmNovaContagem(QWidget* parent = nullptr);

    QLabel* Label1;
    QDateEdit* dtpDataLancamento;
    // Never shown and never changed: the existence check always asks for this time of day.
    QTimeEdit* dtpHoraLancamento;
    QLabel* Label2;
    QLineEdit* edComplementoPadrao;
    QLabel* Label3;
    QComboBox* cbOrigemCusto;
    QCheckBox* cbSomenteItensAtivos;
    QFrame* Panel1; // the black frame around the button
    QFrame* Panel2; // a click on it counts as a click on the button
    TBotaoImagem* PNGIniciar;

    void FormShow();
    // Cost origin code the server knows: "Preço de venda", the third item, is 3.
    qint32 getOricus() const;
    // Body of the opening request; it is also written to the log.
    QString getJson();
    // True when the server already holds a count at that regional date-time text.
    bool checkExistContagem(const QString& dataHora);
    void PNGIniciarClick();
    void PNGButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void MontaTela();
};

extern TfrmNovaContagem* frmNovaContagem;
