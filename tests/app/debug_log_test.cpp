// The debug log's sink: a window removing its sink must not be called after
// that (it is being destroyed), even by a line logged on another thread.
#include "app/debug_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(DebugLog, RemovingTheSinkWaitsForACallInProgress) {
    std::atomic<bool> inSink{false}, removed{false}, calledAfterRemoval{false};
    std::atomic<bool> finishSink{false};
    SetDebugLogSink([&](const QString&) {
        inSink = true;
        // Stay inside until told, or until removal would have returned.
        while (!finishSink && !removed)
            std::this_thread::yield();
        if (removed)
            calledAfterRemoval = true; // the window would be gone by now
        inSink = false;
    });
    std::thread worker([] { DebugLog(QStringLiteral("from a worker")); });
    while (!inSink)
        std::this_thread::yield();
    std::thread remover([&] {
        SetDebugLogSink(nullptr);
        removed = true;
    });
    // Give a wrong (non-waiting) removal every chance to return first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finishSink = true;
    worker.join();
    remover.join();
    EXPECT_FALSE(calledAfterRemoval);
    DebugLog(QStringLiteral("no sink: only standard error"));
}
