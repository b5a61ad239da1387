/*
 * Builds the count header window: a dialog whose one grid fills it through a vertical layout. When
 * frmPrincipal exists, the grid shows the main window's count header source with three columns.
 */
#include "count/UContagem.h"

#include "count/UPrincipal.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

#include <QVBoxLayout>

TfrmContagem* frmContagem = nullptr;

TfrmContagem::TfrmContagem(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmContagem"));
    setWindowTitle(QStringLiteral("Contagens"));
    resize(520, 300);
    DBGrid1 = new TDataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Without the main window, the grid is left with no model and no columns.
    if (frmPrincipal) {
        frmPrincipal->dsContagem->SetColumns({{.FieldName = QStringLiteral("datcta"), .Width = 160},
            {.FieldName = QStringLiteral("compad"), .Width = 260}, {.FieldName = QStringLiteral("ctaabe")}});
        DBGrid1->SetModel(frmPrincipal->dsContagem);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
}
