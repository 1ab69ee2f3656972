#include "shell/kestrune_app.h"

#include "app/app_path.h"
#include "app/common_proc.h"
#include "app/debug_log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/skin.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "engine/playlist_link.h"
#include "engine/recorder.h"
#include "engine/stream/url_stream.h"
#include "engine/ui/main_window.h"
#include "engine/ui/record_dialogs.h"
#include "engine/ui/visual_box.h"
#include "library/converter/converter.h"
#include "library/converter/ui/converter_page.h"
#include "library/library.h"
#include "library/library_transfer.h"
#include "library/ui/media_library_window.h"
#include "playlist/display_tag.h"
#include "playlist/ordering/ui/playlist_ordering.h"
#include "playlist/playlist.h"
#include "playlist/playlist_entry.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_window.h"
#include "sound/sound_chain.h"
#include "sound/ui/eq_window.h"
#include "tags/ui/edit_tags.h"
#include "vis/block_source.h"
#include "vis/main_visual.h"
#include "vis/ui/visualizer.h"
#include "vis/vis_plugins.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int kEqualizer = int(TMain::Window::Equalizer);
constexpr int kPlaylist = int(TMain::Window::Playlist);
constexpr int kVisualizer = int(TMain::Window::Visualizer);
constexpr int kMediaLibrary = int(TMain::Window::MediaLibrary);

// [section] Visible of each secondary window, as the main window writes it at exit.
const char* VisibleSection(int which) {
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

TKestruneApp::TKestruneApp(TDebug& debugWindow, bool showDebugButton)
    : m_debug(debugWindow), m_showDebugButton(showDebugButton),
      m_sound(std::make_unique<ks::TSoundChain>()),
      m_visPlugins(std::make_unique<TVisPluginState>()) {}

TKestruneApp::~TKestruneApp() {
    // The link points into both the player and the playlist: it goes first.
    delete m_playlistLink;
    m_playlistLink = nullptr;
    m_tagEditor.reset();
    m_converterPage.reset();
    m_converter.reset();
    m_recorder.reset();
    m_visualizer.reset();
    m_eq.reset();
    m_mediaLibrary.reset();
    m_playlist.reset();
    m_main.reset();
}

void TKestruneApp::CreateMain() {
    m_main = std::make_unique<TMain>(m_audio, m_showDebugButton);
    m_main->OnDebug = [this] { m_debug.ToggleVisible(); };
    m_main->ToggleWindow = [this](TMain::Window w) { ToggleWindow(int(w)); };
    m_main->IsWindowShown = [this](TMain::Window w) { return IsWindowShown(int(w)); };
    m_main->IsMiniMode = [] { return false; };
    m_main->BurningBusy = [this] { return m_mediaLibrary && m_mediaLibrary->Burning(); };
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
    WireEngineHooks();
    WireMainVisual();
    CreateRecorder();
    CreateConverter();
}

void TKestruneApp::CreateConverter() {
    m_converter = std::make_unique<TConverter>();
    TConverter* conv = m_converter.get();
    TMain* main = m_main.get();
    TPlayer* player = &main->Player();
    conv->Settings = TConverterSettings::Read(TIniFile(ConfigFileName()));
    conv->MessageBox = [main](const QString& text) {
        QString shown = text;
        QMessageBox::information(main, Msg("SApplicationName"),
                                 shown.replace(QLatin1String("/n"), QLatin1String("\n")));
    };
    conv->DebugLog = [](const QString& text) { ::DebugLog(text); };
    // The tray icon's balloon takes this over once the tray exists.
    conv->ShowBalloon = [](const QString& text) { ::DebugLog(text); };
    conv->PlayingCdTrack = [player] {
        const TPlaylistEntry* e = player->CurrentEntry();
        return e && e->Ext.get() == QLatin1String(".cda") && player->IsPlaying();
    };
    conv->StopMedia = [player] { player->StopMedia(); };
    conv->ModuleFlags = [player] {
        return player->ModuleSurround | player->ModulePlayback | player->ModuleRamping;
    };
    conv->OutputFrequency = [player] { return player->OutputFrequency; };
    player->Hooks.ConverterRipping = [conv] { return conv->RippingCd(); };
    // The options window shows this page as its "Music ripper" tab.
    m_converterPage = std::make_unique<TConverterPage>(*conv);
}

void TKestruneApp::CreateRecorder() {
    m_recorder = std::make_unique<TRecorder>();
    TRecorder* rec = m_recorder.get();
    TMain* main = m_main.get();
    TPlayer* player = &main->Player();
    rec->ChooseFile = [main] {
        return ShowRecordSaveDialog(main, ApplicationPath() + QStringLiteral("Recordings"));
    };
    rec->ChooseCodec = [main] { return ShowCodecDialog(main); };
    rec->MessageBox = [main](const QString& text) {
        QMessageBox::warning(main, Msg("SApplicationName"), text);
    };
    rec->SetMarqueeText = [player](const QString& text) { player->SetMarqueeText(text); };
    QObject::connect(rec, &TRecorder::recordingChanged, main,
                     [main](bool on) { main->SetRecording(on); });
    main->OnRecord = [rec] { rec->Toggle(); };
    main->SetRecordDeviceAvailable(rec->InitDevice());
}

void TKestruneApp::WireMainVisual() {
    // The small visual box draws the four main-window styles from blocks
    // copied out of the current channel on the GUI thread.
    TPlayer* player = &m_main->Player();
    auto visual = std::make_shared<TMainVisual>(1, 1);
    auto source =
        std::make_shared<TChannelBlockSource>([player] { return player->CurrentChannel(); });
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
        const QColor bg = TSkin::Current().Colour(QStringLiteral("Display"), Qt::black);
        visual->Paint(p, *source, TColorRef(bg.red() | bg.green() << 8 | bg.blue() << 16));
        return true;
    };
    QObject::connect(player, &TPlayer::transportStateChanged, m_main.get(), [player, visual] {
        if (!player->IsPlaying() && !player->IsPaused())
            visual->ClearSpectrogram();
    });
}

void TKestruneApp::CreatePlaylist(const QStringList& arguments) {
    m_playlist = std::make_unique<TPlaylistWindow>(ApplicationPath(), ConfigFileName());
    TPlaylist& list = *m_playlist->list();
    if (m_main) {
        TPlayer& player = m_main->Player();
        m_playlistLink = new TPlaylistLink(player, list);
        player.Hooks.ExtractArchiveMember = [&list](const TPlaylistEntry& e) {
            return list.ExtractArchiveMember(e);
        };
        m_main->OnAddFile = [this] { m_playlist->AddFileDialog(); };
        m_playlist->SetRepeatCheck(player.RepeatFlag());
        m_playlist->SetRandomCheck(player.ShuffleFlag());
        m_playlist->OnRepeatToggled = [&player](bool on) { player.SetRepeat(on); };
        m_playlist->OnRandomToggled = [&player](bool on) { player.SetShuffle(on); };
        QObject::connect(&player, &TPlayer::repeatChanged, m_playlist.get(),
                         [this](bool on) { m_playlist->SetRepeatCheck(on); });
        QObject::connect(&player, &TPlayer::shuffleChanged, m_playlist.get(),
                         [this](bool on) { m_playlist->SetRandomCheck(on); });
    }

    TTagEditorNavigation nav;
    nav.Count = [&list] { return list.Count(); };
    nav.EntryAt = [&list](int i) { return list.EntryAt(i); };
    nav.FocusedIndex = [&list] { return list.FocusedIndex(); };
    nav.TagsChanged = [&list](int i) {
        if (TPlaylistEntry* e = list.EntryAt(i))
            list.ReadNow(e);
        Q_EMIT list.entryChanged(i);
    };
    nav.ExtractArchiveMember = [&list](const TPlaylistEntry& e) {
        return list.ExtractArchiveMember(e);
    };
    m_tagEditor = std::make_unique<TEditTags>(nav);
    m_playlist->OnShowTagEditor = [this] { m_tagEditor->ShowEditor(); };

    new TPlaylistOrdering(m_playlist.get()); // sort menu, search bar, add-address dialog
    m_playlist->Startup(arguments);
}

void TKestruneApp::CreateMediaLibrary() {
    m_mediaLibrary = std::make_unique<TMediaLibrary>(ApplicationPath(), ConfigFileName());
    TLibrary* library = m_mediaLibrary->library();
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
        library->EntryFreeing = [player](const TPlaylistEntry* entry) {
            player->ForgetEntry(entry);
        };
    }
    m_mediaLibrary->Startup();
}

void TKestruneApp::CreateEqualizer() {
    m_eq = std::make_unique<ks::TEq>(*m_sound, ConfigFileName());
    if (m_main) {
        TPlayer* player = &m_main->Player();
        m_sound->equalizer().onInfoText = [player](const QString& text) {
            Q_EMIT player->infoTextChanged(text);
        };
    }
}

void TKestruneApp::CreateVisualizer() {
    TVisualizerHooks hooks;
    TPlayer* player = m_main ? &m_main->Player() : nullptr;
    if (player) {
        hooks.currentChannel = [player] { return player->CurrentChannel(); };
        hooks.videoActive = [player] { return player->VideoActive(); };
        hooks.mainWindowVisible = [this] { return m_main && m_main->isVisible(); };
        hooks.previous = [player] { player->PreviousMedia(); };
        hooks.play = [player] { player->PlayMedia(); };
        hooks.pause = [player] { player->PauseMedia(); };
        hooks.stop = [player] { player->StopMedia(); };
        hooks.next = [player] { player->NextMedia(); };
        auto positionAt = [player](int x, int width) {
            return width > 0 ? player->ProgressMaximum() * qBound(0, x, width) / width : 0;
        };
        hooks.seekPress = [player](int, int) { player->BeginSeek(); };
        hooks.seekMove = [player, positionAt](int x, int w) {
            player->UpdateProgressBar(positionAt(x, w));
        };
        hooks.seekRelease = [player, positionAt](int x, int w) {
            player->EndSeek(positionAt(x, w));
        };
        hooks.timeText = [player] { return player->TimeText(); };
    }
    hooks.snapping = [](bool) {};
    m_visPlugins->folder = ApplicationPath() + QStringLiteral("VisPlugins/");
    m_visualizer = std::make_unique<TVisualizer>(*m_visPlugins, hooks, ConfigFileName());
    if (player) {
        player->Hooks.StartVisualisation = [this] { m_visualizer->StartVisualisation(); };
        player->Hooks.StopVisualisation = [this] { m_visualizer->StopVisualisation(); };
        QObject::connect(player, &TPlayer::progressChanged, m_visualizer.get(), [this, player] {
            m_visualizer->SetProgressEnabled(player->ProgressEnabled());
            m_visualizer->SetProgress(player->ProgressPosition(), player->ProgressMaximum());
        });
        QObject::connect(player, &TPlayer::timeTextChanged, m_visualizer.get(),
                         [this] { m_visualizer->RefreshTime(); });
    }
}

void TKestruneApp::WireEngineHooks() {
    TPlayer& player = m_main->Player();
    TEngineHooks& h = player.Hooks;
    // Equalizer, DSP plug-in and auto-gain go on together, in that order.
    h.ApplyEqualizer = [this](ka::Handle ch) { m_sound->attachChannel(ch); };
    h.ApplyAutoGain = [](ka::Handle) {};
    h.AttachDsp = [](ka::Handle) {};
    h.DspSongChanged = [this](const QString& title, const QString& file) {
        m_sound->trackStarted(title, file);
    };
    h.StartLevelTimer = [this] {
        if (m_eq)
            m_eq->setLevelTimerActive(true);
    };
    h.StopLevelTimer = [this] {
        if (m_eq)
            m_eq->setLevelTimerActive(false);
    };
    h.ResetLevelMeters = [this] {
        if (m_eq)
            m_eq->resetMeters();
    };
    h.ClearTempFolder = [] { ::ClearTempFolder(); };

    // Internet addresses open through the stream opener, which parses the
    // station's titles into the playing entry.
    auto* stream = new TUrlStream(&player);
    TPlayer* p = &player;
    stream->CurrentEntry = [p] { return p->CurrentEntry(); };
    stream->UpdateSongLabelInfo = [p](const TPlaylistEntry& e) { p->UpdateSongLabelInfo(e); };
    stream->RepaintPlaylist = [p] { p->Hooks.RepaintPlaylist(); };
    stream->MessageBox = [p](const QString& text) { Q_EMIT p->messageBox(text); };
    h.OpenStreamUrl = [stream](const QString& url, int mode) {
        return stream->OpenUrlStream(url, mode);
    };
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
    const TIniFile ini(ConfigFileName());
    if (m_main)
        m_main->show();
    for (int which : {kPlaylist, kEqualizer, kVisualizer, kMediaLibrary}) {
        if (!ini.ReadBool(VisibleSection(which), "Visible", true))
            continue;
        if (which == kVisualizer && m_visualizer)
            m_visualizer->ShowVisualizer();
        else if (QWidget* w = WindowOf(which))
            w->show();
    }
}

void TKestruneApp::CloseSecondaryWindows() {
    // Mini mode, equalizer, visualizer, options, playlist, media library: each
    // writes its own settings as it closes.
    if (m_tagEditor)
        m_tagEditor->close();
    if (m_eq)
        m_eq->close();
    if (m_visualizer)
        m_visualizer->close();
    if (m_playlist)
        m_playlist->close();
    if (m_mediaLibrary)
        m_mediaLibrary->close();
    m_debug.hide();
}
