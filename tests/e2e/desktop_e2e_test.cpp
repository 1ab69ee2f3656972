// The desktop side of the real program, started under Xvfb with a private
// session bus (the test runs inside dbus-run-session and xvfb-run): MPRIS
// through playerctl, global hotkeys through xdotool while another X client
// has the focus, mini mode and its remembered place, the window magnet on
// title-bar drags at scale factors 1 and 2, and a start with no bus, no tray
// and no key grabs.
#include "support/player_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

class DesktopSession : public TPlayerSessionTest {
protected:
    QStringList files;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs xvfb-run and dbus-run-session around the test";
        extraEnv.insert("QT_QPA_PLATFORM", "xcb");
        const QString music = home.path() + "/music";
        QDir().mkpath(music);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            WriteSineWav(music + "/" + name, 8);
            files << music + "/" + name;
        }
    }
    void WriteConfig(const QByteArray& text) { WriteFileBytes(home.path() + "/config.ini", text); }
    QByteArray Config() const { return ReadFileBytes(home.path() + "/config.ini"); }
    // The program's mapped windows, in device pixels.
    std::vector<QRect> Windows() {
        std::vector<QRect> result;
        const QStringList ids = RunTool("xdotool", {"search", "--onlyvisible", "--pid",
                                                    QString::number(player.processId())})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            QRect r;
            for (const QString& line :
                 RunTool("xdotool", {"getwindowgeometry", "--shell", id}).split('\n')) {
                const QString v = line.section('=', 1);
                if (line.startsWith("X="))
                    r.moveLeft(v.toInt());
                else if (line.startsWith("Y="))
                    r.moveTop(v.toInt());
                else if (line.startsWith("WIDTH="))
                    r.setWidth(v.toInt());
                else if (line.startsWith("HEIGHT="))
                    r.setHeight(v.toInt());
            }
            if (r.width() > 60 && r.height() > 40) // tooltips and pop-ups aside
                result.push_back(r);
        }
        return result;
    }
    QString WindowIdAt(const QPoint& topLeft) {
        const QStringList ids = RunTool("xdotool", {"search", "--onlyvisible", "--pid",
                                                    QString::number(player.processId())})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString shell = RunTool("xdotool", {"getwindowgeometry", "--shell", id});
            if (shell.contains(QString("X=%1\n").arg(topLeft.x())) &&
                shell.contains(QString("Y=%1\n").arg(topLeft.y())))
                return id;
        }
        return {};
    }
    void KeyIn(const QString& windowId, const QString& key) {
        Xdotool({"windowfocus", "--sync", windowId});
        Xdotool({"key", key});
    }
    std::optional<QRect> WindowAt(const QPoint& topLeft) {
        for (const QRect& r : Windows())
            if (r.topLeft() == topLeft)
                return r;
        return std::nullopt;
    }
    std::optional<QRect> WindowSized(const QSize& size) {
        for (const QRect& r : Windows())
            if (r.size() == size)
                return r;
        return std::nullopt;
    }
    static void Click(const QPoint& p) {
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.2",
                 "click", "1"});
    }
    // Presses at from, moves in a few steps by delta, releases.
    static void DragBy(const QPoint& from, const QPoint& delta) {
        QStringList args{"mousemove",
                         QString::number(from.x()),
                         QString::number(from.y()),
                         "sleep",
                         "0.2",
                         "mousedown",
                         "1",
                         "sleep",
                         "0.2"};
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + delta * step / 4;
            args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                 << "0.15";
        }
        args << "mouseup"
             << "1"
             << "sleep"
             << "0.3";
        Xdotool(args);
    }
};

TEST_F(DesktopSession, PlayerctlDrivesAndReadsThePlayerOverMpris) {
    WriteConfig("[General]\nLeft=100\nTop=100\n[VisGen]\nVisible=0\n[EQGen]\nVisible=0\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    ASSERT_TRUE(RunTool("playerctl", {"-l"}).split('\n').contains("kestrune")) << log.toStdString();

    QProcess monitor;
    monitor.start("dbus-monitor",
                  {"--session",
                   "type='signal',interface='org.freedesktop.DBus.Properties',member='"
                   "PropertiesChanged'",
                   "type='signal',interface='com.canonical.Unity.LauncherEntry'",
                   "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'"});
    ASSERT_TRUE(monitor.waitForStarted());
    QThread::msleep(300);

    Playerctl({"play"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }));
    EXPECT_TRUE(WaitUntil([] {
        return Playerctl({"metadata", "xesam:title"}) == "a";
    })) << Playerctl({"metadata"}).toStdString();
    EXPECT_GT(Playerctl({"metadata", "mpris:length"}).toLongLong(), 0);

    Playerctl({"next"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "b"; }));
    Playerctl({"previous"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "a"; }));
    // The title changes as the open starts; until the track plays it cannot
    // be sought (CanSeek is false and SetPosition is ignored, as the bus says).
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }));

    Playerctl({"volume", "0.4"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"volume"}).toDouble() == 0.4; }));

    // What the monitor has printed so far. The position the bus reports moves
    // at once, but Seeked goes out only once the worker has moved the channel
    // (and the monitor prints it later still): the test waits for the signal.
    QByteArray seen;
    const auto seekedCount = [&] {
        monitor.waitForReadyRead(50);
        seen += monitor.readAllStandardOutput();
        return seen.count("member=Seeked");
    };
    Playerctl({"position", "2"}); // SetPosition on the playing track
    EXPECT_TRUE(WaitUntil([&] { return seekedCount() >= 1; })) << seen.toStdString();
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"position"}).toDouble() >= 1.9; }))
        << Playerctl({"position"}).toStdString();

    QThread::msleep(800);
    EXPECT_GT(OutputPeak(), 1000) << "no sound reached the output";
    // A click on the main window's seek bar, three quarters along: Seeked goes out with the
    // new position (the 8-second track: about 6 s).
    ASSERT_TRUE(WaitUntil([this] { return WindowAt({100, 100}).has_value(); }));
    const QRect main = *WindowAt({100, 100});
    Click(main.topLeft() + QPoint(40 + (main.width() - 52) * 3 / 4, 145));
    EXPECT_TRUE(WaitUntil([] {
        const double at = Playerctl({"position"}).toDouble();
        return at >= 5.0 && at < 7.5;
    })) << Playerctl({"position"}).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return seekedCount() >= 2; })) << seen.toStdString();
    Playerctl({"pause"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Paused"; }));
    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }));

    // Pause and play are no seeks: still two, once the monitor has printed
    // the playing status that followed them.
    EXPECT_TRUE(WaitUntil([&] {
        seekedCount();
        return seen.contains("\"Paused\"") &&
               seen.lastIndexOf("\"Playing\"") > seen.lastIndexOf("\"Paused\"");
    })) << seen.toStdString();
    monitor.terminate();
    monitor.waitForFinished(5000);
    seen += monitor.readAllStandardOutput();
    for (const char* text : {"org.mpris.MediaPlayer2.Player", "PlaybackStatus", "Metadata",
                             "Volume", "xesam:title", "member=Seeked"})
        EXPECT_TRUE(seen.contains(text)) << text;
    // Two seeks (the bus's SetPosition and the bar), each announced once.
    EXPECT_EQ(seen.count("member=Seeked"), 2) << seen.toStdString();

    Stop();
    EXPECT_TRUE(Config().contains("Volume=40")) << Config().toStdString();
}

TEST_F(DesktopSession, GlobalHotkeysActWhileAnotherClientHasTheFocus) {
    WriteConfig("[VisGen]\nVisible=0\n[EQGen]\nVisible=0\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    EXPECT_TRUE(log.contains("key grabs on the X11 root window")) << log.toStdString();
    Playerctl({"play"});
    ASSERT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "a"; }));

    QProcess other;
    other.start("xmessage", {"-geometry", "+900+700", "another program"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(WaitUntil([] {
        return !RunTool("xdotool", {"search", "--name", "xmessage"}).isEmpty();
    }));
    Xdotool({"search", "--name", "xmessage", "windowfocus", "--sync"});

    Xdotool({"key", "ctrl+alt+Right"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "b"; }));
    Xdotool({"key", "XF86AudioPlay"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Paused"; }));
    Xdotool({"key", "XF86AudioPlay"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"status"}) == "Playing"; }));
    // NumLock on: the grab of the lock variants still catches the key.
    Xdotool({"key", "Num_Lock"});
    Xdotool({"key", "ctrl+alt+Left"});
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "a"; }));
    Xdotool({"key", "Num_Lock"});
    // Ctrl+Alt+M shows the screen magnifier beside the pointer, and hides it again.
    Xdotool({"key", "ctrl+alt+m"});
    EXPECT_TRUE(WaitUntil([this] { return WindowSized({200, 200}).has_value(); }));
    Xdotool({"key", "ctrl+alt+m"});
    EXPECT_TRUE(WaitUntil([this] { return !WindowSized({200, 200}); }));
    other.kill();
    other.waitForFinished();

    // A second player (another home) finds every key taken: it starts anyway, silently.
    QTemporaryDir secondHome;
    QProcess second;
    QProcessEnvironment env = Env();
    env.insert("KESTRUNE_HOME", secondHome.path());
    env.insert("SDL_DISKAUDIOFILE", secondHome.path() + "/out.raw");
    second.setProcessEnvironment(env);
    second.start(KESTRUNE_BINARY, {});
    QByteArray secondLog;
    ASSERT_TRUE(WaitForStartUp(second, secondLog)) << secondLog.toStdString();
    EXPECT_TRUE(secondLog.contains("Hotkeys: 0 key grabs")) << secondLog.toStdString();
    EXPECT_TRUE(CloseOrderly(second));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(DesktopSession, MiniModeReplacesTheWindowsAndIsRememberedAcrossRuns) {
    WriteConfig("[General]\nLeft=100\nTop=100\n"
                "[Playlist]\nVisible=1\nLeft=100\nTop=400\nWidth=410\nHeight=200\n"
                "[EQGen]\nVisible=0\n[VisGen]\nVisible=0\n"
                "[MiniGeneral]\nLeft=300\nTop=300\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    ASSERT_TRUE(WaitUntil([this] { return WindowAt({100, 100}) && WindowAt({100, 400}); }));
    const QRect main = *WindowAt({100, 100});
    // Ctrl+Alt+A in the focused main window hides the playlist and shows it again.
    const QString mainId = WindowIdAt({100, 100});
    KeyIn(mainId, "ctrl+alt+a");
    EXPECT_TRUE(WaitUntil([this] { return !WindowAt({100, 400}); }));
    KeyIn(mainId, "ctrl+alt+a");
    EXPECT_TRUE(WaitUntil([this] { return WindowAt({100, 400}).has_value(); }));
    // The options window open too (the title panel's first button): mini mode puts it away.
    const size_t normalCount = Windows().size(); // main, playlist, library
    Click(main.topLeft() + QPoint(14, 12));
    ASSERT_TRUE(WaitUntil([&] { return Windows().size() == normalCount + 1; }));
    // The title panel's "Mini mode" button: third from the right.
    Click(main.topLeft() + QPoint(main.width() - 84, 12));
    const QSize miniSize(292, 69);
    ASSERT_TRUE(WaitUntil([&] { return Windows().size() == 1 && WindowSized(miniSize); }))
        << Windows().size();
    EXPECT_EQ(WindowSized(miniSize)->topLeft(), QPoint(300, 300));
    // In mini mode the show/hide shortcuts do nothing.
    KeyIn(WindowIdAt({300, 300}), "ctrl+alt+a");
    QThread::msleep(1000);
    EXPECT_EQ(Windows().size(), 1u);

    // Dragged to a new place by its title, then the program is closed in mini mode.
    DragBy({300 + 80, 300 + 8}, {200, 150});
    ASSERT_TRUE(WaitUntil([&] { return WindowSized(miniSize)->topLeft() == QPoint(500, 450); }))
        << WindowSized(miniSize)->x() << "," << WindowSized(miniSize)->y();
    Stop();
    EXPECT_TRUE(Config().contains("MiniMode=1")) << Config().toStdString();

    ASSERT_NO_FATAL_FAILURE(Launch(files));
    ASSERT_TRUE(WaitUntil([&] { return WindowSized(miniSize).has_value(); }));
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_EQ(WindowSized(miniSize)->topLeft(), QPoint(500, 450));
    // "Standard mode": the second button from the right of the mini title.
    Click(QPoint(500 + 292 - 50, 450 + 9));
    EXPECT_TRUE(WaitUntil([this] {
        return WindowAt({100, 100}) && WindowAt({100, 400});
    })) << Windows().size();
    EXPECT_FALSE(WindowSized(miniSize).has_value());
    // Exactly the secondary windows of before: the options window was not among them.
    QThread::msleep(500);
    EXPECT_EQ(Windows().size(), normalCount);
}

// A notification area on the bus (a StatusNotifierWatcher and a notification
// daemon, both mocked): the icon registers, a starting track shows its
// balloon, minimising hides the main window into the tray and activating the
// icon brings it back.
TEST_F(DesktopSession, TrayIconShowsBalloonsAndRestoresTheMinimisedWindow) {
    const QString python = "/usr/bin/python3";
    const QString watcherLog = home.path() + "/watcher.log";
    const QString notifyLog = home.path() + "/notify.log";
    QProcess watcher, notifier;
    watcher.start(python,
                  {"-m", "dbusmock", "--template", TRAY_WATCHER_TEMPLATE, "-l", watcherLog});
    notifier.start(python,
                   {"-m", "dbusmock", "--template", "notification_daemon", "-l", notifyLog});
    auto onBus = [](const char* name) {
        return RunTool("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"})
            .contains(name);
    };
    ASSERT_TRUE(WaitUntil([&] {
        return onBus("org.kde.StatusNotifierWatcher") && onBus("org.freedesktop.Notifications");
    })) << "python3-dbusmock is needed";

    WriteConfig("[General]\nLeft=100\nTop=100\n[Options]\nMinimizeToTray=1\n"
                "NotificationsEnabled=1\n[VisGen]\nVisible=0\n[EQGen]\nVisible=0\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    EXPECT_FALSE(log.contains("Tray: no notification area")) << log.toStdString();
    auto fileText = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(WaitUntil([&] {
        return fileText(watcherLog).contains("RegisterStatusNotifierItem");
    })) << fileText(watcherLog).toStdString();

    Playerctl({"play"});
    EXPECT_TRUE(WaitUntil([&] { return fileText(notifyLog).contains("Title: a"); }))
        << fileText(notifyLog).toStdString();

    // The title panel's "Minimize" button: second from the right.
    ASSERT_TRUE(WaitUntil([this] { return WindowAt({100, 100}).has_value(); }));
    const QRect main = *WindowAt({100, 100});
    Click(main.topLeft() + QPoint(main.width() - 52, 12));
    EXPECT_TRUE(WaitUntil([this] { return !WindowAt({100, 100}); }));

    // The host activates the icon (a click or double-click on it).
    // The icon is reached under the bus name it registered with.
    const QString registered = fileText(watcherLog).section("RegisterStatusNotifierItem", 1);
    const QString item = registered.section('"', 1, 1);
    ASSERT_FALSE(item.isEmpty()) << registered.toStdString();
    RunTool("dbus-send", {"--session", "--print-reply", "--dest=" + item, "/StatusNotifierItem",
                          "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"});
    EXPECT_TRUE(WaitUntil([this] {
        return WindowAt({100, 100}).has_value();
    })) << item.toStdString()
        << " " << Windows().size();

    Stop();
    for (QProcess* p : {&watcher, &notifier}) {
        p->terminate();
        p->waitForFinished(5000);
    }
}

// Without X11 the hotkeys go through the desktop portal (mocked here): the
// player asks for a session, binds the table, and an Activated shortcut runs
// its row's action.
TEST_F(DesktopSession, WithoutX11HotkeysComeThroughTheDesktopPortal) {
    const QString portalLog = home.path() + "/portal.log";
    QProcess portal;
    portal.start("/usr/bin/python3",
                 {"-m", "dbusmock", "--template", PORTAL_TEMPLATE, "-l", portalLog});
    auto logText = [&] {
        QFile f(portalLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(portalLog); }))
        << "python3-dbusmock is needed";
    QThread::msleep(500);

    extraEnv.insert("QT_QPA_PLATFORM", "offscreen");
    WriteConfig("[VisGen]\nVisible=0\n[EQGen]\nVisible=0\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    ASSERT_TRUE(WaitUntil([&] { return logText().contains("CreateSession"); }))
        << logText().toStdString();

    // The portal answers on the request path made of the caller's bus name and its token.
    QString sender =
        RunTool("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                              "string:org.mpris.MediaPlayer2.kestrune"})
            .section('"', 1, 1)
            .mid(1)
            .replace('.', '_');
    ASSERT_FALSE(sender.isEmpty());
    const QString session = "/org/freedesktop/portal/desktop/session/" + sender + "/kestrune";
    auto emitSignal = [](const QString& code) {
        RunTool("/usr/bin/python3",
                {"-c", "import dbus\n"
                       "o = dbus.SessionBus().get_object('org.freedesktop.portal.Desktop', "
                       "'/org/freedesktop/portal/desktop')\n" +
                           code});
    };
    const QString request = "/org/freedesktop/portal/desktop/request/" + sender + "/";
    emitSignal("o.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response', 'ua{sv}', "
               "[dbus.UInt32(0), {'session_handle': '" +
               session + "'}], {'path': '" + request +
               "kestrune_session'}, dbus_interface='org.freedesktop.DBus.Mock')");
    ASSERT_TRUE(WaitUntil([&] { return logText().contains("BindShortcuts"); }));
    EXPECT_TRUE(logText().contains("CTRL+ALT+Right")) << "the table's keys are offered";
    emitSignal("o.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response', 'ua{sv}', "
               "[dbus.UInt32(0), dbus.Dictionary({}, signature='sv')], {'path': '" +
               request + "kestrune_bind'}, dbus_interface='org.freedesktop.DBus.Mock')");

    Playerctl({"play"});
    ASSERT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "a"; }));
    emitSignal("o.EmitSignal('org.freedesktop.portal.GlobalShortcuts', 'Activated', 'osta{sv}', "
               "[dbus.ObjectPath('" +
               session +
               "'), 'CTRL+ALT+DROITE', dbus.UInt64(0), {}], "
               "dbus_interface='org.freedesktop.DBus.Mock')");
    EXPECT_TRUE(WaitUntil([] { return Playerctl({"metadata", "xesam:title"}) == "b"; }));
    Stop();
    EXPECT_TRUE(log.contains("Hotkeys: bound through the desktop portal")) << log.toStdString();
    portal.terminate();
    portal.waitForFinished(5000);
}

// The magnet at scale factors 1 and 2: a drag that ends within range of the
// main window's bottom edge snaps flush; the main window then carries the
// playlist and the equalizer.
class MagnetSession : public DesktopSession, public ::testing::WithParamInterface<int> {};

TEST_P(MagnetSession, DraggedWindowsSnapFlushAndFollowTheMainWindow) {
    const int s = GetParam();
    extraEnv.insert("QT_SCALE_FACTOR", QString::number(s));
    // Main window 410 x 190 at (100, 100); playlist 25 px below it, equalizer 25 px right of
    // it and higher up, so that only the facing edges are within range of each other (the
    // library, at its default place on the half-size screen of scale 2, would be in range of
    // the playlist's bottom edge: it stays hidden).
    WriteConfig("[General]\nLeft=100\nTop=100\n"
                "[Playlist]\nVisible=1\nLeft=100\nTop=315\nWidth=410\nHeight=200\n"
                "[EQGen]\nVisible=1\nLeft=535\nTop=60\nWidth=400\nHeight=190\n"
                "[VisGen]\nVisible=0\n[MediaLib]\nVisible=0\n");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    ASSERT_TRUE(WaitUntil([&] {
        return WindowAt(QPoint(100, 100) * s) && WindowAt(QPoint(100, 315) * s) &&
               WindowAt(QPoint(535, 60) * s);
    })) << log.toStdString();
    const QRect main = *WindowAt(QPoint(100, 100) * s);

    // The playlist's grip dragged 25 px wider: 435 rounds to the even step, 440 (more
    // than the range wider than the main window, so only left edges line up below).
    const QRect before = *WindowAt(QPoint(100, 315) * s);
    DragBy(before.topLeft() + QPoint(before.width(), before.height()) - QPoint(3, 3) * s,
           QPoint(25, 0) * s);
    EXPECT_TRUE(WaitUntil([&] { return WindowAt(QPoint(100, 315) * s)->width() == 440 * s; }, 5000))
        << WindowAt(QPoint(100, 315) * s)->width();

    // Playlist up by 10: 15 px from the edge, within range: it snaps flush below.
    DragBy(QPoint(100 + 150, 315 + 10) * s, QPoint(0, -10) * s);
    const QPoint flushBelow(100 * s, main.bottom() + 1);
    EXPECT_TRUE(WaitUntil([&] { return WindowAt(flushBelow).has_value(); }, 5000));
    // Equalizer left by 10: snaps flush to the right edge.
    DragBy(QPoint(535 + 150, 60 + 10) * s, QPoint(-10, 0) * s);
    const QPoint flushRight(main.right() + 1, 60 * s);
    EXPECT_TRUE(WaitUntil([&] { return WindowAt(flushRight).has_value(); }, 5000));

    // The main window dragged by (40, 30) carries both.
    DragBy(QPoint(100 + 200, 100 + 12) * s, QPoint(40, 30) * s);
    const QPoint delta = QPoint(40, 30) * s;
    EXPECT_TRUE(WaitUntil([&] { return WindowAt(QPoint(140, 130) * s).has_value(); }, 5000));
    EXPECT_TRUE(WindowAt(flushBelow + delta).has_value());
    EXPECT_TRUE(WindowAt(flushRight + delta).has_value());
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, MagnetSession, ::testing::Values(1, 2));

// No session bus, no notification area, no X11 key grabs (offscreen
// platform): the player still starts and plays, and says what is missing.
// The disk takes no more (here: a file size limit on the player, which
// refuses the new config.ini as a full disk would): the close is not held
// up, the old config.ini is kept, and as no window is left by then the
// desktop's notification service tells the user which files were not
// written (the playlist's too).
TEST_F(DesktopSession, ASettingsFileThatCannotBeWrittenIsToldAtTheClose) {
    const QString notifyLog = home.path() + "/notify.log";
    QProcess notifier;
    notifier.start("/usr/bin/python3",
                   {"-m", "dbusmock", "--template", "notification_daemon", "-l", notifyLog});
    ASSERT_TRUE(WaitUntil([] {
        return RunTool("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"})
            .contains("org.freedesktop.Notifications");
    })) << "python3-dbusmock is needed";
    const QByteArray old = "[General]\nLeft=100\nTop=100\n[VisGen]\nVisible=0\n";
    WriteConfig(old);
    player.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN); // a refused write fails, it does not end the process
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 96;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });

    ASSERT_NO_FATAL_FAILURE(Launch(files)); // a playlist too large for the disk as well
    ::kill(pid_t(player.processId()), SIGTERM);
    EXPECT_TRUE(player.waitForFinished(30000)) << "the close waited";
    log += player.readAllStandardError();
    EXPECT_EQ(player.exitCode(), 0);
    const QString config = home.path() + "/config.ini";
    const QString told = QString::fromUtf8(ReadFileBytes(notifyLog));
    EXPECT_TRUE(told.contains(config + " could not be written (is the disk full?). The previous "
                                       "file is kept."))
        << told.toStdString() << log.toStdString();
    EXPECT_TRUE(told.contains(home.path() + "/Playlist.kvl could not be written"))
        << told.toStdString();
    // A whole earlier file (what fitted was written during the run), and no
    // half-written one beside it.
    EXPECT_TRUE(Config().startsWith(old.left(old.indexOf("[VisGen]")))) << Config().toStdString();
    EXPECT_TRUE(Config().endsWith('\n'));
    EXPECT_EQ(QDir(home.path()).entryList({"config.ini*"}, QDir::Files),
              QStringList({"config.ini"}));
    notifier.terminate();
    notifier.waitForFinished(5000);
}

// The preset dialog cannot write eqpreset.ini (a folder in its place): each
// failed save is told in a notice beside the dialog that waits for nobody,
// so the dialog still takes clicks and the close goes through.
TEST_F(DesktopSession, APresetThatCannotBeSavedIsToldWithoutABoxThatWaits) {
    const QString presets = home.path() + "/eqpreset.ini";
    ASSERT_TRUE(QDir().mkpath(presets));
    WriteConfig("[General]\nLeft=100\nTop=100\n[VisGen]\nVisible=0\n"
                "[EQGen]\nVisible=1\nLeft=100\nTop=400\n");
    ASSERT_NO_FATAL_FAILURE(Launch({}));
    ASSERT_TRUE(WaitUntil([this] { return WindowAt({100, 400}).has_value(); }));
    Click(QPoint(100 + 32, 400 + 64)); // the equalizer's "Presets" button
    ASSERT_TRUE(WaitUntil([this] {
        return WindowSized({260, 300}).has_value();
    })) << "no preset dialog";
    const QRect dialog = *WindowSized({260, 300});
    const size_t before = Windows().size();
    const QPoint save(dialog.center().x(), dialog.bottom() - 20);
    Click(save);
    EXPECT_TRUE(WaitUntil([&] { return Windows().size() == before + 1; })) << "no notice";
    Click(save); // the dialog is not held by the first notice
    EXPECT_TRUE(WaitUntil([&] { return Windows().size() == before + 2; }))
        << "the notice blocks the dialog";
    Stop();
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(QFileInfo(presets).isDir());
}

TEST_F(DesktopSession, StartsAndPlaysWithoutBusTrayAndKeyGrabs) {
    extraEnv.insert("QT_QPA_PLATFORM", "offscreen");
    extraEnv.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
    ASSERT_NO_FATAL_FAILURE(Launch(files));
    QProcess control;
    Start(control, {"--play"});
    ASSERT_TRUE(control.waitForFinished(30000));
    EXPECT_EQ(control.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([this] { return OutputPeak() > 1000; }));
    Stop();
    for (const char* line :
         {"MPRIS: unavailable", "Tray: no notification area", "Hotkeys: no X11 connection"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.toStdString();
}

} // namespace
