// The animation tick every window draws on (title, visuals, level meters):
// every running TFrameTimer fires from one shared 33 ms timer, so the whole
// program wakes once per frame, and the windows changed in that frame are
// painted and flushed together, instead of once per animation. The shared
// timer runs only while at least one TFrameTimer is started.
//
// A slower timer (a counter refreshed every few frames) rides on the same
// tick: it fires every `frames` ticks and costs no wake-up of its own while
// an animation runs; alone, it slows the shared timer down to its pace.
#pragma once

#include <QObject>

class TFrameTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 33;

    explicit TFrameTimer(QObject* parent = nullptr);
    ~TFrameTimer() override;

    // Every `frames` ticks (at least 1); takes effect at the next start().
    void setFrames(int frames);
    int frames() const { return m_frames; }

    void start();
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return kIntervalMs * m_frames; }

Q_SIGNALS:
    void timeout();

private:
    friend class TFrameClock;
    bool m_active = false;
    int m_frames = 1;
    int m_due = 0; // frames left until the next timeout
};
