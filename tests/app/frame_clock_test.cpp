#include "app/ui/frame_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/qt_application.h"

namespace {
// Runs the event loop until `done` or two seconds have passed.
template <typename Done> bool SpinUntil(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}
} // namespace

// Animations started at different moments still fire in the same tick, so
// the program wakes once per frame whatever runs.
TEST(FrameTimer, RunningTimersFireTogetherFromOneTick) {
    EnsureQApplication();
    TFrameTimer a, b;
    int ticksA = 0, ticksB = 0;
    QObject::connect(&a, &TFrameTimer::timeout, [&] { ++ticksA; });
    QObject::connect(&b, &TFrameTimer::timeout, [&] { ++ticksB; });
    a.start();
    ASSERT_TRUE(SpinUntil([&] { return ticksA >= 1; }));
    b.start();
    const int aAtStart = ticksA;
    ASSERT_TRUE(SpinUntil([&] { return ticksB >= 3; }));
    EXPECT_EQ(ticksA - aAtStart, ticksB);
    a.stop();
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isActive());
    const int aStopped = ticksA, bBefore = ticksB;
    ASSERT_TRUE(SpinUntil([&] { return ticksB >= bBefore + 2; }));
    EXPECT_EQ(ticksA, aStopped);
}

// A window may stop or destroy another's animation (or its own) from inside
// a tick: the tick goes on with the others and never reaches a dead timer.
TEST(FrameTimer, TimersStoppedOrDestroyedDuringATickAreSafe) {
    EnsureQApplication();
    TFrameTimer first;
    auto second = std::make_unique<TFrameTimer>();
    TFrameTimer third;
    int firstTicks = 0, secondTicks = 0, thirdTicks = 0;
    QObject::connect(&first, &TFrameTimer::timeout, [&] {
        ++firstTicks;
        second.reset(); // destroyed before its turn in this tick
        first.stop();
        first.start(); // restarted: fires again from the next tick
    });
    QObject::connect(second.get(), &TFrameTimer::timeout, [&] { ++secondTicks; });
    QObject::connect(&third, &TFrameTimer::timeout, [&] { ++thirdTicks; });
    first.start();
    second->start();
    third.start();
    ASSERT_TRUE(SpinUntil([&] { return thirdTicks >= 3; }));
    EXPECT_EQ(secondTicks, 0);
    EXPECT_GE(firstTicks, 2);
    first.stop();
    third.stop();
    EXPECT_FALSE(third.isActive());
}

// A slow timer (every few frames) fires in the same ticks as the animations,
// never between them, and keeps its pace when it runs alone.
TEST(FrameTimer, SlowTimersRideOnTheTickAndRunAlone) {
    EnsureQApplication();
    TFrameTimer fast, slow;
    slow.setFrames(3);
    EXPECT_EQ(slow.interval(), 3 * TFrameTimer::kIntervalMs);
    int fastTicks = 0;
    std::vector<int> slowAt; // the fast tick count whenever the slow one fired
    QObject::connect(&fast, &TFrameTimer::timeout, [&] { ++fastTicks; });
    QObject::connect(&slow, &TFrameTimer::timeout, [&] { slowAt.push_back(fastTicks); });
    fast.start();
    slow.start();
    ASSERT_TRUE(SpinUntil([&] { return slowAt.size() >= 3; }));
    // The fast one fires first in each tick: the slow one sees every third count.
    for (size_t i = 1; i < slowAt.size(); ++i)
        EXPECT_EQ(slowAt[i] - slowAt[i - 1], 3) << i;
    EXPECT_EQ(slowAt[0] % 3, 0);

    fast.stop();
    const size_t before = slowAt.size();
    ASSERT_TRUE(SpinUntil([&] { return slowAt.size() >= before + 2; }));
    EXPECT_EQ(slowAt.back(), slowAt[before - 1]); // no fast ticks meanwhile
    slow.stop();
    EXPECT_FALSE(slow.isActive());
}
