#pragma once
// What the fuzz targets that go through the program's windows add to FuzzComum: the windows created
// as at start-up, and the reading of everything a grid would show.

#include "FuzzComum.h"

class TMemTableModel;

namespace Fuzz {

// Starts Qt with its windowing and the program's settings, and creates the program's windows,
// hidden, as at start-up (the count workspace and its tables with their events among them). No
// dialog waits for a person: they are recorded instead of shown.
void IniciaJanelas();

// Every cell a grid over the model shows, with the titles; returns the number of characters, so
// that the work is not optimised away.
qsizetype LeGrade(const TMemTableModel& modelo);

} // namespace Fuzz
