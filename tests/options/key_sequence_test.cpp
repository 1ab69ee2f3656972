// The hidden ten-key sequence of the options window.
#include "options/key_sequence.h"

#include <Qt>

#include <vector>

#include <gtest/gtest.h>

namespace {
// Ten keys in all; only the last of them may complete the sequence.
const std::vector<int> kSequence = {Qt::Key_Up,   Qt::Key_Up,    Qt::Key_Down, Qt::Key_Down,
                                    Qt::Key_Left, Qt::Key_Right, Qt::Key_Left, Qt::Key_Right,
                                    Qt::Key_B,    Qt::Key_A};

struct Case {
    const char* what;
    // The keys in "before" are released 100 ms apart, starting 100 ms after time 1000.
    std::vector<int> before; // keys typed first, 100 ms apart
    int pauseMs;             // then this pause before the sequence's keys
    bool completes;
};

class KeySequence : public ::testing::TestWithParam<Case> {};

// After the "before" keys and the pause, the sequence's keys follow 100 ms apart; any completion
// before the tenth key fails the test.
TEST_P(KeySequence, CompletesOnlyWhenTypedWhole) {
    const Case& c = GetParam();
    TKeySequence seq;
    int64_t t = 1000;
    std::vector<int> keys = c.before;
    for (int k : keys)
        EXPECT_FALSE(seq.Released(k, t += 100));
    t += c.pauseMs;
    bool done = false;
    for (size_t i = 0; i < kSequence.size(); ++i) {
        done = seq.Released(kSequence[i], t);
        t += 100;
        if (i + 1 < kSequence.size()) {
            EXPECT_FALSE(done) << c.what << " at key " << i;
        }
    }
    EXPECT_EQ(done, c.completes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySequence,
    ::testing::Values(
        Case{"plain", {}, 0, true}, Case{"after other keys", {Qt::Key_X, Qt::Key_Down}, 0, true},
        Case{"a third Up first", {Qt::Key_Up}, 0, true},
        Case{"half a sequence, then a pause", {Qt::Key_Up, Qt::Key_Up}, 2500, true},
        Case{"half a sequence straight before", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}, 0, true}));

TEST(KeySequenceTiming, APauseOfMoreThanTwoSecondsStartsAgain) {
    TKeySequence seq;
    int64_t t = 0;
    for (size_t i = 0; i < 5; ++i)
        seq.Released(kSequence[i], t += 100);
    // With the loop's 100 ms step, the gap between the fifth and sixth key is 2200 ms, so the
    // remaining keys match nothing.
    t += 2100;
    bool done = false;
    for (size_t i = 5; i < kSequence.size(); ++i)
        done = seq.Released(kSequence[i], t += 100);
    EXPECT_FALSE(done);
    // Exactly two seconds is no pause yet.
    seq = TKeySequence();
    // A fresh object and time zero, so earlier state cannot affect this case.
    t = 0;
    for (size_t i = 0; i < kSequence.size(); ++i)
        done = seq.Released(kSequence[i], t += (i == 5 ? 2000 : 100));
    EXPECT_TRUE(done);
    // A wrong key in the middle starts again.
    seq = TKeySequence();
    for (size_t i = 0; i < kSequence.size(); ++i) {
        // Space comes between the sixth and seventh keys; the four keys after it cannot complete a
        // sequence alone.
        if (i == 6)
            seq.Released(Qt::Key_Space, t += 100);
        done = seq.Released(kSequence[i], t += 100);
    }
    EXPECT_FALSE(done);
}
} // namespace
