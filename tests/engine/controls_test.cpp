// Numeric rules of the sound controls, independent of any channel.
#include "engine/sound_math.h"

#include <gtest/gtest.h>

// The range spans 70% to 130% of the native rate in 1% steps: 44100 gives 30870 to 57330 by 441. A
// zero rate disables it; a rate of 1 still yields step 1.
TEST(SampleRateRange, FollowsTheNativeRate) {
    const TSampleRateRange r44 = SampleRateRangeFor(44100);
    EXPECT_TRUE(r44.enabled);
    EXPECT_EQ(r44.minimum, 30870);
    EXPECT_EQ(r44.maximum, 57330);
    EXPECT_EQ(r44.step, 441);
    EXPECT_EQ(r44.reference, 44100);
    const TSampleRateRange r48 = SampleRateRangeFor(48000);
    EXPECT_EQ(r48.minimum, 33600);
    EXPECT_EQ(r48.maximum, 62400);
    EXPECT_EQ(r48.step, 480);
    EXPECT_FALSE(SampleRateRangeFor(0).enabled);
    const TSampleRateRange tiny = SampleRateRangeFor(1);
    EXPECT_EQ(tiny.maximum, 1);
    EXPECT_EQ(tiny.step, 1);
    EXPECT_EQ(tiny.reference, 1);
}

TEST(Rounding, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(41.6), 42);
}

// The factor is time left over fade time, scaled by volume/100: 2000/5000 × 80/100 = 0.32; a
// negative time left clamps to 0.
TEST(FadeOut, LinearOverTheLastMilliseconds) {
    // Fade time 5000 ms, volume 80: two seconds before the end about 0.32.
    EXPECT_FLOAT_EQ(FadeVolume(2000, 5000, 80), 0.32f);
    EXPECT_FLOAT_EQ(FadeVolume(0, 5000, 80), 0.0f);
    EXPECT_FLOAT_EQ(FadeVolume(4999, 5000, 100), 1.0f);
    EXPECT_FLOAT_EQ(FadeVolume(2500, 5000, 100), 0.5f);
    EXPECT_FLOAT_EQ(FadeVolume(-10, 5000, 100), 0.0f); // past the stored length
    // Monotonic: the volume never rises as the end approaches.
    float last = 2;
    for (int left = 5000; left >= 0; left -= 200) {
        const float v = FadeVolume(left, 5000, 90);
        EXPECT_LE(v, last);
        last = v;
    }
}

// Values from -10 to 10, both ends included, become 0; anything beyond passes unchanged.
TEST(Balance, SnapsToCentreWithinTen) {
    const int cases[][2] = {{7, 0}, {-10, 0}, {10, 0}, {11, 11}, {-11, -11}, {100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(SnapBalance(c[0]), c[1]) << c[0];
}

// A pointer at 50 on a width of 100 over 0..1000 gives 500; a pointer outside 0..width, or a zero
// width, gives -1.
TEST(Seeking, PointerToProgressPosition) {
    EXPECT_EQ(ProgressPositionAt(50, 100, 0, 1000), 500);
    EXPECT_EQ(ProgressPositionAt(0, 100, 0, 1000), 0);
    EXPECT_EQ(ProgressPositionAt(100, 100, 0, 1000), 1000);
    EXPECT_EQ(ProgressPositionAt(101, 100, 0, 1000), -1);
    EXPECT_EQ(ProgressPositionAt(-1, 100, 0, 1000), -1);
    EXPECT_EQ(ProgressPositionAt(5, 0, 0, 1000), -1);
}
