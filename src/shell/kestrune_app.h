// The application object: owns every window of the player and the engine,
// and connects them (the engine's hooks, the playlist link, the equalizer
// chain, the visualizer, the tag editor). Windows reach each other only
// through the connections made here.
#pragma once

#include "engine/audio_port.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TMain;
class TPlayer;
class TPlaylistWindow;
class TPlaylistLink;
class TVisualizer;
class TEditTags;
class TDebug;
class TDataModule1;
class TMainVisual;
class TOptions;
struct TVisPluginState;
namespace ks {
class TSoundChain;
class TEq;
} // namespace ks

class TKestruneApp {
public:
    TKestruneApp(TDebug& debugWindow, bool showDebugButton);
    ~TKestruneApp();

    // The start-up steps, in their fixed order.
    void CreateMain();                                 // main window and audio engine
    void CreatePlaylist(const QStringList& arguments); // loads Playlist.kvl, adds arguments
    void CreateEqualizer();
    void CreateVisualizer();
    void CreateOptions(TDataModule1& dataModule);

    bool EngineFailed() const;
    QWidget* MainWidget() const;
    TOptions* Options() const { return m_options.get(); }
    TPlayer* Player() const;

    // A name handed over by a later start.
    void ProcessParam(const QString& name);
    // A remote-command text ("101".."107").
    void RemoteCommand(const QString& text);
    // Shows the windows of normal mode (those visible at the last exit).
    void ShowNormalMode();

private:
    void WireEngineHooks();
    void WireMainVisual();
    void CloseSecondaryWindows();
    void ToggleWindow(int which);
    bool IsWindowShown(int which) const;
    QWidget* WindowOf(int which) const;

    TDebug& m_debug;
    bool m_showDebugButton;
    TKaAudioPort m_audio;
    std::unique_ptr<ks::TSoundChain> m_sound;
    std::unique_ptr<TVisPluginState> m_visPlugins;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TPlaylistWindow> m_playlist;
    TPlaylistLink* m_playlistLink = nullptr; // a child of the player; freed before the playlist
    std::unique_ptr<ks::TEq> m_eq;
    std::unique_ptr<TVisualizer> m_visualizer;
    std::unique_ptr<TEditTags> m_tagEditor;
    std::unique_ptr<TOptions> m_options;
    std::shared_ptr<TMainVisual> m_mainVisual;
};
