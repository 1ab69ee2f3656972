// The visualizer window (TVisualizer): the program's large picture area. While
// audio plays it shows the built-in two-channel oscilloscope or a plug-in
// (MilkDrop presets through projectM); the video area also serves the video
// player. Full screen adds a floating transport panel that appears near the
// bottom edge and hides, with the pointer, after 3 s without input.
#pragma once

#include "app/ui/frame_clock.h"
#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"
#include "vis/subtitles.h"
#include "vis/ui/visualizer_hooks.h"
#include "vis/vis_plugins.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QSizeGrip;
class TProjectMView;
class TTitleBar;
class TVisGauge;
class TVisTransportPanel;
class TVisVideoArea;

class TVisualizer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 170;
    static constexpr int kFrameMs = TFrameTimer::kIntervalMs; // the shared animation tick
    static constexpr int kIdleMs = 3000;
    static constexpr int kPanelZone = 60;

    // Reads its [VisGen] keys from configFile (enters full screen when the
    // saved flag says so).
    TVisualizer(TVisPluginState& plugins, TVisualizerHooks hooks, QString configFile,
                QWidget* parent = nullptr);
    ~TVisualizer() override;

    // Stops whatever runs, then starts the chosen kind (nothing while a video
    // plays).
    void StartVisualisation();
    // Stops the built-in drawing and frees the running plug-in.
    void StopVisualisation();
    // The main window's Visualizer button and this window's Hide button.
    void ShowVisualizer();
    void HideVisualizer();
    // The application minimised / restored from the task bar.
    void ApplicationMinimized();
    void ApplicationRestored();
    // Playback started, paused, resumed or stopped: the frames tick only
    // while sound plays; a stopped or paused picture is drawn once more and
    // left standing.
    void TransportChanged();

    // Replaces the subtitle lines with the file's (a missing file is ignored).
    void LoadSubtitles(const QString& fileName);
    void ClearSubtitles();
    // A video started, paused or stopped: the subtitle timer follows.
    void VideoStateChanged();
    bool SubtitlesShown() const { return m_showSubtitles; }
    bool KeepAspect() const;
    const TSubtitles& Subtitles() const { return m_subtitles; }

    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_fullScreen; }
    // Toggles, but only while the main window is visible.
    void ToggleFullScreen();

    // The skin's background: the oscilloscope's background and the area's colour.
    void SetBackgroundColor(TColorRef colour);
    // Progress as the main window's bar has it; the time text is read from the
    // timeText hook on every refresh.
    void SetProgress(int position, int maximum);
    void SetProgressEnabled(bool on);
    void RefreshTime();
    void RetranslateUi();

    void ReadSettings();
    void WriteSettings();

    QWidget* VideoWindow() const;
    QMenu* VideoMenu() const;
    TDualOscilloscope& Oscilloscope() { return m_osc; }
    TVisTransportPanel* Controllers() const { return m_panel; }
    TVisGauge* Gauge() const;
    // The built-in oscilloscope is the running visual (its frames may rest
    // while nothing plays); FramesTicking says whether it is being redrawn.
    bool BuiltInRunning() const { return m_builtIn; }
    bool FramesTicking() const { return m_frameTimer.isActive(); }
    // The projectM view while a preset runs.
    TProjectMView* RunningPlugin() const { return m_plugin; }
    bool PointerHidden() const { return m_pointerHidden; }
    QRect NormalGeometry() const { return m_normalGeometry; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildUi();
    void BuildVideoMenu();
    void SetKeepAspect(bool on);
    void SetShowSubtitles(bool on);
    void ApplySubtitleVisibility();
    void SubtitleTick();
    void LoadSubtitlesDialog();
    void Dvd(TDvdCommand command);
    void DvdPointer(QPoint at, bool activate);
    void PlaceGrip();
    void PlacePanel();
    void AreaResized(QSize size);
    void Input(bool pointerMoved, QPoint globalPos);
    void IdleTimeout();
    void FrameTick();
    bool AudioPlaying() const;
    void ShowPointer();
    bool Owns(QObject* object) const;

    TVisPluginState& m_plugins;
    TVisualizerHooks m_hooks;
    QString m_configFile;
    TChannelBlockSource m_source;
    TDualOscilloscope m_osc;

    TTitleBar* m_caption = nullptr;
    QPushButton* m_btnHide = nullptr;
    QPushButton* m_btnFullscreen = nullptr;
    TVisVideoArea* m_area = nullptr;
    TVisTransportPanel* m_panel = nullptr;
    QSizeGrip* m_grip = nullptr;
    QAction* m_fullscreenItem = nullptr;
    QMenu* m_aspectMenu = nullptr;
    QAction* m_stretchedItem = nullptr;
    QAction* m_letterBoxItem = nullptr;
    QMenu* m_subtitleMenu = nullptr;
    QAction* m_loadSubtitlesItem = nullptr;
    QAction* m_showSubtitlesItem = nullptr;
    QMenu* m_dvdMenu = nullptr;
    QMenu* m_goToMenu = nullptr;
    QMenu* m_speedMenu = nullptr;
    std::vector<std::pair<QAction*, QString>> m_dvdItems; // item, English caption
    QAction* m_normalSpeedItem = nullptr;
    TSubtitles m_subtitles;
    QTimer m_subtitleTimer;
    bool m_showSubtitles = true;
    TProjectMView* m_plugin = nullptr; // a child of the video area while a preset runs

    TFrameTimer m_frameTimer;
    QTimer m_idleTimer;
    bool m_builtIn = false;
    bool m_fullScreen = false;
    bool m_pointerHidden = false;
    bool m_shownOnce = false;
    QRect m_normalGeometry;
};
