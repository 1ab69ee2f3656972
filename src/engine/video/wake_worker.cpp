/*
 * Runs a step on its own jthread. Start creates the thread once, Wake sets m_woken and signals,
 * and Loop waits with the thread's stop token, then runs the step unlocked. A periodic worker
 * ignores Wake and runs each period.
 */
#include "engine/video/wake_worker.h"

TWakeWorker::TWakeWorker(std::function<void()> step, std::chrono::milliseconds period)
    : m_step(std::move(step)), m_period(period) {}

TWakeWorker::~TWakeWorker() {
    Stop();
}

void TWakeWorker::Start() {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { Loop(stop); });
}

void TWakeWorker::Wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void TWakeWorker::Stop() {
    std::jthread thread;
    {
        std::lock_guard lock(m_mutex);
        // Joined outside the lock: Loop needs m_mutex to leave its wait.
        thread = std::move(m_thread);
    }
    // Each thread has its own stop token: a Start right after this one
    // begins a new thread that this stop does not end.
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

bool TWakeWorker::Running() const {
    std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void TWakeWorker::Loop(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_period.count() > 0)
            m_wake.wait_for(lock, stop, m_period, [] { return false; });
        else
            m_wake.wait(lock, stop, [this] { return m_woken; });
        if (stop.stop_requested())
            return;
        // Reset before the step, so a Wake during it runs the step again.
        m_woken = false;
        lock.unlock();
        m_step();
        lock.lock();
    }
}
