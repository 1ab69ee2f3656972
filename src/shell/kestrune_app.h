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
class TMediaLibrary;
class TPlayer;
class TRecorder;
class TConverter;
class TConverterPage;
class TPlaylistWindow;
class TPlaylistLink;
class TVisualizer;
class TEditTags;
class TDebug;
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
    void CreateMediaLibrary();                         // loads Medialib.kvl
    void CreateEqualizer();
    void CreateVisualizer();

    bool EngineFailed() const;
    QWidget* MainWidget() const;
    TMediaLibrary* MediaLibrary() const { return m_mediaLibrary.get(); }
    TPlaylistWindow* PlaylistWindow() const { return m_playlist.get(); }
    TPlayer* Player() const;
    // Recording from the selected input; Toggle() starts or stops it.
    TRecorder* Recorder() const { return m_recorder.get(); }
    // The converter and the options window's "Music ripper" page that shows it.
    TConverter* Converter() const { return m_converter.get(); }
    TConverterPage* ConverterPage() const { return m_converterPage.get(); }

    // A name handed over by a later start.
    void ProcessParam(const QString& name);
    // A remote-command text ("101".."107").
    void RemoteCommand(const QString& text);
    // Shows the windows of normal mode (those visible at the last exit).
    void ShowNormalMode();

private:
    void WireEngineHooks();
    void WireMainVisual();
    void CreateRecorder();
    void CreateConverter();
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
    std::unique_ptr<TRecorder> m_recorder;
    std::unique_ptr<TConverter> m_converter;
    std::unique_ptr<TConverterPage> m_converterPage;
    std::unique_ptr<TPlaylistWindow> m_playlist;
    std::unique_ptr<TMediaLibrary> m_mediaLibrary;
    TPlaylistLink* m_playlistLink = nullptr; // a child of the player; freed before the playlist
    std::unique_ptr<ks::TEq> m_eq;
    std::unique_ptr<TVisualizer> m_visualizer;
    std::unique_ptr<TEditTags> m_tagEditor;
};
