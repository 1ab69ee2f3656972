// Drives the real player process: three WAV files on the command line, the
// transport through control switches, SIGTERM for the orderly close.
#include "support/player_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A 16-bit stereo 44.1 kHz sine WAV of the given length and frequency.
void WriteSineWav(const QString& path, double seconds, double hz) {
    const int rate = 44100;
    const int frames = int(seconds * rate);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
            int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    QByteArray h;
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    h.append("data");
    u32(dataBytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(h);
    f.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

class PlayerProcess : public TPlayerProcessTest {
protected:
    int Control(const QStringList& args) {
        QProcess c;
        Start(c, args);
        c.waitForFinished(30000);
        return c.exitCode();
    }
    // Peak absolute sample of the disk driver's output so far.
    int OutputPeak() const {
        QFile f(audioOutput);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = f.readAll();
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
        int peak = 0;
        for (qsizetype i = 0; i < bytes.size() / 2; ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        return peak;
    }
};

TEST_F(PlayerProcess, PlaysFromTheCommandLineAndSavesEverythingOnSigterm) {
    const QString music = home.path() + "/music";
    QDir().mkpath(music);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        WriteSineWav(music + "/" + name, 3, 440);

    QProcess player;
    Start(player, {music + "/a.wav", music + "/b.wav", music + "/c.wav"});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(player, err)) << err.toStdString();

    EXPECT_EQ(Control({"--volume", "50"}), 0);
    EXPECT_EQ(Control({"--play"}), 0);
    QThread::msleep(1500);
    EXPECT_EQ(Control({"--next"}), 0);
    QThread::msleep(500);
    EXPECT_GT(OutputPeak(), 1000) << "no sound reached the output";

    ::kill(pid_t(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);

    // Three 580-byte records behind the 5-byte header.
    EXPECT_EQ(QFileInfo(home.path() + "/Playlist.kvl").size(), 5 + 3 * 580);
    QFile config(home.path() + "/config.ini");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray ini = config.readAll();
    for (const char* text : {"[General]", "[Playback]", "[MiniGeneral]", "Volume=50", "MiniMode=0"})
        EXPECT_TRUE(ini.contains(text)) << text << "\n" << ini.toStdString();
}

TEST_F(PlayerProcess, ControlSwitchesWithoutAPlayerSayNotRunning) {
    QProcess c;
    Start(c, {"--next"});
    ASSERT_TRUE(c.waitForFinished(30000));
    EXPECT_EQ(c.exitCode(), 1);
    EXPECT_TRUE(c.readAllStandardError().contains("not running"));
}

} // namespace
