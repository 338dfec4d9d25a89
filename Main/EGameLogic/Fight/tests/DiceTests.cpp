// The damage throw and its factors.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Fight/Damage.h"
#include "EGameLogic/Fight/Dice.h"

namespace {

// A generator of a known seed that records who drew.
struct SDraws {
    static Tw::CRandom16& Get(const char* caller) {
        Callers().push_back(caller);
        return Random();
    }
    static Tw::CRandom16& Random() {
        // A function static lives for the whole run, so SetUp has to put the seed and the list of
        // callers back before each test.
        static Tw::CRandom16 random;
        return random;
    }
    static std::vector<std::string>& Callers() {
        static std::vector<std::string> callers;
        return callers;
    }
};

class DiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous getter is kept for TearDown, so that other tests do not draw from this
        // generator.
        m_Previous = EGL::SetRandom16Getter(&SDraws::Get);
        SDraws::Random().Seed = 1234;
        SDraws::Callers().clear();
    }
    void TearDown() override { EGL::SetRandom16Getter(m_Previous); }
    // The next n draws of a generator of the same state.
    static std::vector<uint32_t> Next(uint32_t n) {
        // Works on a copy, so looking ahead does not advance the generator that Throw will use.
        Tw::CRandom16 copy = SDraws::Random();
        std::vector<uint32_t> draws;
        for (uint32_t i = 0; i < n; ++i) draws.push_back(copy.Step());
        return draws;
    }

    EGL::Random16Getter m_Previous = nullptr;
};

TEST_F(DiceTest, EachDieAddsOneToItsFacesOnTopOfTheStart) {
    EGL::CDice dice;
    dice.FaceCount = 8;
    dice.DiceCount = 3;
    // Taken before the throw, which steps the real generator through the same three draws.
    const std::vector<uint32_t> draws = Next(3);
    int32_t expected = 5;
    for (uint32_t r : draws) expected += static_cast<int32_t>(r % 8 + 1);
    EXPECT_EQ(dice.Throw(5), expected);
    // One draw per die; the default critical chance of 0 adds none.
    ASSERT_EQ(SDraws::Callers().size(), 3u);
    EXPECT_EQ(SDraws::Callers()[0], "int __thiscall EGL::CDice::Throw(const int) const");
    // Three dice of 8 faces lie between 3 x 1 and 3 x 8.
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t v = dice.Throw(0);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 24);
    }
}

TEST_F(DiceTest, NoDiceOrNoFacesThrowOnlyTheStartAndDrawNothing) {
    // Without the guard in Throw, 0 faces would divide by zero and -2 would become a huge unsigned
    // divisor.
    for (auto [faces, count] : {std::pair{0, 3}, std::pair{6, 0}, std::pair{-2, 2}}) {
        EGL::CDice dice;
        dice.FaceCount = faces;
        dice.DiceCount = count;
        EXPECT_EQ(dice.Throw(7), 7);
    }
    EXPECT_TRUE(SDraws::Callers().empty());
}

TEST_F(DiceTest, ACriticalHitIsDrawnOnlyWhenConfiguredAndAlwaysHitsAtHundredPercent) {
    EGL::CDice dice;
    // Without dice the only possible draw is the one for the critical hit.
    dice.DiceCount = 0;
    dice.CriticalHitDamage = 9;
    dice.CriticalHitChance = 0;  // no chance: nothing drawn
    EXPECT_EQ(dice.Throw(1), 1);
    EXPECT_TRUE(SDraws::Callers().empty());
    // 100 x 65536 / 100 = 65536 lies above every 16-bit draw, so each throw gives 1 + 9 = 10.
    dice.CriticalHitChance = 100;
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(dice.Throw(1), 10);
    EXPECT_EQ(SDraws::Callers().size(), 50u);
    // A chance compares the draw with chance x 65536 / 100.
    dice.CriticalHitChance = 30;
    for (int32_t i = 0; i < 50; ++i) {
        // Peeked before Throw consumes it. The bound is 1966080 / 100 = 19660 in whole numbers.
        const uint32_t r = Next(1)[0];
        EXPECT_EQ(dice.Throw(0), r < 30u * 65536u / 100u ? 9 : 0);
    }
    dice.CriticalHitDamage = 0;  // no damage: nothing drawn
    // The throws above have left their draws in the list, which would hide whether the next one
    // draws.
    SDraws::Callers().clear();
    EXPECT_EQ(dice.Throw(2), 2);
    EXPECT_TRUE(SDraws::Callers().empty());
}

TEST(HeightDamageFactor, GrowsWithTheShootersHeightWithinItsBounds) {
    EGL::CAttackMode mode;
    // The defaults hold it at 1.
    EXPECT_FLOAT_EQ(EGL::ComputeHeightDamageFactor(60.0f, mode), 1.0f);
    mode.HeightDamageModifierMin = 0.5f;
    mode.HeightDamageModifierMax = 1.2f;
    struct SRow {
        float dh, factor;
    };
    // The rows fit 1 + dh / 1200 held to 0.5..1.2: 60 gives 1.05, while 600 would give 1.5 and is
    // cut to 1.2.
    for (const SRow& row : {SRow{60.0f, 1.05f}, SRow{-60.0f, 0.95f}, SRow{0.0f, 1.0f}, SRow{600.0f, 1.2f},
                            SRow{-1200.0f, 0.5f}}) {
        SCOPED_TRACE(row.dh);
        EXPECT_FLOAT_EQ(EGL::ComputeHeightDamageFactor(row.dh, mode), row.factor);
    }
}

TEST_F(DiceTest, DamageScalesTheThrowByThePlayerTerritoryAndHeightFactors) {
    EGL::CAttackMode mode;
    mode.Damage.FaceCount = 1;  // every die throws 1
    mode.Damage.DiceCount = 10;
    mode.Damage.BaseValue = 10;  // roll 20
    struct SRow {
        bool modifiers;
        float player, bonus, height;
        int32_t damage;
    };
    // The roll of 20 is multiplied by the player factor, the height factor and 1 + bonus; 20 x
    // 0.99 = 19.8 is cut to 19. Without modifiers the player and height factors drop out but the
    // bonus still counts, so the last row gives 20 x 1.5 = 30.
    for (const SRow& row : {SRow{true, 1.0f, 0.0f, 1.0f, 20}, SRow{true, 1.5f, 0.0f, 1.0f, 30},
                            SRow{true, 1.0f, 1.0f, 1.0f, 40}, SRow{true, 1.0f, 0.0f, 1.05f, 21},
                            SRow{true, 1.0f, 0.0f, 0.99f, 19}, SRow{false, 3.0f, 0.0f, 2.0f, 20},
                            SRow{false, 3.0f, 0.5f, 2.0f, 30}}) {
        SCOPED_TRACE(row.damage);
        mode.ApplyDamageModifiers = row.modifiers;
        EXPECT_EQ(EGL::ComputeDamagePoints(mode, row.player, row.bonus, row.height), row.damage);
    }
    // Broken factors give a bounded result.
    EXPECT_EQ(EGL::ComputeDamagePoints(mode, 1.0f, 1e30f, 1.0f), 2147483520);
    // The last row left the modifiers off, and the height factor under test would then not enter
    // the result.
    mode.ApplyDamageModifiers = true;
    EXPECT_EQ(EGL::ComputeDamagePoints(mode, 1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
