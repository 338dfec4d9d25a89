// The effect options: 23 names, switching, toggling and the change counter.

#include <gtest/gtest.h>

#include <string>

#include "TwRwExt/Effects/EffectOptions.h"

namespace {

// Drives a fresh CEffectOptions in each test and compares its answers with m_Mask and
// m_ChangeCounter. Names get the ids 1 to 23 in the order they are first asked for, the id is the
// bit number in the mask, and 0 means no id. The counter moves when the mask changes.
TEST(EffectOptions, TwentyThreeNamesGetIdsAndTheTwentyFourthIsIgnored) {
    TwRw::CEffectOptions options;
    for (uint32_t i = 1; i <= 23; ++i) EXPECT_EQ(options.GetOptionID(("Option" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(options.GetOptionID("Option7"), 7u);
    EXPECT_EQ(options.GetOptionID("Option24"), 0u);
    const uint32_t counter = options.m_ChangeCounter;
    EXPECT_EQ(options.SetOption("Option24", 1), 0);
    EXPECT_EQ(options.m_Mask, 0u);
    EXPECT_EQ(options.m_ChangeCounter, counter);
    EXPECT_FALSE(options.IsOptionSet("Option24"));
    EXPECT_EQ(options.GetOptionID(""), 0u);
    EXPECT_EQ(options.GetOptionID(nullptr), 0u);
}

TEST(EffectOptions, SwitchingTogglingAndTheCounter) {
    TwRw::CEffectOptions options;
    EXPECT_EQ(options.m_ChangeCounter, 1u);
    EXPECT_FALSE(options.IsOptionSet("Unknown"));
    // On: the new mask; on again: no change.
    EXPECT_EQ(options.SetOption("A", 5), 1 << 1);
    EXPECT_EQ(options.m_ChangeCounter, 2u);
    EXPECT_EQ(options.SetOption("A", 1), 1 << 1);
    EXPECT_EQ(options.m_ChangeCounter, 2u);
    EXPECT_TRUE(options.IsOptionSet("a"));
    // Toggle twice: back where it was, counted twice.
    EXPECT_EQ(options.SetOption("B", -1), (1 << 1) | (1 << 2));
    // Switching off answers 0 and not the remaining mask: the bit of A is still set, so m_Mask is
    // 2. The two toggles take the counter from 2 to 4.
    EXPECT_EQ(options.SetOption("B", -1), 0);
    EXPECT_FALSE(options.IsOptionSet("B"));
    EXPECT_EQ(options.m_Mask, 1u << 1);
    EXPECT_EQ(options.m_ChangeCounter, 4u);
    // Off answers 0.
    EXPECT_EQ(options.SetOption("A", 0), 0);
    EXPECT_EQ(options.m_Mask, 0u);
    EXPECT_EQ(options.m_ChangeCounter, 5u);
    EXPECT_EQ(options.SetOption("A", 0), 0);
    EXPECT_EQ(options.m_ChangeCounter, 5u);
}

}  // namespace
