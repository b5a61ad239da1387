#pragma once
// The keys the item grid and the variation grid share: Delete is swallowed (no row is ever deleted
// from a grid) and F3 asks for a text to search in the selected column.

#include <QString>
#include <optional>

class TDataGrid;

struct TPesquisa {
    QString Campo; // field of the selected column
    QString Texto; // as typed
};

// Handles Delete and F3 (setting Key to 0); a search the user confirmed, or nothing.
std::optional<TPesquisa> TeclaDaGrade(TDataGrid* grade, int& Key);
