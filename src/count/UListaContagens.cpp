/*
 * The window listing counts: a fixed-size header window whose close button, connected through
 * Protege, closes it; the global pointer starts null.
 */
#include "count/UListaContagens.h"

#include "app/UAplicacao.h"
#include "ui/UBotaoImagem.h"

TfrmListaContagens* frmListaContagens = nullptr;

TfrmListaContagens::TfrmListaContagens(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Lista de contagens"), QSize(457, 333), 40, parent)
{
    setObjectName(QStringLiteral("frmListaContagens"));
    connect(BotaoFechar, &QAbstractButton::clicked, this, Protege(this, &TfrmListaContagens::PNGButton2Click));
}

void TfrmListaContagens::PNGButton2Click() { close(); }
