/*
 * Checks what makes a thief differ from other settlers: the model each player sees, who detects
 * it, its sector kind and its stored form. Detection is asked of the thief behavior, here a fake
 * whose player list the tests set, and that answer decides the model and, with the visibility
 * flag, whether a player sees the thief at all.
 */
#include <gtest/gtest.h>

#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"

namespace SettlerTest {
namespace {

class ThiefTest : public CSettlerWorld {};

TEST_F(ThiefTest, ModelDependsOnThePlayerAndOnDetection) {
    auto* thief = Make<CThief>(TypeThief, C2DVector(5000, 5000), 2);
    ASSERT_NE(thief, nullptr);
    auto* detection = new CThiefBehaviorFake();
    thief->AddBehavior(detection);
    EXPECT_TRUE(thief->HasPlayerDependentModel());
    EXPECT_EQ(thief->GetModelForPlayer(2), 71u);  // DetectedModel for its own player
    EXPECT_EQ(thief->GetModelForPlayer(3), 72u);  // HiddenModel for others
    EXPECT_FALSE(thief->IsDetectedBy(3));
    // The answer is not kept: changing the list changes detection and model at the next question.
    detection->DetectedBy = {3};
    EXPECT_TRUE(thief->IsDetectedBy(3));
    EXPECT_EQ(thief->GetModelForPlayer(3), 71u);
    EXPECT_EQ(thief->GetModelForPlayer(4), 72u);

    // Visible to all with flag 0x80000, though the model stays hidden.
    thief->EntityFlags &= ~CThief::kFlagVisibleToAll;
    EXPECT_FALSE(thief->IsVisibleToPlayer(4));
    // With the flag cleared, player 3 still sees the thief through detection, while player 4 does
    // not.
    EXPECT_TRUE(thief->IsVisibleToPlayer(3));
    thief->EntityFlags |= CThief::kFlagVisibleToAll;
    EXPECT_TRUE(thief->IsVisibleToPlayer(4));
    EXPECT_EQ(thief->GetModelForPlayer(4), 72u);
}

TEST_F(ThiefTest, WithoutAThiefBehaviorNobodyDetectsItWhateverTheFlags) {
    auto* thief = Make<CThief>(TypeThief, C2DVector(5000, 5000), 2);
    // The same flag makes the worker below detected by player 5; on the thief it has no effect.
    thief->EntityFlags |= CEntity::kFlagAttackable;
    thief->EntityFlags &= ~CThief::kFlagVisibleToAll;
    for (int32_t player : {1, 3, 8}) {
        EXPECT_FALSE(thief->IsDetectedBy(player)) << player;
        EXPECT_FALSE(thief->IsVisibleToPlayer(player)) << player;
    }
    // Other entities answer from their flags for every player.
    CSettler* worker = Worker();
    worker->EntityFlags |= CEntity::kFlagAttackable;
    EXPECT_TRUE(worker->IsDetectedBy(5));
    EXPECT_FALSE(worker->HasPlayerDependentModel());
}

TEST_F(ThiefTest, WalksInTheSectorKindOfItsType) {
    auto* thief = Make<CThief>(TypeThief, C2DVector(5000, 5000), 2);
    // Set to the civil kind to show that the thief's own answer does not come from this member.
    thief->PlayerSectorType = PlayerSectorTypeCivil;
    EXPECT_EQ(thief->GetPlayerSectorType(), static_cast<int32_t>(PlayerSectorTypeThief));
    // Spawned as a settler.
    EXPECT_EQ(m_Calls.Count("GameCallback_SettlerSpawned(2," + std::to_string(thief->GetID()) + ")"), 1);
    // Stored with the settler's members only.
    auto* copy = dynamic_cast<CThief*>(NewEntityOfClass(CThief::kClassId));
    ASSERT_NE(copy, nullptr);
    thief->PathingPossibleTurns = 3;
    Read(*copy, Write(*thief));
    EXPECT_EQ(copy->PathingPossibleTurns, 3);
    delete copy;
}

}  // namespace
}  // namespace SettlerTest
