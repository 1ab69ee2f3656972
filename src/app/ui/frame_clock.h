// The animation tick every window draws on (title, visuals, level meters):
// every running TFrameTimer fires from one shared 33 ms timer, so the whole
// program wakes once per frame, and the windows changed in that frame are
// painted and flushed together, instead of once per animation. The shared
// timer runs only while at least one TFrameTimer is started.
#pragma once

#include <QObject>

class TFrameTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 33;

    explicit TFrameTimer(QObject* parent = nullptr);
    ~TFrameTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return kIntervalMs; }

Q_SIGNALS:
    void timeout();

private:
    friend class TFrameClock;
    bool m_active = false;
};
