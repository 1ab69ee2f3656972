/*
 * Runs posted jobs one at a time, first in first out, on one worker thread started in the
 * constructor; post appends under the mutex and wakes the thread, and the destructor sets quit_
 * and joins it.
 */
#include "audio/sync_dispatcher.h"

namespace ka {

// The thread starts here and runs at once, so mutex_, wake_ and jobs_ must already be built; they
// are declared before thread_.
SyncDispatcher::SyncDispatcher() : thread_([this] { run(); }) {}

SyncDispatcher::~SyncDispatcher() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SyncDispatcher::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SyncDispatcher::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // A quit only ends the loop once the queue is empty, so jobs posted before destruction
        // still run.
        if (jobs_.empty())
            return; // quit with nothing pending
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is released while a job runs, so a job can post further jobs without
        // deadlocking.
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace ka
