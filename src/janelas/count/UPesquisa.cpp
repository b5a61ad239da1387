/*
 * Turns a grid key press into a search request. Key is zeroed for Delete and for the search key,
 * and any other key passes through unchanged.
 */
#include "count/UPesquisa.h"
#include "ui/UTeclas.h"

#include "common/UDialogos.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"

std::optional<TPesquisa> TeclaDaGrade(TDataGrid* grade, int& Key)
{
    if (Key == Qt::Key_Delete) {
        Key = 0;
        return std::nullopt;
    }
    if (Key != kTeclaPesquisa.key())
        return std::nullopt;
    Key = 0;
    const TGridColumn* coluna = grade->SelectedColumn();
    if (!coluna)
        return std::nullopt;
    QString texto;
    // A cancelled prompt gives nothing, although Key has already been zeroed.
    if (!InputQuery(QStringLiteral("Pesquisar ") + coluna->FieldName, QStringLiteral("Digite o conteúdo"), texto))
        return std::nullopt;
    return TPesquisa{coluna->FieldName, texto};
}
