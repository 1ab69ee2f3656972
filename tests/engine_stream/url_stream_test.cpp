// Internet streams through the real audio library against a loopback ICY
// server: titles parsed on the GUI thread, the player's scrolling title and
// advance at the end of a station, an unreachable server, a slow server.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "engine/audio_port.h"
#include "engine/list_navigator.h"
#include "engine/player.h"
#include "engine/stream/url_stream.h"
#include "icy_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "support/child_process.h"

#include <gtest/gtest.h>

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "stream_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

template <class F> bool Until(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QByteArray Mp3(const QTemporaryDir& dir, double seconds) {
    const QString path = dir.filePath("radio.mp3");
    const int code =
        RunChild("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a",
                            "libmp3lame", "-b:a", "128k", path});
    QFile f(path);
    if (code != 0 || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A port on which nothing listens.
QString Unreachable() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("http://127.0.0.1:%1/gone.mp3").arg(port);
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        EnsureApp();
        ResetApplicationPath();
        BuildCatalogue();
        server.Body = Mp3(home, 4);
        ASSERT_GT(server.Body.size(), 40000);
        // Blocks 0-2 announce the song, later ones the news.
        server.Metadata = [](int block) -> QByteArray {
            if (block < 3)
                return "StreamTitle='Alpha Band - First Song';StreamUrl='';";
            return "StreamTitle='News';";
        };
        player.SetOutputDevice(0); // the silent output, consuming in real time
        ASSERT_EQ(player.InitEngine(), TPlayer::InitResult::Ok);
        QObject::connect(&player, &TPlayer::messageBox,
                         [this](const QString& text) { events << "box: " + text; });
        QObject::connect(&player, &TPlayer::marqueeTextChanged, [this](const QString& text) {
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            events << "title: " + text;
        });
    }
    void TearDown() override {
        player.Shutdown();
        port.Free();
    }

    // The application object must exist before the server and the player.
    bool appReady = (EnsureApp(), true);
    QTemporaryDir home;
    TIcyServer server;
    TKaAudioPort port;
    ListNavigator list;
    TPlayer player{port};
    TUrlStream opener;
    QStringList events;
    int repaints = 0;
    bool onGuiThread = true;
};

TEST_F(StreamTest, TitlesFollowTheStationAndItsEndAdvancesThePlaylist) {
    TPlaylistEntry& station = list.Add(server.Url("/live"), 0);
    station.Artist.set("Unknown Artist");
    TPlaylistEntry& next = list.Add(server.Url("/next"), 0);
    player.SetPlaylist(&list);
    list.current = 0;

    player.RenderMyItem(&station);
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 15000));
    ASSERT_NE(player.CurrentChannel(), 0u)
        << events.join('\n').toStdString() << " requests " << server.Requests;
    EXPECT_EQ(player.MarqueeText(), "Alpha Band - First Song [ 00:00:00 ]");
    EXPECT_EQ(station.Artist.get(), "Alpha Band");
    EXPECT_GT(list.repaints, 0);

    ASSERT_TRUE(Until([&] { return station.Title.get() == "News"; }, 15000));
    EXPECT_EQ(station.Artist.get(), "Alpha Band"); // "News" has no artist
    EXPECT_TRUE(events.contains("title: Alpha Band - News [ 00:00:00 ]"))
        << events.join('\n').toStdString();
    EXPECT_TRUE(onGuiThread);

    // The station closes the connection: the end signal moves on to the next entry.
    ASSERT_TRUE(Until([&] { return player.CurrentEntry() == &next; }, 20000));
    EXPECT_EQ(list.current, 1);
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 15000)); // the next station connects
    EXPECT_EQ(server.Requests, 2);
}

TEST_F(StreamTest, UnreachableServerShowsTheBoxThenTheErrorTitle) {
    TPlaylistEntry& gone = list.Add(Unreachable(), 0);
    player.RenderMyItem(&gone);
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 15000));
    EXPECT_EQ(player.CurrentChannel(), 0u);
    EXPECT_EQ(events, QStringList({"box: File not found on server: " + gone.FileName.get(),
                                   "title: Error loading file"}));
    // The converter's mode (on its own worker) opens without a box.
    events.clear();
    opener.MessageBox = [this](const QString& text) { events << "box: " + text; };
    EXPECT_EQ(opener.OpenUrlStream(gone.FileName.get(), TUrlStream::DecodeForConverter), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
