// The library thread that makes every callback (syncs, download status,
// automatic freeing). Callers post small jobs; the thread runs them in order.
// Posting takes one short leaf lock and is never done from the output callback.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ka {

class SyncDispatcher {
public:
    SyncDispatcher();
    ~SyncDispatcher();
    SyncDispatcher(const SyncDispatcher&) = delete;
    SyncDispatcher& operator=(const SyncDispatcher&) = delete;

    void post(std::function<void()> job);
    bool onDispatcherThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace ka
