// The "About" page: the version text and the display drawn by
// TSpectrumAbout: bars while the current channel plays or is paused, the
// caption otherwise; a left press draws the mark at the pointer.
#pragma once

#include "audio/kaudio.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class TSpectrumAbout;
class TChannelBlockSource;

class TAboutDisplay : public QWidget {
    Q_OBJECT
public:
    TAboutDisplay(std::function<ka::Handle()> currentChannel, QWidget* parent = nullptr);
    ~TAboutDisplay() override;
    TSpectrumAbout& renderer() { return *m_about; }
    // Frames drawn with bars / with the caption so far.
    int barFrames() const { return m_barFrames; }
    int captionFrames() const { return m_captionFrames; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<TSpectrumAbout> m_about;
    std::unique_ptr<TChannelBlockSource> m_source;
    int m_barFrames = 0;
    int m_captionFrames = 0;
};

class TAboutPage : public QWidget {
    Q_OBJECT
public:
    TAboutPage(std::function<ka::Handle()> currentChannel, QWidget* parent = nullptr);
    void Retranslate();
    // The 33 ms timer runs while the options window is shown.
    void SetRunning(bool on);
    TAboutDisplay* display() const { return m_display; }
    bool running() const { return m_timer.isActive(); }

private:
    QLabel* m_text;
    TAboutDisplay* m_display;
    QTimer m_timer;
};
