// The slot pool behind the atomics: aligned slots, freed ones handed out
// again most recent first, and new blocks once a block is used up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Platform/Kit/Scene/SlotPool.h"

namespace {

using Platform::Kit::CSlotPool;

TEST(SlotPoolTest, SlotsAreAlignedDistinctAndSpanSeveralBlocks) {
    CSlotPool pool(200, 64, 4);
    EXPECT_EQ(pool.GetSlotSize(), 256u);
    std::vector<void*> slots;
    for (int i = 0; i < 10; ++i) slots.push_back(pool.Take());
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    std::set<uintptr_t> starts;
    for (void* slot : slots) {
        const auto at = reinterpret_cast<uintptr_t>(slot);
        EXPECT_EQ(at % 64, 0u);
        starts.insert(at);
        std::memset(slot, 0xAB, pool.GetSlotSize());  // the whole slot is ours
    }
    EXPECT_EQ(starts.size(), slots.size());
    // No two slots overlap.
    for (auto it = starts.begin(); std::next(it) != starts.end(); ++it) EXPECT_GE(*std::next(it) - *it, 256u);
    // Within a block the slots follow one another.
    EXPECT_EQ(reinterpret_cast<char*>(slots[1]) - reinterpret_cast<char*>(slots[0]), 256);
    for (void* slot : slots) pool.Give(slot);
}

TEST(SlotPoolTest, FreedSlotsComeBackMostRecentFirstBeforeNewOnes) {
    CSlotPool pool(24, 16, 2);
    void* a = pool.Take();
    void* b = pool.Take();
    void* c = pool.Take();  // second block
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Give(a);
    pool.Give(c);
    pool.Give(nullptr);  // nothing
    EXPECT_EQ(pool.Take(), c);
    EXPECT_EQ(pool.Take(), a);
    void* d = pool.Take();  // the rest of the second block
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Take();
    EXPECT_EQ(pool.GetBlockCount(), 3u);
}

TEST(SlotPoolTest, TinySlotsStillHoldTheFreeLink) {
    CSlotPool pool(1, 1, 3);
    EXPECT_GE(pool.GetSlotSize(), sizeof(void*));
    EXPECT_EQ(pool.GetSlotSize() % alignof(void*), 0u);
    void* a = pool.Take();
    void* b = pool.Take();
    pool.Give(a);
    pool.Give(b);
    EXPECT_EQ(pool.Take(), b);
    EXPECT_EQ(pool.Take(), a);
}

}  // namespace
