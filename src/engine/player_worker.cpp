#include "engine/player_worker.h"

#include <QMetaObject>

// The receiver only lives while its owner does, and the owner holds the
// mailbox and closes it before it goes: the plain pointers both ways are safe
// (a queued call to a receiver that is gone is dropped by Qt).
TGuiMailbox::TGuiMailbox(QObject* owner)
    : m_receiver(new TMailboxReceiver(owner, [this] { Drain(); })) {}

// The calls travel in our own queue under our own lock; Qt's event only says
// "look in the queue" and carries nothing, so every hand-over between the
// threads is one a race detector can see.
void TGuiMailbox::Post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_queue.push_back(std::move(fn));
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    // The receiver is alive while the mailbox is open: Close() runs on the
    // owner's thread before it goes, under the same lock. The event names a
    // method and carries no data of this thread (a functor would be written
    // here and read there, handed over only by Qt's own queue lock).
    QMetaObject::invokeMethod(m_receiver, "Drain", Qt::QueuedConnection);
}

void TGuiMailbox::Drain() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_queue.empty()) {
                m_drainPosted = false;
                return;
            }
            fn = std::move(m_queue.front());
            m_queue.pop_front();
        }
        fn();
    }
}

void TGuiMailbox::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_queue.clear();
}

TPlayerWorker::TPlayerWorker() : m_thread([this] { Run(); }) {}

TPlayerWorker::~TPlayerWorker() {
    Finish();
}

void TPlayerWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_finished) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    job();
}

void TPlayerWorker::Finish() {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_quit = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    m_finished = true;
}

void TPlayerWorker::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps without a timeout: nothing wakes the worker but a job.
        m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // quit with nothing left to do
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
