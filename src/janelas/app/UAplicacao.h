#pragma once
// The program's entry: the application object, the windows created once in their fixed order with
// the count workspace first, and the user-interface loop.

#include "common/UDialogos.h"

class QApplication;

int ExecutaPrograma(int argc, char* argv[]);

// Qt's own texts (standard buttons, file dialogs, the edit menu of a text field) in Brazilian
// Portuguese like the rest of the program, whatever the computer's language; ExecutaPrograma calls it
// once the application object is there. Reads Qt's translations folder, or pasta when given. When
// the translations are not installed Qt's English stays, silently, and the answer is false.
bool CarregaTraducoes(const QString& pasta = QString());

// Creates every window of the program, hidden, in the fixed order (the count workspace first) and
// sets their global references; DestroiJanelas releases them in the reverse order.
void CriaJanelas();
void DestroiJanelas();

// Asks the program to end: the user-interface loop stops at its next turn.
void TerminaAplicacao();
bool AplicacaoTerminando();
void ReiniciaTerminoAplicacao(); // for tests that start the program more than once

// A slot for a window's handler: any exception it raises is shown to the user instead of escaping
// into the event loop.
template <typename T> auto Protege(T* objeto, void (T::*metodo)())
{
    return [objeto, metodo] { ExecutaProtegido([&] { (objeto->*metodo)(); }); };
}
