#pragma once
// Shared helpers for tests.

#include <QString>

// Folder of this test's private home (settings, runtime, data), set by the test runner.
QString PastaTeste();

class TfrmPrincipal;
// Signs the demo user in through the program's transport and puts the token and login in the
// workspace's connection record, as a successful sign-in does.
void EntraComoDemo(TfrmPrincipal* principal);

class TDataGrid;
// Types texto in the grid's cell as a user does (the first key opens the cell editor) and confirms
// it with Enter; false when no cell editor opened.
bool DigitaNaGrade(TDataGrid* grade, int linha, int coluna, const QString& texto);
