/*
 * Keeps the workspace's flag in step with the dialog: showing it sets AbrirTelaPesquisaProdutos to
 * false, and hiding it sets it back to true.
 */
#include "count/UPesquisaProdutos.h"

#include "count/UPrincipal.h"

TfrmPesquisaProdutos* frmPesquisaProdutos = nullptr;

TfrmPesquisaProdutos::TfrmPesquisaProdutos(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPesquisaProdutos"));
    setWindowTitle(QStringLiteral("Pesquisa de produtos"));
}

void TfrmPesquisaProdutos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The check lets the dialog show or hide after frmPrincipal's destructor has cleared that
    // pointer.
    if (frmPrincipal)
        frmPrincipal->SetAbrirTelaPesquisaProdutos(false);
}

void TfrmPesquisaProdutos::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (frmPrincipal)
        frmPrincipal->SetAbrirTelaPesquisaProdutos(true);
}
