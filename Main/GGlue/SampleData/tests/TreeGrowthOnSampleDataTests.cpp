// The sample's short-lived trees on the running logic: the growing oak
// (two seconds) scales up from nothing and goes, also across a save and
// load; the falling oak stands at full size for three seconds and goes; a
// growing time of nothing ends the tree at its first turn.

#include <gtest/gtest.h>

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Resources/TreeGrowBehavior.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CTreeGrowBehavior;

class TreeGrowthTest : public CSampleLogicWorld {
protected:
    static CTreeGrowBehavior* Grow(uint32_t id) {
        return BehaviorOf<CTreeGrowBehavior>(id);
    }
};

TEST_F(TreeGrowthTest, AGrowingOakReachesHalfSizeInTenTurnsAndGoesAtTheTwentieth) {
    const uint32_t id = Make("T_GrowingOak", 3000.0f, 3000.0f);
    ASSERT_NE(id, 0u);
    ASSERT_NE(Grow(id), nullptr);
    EXPECT_EQ(Grow(id)->StartTurn, static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_EQ(Entity(id)->Scale, 0.0f);
    Turns(5);
    EXPECT_FLOAT_EQ(Entity(id)->Scale, 0.25f);
    Reload();
    Turns(5);
    ASSERT_NE(Entity(id), nullptr);
    EXPECT_FLOAT_EQ(Entity(id)->Scale, 0.5f);
    EXPECT_EQ(Entity(id)->HeightOffset, 0.0f);
    Turns(9);
    ASSERT_NE(Entity(id), nullptr);
    EXPECT_FLOAT_EQ(Entity(id)->Scale, 0.95f);
    Turns(1);
    EXPECT_EQ(Entity(id), nullptr);
}

TEST_F(TreeGrowthTest, AFallingOakStandsAtFullSizeForThreeSeconds) {
    Turns(7);
    const uint32_t id = Make("T_FallingOak", 3000.0f, 3000.0f);
    ASSERT_NE(id, 0u);
    const int32_t start = Grow(id)->StartTurn;
    Turns(29);
    ASSERT_NE(Entity(id), nullptr);
    EXPECT_EQ(Entity(id)->Scale, 1.0f);
    // The display takes the time the fall began from the height.
    EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, static_cast<float>(start) * 0.1f);
    Turns(1);
    EXPECT_EQ(Entity(id), nullptr);
}

TEST_F(TreeGrowthTest, AGrowingTimeOfNothingEndsTheTreeAtItsFirstTurn) {
    const uint32_t id = Make("T_GrowingOak", 3000.0f, 3000.0f);
    ASSERT_NE(id, 0u);
    auto* props = dynamic_cast<EGL::CTreeGrowBehaviorProps*>(Grow(id)->GetProps());
    ASSERT_NE(props, nullptr);
    // The type data is shared by the tests of the program: put it back.
    struct SRestore {
        EGL::CTreeGrowBehaviorProps* Props;
        float Time;
        ~SRestore() { Props->TimeSeconds = Time; }
    } restore{props, props->TimeSeconds};
    props->TimeSeconds = 0.0f;
    Turns(1);
    EXPECT_EQ(Entity(id), nullptr);
}

}  // namespace
}  // namespace GGlue::SampleData
