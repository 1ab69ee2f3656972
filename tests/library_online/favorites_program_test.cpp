// The real program, started and closed (SIGTERM takes the orderly close):
// the first start leaves both sections of ksfavoriteurls.ini with the
// built-in addresses, and a damaged file that nothing changed is left as it
// was, byte for byte.
#include "support/player_process.h"

#include <QFile>
#include <QSettings>

#include <csignal>

namespace {

class FavoritesInTheProgram : public TPlayerProcessTest {
protected:
    void RunOnce() {
        QProcess p;
        Start(p, {});
        QByteArray err;
        ASSERT_TRUE(WaitForStartUp(p, err)) << err.constData();
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }
    QByteArray File() const {
        QFile f(home.filePath("ksfavoriteurls.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FavoritesInTheProgram, FirstStartWritesBothSectionsAndAnUnchangedDamagedFileStays) {
    RunOnce();
    const QByteArray first = File();
    EXPECT_TRUE(first.contains("[Favorites]\ntotal=2\nurl1=http"));
    EXPECT_TRUE(first.contains(".m3u\n")) << first.constData();
    EXPECT_TRUE(first.contains(".pls\n")) << first.constData();
    EXPECT_TRUE(first.contains("[OnlineServices]\nurl1=http")) << first.constData();
    EXPECT_TRUE(first.contains("\ntotal=2\n"));

    const QByteArray damaged = "[OnlineServices]\ntotal=999999999\nurl3=http://three.example/\n"
                               "[Favorites]\nurl1=" +
                               QByteArray(1024 * 1024, 'y') +
                               "\ntotal=5\nurl2=http://radio.example/b.pls\n";
    {
        QFile f(home.filePath("ksfavoriteurls.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    RunOnce();
    EXPECT_TRUE(File() == damaged);
    EXPECT_FALSE(QFile::exists(home.filePath("ksfavoriteurls.ini.bad")));
}

} // namespace
