/*
 * Runs a job once, on the event loop, after the first paint of any watched window or after the
 * fallback delay, whichever comes first. The watcher is parented to the application object and
 * deletes itself after the job. A watched window destroyed before then drops out through QPointer.
 */
#include "shell/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(std::initializer_list<QWidget*> windows, int fallbackMs,
                     std::function<void()> job)
        : QObject(QCoreApplication::instance()), m_job(std::move(job)) {
        for (QWidget* w : windows)
            if (w) {
                w->installEventFilter(this);
                m_windows.append(w);
            }
        // The fallback and the paint both end in Run. The second to arrive finds m_job empty and
        // returns.
        QTimer::singleShot(fallbackMs, this, &TFirstPaintWatch::Run);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Queued: the job follows the paint and the flush of the whole window.
        if (e->type() == QEvent::Paint && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, &TFirstPaintWatch::Run);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void Run() {
        if (!m_job)
            return;
        for (const QPointer<QWidget>& w : m_windows)
            if (w)
                w->removeEventFilter(this);
        std::function<void()> job = std::move(m_job);
        m_job = nullptr;
        // The job runs while the watcher still exists. It is destroyed only once control is back
        // in the event loop.
        deleteLater();
        job();
    }

    QList<QPointer<QWidget>> m_windows;
    std::function<void()> m_job;
    bool m_queued = false;
};
} // namespace

void AfterFirstPaint(std::initializer_list<QWidget*> windows, int fallbackMs,
                     std::function<void()> job) {
    new TFirstPaintWatch(windows, fallbackMs, std::move(job));
}
