#pragma once
// Message window of Alerta, and the look it shares with the question and wait windows: no title
// bar, a white face (Panel1, the client area) inside a 1-pixel black frame, centred on the desktop.
// Components sit at fixed pixel positions on Panel1, like the window design.

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <array>

class QLabel;
class QPlainTextEdit;
class QTimer;
class TBotaoImagem;

// Base of the three dialog windows: the frame, the face and the pieces they all build from.
class TFrmDialogo : public QDialog
{
    Q_OBJECT
public:
    static constexpr int LarguraCliente = 478;
    static constexpr int AlturaCliente = 221;

    explicit TFrmDialogo(QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;

    // A 70 x 70 picture from an SVG resource, drawn proportionally.
    static QPixmap Figura(const QString& caminho);
    // A message as its memo shows it: Windows line ends (servers send them) become one line break.
    static QString TextoDoMemo(const QString& texto);

protected:
    QWidget* CriaPainel(QWidget* pai, const QString& nome, const QRect& area, const QColor& cor);
    QLabel* CriaImagem(const QPoint& pos);
    QLabel* CriaTitulo(const QPoint& pos, const QString& caption);
    QPlainTextEdit* CriaMemo(const QRect& area);
    // A framed image button: black panel, white inner panel, the button filling it.
    TBotaoImagem* CriaBotaoEmoldurado(const QRect& area, const QString& nomeFora, const QString& nomeDentro,
        const QString& nomeBotao, const QString& caption, const QString& dica, const QString& figura, QWidget** fora,
        QWidget** dentro);
    TBotaoImagem* CriaBotaoFechar(const QString& nome);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class TFrmMensagem : public TFrmDialogo
{
    Q_OBJECT
public:
    // Icons by message type: warning, error, information.
    static constexpr std::array<const char*, 3> ILIconesMsg { ":/assets/dialogos/aviso.svg",
        ":/assets/dialogos/erro.svg", ":/assets/dialogos/informacao.svg" };

    // Where the message's text box sits on the face; Alerta's heightMsg adds to its height.
    static constexpr QRect AreaMensagem { 7, 86, 466, 84 };

    explicit TFrmMensagem(QWidget* parent = nullptr);

    QLabel* ImgMsg;
    QLabel* LblTitulo;
    QLabel* LblFechamento;
    TBotaoImagem* BtnFechar;
    QPlainTextEdit* MmMensagem;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3;
    TBotaoImagem* BtnOk;
    QWidget* Panel7;
    QTimer* TempoFechamento;

    int segundos = 3;

    void TempoFechamentoTimer();
    void BtnOkClick();
    void BtnFecharClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* alvo, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool TeclaFecha(int tecla);
};
