/*
 * Reads the header's key tables: finds each command's button or menu entry in a window by object
 * name, gives it its key and a hint naming that key, binds F1 to the window's guide page, and
 * writes the guide's Markdown page of keys. Lookups go by object name, so a window's objectName
 * must be set before InstalaTeclas runs, and an object name the window lacks only logs a warning.
 */
#include "ui/UTeclas.h"

#include "ui/UAjuda.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

QString TextoDaTecla(QKeyCombination tecla)
{
    // The portable text: the same "Alt+N" whatever language Qt's own texts are in.
    return QKeySequence(tecla).toString(QKeySequence::PortableText);
}

QString DicaComTecla(const TTeclaComando& comando)
{
    // Example: Dica "Nova contagem" with Alt+N gives "Nova contagem (Alt+N)".
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(comando.Dica), TextoDaTecla(comando.Tecla));
}

QString NomeDaJanela(const char* janela)
{
    // Linear scan; the first entry with the same object name wins.
    for (const TJanelaTeclas& j : kJanelasTeclas)
        if (qstrcmp(j.Objeto, janela) == 0)
            return QString::fromUtf8(j.Nome);
    return QString::fromUtf8(janela);
}

QObject* ObjetoDoComando(QWidget* janela, const TTeclaComando& comando)
{
    // The workspace holds the windows it opens, and they reuse its buttons' names.
    const QString nome = QString::fromUtf8(comando.Objeto);
    // The window() test skips a same-named button of an inner window, such as a dialog the
    // workspace opened as its child.
    for (QAbstractButton* botao : janela->findChildren<QAbstractButton*>(nome))
        if (botao->window() == janela)
            return botao;
    for (QAction* acao : janela->findChildren<QAction*>(nome)) {
        // A menu entry counts when its parent is the window itself or a widget directly inside it,
        // such as a menu.
        const QWidget* dono = qobject_cast<QWidget*>(acao->parent());
        if (dono && (dono == janela || dono->parentWidget() == janela))
            return acao;
    }
    return nullptr;
}

void InstalaTeclas(QWidget* janela)
{
    const QByteArray nomeJanela = janela->objectName().toUtf8();
    for (const TTeclaComando& comando : kTeclas) {
        if (nomeJanela != comando.Janela)
            continue;
        QObject* objeto = ObjetoDoComando(janela, comando);
        if (auto* botao = qobject_cast<QAbstractButton*>(objeto)) {
            botao->setShortcut(QKeySequence(comando.Tecla));
            botao->setToolTip(DicaComTecla(comando));
        } else if (auto* acao = qobject_cast<QAction*>(objeto)) {
            acao->setShortcut(QKeySequence(comando.Tecla));
            acao->setToolTip(DicaComTecla(comando));
            // Added to the window so the key fires while the window is active even though the menu
            // is closed.
            janela->addAction(acao);
        } else {
            qWarning("InstalaTeclas: %s has no %s", comando.Janela, comando.Objeto);
        }
    }
    // Window-wide and parented to the window, so it is deleted with it; the lambda opens the guide
    // for this window.
    auto* ajuda = new QShortcut(QKeySequence(kTeclaAjuda), janela, janela, [janela] { AbreAjuda(janela); },
        Qt::WindowShortcut);
    ajuda->setObjectName(QStringLiteral("atalhoAjuda"));
}

QString PaginaDaJanela(const QString& janela)
{
    for (const TJanelaTeclas& j : kJanelasTeclas)
        if (janela == QLatin1String(j.Objeto))
            return QString::fromUtf8(j.Pagina);
    return QStringLiteral("index.md");
}

QString PaginaDeTeclas()
{
    // As the keyboard says them: "Enter" and "Esc".
    const auto tecla = [](QKeyCombination t) {
        // Example: Ctrl+Return prints as "Ctrl+Enter".
        return TextoDaTecla(t).replace(QStringLiteral("Return"), QStringLiteral("Enter")).replace(QStringLiteral("Escape"), QStringLiteral("Esc"));
    };
    QStringList linhas{QStringLiteral("# Teclas de atalho"), QString(),
        QStringLiteral("Cada janela tem as suas teclas. As teclas com Alt também aparecem na dica do botão: "
                       "pare o ponteiro do mouse sobre ele. F1 abre este guia em qualquer janela.")};
    for (const TJanelaTeclas& j : kJanelasTeclas) {
        QStringList teclas;
        // This window's own keys are gathered first, but the "*" rows are written before them
        // below, so each section lists F1 first.
        for (const TAtalho& a : kAtalhos)
            if (qstrcmp(a.Janela, j.Objeto) == 0)
                teclas << QStringLiteral("| %1 | %2 |").arg(tecla(a.Tecla), QString::fromUtf8(a.Comando));
        for (const TTeclaComando& c : kTeclas)
            if (qstrcmp(c.Janela, j.Objeto) == 0)
                teclas << QStringLiteral("| %1 | \"%2\": %3 |")
                              .arg(tecla(c.Tecla), QString::fromUtf8(c.Comando), QString::fromUtf8(c.Dica));
        linhas << QString() << QStringLiteral("## ") + QString::fromUtf8(j.Nome) << QString()
               << QStringLiteral("| Tecla | O que faz |") << QStringLiteral("|---|---|");
        for (const TAtalho& a : kAtalhos)
            if (qstrcmp(a.Janela, "*") == 0)
                linhas << QStringLiteral("| %1 | %2 |").arg(tecla(a.Tecla), QString::fromUtf8(a.Comando));
        linhas << teclas;
    }
    linhas << QString() << QStringLiteral("[Voltar ao índice](index.md)") << QString();
    return linhas.join(u'\n');
}
