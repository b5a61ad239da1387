/*
 * Shows the user guide's Markdown pages from the resources in one shared help window. AbreAjuda
 * opens the page for the asking window, using that window's object name, and keeps the shared
 * window only while it belongs to that same window. Each new page sets the window title from the
 * page's first line. It also scales the page's pictures to the viewer's width, which is redone on
 * every resize.
 */
#include "ui/UAjuda.h"

#include "ui/UTeclas.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

namespace {

// Becomes null by itself once the window, deleted on close, is gone.
QPointer<TfrmAjuda> GAjuda;

const QString kRaiz = QStringLiteral("qrc:/manual/");

} // namespace

TfrmAjuda::TfrmAjuda(QWidget* parent)
    : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAjuda"));
    setWindowTitle(QStringLiteral("Guia do usuário"));
    setAttribute(Qt::WA_DeleteOnClose);
    Texto = new QTextBrowser(this);
    Texto->setObjectName(QStringLiteral("Texto"));
    Texto->setOpenExternalLinks(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Texto);
    resize(900, 680);
    connect(Texto, &QTextBrowser::sourceChanged, this, [this] {
        // The page's title is its first line.
        const QString titulo = Texto->document()->firstBlock().text().trimmed();
        setWindowTitle(titulo.isEmpty() ? QStringLiteral("Guia do usuário") : QStringLiteral("Guia do usuário - ") + titulo);
        AjustaFiguras();
    });
}

void TfrmAjuda::MostraPagina(const QString& pagina)
{
    // Pages are named relative to kRaiz and read as Markdown, not HTML.
    Texto->setSource(QUrl(kRaiz + pagina), QTextDocument::MarkdownResource);
}

QString TfrmAjuda::Pagina() const
{
    // Only the page's file name, without the resource path.
    return Texto->source().fileName();
}

void TfrmAjuda::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A new width changes how wide the pictures may be.
    AjustaFiguras();
}

void TfrmAjuda::AjustaFiguras()
{
    // A picture of a whole window is wider than the page: shown at the page's width, never wider
    // than it was taken.
    const qreal largura = Texto->viewport()->width() - 2 * Texto->document()->documentMargin() - 8;
    // A viewer not yet laid out has no width to fit pictures to.
    if (largura <= 0)
        return;
    QTextDocument* doc = Texto->document();
    QTextCursor cursor(doc);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat())
                continue;
            QTextImageFormat figura = f.charFormat().toImageFormat();
            const QVariant recurso = doc->resource(QTextDocument::ImageResource, QUrl(figura.name()));
            const QImage imagem = recurso.value<QImage>();
            const QPixmap pixmap = recurso.value<QPixmap>();
            const QSize natural = !imagem.isNull() ? imagem.size() : pixmap.size();
            if (natural.isEmpty())
                continue;
            // For example, a 1200x800 picture in a 700-wide viewer gets 700x466.7, while a
            // 400-wide one stays 400.
            const qreal w = qMin<qreal>(natural.width(), largura);
            // Skips pictures already at that width, so repeated resizes leave the document
            // untouched.
            if (qFuzzyCompare(figura.width(), w))
                continue;
            figura.setWidth(w);
            figura.setHeight(natural.height() * w / natural.width());
            // Selects just this picture's fragment so only its format changes.
            cursor.setPosition(f.position());
            cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(figura);
        }
    }
}

void AbreAjuda(QWidget* janela)
{
    const QString pagina = PaginaDaJanela(janela ? janela->objectName() : QString());
    if (GAjuda && GAjuda->parentWidget() != janela) {
        GAjuda->close(); // deletes itself
        // close() only schedules the deletion, so the pointer is cleared now for a new window to
        // be made below.
        GAjuda = nullptr;
    }
    if (!GAjuda)
        GAjuda = new TfrmAjuda(janela);
    GAjuda->MostraPagina(pagina);
    GAjuda->show();
    GAjuda->raise();
    GAjuda->activateWindow();
}

TfrmAjuda* AjudaAberta()
{
    return GAjuda && GAjuda->isVisible() ? GAjuda.data() : nullptr;
}
