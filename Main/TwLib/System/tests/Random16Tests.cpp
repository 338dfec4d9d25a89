/*
 * Checks the 16-bit generator against its recurrence: the seed becomes seed * 1812433253 + 1
 * modulo 2^32, and the draw is the upper half of the new seed. The float test works backwards from
 * a wanted draw to the seed that gives it.
 */
#include "TwLib/System/Random16.h"

#include <gtest/gtest.h>

namespace {

TEST(Random16, FirstDrawFromTheInitialSeed) {
    Tw::CRandom16 random;
    EXPECT_EQ(random.Seed, 1000u);
    // The remainder of 64880 by 10 is 0; scaling the draw into the range would give 9.
    EXPECT_EQ(random.Random(10), 0u);  // 0xFD70 = 64880
    EXPECT_EQ(random.Seed, 0xFD70B289u);
    Tw::CRandom16 second;
    EXPECT_EQ(second.Step(), 0xFD70u);
}

TEST(Random16, SequenceWrapsIn32Bits) {
    Tw::CRandom16 random;
    uint32_t seed = 1000;
    for (int i = 0; i < 1000; ++i) {
        seed = static_cast<uint32_t>((static_cast<uint64_t>(seed) * 1812433253u + 1u) & 0xFFFFFFFFu);
        ASSERT_EQ(random.Random(65536), seed >> 16) << i;
    }
}

TEST(Random16, ZeroRangeStepsAndAnswersZero) {
    Tw::CRandom16 random;
    EXPECT_EQ(random.Random(0), 0u);
    EXPECT_EQ(random.Seed, 0xFD70B289u);
}

TEST(Random16, FloatDrawEndsAndMiddle) {
    struct Case {
        uint32_t seedGivingValue;  // a seed whose next step yields the wanted value
        float a, b, expected;
    };
    // Find seeds for v = 0 and v = 65535 by inverting the step.
    auto seedFor = [](uint32_t nextSeed) {
        // inverse of 1812433253 modulo 2^32
        uint32_t inverse = 1;
        // Each round doubles the number of correct low bits, from 1 to 32 in five rounds; this
        // needs an odd multiplier.
        for (int i = 0; i < 5; ++i) inverse *= 2u - 1812433253u * inverse;
        return (nextSeed - 1u) * inverse;
    };
    // 0x80000000 draws 32768, and -1 + 2 * 32768 / 65535 is 1 / 65535.
    const Case cases[] = {
        {seedFor(0x00000000u), 2.0f, 5.0f, 2.0f},
        {seedFor(0xFFFF0000u), 2.0f, 5.0f, 5.0f},
        {seedFor(0x80000000u), -1.0f, 1.0f, 1.0f / 65535.0f},
    };
    for (const Case& c : cases) {
        Tw::CRandom16 random;
        random.Seed = c.seedGivingValue;
        const float r = random.RandomFloat(c.a, c.b);
        EXPECT_NEAR(r, c.expected, 1e-6f);
        EXPECT_GE(r, c.a);
    }
    Tw::CRandom16 random;
    random.Seed = seedFor(0xFFFF0000u);
    EXPECT_NEAR(random.RandomFloat(0.0f, 100.0f), 100.0f, 1e-4f);
}

}  // namespace
