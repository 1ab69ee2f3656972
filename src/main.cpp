// Process entry: single instance, then the windows in their fixed order behind
// the splash window, then the message loop until the main window closes.
#include "app/app_path.h"
#include "app/command_line.h"
#include "app/debug_log.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/remote_command.h"
#include "app/session_bus.h"
#include "app/settings.h"
#include "app/single_inst.h"
#include "app/ui/data_module.h"
#include "app/ui/splash_screen.h"
#include "app/ui/startup.h"
#include "app/unix_signal_watcher.h"
#include "app/window_placement.h"
#include "desktop/platform_choice.h"
#include "desktop/ui/debug_window.h"
#include "engine/remote_switches.h"
#include "shell/kestrune_app.h"
#include "shell/polish_on_show.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSessionManager>

#include <cstdio>
#include <memory>
#include <optional>

namespace {
QString VersionText() {
    return QStringLiteral("%1.%2").arg(KESTRUNE_VERSION_MAJOR).arg(KESTRUNE_VERSION_MINOR);
}

void LogTime(const QString& name, const QElapsedTimer& timer) {
    DebugLog(LoadingTimeText(name, timer.elapsed()));
}

void RaiseWindow(QWidget* w) {
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    if (w->isHidden())
        w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

int main(int argc, char** argv) {
    const QStringList args = ProcessArguments(argc, argv);
    // Control switches (--play, --next, ...) drive the running player and end
    // here, before any GUI object: they work without a display.
    if (ParseRemoteSwitches(args.mid(1)).any()) {
        QCoreApplication core(argc, argv);
        return RunRemoteSwitches(args.mid(1), QFileInfo(args.value(0)).fileName()).value_or(0);
    }
    // Before any GUI object: it may choose the platform plugin.
    const bool underXWayland = PreferXWayland(argc, argv);
    // Names relative to our working folder, made absolute before they travel.
    const QStringList items = CommandLineItems(args, QDir::currentPath());
    const QString appPath = ApplicationPath();

    // 1-3. The lock decides who runs. A later start hands its names to the
    // running instance, which listens from the moment it holds the lock (it
    // may still be starting: the hand-off waits for it), and ends.
    TInstanceLock instanceLock(SingleInstanceLockName(appPath));
    if (!instanceLock.TryLock()) {
        QCoreApplication core(argc, argv);
        TMySingleInst sender(SingleInstanceServerName(appPath));
        if (sender.HandOffToRunningInstance(items, 20000))
            return 0;
        std::fprintf(stderr, "Kestrune: the running instance did not take the names.\n");
        return 1;
    }
    SkipSessionBusAutolaunch();
    // No Qt::AA_ShareOpenGLContexts here: it makes the application object
    // create an OpenGL context at once, which loads the GL driver (with a
    // software renderer, tens of MB and a good part of the start-up). The
    // Browser tab's web view, loaded on first use, sets up its shared context
    // itself when it is loaded.
    QApplication app(argc, argv);
    PolishWidgetsWhenShown(app);
    TMySingleInst singleInst(SingleInstanceServerName(appPath));
    if (!singleInst.Listen())
        DebugLog(QStringLiteral("Single instance: cannot listen for later starts"));

    // 4.
    QElapsedTimer total;
    total.start();
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrune"));
    QApplication::setQuitOnLastWindowClosed(false);

    // 5. The debug window exists first so that it collects every log line.
    QElapsedTimer step;
    step.start();
    auto debugWindow = std::make_unique<TDebug>();
    LogTime("TDebug", step);
    if (underXWayland)
        DebugLog(QStringLiteral("Wayland session: running under XWayland (QT_QPA_PLATFORM=xcb)"));

    // 6. Catalogue and dialog filters (rebuilt when the language changes).
    step.restart();
    BuildCatalogue();
    QObject::connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, &app,
                     [] { BuildCatalogue(); });
    LogTime("Filters & version", step);

    // Every window reads its section as it is created: config.ini is read
    // once for all of them (and what they write is written once, at step 11).
    std::optional<TIniBatch> settingsBatch(std::in_place, ConfigFileName());

    // 7. Language and skin.
    step.restart();
    TDataModule1 dataModule(appPath);
    dataModule.Create();
    LogTime("TDataModule1", step);

    // 8.
    step.restart();
    auto splash = std::make_unique<TSplashScreen>(VersionText());
    splash->show();
    LogTime("TSplashScreen", step);

    // 9. The windows, in their fixed order.
    const bool debugSwitch = HasDebugSwitch(args);
    TKestruneApp player(*debugWindow, debugSwitch);
    TStartup startup;
    startup.Add({"SCreatePlayer", 10, "TMain & TMiniMain", [&] { player.CreateMain(); }});
    startup.Add({"SCreatePlaylist", 20, "TPlaylist", [&] { player.CreatePlaylist(items); }});
    startup.Add({"SCreateMediaLibrary", 35, "TMediaLibrary", [&] { player.CreateMediaLibrary(); }});
    startup.Add({"SCreateEqualizer", 50, "TEq", [&] { player.CreateEqualizer(); }});
    startup.Add({"SCreateVisualizer", 60, "TVisualizer", [&] { player.CreateVisualizer(); }});
    startup.Add({"SCreateOptions", 80, "TOptions", [&] { player.CreateOptions(dataModule); }});
    startup.Add({"SFinalizingLaunch", 90, QString(), {}});
    startup.Run(splash.get());
    if (player.EngineFailed())
        return 1;
    QWidget* mainWidget = player.MainWidget();
    QObject::connect(mainWidget, &QObject::destroyed, &app, [] { QCoreApplication::quit(); });
    // Every remote command that parses is logged; the engine acts on it.
    TRemoteCommandHandler remoteHandler = [](const TRemoteCommand& c) {
        DebugLog(QStringLiteral("Remote command %1 (volume %2)").arg(int(c.action)).arg(c.volume));
    };
    std::function<void(const QString&)> processParam = [&](const QString& name) {
        player.ProcessParam(name);
    };
    std::function<void(bool mini, bool startup)> setMiniMode = [&](bool mini, bool startup) {
        player.SetMiniMode(mini, startup);
    };

    singleInst.OnProcessParam = [&](const QString& name) {
        if (processParam)
            processParam(name);
    };
    singleInst.OnRemoteCommand = [&](const QString& text) {
        HandleRemoteCommand(text, remoteHandler);
        player.RemoteCommand(text);
    };
    singleInst.OnRestore = [&] { RaiseWindow(player.MainForm()); };
    // What later starts sent while we were starting up arrives now, in order.
    singleInst.StartDelivering();

    // 10.
    if (setMiniMode)
        setMiniMode(TIniFile(ConfigFileName()).ReadBool("MiniGeneral", "MiniMode", false), true);

    // The output device opens once the first window has painted.
    player.StartEngineAfterFirstPaint();

    // 11.
    settingsBatch.reset();
    splash.reset();
    LogTime("Total", total);

    // 12. Closing the main window, SIGTERM, SIGINT and the end of the session
    // all take the main window's close path.
    TUnixSignalWatcher signals;
    auto closeMain = [&] {
        if (mainWidget)
            mainWidget->close();
        else
            QCoreApplication::quit();
    };
    QObject::connect(&signals, &TUnixSignalWatcher::terminationRequested, &app, closeMain);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&](QSessionManager&) { closeMain(); });
    const int code = app.exec();
    debugWindow->hide();
    return code;
}
