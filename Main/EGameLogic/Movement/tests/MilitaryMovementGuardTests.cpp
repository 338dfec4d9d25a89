// A unit that a battalion guards: while it takes a step, the guarding
// leader's soldiers are out of the occupation grid, so that they never
// block the unit they guard; afterwards they are back.

#include <gtest/gtest.h>

#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"

namespace SettlerTest {
namespace {

class MilitaryMovementGuard : public CSettlerWorld {
protected:
    CMilitaryMovementBehavior* AddMovement(CEntity& unit) {
        auto* movement = new CMilitaryMovementBehavior();
        unit.AddBehavior(movement);
        m_MovementProps.Speed = 300.0f;
        m_MovementProps.RotationSpeed = 6.2831853f;
        movement->InitFromProperties(&m_MovementProps);
        return movement;
    }

    CMilitaryMovementBehaviorProps m_MovementProps;
};

TEST_F(MilitaryMovementGuard, TheGuardingLeadersSoldiersLeaveTheGridWhileTheGuardedUnitSteps) {
    CMilitaryLeader* leader = Battalion(3, 1, C2DVector(6000, 6000));
    auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(leader->GetSoldierID(0)));
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(soldier->IsInOccupationGrid());
    // The unit stands on the soldier's square and walks straight on.
    CSettler* unit = Worker(soldier->Position);
    CMilitaryMovementBehavior* movement = AddMovement(*unit);
    ASSERT_EQ(unit->GetBehavior<CMilitaryMovementBehavior>(), movement);
    unit->StartMovement(C2DVector(6700, 6000), 1);
    EXPECT_EQ(movement->MoveStraight(1000), 1000);
    // Unguarded, the standing soldier takes the unit's own square.
    EXPECT_TRUE(movement->CollisionAvoidanceMayBeActivated);
    EXPECT_FLOAT_EQ(unit->Position.X, 6130.0f);

    leader->AttachEntity(ATTACHMENT_LEADER_GUARDTARGET, unit->GetID(), 0, 0);
    unit->SetPositionKeepTarget(soldier->Position);
    movement->MoveStraight(1000);
    EXPECT_FALSE(movement->CollisionAvoidanceMayBeActivated);
    EXPECT_EQ(leader->GridReferenceCount, 1);
    EXPECT_TRUE(soldier->IsInOccupationGrid());
    EXPECT_TRUE(unit->IsInOccupationGrid());
}

}  // namespace
}  // namespace SettlerTest
