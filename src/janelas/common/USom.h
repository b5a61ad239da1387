#pragma once
// Tone layer: short tones for warnings. Audible where the platform has a sound device, silent
// elsewhere; a test can install its own sink to observe what would have sounded.

#include <QByteArray>
#include <QList>
#include <functional>

struct TTom {
    int Frequencia; // Hz
    int DuracaoMs;
    bool operator==(const TTom&) const = default;
};

// Plays the tones one after the other and returns when they have sounded (or at once when the
// machine has no way to sound them).
void TocaTons(const QList<TTom>& tons);
// The two-tone warning of the message window: 1800 Hz then 1450 Hz, 100 ms each.
void BipeAlerta();
// A short low tone for a key that went nowhere (typed on a cell that cannot be edited).
void BipeRecusa();

// The tones as a mono 16-bit PCM WAV file: what the platform output hands to a sound player.
QByteArray WavDosTons(const QList<TTom>& tons, int amostrasPorSegundo = 22050);

using TSaidaSom = std::function<void(const QList<TTom>&)>;
// Replaces the platform output (an empty function restores it).
void DefineSaidaSom(TSaidaSom saida);
