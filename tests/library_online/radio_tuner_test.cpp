// The options window's radio tuner in the whole application, against paced
// loopback ICY stations: the status labels follow the station (name, bitrate,
// each new title), the disk output carries the station, a second "Connect"
// leaves exactly one station audible, and a failed connection says why.
#include "library/online/radio_tuner.h"
#include "library/online/ui/radio_page.h"
#include "loopback_web.h"
#include "online_app.h"
#include "options/ui/audio_pages.h"
#include "options/ui/options_window.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>

namespace {
using namespace online_test;
// The two tones are an octave apart, so ToneLevel can tell one station from the other in each
// block.
constexpr int StationAHz = 660;
constexpr int StationBHz = 1320;
// The disk output is 16-bit stereo, so one second of it is Rate * 4 = 176400 bytes; the byte waits
// below count in these units.
constexpr int Rate = 44100;

class Tuner : public OnlineApp {
protected:
    // The application is started here, so every Tuner test begins with the radio page and tuner
    // built and the volume at 100 before any level is measured.
    void SetUp() override {
        OnlineApp::SetUp();
        Start();
        page = app->RadioPage();
        tuner = app->RadioTuner();
        ASSERT_TRUE(page && tuner);
        player->SetVolume(100);
    }
    // Does what a user does: types the address into the combo's edit, then presses Connect.
    void ConnectTo(const QString& address) {
        page->combo()->setEditText(address);
        QTest::mouseClick(page->connectButton(), Qt::LeftButton);
    }
    QString State() const { return page->stateLabel()->text(); }
    QString Details() const { return page->detailsLabel()->text(); }
    QString Transfer() const { return page->transferLabel()->text(); }
    // The disk output file grows while SDL writes, so its size serves as a byte offset into what
    // has been heard.
    qint64 OutputBytes() const { return QFileInfo(Output()).size(); }

    TRadioPage* page = nullptr;
    TRadioTuner* tuner = nullptr;
    // Each test registers its own paths on this loopback server and later counts the requests each
    // path received.
    TLoopbackWeb web;
};

TEST_F(Tuner, ShowsTheStationPlaysItAndASecondConnectLeavesOneStation) {
    // Thirty-second tones, so neither station runs out before the test is done with it.
    web.Station("/a", {"Station A", Mp3Tone(home.filePath("a.mp3"), StationAHz, 30)});
    web.Station("/b", {"Station B", Mp3Tone(home.filePath("b.mp3"), StationBHz, 30)});

    ConnectTo(web.Url("/a"));
    ASSERT_TRUE(WaitFor([&] { return State() == "Station A"; })) << State().toStdString();
    // The bitrate label matches the 128k encoding that Mp3Tone passes to ffmpeg.
    EXPECT_EQ(Transfer(), "bitrate: 128");
    ASSERT_TRUE(WaitFor([&] { return Details() == "Station A - Song 1"; }))
        << Details().toStdString();
    // Details joins the station name and the current title with " - "; the switch from Song 1 to
    // Song 2 below shows that new titles replace old ones.
    EXPECT_TRUE(tuner->RadioPlaying());
    // Each new announcement shows as it comes.
    ASSERT_TRUE(WaitFor([&] { return Details() == "Station A - Song 2"; }))
        << Details().toStdString();
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_NE(player->CurrentChannel(), 0u);

    // The disk output carries the station.
    const qint64 heardFrom = OutputBytes();
    // Waits for more than one second (176400 bytes) beyond heardFrom, then measures the last half
    // second, 22050 samples, where 0.2 of full scale counts as audible.
    ASSERT_TRUE(WaitFor([&] { return OutputBytes() > heardFrom + Rate * 4; }));
    std::vector<float> left = LeftChannel(Output(), heardFrom);
    EXPECT_GT(ToneLevel(left, left.size() - Rate / 2, Rate / 2, StationAHz), 0.2);

    // Another station: the first stops before the second is heard.
    const qint64 switchAt = OutputBytes();
    // switchAt is taken before this Connect, so the analysis below covers the whole changeover
    // from A to B.
    ConnectTo(web.Url("/b"));
    ASSERT_TRUE(WaitFor([&] { return State() == "Station B"; })) << State().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Details() == "Station B - Song 1"; }))
        << Details().toStdString();
    const qint64 bFrom = OutputBytes();
    ASSERT_TRUE(WaitFor([&] { return OutputBytes() > bFrom + Rate * 4 * 2; }));
    left = LeftChannel(Output(), switchAt);
    // Blocks of Rate / 20 = 2205 samples (50 ms); no block may hold both tones above 0.2, and more
    // than 10 blocks (over half a second) must hold B.
    const size_t block = Rate / 20;
    int bBlocks = 0;
    for (size_t at = 0; at + block <= left.size(); at += block) {
        const double a = ToneLevel(left, at, block, StationAHz);
        const double b = ToneLevel(left, at, block, StationBHz);
        EXPECT_FALSE(a > 0.2 && b > 0.2) << "both heard at " << double(at) / Rate << " s";
        bBlocks += b > 0.2;
    }
    EXPECT_GT(bBlocks, 10);
    // By the end of the window, A has fallen below 0.05.
    EXPECT_LT(ToneLevel(left, left.size() - Rate / 2, Rate / 2, StationAHz), 0.05);
    // One request per path: the second Connect neither reconnected A nor asked for B twice.
    EXPECT_EQ(web.Requests("/a"), 1);
    EXPECT_EQ(web.Requests("/b"), 1);

    // Another play (here the playlist's) stops the tuner's station first.
    web.Station("/c", {"Station C", Mp3Tone(home.filePath("c.mp3"), 440, 30)});
    // A web station played from the playlist also goes through the player, which is what must stop
    // the tuner's station.
    TPlaylist* list = app->PlaylistWindow()->list();
    list->AddCommandLineItem(web.Url("/c"));
    ASSERT_EQ(list->Count(), 1);
    list->PlayIndex(0);
    // Checked straight after PlayIndex, with no wait: the tuner is already stopped when the call
    // returns.
    EXPECT_EQ(State(), "Not playing");
    EXPECT_FALSE(tuner->RadioPlaying());
    ASSERT_TRUE(
        WaitFor([&] { return player->IsPlaying() && player->CurrentEntry() == list->EntryAt(0); }));
    const qint64 cFrom = OutputBytes();
    ASSERT_TRUE(WaitFor([&] { return OutputBytes() > cFrom + Rate * 4 * 2; }));
    left = LeftChannel(Output(), cFrom);
    EXPECT_GT(ToneLevel(left, left.size() - Rate / 2, Rate / 2, 440), 0.2);
    EXPECT_LT(ToneLevel(left, left.size() - Rate / 2, Rate / 2, StationBHz), 0.05);
    EXPECT_EQ(State(), "Not playing"); // the playlist's station is not the tuner's

    // Stop resets the tuner's display; the old station's titles stay away.
    player->StopMedia();
    // Checked at once after StopMedia; the 1.5 s wait that follows gives any late title from the
    // old stream time to show, and none may.
    EXPECT_EQ(State(), "Not playing");
    EXPECT_TRUE(Details().isEmpty());
    EXPECT_FALSE(tuner->RadioPlaying());
    QTest::qWait(1500);
    EXPECT_TRUE(Details().isEmpty()) << Details().toStdString();
}

// The radio page's proxy edit and direct-connection box mirror the streams page both ways.
TEST_F(Tuner, TheProxyIsSharedWithTheStreamsPageAndConnectPutsItInForce) {
    TStreamsPage* streams = app->Options()->streamsPage();
    streams->directConnection->setChecked(false);
    page->proxy()->setText("user:pw@127.0.0.1:3128");
    EXPECT_EQ(streams->proxy->text(), "user:pw@127.0.0.1:3128");
    streams->proxy->setText("other:pw@127.0.0.1:8080");
    EXPECT_EQ(page->proxy()->text(), "other:pw@127.0.0.1:8080");
    page->directConnection()->setChecked(true);
    EXPECT_TRUE(streams->directConnection->isChecked());
    // While direct connection is checked, the proxy setting in force is the empty string.
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "");
    streams->directConnection->setChecked(false);
    EXPECT_FALSE(page->directConnection()->isChecked());
    // The proxy in force is the edit's text at the last Connect.
    page->proxy()->setText("radio:pw@127.0.0.1:1");
    // The setting is taken from the edit at the moment of Connect; the address has no station, so
    // the connection then fails and leaves a notice to close.
    ConnectTo(web.Url("/nothing.mp3"));
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "radio:pw@127.0.0.1:1");
    ASSERT_TRUE(WaitFor([&] { return !tuner->ConnectionRunning(); }));
    CloseNotices();
}

TEST_F(Tuner, AFailedConnectionSaysWhy) {
    // Long enough that a loaded machine still answers the other cases in time.
    ka::SetConfig(ka::CONFIG_NET_TIMEOUT, 5000);
    // Besides the served page, the cases below use an unregistered path, a path the server never
    // answers, and a port nothing listens on.
    web.Page("/page.html", "text/html", "<html><body>Not a station</body></html>");
    int closedPort = 0;
    {
        // The probe listens only to obtain a free local port; it is destroyed at the end of the
        // block, so Connect then meets a closed port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    const struct {
        QString address;
        int code;
        const char* reason;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/live").arg(closedPort), ka::ERROR_NONET,
         "The server refused the connection or cannot be reached."},
        {web.Url("/nothing.mp3"), ka::ERROR_FILEOPEN, "The server has no station at this address."},
        {web.Url("/page.html"), ka::ERROR_FILEFORM, "The address sends no audio."},
        {web.Url("/silent"), ka::ERROR_TIMEOUT, "The server did not answer in time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ConnectTo(c.address);
        // Right after the click, the tuner is either still connecting or has already failed back
        // to "Not playing".
        EXPECT_TRUE(tuner->ConnectionRunning() || State() == "Not playing");
        // A second press while connecting starts nothing.
        if (tuner->ConnectionRunning()) {
            // Connect returns false while a connection runs; the single request to "/silent"
            // counted at the end confirms nothing new was started.
            EXPECT_FALSE(tuner->Connect(c.address));
        }
        // Waits for both the end of the attempt and the notice, since each case then checks the
        // label and the notice text.
        ASSERT_TRUE(WaitFor(
            [&] { return !tuner->ConnectionRunning() && !Notice("RadioNotice").isEmpty(); }));
        EXPECT_EQ(State(), "Not playing");
        EXPECT_EQ(Details(), c.reason);
        const QString notice = Notice("RadioNotice");
        // The notice carries the numeric code in the form "(error code: N)" together with the same
        // reason the details label shows.
        EXPECT_TRUE(notice.contains(QStringLiteral("(error code: %1)").arg(c.code)))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(c.reason)) << notice.toStdString();
        EXPECT_FALSE(tuner->RadioPlaying());
        EXPECT_EQ(player->CurrentChannel(), 0u);
        CloseNotices();
    }
    EXPECT_EQ(web.Requests("/silent"), 1);
}

} // namespace
