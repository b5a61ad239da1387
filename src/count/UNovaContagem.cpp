/*
 * The new-count window: a fixed-size header window whose close button, connected through Protege,
 * closes it; the global pointer starts null.
 */
#include "count/UNovaContagem.h"

#include "app/UAplicacao.h"
#include "ui/UBotaoImagem.h"

TfrmNovaContagem* frmNovaContagem = nullptr;

TfrmNovaContagem::TfrmNovaContagem(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Nova contagem de estoque"), QSize(462, 382), 40, parent)
{
    setObjectName(QStringLiteral("frmNovaContagem"));
    connect(BotaoFechar, &QAbstractButton::clicked, this, Protege(this, &TfrmNovaContagem::PNGButton2Click));
}

void TfrmNovaContagem::PNGButton2Click() { close(); }
