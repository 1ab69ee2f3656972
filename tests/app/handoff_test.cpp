// Real processes of the player sharing one data folder: a later start hands
// its names to the running one and ends. The effect is checked where the user
// sees it: the names are in the running player's playlist (saved at its
// close), and a volume switch changes the saved volume.
#include "app/settings.h"
#include "app/single_inst.h"
#include "playlist/playlist_files.h"
#include "support/player_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {
class HandOff : public TPlayerProcessTest {
protected:
    // A small file the playlist takes as a playable name.
    QString MakeFile(const QString& relative) {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(64, '\0'));
        return path;
    }
    // The names of Playlist.kvl, written by the running player as it closed.
    QStringList SavedPlaylist() const {
        QFile f(home.filePath("Playlist.kvl"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        for (const TPlaylistItem& item : ParseKvl(f.readAll(), home.path() + "/").items)
            names << (item.entry ? item.entry->FileName.get() : item.fileName);
        return names;
    }
    static void Close(QProcess& p, QByteArray& err) {
        ::kill(pid_t(p.processId()), SIGTERM); // the orderly close
        ASSERT_TRUE(p.waitForFinished(30000));
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
};

TEST_F(HandOff, LaterStartsHandOverAbsoluteNamesAddressesAndControls) {
    const QString one = MakeFile("music/one.mp3");
    const QString two = MakeFile("sub/two words.ogg");
    QProcess first;
    Start(first, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(first, err)) << err.toStdString();
    for (const char* line :
         {"TDebug loading time", "Filters & version loading time", "TDataModule1 loading time",
          "TSplashScreen loading time", "TMain & TMiniMain loading time"})
        EXPECT_TRUE(err.contains(line)) << line;

    // From another folder: the relative name is made absolute by the sender.
    QProcess second;
    Start(second,
          {one, "two words.ogg", "http://radio.invalid:8000/live", "https://radio.invalid/tls"},
          home.filePath("sub"));
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardError().contains("loading time"))
        << "the second start must not build its own windows";

    // Without names it only raises the running instance; a control switch
    // needs no display at all.
    QProcess third;
    Start(third, {"-hm"});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    QProcess volume;
    extraEnv.insert("QT_QPA_PLATFORM", "no-such-platform");
    Start(volume, {"--volume", "40"});
    extraEnv.remove("QT_QPA_PLATFORM");
    ASSERT_TRUE(volume.waitForFinished(30000));
    EXPECT_EQ(volume.exitCode(), 0) << volume.readAllStandardError().toStdString();

    // Remote commands and garbage reach the running instance; it stays up.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    TMySingleInst client(SingleInstanceServerName(home.path()));
    EXPECT_TRUE(client.SendRemoteCommand("999")); // handled (ignored) silently
    {
        QLocalSocket raw;
        raw.connectToServer(SingleInstanceServerName(home.path()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(QByteArray(100, '\0'));
        raw.waitForBytesWritten(5000);
        raw.waitForReadyRead(5000);
    }
    {
        QLocalSocket early; // goes away before its frame is complete
        early.connectToServer(SingleInstanceServerName(home.path()));
        ASSERT_TRUE(early.waitForConnected(5000));
        early.write(QByteArray("KSI1", 4));
        early.waitForBytesWritten(5000);
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    Close(first, err);
    EXPECT_TRUE(err.contains("Remote command 103 (volume 40)")) << err.toStdString();
    EXPECT_FALSE(err.contains("Remote command 999"));
    EXPECT_EQ(SavedPlaylist(), QStringList({one, two, "http://radio.invalid:8000/live",
                                            "https://radio.invalid/tls"}));
    EXPECT_EQ(TIniFile(home.filePath("config.ini")).ReadInteger("Playback", "Volume", -1), 40);

    // With nobody running, a control switch says so.
    QProcess orphan;
    Start(orphan, {"--next"});
    ASSERT_TRUE(orphan.waitForFinished(30000));
    EXPECT_EQ(orphan.exitCode(), 1);
}

// File managers start one process per file: twenty at once. One becomes the
// running player; the others hand their names to it, even while it still
// starts up. Every name arrives; every process ends with 0.
TEST_F(HandOff, TwentySimultaneousStartsLoseNoName) {
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << MakeFile(QStringLiteral("many/n%1.mp3").arg(i, 2, 10, QChar('0')));
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const QString& name : names) {
        starts.push_back(std::make_unique<QProcess>());
        Start(*starts.back(), {name});
    }
    QProcess* running = nullptr;
    QElapsedTimer t;
    t.start();
    for (;;) {
        std::vector<QProcess*> alive;
        for (auto& p : starts)
            if (p->state() != QProcess::NotRunning)
                alive.push_back(p.get());
        if (alive.size() <= 1) {
            running = alive.empty() ? nullptr : alive.front();
            break;
        }
        ASSERT_LT(t.elapsed(), 120000) << alive.size() << " still running";
        for (QProcess* p : alive) // without an event loop, waiting is what notices the end
            p->waitForFinished(20);
    }
    ASSERT_NE(running, nullptr) << "no process became the running player";
    for (auto& p : starts) {
        if (p.get() == running)
            continue;
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(*running, err)) << err.toStdString();
    Close(*running, err);
    QStringList saved = SavedPlaylist();
    saved.sort();
    EXPECT_EQ(saved, names);
}

// A damaged playlist named at start-up, and another handed over later, are
// reported without a box that waits: names handed over meanwhile arrive, the
// senders are answered, SIGTERM still closes the player in order, and the
// damaged files are left as they were.
TEST_F(HandOff, DamagedPlaylistsNeverHoldUpTheHandOffOrTheClose) {
    const QByteArray damaged("\x05kvl1 not a playlist", 20);
    const QString atStart = MakeFile("bad/start.kvl"), handed = MakeFile("bad/handed.kvl");
    for (const QString& path : {atStart, handed}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    const QString one = MakeFile("one.mp3"), two = MakeFile("two.mp3"),
                  three = MakeFile("three.mp3");
    QProcess first;
    Start(first, {atStart, one});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(first, err)) << err.toStdString();

    QProcess second;
    Start(second, {handed, two});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QProcess third;
    Start(third, {three});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();

    Close(first, err);
    EXPECT_EQ(err.count("Playlist: Wrong playlist format. Cannot load."), 2) << err.toStdString();
    EXPECT_EQ(SavedPlaylist(), QStringList({one, two, three}));
    for (const QString& path : {atStart, handed}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), damaged) << path.toStdString();
    }
}

TEST_F(HandOff, AStartAfterACrashRuns) {
    QProcess crashed;
    Start(crashed, {});
    QByteArray err;
    ASSERT_TRUE(WaitForStartUp(crashed, err)) << err.toStdString();
    crashed.kill(); // leaves its lock and socket files behind
    ASSERT_TRUE(crashed.waitForFinished(10000));

    const QString after = MakeFile("after.mp3");
    const QString later = MakeFile("later.mp3");
    QProcess next;
    Start(next, {after});
    QByteArray err2;
    ASSERT_TRUE(WaitForStartUp(next, err2)) << err2.toStdString();
    QProcess second;
    Start(second, {later});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    Close(next, err2);
    EXPECT_EQ(SavedPlaylist(), QStringList({after, later}));
}
} // namespace
