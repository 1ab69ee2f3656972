// Videos in the real program under Xvfb: the visualizer shows the picture
// (read back from the screen), the sound reaches SDL's disk output at the
// player's volume, MPRIS pauses and seeks, the end advances; damaged videos
// fail without stopping the transport; subtitles come and go, grow with
// full screen and hide; the aspect-ratio choice changes the picture and is
// saved.
#include "support/player_process.h"
#include "support/video_fixtures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Where the test puts the visualizer (config.ini [VisGen]).
const QRect kVisualizer(600, 60, 600, 260);
// Its video area, below the caption bar (whose colour follows the focus).
const QRect kArea = kVisualizer.adjusted(0, 40, 0, 0);

QGuiApplication& Gui() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    static QGuiApplication app(argc, argv);
    return app;
}

QImage Grab(const QRect& r) {
    Gui();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int Count(const QImage& image, const std::function<bool(QColor)>& match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool Green(QColor c) {
    return c.green() > 180 && c.red() < 80 && c.blue() < 80;
}
bool Magenta(QColor c) {
    return c.red() > 180 && c.blue() > 180 && c.green() < 80;
}
bool White(QColor c) {
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}
bool Black(QColor c) {
    return c.red() < 20 && c.green() < 20 && c.blue() < 20;
}

// The colour of the clip's box: the picture is what is not black around it
// (letter-boxed), the box fills its top-left quarter.
enum class Box { None, Green, Magenta, Blue, Yellow };
QRect PictureIn(const QImage& image) {
    QRect picture;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 40)
                picture |= QRect(x, y, 1, 1);
        }
    return picture;
}
Box BoxIn(const QImage& image) {
    const QRect picture = PictureIn(image);
    if (picture.width() < 20 || picture.height() < 20)
        return Box::None;
    int green = 0, magenta = 0, blue = 0, yellow = 0;
    const QPoint at(picture.x() + picture.width() / 5, picture.y() + picture.height() / 5);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            green += Green(c) ? 1 : 0;
            magenta += Magenta(c) ? 1 : 0;
            blue += c.blue() > 180 && c.red() < 80 && c.green() < 80 ? 1 : 0;
            yellow += c.red() > 180 && c.green() > 180 && c.blue() < 80 ? 1 : 0;
        }
    return green > 20     ? Box::Green
           : magenta > 20 ? Box::Magenta
           : blue > 20    ? Box::Blue
           : yellow > 20  ? Box::Yellow
                          : Box::None;
}

// The DVD's grey menu fills the picture's middle.
bool MenuShown(const QImage& image) {
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(c.red() - 128) < 30 && std::abs(c.green() - 128) < 30 &&
           std::abs(c.blue() - 128) < 30;
}

class VideoSession : public TPlayerSessionTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs xvfb-run and dbus-run-session around the test";
        extraEnv.insert("QT_QPA_PLATFORM", "xcb");
        QFile config(home.path() + "/config.ini");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The video's sound goes through the equalizer and auto-gain like a
        // track's; off, the output keeps the clip's level at the player's volume.
        config.write(QString("[EQGen]\nOnOff=0\nAutoGain=0\n"
                             "[VisGen]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\nVisible=1\n")
                         .arg(kVisualizer.x())
                         .arg(kVisualizer.y())
                         .arg(kVisualizer.width())
                         .arg(kVisualizer.height())
                         .toUtf8());
    }
    qint64 OutputSize() const { return QFileInfo(audioOutput).size(); }
    QString Config() const { return QString::fromUtf8(ReadFileBytes(home.path() + "/config.ini")); }
    QString Music(const char* name, double seconds) {
        const QString path = home.path() + "/" + name;
        WriteSineWav(path, seconds);
        return path;
    }
    // A right click in the video area, then keys through its menu.
    void Menu(const QStringList& keys) {
        const QPoint at = kVisualizer.center();
        Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2",
                 "click", "3", "sleep", "0.4"});
        for (const QString& key : keys)
            Xdotool({"key", key, "sleep", "0.15"});
        QThread::msleep(300);
    }
};

TEST_F(VideoSession, PlaysInTheVideoAreaWithSoundPauseSeekAndAdvance) {
    const QString clip = video_fixtures::Make("clip.mp4");
    ASSERT_FALSE(clip.isEmpty());
    Launch({clip, Music("after.wav", 6)});
    EXPECT_EQ(Control({"--volume", "50"}), 0);
    const qint64 silentUntil = OutputSize();
    EXPECT_EQ(Control({"--play"}), 0);

    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Green; }))
        << "no picture in the video area";
    const QImage first = Grab(kVisualizer);
    QThread::msleep(300);
    EXPECT_NE(first, Grab(kVisualizer)) << "the picture does not move";
    EXPECT_TRUE(WaitUntil([&] { return OutputPeak(silentUntil) > 1500; }, 5000));
    EXPECT_LT(OutputPeak(silentUntil), 2600) << "not at the player's volume 50";

    Playerctl({"pause"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Paused"; }, 5000));
    QThread::msleep(400);
    const QImage paused = Grab(kVisualizer);
    QThread::msleep(500);
    EXPECT_EQ(paused, Grab(kVisualizer)) << "the picture moves while paused";
    Playerctl({"play"});

    // Seeking to half shows the box of the second half.
    Playerctl({"position", "2"});
    QElapsedTimer seek;
    seek.start();
    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Magenta; }, 3000));
    EXPECT_LT(seek.elapsed(), 1000); // including a screen read-back per try

    // The end plays the next entry.
    EXPECT_TRUE(WaitUntil(
        [] {
            return Playerctl({"metadata", "xesam:title"}).contains("after");
        },
        8000));
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }, 5000))
        << Playerctl({"status"}).toStdString();
}

TEST_F(VideoSession, DamagedVideosFailAndTheTransportGoesOn) {
    const QString truncated = video_fixtures::Make("truncated.mp4");
    const QString random = video_fixtures::Make("random.mkv");
    ASSERT_FALSE(truncated.isEmpty() || random.isEmpty());
    Launch({truncated, random, Music("good.wav", 6)});
    EXPECT_EQ(Control({"--play"}), 0);
    QThread::msleep(1500);
    EXPECT_EQ(Playerctl({"status"}), "Stopped");
    EXPECT_EQ(Control({"--next"}), 0);
    QThread::msleep(1500);
    EXPECT_EQ(Playerctl({"status"}), "Stopped"); // answers at once: the window never hung
    EXPECT_EQ(Control({"--next"}), 0);
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }, 5000));
}

// Pixels that differ between two pictures of the same size.
int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

TEST_F(VideoSession, SubtitlesComeAndGoGrowWithFullScreenAndHide) {
    const QString clip = video_fixtures::Make("clip.mp4");
    ASSERT_FALSE(clip.isEmpty());
    // A copy with a subtitle file of the same name beside it.
    const QString video = home.path() + "/movie.mp4";
    ASSERT_TRUE(QFile::copy(clip, video));
    QFile srt(home.path() + "/movie.srt");
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:01,800\nWWWW WWWW\n\n");
    srt.close();
    Launch({video});
    EXPECT_EQ(Control({"--play"}), 0);
    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Green; }));
    // Paused inside the cue, the only change "Show subtitles" makes is the text.
    Playerctl({"pause"});
    QThread::msleep(500);
    const QRect screen(0, 0, 1280, 1024);
    const QRect area = kArea;
    const QImage on = Grab(area);
    Menu({"Down", "Down", "Down", "Right", "Down", "Return"}); // Subtitle options > Show subtitles
    const QImage off = Grab(area);
    const int text = Differing(on, off);
    EXPECT_GT(text, 150) << "no subtitle over the picture";
    EXPECT_GT(Count(on, White), Count(off, White) + 100) << "the subtitle is not white";

    // Full screen: the same cue in a larger font.
    Menu({"Down", "Down", "Down", "Right", "Down", "Return"}); // on again
    const QPoint at = kVisualizer.center();
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
             "2", "--delay", "80", "1"});
    // The picture grows first (the video's own window); our overlay with the
    // larger subtitle follows with Qt's repaint, later on a busy machine.
    EXPECT_TRUE(
        WaitUntil([&] { return Count(Grab(screen), Green) > 20 * Count(on, Green) / 2; }, 5000))
        << "the picture did not grow";
    QThread::msleep(1000);
    const QImage fullOn = Grab(screen);
    // Show subtitles off, through the menu at the middle of the screen.
    Xdotool({"mousemove", "640", "400",  "sleep", "0.2",  "click", "3",     "sleep",
             "0.4",       "key", "Down", "sleep", "0.15", "key",   "Down",  "sleep",
             "0.15",      "key", "Down", "sleep", "0.15", "key",   "Right", "sleep",
             "0.15",      "key", "Down", "sleep", "0.15", "key",   "Return"});
    QThread::msleep(500);
    const QImage fullOff = Grab(screen);
    EXPECT_GT(Differing(fullOn, fullOff), 2 * text) << "the subtitle did not grow with the picture";
    Xdotool({"key", "Escape"});
    QThread::msleep(500);

    // Past the cue's end nothing is drawn.
    Menu({"Down", "Down", "Down", "Right", "Down", "Return"}); // on again
    Playerctl({"play"});
    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Magenta; }, 5000));
    QThread::msleep(200);
    Playerctl({"pause"});
    QThread::msleep(500);
    const QImage late = Grab(area);
    Menu({"Down", "Down", "Down", "Right", "Down", "Return"}); // off: the saved choice
    const QImage lateOff = Grab(area);
    EXPECT_LT(Differing(late, lateOff), 20) << "the cue stayed after its end";
    Stop();
    EXPECT_TRUE(Config().contains("ShowSubtitles=0")) << Config().toStdString();
}

TEST_F(VideoSession, AspectRatioStretchesAndIsSaved) {
    const QString clip = video_fixtures::Make("clip.mp4");
    ASSERT_FALSE(clip.isEmpty());
    Launch({clip});
    EXPECT_EQ(Control({"--play"}), 0);
    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Green; }));
    Playerctl({"pause"});
    QThread::msleep(400);
    // Letter-boxed, the 4:3 picture leaves black bars in the wide area.
    const int letterBoxed = Count(Grab(kVisualizer), Black);
    const int greenBoxed = Count(Grab(kVisualizer), Green);
    Menu({"Down", "Down", "Right", "Return"}); // Aspect ratio > Stretched
    ASSERT_TRUE(
        WaitUntil([&] { return Count(Grab(kVisualizer), Green) > greenBoxed * 3 / 2; }, 3000));
    EXPECT_LT(Count(Grab(kVisualizer), Black), letterBoxed / 2);
    Stop();
    EXPECT_TRUE(Config().contains("AspectRatio=0")) << Config().toStdString();
}

TEST_F(VideoSession, DvdMenuButtonAndTitleMenuFromTheContextMenu) {
    const QString ifo = video_fixtures::MakeDvd();
    ASSERT_FALSE(ifo.isEmpty()) << "dvdauthor could not make the DVD";
    Launch({ifo});
    EXPECT_EQ(Control({"--play"}), 0);
    ASSERT_TRUE(WaitUntil([] { return MenuShown(Grab(kArea)); })) << "no root menu";
    QThread::msleep(1500); // the menu's picture reaches its still frame
    // A click on the second button (x 420..620, y 200..280 of the 720x480
    // menu; the first one, highlighted, is at its left) plays title 2.
    const QRect picture = PictureIn(Grab(kArea)).translated(kArea.topLeft());
    const QPoint at(picture.x() + picture.width() * 520 / 720,
                    picture.y() + picture.height() * 240 / 480);
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click",
             "1"});
    ASSERT_TRUE(WaitUntil([] { return BoxIn(Grab(kArea)) == Box::Yellow; }, 8000));
    // DVD controls > Go to > Title menu.
    Menu({"Down", "Down", "Down", "Down", "Right", "Right", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([] { return MenuShown(Grab(kArea)); }, 8000));
    // The orderly close stops the DVD and ends normally.
    Stop();
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << log.toStdString();
}

} // namespace
