#pragma once
// What every fuzz target shares: Qt started once per process as the tests start it (offscreen,
// Brazilian settings, private folders) and the bytes handed over as the transport hands an answer
// over. Only the core: the targets that go through the program's windows add FuzzJanelas.h.
//
// A reader that refuses its input with the program's user-message exception (EZelvo and its kinds)
// did its job; anything else that escapes, a sanitizer report, a hang or running out of memory is a
// fault the fuzzer reports.

#include "common/UErros.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Starts Qt (the core's application object, no windows) and the program's settings.
void Inicia();
// The private folders and the environment of the process, and the Brazilian settings once the
// application object is there; Inicia and IniciaJanelas are made of these.
bool PreparaProcesso(); // false when already done
void DefineRegiao();

inline QByteArray Bytes(const uint8_t* dados, size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// An answer as the program holds it: the body decoded from UTF-8 (what cannot be decoded becomes
// U+FFFD), and encoded back when a reader takes bytes.
inline QString Resposta(const uint8_t* dados, size_t tamanho)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// Runs a reader; its refusal of bad input is the expected outcome. True when it read the input.
template <typename F> bool Tolera(F&& leitor)
{
    try {
        leitor();
        return true;
    } catch (const EZelvo&) {
        return false;
    }
}

// A private file for the target's own use, the same path for every input of the process.
QString ArquivoTemporario(const QString& nome);

} // namespace Fuzz
