// Two real processes of the player sharing one data folder: the later start
// hands its names to the running one and ends.
#include "app/single_inst.h"
#include "support/player_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {
class HandOff : public TPlayerProcessTest {
protected:
    QString paramLog = home.path() + "/received.txt";

    void SetUp() override { extraEnv.insert("KESTRUNE_TEST_PARAM_LOG", paramLog); }
    QByteArray Received() const {
        QFile f(paramLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(HandOff, SecondStartHandsOverItsNamesAndEnds) {
    QProcess first;
    Start(first, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(first, err)) << err.toStdString();
    for (const char* line :
         {"TDebug loading time", "Filters & version loading time", "TDataModule1 loading time",
          "TSplashScreen loading time", "TMain & TMiniMain loading time"})
        EXPECT_TRUE(err.contains(line)) << line;

    QProcess second;
    Start(second, {"/music/one.mp3", "two words.ogg"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardError().contains("loading time"))
        << "the second start must not build its own windows";
    EXPECT_EQ(Received(), "/music/one.mp3\ntwo words.ogg\n");

    // Without names it only raises the running instance.
    QProcess third;
    Start(third, {"-hm"});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(Received(), "/music/one.mp3\ntwo words.ogg\n");

    // Remote commands and garbage reach the running instance; it stays up.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    TMySingleInst client(SingleInstanceServerName(home.path()));
    EXPECT_TRUE(client.SendRemoteCommand("1037"));
    EXPECT_TRUE(client.SendRemoteCommand("999")); // handled (ignored) silently
    {
        QLocalSocket raw;
        raw.connectToServer(SingleInstanceServerName(home.path()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(QByteArray(100, '\0'));
        raw.waitForBytesWritten(5000);
        raw.waitForReadyRead(5000);
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    // SIGTERM takes the orderly close.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    err += first.readAllStandardError();
    EXPECT_TRUE(err.contains("Remote command 103 (volume 7)")) << err.toStdString();
    EXPECT_FALSE(err.contains("Remote command 999"));

    // With nobody running, a start with names becomes the running instance.
    QProcess again;
    Start(again, {"x.mp3"});
    QByteArray err2;
    ASSERT_TRUE(WaitForStartUp(again, err2)) << err2.toStdString();
    again.terminate();
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 0);
}
TEST_F(HandOff, AStartAfterACrashRuns) {
    QProcess crashed;
    Start(crashed, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(crashed, err)) << err.toStdString();
    crashed.kill(); // leaves its lock and socket files behind
    ASSERT_TRUE(crashed.waitForFinished(10000));

    QProcess next;
    Start(next, {"after.mp3"});
    QByteArray err2;
    ASSERT_TRUE(WaitForStartUp(next, err2)) << err2.toStdString();
    QProcess later;
    Start(later, {"later.mp3"});
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(Received(), "later.mp3\n");
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 0);
}
} // namespace
