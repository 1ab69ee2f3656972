/*
 * Tests a worker that runs a given step on its own thread for each Wake and, when built with a
 * period, also repeatedly on a timer. The first test counts runs in atomics and holds the second
 * run inside the step to show that Stop blocks until that run returns. The second test starts and
 * stops a periodic worker three times, with no steps after each Stop.
 */
#include "engine/video/wake_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Polls until done() (a liveness bound, not a speed goal).
template <class F> bool Until(F done) {
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(5ms);
    return done();
}

TEST(WakeWorker, EachWakeRunsTheStepAndStopWaitsForARunningStep) {
    std::atomic<int> runs{0};
    std::atomic<bool> release{false}, inside{false}, finished{false};
    TWakeWorker worker([&] {
        // Only the second run blocks, so the first run, triggered by the Wake made before Start,
        // can be counted first.
        if (++runs == 2) {
            inside = true;
            while (!release)
                std::this_thread::sleep_for(1ms);
            finished = true;
        }
    });
    worker.Wake(); // before the start: kept, not lost
    worker.Start();
    ASSERT_TRUE(Until([&] { return runs == 1; }));
    worker.Wake();
    ASSERT_TRUE(Until([&] { return inside.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        release = true;
    });
    // The releaser frees the step about 50 ms after this call, so finished is only true here if
    // Stop waited for the running step.
    worker.Stop();
    EXPECT_TRUE(finished) << "Stop returned while the step still ran";
    EXPECT_FALSE(worker.Running());
    releaser.join();
    worker.Wake(); // stopped: nothing runs
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs, 2);
}

TEST(WakeWorker, APeriodicWorkerStepsUntilStoppedAndStartsAgain) {
    std::atomic<int> runs{0};
    TWakeWorker worker([&] { ++runs; }, 5ms);
    for (int round = 0; round < 3; ++round) {
        const int before = runs;
        worker.Start();
        worker.Start(); // already running: still one thread
        EXPECT_TRUE(Until([&] { return runs >= before + 3; })) << "round " << round;
        worker.Stop();
        const int after = runs;
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(runs, after) << "stepped after Stop, round " << round;
    }
}

} // namespace
