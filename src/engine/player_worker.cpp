#include "engine/player_worker.h"

#include <QMetaObject>

void TGuiMailbox::Post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    // The owner is alive while the mailbox is open: Close() runs on the
    // owner's thread before it goes, under the same lock.
    QMetaObject::invokeMethod(
        m_owner,
        [self = shared_from_this(), fn = std::move(fn)] {
            {
                std::lock_guard lock(self->m_mutex);
                if (self->m_closed)
                    return;
            }
            fn();
        },
        Qt::QueuedConnection);
}

void TGuiMailbox::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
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
