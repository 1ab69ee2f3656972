// A periodic tick the player's displays follow (the position every 400 ms).
// A plain timer by default; the application hands the player one that rides
// on the windows' shared animation tick, so that while anything animates the
// display costs no wake-up of its own.
#pragma once

#include <QObject>
#include <QTimer>

class TTicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

class TTimerTicker final : public TTicker {
public:
    explicit TTimerTicker(int intervalMs, QObject* parent = nullptr) : TTicker(parent) {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &TTicker::timeout);
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
