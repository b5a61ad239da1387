/*
 * Builds the variations tool window with a title, a fixed size and the font FonteTahoma(11); the
 * global starts null.
 */
#include "count/UVariacoes.h"

#include "ui/UFontes.h"

TfrmVariacoes* frmVariacoes = nullptr;

TfrmVariacoes::TfrmVariacoes(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmVariacoes"));
    setWindowTitle(QStringLiteral("Variações"));
    setFixedSize(732, 309);
    setFont(FonteTahoma(11));
}
