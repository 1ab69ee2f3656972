#include "app/ui/frame_clock.h"

#include <QTimer>

#include <algorithm>
#include <vector>

// The one timer behind every TFrameTimer of the GUI thread.
class TFrameClock : public QObject {
public:
    static TFrameClock& Instance() {
        static TFrameClock* clock = new TFrameClock; // lives as long as the GUI thread
        return *clock;
    }

    void Add(TFrameTimer* t) {
        if (std::find(m_running.begin(), m_running.end(), t) == m_running.end())
            m_running.push_back(t);
        if (!m_timer.isActive())
            m_timer.start();
    }

    void Remove(TFrameTimer* t) {
        const auto it = std::find(m_running.begin(), m_running.end(), t);
        if (it != m_running.end())
            *it = nullptr; // compacted after the tick that may be walking the list
        if (!m_ticking)
            Compact();
    }

private:
    TFrameClock() {
        m_timer.setInterval(TFrameTimer::kIntervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &TFrameClock::Tick);
    }

    void Tick() {
        m_ticking = true;
        // A timer started during the tick fires from the next one.
        const size_t count = m_running.size();
        for (size_t i = 0; i < count; ++i)
            if (TFrameTimer* t = m_running[i])
                Q_EMIT t->timeout();
        m_ticking = false;
        Compact();
    }

    void Compact() {
        m_running.erase(std::remove(m_running.begin(), m_running.end(), nullptr), m_running.end());
        if (m_running.empty())
            m_timer.stop();
    }

    QTimer m_timer;
    std::vector<TFrameTimer*> m_running;
    bool m_ticking = false;
};

TFrameTimer::TFrameTimer(QObject* parent) : QObject(parent) {}

TFrameTimer::~TFrameTimer() {
    stop();
}

void TFrameTimer::start() {
    if (m_active)
        return;
    m_active = true;
    TFrameClock::Instance().Add(this);
}

void TFrameTimer::stop() {
    if (!m_active)
        return;
    m_active = false;
    TFrameClock::Instance().Remove(this);
}
