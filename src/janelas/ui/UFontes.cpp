/*
 * Registers the bundled Inter faces and the substitutions for missing families once per process,
 * then builds fonts by family name at a pixel size. Every font factory calls ConfiguraFontes
 * first, so the substitutions are in place before any of its fonts is resolved.
 */
#include "ui/UFontes.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>
#include <mutex>

namespace {

bool FamiliaInstalada(const QString& familia)
{
    return QFontDatabase::families().contains(familia, Qt::CaseInsensitive);
}

} // namespace

void ConfiguraFontes()
{
    // call_once runs the setup a single time even when several factories, or threads, get here
    // first.
    static std::once_flag feito;
    std::call_once(feito, [] {
        // Inter is loaded from the program's resources only when the machine lacks it, so an
        // installed Inter is the one used.
        if (!FamiliaInstalada(QStringLiteral("Inter"))) {
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Inter-Regular.otf"));
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Inter-Bold.otf"));
        }
        const QStringList sans{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")};
        // A substitution is added only for a missing family; the list is tried in order, so Inter
        // comes before DejaVu Sans and Arial.
        if (!FamiliaInstalada(QStringLiteral("Sailec Regular")))
            QFont::insertSubstitutions(QStringLiteral("Sailec Regular"), sans);
        if (!FamiliaInstalada(QStringLiteral("Tahoma")))
            QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                {QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana"), QStringLiteral("Inter")});
        if (!FamiliaInstalada(QStringLiteral("Segoe UI Light")))
            QFont::insertSubstitutions(QStringLiteral("Segoe UI Light"),
                {QStringLiteral("Inter Light"), QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    });
}

static QFont Fonte(const QString& familia, int pixels, bool negrito)
{
    ConfiguraFontes();
    QFont f(familia);
    // A pixel size rather than points keeps the character height the layout gives regardless of
    // the screen's DPI.
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

QFont FonteSailec(int pixels, bool negrito) { return Fonte(QStringLiteral("Sailec Regular"), pixels, negrito); }
QFont FonteTahoma(int pixels, bool negrito) { return Fonte(QStringLiteral("Tahoma"), pixels, negrito); }
QFont FonteSegoeLight(int pixels) { return Fonte(QStringLiteral("Segoe UI Light"), pixels, false); }

void PintaFundo(QWidget* widget, const QColor& cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Window, cor);
    widget->setPalette(paleta);
    // Without autoFillBackground a child widget does not paint its palette's Window colour, and
    // the colour would not show.
    widget->setAutoFillBackground(true);
}
