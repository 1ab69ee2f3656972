/*
 * Builds the player's windows and wires them to one another and to the player. CreateMain comes
 * first and makes the main window, its player and the desktop links; each other Create call
 * connects its window to the player only when the main window exists. The mini window, tag editor,
 * magnifier and ReplayGain scan box are made by their getters on first use. Most links are lambdas
 * that capture this or the player, so the destructor removes objects in a fixed order. m_audio
 * starts after the first paint, and mini mode hides the other top-level windows until it ends.
 */
#include "shell/kestrune_app.h"

#include "app/app_path.h"
#include "app/common_proc.h"
#include "app/debug_log.h"
#include "app/messages.h"
#include "app/remote_command.h"
#include "app/settings.h"
#include "app/ui/data_module.h"
#include "app/ui/lang_labels.h"
#include "app/ui/notice_box.h"
#include "app/ui/skin.h"
#include "app/ui/startup.h"
#include "desktop/desktop_actions.h"
#include "desktop/portal_shortcuts.h"
#include "desktop/ui/app_shortcuts.h"
#include "desktop/ui/debug_window.h"
#include "desktop/ui/magnifier.h"
#include "desktop/ui/mini_main.h"
#include "desktop/ui/tray_icon.h"
#include "desktop/ui/widget_magnet.h"
#include "desktop/ui/x11_hotkeys.h"
#include "engine/display_texts.h"
#include "engine/player.h"
#include "engine/playlist_link.h"
#include "engine/recorder.h"
#include "engine/ui/main_window.h"
#include "engine/ui/record_dialogs.h"
#include "engine/ui/visual_box.h"
#include "engine/video/vlc_video_graph.h"
#include "library/converter/converter.h"
#include "library/converter/ui/converter_page.h"
#include "library/library.h"
#include "library/library_transfer.h"
#include "library/online/favorite_urls.h"
#include "library/online/radio_tuner.h"
#include "library/online/ui/radio_page.h"
#include "library/ui/media_library_window.h"
#include "options/ui/audio_pages.h"
#include "options/ui/options_window.h"
#include "playlist/display_tag.h"
#include "playlist/ordering/ui/playlist_ordering.h"
#include "playlist/playlist.h"
#include "playlist/playlist_entry.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_window.h"
#include "playlist/zip_archive.h"
#include "shell/app_engine_links.h"
#include "shell/first_paint.h"
#include "shell/frame_ticker.h"
#include "shell/frame_ticker.h"
#include "shell/mpris_link.h"
#include "shell/settings_write_notice.h"
#include "shell/video_graph_gate.h"
#include "sound/sound_chain.h"
#include "sound/ui/eq_window.h"
#include "sound/ui/replay_gain_scan_box.h"
#include "tags/cover_loader.h"
#include "tags/replay_gain_tags.h"
#include "tags/ui/cover_view.h"
#include "tags/ui/edit_tags.h"
#include "tags/ui/picture_box.h"
#include "vis/block_source.h"
#include "vis/main_visual.h"
#include "vis/ui/visualizer.h"
#include "vis/vis_appearance.h"
#include "vis/vis_plugins.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <cstdio>

namespace {
// Window numbers as ints, taken from TMain::Window, for WindowOf, VisibleSection, the toggles and
// SetMiniMode's table.
constexpr int kEqualizer = int(TMain::Window::Equalizer);
constexpr int kPlaylist = int(TMain::Window::Playlist);
constexpr int kVisualizer = int(TMain::Window::Visualizer);
constexpr int kMediaLibrary = int(TMain::Window::MediaLibrary);

// Calls back when a watched window is minimised or comes back from it.
class TMinimiseWatcher : public QObject {
public:
    TMinimiseWatcher(QObject* parent, std::function<void(bool minimised)> changed)
        : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The old state comes from the event and the new one from the widget. The callback fires
        // only when minimised changes, not for a maximise or a full-screen change alone.
        if (e->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(e);
            const bool was = change->oldState() & Qt::WindowMinimized;
            const bool now = static_cast<QWidget*>(watched)->isMinimized();
            if (was != now)
                m_changed(now);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void(bool)> m_changed;
};

// [section] Visible of each secondary window, as the main window writes it at exit.
const char* VisibleSection(int which) {
    // Any number other than the first three gives MediaLib, out-of-range values included.
    switch (which) {
    case kEqualizer:
        return "EQGen";
    case kPlaylist:
        return "Playlist";
    case kVisualizer:
        return "VisGen";
    default:
        return "MediaLib";
    }
}
} // namespace

// The gate gets the video graph and a callback that calls m_audio.Start(), so it can start the
// engine by itself. Start returns at once once the engine has started.
TKestruneApp::TKestruneApp(TDebug& debugWindow, bool showDebugButton)
    : m_debug(debugWindow), m_showDebugButton(showDebugButton),
      m_sound(std::make_unique<ks::TSoundChain>()),
      m_visPlugins(std::make_unique<TVisPluginState>()),
      m_videoGraph(std::make_unique<TVlcVideoGraph>()),
      m_videoGate(std::make_unique<TVideoGraphGate>(*m_videoGraph, [this] { m_audio.Start(); })) {
    // No box: the reason goes to the debug log and the terminal, and the
    // program ends, as when the engine fails while the windows are built.
    m_audio.OnStartFailed = [] {
        // OnStartFailed runs on whichever thread tried the start. A queued invokeMethod moves the
        // report and the exit onto the GUI thread's event loop.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                const QString text = Msg("SSoundEngineFailed");
                DebugLog(text);
                std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
    };
}

TKestruneApp::~TKestruneApp() {
    // An empty handler replaces the one set for the windows before any of them is destroyed.
    SetSettingsWriteFailedHandler({});
    // The desktop links go first: their callbacks capture this and reach the player and windows,
    // which go later.
    m_magnifier.reset();
    m_tray.reset();
    m_shortcuts.reset();
    m_portalHotkeys.reset();
    m_hotkeys.reset();
    m_mpris.reset();
    // The link points into both the player and the playlist: it goes first.
    delete m_playlistLink;
    m_playlistLink = nullptr;
    m_converterPage.reset(); // hosted by the options window: leaves it before it goes
    m_options.reset();
    // Only cleared: the page was a child of the options window, which has just been destroyed.
    m_radioPage = nullptr;
    m_radioTuner.reset(); // after its page, which the options window owned
    m_tagEditor.reset();
    m_converter.reset();
    m_recorder.reset();
    // The secondary windows go before m_main, whose player they were wired to.
    m_visualizer.reset();
    m_eq.reset();
    m_mediaLibrary.reset();
    m_playlist.reset();
    m_main.reset();
    m_mini.reset();
    // The gate was built on the graph, so it is destroyed before it.
    m_videoGate.reset();
    m_videoGraph.reset(); // after the player: its worker may still hold a graph job
}

void TKestruneApp::CreateMain() {
    // The mini window is made when mini mode is first chosen; it takes the
    // main window's state then.
    m_miniPosition = TMiniMain::SavedPosition();
    m_main = std::make_unique<TMain>(m_audio, m_showDebugButton);
    // The player reaches the video graph only through the gate.
    m_main->Player().SetVideoGraph(m_videoGate.get());
    // Only the main window is known here. Mini() calls this again with both windows once the mini
    // window exists.
    TellOfSettingsWriteFailures(m_main.get(), nullptr);
    m_main->OnDebug = [this] { m_debug.ToggleVisible(); };
    m_main->ToggleWindow = [this](TMain::Window w) { ToggleWindow(int(w)); };
    m_main->IsWindowShown = [this](TMain::Window w) { return IsWindowShown(int(w)); };
    m_main->HasWindow = [this](TMain::Window w) { return WindowOf(int(w)) != nullptr; };
    m_main->IsMiniMode = [this] { return m_miniMode; };
    m_main->OnMiniMode = [this] { SetMiniMode(!m_miniMode, false); };
    m_main->BurningBusy = [this] { return m_mediaLibrary && m_mediaLibrary->Burning(); };
    // On close, the recorder finishes first, the converter's settings are written, and the
    // secondary windows close and write theirs. quit is queued so the current close handling ends
    // before the event loop does.
    m_main->OnClosing = [this] {
        if (m_recorder) // a running recording completes its file
            m_recorder->Shutdown();
        if (m_converter) {
            TIniFile ini(ConfigFileName());
            m_converter->Settings.Write(ini);
        }
        CloseSecondaryWindows();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    // Sets the player's sound, visuals and sources links before the visual, cover and desktop
    // wiring below.
    WireEngineHooks();
    // The position display (400 ms) rides on the animation tick: 12 frames.
    m_main->Player().UsePositionTicker(std::make_unique<TFrameTicker>(12));
    WireMainVisual();
    WireCover();
    CreateRecorder();
    CreateConverter();
    // Makes the tray and the minimise watcher. Mini() later attaches the mini window to both.
    WireDesktop();
    AttachMagnet(m_main.get(), TMagnetSettings::MainWindow());
}

// Made on first call. The settings notice, magnet, tray watch and minimise filter are attached
// here. The tray and filter are attached only if WireDesktop has made them.
TMiniMain& TKestruneApp::Mini() {
    if (m_mini)
        return *m_mini;
    m_mini = std::make_unique<TMiniMain>();
    TellOfSettingsWriteFailures(m_main.get(), m_mini.get());
    WireMini();
    AttachMagnet(m_mini.get(), TMagnetSettings::MiniWindow());
    if (m_tray)
        m_tray->WatchForm(m_mini.get());
    if (m_minimiseWatcher)
        m_mini->installEventFilter(m_minimiseWatcher);
    return *m_mini;
}

TMiniMain* TKestruneApp::MiniWindow() const {
    // While the main window exists, asking for the mini window creates it; the const_cast lets
    // this const getter do so. Without a main window it returns whatever exists, possibly nullptr.
    return m_main ? &const_cast<TKestruneApp*>(this)->Mini() : m_mini.get();
}

void TKestruneApp::AttachMagnet(QWidget* window, const TMagnetSettings& settings) {
    // All magnets share m_magnets and AttachMagnet keeps no pointer to them. The callback is run
    // each time, so a switch to mini mode changes which window counts as the main one.
    new TWidgetMagnet(m_magnets, window, settings, [this, window] { return MainForm() == window; });
}

void TKestruneApp::WireMini() {
    TPlayer* p = &m_main->Player();
    TMiniMain* mini = m_mini.get();
    TMiniHooks& h = mini->Hooks;
    // The mini window's buttons call the player directly; only standardMode and quit go through
    // this object.
    h.repeat = [p] { p->SetRepeat(!p->RepeatFlag()); };
    h.shuffle = [p] { p->SetShuffle(!p->ShuffleFlag()); };
    h.mute = [p] { p->ToggleMute(); };
    h.previous = [p] { p->PreviousMedia(); };
    h.play = [p] { p->PlayMedia(); };
    h.pause = [p] { p->PauseMedia(); };
    h.stop = [p] { p->StopMedia(); };
    h.next = [p] { p->NextMedia(); };
    h.seekStarted = [p] { p->BeginSeek(); };
    h.seekPreview = [p](int64_t pos) { p->UpdateProgressBar(pos); };
    h.seekFinished = [p](int64_t pos) { p->EndSeek(pos); };
    h.setVolume = [p](int v) { p->SetVolume(v); };
    h.standardMode = [this] { SetMiniMode(!m_miniMode, false); };
    h.quit = [this] { m_main->close(); };

    // Each sync is connected to the matching player signal and also run once below. The mini
    // window starts with the player's current state, not blank until the next change.
    auto syncProgress = [mini, p] {
        mini->SetProgress(p->ProgressPosition(), p->ProgressMaximum(), p->ProgressEnabled());
    };
    auto syncSound = [mini, p] { mini->SetVolume(p->Volume(), VolumeText(p->Volume())); };
    QObject::connect(p, &TPlayer::progressChanged, mini, syncProgress);
    QObject::connect(p, &TPlayer::timeTextChanged, mini, &TMiniMain::SetTimeText);
    QObject::connect(p, &TPlayer::soundControlsChanged, mini, syncSound);
    QObject::connect(p, &TPlayer::repeatChanged, mini, &TMiniMain::SetRepeat);
    QObject::connect(p, &TPlayer::shuffleChanged, mini, &TMiniMain::SetShuffle);
    QObject::connect(p, &TPlayer::muteChanged, mini, &TMiniMain::SetMute);
    syncProgress();
    syncSound();
    mini->SetTimeText(p->TimeText());
    mini->SetRepeat(p->RepeatFlag());
    mini->SetShuffle(p->ShuffleFlag());
    mini->SetMute(p->MuteFlag());
}

void TKestruneApp::WireDesktop() {
    TMprisLinkHooks hooks;
    // Counts 0 while there is no playlist window.
    hooks.playlistCount = [this] { return m_playlist ? m_playlist->list()->Count() : 0; };
    hooks.openUri = [this](const QString& name) { ProcessParam(name); };
    // Raises the window in use: the mini window in mini mode, otherwise the main window.
    hooks.raise = [this] {
        QWidget* w = MainForm();
        if (w->isMinimized())
            w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
    };
    hooks.quit = [this] { m_main->close(); };
    // A cover file is given only for the file the loader was last asked for; any other file gets
    // an empty string.
    hooks.coverFile = [this](const QString& file) {
        return m_covers && m_covers->FileName() == file ? m_covers->ArtFile() : QString();
    };
    m_mpris = std::make_unique<TMprisLink>(m_main->Player(), std::move(hooks));

    m_hotkeys = std::make_unique<TX11Hotkeys>();
    m_hotkeys->OnHotkey = [this](TDesktopAction a) {
        // The program comes to the front first, as a hotkey press always does.
        if (QWidget* form = MainForm(); form && form->isVisible())
            form->activateWindow();
        // Out of the X event filter first: an action may open a dialog.
        QTimer::singleShot(0, m_main.get(), [this, a] { RunDesktopAction(a); });
    };
    // The portal is tried only when no X11 grab succeeds, so the two hotkey paths are never both
    // created.
    if (m_hotkeys->RegisterAll()) {
        DebugLog(QStringLiteral("Hotkeys: %1 key grabs on the X11 root window")
                     .arg(m_hotkeys->RegisteredCount()));
    } else {
        // No X11: the desktop portal where the compositor offers it, else MPRIS alone.
        m_portalHotkeys = std::make_unique<TPortalShortcuts>();
        m_portalHotkeys->OnLog = [](const QString& text) { DebugLog(text); };
        m_portalHotkeys->OnHotkey = [this](TDesktopAction a) { RunDesktopAction(a); };
        if (!m_portalHotkeys->Start())
            DebugLog(QStringLiteral("Hotkeys: no X11 connection (platform %1) and no desktop "
                                    "portal; global hotkeys are off, media keys reach the "
                                    "player through MPRIS")
                         .arg(QGuiApplication::platformName()));
    }
    // Application shortcuts are set up whichever hotkey path was taken.
    m_shortcuts = std::make_unique<TAppShortcuts>();
    m_shortcuts->OnShortcut = [this](TDesktopAction a) { RunDesktopAction(a); };

    TTrayHooks tray;
    TPlayer* p = &m_main->Player();
    tray.mainForm = [this] { return MainForm(); };
    tray.play = [p] { p->PlayMedia(); };
    tray.pause = [p] { p->PauseMedia(); };
    tray.stop = [p] { p->StopMedia(); };
    tray.previous = [p] { p->PreviousMedia(); };
    tray.next = [p] { p->NextMedia(); };
    tray.quit = [this] { m_main->close(); };
    m_tray = std::make_unique<TTrayIcon>(std::move(tray));
    if (!m_tray->Available())
        DebugLog(QStringLiteral("Tray: no notification area; the tray icon, minimise to tray "
                                "and song balloons are off"));
    // Only the main window for now; Mini() adds the mini window.
    m_tray->WatchForm(m_main.get());
    // A minimised player does not draw an unseen visualisation; a full-screen
    // visualizer stays as it is.
    auto* watcher = new TMinimiseWatcher(m_main.get(), [this](bool minimised) {
        // Does nothing before the visualizer exists. On restore the visual restarts only when the
        // visualizer window is shown.
        if (!m_visualizer || m_visualizer->IsFullScreen())
            return;
        if (minimised)
            m_visualizer->StopVisualisation();
        else if (m_visualizer->isVisible())
            m_visualizer->StartVisualisation();
    });
    // The watcher is parented to the main window, which deletes it. Mini() installs the same
    // filter on the mini window, so minimising either one stops the visual.
    m_main->installEventFilter(watcher);
    m_minimiseWatcher = watcher;
    const TIniFile ini(ConfigFileName());
    // Both tray settings are off when their [Options] keys are absent.
    m_tray->SetMinimizeToTray(ini.ReadBool("Options", "MinimizeToTray", false));
    m_tray->SetNotificationsEnabled(ini.ReadBool("Options", "NotificationsEnabled", false));
    // Connected whether or not a notification area exists.
    QObject::connect(p, &TPlayer::songNotification, m_tray.get(), &TTrayIcon::SongNotification);
}

void TKestruneApp::SetMinimizeToTray(bool on) {
    // Ignored until WireDesktop has made the tray.
    if (m_tray)
        m_tray->SetMinimizeToTray(on);
}

void TKestruneApp::SetNotificationsEnabled(bool on) {
    // Ignored until WireDesktop has made the tray.
    if (m_tray)
        m_tray->SetNotificationsEnabled(on);
}

void TKestruneApp::RunDesktopAction(TDesktopAction action) {
    // Actions that arrive before the main window exists are dropped.
    if (!m_main)
        return;
    TPlayer& p = m_main->Player();
    using A = TDesktopAction;
    switch (action) {
    case A::Play:
        p.PlayMedia();
        break;
    case A::Pause:
        p.PauseMedia();
        break;
    case A::Stop:
        p.StopMedia();
        break;
    case A::Previous:
        p.PreviousMedia();
        break;
    case A::Next:
        p.NextMedia();
        break;
    case A::VolumeUp:
    case A::VolumeDown:
        // Both keys share SteppedVolume, which takes the direction from the action passed to it.
        p.SetVolume(SteppedVolume(p.Volume(), action));
        break;
    case A::Mute:
        p.ToggleMute();
        break;
    case A::PlayPause:
        // Resumes when paused; otherwise pauses, which does nothing while stopped.
        if (p.IsPaused())
            p.PlayMedia();
        else
            p.PauseMedia();
        break;
    case A::AddFile:
        if (m_playlist)
            m_playlist->AddFileDialog();
        break;
    case A::Magnifier:
        // Made at the first use and kept until the destructor.
        if (!m_magnifier)
            m_magnifier = std::make_unique<TMagnifier>();
        m_magnifier->Toggle();
        break;
    case A::Record:
        // The record button itself, so a disabled button does nothing here either.
        if (auto* record = m_main->findChild<QAbstractButton*>(QStringLiteral("btnRecord")))
            record->click();
        break;
    case A::TogglePlaylist:
    case A::ToggleEqualizer:
    case A::ToggleVisualizer:
    case A::ToggleLibrary:
        // In mini mode the secondary windows stay hidden, so these toggles are ignored.
        if (!m_miniMode) {
            const int which = action == A::TogglePlaylist     ? kPlaylist
                              : action == A::ToggleEqualizer  ? kEqualizer
                              : action == A::ToggleVisualizer ? kVisualizer
                                                              : kMediaLibrary;
            ToggleWindow(which);
        }
        break;
    }
}

void TKestruneApp::CreateConverter() {
    m_converter = std::make_unique<TConverter>();
    TConverter* conv = m_converter.get();
    TMain* main = m_main.get();
    TPlayer* player = &main->Player();
    // Read here; OnClosing writes them back.
    conv->Settings = TConverterSettings::Read(TIniFile(ConfigFileName()));
    conv->MessageBox = [main](const QString& text) {
        // The text is copied so its "/n" markers can be replaced: each becomes a real line break
        // in the box.
        QString shown = text;
        QMessageBox::information(main, Msg("SApplicationName"),
                                 shown.replace(QLatin1String("/n"), QLatin1String("\n")));
    };
    conv->DebugLog = [](const QString& text) { ::DebugLog(text); };
    // The tray icon's balloon takes this over once the tray exists.
    conv->ShowBalloon = [](const QString& text) { ::DebugLog(text); };
    // True only for an entry whose extension is .cda while the player reports IsPlaying.
    conv->PlayingCdTrack = [player] {
        const TPlaylistEntry* e = player->CurrentEntry();
        return e && e->Ext.get() == QLatin1String(".cda") && player->IsPlaying();
    };
    conv->StopMedia = [player] { player->StopMedia(); };
    // Both are read at call time, so later changes to the player's settings reach the converter.
    conv->ModuleFlags = [player] { return player->Settings().ModuleFlags(); };
    conv->OutputFrequency = [player] { return player->Settings().outputFrequency; };
    // Its page, the options window's "Music ripper" tab, is made with that window.
}

void TKestruneApp::CreateRecorder() {
    m_recorder = std::make_unique<TRecorder>();
    TRecorder* rec = m_recorder.get();
    TMain* main = m_main.get();
    TPlayer* player = &main->Player();
    rec->ChooseFile = [main] {
        // Offered under the Recordings subfolder of the program's folder.
        return ShowRecordSaveDialog(main, ApplicationPath() + QStringLiteral("Recordings"));
    };
    rec->ChooseCodec = [main] { return ShowCodecDialog(main); };
    rec->MessageBox = [main](const QString& text) {
        QMessageBox::warning(main, Msg("SApplicationName"), text);
    };
    rec->SetMarqueeText = [player](const QString& text) { player->SetMarqueeText(text); };
    QObject::connect(rec, &TRecorder::recordingChanged, main,
                     [main](bool on) { main->SetRecording(on); });
    // The recording device opens with the engine, or at the first press.
    main->OnRecord = [this, rec] {
        // The device is tried first, and the recorder toggles only when it is available.
        if (InitRecordDevice())
            rec->Toggle();
    };
}

bool TKestruneApp::InitRecordDevice() {
    if (!m_recorder || !m_main)
        return false;
    // On the first call the main window also learns whether a device is available. Every call
    // returns a fresh InitDevice result, so InitDevice runs twice on the first call.
    if (!m_recordDeviceTried) {
        m_recordDeviceTried = true;
        m_main->SetRecordDeviceAvailable(m_recorder->InitDevice());
    }
    return m_recorder->InitDevice();
}

void TKestruneApp::WireMainVisual() {
    // The small visual box draws the four main-window styles from blocks
    // copied out of the current channel on the GUI thread.
    TPlayer* player = &m_main->Player();
    // Made at 1x1; the renderer resizes it to the box at its first paint.
    auto visual = std::make_shared<TMainVisual>(1, 1);
    m_mainVisual = visual;
    // While a video plays, its sound stream feeds the visual.
    TVlcVideoGraph* graph = m_videoGraph.get();
    // The source asks for a channel at each paint, so it follows track and video changes without
    // rewiring.
    auto source = std::make_shared<TChannelBlockSource>([player, graph] {
        if (player->VideoActive())
            return graph->SoundStream();
        return player->CurrentChannel();
    });
    auto lastSize = std::make_shared<QSize>();
    m_main->Visual().Renderer = [visual, source, lastSize](QPainter& p, const QRect& r, int style,
                                                           bool) {
        if (visual->VisualStyle() != style)
            visual->SetVisualStyle(style);
        // Resizing reallocates the bitmaps and clears the spectrogram: only on a change.
        const QSize size(std::max(r.width(), 1), std::max(r.height(), 1));
        if (*lastSize != size) {
            *lastSize = size;
            visual->Resize(size.width(), size.height());
        }
        // The skin's Display colour is packed with red in the low byte and blue in bits 16 to 23:
        // red 0x10, green 0x20, blue 0x30 gives 0x302010.
        const QColor bg = TSkin::Current().Colour(QStringLiteral("Display"), Qt::black);
        visual->Paint(p, *source, TColorRef(bg.red() | bg.green() << 8 | bg.blue() << 16));
        return true;
    };
    // Cleared only when the player is neither playing nor paused, so a pause keeps the picture.
    QObject::connect(player, &TPlayer::transportStateChanged, m_main.get(), [player, visual] {
        if (!player->IsPlaying() && !player->IsPaused())
            visual->ClearSpectrogram();
    });
}

void TKestruneApp::CreatePlaylist(const QStringList& arguments) {
    m_playlist = std::make_unique<TPlaylistWindow>(ApplicationPath(), ConfigFileName());
    TPlaylist& list = *m_playlist->list();
    // Without a main window the playlist is still made, with no player link and no repeat or
    // shuffle wiring.
    if (m_main) {
        TPlayer& player = m_main->Player();
        // Held by a raw pointer; the destructor deletes it.
        m_playlistLink = new TPlaylistLink(player, list);
        m_main->OnAddFile = [this] { m_playlist->AddFileDialog(); };
        // The checkboxes start from the player's flags and follow its signals. Ticking one sets
        // the player, whose signal then sets the same state back.
        m_playlist->SetRepeatCheck(player.RepeatFlag());
        m_playlist->SetRandomCheck(player.ShuffleFlag());
        m_playlist->OnRepeatToggled = [&player](bool on) { player.SetRepeat(on); };
        m_playlist->OnRandomToggled = [&player](bool on) { player.SetShuffle(on); };
        QObject::connect(&player, &TPlayer::repeatChanged, m_playlist.get(),
                         [this](bool on) { m_playlist->SetRepeatCheck(on); });
        QObject::connect(&player, &TPlayer::shuffleChanged, m_playlist.get(),
                         [this](bool on) { m_playlist->SetRandomCheck(on); });
    }

    // The tag editor is made at its first use.
    m_playlist->OnShowTagEditor = [this] { TagEditor().ShowEditor(); };
    m_playlist->OnScanReplayGain = [this](const QStringList& files) { ScanReplayGain(files); };

    new TPlaylistOrdering(m_playlist.get()); // sort menu, search bar, add-address dialog
    AdoptCaptions(m_playlist.get(), "Playlist");
    m_playlist->Startup(arguments);
    AttachMagnet(m_playlist.get(), TMagnetSettings::SecondaryWindow());
}

// The callbacks capture the playlist by reference. The destructor resets m_tagEditor before
// m_playlist, so the editor never outlives it.
TEditTags& TKestruneApp::TagEditor() {
    if (m_tagEditor)
        return *m_tagEditor;
    TPlaylist& list = *m_playlist->list();
    TTagEditorNavigation nav;
    nav.Count = [&list] { return list.Count(); };
    nav.EntryAt = [&list](int i) { return list.EntryAt(i); };
    nav.FocusedIndex = [&list] { return list.FocusedIndex(); };
    // The entry is re-read at once. entryChanged is emitted for the index even when EntryAt
    // returns nothing.
    nav.TagsChanged = [&list](int i) {
        if (TPlaylistEntry* e = list.EntryAt(i))
            list.ReadNow(e);
        Q_EMIT list.entryChanged(i);
    };
    nav.ExtractArchiveMember = [&list](const TPlaylistEntry& e) {
        return list.ExtractArchiveMember(e);
    };
    m_tagEditor = std::make_unique<TEditTags>(nav);
    QObject::connect(m_tagEditor->Picture(), &TPictureBox::pictureChanged, m_tagEditor.get(),
                     [this](const QString& file) {
                         // Reloads the cover only when the changed picture belongs to the file now
                         // shown.
                         if (m_covers && file == m_coverFile)
                             m_covers->Request(file);
                     });
    return *m_tagEditor;
}

void TKestruneApp::CreateMediaLibrary() {
    m_mediaLibrary = std::make_unique<TMediaLibrary>(ApplicationPath(), ConfigFileName());
    TLibrary* library = m_mediaLibrary->library();
    // Made before CreatePlaylist, the library has no playlist and no transfer hook.
    if (m_playlist) {
        TPlaylist* list = m_playlist->list();
        m_mediaLibrary->SetPlaylist(list);
        m_playlist->OnTransferToMediaLibrary = [list, library](bool all) {
            TransferToMediaLibrary(*list, *library, all);
        };
    }
    if (m_main) {
        TPlayer* player = &m_main->Player();
        // A double-click plays the library's own record; the playlist is not
        // touched. Its tags are read by the library's reader first, so the
        // playlist's reader (the engine's default) never counts it as its own.
        m_mediaLibrary->OnPlayEntry = [player, library](TPlaylistEntry* entry) {
            library->TagReader()->ReadNow(entry);
            player->RenderMyItem(entry);
        };
        QObject::connect(library->TagReader(), &TDisplayTag::entryRead, player,
                         &TPlayer::EntryTagsRead);
        // Before the library frees an entry, the player is told through ForgetEntry.
        library->EntryFreeing = [player](const TPlaylistEntry* entry) {
            player->ForgetEntry(entry);
        };
    }
    m_mediaLibrary->OnScanReplayGain = [this](const QStringList& files) { ScanReplayGain(files); };
    // A stream or playlist link clicked in the Browser tab is added to the
    // playlist and played.
    m_mediaLibrary->OnMediaLink = [this](const QUrl& url) {
        if (!m_playlist)
            return;
        TPlaylist* list = m_playlist->list();
        // AddCommandLineItem may add nothing. When the count grows, the first new entry sits at
        // the old count: with 5 entries, index 5 is played.
        const int before = list->Count();
        list->AddCommandLineItem(url.toString());
        if (list->Count() > before)
            list->PlayIndex(before);
    };
    m_mediaLibrary->OnSnapping = [this](bool on) {
        // The magnet is found from its window, since AttachMagnet keeps no pointer to it.
        // Re-clustering is scheduled only when snapping comes back on.
        if (TWidgetMagnet* m = TWidgetMagnet::Of(m_mediaLibrary.get())) {
            m->Magnet().SetActive(on);
            if (on)
                m->ScheduleRecluster();
        }
    };
    m_mediaLibrary->Startup();
    AttachMagnet(m_mediaLibrary.get(), TMagnetSettings::SecondaryWindow());
}

void TKestruneApp::WireCover() {
    // The cover takes the small visual's place; a click on it gives the place
    // back, and a click past the visual's last style brings it again.
    m_covers = std::make_unique<TCoverLoader>(ApplicationPath() + QStringLiteral("Temp/"));
    TVisualBox* visual = &m_main->Visual();
    m_coverView = new TCoverView(visual);
    m_coverView->ReturnToCover = [visual] { return visual->Style() == 3; };
    // On when the [Cover] key is absent.
    m_showCover = TIniFile(ConfigFileName())
                      .ReadBool(QStringLiteral("Cover"), QStringLiteral("ShowCover"), true);
    // A ready cover shows only while the saved choice is on. ShowCover(m_showCover) writes nothing
    // because the value does not change.
    QObject::connect(m_covers.get(), &TCoverLoader::coverReady, m_coverView, [this] {
        m_coverView->SetImage(m_covers->Image());
        ShowCover(m_showCover);
    });
    QObject::connect(m_coverView, &TCoverView::clicked, m_coverView, [this] { ShowCover(false); });
    QObject::connect(m_coverView, &TCoverView::backToCover, m_coverView,
                     [this] { ShowCover(true); });
    TPlayer* player = &m_main->Player();
    QObject::connect(player, &TPlayer::transportStateChanged, m_coverView, [this, player] {
        const TPlaylistEntry* e = player->CurrentEntry();
        // No entry or an archive member gives an empty name. A request is made only when the name
        // changes, so pause and resume do not reload the cover.
        const QString file = e && !e->InArchive ? e->fileName() : QString();
        if (file != m_coverFile) {
            m_coverFile = file;
            if (file.isEmpty())
                m_coverView->SetImage({}), ShowCover(m_showCover);
            else
                m_covers->Request(file);
        }
    });
}

void TKestruneApp::ShowCover(bool on) {
    // Written only on a change. The view shows only when on and an image is loaded, so turning it
    // on with no image keeps it hidden.
    if (on != m_showCover) {
        m_showCover = on;
        TIniFile(ConfigFileName())
            .WriteBool(QStringLiteral("Cover"), QStringLiteral("ShowCover"), on);
    }
    m_coverView->setVisible(on && m_coverView->HasImage());
}

void TKestruneApp::ScanReplayGain(const QStringList& files) {
    // Made at the first scan and reused for later ones from the playlist or the library.
    if (!m_replayGainScan)
        m_replayGainScan = std::make_unique<ks::TReplayGainScanBox>();
    m_replayGainScan->Scan(files);
}

void TKestruneApp::CreateEqualizer() {
    m_eq = std::make_unique<ks::TEq>(*m_sound, ConfigFileName());
    AttachMagnet(m_eq.get(), TMagnetSettings::SecondaryWindow());
    // Without a main window the equalizer's info text gets no handler here.
    if (m_main) {
        TPlayer* player = &m_main->Player();
        m_sound->equalizer().onInfoText = [player](const QString& text) {
            Q_EMIT player->infoTextChanged(text);
        };
    }
}

void TKestruneApp::CreateVisualizer() {
    TVisualizerHooks hooks;
    // Without a main window every player hook stays empty and only snapping is set.
    TPlayer* player = m_main ? &m_main->Player() : nullptr;
    if (player) {
        hooks.currentChannel = [player] { return player->CurrentChannel(); };
        hooks.videoActive = [player] { return player->VideoActive(); };
        hooks.audioPlaying = [player] { return player->IsPlaying(); };
        hooks.videoIsDvd = [player] { return player->VideoIsDvd(); };
        hooks.dvdCommand = [player](TDvdCommand command) { player->DvdCommand(command); };
        TVlcVideoGraph* graph = m_videoGraph.get();
        hooks.videoFrames = graph->Frames();
        hooks.videoPositionMs = [graph] { return graph->PositionMs(); };
        hooks.dvdPointer = [graph](double fx, double fy, bool activate) {
            graph->DvdPointer(fx, fy, activate);
        };
        hooks.mainWindowVisible = [this] { return m_main && m_main->isVisible(); };
        hooks.previous = [player] { player->PreviousMedia(); };
        hooks.play = [player] { player->PlayMedia(); };
        hooks.pause = [player] { player->PauseMedia(); };
        hooks.stop = [player] { player->StopMedia(); };
        hooks.next = [player] { player->NextMedia(); };
        // Maps a press at x across width to a position, with x first clamped into 0..width. With a
        // maximum of 1000 and a width of 200, x 50 gives 250; past the right edge gives 1000, and
        // a zero width gives 0.
        auto positionAt = [player](int x, int width) {
            return width > 0 ? player->ProgressMaximum() * qBound(0, x, width) / width : 0;
        };
        // The press position is ignored; move and release set the preview and the final seek.
        hooks.seekPress = [player](int, int) { player->BeginSeek(); };
        hooks.seekMove = [player, positionAt](int x, int w) {
            player->UpdateProgressBar(positionAt(x, w));
        };
        hooks.seekRelease = [player, positionAt](int x, int w) {
            player->EndSeek(positionAt(x, w));
        };
        hooks.timeText = [player] { return player->TimeText(); };
    }
    // Full screen switches the visualizer's snapping off, and back on after.
    hooks.snapping = [this](bool on) {
        if (TWidgetMagnet* m = TWidgetMagnet::Of(m_visualizer.get())) {
            m->Magnet().SetActive(on);
            if (on)
                m->ScheduleRecluster();
        }
    };
    m_visPlugins->folder = ApplicationPath() + QStringLiteral("VisPlugins/");
    m_visualizer = std::make_unique<TVisualizer>(*m_visPlugins, hooks, ConfigFileName());
    AttachMagnet(m_visualizer.get(), TMagnetSettings::SecondaryWindow());
    if (player) {
        // The visualizer is the context object, so these connections end when it is destroyed.
        QObject::connect(player, &TPlayer::transportStateChanged, m_visualizer.get(), [this] {
            m_visualizer->VideoStateChanged();
            m_visualizer->TransportChanged();
        });
        QObject::connect(player, &TPlayer::progressChanged, m_visualizer.get(), [this, player] {
            m_visualizer->SetProgressEnabled(player->ProgressEnabled());
            m_visualizer->SetProgress(player->ProgressPosition(), player->ProgressMaximum());
        });
        QObject::connect(player, &TPlayer::timeTextChanged, m_visualizer.get(),
                         [this] { m_visualizer->RefreshTime(); });
    }
}

void TKestruneApp::CreateOptions(TDataModule1& dataModule) {
    // Player() may be nullptr here; the hooks that use it test it on each call.
    TOptionsContext ctx;
    ctx.configFile = ConfigFileName();
    ctx.applicationPath = ApplicationPath();
    ctx.player = Player();
    ctx.sound = m_sound.get();
    ctx.visPlugins = m_visPlugins.get();
    ctx.dataModule = &dataModule;
    ctx.programPath = QCoreApplication::applicationFilePath();
    TPlayer* player = Player();
    ctx.currentChannel = [player] { return player ? player->CurrentChannel() : ka::Handle(0); };
    ctx.startVisualisation = [this] {
        if (m_visualizer && m_visualizer->isVisible())
            m_visualizer->StartVisualisation();
    };
    ctx.applyAppearance = [this](const TVisAppearance& a) {
        TDualOscilloscope* osc = m_visualizer ? &m_visualizer->Oscilloscope() : nullptr;
        a.Apply(m_mainVisual.get(), osc);
        const QColor bg = TSkin::Current().Colour(QStringLiteral("Display"), Qt::black);
        // Packed as in the main visual: red in the low byte, blue highest.
        const TColorRef ref = TColorRef(bg.red() | bg.green() << 8 | bg.blue() << 16);
        if (m_visualizer)
            m_visualizer->SetBackgroundColor(ref);
        if (m_main)
            m_main->Visual().update();
    };
    ctx.setRecordEnabled = [player](bool on) {
        if (player)
            Q_EMIT player->recordEnabledChanged(on);
    };
    ctx.setMagnet = [this](bool on) { SetMagnetEnabled(on); };
    ctx.showDebugButton = [this](bool on) {
        if (!m_main)
            return;
        // Shown when the option is on or the program started with the button shown. Turning the
        // option off does not hide a button asked for at start.
        if (auto* debug = m_main->findChild<QWidget*>(QStringLiteral("btnDebug")))
            debug->setVisible(on || m_showDebugButton);
    };
    m_options = std::make_unique<TOptions>(std::move(ctx));
    if (m_main)
        m_main->OnOptions = [this] { m_options->ToggleShown(); };
    // The hosted pages are made with the window's other pages, inside its
    // page stack: moved there later, each would have its whole tree styled
    // at once.
    if (m_converter)
        m_options->hostPageLater(QStringLiteral("MusicRipper"), [this](QWidget* parent) {
            // Made when the options window builds its pages; ConverterPage() forces that build.
            m_converterPage = std::make_unique<TConverterPage>(*m_converter, parent);
            return m_converterPage.get();
        });
    if (player) {
        // The tuner plays through the engine's channel; any stop or play resets it.
        m_radioTuner = std::make_unique<TRadioTuner>(*player);
        TRadioTuner* tuner = m_radioTuner.get();
        // Reset on each released channel; Shutdown when the engine closes.
        QObject::connect(player, &TPlayer::channelReleased, tuner, [tuner] { tuner->Reset(); });
        QObject::connect(player, &TPlayer::engineClosing, tuner, [tuner] { tuner->Shutdown(); });
        // The favourites file is there from the first start on, page made or not.
        const QString favoritesFile = favorites::FileName();
        // Written only when the file is missing, so an existing list is kept.
        if (!QFile::exists(favoritesFile))
            favorites::WriteSection(favoritesFile, QString::fromLatin1(favorites::FavoritesSection),
                                    favorites::DefaultStations(), true);
        m_options->hostPageLater(
            QStringLiteral("Radio"), [this, tuner, favoritesFile](QWidget* parent) {
                m_radioPage = new TRadioPage(*tuner, favoritesFile, parent);
                // Takes the streams page's proxy settings when the page is built.
                m_radioPage->ShareProxy(m_options->streamsPage()->proxy,
                                        m_options->streamsPage()->directConnection);
                return m_radioPage;
            });
    }
    if (m_recorder) {
        TRecorder* rec = m_recorder.get();
        QObject::connect(m_options.get(), &TOptions::recordInputChanged, rec,
                         [rec](int input) { rec->SelectInput(input); });
        // Applied at once when an input is already chosen; a negative value means none.
        if (m_options->CurrentRecordInput() >= 0)
            rec->SelectInput(m_options->CurrentRecordInput());
    }
    m_options->SetTrayHooks([this](bool on) { SetMinimizeToTray(on); },
                            [this](bool on) { SetNotificationsEnabled(on); });
}

TConverterPage* TKestruneApp::ConverterPage() const {
    // Builds the pages first, so nullptr comes back only when there is no options window or no
    // converter.
    if (m_options)
        m_options->BuildPages();
    return m_converterPage.get();
}

TRadioPage* TKestruneApp::RadioPage() const {
    if (m_options)
        m_options->BuildPages();
    return m_radioPage;
}

// Each getter runs at call time, so windows made later are found without rewiring. One object
// serves as the player's sound, visuals and sources link.
void TKestruneApp::WireEngineHooks() {
    TPlayer& player = m_main->Player();
    TAppEngineLinks::TWindows windows;
    windows.equalizer = [this] { return m_eq.get(); };
    windows.visualizer = [this] { return m_visualizer.get(); };
    windows.converter = [this] { return m_converter.get(); };
    // Empty until the playlist exists; the links then fall back to the default extractor.
    windows.tempFolder = [this] {
        return m_playlist ? m_playlist->list()->TempFolder() : QString();
    };
    windows.mainMinimised = [this] { return m_main && m_main->isMinimized(); };
    m_engineLinks = std::make_unique<TAppEngineLinks>(*m_sound, player, std::move(windows));
    player.SetSoundLink(m_engineLinks.get());
    player.SetVisualsLink(m_engineLinks.get());
    player.SetSourcesLink(m_engineLinks.get());
    QObject::connect(&player, &TPlayer::bandNotice, &player,
                     [](const QString& code) { NotifyBand(code); });
}

void TKestruneApp::StartEngineAfterFirstPaint() {
    // A null mini window is skipped. When no window paints, the engine starts after 1000 ms
    // anyway.
    AfterFirstPaint({m_main.get(), m_mini.get()}, 1000, [this] { StartEngine(); });
}

void TKestruneApp::StartEngine() {
    QElapsedTimer timer;
    timer.start();
    // Tried only when not already started, since a channel call may have started it first. The
    // time is logged only when this call did the start and it worked.
    if (!m_audio.Started() && m_audio.Start())
        DebugLog(LoadingTimeText(QStringLiteral("Audio engine"), timer.elapsed()));
    timer.restart();
    // The recording device is tried once, here or at the first record press, whichever comes
    // first. The options window's ListDevices then runs.
    if (!m_recordDeviceTried) {
        InitRecordDevice();
        if (m_options)
            m_options->ListDevices();
        DebugLog(LoadingTimeText(QStringLiteral("Recording device"), timer.elapsed()));
    }
    // The tag editor is not made ahead: its pages hold some 3 MB of widgets
    // and style rules that most sessions never show.
}

bool TKestruneApp::EngineFailed() const {
    return m_main && m_main->EngineFailed();
}

QWidget* TKestruneApp::MainWidget() const {
    return m_main.get();
}

TPlayer* TKestruneApp::Player() const {
    return m_main ? &m_main->Player() : nullptr;
}

void TKestruneApp::ProcessParam(const QString& name) {
    // Ignored before the playlist exists.
    if (m_playlist)
        m_playlist->list()->AddCommandLineItem(name);
}

void TKestruneApp::RemoteCommand(const QString& text) {
    if (m_main)
        m_main->Player().HandleRemoteCommand(text);
}

QWidget* TKestruneApp::WindowOf(int which) const {
    switch (which) {
    case kEqualizer:
        return m_eq.get();
    case kPlaylist:
        return m_playlist.get();
    case kVisualizer:
        return m_visualizer.get();
    case kMediaLibrary:
        return m_mediaLibrary.get();
    default:
        return nullptr;
    }
}

bool TKestruneApp::IsWindowShown(int which) const {
    QWidget* w = WindowOf(which);
    return w && w->isVisible();
}

void TKestruneApp::ToggleWindow(int which) {
    // The visualizer uses its own show and hide instead of setVisible. A window not made yet, or
    // an unknown number, is ignored.
    if (which == kVisualizer && m_visualizer) {
        if (m_visualizer->isVisible())
            m_visualizer->HideVisualizer();
        else
            m_visualizer->ShowVisualizer();
        return;
    }
    if (QWidget* w = WindowOf(which))
        w->setVisible(!w->isVisible());
}

void TKestruneApp::ShowNormalMode() {
    SetMiniMode(false, true);
}

QWidget* TKestruneApp::MainForm() const {
    // The mini window only in mini mode and once made; otherwise the main window, possibly
    // nullptr.
    return m_miniMode && m_mini ? static_cast<QWidget*>(m_mini.get()) : m_main.get();
}

void TKestruneApp::ShowSecondary(int which, bool show) {
    if (which == kVisualizer && m_visualizer) {
        // The visualizer's own calls are made only when its state differs from the one asked for.
        if (show && !m_visualizer->isVisible())
            m_visualizer->ShowVisualizer();
        else if (!show && m_visualizer->isVisible())
            m_visualizer->HideVisualizer();
    } else if (QWidget* w = WindowOf(which)) {
        w->setVisible(show);
    }
}

void TKestruneApp::SetMiniMode(bool on, bool startup) {
    if (!m_main)
        return;
    // At start-up every window exists now: the buttons that wait for theirs
    // (mini mode, record, library) come on or say why not.
    if (startup)
        m_main->RefreshHookButtons();
    constexpr int kSecondary[] = {kEqualizer, kPlaylist, kVisualizer, kMediaLibrary};
    TIniFile ini(ConfigFileName());
    // Going into mini mode from the user saves which secondary windows are shown, and leaving it
    // restores them. At startup the saved values are used as they are.
    if (!startup && on)
        for (int which : kSecondary)
            ini.WriteBool(VisibleSection(which), "Visible", IsWindowShown(which));
    bool visible[4] = {};
    for (int i = 0; i < 4; ++i)
        visible[i] = !on && ini.ReadBool(VisibleSection(kSecondary[i]), "Visible", true);
    m_miniMode = on;
    if (!on && m_mini)
        m_mini->hide();
    m_main->setVisible(!on);
    for (int i = 0; i < 4; ++i)
        ShowSecondary(kSecondary[i], visible[i]);
    // The bar stands for every window: the options window, the tag editor, the
    // debug window and open boxes go with the others and come back with them.
    if (on) {
        // The mini window, tooltips, popups and minimised windows are left alone. The rest are
        // held through QPointer, so a window destroyed in the meantime is skipped on return.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_mini.get() && w->isVisible() && !w->isMinimized() &&
                w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) {
                m_hiddenByMiniMode << QPointer<QWidget>(w);
                w->hide();
            }
    } else {
        for (const QPointer<QWidget>& w : std::as_const(m_hiddenByMiniMode))
            if (w)
                w->show();
        m_hiddenByMiniMode.clear();
    }
    if (on) {
        // Makes the mini window when mini mode is chosen for the first time.
        Mini();
        m_mini->show();
        m_mini->raise();
        m_mini->activateWindow();
    } else {
        m_main->raise();
        m_main->activateWindow();
    }
}

void TKestruneApp::CloseSecondaryWindows() {
    // Mini mode, equalizer, visualizer, options, playlist, media library: each
    // writes its own settings as it closes.
    if (m_mini)
        m_mini->close();
    else // its keys as a mini window never shown would write them
        TMiniMain::WritePosition(m_miniPosition);
    // Each window is closed only if it was ever made.
    if (m_tagEditor)
        m_tagEditor->close();
    if (m_eq)
        m_eq->close();
    if (m_visualizer)
        m_visualizer->close();
    if (m_options)
        m_options->close();
    if (m_radioPage) // the tuner's favourites, as the options window closes
        m_radioPage->SaveFavorites();
    if (m_playlist)
        m_playlist->close();
    if (m_mediaLibrary)
        m_mediaLibrary->close();
    // Hidden, not closed: the debug window belongs to the caller.
    m_debug.hide();
}
