// The military movement of soldiers, big units and knights: which squares
// each takes for taken, the fine path each plans with, and the knight's
// moves that never end as blocked.

#include <gtest/gtest.h>

#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MilitaryUnitMovements.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "TwLib/Core/ClassFactory.h"

namespace SettlerTest {
namespace {

// Lies past the last settler type, so that it does not share a number with one of them.
constexpr uint32_t kTypeBig = TypeLastSettlerType + 20;

class MilitaryUnitMovements : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        // The block size of 3 is what makes this type a big unit for the tests; a worker is
        // smaller.
        AddType<CSettlerProps>(kTypeBig, "U_TestSiegeEngine",
                               "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>100</MaxHealth>"
                               "<BlockSize>3</BlockSize>");
        m_MovementProps.Speed = 300.0f;
        // A full circle in radians, so a unit can face any direction within one turn.
        m_MovementProps.RotationSpeed = 6.2831853f;
    }
    template <class T>
    T* AddMovement(CEntity& unit) {
        auto* movement = new T();
        // The behavior joins its unit first and gets its props after that. The fine path is made
        // when the props are given, so GetFinePath has nothing to return before.
        unit.AddBehavior(movement);
        movement->InitFromProperties(&m_MovementProps);
        return movement;
    }
    CMilitarySoldier* SoldierOf(CMilitaryLeader& leader, int32_t index) {
        // Gives null when the leader has no such soldier or the id belongs to something else, so
        // callers check it.
        return dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(leader.GetSoldierID(index)));
    }
    // Whether a unit counts as standing depends on its state, not on its place alone, so both are
    // set together.
    static void Stand(CMovingEntity& unit, C2DVector at) {
        unit.SetPosition(at);
        unit.MovingEntityFlags = CMovingEntity::StateReached;
    }

    CMilitaryMovementBehaviorProps m_MovementProps;
};

TEST_F(MilitaryUnitMovements, EachKindPlansWithItsOwnPathAndIsMadeByTheFactory) {
    CSettler* unit = Worker(C2DVector(3000, 3000));
    // All three movements are added to the same unit, as each is only asked for the path it made.
    EXPECT_EQ(AddMovement<CMilitarySoldierMovementBehavior>(*unit)->GetFinePath()->GetClassIdentifier(),
              CSoldierPath::kClassId);
    EXPECT_EQ(AddMovement<CMilitaryBigUnitMovementBehavior>(*unit)->GetFinePath()->GetClassIdentifier(),
              CMilitaryBigUnitPath::kClassId);
    // A knight has no path class of its own: it uses the plain unit path, with avoiding switched
    // on from the start.
    CMilitaryUnitPath* knight = AddMovement<CHeroMovementBehavior>(*unit)->GetFinePath();
    EXPECT_EQ(knight->GetClassIdentifier(), CMilitaryUnitPath::kClassId);
    EXPECT_TRUE(knight->AvoidingCollisions);
    for (uint32_t id : {CMilitarySoldierMovementBehavior::kClassId, CMilitaryBigUnitMovementBehavior::kClassId,
                        CHeroMovementBehavior::kClassId}) {
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(id));
        EXPECT_NE(dynamic_cast<CMilitaryMovementBehavior*>(made.get()), nullptr) << std::hex << id;
    }
}

TEST_F(MilitaryUnitMovements, ASoldierTakesASquareOfItsOwnBattalionForTakenButNotOneWithStrangers) {
    CMilitaryLeader* own = Battalion(3, 2, C2DVector(6000, 6000));
    CMilitaryLeader* other = Battalion(3, 1, C2DVector(8000, 8000));
    CMilitarySoldier* soldier = SoldierOf(*own, 0);
    CMilitarySoldier* comrade = SoldierOf(*own, 1);
    CMilitarySoldier* stranger = SoldierOf(*other, 0);
    ASSERT_TRUE(soldier != nullptr && comrade != nullptr && stranger != nullptr);
    // Every unit starts out standing at its own place, so that later results change only through
    // the moves and states set below.
    for (CMovingEntity* unit : {static_cast<CMovingEntity*>(own), static_cast<CMovingEntity*>(other),
                                static_cast<CMovingEntity*>(soldier), static_cast<CMovingEntity*>(comrade),
                                static_cast<CMovingEntity*>(stranger)}) {
        Stand(*unit, unit->Position);
    }
    auto* movement = AddMovement<CMilitarySoldierMovementBehavior>(*soldier);
    const C2DVector square(4000, 4000);

    EXPECT_FALSE(movement->IsSquareTaken(*soldier, square)) << "empty";
    // From here the units gather on one square and stay there, so each check builds on the ones
    // before. A standing comrade makes the square taken and another battalion's leader changes
    // nothing, but a standing stranger makes it not taken.
    Stand(*comrade, square);
    EXPECT_TRUE(movement->IsSquareTaken(*soldier, square)) << "a standing comrade";
    Stand(*other, square);
    EXPECT_TRUE(movement->IsSquareTaken(*soldier, square)) << "a comrade and a leader";
    Stand(*stranger, square);
    EXPECT_FALSE(movement->IsSquareTaken(*soldier, square)) << "a standing soldier of another battalion";
    // Only the state changes, not the place: a stranger who walks no longer counts, so the comrade
    // decides again.
    stranger->MovingEntityFlags = CMovingEntity::StateMoving;
    EXPECT_TRUE(movement->IsSquareTaken(*soldier, square)) << "that soldier walks";
    CSettler* settler = Worker(square);
    EXPECT_FALSE(movement->IsSquareTaken(*soldier, square)) << "a settler stands there too";

    // A battalion guarding someone never finds a square taken.
    Stand(*stranger, C2DVector(9000, 9000));
    settler->SetPosition(C2DVector(9500, 9500));
    // With the stranger and the settler gone the square is taken again. This must hold first, so
    // that the change below can only come from the guard target.
    ASSERT_TRUE(movement->IsSquareTaken(*soldier, square));
    own->AttachEntity(ATTACHMENT_LEADER_GUARDTARGET, settler->GetID(), 0, 0);
    EXPECT_FALSE(movement->IsSquareTaken(*soldier, square));
}

TEST_F(MilitaryUnitMovements, OnlyAUnitOfItsOwnSizeWithinItsSizeStandsInABigUnitsWay) {
    auto* big = Make<CSettler>(kTypeBig, C2DVector(3000, 3000));
    // The checks below rest on this size; they would mean little if the type's properties had not
    // reached the unit.
    ASSERT_EQ(big->GetBlockSize(), 3);
    auto* movement = AddMovement<CMilitaryBigUnitMovementBehavior>(*big);
    // A leader without soldiers, so that nothing but the leader itself and the worker one square
    // off is near the tested place.
    CMilitaryLeader* leader = Battalion(3, 0, C2DVector(5000, 5000));
    Stand(*leader, C2DVector(5000, 5000));
    Worker(C2DVector(5100, 5000));
    EXPECT_FALSE(movement->IsSquareTaken(*big, C2DVector(5000, 5000))) << "a leader and a small unit";
    auto* other = Make<CSettler>(kTypeBig, C2DVector(5300, 5000));
    // The other big unit stands at 5300, 300 units or three squares from 5000. That equals the
    // size of 3, so the limit itself still counts.
    Stand(*other, other->Position);
    EXPECT_TRUE(movement->IsSquareTaken(*big, C2DVector(5000, 5000))) << "a big unit three squares off";
    // From 4600 to 5300 it is 700 units, well beyond the size of 3.
    EXPECT_FALSE(movement->IsSquareTaken(*big, C2DVector(4600, 5000))) << "seven squares off";
}

TEST_F(MilitaryUnitMovements, AKnightWalksAroundStandingUnitsAndIsNeverBlocked) {
    CSettler* knight = Worker(C2DVector(3000, 3000));
    auto* movement = AddMovement<CHeroMovementBehavior>(*knight);
    EXPECT_TRUE(movement->UsesFormationPath());
    // Any formation id but zero would do here; it is set back to zero so that the walk below
    // starts without a formation.
    knight->MetaFormationID = 4;
    EXPECT_FALSE(movement->UsesFormationPath());
    knight->MetaFormationID = 0;

    // Units stand on every square of the way.
    for (int32_t x = 31; x <= 36; ++x) Stand(*Worker(C2DVector(100.0f * x, 3000)), C2DVector(100.0f * x, 3000));
    // A knight's path starts with avoiding on. It is switched off to show that OnWayBlocked turns
    // it on again.
    movement->GetFinePath()->AvoidingCollisions = false;
    EXPECT_TRUE(movement->IsSquareTaken(*knight, C2DVector(3100, 3000)));
    // False means that the walk goes on. The blocked way is answered by switching the path to
    // avoiding, after which the same square no longer counts as taken.
    EXPECT_FALSE(movement->OnWayBlocked(*knight));
    EXPECT_TRUE(movement->GetFinePath()->AvoidingCollisions);
    EXPECT_FALSE(movement->IsSquareTaken(*knight, C2DVector(3100, 3000))) << "while avoiding";
    // Asked again with avoiding already on, it still does not give up.
    EXPECT_FALSE(movement->OnWayBlocked(*knight));

    // The target square is itself occupied by the last of the six units, so even the end of the
    // way is not free.
    knight->StartMovement(C2DVector(3600, 3000), 1);
    for (int32_t turn = 0; turn < 10; ++turn) {
        movement->MoveStraight(1000);
        // Checked after each turn, so that a walk broken off on the way is noticed at the turn
        // where it happens.
        EXPECT_NE(knight->GetMovementState(), CMovingEntity::StateBrokenOff) << turn;
    }
}

}  // namespace
}  // namespace SettlerTest
