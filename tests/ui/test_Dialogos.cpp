// labels: gui
// The message, question and wait windows driven as a user would: keys go through the window
// system to whatever holds the focus, clicks land on the named components.

#include "common/UErros.h"
#include "common/UDialogos.h"
#include "common/USom.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"
#include "ui/UEsmanhecer.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"
#include "support/TestAmbiente.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <functional>

// Lets TMsgDlgType serve as a column type for the data-driven tests below.
Q_DECLARE_METATYPE(TMsgDlgType)

namespace {

// Answers the next modal window: as soon as one is up and active, acao runs on it. A window that
// the test leaves open (a failed check, a missing close) is closed, so that a fault fails the test
// instead of hanging it.
class TResposta : public QObject
{
public:
    // Polling starts every 5 ms at construction, so the object must exist before the call that
    // opens the modal window; it keeps polling while that window's event loop runs.
    explicit TResposta(std::function<void(QWidget*)> acao)
        : FAcao(std::move(acao))
    {
        FRelogio.start();
        FSonda.setInterval(5);
        connect(&FSonda, &QTimer::timeout, this, [this] { Sonda(); });
        FSonda.start();
    }

    bool Agiu = false;
    bool Expirou = false;

private:
    void Sonda()
    {
        // QPointer, because acao may close and delete the window; the later checks then see null
        // instead of a dangling pointer.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        // Acts only once, and only when the modal window is active, so the keys that acao sends
        // reach it.
        if (!Agiu && modal && modal->isActiveWindow()) {
            Agiu = true;
            FAcao(modal);
            // A failed QVERIFY or QCOMPARE returns early from acao and leaves the window open;
            // closing it lets the blocking call return.
            if (QTest::currentTestFailed() && modal && modal->isVisible())
                modal->close();
        } else if (FRelogio.elapsed() > 15000) {
            for (QWidget* janela : QApplication::topLevelWidgets()) {
                if (qobject_cast<QDialog*>(janela) && janela->isVisible()) {
                    Expirou = true;
                    janela->close();
                }
            }
        }
    }

    std::function<void(QWidget*)> FAcao;
    QTimer FSonda;
    QElapsedTimer FRelogio;
};

void Tecla(QWidget* janela, Qt::Key tecla)
{
    // Sending the key to the QWindow lets Qt deliver it to whichever widget has the focus, so
    // earlier Tab presses or clicks decide which button gets Enter or Space.
    QTest::keyClick(janela->window()->windowHandle(), tecla);
}

// Lists every TFrmEsmanhecer overlay among the top-level widgets, visible or not, so a test can
// check that none is left behind.
QList<TFrmEsmanhecer*> Esmaecedores()
{
    QList<TFrmEsmanhecer*> lista;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<TFrmEsmanhecer*>(w))
            lista.append(e);
    }
    return lista;
}

bool EsmaecedorVisivel()
{
    const QList<TFrmEsmanhecer*> lista = Esmaecedores();
    return std::any_of(lista.begin(), lista.end(), [](TFrmEsmanhecer* e) { return e->isVisible(); });
}

// True while any TFrmDialogo window is visible; the sound recorder uses it to tell whether a tone
// played with a message already up.
bool MensagemVisivel()
{
    const QWidgetList lista = QApplication::topLevelWidgets();
    return std::any_of(
        lista.begin(), lista.end(), [](QWidget* w) { return qobject_cast<TFrmDialogo*>(w) && w->isVisible(); });
}

class TContaEventos : public QObject
{
public:
    explicit TContaEventos(QEvent::Type tipo)
        : FTipo(tipo)
    {
    }
    int Quantos = 0;

protected:
    // Counts the matching events but returns false, so each event still reaches the watched
    // window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == FTipo)
            ++Quantos;
        return false;
    }

private:
    QEvent::Type FTipo;
};

// exec() fails before any window shows, as a window whose set-up raises would.
class TDialogoQueFalha : public QDialog
{
public:
    bool EsmaecidoAoExecutar = false;
    // Notes whether an overlay was up when exec began, then throws before showing anything, so
    // that AbrirTela's handling of a failing window can be checked.
    int exec() override
    {
        EsmaecidoAoExecutar = EsmaecedorVisivel();
        throw EZelvo(QStringLiteral("Falha ao abrir a janela"));
    }
};

// The expected recording of the warning and error tones, written in the format that TextoTons
// produces.
const QString BipeDuplo = QStringLiteral("1800/100 1450/100");

// Writes each tone as frequency, slash, duration in ms, with a space between tones, so one whole
// call compares as a single string.
QString TextoTons(const QList<TTom>& tons)
{
    QStringList partes;
    for (const TTom& t : tons)
        partes << QString::number(t.Frequencia) + QLatin1Char('/') + QString::number(t.DuracaoMs);
    return partes.join(QLatin1Char(' '));
}

} // namespace

class TestDialogos : public QObject
{
    Q_OBJECT

    qsizetype FJanelasAntes = 0;
    QStringList FSons; // what would have sounded, one entry per TocaTons
    bool FSomComJanela = false; // a tone sounded while a dialog window was already up

private slots:
    void init()
    {
        // Counted so that cleanup can check each test leaves no extra top-level window, overlays
        // included.
        FJanelasAntes = QApplication::topLevelWidgets().size();
        FSons.clear();
        FSomComJanela = false;
        // The sound output is replaced by a recorder: nothing plays, each call adds one entry to
        // FSons, and FSomComJanela notes whether a message window was visible at that moment.
        DefineSaidaSom([this](const QList<TTom>& tons) {
            FSons << TextoTons(tons);
            FSomComJanela = FSomComJanela || MensagemVisivel();
        });
    }

    void cleanup()
    {
        // Restores the default output and switches the seam off, because seamRegistraEResponde
        // turns it on.
        DefineSaidaSom({});
        SeamDialogos::Desativa();
        // Every window made for one call is gone, overlays included.
        QCOMPARE(QApplication::topLevelWidgets().size(), FJanelasAntes);
    }

    void figurasDesenhadas_data()
    {
        QTest::addColumn<QString>("caminho");
        for (const char* nome : { "aviso", "erro", "informacao", "pergunta", "aguarde" })
            QTest::newRow(nome) << QStringLiteral(":/assets/dialogos/%1.svg").arg(QLatin1String(nome));
    }
    void figurasDesenhadas()
    {
        QFETCH(QString, caminho);
        QSvgRenderer svg(caminho);
        QVERIFY(svg.isValid());
        // Every figure must load and have a 70 by 70 view box.
        QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 70, 70));
    }

    void alertaPorTipo_data()
    {
        QTest::addColumn<TMsgDlgType>("tipo");
        QTest::addColumn<int>("icone"); // index into ILIconesMsg, -1 for none
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QStringList>("sons");
        // Warning and error get an icon and the double beep, and information gets its icon and no
        // tone; confirmation and custom show no icon and take the information title.
        QTest::newRow("aviso") << mtWarning << 0 << QStringLiteral("Atenção!") << QStringList { BipeDuplo };
        QTest::newRow("erro") << mtError << 1 << QStringLiteral("Erro!") << QStringList { BipeDuplo };
        QTest::newRow("informação") << mtInformation << 2 << QStringLiteral("Informação!") << QStringList {};
        QTest::newRow("confirmação") << mtConfirmation << -1 << QStringLiteral("Informação!") << QStringList {};
        QTest::newRow("personalizada") << mtCustom << -1 << QStringLiteral("Informação!") << QStringList {};
    }
    void alertaPorTipo()
    {
        QFETCH(TMsgDlgType, tipo);
        QFETCH(int, icone);
        QFETCH(QString, titulo);
        QFETCH(QStringList, sons);

        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            QVERIFY(EsmaecedorVisivel());
            QCOMPARE(frm->LblTitulo->text(), titulo);
            // With index -1 the image must be empty; otherwise it must match the figure named at
            // that index of ILIconesMsg.
            if (icone < 0)
                QVERIFY(frm->ImgMsg->pixmap().isNull());
            else
                QCOMPARE(frm->ImgMsg->pixmap().toImage(),
                    TFrmMensagem::Figura(QString::fromLatin1(TFrmMensagem::ILIconesMsg[icone])).toImage());
            QCOMPARE(frm->MmMensagem->toPlainText(), QStringLiteral("Estoque salvo."));
            QTest::mouseClick(frm->BtnOk, Qt::LeftButton);
        });
        Alerta(QStringLiteral("Estoque salvo."), tipo, false);

        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
        // The tones for the type are checked against the recording, and none of them may have
        // played while the message window was up.
        QCOMPARE(FSons, sons);
        QVERIFY(!FSomComJanela);
    }

    // Without the countdown the window waits for the user, whatever way of closing is chosen.
    void alertaSemContagemFechaPeloUsuario_data()
    {
        QTest::addColumn<TMsgDlgType>("tipo");
        QTest::addColumn<bool>("tempo");
        QTest::addColumn<QString>("acao");
        // With tempo true an error alert still has no countdown (label hidden, timer stopped), and
        // each way of closing is tried on it.
        for (const char* acao : { "Ok", "cruz", "Enter", "Return", "Escape", "Espaço", "Espaço após clique no texto" })
            QTest::addRow("erro com tempo, %s", acao) << mtError << true << QString::fromUtf8(acao);
        QTest::newRow("informação sem tempo, Ok") << mtInformation << false << QStringLiteral("Ok");
        QTest::newRow("aviso sem tempo, Escape") << mtWarning << false << QStringLiteral("Escape");
    }
    void alertaSemContagemFechaPeloUsuario()
    {
        QFETCH(TMsgDlgType, tipo);
        QFETCH(bool, tempo);
        QFETCH(QString, acao);

        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            QVERIFY(!frm->LblFechamento->isVisible());
            QVERIFY(!frm->TempoFechamento->isActive());
            if (acao == QLatin1String("Ok"))
                QTest::mouseClick(frm->BtnOk, Qt::LeftButton);
            else if (acao == QLatin1String("cruz"))
                QTest::mouseClick(frm->BtnFechar, Qt::LeftButton);
            else if (acao == QLatin1String("Enter"))
                Tecla(frm, Qt::Key_Enter);
            else if (acao == QLatin1String("Return"))
                Tecla(frm, Qt::Key_Return);
            else if (acao == QLatin1String("Escape"))
                Tecla(frm, Qt::Key_Escape);
            else if (acao == QStringLiteral("Espaço"))
                Tecla(frm, Qt::Key_Space);
            else {
                // Clicking the text moves the focus into the memo; Space must still close the
                // window from there.
                QTest::mouseClick(frm->MmMensagem->viewport(), Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), frm->MmMensagem);
                Tecla(frm, Qt::Key_Space);
            }
        });
        Alerta(QStringLiteral("Falha ao gravar."), tipo, tempo);

        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
    }

    void alertaContagemRegressivaFechaSozinho()
    {
        QStringList rotulos;
        bool contagemVisivel = false;
        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            // The first label is read when the window opens, before any tick.
            contagemVisivel = frm->LblFechamento->isVisible();
            rotulos << frm->LblFechamento->text();
            // Connected after the window's own handler: sees the label as the tick left it.
            connect(frm->TempoFechamento, &QTimer::timeout, frm,
                [&rotulos, frm] { rotulos << frm->LblFechamento->text(); });
        });
        Alerta(QStringLiteral("Contagem aberta."), mtWarning, true);

        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
        QVERIFY(contagemVisivel);
        // Five labels: the opening 3, then one per tick down to -1; the count goes one step past
        // 0, on the tick that closes the window.
        const QStringList esperado { QStringLiteral("Fechando em: 3 segundo(s)..."),
            QStringLiteral("Fechando em: 2 segundo(s)..."), QStringLiteral("Fechando em: 1 segundo(s)..."),
            QStringLiteral("Fechando em: 0 segundo(s)..."), QStringLiteral("Fechando em: -1 segundo(s)...") };
        QCOMPARE(rotulos, esperado);
    }

    // The window closes on the fourth tick, when the count passes 0, not when it reaches it.
    void alertaInformacaoFechaNoQuartoTique()
    {
        bool abertaAposTres = false;
        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            QVERIFY(frm->TempoFechamento->isActive());
            // The ticks are one second apart; the test stops the timer and calls the handler
            // directly, so the count runs without waiting.
            QCOMPARE(frm->TempoFechamento->interval(), 1000);
            frm->TempoFechamento->stop();
            for (int i = 0; i < 3; ++i)
                frm->TempoFechamentoTimer();
            // Three ticks take segundos from 3 to 0 with the window still up; the fourth tick
            // closes it and lets Alerta return.
            QCOMPARE(frm->segundos, 0);
            abertaAposTres = frm->isVisible();
            frm->TempoFechamentoTimer();
        });
        Alerta(QStringLiteral("Contagem encerrada."), mtInformation, true);

        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
        QVERIFY(abertaAposTres);
    }

    void alertaAlturaExtra_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("alturaCliente");
        QTest::addColumn<int>("alturaTexto");
        // The extra height is added to both the client area and the text box: 221 + 40 = 261 and
        // 84 + 40 = 124. A negative extra gives the same sizes as 0.
        QTest::newRow("40") << 40 << 261 << 124;
        QTest::newRow("0") << 0 << 221 << 84;
        QTest::newRow("negativa") << -30 << 221 << 84;
    }
    void alertaAlturaExtra()
    {
        QFETCH(int, extra);
        QFETCH(int, alturaCliente);
        QFETCH(int, alturaTexto);

        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            // Panel1 is the client area; the 1-pixel black frame lies around it.
            QCOMPARE(frm->Panel1->geometry(), QRect(1, 1, 478, alturaCliente));
            // The window is the client area plus 1 px on each side: 478 + 2 = 480 wide and
            // alturaCliente + 2 high.
            QCOMPARE(frm->size(), QSize(480, alturaCliente + 2));
            QCOMPARE(frm->MmMensagem->geometry(), QRect(7, 86, 466, alturaTexto));
            // The button panel follows the bottom edge (221 - 44 = 177 with no extra), while the
            // countdown label and the close cross keep fixed positions.
            QCOMPARE(frm->Panel2->geometry(), QRect(373, alturaCliente - 44, 92, 34));
            QCOMPARE(frm->LblFechamento->pos(), QPoint(8, 194));
            QCOMPARE(frm->BtnFechar->geometry(), QRect(437, 0, 41, 33));
            QTest::mouseClick(frm->BtnOk, Qt::LeftButton);
        });
        Alerta(QStringLiteral("Itens sem custo."), mtInformation, true, extra);
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
    }

    void alertaTextoEmLinhas()
    {
        const QString longa = QStringLiteral("O produto 123 não foi encontrado na contagem aberta e será ignorado ")
            + QStringLiteral("na importação do arquivo escolhido.");
        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            QTextDocument* doc = frm->MmMensagem->document();
            // "\r\n" and "\n" both break lines, which gives three blocks; the long third block
            // wraps inside the box instead of scrolling.
            QCOMPARE(doc->blockCount(), 3);
            QCOMPARE(doc->findBlockByNumber(1).text(), QStringLiteral("segunda"));
            QVERIFY(doc->findBlockByNumber(2).layout()->lineCount() > 1);
            QVERIFY(!frm->MmMensagem->verticalScrollBar()->isVisible());
            QVERIFY(frm->MmMensagem->isReadOnly());
            Tecla(frm, Qt::Key_Escape);
        });
        Alerta(QStringLiteral("primeira\r\nsegunda\n") + longa, mtInformation, false);
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
    }

    // The whole text shows in the box made as tall as AlturaParaMensagem asks, nothing to scroll.
    void alertaAlturaParaMensagem_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("cabe"); // fits the box as it is
        QTest::newRow("three short lines") << "Importação concluída.\r\n1 linha lida\r\n1 item atualizado" << true;
        QTest::newRow("six lines, two of them wrapped")
            << "Importação concluída.\r\n120 linhas lidas\r\n100 itens atualizados\r\n"
               "5 códigos não encontrados na contagem\r\n"
               "7 itens com grade deixados de fora (a quantidade deles vem das variações): 12 - CAMISETA GOLA V, "
               "15 - CALÇA JEANS, 18 - MEIA, 20 - BONÉ, 21 - JAQUETA e mais 2\r\n"
               "2 linhas recusadas: veja o relatório em /home/usuario/.local/share/Quantara/log.txt"
            << false;
    }
    void alertaAlturaParaMensagem()
    {
        QFETCH(QString, texto);
        QFETCH(bool, cabe);
        // AlturaParaMensagem returns 0 when the text fits the standard box and a non-zero extra
        // otherwise; either way, the box opened with that extra has nothing to scroll.
        const int extra = AlturaParaMensagem(texto);
        QCOMPARE(extra == 0, cabe);
        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmMensagem*>(janela);
            QVERIFY(frm);
            QCOMPARE(frm->MmMensagem->verticalScrollBar()->maximum(), 0);
            Tecla(frm, Qt::Key_Escape);
        });
        Alerta(texto, mtWarning, false, extra);
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
    }

    void pergunta_data()
    {
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<bool>("resultado");
        // The focus opens on the No answer, so Enter or Space straight away answers false; one Tab
        // moves it to Yes, and a second brings it back to No.
        QTest::newRow("Enter logo ao abrir") << QStringList { QStringLiteral("Enter") } << false;
        QTest::newRow("Espaço logo ao abrir") << QStringList { QStringLiteral("Espaço") } << false;
        QTest::newRow("Tab, Enter") << QStringList { QStringLiteral("Tab"), QStringLiteral("Enter") } << true;
        QTest::newRow("Tab, Espaço") << QStringList { QStringLiteral("Tab"), QStringLiteral("Espaço") } << true;
        QTest::newRow("Tab, Tab, Enter") << QStringList { QStringLiteral("Tab"), QStringLiteral("Tab"),
            QStringLiteral("Enter") } << false;
        // Escape and the cross answer false whichever answer holds the focus.
        QTest::newRow("Escape") << QStringList { QStringLiteral("Escape") } << false;
        QTest::newRow("Tab, Escape") << QStringList { QStringLiteral("Tab"), QStringLiteral("Escape") } << false;
        QTest::newRow("Tab, cruz") << QStringList { QStringLiteral("Tab"), QStringLiteral("cruz") } << false;
        // These rows name a TBotaoImagem by object name, which is found with findChild and
        // clicked.
        QTest::newRow("botão Sim") << QStringList { QStringLiteral("BtnSim") } << true;
        QTest::newRow("Tab, botão Não") << QStringList { QStringLiteral("Tab"), QStringLiteral("BtnNao") } << false;
    }
    void pergunta()
    {
        QFETCH(QStringList, passos);
        QFETCH(bool, resultado);

        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmPergunta*>(janela);
            QVERIFY(frm);
            QVERIFY(EsmaecedorVisivel());
            // Every answer sequence starts from the focus on FocoNao.
            QCOMPARE(QApplication::focusWidget(), frm->FocoNao);
            for (const QString& passo : passos) {
                if (passo == QLatin1String("Tab"))
                    Tecla(frm, Qt::Key_Tab);
                else if (passo == QLatin1String("Enter"))
                    Tecla(frm, Qt::Key_Return);
                else if (passo == QStringLiteral("Espaço"))
                    Tecla(frm, Qt::Key_Space);
                else if (passo == QLatin1String("Escape"))
                    Tecla(frm, Qt::Key_Escape);
                else if (passo == QLatin1String("cruz"))
                    QTest::mouseClick(frm->PNGButton2, Qt::LeftButton);
                else
                    QTest::mouseClick(frm->findChild<TBotaoImagem*>(passo), Qt::LeftButton);
            }
        });
        // The sound flag is accepted and makes no sound.
        QCOMPARE(Pergunta(QStringLiteral("Deseja zerar todos os itens?"), true), resultado);
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
        QVERIFY(FSons.isEmpty());
    }

    // The focus rings follow the focus; a click into the text hands the focus to the other answer.
    void perguntaAneisECliqueNoTexto()
    {
        TResposta resposta([&](QWidget* janela) {
            auto* frm = qobject_cast<TFrmPergunta*>(janela);
            QVERIFY(frm);
            // Panel6 is visible only while FocoSim has the focus, and Panel7 only while FocoNao
            // has it.
            const auto focoEm = [frm](QPushButton* foco) {
                QCOMPARE(QApplication::focusWidget(), foco);
                QCOMPARE(frm->Panel6->isVisible(), foco == frm->FocoSim);
                QCOMPARE(frm->Panel7->isVisible(), foco == frm->FocoNao);
            };
            focoEm(frm->FocoNao);
            Tecla(frm, Qt::Key_Tab);
            focoEm(frm->FocoSim);
            // Each click on the text swaps the focus between the answers, Yes to No and then back
            // to Yes, so the final Return answers true.
            QTest::mouseClick(frm->MmMensagem->viewport(), Qt::LeftButton);
            focoEm(frm->FocoNao);
            QTest::mouseClick(frm->MmMensagem->viewport(), Qt::LeftButton);
            focoEm(frm->FocoSim);
            Tecla(frm, Qt::Key_Return);
        });
        QVERIFY(Pergunta(QStringLiteral("Deseja encerrar a contagem?")));
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
    }

    void aguardeMostraEFecha()
    {
        // The wait window is shown without blocking and the call returns at once; the test keeps
        // the pointer to close it.
        TFrmAguarde* aguarde = MostraAguarde(QStringLiteral("Carregando itens..."));
        QVERIFY(aguarde->isVisible());
        QVERIFY(!aguarde->isModal());
        QCOMPARE(aguarde->MmMensagem->toPlainText(), QStringLiteral("Carregando itens..."));

        // Exactly one overlay comes with the wait window, tied to it through FrmPai.
        const QList<TFrmEsmanhecer*> esmaecedores = Esmaecedores();
        QCOMPARE(esmaecedores.size(), 1);
        TFrmEsmanhecer* esmanhecer = esmaecedores.first();
        QVERIFY(esmanhecer->isVisible());
        QCOMPARE(esmanhecer->FrmPai, aguarde);
        // The work area of the screen: the taskbar stays uncovered wherever it is docked.
        QCOMPARE(esmanhecer->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        QVERIFY(esmanhecer->windowFlags() & Qt::FramelessWindowHint);
        // The opacity is 180 out of 255, checked by rounding the stored fraction back to the 0 to
        // 255 scale.
        QCOMPARE(qRound(esmanhecer->windowOpacity() * 255), 180);

        // Closing the wait window also removes its overlay.
        FechaAguarde(aguarde);
        QVERIFY(Esmaecedores().isEmpty());
    }

    void aguardeEscopoFechaTambemComErro()
    {
        QString textoVisto;
        try {
            // The scope object shows the window when it is built; the throw leaves the try block,
            // and the destructor must then close both the window and the overlay.
            TAguardeEscopo aguarde(QStringLiteral("Abrindo contagem..."));
            aguarde.Texto(QStringLiteral("Carregando página 2..."));
            textoVisto = aguarde.Janela()->Texto();
            QVERIFY(aguarde.Janela()->isVisible());
            throw EZelvo(QStringLiteral("Servidor indisponível"));
        } catch (const EZelvo&) {
        }
        QCOMPARE(textoVisto, QStringLiteral("Carregando página 2..."));
        QVERIFY(Esmaecedores().isEmpty());
        QVERIFY(!MensagemVisivel());
    }

    void aguardeMostraOUltimoPassoSemPintarCadaUm()
    {
        TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
        // A thousand steps in a tight loop: the text is kept on every call, but the memo is not
        // laid out each time.
        for (int i = 1; i <= 1000; ++i)
            aguarde.Texto(QStringLiteral("Aguarde... Gerando %1 De 1000").arg(i));
        // Janela()->Texto() returns the latest step at once, even before the memo shows it.
        QCOMPARE(aguarde.Janela()->Texto(), QStringLiteral("Aguarde... Gerando 1000 De 1000"));
        // Steps closer together than the paint interval are not all laid out, but the last one
        // reaches the memo at the next turn of an event loop (a request waiting for its answer).
        QTRY_COMPARE(aguarde.Janela()->MmMensagem->toPlainText(), QStringLiteral("Aguarde... Gerando 1000 De 1000"));
        // After a pause the next step is shown at once, with no event loop.
        QThread::msleep(TAguardeEscopo::kIntervaloPinturaMs + 10);
        aguarde.Texto(QStringLiteral("Salvando... 49/1000"));
        QCOMPARE(aguarde.Janela()->MmMensagem->toPlainText(), QStringLiteral("Salvando... 49/1000"));
    }

    void esmanhecerDevolveAtivacaoAoPai()
    {
        TFrmAguarde* aguarde = MostraAguarde(QStringLiteral("Encerrando contagem..."));
        // Closes the wait window on every exit, including a QTRY that fails and returns early.
        const auto fecha = qScopeGuard([aguarde] { FechaAguarde(aguarde); });
        TFrmEsmanhecer* esmanhecer = Esmaecedores().value(0);
        QVERIFY(esmanhecer);
        // The wait window takes the activation once it is shown.
        QTRY_VERIFY(aguarde->isActiveWindow());

        // Without FrmPai the overlay keeps the activation, so what follows is not true by chance.
        esmanhecer->FrmPai = nullptr;
        esmanhecer->activateWindow();
        QTRY_VERIFY(esmanhecer->isActiveWindow());

        esmanhecer->FrmPai = aguarde;
        // A click on the overlay must hand the activation back to its parent window.
        QTest::mouseClick(esmanhecer, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(aguarde->isActiveWindow());

        // Counting activations shows the overlay itself was activated before passing it on, so the
        // last check does not pass just because the activation never moved.
        TContaEventos ativacoes(QEvent::WindowActivate);
        esmanhecer->installEventFilter(&ativacoes);
        esmanhecer->activateWindow();
        QTRY_VERIFY(ativacoes.Quantos > 0);
        QTRY_VERIFY(aguarde->isActiveWindow());
    }

    void abrirTelaEsmaeceDuranteAJanela()
    {
        QDialog formulario;
        bool esmaecido = false;
        TResposta resposta([&](QWidget* janela) {
            // The modal window being answered is the form itself; rejecting it ends AbrirTela.
            QCOMPARE(janela, &formulario);
            esmaecido = EsmaecedorVisivel();
            formulario.reject();
        });
        // AbrirTela runs the form modally, with an overlay shown while it is open and removed
        // afterwards.
        AbrirTela(qApp, &formulario);
        QVERIFY(resposta.Agiu);
        QVERIFY(esmaecido);
        QVERIFY(Esmaecedores().isEmpty());
    }

    void abrirTelaDestroiEsmaecedorNaFalha()
    {
        TDialogoQueFalha formulario;
        // The exception from exec passes out of AbrirTela, and the overlay that was up when exec
        // ran must still be destroyed.
        QVERIFY_THROWS_EXCEPTION(EZelvo, AbrirTela(qApp, &formulario));
        QVERIFY(formulario.EsmaecidoAoExecutar);
        QVERIFY(Esmaecedores().isEmpty());
    }

    void mostraErroEExecutaProtegido()
    {
        // A function that returns normally gives true and shows nothing.
        QVERIFY(ExecutaProtegido([] {}));

        QString titulo, texto;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        TResposta resposta([&](QWidget* janela) {
            auto* caixa = qobject_cast<QMessageBox*>(janela);
            QVERIFY(caixa);
            titulo = caixa->windowTitle();
            texto = caixa->text();
            icone = caixa->icon();
            QTest::mouseClick(caixa->button(QMessageBox::Ok), Qt::LeftButton);
        });
        // A thrown EZelvo gives false after a critical message box showing the exception text,
        // titled with the application's display name; the responder reads the box and clicks Ok.
        QVERIFY(!ExecutaProtegido([] { throw EZelvo(QStringLiteral("Token expirado.")); }));
        QVERIFY(resposta.Agiu);
        QVERIFY(!resposta.Expirou);
        QCOMPARE(texto, QStringLiteral("Token expirado."));
        QCOMPARE(icone, QMessageBox::Critical);
        QCOMPARE(titulo, QGuiApplication::applicationDisplayName());
    }

    void seamRegistraEResponde()
    {
        // With the seam on, Pergunta takes its answers from the queue in order and Alerta takes
        // none, so P1, P2 and P3 get true, false and true.
        SeamDialogos::Ativa();
        SeamDialogos::EnfileiraResposta(true);
        SeamDialogos::EnfileiraResposta(false);
        SeamDialogos::EnfileiraResposta(true);

        QVERIFY(Pergunta(QStringLiteral("P1")));
        QVERIFY(!Pergunta(QStringLiteral("P2")));
        Alerta(QStringLiteral("A1"), mtWarning);
        QVERIFY(Pergunta(QStringLiteral("P3")));
        QVERIFY(!Pergunta(QStringLiteral("P4"))); // none queued: "Não"
        // A std::runtime_error is caught as well and recorded as an error with its message.
        QVERIFY(!ExecutaProtegido([] { throw std::runtime_error("quebrou"); }));

        // Nothing was shown or sounded: the seam only records.
        QVERIFY(!MensagemVisivel());
        QVERIFY(Esmaecedores().isEmpty());
        QVERIFY(FSons.isEmpty());

        const QList<TDialogoRegistrado>& registro = SeamDialogos::Registro();
        // One entry per call, in call order: P1, P2, A1, P3, P4 and the error.
        QCOMPARE(registro.size(), 6);
        QCOMPARE(registro[2].Tipo, TDialogoRegistrado::Alerta);
        QCOMPARE(registro[2].Texto, QStringLiteral("A1"));
        QCOMPARE(registro[2].TipoMSG, mtWarning);
        // Alerta called without a time argument records Tempo as true.
        QVERIFY(registro[2].Tempo);
        QCOMPARE(registro[4].Tipo, TDialogoRegistrado::Pergunta);
        QCOMPARE(registro[4].Texto, QStringLiteral("P4"));
        QCOMPARE(registro[5].Tipo, TDialogoRegistrado::Erro);
        QCOMPARE(registro[5].Texto, QStringLiteral("quebrou"));

        SeamDialogos::LimpaRegistro();
        QVERIFY(SeamDialogos::Registro().isEmpty());
    }
};

ZELVO_TEST_MAIN(TestDialogos)
#include "test_Dialogos.moc"
