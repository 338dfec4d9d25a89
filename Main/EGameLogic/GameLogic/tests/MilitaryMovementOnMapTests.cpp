// The military movement on a running logic's new map, driven the way the
// military commands drive it: a move event, then one budget event per
// turn.  Units walk their coarse and fine paths to the target, around walls
// and strictly inside their sector, straight moves ignore both, a standing
// unit in a corridor stops a move as blocked, and the turn, speed-factor
// and saved-game paths.

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/tests/UnitsOnMapTestSupport.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Settlers/Settler.h"

namespace MapTest {
namespace {

using EGL::C2DVector;
using EGL::CMovingEntity;

constexpr float kMilSpeed = 400.0f;  // 40 world units a turn
constexpr float kMilRotation = 6.2831853f;  // a full turn a second

class CMilitaryMovementOnMap : public CUnitsOnMapTest {
protected:
    void SetUp() override {
        CUnitsOnMapTest::SetUp();
        m_Movement.Class = EGL::CMilitaryMovementBehavior::kClassId;
        m_Movement.Speed = kMilSpeed;
        m_Movement.RotationSpeed = kMilRotation;
        m_Movement.StraightenPath = true;
        SetUpUnits(m_Movement);
    }

    // A corridor one square wide along row 20 from column 15 to 45.
    void Corridor() {
        for (int32_t x = 15; x <= 45; ++x) {
            Block(x, 19);
            Block(x, 21);
        }
    }

    static EGL::CMilitaryMovementBehavior* MovementOf(EGL::CEntity* entity) {
        return entity->GetBehavior<EGL::CMilitaryMovementBehavior>();
    }

    static void Command(EGL::CEntity* entity, const C2DVector& target) {
        EGL::CEventPosition move(0x20049, target);
        entity->HandleEvent(move);
    }

    static int32_t Budget(EGL::CEntity* entity, uint32_t eventId, int32_t thousandths = 1000) {
        EGL::CEventThousandthsGetInteger step(eventId, thousandths);
        entity->HandleEvent(step);
        return step.Integer;
    }

    // One budget event a turn until the unit stops moving; its positions.
    std::vector<C2DVector> Drive(EGL::CSettler* unit, int32_t maxTurns, uint32_t eventId = 0x2000C) {
        std::vector<C2DVector> positions{unit->Position};
        for (int32_t turn = 0; turn < maxTurns && unit->IsMoving(); ++turn) {
            Budget(unit, eventId);
            m_Logic->ExecuteTurn();
            positions.push_back(unit->Position);
        }
        return positions;
    }

    EGL::CMilitaryMovementBehaviorProps m_Movement;
};

TEST_F(CMilitaryMovementOnMap, AUnitWalksItsPathToTheTargetWithinItsSpeed) {
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    ASSERT_NE(movement, nullptr);
    ASSERT_NE(movement->GetFinePath(), nullptr);
    EXPECT_FLOAT_EQ(movement->LastSpeed, -1.0f);
    const C2DVector target(5200, 3100);
    Command(unit, target);
    ASSERT_TRUE(unit->IsMoving());
    const std::vector<C2DVector> positions = Drive(unit, 400);

    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, target);
    EXPECT_FLOAT_EQ(movement->CurrentSpeed, kMilSpeed);
    const float perTurn = kMilSpeed * 0.1f;
    for (size_t i = 1; i < positions.size(); ++i) {
        EXPECT_LE(positions[i - 1].GetDistance(positions[i]), perTurn + 0.01f) << i;
    }
    // Straight enough: no more than a fifth longer than the line.
    EXPECT_GE(static_cast<float>(positions.size() - 1), C2DVector(1000, 1000).GetDistance(target) / perTurn);
    EXPECT_LE(static_cast<float>(positions.size() - 1), 1.2f * C2DVector(1000, 1000).GetDistance(target) / perTurn + 3);
    // The unit stands in the occupation grid again after every call.
    EXPECT_TRUE(unit->IsInOccupationGrid());
}

TEST_F(CMilitaryMovementOnMap, AUnitWalksAroundAWallAndNeverEntersIt) {
    WallAcrossColumn30();
    EGL::CSettler* unit = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(unit, nullptr);
    const C2DVector target(4000, 2000);
    Command(unit, target);
    const std::vector<C2DVector> positions = Drive(unit, 1500);

    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, target);
    EXPECT_GT(NorthmostOffBlockedGround(positions), 5000.0f);
}

TEST_F(CMilitaryMovementOnMap, ATargetInAClosedRoomBecomesTheNearestReachableSquare) {
    ClosedRoom();
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(unit, nullptr);
    Command(unit, C2DVector(4500, 4500));
    const std::vector<C2DVector> positions = Drive(unit, 400);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->TargetPos, unit->Position);
    // Outside the room, at its wall.
    const bool inside = unit->Position.X > 4000.0f && unit->Position.X < 5000.0f && unit->Position.Y > 4000.0f &&
                        unit->Position.Y < 5000.0f;
    EXPECT_FALSE(inside) << unit->Position.X << "," << unit->Position.Y;
    EXPECT_LT(unit->Position.GetDistance(C2DVector(4500, 4500)), 1100.0f);
    for (const C2DVector& p : positions) EXPECT_FALSE(Ground().IsPositionBlocked(p)) << p.X << "," << p.Y;
}

TEST_F(CMilitaryMovementOnMap, AStraightMoveCrossesWhatAPathMoveWalksAround) {
    WallAcrossColumn30();
    EGL::CSettler* unit = NewUnit(C2DVector(2000, 2000));
    ASSERT_NE(unit, nullptr);
    const C2DVector target(4000, 2000);
    Command(unit, target);
    const std::vector<C2DVector> positions = Drive(unit, 200, 0x2000D);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, target);
    // Along the line, through the wall, in as many turns as the line needs.
    for (const C2DVector& p : positions) EXPECT_FLOAT_EQ(p.Y, 2000.0f);
    EXPECT_EQ(positions.size() - 1, 50u);
}

TEST_F(CMilitaryMovementOnMap, AStandingUnitInACorridorStopsTheMoveAsBlocked) {
    Corridor();
    // Closed behind the unit: no way around the standing one.
    for (int32_t y = 18; y <= 22; ++y) Block(14, y);
    EGL::CSettler* stander = NewUnit(C2DVector(3000, 2000));
    EGL::CSettler* unit = NewUnit(C2DVector(1800, 2000));
    ASSERT_NE(stander, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(stander->IsInOccupationGrid());
    Command(unit, C2DVector(4300, 2000));
    const std::vector<C2DVector> positions = Drive(unit, 300);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateBrokenOff);
    EXPECT_LT(unit->Position.X, 3000.0f);
    EXPECT_GT(unit->Position.X, 2500.0f);
    EXPECT_TRUE(MovementOf(unit)->GetFinePath()->AvoidingCollisions);
    EXPECT_TRUE(MovementOf(unit)->CollisionAvoidanceMayBeActivated);

    // Without the collision test the unit walks through.
    EGL::CSettler* other = NewUnit(C2DVector(1800, 2000));
    ASSERT_NE(other, nullptr);
    MovementOf(other)->CollisionFlag = false;
    Command(other, C2DVector(4300, 2000));
    Drive(other, 300);
    EXPECT_EQ(other->GetMovementState(), CMovingEntity::StateReached);
}

TEST_F(CMilitaryMovementOnMap, AUnitAvoidingCollisionsWalksAroundAStandingOne) {
    // The corridor is open at both ends: once the standing unit blocks the
    // way, the search that avoids units leads out and around it.
    Corridor();
    EGL::CSettler* stander = NewUnit(C2DVector(3000, 2000));
    EGL::CSettler* unit = NewUnit(C2DVector(1800, 2000));
    ASSERT_NE(stander, nullptr);
    ASSERT_NE(unit, nullptr);
    Command(unit, C2DVector(4300, 2000));
    const std::vector<C2DVector> positions = Drive(unit, 600);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, C2DVector(4300, 2000));
    bool outside = false;
    for (const C2DVector& p : positions) outside = outside || p.Y < 1850.0f || p.Y > 2150.0f;
    EXPECT_TRUE(outside);
}

// The distance from a point to a polyline.
float DistanceToPolyline(const C2DVector& p, const std::vector<C2DVector>& line) {
    float best = 3.4e38f;
    for (size_t i = 1; i < line.size(); ++i) {
        const C2DVector a = line[i - 1];
        const C2DVector ab = line[i] - a;
        const float length = ab.X * ab.X + ab.Y * ab.Y;
        float t = length > 0.0f ? ((p.X - a.X) * ab.X + (p.Y - a.Y) * ab.Y) / length : 0.0f;
        t = std::min(std::max(t, 0.0f), 1.0f);
        best = std::min(best, p.GetDistance(a + ab * t));
    }
    return best;
}

TEST_F(CMilitaryMovementOnMap, WithoutStraighteningTheRingHoldsTheFinePathAsFound) {
    for (int32_t y = 0; y <= 30; ++y) Block(25, y);
    const C2DVector start(2000, 1500);
    const C2DVector target(3000, 1500);
    // The ring as the first call leaves it, with or without straightening.
    const auto firstRing = [&](bool straighten, std::vector<C2DVector>& found, EGL::CSettler*& unit) {
        m_Movement.StraightenPath = straighten;
        unit = NewUnit(start);
        Command(unit, target);
        Budget(unit, 0x2000C);
        found.assign(MovementOf(unit)->GetFinePath()->WayPoints.begin(),
                     MovementOf(unit)->GetFinePath()->WayPoints.end());
        std::vector<C2DVector> ring;
        MovementOf(unit)->GetDebugFineWaypoints(ring);
        return ring;
    };
    std::vector<C2DVector> found;
    EGL::CSettler* straightened = nullptr;
    const std::vector<C2DVector> smooth = firstRing(true, found, straightened);
    straightened->Delete(false);
    EGL::CSettler* unit = nullptr;
    const std::vector<C2DVector> ring = firstRing(false, found, unit);
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found.front(), start);
    // From the first waypoint off the start on, exactly as found ...
    ASSERT_EQ(ring.size() + 1, found.size());
    for (size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(ring[i], found[i + 1]) << i;
    // ... where straightening moves some of them.
    EXPECT_NE(smooth, ring);
    std::vector<C2DVector> coarse;
    MovementOf(unit)->GetDebugCoarseWaypoints(coarse);
    EXPECT_FALSE(coarse.empty());

    // The first turns walk along those waypoints.
    std::vector<C2DVector> line{start};
    line.insert(line.end(), ring.begin(), ring.end());
    for (int32_t turn = 0; turn < 6 && unit->IsMoving(); ++turn) {
        EXPECT_LT(DistanceToPolyline(unit->Position, line), 0.05f) << turn;
        Budget(unit, 0x2000C);
    }
    Drive(unit, 400);
    EXPECT_EQ(unit->Position, target);
}

TEST_F(CMilitaryMovementOnMap, TheUnitPathRunsFromTheUnitToTheGoal) {
    EGL::CMilitaryUnitPath path;
    path.SetPlayer(1, 0);
    const C2DVector from(1000, 1000);
    const C2DVector to(1850, 1320);
    ASSERT_TRUE(EGL::ComputeFinePathFacing(path, from, to, C2DVector(0, 3), 1));
    EXPECT_EQ(path.WayPoints.front(), from);
    EXPECT_EQ(path.WayPoints.back(), to);
    // Within one square there is nothing to search.
    EXPECT_FALSE(EGL::ComputeFinePathFacing(path, from, C2DVector(1030, 1010), C2DVector(1, 0), 1));
}

TEST_F(CMilitaryMovementOnMap, AUnitWalkingAheadInACorridorDoesNotBlockTheOneBehind) {
    Corridor();
    EGL::CSettler* ahead = NewUnit(C2DVector(2300, 2000));
    EGL::CSettler* behind = NewUnit(C2DVector(1800, 2000));
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(behind, nullptr);
    Command(ahead, C2DVector(4400, 2000));
    Command(behind, C2DVector(4300, 2000));
    for (int32_t turn = 0; turn < 300 && (ahead->IsMoving() || behind->IsMoving()); ++turn) {
        Budget(ahead, 0x2000C);
        Budget(behind, 0x2000C);
        m_Logic->ExecuteTurn();
    }
    EXPECT_EQ(ahead->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(behind->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(behind->Position, C2DVector(4300, 2000));
}

TEST_F(CMilitaryMovementOnMap, EachFinePathIsWalkedForTwelveWaypointsAtMost) {
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    Command(unit, C2DVector(4000, 1000));
    Budget(unit, 0x2000C);
    // The first fine path fills a ring emptied with its front two on, and
    // holds more waypoints than are walked of it.
    EXPECT_EQ(movement->GetRing().GetFront(), 2);
    EXPECT_GT(movement->GetRing().GetSize(), EGL::CMilitaryMovementBehavior::kMaxFineWaypoints);
    int32_t highest = movement->FineWayPointIndex;
    int32_t newPaths = 0;
    for (int32_t turn = 0; turn < 200 && unit->IsMoving(); ++turn) {
        const int32_t before = movement->FineWayPointIndex;
        Budget(unit, 0x2000C);
        newPaths += movement->FineWayPointIndex < before;
        highest = std::max(highest, movement->FineWayPointIndex);
    }
    EXPECT_EQ(unit->Position, C2DVector(4000, 1000));
    EXPECT_EQ(highest, EGL::CMilitaryMovementBehavior::kMaxFineWaypoints - 1);
    EXPECT_GE(newPaths, 2);
}

TEST_F(CMilitaryMovementOnMap, AUnitAHairShortOfItsWaypointWalksOn) {
    EGL::CSettler* unit = NewUnit(C2DVector(300, 500));
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    const C2DVector target(900, 500);
    Command(unit, target);
    Budget(unit, 0x2000C);
    ASSERT_GE(movement->FineWayPointIndex, 0);
    // A step that ends closer to the waypoint than a step can resolve, as
    // rounding leaves one.
    const C2DVector waypoint = movement->GetRing().Get(movement->FineWayPointIndex)->Pos;
    const C2DVector hair(std::nextafter(waypoint.X, 0.0f), waypoint.Y);
    ASSERT_NE(hair, waypoint);
    unit->SetPositionKeepTarget(hair);
    Drive(unit, 100);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, target);
}

TEST_F(CMilitaryMovementOnMap, ASpeedThatIsNotFiniteMovesNothingAndFailsTheMove) {
    for (const float speed : {std::nanf(""), INFINITY}) {
        EGL::CSettler* unit = NewUnit(C2DVector(300, 500));
        ASSERT_NE(unit, nullptr);
        // As a saved game or a type file may hold it.
        MovementOf(unit)->SetSpeed(speed);
        Command(unit, C2DVector(900, 500));
        EXPECT_EQ(Budget(unit, 0x2000C), 1000);
        EXPECT_EQ(unit->Position, C2DVector(300, 500)) << speed;
        EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateFailed);
        unit->Delete(false);
    }
}

TEST_F(CMilitaryMovementOnMap, CollisionAvoidanceEndsAfterMoreThanTwentyFourRingSteps) {
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    Command(unit, C2DVector(4000, 1000));
    movement->GetFinePath()->AvoidingCollisions = true;
    movement->CollisionAvoidanceCounter = EGL::CMilitaryMovementBehavior::kCollisionAvoidanceSteps;
    Budget(unit, 0x2000C);
    EXPECT_TRUE(movement->GetFinePath()->AvoidingCollisions);
    movement->CollisionAvoidanceCounter = EGL::CMilitaryMovementBehavior::kCollisionAvoidanceSteps + 1;
    Budget(unit, 0x2000C);
    EXPECT_FALSE(movement->GetFinePath()->AvoidingCollisions);
    EXPECT_LT(movement->CollisionAvoidanceCounter, EGL::CMilitaryMovementBehavior::kCollisionAvoidanceSteps);
}

TEST_F(CMilitaryMovementOnMap, ACallAtTheTargetUsesNothingAndAFrozenUnitMovesAgainOnANewMove) {
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000));
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    EXPECT_EQ(Budget(unit, 0x2000C, 700), 0);

    // After more than a hundred steps without progress the unit answers
    // its whole budget while it stands ...
    movement->ZeroStepCounter = EGL::CMilitaryMovementBehavior::kMaxZeroSteps + 1;
    unit->SetMovementTargetPosition(C2DVector(2000, 1000));
    EXPECT_EQ(Budget(unit, 0x2000C, 600), 600);
    EXPECT_EQ(unit->Position, C2DVector(1000, 1000));
    // ... and walks again once a new move starts.
    Command(unit, C2DVector(2000, 1000));
    Drive(unit, 100);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, C2DVector(2000, 1000));
    EXPECT_EQ(movement->ZeroStepCounter, 0);
    // A target in the unit's own square is walked to, not failed.
    Command(unit, C2DVector(2030, 1010));
    Drive(unit, 10);
    EXPECT_EQ(unit->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(unit->Position, C2DVector(2030, 1010));
}

TEST_F(CMilitaryMovementOnMap, TurningKeepsToTheRotationSpeedAndItsModifier) {
    EGL::CSettler* unit = NewUnit(C2DVector(1000, 1000), 0.0f);
    ASSERT_NE(unit, nullptr);
    EGL::CMilitaryMovementBehavior* movement = MovementOf(unit);
    // Without a target orientation a turn call takes the whole turn.
    EXPECT_EQ(Budget(unit, 0x2000F, 500), 1000);
    unit->SetTargetOrientation(3.0f);
    // A full turn a second is 0.2 pi a turn: the first call uses all of it.
    EXPECT_EQ(Budget(unit, 0x2000F, 1000), 1000);
    EXPECT_NEAR(unit->Orientation, 0.62831853f, 1e-4f);
    // Half the speed of turning (the modifier event): half the way.
    EGL::CEventValue<float, 1278362727> slower(0x11012, 0.5f);
    unit->HandleEvent(slower);
    EXPECT_FLOAT_EQ(movement->GetCurrentRotationSpeed(), kMilRotation * 0.5f);
    Budget(unit, 0x2000F, 1000);
    EXPECT_NEAR(unit->Orientation, 0.94247780f, 1e-4f);
    // The last piece takes only part of the budget; the shorter way round.
    unit->SetTargetOrientation(0.8f);
    EXPECT_EQ(Budget(unit, 0x2000F, 1000), static_cast<int32_t>((0.94247780f - 0.8f) / 0.31415927f * 1000.0f));
    EXPECT_NEAR(unit->Orientation, 0.8f, 1e-4f);
    // Turning to the far side first: a unit does not walk off before it faces its way.
    Command(unit, C2DVector(0, 1000));
    movement->TurnSpeedModifier = 1.0f;
    Budget(unit, 0x2000C);
    EXPECT_EQ(unit->Position, C2DVector(1000, 1000));
}

TEST_F(CMilitaryMovementOnMap, OnlyThePaceMakerChangesAFormationsSpeed) {
    EGL::CSettler* pacer = NewUnit(C2DVector(1000, 1000), 1.5707964f);
    EGL::CSettler* member = NewUnit(C2DVector(1500, 1000));
    EGL::CSettler* alone = NewUnit(C2DVector(2000, 1000));
    ASSERT_NE(alone, nullptr);
    EGL::CMilMetaFormation* formation =
        EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(m_Logic->CreateMetaFormation());
    ASSERT_NE(formation, nullptr);
    ASSERT_TRUE(formation->AddMember(pacer->GetID()));
    ASSERT_TRUE(formation->AddMember(member->GetID()));
    // Both walk alike: the first is the pace maker.
    formation->ChoosePaceMaker();
    ASSERT_EQ(formation->PaceMakerID, static_cast<int32_t>(pacer->GetID()));

    MovementOf(member)->SetSpeedFactor(0.25f);
    EXPECT_FLOAT_EQ(MovementOf(member)->GetSpeedFactor(), 1.0f);
    EXPECT_FLOAT_EQ(formation->SpeedFactor, 1.0f);
    MovementOf(pacer)->SetSpeedFactor(0.5f);
    EXPECT_FLOAT_EQ(MovementOf(pacer)->GetSpeedFactor(), 0.5f);
    EXPECT_FLOAT_EQ(formation->SpeedFactor, 0.5f);
    MovementOf(alone)->SetSpeedFactor(0.75f);
    EXPECT_FLOAT_EQ(MovementOf(alone)->GetSpeedFactor(), 0.75f);
    // The factor slows the walk.
    Command(pacer, C2DVector(1000, 2000));
    Budget(pacer, 0x2000C);
    EXPECT_NEAR(pacer->Position.GetDistance(C2DVector(1000, 1000)), kMilSpeed * 0.1f * 0.5f, 0.01f);
}

TEST_F(CMilitaryMovementOnMap, AWalkGoesOnAfterASaveIsLoaded) {
    Destroy();
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    EGL::CSettler* unit = NewUnit(C2DVector(500, 500));
    ASSERT_NE(unit, nullptr);
    const uint32_t id = unit->GetID();
    const C2DVector target(2500, 3000);
    Command(unit, target);
    Drive(unit, 20);
    ASSERT_TRUE(unit->IsMoving());
    const C2DVector halfway = unit->Position;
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
    EGL::CMilitaryMovementBehavior* movement = MovementOf(loaded);
    ASSERT_NE(movement, nullptr);
    ASSERT_NE(movement->GetFinePath(), nullptr);
    EXPECT_GE(movement->FineWayPointIndex, 0);
    EXPECT_GT(movement->GetRing().GetSize(), 0);
    Drive(loaded, 400);
    EXPECT_EQ(loaded->GetMovementState(), CMovingEntity::StateReached);
    EXPECT_EQ(loaded->Position, target);
    Destroy();
    Tw::SetLogicFileSystems(nullptr, nullptr);
}

}  // namespace
}  // namespace MapTest
