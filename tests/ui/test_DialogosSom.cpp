// The tone layer: what the warning sounds like, the WAV handed to a player, and silence (no
// hang, no noise on the console) on a machine without a sound device.

#include "common/USom.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

struct TWav
{
    QByteArray Riff, Wave, Fmt, Data;
    quint32 TamanhoRiff = 0, TamanhoFmt = 0, Taxa = 0, BytesPorSegundo = 0, TamanhoDados = 0;
    quint16 Formato = 0, Canais = 0, Bloco = 0, Bits = 0;
    QList<qint16> Amostras;
};

TWav LeWav(const QByteArray& bytes)
{
    TWav wav;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    const auto marca = [&in] {
        QByteArray m(4, '\0');
        in.readRawData(m.data(), 4);
        return m;
    };
    wav.Riff = marca();
    in >> wav.TamanhoRiff;
    wav.Wave = marca();
    wav.Fmt = marca();
    in >> wav.TamanhoFmt >> wav.Formato >> wav.Canais >> wav.Taxa >> wav.BytesPorSegundo >> wav.Bloco >> wav.Bits;
    wav.Data = marca();
    in >> wav.TamanhoDados;
    while (!in.atEnd()) {
        qint16 a;
        in >> a;
        wav.Amostras << a;
    }
    return wav;
}

// Sign changes in [inicio, fim): twice the frequency times the duration for a pure tone.
int Cruzamentos(const QList<qint16>& amostras, qsizetype inicio, qsizetype fim)
{
    int n = 0;
    for (qsizetype i = inicio + 1; i < fim; ++i) {
        if ((amostras[i - 1] < 0) != (amostras[i] < 0))
            ++n;
    }
    return n;
}

#ifndef Q_OS_WIN
// A machine that looks able to sound: a PipeWire socket in the runtime folder and a player on the
// PATH, the player being a script that does what the test asks of it.
class TMaquinaComSom
{
public:
    explicit TMaquinaComSom(const QByteArray& corpoDoTocador)
        : FPath(qgetenv("PATH"))
        , FRuntime(qgetenv("XDG_RUNTIME_DIR"))
    {
        QFile socket(FPasta.filePath(QStringLiteral("pipewire-0")));
        socket.open(QIODevice::WriteOnly);
        QFile tocador(FPasta.filePath(QStringLiteral("pw-play")));
        tocador.open(QIODevice::WriteOnly);
        tocador.write("#!/bin/sh\n" + corpoDoTocador + "\n");
        tocador.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tocador.close();
        qputenv("PATH", FPasta.path().toLocal8Bit() + ":/usr/bin:/bin");
        qputenv("XDG_RUNTIME_DIR", FPasta.path().toLocal8Bit());
    }
    ~TMaquinaComSom()
    {
        qputenv("PATH", FPath);
        qputenv("XDG_RUNTIME_DIR", FRuntime);
    }
    QString Arquivo(const char* nome) const { return FPasta.filePath(QString::fromLatin1(nome)); }

private:
    QTemporaryDir FPasta;
    QByteArray FPath, FRuntime;
};
#endif

} // namespace

class TestDialogosSom : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DefineSaidaSom({}); }

    void bipeAlertaSaoDoisTons()
    {
        QList<QList<TTom>> tocados;
        DefineSaidaSom([&tocados](const QList<TTom>& tons) { tocados << tons; });
        BipeAlerta();
        QCOMPARE(tocados, (QList<QList<TTom>> { { { 1800, 100 }, { 1450, 100 } } }));
    }

    void wavDosTons()
    {
        const TWav wav = LeWav(WavDosTons({ { 1800, 100 }, { 1450, 100 } }, 22050));
        QCOMPARE(wav.Riff, QByteArray("RIFF"));
        QCOMPARE(wav.Wave, QByteArray("WAVE"));
        QCOMPARE(wav.Fmt, QByteArray("fmt "));
        QCOMPARE(wav.Data, QByteArray("data"));
        QCOMPARE(wav.TamanhoFmt, 16u);
        QCOMPARE(wav.Formato, quint16(1)); // PCM
        QCOMPARE(wav.Canais, quint16(1));
        QCOMPARE(wav.Taxa, 22050u);
        QCOMPARE(wav.Bits, quint16(16));
        QCOMPARE(wav.Bloco, quint16(2));
        QCOMPARE(wav.BytesPorSegundo, 44100u);

        const qsizetype porTom = 2205; // 100 ms at 22050 Hz
        QCOMPARE(wav.Amostras.size(), 2 * porTom);
        QCOMPARE(wav.TamanhoDados, quint32(4 * porTom));
        QCOMPARE(wav.TamanhoRiff, wav.TamanhoDados + 36);

        // Each half carries its own pitch.
        QVERIFY(qAbs(Cruzamentos(wav.Amostras, 0, porTom) - 360) <= 4);
        QVERIFY(qAbs(Cruzamentos(wav.Amostras, porTom, 2 * porTom) - 290) <= 4);
        // Audible but not clipped, and starting from silence.
        const auto [menor, maior] = std::minmax_element(wav.Amostras.begin(), wav.Amostras.end());
        QVERIFY(*maior > 12000 && *maior < 20000);
        QVERIFY(*menor < -12000 && *menor > -20000);
        QCOMPARE(wav.Amostras.first(), qint16(0));
    }

    void semDispositivoVoltaEmSilencio()
    {
        // The test runs with a private runtime folder: no sound server socket is there.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        DefineSaidaSom({});
        TocaTons({ { 1800, 100 }, { 1450, 100 } });
        BipeAlerta();
        TocaTons({});
    }

    void comDispositivoTocaOWav()
    {
#ifdef Q_OS_WIN
        QSKIP("The tones go to Beep on Windows");
#else
        DefineSaidaSom({});
        TMaquinaComSom maquina("cp \"$1\" \"$(dirname \"$0\")/tocado.wav\"");
        const QList<TTom> tons { { 1800, 100 }, { 1450, 100 } };
        TocaTons(tons);
        QFile tocado(maquina.Arquivo("tocado.wav"));
        QVERIFY(tocado.open(QIODevice::ReadOnly));
        QCOMPARE(tocado.readAll(), WavDosTons(tons));
#endif
    }

    // A player stuck on a busy device is stopped, so the message window still opens.
    void tocadorParadoEInterrompido()
    {
#ifdef Q_OS_WIN
        QSKIP("The tones go to Beep on Windows");
#else
        DefineSaidaSom({});
        TMaquinaComSom maquina("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 60");
        BipeAlerta();
        QFile arquivoPid(maquina.Arquivo("pid"));
        QVERIFY(arquivoPid.open(QIODevice::ReadOnly));
        const pid_t pid = arquivoPid.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, 0), -1); // gone, and reaped
#endif
    }
};

QTEST_GUILESS_MAIN(TestDialogosSom)
#include "test_DialogosSom.moc"
