/*
 * Plays short tone sequences. TocaTons sends them to the sink installed with DefineSaidaSom when
 * there is one, and otherwise to the platform. On Windows each tone goes to Beep. Elsewhere
 * WavDosTons turns the tones into a mono 16-bit WAV, which is written to a temporary file and
 * played by an external player chosen from the sound services this machine shows. The sink is one
 * function-local static that DefineSaidaSom writes and TocaTons reads.
 */
#include "common/USom.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

TSaidaSom& SaidaDefinida()
{
    // The sink is created on first use. An empty function here sends TocaTons to the platform
    // output.
    static TSaidaSom saida;
    return saida;
}

#ifdef Q_OS_WIN

void SaidaPlataforma(const QList<TTom>& tons)
{
    // Each Beep blocks for its tone's duration, so the tones sound in order and the call returns
    // after the last one.
    for (const TTom& tom : tons)
        ::Beep(static_cast<DWORD>(tom.Frequencia), static_cast<DWORD>(tom.DuracaoMs));
}

#else

struct TTocador
{
    QString Programa;
    QStringList Argumentos;
};

bool Existe(const QString& caminho)
{
    return !caminho.isEmpty() && QFileInfo::exists(caminho);
}

// A player that can reach a sound device, or an empty program when this machine cannot sound.
TTocador Tocador()
{
    // The player is chosen in this order: pw-play when the PipeWire socket exists, then paplay
    // with PulseAudio or PipeWire, then aplay -q when any of these or an ALSA pcm device is found.
    // For example, with no runtime directory and only a /dev/snd/pcm* node, aplay -q is used.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool pipewire = !runtime.isEmpty() && Existe(runtime + QStringLiteral("/pipewire-0"));
    const bool pulse = !runtime.isEmpty() && Existe(runtime + QStringLiteral("/pulse/native"));
    // The QDir::System filter is needed because device nodes are neither regular files nor
    // directories.
    const bool alsa = !QDir(QStringLiteral("/dev/snd")).entryList({ QStringLiteral("pcm*") }, QDir::System).isEmpty();

    const auto acha = [](const char* nome) { return QStandardPaths::findExecutable(QString::fromLatin1(nome)); };
    if (pipewire) {
        if (const QString p = acha("pw-play"); !p.isEmpty())
            return { p, {} };
    }
    if (pulse || pipewire) {
        if (const QString p = acha("paplay"); !p.isEmpty())
            return { p, {} };
    }
    if (alsa || pulse || pipewire) {
        if (const QString p = acha("aplay"); !p.isEmpty())
            return { p, { QStringLiteral("-q") } };
    }
    return {};
}

void SaidaPlataforma(const QList<TTom>& tons)
{
    TTocador tocador = Tocador();
    if (tocador.Programa.isEmpty())
        return;

    // QTemporaryFile replaces the XXXXXX with a unique suffix. The file is removed when arquivo
    // leaves scope, which happens after the player has finished or been killed.
    QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/zelvo-bipe-XXXXXX.wav"));
    if (!arquivo.open())
        return;
    const QByteArray wav = WavDosTons(tons);
    // If the write is short, nothing is played.
    if (arquivo.write(wav) != wav.size())
        return;
    arquivo.close();

    QProcess processo;
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    // The file name is appended to this local copy of the argument list, after the "-q" that aplay
    // gets.
    processo.start(tocador.Programa, tocador.Argumentos << arquivo.fileName());
    if (!processo.waitForStarted(500))
        return;
    // The tones are short; a player that stalls on a busy device must not hold up the window.
    if (!processo.waitForFinished(1000)) {
        processo.kill();
        processo.waitForFinished(200);
    }
}

#endif

} // namespace

QByteArray WavDosTons(const QList<TTom>& tons, int amostrasPorSegundo)
{
    QByteArray amostras;
    QDataStream dados(&amostras, QIODevice::WriteOnly);
    dados.setByteOrder(QDataStream::LittleEndian);
    // At 22050 Hz the ramp is 22050/200 = 110 samples. qMax keeps the ramp at least 1, so a rate
    // below 200 still avoids dividing by zero.
    const int rampa = qMax(1, amostrasPorSegundo / 200); // 5 ms fade at both ends against clicks
    for (const TTom& tom : tons) {
        // A 100 ms tone at 22050 Hz gives 2205 samples. A negative duration gives no samples.
        const qint64 total = qint64(amostrasPorSegundo) * qMax(tom.DuracaoMs, 0) / 1000;
        for (qint64 i = 0; i < total; ++i) {
            // The gain rises over the first rampa samples and falls over the last rampa samples. A
            // tone shorter than two ramps never reaches full gain.
            const double envelope = std::min({ 1.0, double(i) / rampa, double(total - 1 - i) / rampa });
            const double valor
                = 0.5 * envelope * std::sin(2 * std::numbers::pi * tom.Frequencia * double(i) / amostrasPorSegundo);
            dados << qint16(std::lround(valor * 32767));
        }
    }

    QByteArray wav;
    QDataStream saida(&wav, QIODevice::WriteOnly);
    saida.setByteOrder(QDataStream::LittleEndian);
    const auto marca = [&saida](const char* quatro) { saida.writeRawData(quatro, 4); };
    const quint16 canais = 1;
    const quint16 bits = 16;
    marca("RIFF");
    // The 36 bytes are "WAVE" (4), the fmt chunk (24) and the data chunk header (8).
    saida << quint32(36 + amostras.size());
    marca("WAVE");
    marca("fmt ");
    // The fmt chunk holds: chunk size 16, format 1 (PCM), the channel count, the sample rate, the
    // byte rate (22050×1×16/8 = 44100), the block align (2) and 16 bits per sample.
    saida << quint32(16) << quint16(1) << canais << quint32(amostrasPorSegundo)
          << quint32(amostrasPorSegundo * canais * bits / 8) << quint16(canais * bits / 8) << bits;
    marca("data");
    saida << quint32(amostras.size());
    saida.writeRawData(amostras.constData(), int(amostras.size()));
    return wav;
}

void TocaTons(const QList<TTom>& tons)
{
    // An empty list reaches neither the sink nor a player.
    if (tons.isEmpty())
        return;
    if (const TSaidaSom& saida = SaidaDefinida())
        saida(tons);
    else
        SaidaPlataforma(tons);
}

void BipeAlerta()
{
    TocaTons({ { 1800, 100 }, { 1450, 100 } });
}

void BipeRecusa()
{
    TocaTons({ { 440, 60 } });
}

void DefineSaidaSom(TSaidaSom saida)
{
    SaidaDefinida() = std::move(saida);
}
