// Drives the real player process: three WAV files on the command line, the
// transport through control switches, SIGTERM for the orderly close.
#include "support/player_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using PlayerProcess = TPlayerProcessTest;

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

    ASSERT_TRUE(CloseOrderly(player));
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

// The windows come up first; the output and the recording device open after
// them, and the close still frees what they opened.
TEST_F(PlayerProcess, SoundSystemOpensAfterTheWindowsAreUp) {
    QProcess player;
    Start(player, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(player, err)) << err.toStdString();
    for (int waited = 0; !err.contains("Recording device loading time") && waited < 20000;
         waited += 200) {
        player.waitForReadyRead(200);
        err += player.readAllStandardError();
    }
    const qsizetype total = err.indexOf("Kestrune: Total loading time");
    const qsizetype engine = err.indexOf("Kestrune: Audio engine loading time");
    const qsizetype record = err.indexOf("Kestrune: Recording device loading time");
    EXPECT_GT(engine, total) << err.toStdString();
    EXPECT_GT(record, engine) << err.toStdString();
    ASSERT_TRUE(CloseOrderly(player));
    EXPECT_EQ(player.exitCode(), 0);
}

} // namespace
