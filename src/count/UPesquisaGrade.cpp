// Searching, filtering and sorting the item grid.
#include "count/UPrincipal.h"

void TfrmPrincipal::DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    // Rows are never deleted from the grid.
    if (Key == Qt::Key_Delete)
        Key = 0;
}

void TfrmPrincipal::DBGrid1TitleClick(int Column) { Q_UNUSED(Column); }
