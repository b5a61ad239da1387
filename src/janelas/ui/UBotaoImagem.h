#pragma once
// Image button: a picture and an optional caption side by side, drawn flat on the colour of the
// panel that holds it. Like the command buttons of the layout it does not take the keyboard focus.

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

class TBotaoImagem : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBotaoImagem(QWidget* parent = nullptr);
    TBotaoImagem(const QString& caption, const QString& figura, const QString& dica, QWidget* parent = nullptr);

    // Picture from a resource path such as ":/assets/icones/fechar.svg"; empty for none.
    void SetFigura(const QString& caminho);
    void SetTamanhoFigura(const QSize& tamanho);
    void SetCorTexto(const QColor& cor);
    void SetCorFundo(const QColor& cor); // invalid colour: transparent

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QSize FTamanhoFigura{20, 20};
    QColor FCorTexto{Qt::black};
    QColor FCorFundo;
    bool FSobre = false;
};
