// The real program killed (SIGKILL) at random moments of its orderly close,
// while it saves a 20 000-entry Playlist.kvl and its settings: every file is
// afterwards the old or the new file, whole.
#include "support/player_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr int kEntries = 20000;
constexpr int kRecord = 580;

// A kvl file of `count` records naming files that do not exist; size and
// date are set so that loading does not ask the file system.
QByteArray Kvl(int count) {
    QByteArray out("\x04kvl1", 5);
    QByteArray record(kRecord, '\0');
    for (int i = 0; i < count; ++i) {
        record.fill('\0');
        const QByteArray name = "/nowhere/song " + QByteArray::number(i) + ".mp3";
        record[302] = char(name.size());
        std::memcpy(record.data() + 303, name.constData(), size_t(name.size()));
        record[558] = 4;
        std::memcpy(record.data() + 559, ".mp3", 4);
        record[568] = 1; // Size
        record[572] = 1; // Date
        record[577] = 1; // TagsRead
        out += record;
    }
    return out;
}

class Durability : public TPlayerProcessTest {};

} // namespace

TEST_F(Durability, SigkillDuringTheCloseLeavesOldOrNewFiles) {
    const QString kvlPath = home.path() + "/Playlist.kvl";
    const QString iniPath = home.path() + "/config.ini";
    const QString eqPath = home.path() + "/eqpreset.ini";
    const QString added = home.path() + "/added.mp3";
    WriteFileBytes(added, "not really audio");
    const QByteArray oldKvl = Kvl(kEntries);
    const QByteArray oldIni = "[Playlist]\nWidth=400\nFormat=1\n";

    // One orderly close first, to learn how long a close takes here.
    qint64 closeMs = 0;
    {
        WriteFileBytes(kvlPath, oldKvl);
        QProcess player;
        Start(player, {added});
        QByteArray err;
        ASSERT_TRUE(WaitForStartUp(player, err)) << err.toStdString();
        QElapsedTimer closing;
        closing.start();
        ASSERT_TRUE(CloseOrderly(player, 60000));
        closeMs = closing.elapsed();
        ASSERT_EQ(ReadFileBytes(kvlPath).size(), 5 + (kEntries + 1) * kRecord);
    }

    // Then kills spread over that time (and a little past it).
    std::mt19937 random(2024);
    int oldPlaylists = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        WriteFileBytes(kvlPath, oldKvl);
        WriteFileBytes(iniPath, oldIni);
        const QByteArray oldEq = ReadFileBytes(eqPath); // made by the first run
        QProcess player;
        Start(player, {added}); // one more entry: the new Playlist.kvl differs
        QByteArray err;
        ASSERT_TRUE(WaitForStartUp(player, err)) << err.toStdString();
        const double slot = (attempt + std::uniform_real_distribution<double>(0, 1)(random)) / 20;
        ::kill(pid_t(player.processId()), SIGTERM);
        QThread::usleep(static_cast<unsigned long>(slot * 1.2 * double(closeMs) * 1000));
        ::kill(pid_t(player.processId()), SIGKILL);
        player.waitForFinished(30000);

        const QByteArray kvl = ReadFileBytes(kvlPath);
        const bool oldFile = kvl == oldKvl;
        EXPECT_TRUE(oldFile || kvl.size() == 5 + (kEntries + 1) * kRecord)
            << "attempt " << attempt << ": a Playlist.kvl of " << kvl.size() << " bytes";
        EXPECT_TRUE(kvl.startsWith(oldKvl.left(5 + kEntries * kRecord))) << attempt;
        oldPlaylists += oldFile ? 1 : 0;

        const QByteArray ini = ReadFileBytes(iniPath);
        EXPECT_TRUE(ini == oldIni || (ini.startsWith("[Playlist]\n") && ini.endsWith('\n') &&
                                      ini.contains("Width=")))
            << attempt << ":\n"
            << ini.toStdString();
        const QByteArray eq = ReadFileBytes(eqPath);
        if (!oldEq.isEmpty()) {
            EXPECT_TRUE(eq == oldEq || eq.endsWith('\n')) << attempt;
        }
        for (const QString& f : QDir(home.path()).entryList({"*.bad"}, QDir::Files))
            ADD_FAILURE() << "a whole file was taken for damaged: " << f.toStdString();
    }
    RecordProperty("close_ms", int(closeMs));
    RecordProperty("kills_before_the_playlist_was_replaced", oldPlaylists);
}
