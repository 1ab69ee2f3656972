// Process entry: single instance, then the windows in their fixed order behind
// the splash window, then the message loop until the main window closes.
#include "app/app_path.h"
#include "app/command_line.h"
#include "app/debug_log.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/remote_command.h"
#include "app/settings.h"
#include "app/single_inst.h"
#include "app/ui/data_module.h"
#include "app/ui/splash_screen.h"
#include "app/ui/startup.h"
#include "app/unix_signal_watcher.h"
#include "app/window_placement.h"
#include "desktop/ui/debug_window.h"
#include "engine/remote_switches.h"
#include "shell/kestrune_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSessionManager>

#include <memory>

namespace {
QString VersionText() {
    return QStringLiteral("%1.%2").arg(KESTRUNE_VERSION_MAJOR).arg(KESTRUNE_VERSION_MINOR);
}

// For the hand-off test: each name handed over by a later start is also
// appended, one a line, to the file named by KESTRUNE_TEST_PARAM_LOG.
void RecordHandedOverName(const QString& name) {
    const QString file = qEnvironmentVariable("KESTRUNE_TEST_PARAM_LOG");
    if (file.isEmpty())
        return;
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(name.toUtf8() + '\n');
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
    // The application object first: the local socket and every window need it.
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Control switches (--play, --next, ...) drive the running player and end here.
    if (const auto code = RunRemoteSwitches(args.mid(1), QFileInfo(args.value(0)).fileName()))
        return *code;
    const QStringList items = CommandLineItems(args);
    const QString appPath = ApplicationPath();

    // 1-2. A running instance takes our arguments and comes to the front.
    TMySingleInst singleInst(SingleInstanceServerName(appPath));
    if (!singleInst.CanStartApp(items))
        return 0;
    // 3. The mutex: a second instance whose hand-off failed ends here.
    TInstanceLock instanceLock(SingleInstanceLockName(appPath));
    if (!instanceLock.TryLock())
        return 0;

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

    // 6. Catalogue and dialog filters (rebuilt when the language changes).
    step.restart();
    BuildCatalogue();
    QObject::connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, &app,
                     [] { BuildCatalogue(); });
    LogTime("Filters & version", step);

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
    std::function<void(bool mini, bool startup)> setMiniMode = [&](bool, bool) {
        player.ShowNormalMode();
    };

    singleInst.OnProcessParam = [&](const QString& name) {
        RecordHandedOverName(name);
        if (processParam)
            processParam(name);
    };
    singleInst.OnRemoteCommand = [&](const QString& text) {
        HandleRemoteCommand(text, remoteHandler);
        player.RemoteCommand(text);
    };
    singleInst.OnRestore = [&] { RaiseWindow(mainWidget); };
    if (!singleInst.Listen())
        DebugLog(QStringLiteral("Single instance: cannot listen for later starts"));

    // 10.
    if (setMiniMode)
        setMiniMode(TIniFile(ConfigFileName()).ReadBool("MiniGeneral", "MiniMode", false), true);

    // 11.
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
