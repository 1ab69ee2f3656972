#include "app/ui/frame_clock.h"

#include "app/ui/xcb_blit.h"

#include <QBasicTimer>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <vector>

// The one timer behind every TFrameTimer of the GUI thread. A bare timer
// event, not a QTimer and its signal: the tick is the program's most
// frequent wake-up.
class TFrameClock : public QObject {
public:
    static TFrameClock& Instance() {
        static TFrameClock* clock = new TFrameClock; // lives as long as the GUI thread
        return *clock;
    }

    void Add(TFrameTimer* t) {
        if (std::find(m_running.begin(), m_running.end(), t) == m_running.end())
            m_running.push_back(t);
        t->m_due = t->m_frames;
        Pace();
    }

    void Remove(TFrameTimer* t) {
        const auto it = std::find(m_running.begin(), m_running.end(), t);
        if (it != m_running.end())
            *it = nullptr; // compacted after the tick that may be walking the list
        if (!m_ticking)
            Compact();
    }

protected:
    void timerEvent(QTimerEvent* e) override {
        if (e->timerId() != m_timer.timerId())
            return QObject::timerEvent(e);
        m_ticking = true;
        {
            // What the animations put into X windows goes out in one write.
            const TXcbPutBatch batch;
            // A timer started during the tick fires from the next one.
            const size_t count = m_running.size();
            for (size_t i = 0; i < count; ++i) {
                TFrameTimer* t = m_running[i];
                if (!t || (t->m_due -= m_step) > 0)
                    continue;
                t->m_due += t->m_frames;
                Q_EMIT t->timeout();
            }
        }
        m_ticking = false;
        Compact();
    }

private:
    void Compact() {
        m_running.erase(std::remove(m_running.begin(), m_running.end(), nullptr), m_running.end());
        Pace();
    }

    // The shared timer ticks at the pace of the fastest running timer.
    void Pace() {
        if (m_running.empty()) {
            m_timer.stop();
            m_step = 0;
            return;
        }
        int step = INT_MAX;
        for (const TFrameTimer* t : m_running)
            if (t)
                step = std::min(step, t->m_frames);
        if (step == m_step && m_timer.isActive())
            return;
        m_step = step;
        // The slow ones keep their place in frames, whatever the new pace.
        for (TFrameTimer* t : m_running)
            if (t)
                t->m_due = std::max(t->m_due, step);
        m_timer.start(TFrameTimer::kIntervalMs * step, Qt::PreciseTimer, this);
    }

    QBasicTimer m_timer;
    std::vector<TFrameTimer*> m_running;
    int m_step = 0; // frames per tick of the shared timer
    bool m_ticking = false;
};

TFrameTimer::TFrameTimer(QObject* parent) : QObject(parent) {}

TFrameTimer::~TFrameTimer() {
    stop();
}

void TFrameTimer::setFrames(int frames) {
    m_frames = std::max(1, frames);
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
