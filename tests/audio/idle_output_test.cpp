// An SDL output with nothing to play lets its audio thread go (SDL wakes that
// thread once per buffer even while paused) and brings it back for the next
// channel, which then plays to its end. Its own process: SDL's driver is
// chosen once per process, and this needs one that may be closed (dummy).
#include "audio/kaudio.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(IdleOutput, ClosesWhileNothingPlaysAndOpensForTheNextChannel) {
    constexpr int kRate = 44100;
    kt::Scratch scratch;
    const std::string input = scratch.path("sine.wav");
    ASSERT_TRUE(kt::MakeSineWav(input, 0.5, kRate, 2, 1000, 0.5));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(ka::Init(1, kRate)) << ka::ErrorGetCode();
    const auto grace = std::chrono::seconds(5);
    // Started with nothing to play: the device lets its thread go.
    EXPECT_TRUE(kt::WaitFor([] { return kt::SdlAudioThreads() == 0; }, grace));

    for (int round = 0; round < 2; ++round) {
        const ka::Handle h = ka::StreamCreateFile(input, 0, 0, 0);
        ASSERT_NE(h, 0u) << ka::ErrorGetCode();
        std::atomic<int> ends{0};
        ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_END, 0,
                                     [&](ka::HSYNC, ka::Handle, uint32_t) { ++ends; }),
                  0u);
        ASSERT_TRUE(ka::ChannelPlay(h, false));
        EXPECT_TRUE(kt::WaitFor([] { return kt::SdlAudioThreads() == 1; }, grace))
            << "round " << round;
        // The opened device pulls the channel through to its end.
        EXPECT_TRUE(kt::WaitFor([&] { return ends.load() == 1; }, grace)) << "round " << round;
        EXPECT_TRUE(ka::StreamFree(h));
        EXPECT_TRUE(kt::WaitFor([] { return kt::SdlAudioThreads() == 0; }, grace))
            << "round " << round;
    }

    // A paused channel keeps nothing awake either, and resumes.
    const ka::Handle h = ka::StreamCreateFile(input, 0, 0, 0);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(ka::ChannelPause(h));
    EXPECT_TRUE(kt::WaitFor([] { return kt::SdlAudioThreads() == 0; }, grace));
    const int64_t pausedAt = ka::ChannelGetPosition(h);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    EXPECT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(h) > pausedAt; }, grace));
    EXPECT_TRUE(ka::StreamFree(h));
    ASSERT_TRUE(ka::Free());
}

} // namespace
