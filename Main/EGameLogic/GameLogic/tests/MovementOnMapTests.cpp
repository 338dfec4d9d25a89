// The movement behaviors on a running logic's new map: settlers walk along
// their paths to their targets over turns, around walls, fail for targets
// they cannot reach, turn within their rotation speed and take the
// settlers' road speeds.

#include <cmath>
#include <memory>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/tests/UnitsOnMapTestSupport.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Settlers/Settler.h"

namespace MapTest {
namespace {

using EGL::C2DVector;

class CMovementOnMap : public CSettlersOnMapTest {
protected:
    static EGL::CSettlerMovement* MovementOf(EGL::CEntity* entity) {
        return entity->GetBehavior<EGL::CSettlerMovement>();
    }

    // Runs turns until the settler stops moving; answers its positions.
    std::vector<C2DVector> RunUntilStopped(EGL::CSettler* settler, int32_t maxTurns) {
        std::vector<C2DVector> positions{settler->Position};
        for (int32_t turn = 0; turn < maxTurns && settler->IsMoving(); ++turn) {
            m_Logic->ExecuteTurn();
            positions.push_back(settler->Position);
        }
        return positions;
    }
};

TEST_F(CMovementOnMap, ASettlerWalksAlongItsPathToTheTargetOverTurns) {
    EGL::CSettler* settler = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(settler, nullptr);
    ASSERT_NE(MovementOf(settler), nullptr);
    const C2DVector target(4500, 2600);
    WalkTo(settler, target);
    ASSERT_TRUE(settler->IsMoving());
    const std::vector<C2DVector> positions = RunUntilStopped(settler, 400);

    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(settler->Position, target);
    // No turn goes further than a turn's walk, and the walk takes at least
    // as many turns as the straight line needs.
    const float perTurn = kSettlerSpeed * 0.1f;
    for (size_t i = 1; i < positions.size(); ++i) {
        EXPECT_LE(positions[i - 1].GetDistance(positions[i]), perTurn + 0.01f) << i;
    }
    EXPECT_GE(static_cast<float>(positions.size() - 1), C2DVector(1000, 1000).GetDistance(target) / perTurn);
    // It walks on: every turn but the turning ones ends nearer the target.
    int32_t nearer = 0;
    for (size_t i = 1; i < positions.size(); ++i) nearer += positions[i].GetDistance(target) < positions[i - 1].GetDistance(target);
    EXPECT_GE(nearer, static_cast<int32_t>(positions.size()) * 3 / 4);
}

TEST_F(CMovementOnMap, ASettlerWalksAroundAWallAndNeverStandsInIt) {
    WallAcrossColumn30();
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(settler, nullptr);
    const C2DVector target(4000, 2000);
    WalkTo(settler, target);
    const std::vector<C2DVector> positions = RunUntilStopped(settler, 1500);

    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(settler->Position, target);
    EXPECT_GT(NorthmostOffBlockedGround(positions), 5000.0f);
}

TEST_F(CMovementOnMap, ATargetInAClosedRoomEndsTheMoveAsFailed) {
    ClosedRoom();
    EGL::CSettler* settler = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(settler, nullptr);
    WalkTo(settler, C2DVector(4500, 4500));
    RunUntilStopped(settler, 20);
    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateFailed);
    EXPECT_FALSE(settler->IsRemoved());
    EXPECT_EQ(settler->TargetPos, settler->Position);
}

TEST_F(CMovementOnMap, AWalkGoesOnAfterASaveIsLoaded) {
    // A loaded map of the fixture (player 1 owns the west half).
    Destroy();
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    EGL::CSettler* settler = NewUnit(C2DVector(500, 500));
    ASSERT_NE(settler, nullptr);
    const uint32_t id = settler->GetID();
    const C2DVector target(2500, 3000);
    WalkTo(settler, target);
    for (int32_t turn = 0; turn < 20; ++turn) m_Logic->ExecuteTurn();
    ASSERT_TRUE(settler->IsMoving());
    const C2DVector halfway = settler->Position;
    CRecordingSink sink;
    ASSERT_TRUE(SaveToMemory(sink, false));
    Destroy();

    MountSampleData();
    Create();
    ServeSavedState(sink);
    ASSERT_TRUE(m_Logic->Load("ignored", false));
    auto* loaded = dynamic_cast<EGL::CSettler*>(EGL::GetEntityManager()->LookupEntityByID(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Position, halfway);
    ASSERT_NE(MovementOf(loaded), nullptr);
    EXPECT_FALSE(MovementOf(loaded)->CoarseWPs.empty());
    RunUntilStopped(loaded, 400);
    EXPECT_EQ(loaded->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(loaded->Position, target);
    Destroy();
    Tw::SetLogicFileSystems(nullptr, nullptr);
}

TEST_F(CMovementOnMap, ASettlerOnBlockedGroundWalksOffItFirst) {
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(settler, nullptr);
    for (int32_t y = 19; y <= 21; ++y) {
        for (int32_t x = 19; x <= 21; ++x) Block(x, y);
    }
    ASSERT_TRUE(Ground().IsPositionBlocked(settler->Position));
    const C2DVector target(3000, 2000);
    WalkTo(settler, target);
    RunUntilStopped(settler, 400);
    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(settler->Position, target);
}

TEST_F(CMovementOnMap, OnlyLongerFinePathsGetSplineEnds) {
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = MovementOf(settler);
    // A redirect while standing changes nothing.
    EGL::CEventPosition redirect(0x20005, C2DVector(3000, 3000));
    settler->HandleEvent(redirect);
    EXPECT_EQ(settler->TargetPos, C2DVector(2000, 2000));

    struct SCase {
        C2DVector target;
        bool spline;
    };
    const SCase cases[] = {{C2DVector(2250, 2000), false}, {C2DVector(4000, 2600), true}};
    for (const SCase& c : cases) {
        settler->SetPosition(C2DVector(2000, 2000));
        settler->Orientation = 0.0f;
        WalkTo(settler, c.target);
        movement->ExecuteTurn(0);
        movement->Move(100);
        ASSERT_FALSE(movement->FineWPs.empty());
        EXPECT_EQ(movement->StartSplineEndIndex > 0, c.spline) << c.target.X;
        EXPECT_EQ(movement->FineWPs.front(), C2DVector(2000, 2000));
        if (c.spline) {
            // The start spline's samples run from the first waypoint to its
            // end point, one more than a sample per 100 units of a quarter
            // circle over them.
            const C2DVector& p3 = movement->FineWPs[static_cast<size_t>(movement->StartSplineEndIndex - 1)];
            const float length = movement->FineWPs.front().GetDistance(p3) * 1.5707964f;
            EXPECT_EQ(movement->StartSplineEndIndex, static_cast<int32_t>(std::ceil(length / 100.0f)) + 1);
        }
        // The display's debug lists follow the flag.
        EGL::SSlotArgsMovingEntity args;
        movement->FillSlotArgs(args);
        EXPECT_TRUE(args.FineWaypoints.empty());
        movement->DbgPrintPaths = true;
        movement->FillSlotArgs(args);
        EXPECT_EQ(args.FineWaypoints, movement->FineWPs);
        EXPECT_FALSE(args.CoarseWaypoints.empty());
        movement->DbgPrintPaths = false;
    }
}

TEST_F(CMovementOnMap, AMoveToTheOwnPositionEndsAtOnceAsReached) {
    EGL::CSettler* settler = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(settler, nullptr);
    MovementOf(settler)->CommandMoveToPosition(C2DVector(1000, 1000));
    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(settler->TargetPos, C2DVector(1000, 1000));
}

TEST_F(CMovementOnMap, TurningComesBeforeWalkingAndTakesTheShorterWay) {
    // Facing east, sent west: the first turns only turn (0.5 radians each).
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = MovementOf(settler);
    EGL::CEventPosition straight(0x20004, C2DVector(200, 2000));
    settler->HandleEvent(straight);
    movement->ExecuteTurn(0);
    EXPECT_EQ(movement->Move(1000), 1000);
    EXPECT_EQ(settler->Position, C2DVector(2000, 2000));
    EXPECT_NEAR(settler->Orientation, 0.5f, 1e-5f);  // a tie turns the positive way

    struct SCase {
        float from;
        float to;
        float after;
        bool done;
    };
    const SCase cases[] = {
        {0.0f, 0.3f, 0.3f, true},     // within one turn's rotation
        {0.0f, 6.0f, 6.0f, true},     // the short way is negative
        {1.0f, 2.2f, 1.5f, false},    // more than twice the rotation away
        {1.0f, 1.9f, 1.5f, true},     // within twice the rotation
        {0.0f, EGL::CEntity::kTwoPi / 2.0f, 0.5f, false},  // an exact tie turns the positive way
    };
    for (const SCase& c : cases) {
        settler->Orientation = c.from;
        EXPECT_EQ(movement->TurnTowards(c.to), c.done) << c.from << "->" << c.to;
        EXPECT_NEAR(settler->Orientation, c.after, 1e-5f) << c.from << "->" << c.to;
    }
    // An infinite rotation turns at once.
    m_Movement.InfiniteRotationSpeed = true;
    settler->Orientation = 0.0f;
    EXPECT_TRUE(movement->TurnTowards(3.0f));
    EXPECT_FLOAT_EQ(settler->Orientation, 3.0f);
}

TEST_F(CMovementOnMap, TheMoveBudgetCoversTheWayToTheTarget) {
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = MovementOf(settler);
    // A straight move of 15 units east: half a turn's walk.
    EGL::CEventPosition straight(0x20004, C2DVector(2015, 2000));
    settler->HandleEvent(straight);
    movement->ExecuteTurn(0);
    EXPECT_EQ(movement->Move(1000), 500);
    EXPECT_EQ(settler->Position, C2DVector(2015, 2000));
    EXPECT_EQ(settler->GetMovementState(), EGL::CMovingEntity::StateReached);
    // Exactly the budget: the whole of it is used.
    EGL::CEventPosition again(0x20004, C2DVector(2045, 2000));
    settler->HandleEvent(again);
    EXPECT_EQ(movement->Move(1000), 1000);
    EXPECT_EQ(settler->Position, C2DVector(2045, 2000));
}

TEST_F(CMovementOnMap, AFleeingSettlerRunsThroughItsMovement) {
    // What a settler asks of its movement when it flees: a distance, a
    // target and the rest of its turn.
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000), 0.0f);
    ASSERT_NE(settler, nullptr);
    EGL::ISettlerMovement* flee = MovementOf(settler);
    flee->CommandMoveToPosition(C2DVector(2600, 2000));
    ASSERT_TRUE(settler->IsMoving());
    MovementOf(settler)->ExecuteTurn(0);
    EXPECT_FLOAT_EQ(flee->GetFleeDistance(), kSettlerSpeed * 0.1f);
    flee->Run(1000);
    EXPECT_GT(settler->Position.X, 2000.0f);
    EXPECT_LE(settler->Position.GetDistance(C2DVector(2000, 2000)), kSettlerSpeed * 0.1f + 0.01f);
    for (int32_t turn = 0; turn < 40 && settler->IsMoving(); ++turn) flee->Run(1000);
    EXPECT_EQ(settler->Position, C2DVector(2600, 2000));
}

TEST_F(CMovementOnMap, SettlersAreFasterOnRoadsAndTheBonusFadesAfterLeavingThem) {
    m_Movement.SpeedFactorRoad = 1.5f;
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = MovementOf(settler);
    // The cart road factor starts at 1.0 and would count instead of the
    // props' road factor: the worker clears it.
    EGL::CEventValue<float, 1278362727> noCartFactor(0x1100F, 0.0f);
    settler->HandleEvent(noCartFactor);
    EPath::CGridManipulator road = Ground().GetPathfindingSystem().MakeManipulator(EPath::CellRoad);
    road.Set(20, 20);
    ASSERT_TRUE(Ground().HasRoadAt(20, 20, true));
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.5f);
    EXPECT_TRUE(movement->LastTurnOnRoad);
    // Near the road the bonus stays; far from it it halves each turn.
    settler->SetPosition(C2DVector(2100, 2100));
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.5f);
    settler->SetPosition(C2DVector(4000, 4000));
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.25f);
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.125f);
    EXPECT_FALSE(movement->LastTurnOnRoad);

    // A cart's speed ignores flight and alarm, not the road.
    EGL::CEventValue<float, 1278362727> cartSpeed(0x1100E, 200.0f);
    settler->HandleEvent(cartSpeed);
    movement->FleeSpeedModifier = 2.0f;
    movement->AlarmFactor = 3.0f;
    settler->SetPosition(C2DVector(2000, 2000));
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.5f);
    EXPECT_FLOAT_EQ(movement->GetBaseSpeed(), 200.0f);
    // Cart off drops the cart road factor to 0, not 1.
    EGL::CEventValue<bool, 703333479> cartOn(0x11010, true);
    settler->HandleEvent(cartOn);
    EXPECT_TRUE(movement->CartNotBackpackActive);
    EXPECT_FALSE(movement->SmoothPath);
    EXPECT_EQ(movement->SplineControlDistance, 300.0f);
    EXPECT_TRUE(movement->GetStraighten());
    Tw::CEvent cartOff(0x11011);
    settler->HandleEvent(cartOff);
    EXPECT_EQ(movement->CartRoadFactor, 0.0f);
    EXPECT_EQ(movement->CartSpeed, 0.0f);
    EXPECT_TRUE(movement->SmoothPath);
    EXPECT_EQ(movement->SplineControlDistance, 200.0f);
}

TEST_F(CMovementOnMap, ASettlerWithoutARoadFactorNeverLooksAtTheGround) {
    EGL::CSettler* settler = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(settler, nullptr);
    EGL::CSettlerMovement* movement = MovementOf(settler);
    EPath::CGridManipulator road = Ground().GetPathfindingSystem().MakeManipulator(EPath::CellRoad);
    road.Set(20, 20);
    movement->LastTurnRoadSpeedModifier = 1.5f;
    EXPECT_FLOAT_EQ(movement->GetSpeedModifier(), 1.25f);
    EXPECT_FALSE(movement->LastTurnOnRoad);
}

}  // namespace
}  // namespace MapTest
