#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "EGameLogic/Entities/EntitySlotIndex.h"

namespace {

using EGL::CEntitySlotIndex;
using TIdList = std::vector<uint32_t>;

// What the index must answer: a walk over the list.
size_t WalkFind(const TIdList& list, uint32_t id) {
    const auto found = std::find(list.begin(), list.end(), id);
    return found != list.end() ? static_cast<size_t>(found - list.begin()) : CEntitySlotIndex::kNotFound;
}

void WalkInsert(TIdList& list, uint32_t id) {
    if (WalkFind(list, id) == CEntitySlotIndex::kNotFound) list.push_back(id);
}

void WalkErase(TIdList& list, uint32_t id) {
    const size_t at = WalkFind(list, id);
    if (at == CEntitySlotIndex::kNotFound) return;
    list[at] = list.back();
    list.pop_back();
}

// Thousands of inserts and removals in mixed order over three lists, with
// identifiers that share a slot (a stale one beside the slot's current
// entity), identifiers listed under two keys, repeats and removals of what
// is not listed: every list keeps the order a walk would give it, and every
// look-up answers as the walk does.
TEST(EntitySlotIndex, MixedInsertsAndRemovalsKeepTheOrderOfAWalk) {
    struct SCase {
        uint32_t Slots;     // distinct slots the identifiers use
        uint32_t Counters;  // reuse counters per slot
    };
    for (const SCase& c : {SCase{1500, 1}, SCase{300, 3}, SCase{40, 4}}) {
        SCOPED_TRACE(c.Slots);
        std::mt19937 random(c.Slots);
        std::uniform_int_distribution<uint32_t> slotOf(1, c.Slots);
        std::uniform_int_distribution<uint32_t> counterOf(1, c.Counters);
        std::uniform_int_distribution<uint32_t> keyOf(0, 2);
        std::uniform_int_distribution<uint32_t> action(0, 9);
        CEntitySlotIndex index;
        std::map<uint32_t, TIdList> lists;
        std::map<uint32_t, TIdList> walked;
        size_t longest = 0;
        for (int step = 0; step < 8000; ++step) {
            // Mostly inserts at first, mostly removals later.
            const uint32_t id = slotOf(random) | counterOf(random) << 16;
            const uint32_t key = keyOf(random);
            const bool insert = action(random) < (step < 4000 ? 7u : 3u);
            if (insert) {
                const bool added = index.Insert(key, lists[key], id);
                EXPECT_EQ(added, WalkFind(walked[key], id) == CEntitySlotIndex::kNotFound);
                WalkInsert(walked[key], id);
            } else {
                const bool erased = index.Erase(key, lists[key], id);
                EXPECT_EQ(erased, WalkFind(walked[key], id) != CEntitySlotIndex::kNotFound);
                WalkErase(walked[key], id);
            }
            if (step % 64 == 0) ASSERT_EQ(lists[key], walked[key]) << "step " << step;
            const uint32_t probe = slotOf(random) | counterOf(random) << 16;
            ASSERT_EQ(index.Find(key, lists[key], probe), WalkFind(walked[key], probe)) << "step " << step;
            longest = std::max(longest, lists[key].size());
        }
        EXPECT_EQ(lists, walked);
        EXPECT_GT(longest, c.Slots / 4);  // the lists grew long enough to matter
        // Emptying every list in random order leaves nothing behind.
        for (auto& [key, list] : walked) {
            TIdList order = list;
            std::shuffle(order.begin(), order.end(), random);
            for (size_t i = 0; i < order.size(); ++i) {
                EXPECT_TRUE(index.Erase(key, lists[key], order[i]));
                WalkErase(list, order[i]);
                if (i % 64 == 0) ASSERT_EQ(lists[key], list);
            }
            EXPECT_TRUE(lists[key].empty());
        }
    }
}

}  // namespace
