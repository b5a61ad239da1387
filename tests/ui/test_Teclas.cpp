// labels: gui
// The program's keys: every command button of the workspace and of the windows it opens has the key
// its table gives it, named in its hint, and no two commands of a window share one; a key runs its
// command as a click would, and the key of a hidden command does nothing.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UNovaContagem.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"
#include "ui/UTeclas.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

QWidget* Janela(const char* nome)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome))
            return w;
    return nullptr;
}

// Keys reach the program as the window system hands them: to the active window, whose focus widget
// gets them unless a shortcut takes them first.
void Tecla(QWidget* janela, Qt::Key tecla)
{
    QTest::keyClick(janela->window()->windowHandle(), tecla, Qt::AltModifier);
}

// Runs acao on the next modal window as soon as it is active; a window still open after a while is
// closed, so that a key that does nothing fails the test instead of hanging it.
class TNaModal : public QObject {
public:
    explicit TNaModal(std::function<void(QWidget*)> acao)
        : FAcao(std::move(acao))
    {
        FSonda.setInterval(5);
        connect(&FSonda, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!Agiu && modal && modal->isActiveWindow()) {
                Agiu = true;
                FAcao(modal);
            } else if (++FVoltas > 1000) {
                FSonda.stop();
                if (modal)
                    modal->close();
            }
        });
        FSonda.start();
    }
    bool Agiu = false;

private:
    std::function<void(QWidget*)> FAcao;
    QTimer FSonda;
    int FVoltas = 0;
};

} // namespace

class TestTeclas : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cadaComandoTemSuaTecla();
    void teclaRodaComando_data();
    void teclaRodaComando();
    void teclaDaPergunta();

private:
    std::unique_ptr<TJanelasSemServidor> FJanelas;
};

void TestTeclas::init()
{
    FJanelas = std::make_unique<TJanelasSemServidor>();
}

void TestTeclas::cleanup()
{
    FJanelas.reset();
}

void TestTeclas::cadaComandoTemSuaTecla()
{
    QCOMPARE(frmPrincipal->PNGNovaContagem->toolTip(), QString("Nova contagem (Alt+N)"));
    for (const TJanelaTeclas& j : kJanelasTeclas) {
        QWidget* janela = Janela(j.Objeto);
        QVERIFY2(janela, j.Objeto);
        for (const TTeclaComando& c : kTeclas) {
            if (qstrcmp(c.Janela, j.Objeto) != 0)
                continue;
            const QByteArray onde = QByteArray(c.Janela) + '/' + c.Objeto;
            // An Alt+letter: the function keys are other features'.
            QCOMPARE(c.Tecla.keyboardModifiers(), Qt::AltModifier);
            QVERIFY2(c.Tecla.key() >= Qt::Key_A && c.Tecla.key() <= Qt::Key_Z, onde.constData());
            const QString letra(QChar(char(c.Tecla.key())));
            QObject* objeto = ObjetoDoComando(janela, c);
            QVERIFY2(objeto, onde.constData());
            QKeySequence tecla;
            QString dica;
            if (auto* botao = qobject_cast<QAbstractButton*>(objeto)) {
                QCOMPARE(botao->window(), janela);
                tecla = botao->shortcut();
                dica = botao->toolTip();
            } else {
                auto* acao = qobject_cast<QAction*>(objeto);
                QVERIFY2(acao, onde.constData());
                // Live while the window is active, not only with its menu open.
                QVERIFY2(acao->associatedObjects().contains(janela), onde.constData());
                tecla = acao->shortcut();
                dica = acao->toolTip();
            }
            QCOMPARE(tecla, QKeySequence(Qt::ALT | Qt::Key(c.Tecla.key())));
            QCOMPARE(dica, QString::fromUtf8(c.Dica) + " (Alt+" + letra + ")");
        }
        // Every button the window shows has a key, and no two of its commands share one.
        QSet<QKeySequence> vistas;
        const auto registra = [&](const QKeySequence& tecla, const QString& nome) {
            QVERIFY2(!vistas.contains(tecla), qPrintable(QString("%1: %2 %3").arg(j.Objeto, nome, tecla.toString())));
            vistas.insert(tecla);
        };
        for (QAbstractButton* botao : janela->findChildren<QAbstractButton*>()) {
            if (botao->window() != janela)
                continue;
            if (qobject_cast<TBotaoImagem*>(botao))
                QVERIFY2(!botao->shortcut().isEmpty(), qPrintable(QString("%1/%2").arg(j.Objeto, botao->objectName())));
            if (!botao->shortcut().isEmpty())
                registra(botao->shortcut(), botao->objectName());
        }
        for (QAction* acao : janela->actions())
            if (!acao->shortcut().isEmpty())
                registra(acao->shortcut(), acao->objectName());
    }
}

void TestTeclas::teclaRodaComando_data()
{
    QTest::addColumn<bool>("aberta");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("Alt+N with no count: the new-count window, closed by its Alt+F")
        << false << int(Qt::Key_N) << "nova";
    QTest::newRow("Alt+N with a count open: Nova is hidden") << true << int(Qt::Key_N) << "";
    QTest::newRow("Alt+E with a count open: the closing asks first") << true << int(Qt::Key_E) << "encerra";
    QTest::newRow("Alt+E with no count: Encerra is hidden") << false << int(Qt::Key_E) << "";
    QTest::newRow("Alt+O: the other commands") << false << int(Qt::Key_O) << "outros";
}

void TestTeclas::teclaRodaComando()
{
    QFETCH(bool, aberta);
    QFETCH(int, tecla);
    QFETCH(QString, esperado);
    frmPrincipal->SetStatus(aberta ? stAberta : stNone);
    frmPrincipal->show();
    QApplication::setActiveWindow(frmPrincipal);
    QVERIFY(QTest::qWaitForWindowActive(frmPrincipal));
    frmPrincipal->DBGrid1->setFocus();

    // The new-count window, if it opens, is closed by its own key.
    QPointer<QWidget> modal;
    TNaModal naModal([&](QWidget* janela) {
        modal = janela;
        Tecla(janela, Qt::Key_F);
    });
    Tecla(frmPrincipal, Qt::Key(tecla));
    if (esperado == u"nova") {
        QTRY_VERIFY(naModal.Agiu);
        QCOMPARE(modal.data(), static_cast<QWidget*>(frmNovaContagem));
        QTRY_VERIFY(!frmNovaContagem->isVisible());
        QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
        return;
    }
    if (esperado == u"encerra") {
        QTRY_COMPARE(SeamDialogos::Registro().size(), 1);
        QCOMPARE(SeamDialogos::Registro().first().Texto, QString("Finalizar a contagem?"));
        QCOMPARE(frmPrincipal->StatusContagem(), stAberta); // answered "Não"
        return;
    }
    if (esperado == u"outros") {
        QTRY_VERIFY(frmPrincipal->ppmOutros->isVisible());
        // At the button, wherever the mouse is.
        const QRect botao(frmPrincipal->PNGButton2->mapToGlobal(QPoint(0, 0)), frmPrincipal->PNGButton2->size());
        QCOMPARE(frmPrincipal->ppmOutros->geometry().left(), botao.left());
        frmPrincipal->ppmOutros->close();
        return;
    }
    // A hidden command's key: nothing runs, however long one waits.
    QTest::qWait(300);
    QVERIFY(!naModal.Agiu);
    QVERIFY2(SeamDialogos::Registro().isEmpty(), qPrintable(SeamDialogos::Registro().value(0).Texto));
    QCOMPARE(frmPrincipal->StatusContagem(), aberta ? stAberta : stNone);
}

void TestTeclas::teclaDaPergunta()
{
    // The real question window: "Não" holds the focus, and Alt+S still answers "Sim".
    SeamDialogos::Desativa();
    TNaModal naModal([](QWidget* janela) { Tecla(janela, Qt::Key_S); });
    QVERIFY(Pergunta("Confirmar?"));
    QVERIFY(naModal.Agiu);
}

ZELVO_TEST_MAIN(TestTeclas)
#include "test_Teclas.moc"
