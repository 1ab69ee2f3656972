// The mini-mode window (TMiniMain): one small borderless bar with the
// transport buttons, a progress bar that shows the times, and a pop-up
// volume slider. It holds no playback logic: every control calls the hooks
// the application wires to the main window's operations, and the application
// pushes the engine's state in through the setters.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;
class TGlyphButton;
class TSeekBar;
class TSoundSlider;

struct TMiniHooks {
    std::function<void()> repeat, shuffle, mute; // the main window's button handlers
    std::function<void()> previous, play, pause, stop, next;
    std::function<void()> seekStarted;
    std::function<void(int64_t)> seekPreview, seekFinished;
    std::function<void(int)> setVolume;
    std::function<void()> standardMode;
    std::function<void()> quit; // closes the main window, which ends the program
};

class TMiniMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 292;
    static constexpr int ClientHeight = 69;
    static constexpr int VolumeHideMs = 2000;

    // Reads [MiniGeneral] Top and Left.
    explicit TMiniMain(QWidget* parent = nullptr);
    ~TMiniMain() override;

    TMiniHooks Hooks;

    void SetProgress(int64_t position, int64_t maximum, bool enabled);
    void SetTimeText(const QString& timeHtml);
    void SetVolume(int volume, const QString& hint);
    void SetRepeat(bool on);
    void SetShuffle(bool on);
    void SetMute(bool on);

    bool VolumePopupShown() const;
    bool VolumeTimerActive() const;
    void ShowVolumePopup(bool show);
    QString ProgressText() const;
    // Writes [MiniGeneral] Top and Left.
    void WritePosition() const;
    // Where a mini window made now would stand ([MiniGeneral] Left and Top,
    // else the middle of the screen), and the same keys written for one
    // that was never made.
    static QPoint SavedPosition();
    static void WritePosition(const QPoint& at);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildTitle();
    QWidget* BuildButtons();
    bool PointerOverPopupControls() const;
    void ShowVolumeHint();

    TSeekBar* m_progress = nullptr;
    TGlyphButton* m_repeat = nullptr;
    TGlyphButton* m_shuffle = nullptr;
    TGlyphButton* m_mute = nullptr;
    QToolButton* m_volumeButton = nullptr;
    TSoundSlider* m_volume = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QTimer* m_volumeTimer = nullptr;
    QString m_timeText;
    QPoint m_dragOffset;
    bool m_shownOnce = false;
};
