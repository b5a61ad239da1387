// labels: gui
// The user's guide keeps to the program: every picture and page it names is there, its page of keys
// is the one the key table gives, every key it names is bound in the program, and F1 in each window
// opens that window's page, which travels inside the program.
#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "ui/UAjuda.h"
#include "ui/UMensagem.h"
#include "ui/UPergunta.h"
#include "ui/UTeclas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace {

QDir PastaDoGuia()
{
    return QDir(qEnvironmentVariable("ZELVO_SOURCE_DIR") + QStringLiteral("/docs/manual"));
}

QString Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QWidget* Janela(const char* nome)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome))
            return w;
    return nullptr;
}

// Keys as the guide and the hints write them; "Enter" is Qt's "Return".
QString Normaliza(QString tecla)
{
    return tecla.replace(QStringLiteral("Enter"), QStringLiteral("Return"));
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void figurasEPaginas();
    void paginaDeTeclas();
    void teclasDoGuiaExistem();
    void f1AbreAPaginaDaJanela();

private:
    std::unique_ptr<TJanelasSemServidor> FJanelas;
};

void TestManual::init()
{
    FJanelas = std::make_unique<TJanelasSemServidor>();
}

void TestManual::cleanup()
{
    if (TfrmAjuda* ajuda = AjudaAberta())
        delete ajuda;
    FJanelas.reset();
}

void TestManual::figurasEPaginas()
{
    const QDir guia = PastaDoGuia();
    const QStringList paginas = guia.entryList({QStringLiteral("*.md")}, QDir::Files);
    QVERIFY(paginas.contains(QStringLiteral("index.md")));
    // Every window's page is in the guide.
    for (const TJanelaTeclas& j : kJanelasTeclas)
        QVERIFY2(paginas.contains(QString::fromUtf8(j.Pagina)), j.Pagina);
    static const QRegularExpression ligacao(QStringLiteral(R"(\]\(([^)#\s]+)(#[^)]*)?\))"));
    QSet<QString> ligadas;
    for (const QString& pagina : paginas) {
        const QString texto = Le(guia.filePath(pagina));
        for (auto m = ligacao.globalMatch(texto); m.hasNext();) {
            const QString alvo = m.next().captured(1);
            if (alvo.startsWith(QStringLiteral("http")))
                continue;
            QVERIFY2(QFileInfo::exists(guia.filePath(alvo)), qPrintable(pagina + QStringLiteral(": ") + alvo));
            ligadas << alvo;
        }
    }
    // Every picture taken is one the guide shows, and every page is reached from another.
    const QDir imagens(guia.filePath(QStringLiteral("imagens")));
    for (const QString& figura : imagens.entryList({QStringLiteral("*.png")}, QDir::Files))
        QVERIFY2(ligadas.contains(QStringLiteral("imagens/") + figura), qPrintable(figura));
    for (const QString& pagina : paginas)
        if (pagina != QStringLiteral("index.md"))
            QVERIFY2(ligadas.contains(pagina), qPrintable(pagina));
}

void TestManual::paginaDeTeclas()
{
    // Written by scripts/manual.sh from the table; a key changed in the table and not in the guide
    // fails here until the script runs again.
    QCOMPARE(Le(PastaDoGuia().filePath(QStringLiteral("16-teclas.md"))), PaginaDeTeclas());
}

void TestManual::teclasDoGuiaExistem()
{
    QSet<QString> teclas;
    for (const TTeclaComando& c : kTeclas)
        teclas << TextoDaTecla(c.Tecla);
    for (const TAtalho& a : kAtalhos)
        teclas << TextoDaTecla(a.Tecla);
    static const QRegularExpression tecla(QStringLiteral(R"(\b((?:Ctrl|Alt|Shift)\+(?:[A-Z]\b|Enter|Return)|F\d{1,2})\b)"));
    const QDir guia = PastaDoGuia();
    for (const QString& pagina : guia.entryList({QStringLiteral("*.md")}, QDir::Files))
        for (auto m = tecla.globalMatch(Le(guia.filePath(pagina))); m.hasNext();) {
            const QString t = Normaliza(m.next().captured(1));
            QVERIFY2(teclas.contains(t), qPrintable(pagina + QStringLiteral(": ") + t));
        }
    // The shortcuts the table names are bound, with its keys, in their windows; F1 in every one.
    for (const TJanelaTeclas& j : kJanelasTeclas) {
        QWidget* janela = Janela(j.Objeto);
        QVERIFY2(janela, j.Objeto);
        for (const TAtalho& a : kAtalhos) {
            if (!a.Atalho || (qstrcmp(a.Janela, "*") != 0 && qstrcmp(a.Janela, j.Objeto) != 0))
                continue;
            const QString onde = QString::fromUtf8(j.Objeto) + u'/' + QString::fromUtf8(a.Atalho);
            QShortcut* atalho = nullptr;
            for (QShortcut* s : janela->findChildren<QShortcut*>(QString::fromUtf8(a.Atalho)))
                if (s->parent() == janela)
                    atalho = s;
            QVERIFY2(atalho, qPrintable(onde));
            QCOMPARE(atalho->key(), QKeySequence(a.Tecla));
        }
    }
}

void TestManual::f1AbreAPaginaDaJanela()
{
    for (const TJanelaTeclas& j : kJanelasTeclas) {
        QWidget* janela = Janela(j.Objeto);
        QVERIFY2(janela, j.Objeto);
        janela->show();
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela));
        QTest::keyClick(janela->windowHandle(), Qt::Key_F1);
        TfrmAjuda* ajuda = AjudaAberta();
        QVERIFY2(ajuda, j.Objeto);
        QCOMPARE(ajuda->parentWidget(), janela);
        QCOMPARE(ajuda->Pagina(), QString::fromUtf8(j.Pagina));
        // The page came from inside the program, its title first.
        const QString texto = ajuda->Texto->toPlainText();
        const QString titulo = Le(PastaDoGuia().filePath(QString::fromUtf8(j.Pagina))).section(u'\n', 0, 0).mid(2).trimmed();
        QVERIFY2(texto.startsWith(titulo), qPrintable(texto.left(80)));
        ajuda->close();
        janela->hide();
    }
}

ZELVO_TEST_MAIN(TestManual)
#include "test_Manual.moc"
