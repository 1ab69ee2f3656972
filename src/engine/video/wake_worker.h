// A thread that sleeps until it is woken (or, when given a period, until
// the period has passed) and then runs one step, until it is stopped. The
// step runs without the worker's lock, so it may wait on other locks; Stop
// waits for a running step to finish. Stopped, the worker may start again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class TWakeWorker {
public:
    // period 0: the step runs only after Wake.
    explicit TWakeWorker(std::function<void()> step,
                         std::chrono::milliseconds period = std::chrono::milliseconds(0));
    ~TWakeWorker();
    TWakeWorker(const TWakeWorker&) = delete;
    TWakeWorker& operator=(const TWakeWorker&) = delete;

    // Starts the thread unless it runs already.
    void Start();
    // Runs the step once more soon (several wakes before it runs count once).
    void Wake();
    // Ends the thread and waits for it; never call it from the step.
    void Stop();
    bool Running() const;

private:
    void Loop(std::stop_token stop);

    const std::function<void()> m_step;
    const std::chrono::milliseconds m_period;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_woken = false;
    std::jthread m_thread;
};
