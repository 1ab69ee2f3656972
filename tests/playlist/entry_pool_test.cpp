#include "playlist/entry_pool.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {
constexpr std::size_t Slot = 616;

// Each slot is filled with its own byte; a slot handed out twice, or slots
// that overlap, show up as a wrong byte.
void Fill(std::vector<void*>& slots, TEntryPool& pool, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        void* p = pool.Take();
        std::memset(p, int(slots.size() % 251), Slot);
        slots.push_back(p);
    }
}

void ExpectIntact(const std::vector<void*>& slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto* p = static_cast<const unsigned char*>(slots[i]);
        ASSERT_TRUE(std::all_of(p, p + Slot, [&](unsigned char c) { return c == i % 251; }))
            << "slot " << i;
    }
}

TEST(EntryPool, SlotsAreDistinctReusedAndEmptyBlocksGoBack) {
    TEntryPool pool(Slot);
    std::vector<void*> slots;
    Fill(slots, pool, 20000); // several blocks
    EXPECT_GT(pool.Blocks(), 1u);
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
    ExpectIntact(slots);

    // Free every other one in a random order, take as many again: the holes
    // are filled, the survivors untouched.
    std::mt19937 random(7);
    std::vector<void*> keep, give;
    for (std::size_t i = 0; i < slots.size(); ++i)
        (i % 2 ? give : keep).push_back(slots[i]);
    std::shuffle(give.begin(), give.end(), random);
    for (void* p : give)
        pool.Give(p);
    const std::set<void*> live(keep.begin(), keep.end());
    std::vector<void*> again;
    for (std::size_t i = 0; i < give.size(); ++i) {
        again.push_back(pool.Take());
        ASSERT_FALSE(live.count(again.back())) << "a slot in use was handed out again";
    }
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (void* p : again)
        pool.Give(p);
    for (void* p : keep) {
        const auto* b = static_cast<const unsigned char*>(p);
        const auto index = std::size_t(std::find(slots.begin(), slots.end(), p) - slots.begin());
        ASSERT_EQ(b[0], index % 251);
        ASSERT_EQ(b[Slot - 1], index % 251);
    }

    // A cleared long list gives its memory back.
    for (void* p : keep)
        pool.Give(p);
    EXPECT_EQ(pool.LiveSlots(), 0u);
    EXPECT_LE(pool.Blocks(), 1u);
}

TEST(EntryPool, ReserveMakesOneBlockForAWholeList) {
    TEntryPool pool(Slot);
    std::vector<void*> slots;
    Fill(slots, pool, 10); // a small list already there
    const std::size_t before = pool.Blocks();
    pool.Reserve(50000);
    EXPECT_EQ(pool.Blocks(), before + 1);
    Fill(slots, pool, 50000);
    EXPECT_EQ(pool.Blocks(), before + 1) << "the reserved block held the whole list";
    ExpectIntact(slots);
    for (void* p : slots)
        pool.Give(p);
    EXPECT_EQ(pool.LiveSlots(), 0u);
}
} // namespace
