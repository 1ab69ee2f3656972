// The main window: a skinned borderless window that shows the playback
// engine (TPlayer, which it owns) and forwards the user's actions to it.
// Title panel, left column of window toggles, song panel (scrolling title,
// visual, time display, info labels, mute, volume, balance, progress), the
// tempo side panel and the bottom row of transport buttons.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QTimer;
class TFrameTimer;
class TAudioPort;
class TPlayer;
class TGlyphButton;
class TMarqueeBox;
class TSeekBar;
class TSoundSlider;
class TVisualBox;

class TMain : public QWidget {
    Q_OBJECT
public:
    enum class Window { Equalizer, Playlist, Visualizer, MediaLibrary };

    // Reads [General] and [Playback], applies them and initialises the audio
    // engine; a failure shows its error box and ends the application.
    TMain(TAudioPort& audio, bool showDebugButton, QWidget* parent = nullptr);
    ~TMain() override;

    TPlayer& Player() { return *m_player; }
    bool EngineFailed() const { return m_engineFailed; }
    TVisualBox& Visual() { return *m_visual; }
    TMarqueeBox& MarqueeBox() { return *m_marquee; }
    // The 33 ms tick of the title and the small visual runs only while one of
    // them moves.
    bool AnimationTicking() const;
    // Record button: its image while recording, and whether a recording device exists.
    void SetRecording(bool recording);
    void SetRecordDeviceAvailable(bool available);

    // Wired by the application to the other windows; unset hooks do nothing.
    std::function<void(Window)> ToggleWindow;
    std::function<bool(Window)> IsWindowShown;
    std::function<void()> OnOptions;
    std::function<void()> OnDebug;
    std::function<void()> OnMiniMode;
    std::function<void()> OnRecord;
    std::function<void()> OnAddFile; // the playlist's "Add File" dialog
    std::function<bool()> IsMiniMode;
    std::function<bool()> BurningBusy; // the library is burning a CD
    // Whether the program has the window at all (the toggle is off otherwise).
    std::function<bool(Window)> HasWindow;
    // After the hooks are set: buttons without their window go off with a hint.
    void RefreshHookButtons();
    // Captions and hints from the current language.
    void Retranslate();
    // Closes the mini-mode, equalizer, visualizer, options, playlist and
    // media library windows in that order (each saves its own settings).
    std::function<void()> OnClosing;

    static constexpr int NormalWidth = 410;
    static constexpr int TempoPanelWidth = 70;
    static constexpr int NormalHeight = 190;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildTitlePanel(bool showDebugButton);
    QWidget* BuildLeftColumn();
    QWidget* BuildSongPanel();
    QWidget* BuildTempoPanel();
    QWidget* BuildBottomRow();
    void ConnectPlayer();
    void ReadSettings();
    void WriteSettings();
    void InitEngine();
    void ShowNotice(const QString& text);
    void MarqueeTick();
    void UpdateMarqueeTimer();
    void SyncSoundControls();
    void SyncProgress();
    void SyncTransportState();
    void ShowTempoPanel(bool visible);
    void LayoutTransport();

    std::unique_ptr<TPlayer> m_player;
    bool m_engineFailed = false;
    bool m_shownOnce = false;
    bool m_closing = false;
    QPoint m_dragOffset; // pointer to window corner while the title panel is dragged

    QWidget* m_bottomRow = nullptr;
    QFrame* m_tempoPanel = nullptr;
    TMarqueeBox* m_marquee = nullptr;
    TVisualBox* m_visual = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_infoLeft = nullptr;
    QLabel* m_infoRight = nullptr;
    TSeekBar* m_progress = nullptr;
    TGlyphButton* m_mute = nullptr;
    TSoundSlider* m_volume = nullptr;
    TSoundSlider* m_balance = nullptr;
    TSoundSlider* m_tempo = nullptr;
    TSoundSlider* m_pitch = nullptr;
    TSoundSlider* m_sampleRate = nullptr;
    TGlyphButton* m_repeat = nullptr;
    TGlyphButton* m_shuffle = nullptr;
    TGlyphButton* m_transport[5] = {}; // previous, stop, play, pause, next
    TGlyphButton* m_record = nullptr;
    bool m_recordDevice = true;
    TGlyphButton* m_tempoButton = nullptr;
    QLabel* m_tempoCaption = nullptr;
    QLabel* m_pitchCaption = nullptr;
    TFrameTimer* m_marqueeTimer = nullptr;
    int m_visualSettleTicks = 0; // frames left for a stopped visual to fade
};
