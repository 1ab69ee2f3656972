// The application object: owns every window of the player and the engine,
// and connects them (the engine's hooks, the playlist link, the equalizer
// chain, the visualizer, the tag editor). Windows reach each other only
// through the connections made here.
#pragma once

#include "desktop/magnet.h"
#include "engine/audio_port.h"
#include "shell/deferred_audio_port.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class TMain;
class TMediaLibrary;
class TPlayer;
class TRecorder;
class TConverter;
class TConverterPage;
class TRadioTuner;
class TRadioPage;
class TPlaylistWindow;
class TPlaylistLink;
class TVisualizer;
class TEditTags;
class TDebug;
class TMprisLink;
class TMiniMain;
class TX11Hotkeys;
class TPortalShortcuts;
class TAppShortcuts;
class TTrayIcon;
class TMagnifier;
enum class TDesktopAction;
struct TMagnetSettings;
class TDataModule1;
class TMainVisual;
class TOptions;
class TCoverLoader;
class TCoverView;
struct TVisPluginState;
namespace ks {
class TSoundChain;
class TEq;
class TReplayGainScanBox;
} // namespace ks

class TVlcVideoGraph;
class TAppEngineLinks;
class IVideoGraph;
class TKestruneApp {
public:
    TKestruneApp(TDebug& debugWindow, bool showDebugButton);
    ~TKestruneApp();

    // The start-up steps, in their fixed order.
    void CreateMain();                                 // main window and audio engine
    void CreatePlaylist(const QStringList& arguments); // loads Playlist.kvl, adds arguments
    void CreateMediaLibrary();                         // loads Medialib.kvl
    void CreateEqualizer();
    void CreateVisualizer();
    void CreateOptions(TDataModule1& dataModule);

    // The audio engine and the recording device start, and the tag editor is
    // made, after the first paint of the main or mini window; anything that
    // plays, records or edits tags before that starts or makes them at once.
    void StartEngineAfterFirstPaint();
    void StartEngine();

    bool EngineFailed() const;
    QWidget* MainWidget() const;
    TMediaLibrary* MediaLibrary() const { return m_mediaLibrary.get(); }
    TPlaylistWindow* PlaylistWindow() const { return m_playlist.get(); }
    TOptions* Options() const { return m_options.get(); }
    TPlayer* Player() const;
    // Recording from the selected input; Toggle() starts or stops it.
    TRecorder* Recorder() const { return m_recorder.get(); }
    // The converter and the options window's "Music ripper" page that shows it.
    TConverter* Converter() const { return m_converter.get(); }
    // Both pages are made with the options window's other pages: these make them.
    TConverterPage* ConverterPage() const;
    // The options window's radio tuner and its "Radio" page.
    TRadioTuner* RadioTuner() const { return m_radioTuner.get(); }
    TRadioPage* RadioPage() const;

    // A name handed over by a later start.
    void ProcessParam(const QString& name);
    // A remote-command text ("101".."107").
    void RemoteCommand(const QString& text);
    // Shows the windows of normal mode (those visible at the last exit).
    void ShowNormalMode();
    // Switches between the mini window alone and the main window with the
    // secondary windows; at start-up nothing is written.
    void SetMiniMode(bool on, bool startup);
    bool MiniModeFlag() const { return m_miniMode; }
    // The window that stands for the application: the mini window in mini mode.
    QWidget* MainForm() const;
    // Made when mini mode is first chosen (or asked for here).
    TMiniMain* MiniWindow() const;
    // The options window's magnet switch: windows snap and cluster only when on.
    void SetMagnetEnabled(bool on) { m_magnets.SetSnappingEnabled(on); }
    bool MagnetEnabled() const { return m_magnets.SnappingEnabled(); }
    // The options window's "Minimize to tray" and "Enable notifications".
    void SetMinimizeToTray(bool on);
    void SetNotificationsEnabled(bool on);
    // A hotkey, shortcut or tray action (as the keys of the desktop run it).
    void RunDesktopAction(TDesktopAction action);

private:
    void WireEngineHooks();
    void WireMainVisual();
    void CreateRecorder();
    bool InitRecordDevice(); // false: no recording device
    TEditTags& TagEditor();  // made on first use
    void CreateConverter();
    void WireDesktop();
    void WireMini();
    TMiniMain& Mini();
    void ShowSecondary(int which, bool show);
    void AttachMagnet(QWidget* window, const TMagnetSettings& settings);
    void CloseSecondaryWindows();
    void ScanReplayGain(const QStringList& files);
    void WireCover();
    void ShowCover(bool on);
    void ToggleWindow(int which);
    bool IsWindowShown(int which) const;
    QWidget* WindowOf(int which) const;

    TDebug& m_debug;
    bool m_showDebugButton;
    TKaAudioPort m_engineAudio;
    TDeferredAudioPort m_audio{m_engineAudio};
    std::unique_ptr<ks::TSoundChain> m_sound;
    std::unique_ptr<TVisPluginState> m_visPlugins;
    // The video graph outlives the player, whose worker runs its jobs.
    std::unique_ptr<TVlcVideoGraph> m_videoGraph;
    // The graph as the player sees it: starts the engine before a video opens.
    std::unique_ptr<IVideoGraph> m_videoGate;
    std::unique_ptr<TAppEngineLinks> m_engineLinks; // outlives the player, which calls it
    TMagnetRegistry m_magnets;                      // outlives every window's magnet
    std::unique_ptr<TMiniMain> m_mini;
    QPoint m_miniPosition; // where the mini window stands until it is made
    QObject* m_minimiseWatcher = nullptr;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TRecorder> m_recorder;
    bool m_recordDeviceTried = false;
    std::unique_ptr<TConverter> m_converter;
    std::unique_ptr<TConverterPage> m_converterPage;
    std::unique_ptr<TRadioTuner> m_radioTuner;
    TRadioPage* m_radioPage = nullptr; // hosted (owned) by the options window
    bool m_miniMode = false;
    QList<QPointer<QWidget>> m_hiddenByMiniMode; // other windows mini mode put away
    std::unique_ptr<TPlaylistWindow> m_playlist;
    std::unique_ptr<TMediaLibrary> m_mediaLibrary;
    TPlaylistLink* m_playlistLink = nullptr; // a child of the player; freed before the playlist
    std::unique_ptr<ks::TEq> m_eq;
    std::unique_ptr<TVisualizer> m_visualizer;
    std::unique_ptr<TEditTags> m_tagEditor;
    std::unique_ptr<TMprisLink> m_mpris;
    std::unique_ptr<TX11Hotkeys> m_hotkeys;
    std::unique_ptr<TPortalShortcuts> m_portalHotkeys;
    std::unique_ptr<TAppShortcuts> m_shortcuts;
    std::unique_ptr<TTrayIcon> m_tray;
    std::unique_ptr<TMagnifier> m_magnifier;
    std::unique_ptr<TOptions> m_options;
    std::shared_ptr<TMainVisual> m_mainVisual;
    // Last: a running scan is cancelled and joined before any window goes.
    std::unique_ptr<ks::TReplayGainScanBox> m_replayGainScan;
    std::unique_ptr<TCoverLoader> m_covers;
    TCoverView* m_coverView = nullptr; // a child of the main window's visual
    bool m_showCover = true;
    QString m_coverFile; // the file whose cover was asked for last
};
