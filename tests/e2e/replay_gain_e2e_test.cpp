// The real program with ReplayGain in track mode (config.ini): a tone at
// -20 dBFS and the same tone at -10 dBFS, scanned beforehand, come out of the
// disk output within 0.5 dB of each other; with ReplayGain (and the
// equalizer's auto-gain) off they stay 10 dB apart.
#include "sound/loudness_scan.h"
#include "support/player_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class ReplayGainProcess : public TPlayerProcessTest {
protected:
    // RMS in dBFS of the output from half a second after the sound began, for one second.
    double PlayedLevel(const QString& file, int mode, const QString& moreIni = {}) {
        QFile::remove(audioOutput);
        // Each run plays its own file alone: no playlist kept from the last one.
        QFile::remove(home.path() + "/Playlist.kvl");
        QFile ini(home.path() + "/config.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((QString("[ReplayGain]\nMode=%1\nPreamp=0\n").arg(mode) + moreIni).toUtf8());
        ini.close();
        QProcess player;
        Start(player, {file});
        QByteArray err;
        EXPECT_TRUE(WaitForStartUp(player, err)) << err.toStdString();
        Control({"--play"});
        QThread::msleep(2500);
        EXPECT_TRUE(CloseOrderly(player));
        QFile out(audioOutput);
        if (!out.open(QIODevice::ReadOnly))
            return NAN;
        const QByteArray bytes = out.readAll();
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
        const qsizetype n = bytes.size() / 2;
        qsizetype first = 0;
        while (first < n && std::abs(int(s[first])) < 200)
            ++first;
        const qsizetype from = first + 44100, to = std::min(n, from + 2 * 44100);
        if (to - from < 44100)
            return NAN;
        double sum = 0;
        for (qsizetype i = from; i < to; ++i)
            sum += double(s[i]) * double(s[i]);
        return 20 * std::log10(std::sqrt(sum / double(to - from)) / 32768.0);
    }
};

} // namespace

TEST_F(ReplayGainProcess, TrackModeBringsTwoLevelsTogether) {
    const QString music = home.path() + "/music";
    QDir().mkpath(music);
    const QString quiet = music + "/quiet.flac", loud = music + "/loud.flac";
    for (const auto& [file, volume] : {std::pair{quiet, "0.1"}, std::pair{loud, "0.316"}})
        ASSERT_EQ(QProcess::execute("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", file,
                                            "synth", "4", "sine", "1000", "vol", volume}),
                  0);
    for (const ks::TScanOutcome& o : ks::ScanReplayGain({quiet, loud}, 2, true))
        ASSERT_TRUE(o.written) << o.fileName.toStdString();

    // Off, with the equalizer and its auto-gain off too: the tones stay 10 dB apart.
    const QString plain = "[EQGen]\nOnOff=0\nAutoGain=0\n";
    const double off[2] = {PlayedLevel(quiet, 0, plain), PlayedLevel(loud, 0, plain)};
    EXPECT_NEAR(off[1] - off[0], 10, 1) << "the tones differ without ReplayGain";
    // Track mode with the default equalizer and auto-gain on: the track's own
    // gain applies and the auto-gain stays out of it.
    const double track[2] = {PlayedLevel(quiet, 1), PlayedLevel(loud, 1)};
    EXPECT_NEAR(track[0], track[1], 0.5) << "quiet " << track[0] << " loud " << track[1];
}
