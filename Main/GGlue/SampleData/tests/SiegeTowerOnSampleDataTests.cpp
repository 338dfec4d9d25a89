// Siege towers on the running logic over the sample data: a battalion
// boards the sample tower, the tower drives to an enemy wall segment, docks
// there, opens its door and the battalion goes over onto the wall soldier by
// soldier; the door's rules, the dock and undock, the way down again, and
// the big settler that keeps the tower on ground it can stand on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderFollowSoldier.h"
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerPath.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Settlers/BigSettler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"
#include "GGlue/SampleData/tests/RecordingAI.h"

namespace GGlue::SampleData {
namespace {

constexpr int32_t kOnTower = EGL::CSiegeTowerBehavior::kAttachmentOnTower;

class SiegeTowerOnSampleDataTest : public CBattalionSampleWorld {
protected:
    void SetUp() override {
        CBattalionSampleWorld::SetUp();
        MakeHostile(1, 2);
    }
    // Player 2's wall from (3000, 6000) to (6000, 6000) between two turrets,
    // with eight soldier places along it.
    void SetUpWall(int32_t player = 2) {
        m_First = Make("B_WallTurret_ME", 3000.0f, 6000.0f, player);
        m_Second = Make("B_WallTurret_ME", 6000.0f, 6000.0f, player);
        m_Segment = Make("B_WallSegment_ME", 4500.0f, 6000.0f, player);
        ASSERT_TRUE(FitSegment(m_Segment, m_First, m_Second));
    }
    static EGL::CSiegeTowerBehavior* Tower(uint32_t id) {
        return BehaviorOf<EGL::CSiegeTowerBehavior>(id);
    }
    static uint32_t TopOf(EGL::CBaseFightBehavior* fight) {
        const EGL::CMilCommand* next = fight->ScheduleStack.GetTop();
        if (next == nullptr) next = fight->CommandStack.GetTop();
        return next != nullptr ? next->GetClassIdentifier() : 0;
    }
    static void Order(uint32_t unit, uint32_t order, uint32_t target) {
        EGL::CQueuedEventEntityID event(order, 0, static_cast<int32_t>(target));
        Entity(unit)->HandleEvent(event);
    }
    // Player 1's tower and a battalion of swords beside it, which boards it.
    void SetUpBoarded() {
        m_Tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
        m_Leader = Battalion("U_MilitarySword", 3500.0f, 3000.0f, 1);
        ASSERT_NE(m_Tower, 0u);
        ASSERT_NE(m_Leader, 0u);
        Turns(2);
        Order(m_Leader, EGL::CLeaderFightBehavior::kOrderMountSiegeTower, m_Tower);
        ASSERT_LT(RunUntil([&] { return Entity(m_Leader)->ObservesEntity(kOnTower, m_Tower); }, 1500), 1500);
    }
    void AttackSegment() {
        EGL::CQueuedEventAttack attack(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(m_Segment));
        Entity(m_Tower)->HandleEvent(attack);
    }
    // The tower put where it docks at the segment, turned from the wall by
    // the angle.
    void PutAtDockingPlace(EGL::C2DVector& place, float turnedAway) {
        const float facing = Tower(m_Tower)->FindDockingPosition(m_Segment, 0, 0, 1, place);
        ASSERT_GT(place.GetLength(), 0.0f);
        auto* unit = EntityAs<EGL::CMovingEntity>(m_Tower);
        unit->SetPosition(place);
        unit->SetMovementTargetPosition(place);
        unit->SetOrientation(facing + turnedAway);
    }
    // The tower put where it docks at the segment, facing the wall, and
    // docked there.
    void DockInPlace() {
        EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
        EGL::C2DVector place;
        ASSERT_NO_FATAL_FAILURE(PutAtDockingPlace(place, 0.0f));
        tower->StartBattle(m_Segment, 0, 0, 1);
        Turns(1);
        ASSERT_EQ(tower->SegmentID, static_cast<int32_t>(m_Segment));
    }
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    uint32_t m_Segment = 0;
    uint32_t m_Tower = 0;
    uint32_t m_Leader = 0;
};

TEST_F(SiegeTowerOnSampleDataTest, ABattalionBoardsTheTowerWhichDocksAtTheEnemyWallAndSendsItOverSoldierBySoldier) {
    SetUpWall();
    SetUpBoarded();
    CSampleAIRecorder ai;
    const std::vector<uint32_t> soldiers = Soldiers(m_Leader);
    ASSERT_EQ(soldiers.size(), 6u);
    // On board: raised to the platform, carried by the tower and run by it.
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    EXPECT_EQ(tower->LeaderID, static_cast<int32_t>(m_Leader));
    EXPECT_TRUE(EGL::GetEntityManager()->IsNotExecuted(m_Leader));
    EXPECT_FLOAT_EQ(Entity(m_Leader)->HeightOffset, 600.0f);
    for (uint32_t id : soldiers) {
        EXPECT_TRUE(Entity(id)->ObservesEntity(kOnTower, m_Tower)) << id;
        EXPECT_TRUE(Entity(id)->ObservesEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, m_Tower)) << id;
        EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, 600.0f) << id;
    }
    auto* big = EntityAs<EGL::CBigSettler>(m_Tower);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetLeaderSoldierCount(), 6u);
    EXPECT_EQ(big->GetLeaderSoldierID(0), soldiers[0]);
    EXPECT_EQ(big->GetLeaderSoldierID(6), 0u);
    // The carried battalion rides along with the tower.
    AttackSegment();
    ASSERT_LT(RunUntil([&] { return Entity(m_Tower)->Position.Y > 4000.0f; }, 500), 500);
    EXPECT_EQ(Entity(m_Leader)->Position, Entity(m_Tower)->Position);

    // Docked and open, the soldiers go over one at a time, in the order of
    // their formation places, to a leader made on the wall.
    std::vector<uint32_t> expected;
    std::vector<uint32_t> wentOver;
    uint32_t wallLeader = 0;
    const int32_t turns = RunUntil(
        [&] {
            EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leader);
            if (fight != nullptr && expected.empty() &&
                TopOf(fight) == EGL::CMilCommandLeaveSiegeTower::kClassId) {
                expected = soldiers;
                std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                    const auto index = [&](uint32_t id) {
                        const auto* slot = fight->Formation.FindSlot(static_cast<int32_t>(id));
                        return slot != nullptr ? slot - fight->Formation.Slots.data() : 1000;
                    };
                    return index(a) < index(b);
                });
            }
            int32_t going = 0;
            for (uint32_t id : soldiers) {
                EGL::CSoldierFightBehavior* soldier = SoldierFight(id);
                if (soldier == nullptr || soldier->GetLeader() == nullptr ||
                    soldier->GetLeader()->GetID() == m_Leader) {
                    continue;
                }
                wallLeader = soldier->GetLeader()->GetID();
                if (std::find(wentOver.begin(), wentOver.end(), id) == wentOver.end()) wentOver.push_back(id);
                if (soldier->IsIndependent) ++going;
            }
            EXPECT_LE(going, 1);
            return Entity(m_Leader) == nullptr;
        },
        3000);
    ASSERT_LT(turns, 3000);
    // The last one still walks onto the wall when his old leader goes.
    ASSERT_LT(RunUntil([&] {
                  return std::all_of(soldiers.begin(), soldiers.end(), [&](uint32_t id) {
                      return Entity(id)->ObservesEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment);
                  });
              }, 200), 200);
    EXPECT_EQ(wentOver, expected);
    ASSERT_NE(wallLeader, 0u);
    EXPECT_EQ(Soldiers(wallLeader).size(), 6u);
    EXPECT_TRUE(Entity(wallLeader)->ObservesEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment));
    for (uint32_t id : soldiers) {
        EGL::CEntity* soldier = Entity(id);
        EXPECT_TRUE(soldier->ObservesEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment)) << id;
        EXPECT_FALSE(soldier->ObservesEntity(kOnTower, m_Tower)) << id;
        EXPECT_FALSE(soldier->ObservesEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, m_Tower)) << id;
        EXPECT_FALSE(SoldierFight(id)->IsIndependent) << id;
        EXPECT_EQ(soldier->FixedHeight, EGL::CEntity::kFixedHeightUnset) << id;
    }
    // The emptied leader is gone and the tower, still docked, carries nobody.
    EXPECT_TRUE(tower->IsDocked());
    EXPECT_EQ(tower->LeaderID, 0);
    EXPECT_EQ(big->GetLeaderSoldierCount(), 0u);
    ExpectNoDeadUnitLeft({m_Leader});
    // The AI hears the battalion leave the tower for the leader on the wall
    // when the first soldier goes, and enter the city once, when all are over.
    std::vector<std::string> crossing;
    std::copy_if(ai.Told.begin(), ai.Told.end(), std::back_inserter(crossing), [](const std::string& told) {
        return told.rfind("left tower", 0) == 0 || told.rfind("entered city", 0) == 0;
    });
    const std::string wall = std::to_string(wallLeader);
    EXPECT_EQ(crossing, (std::vector<std::string>{"left tower " + std::to_string(m_Leader) + " " + wall,
                                                  "entered city " + wall}));
}

TEST_F(SiegeTowerOnSampleDataTest, SoldiersOverTheWallWhenTheTowerFallsHaveEnteredTheCityAsABattalion) {
    SetUpWall();
    SetUpBoarded();
    const std::vector<uint32_t> soldiers = Soldiers(m_Leader);
    CSampleAIRecorder ai;
    AttackSegment();
    uint32_t wallLeader = 0;
    ASSERT_LT(RunUntil([&] {
                  for (uint32_t id : soldiers) {
                      EGL::CSoldierFightBehavior* soldier = SoldierFight(id);
                      if (soldier != nullptr && soldier->GetLeader() != nullptr &&
                          soldier->GetLeader()->GetID() != m_Leader) {
                          wallLeader = soldier->GetLeader()->GetID();
                      }
                  }
                  return wallLeader != 0 && Soldiers(wallLeader).size() == 2;
              }, 3000), 3000);
    const auto entered = [&] {
        return std::count(ai.Told.begin(), ai.Told.end(), "entered city " + std::to_string(wallLeader));
    };
    EXPECT_EQ(entered(), 0) << "not while the battalion still goes over";

    Entity(m_Tower)->Hurt(Entity(m_Tower)->Health);
    Turns(3);
    EXPECT_EQ(entered(), 1);
    EXPECT_EQ(Soldiers(wallLeader).size(), 2u);
    EXPECT_EQ(std::count_if(ai.Told.begin(), ai.Told.end(),
                            [](const std::string& told) { return told.rfind("entered city", 0) == 0; }),
              1);
}

TEST_F(SiegeTowerOnSampleDataTest, TheDoorOpensOntoAFreeOrOwnWallAndStaysShutWithoutCrewOrAgainstEnemies) {
    SetUpWall();
    m_Tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
    ASSERT_NE(m_Tower, 0u);
    Turns(1);
    const EGL::C2DVector start = Entity(m_Tower)->Position;
    ASSERT_NO_FATAL_FAILURE(DockInPlace());
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    const EGL::C2DVector docked = Entity(m_Tower)->Position;
    EXPECT_NE(docked, start);
    EXPECT_EQ(TopOf(tower), EGL::CMilCommandSiegeTowerAttached::kClassId);
    // In place and facing the wall it docks without moving.
    Turns(5);
    EXPECT_EQ(Entity(m_Tower)->Position, docked);
    EXPECT_TRUE(tower->IsDoorOpen());
    const auto* animation = Entity(m_Tower)->GetBehavior<EGL::CBehaviorAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Animation, tower->GetTowerProps()->OpenDoorAnimID);

    // An enemy battalion blocking the segment shuts the door and keeps it
    // shut; the tower's own battalion there opens it again.
    const uint32_t enemy = Battalion("U_MilitarySword", 4000.0f, 6500.0f, 2);
    const uint32_t own = Battalion("U_MilitarySword", 3500.0f, 4500.0f, 1);
    Turns(1);
    Entity(enemy)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, 0, 0);
    Turns(1);
    EXPECT_FALSE(tower->IsDoorOpen());
    EXPECT_EQ(animation->Animation, tower->GetTowerProps()->CloseDoorAnimID);
    Turns(3);
    EXPECT_FALSE(tower->IsDoorOpen());
    Entity(enemy)->DetachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, false);
    Entity(own)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, 0, 0);
    Turns(1);
    EXPECT_TRUE(tower->IsDoorOpen());
    Entity(own)->DetachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, false);

    // Without its crew the tower shuts an open door and never opens it.
    auto* props = const_cast<EGL::CSiegeTowerBehaviorProps*>(tower->GetTowerProps());
    const int32_t crewBefore = props->OperatingSoldierCount;
    props->OperatingSoldierCount = 3;
    Turns(1);
    EXPECT_FALSE(tower->IsDoorOpen());
    Turns(3);
    EXPECT_FALSE(tower->IsDoorOpen());
    EXPECT_FALSE(tower->CanOpenDoor());
    props->OperatingSoldierCount = crewBefore;
    Turns(1);
    EXPECT_TRUE(tower->IsDoorOpen());
}

// Sent against the wall from where it docks but facing away, the tower
// only turns on the spot and docks there.
TEST_F(SiegeTowerOnSampleDataTest, ATowerSentFromItsDockingPlaceTurnsThereAndDocksWithoutMoving) {
    SetUpWall();
    m_Tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
    ASSERT_NE(m_Tower, 0u);
    Turns(1);
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    EGL::C2DVector place;
    ASSERT_NO_FATAL_FAILURE(PutAtDockingPlace(place, 1.5f));
    AttackSegment();
    float farthest = 0.0f;
    bool turning = false;
    ASSERT_LT(RunUntil(
                  [&] {
                      farthest = std::max(farthest, Entity(m_Tower)->Position.GetDistance(place));
                      const auto* path = dynamic_cast<const EGL::CMilCommandTowerPathToWall*>(tower->CommandStack.GetTop());
                      if (path != nullptr && path->PathState == EGL::CMilCommandTowerPathToWall::PathTurning) {
                          turning = true;
                      }
                      return tower->IsDocked();
                  },
                  300),
              300);
    EXPECT_TRUE(turning);
    EXPECT_EQ(farthest, 0.0f);
    EXPECT_EQ(tower->SegmentID, static_cast<int32_t>(m_Segment));
    EXPECT_EQ(TopOf(tower), EGL::CMilCommandSiegeTowerAttached::kClassId);
    EXPECT_TRUE(EntityAs<EGL::CMovingEntity>(m_Tower)->HasReachedTargetOrientation(0.001f));
}

// Where the battalion gets on: the tower's exit; the nearest free square
// within five of it when the exit's square is blocked; nowhere when all of
// them are.
TEST_F(SiegeTowerOnSampleDataTest, ABattalionGetsOnBesideABlockedExitButFindsNoPlaceWhenEverySquareNearItIsBlocked) {
    using EGL::SiegeTowerSupport::FindApproachPosition;
    m_Tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
    m_Leader = Battalion("U_MilitarySword", 3000.0f, 2500.0f, 1);
    ASSERT_NE(m_Tower, 0u);
    ASSERT_NE(m_Leader, 0u);
    Turns(2);
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    const EGL::C2DVector exit = tower->GetExitPosition();
    ASSERT_EQ(exit, EGL::C2DVector(4200.0f, 3500.0f));
    EXPECT_EQ(FindApproachPosition(*tower), exit);

    // The exit and the squares next to it blocked: the first free square of
    // the second ring.
    EGL::CLandscape& ground = *EGL::GetLogicLandscape();
    ground.BlockSquare(exit, 3, EGL::CLandscapeBase::BlockingKindBlocked);
    const EGL::C2DVector beside = FindApproachPosition(*tower);
    const EGL::CGridPosition cell = EGL::CCoordConverter::WorldToGridPos(beside);
    EXPECT_EQ(std::max(std::abs(cell.X - 42), std::abs(cell.Y - 35)), 2) << beside.X << "," << beside.Y;
    EXPECT_EQ(beside, EGL::C2DVector(static_cast<float>(cell.X) * 100.0f, static_cast<float>(cell.Y) * 100.0f));
    Order(m_Leader, EGL::CLeaderFightBehavior::kOrderMountSiegeTower, m_Tower);
    ASSERT_LT(RunUntil([&] { return Entity(m_Leader)->ObservesEntity(kOnTower, m_Tower); }, 1500), 1500);
    EXPECT_EQ(tower->LeaderID, static_cast<int32_t>(m_Leader));

    // Four rings round the exit blocked: the fifth still counts; all five
    // blocked: no place to get on.  (The tower may have stepped off the
    // blocked ground meanwhile.)
    const EGL::C2DVector now = tower->GetExitPosition();
    const EGL::CGridPosition nowCell = EGL::CCoordConverter::WorldToGridPos(now);
    ground.BlockSquare(now, 9, EGL::CLandscapeBase::BlockingKindBlocked);
    const EGL::CGridPosition far = EGL::CCoordConverter::WorldToGridPos(FindApproachPosition(*tower));
    EXPECT_EQ(std::max(std::abs(far.X - nowCell.X), std::abs(far.Y - nowCell.Y)), 5);
    ground.BlockSquare(now, 11, EGL::CLandscapeBase::BlockingKindBlocked);
    EXPECT_EQ(FindApproachPosition(*tower), EGL::C2DVector());
}

TEST_F(SiegeTowerOnSampleDataTest, ATowerDocksOnlyAtAnEnemyWallFreeOfOtherTowersAndLetsGoWhenTheWallFalls) {
    SetUpWall();
    m_Tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
    const uint32_t second = Make("U_MilitarySiegeTower", 3500.0f, 3500.0f, 1);
    const uint32_t ownSegment = Make("B_WallSegment_ME", 4500.0f, 1500.0f, 1);
    ASSERT_NE(second, 0u);
    ASSERT_NE(ownSegment, 0u);
    Turns(1);
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    EXPECT_TRUE(tower->CanDockAt(*Entity(m_Segment)));
    EXPECT_FALSE(tower->CanDockAt(*Entity(ownSegment)));
    EXPECT_FALSE(tower->CanDockAt(*Entity(second)));
    EGL::CEventEntityGetBool query(EGL::CSiegeTowerBehavior::kQueryCanDockAt, static_cast<int32_t>(m_Segment));
    Entity(m_Tower)->HandleEvent(query);
    EXPECT_TRUE(query.Result);
    ASSERT_NO_FATAL_FAILURE(DockInPlace());
    EGL::CEventGetValueBool docked(EGL::CSiegeTowerBehavior::kQueryIsDocked);
    Entity(m_Tower)->HandleEvent(docked);
    EXPECT_TRUE(docked.Result);
    // A second tower does not dock where one is docked already.
    EXPECT_FALSE(Tower(second)->CanDockAt(*Entity(m_Segment)));

    // The segment goes: the tower is undocked and its docked command ends.
    Entity(m_Segment)->Delete(false);
    Turns(2);
    EXPECT_FALSE(tower->IsDocked());
    EXPECT_FALSE(tower->IsDoorOpen());
    EXPECT_NE(TopOf(tower), EGL::CMilCommandSiegeTowerAttached::kClassId);
    EXPECT_EQ(Entity(m_Tower)->ObservedEntities.Count(EGL::ATTACHMENT_SIEGETOWER_WALL), 0u);
}

TEST_F(SiegeTowerOnSampleDataTest, ReleasingTheBattalionHandsItsLeaderBackToTheEntityManager) {
    SetUpWall();
    SetUpBoarded();
    EGL::CSiegeTowerBehavior* tower = Tower(m_Tower);
    EXPECT_FALSE(tower->CanTakeBattalion(Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1)));
    tower->ReleaseBattalion();
    EXPECT_EQ(tower->LeaderID, 0);
    EXPECT_FALSE(EGL::GetEntityManager()->IsNotExecuted(m_Leader));
    EXPECT_FALSE(Entity(m_Leader)->ObservesEntity(kOnTower, m_Tower));
    EXPECT_EQ(Entity(m_Tower)->ObservedEntities.Count(EGL::ATTACHMENT_SIEGETOWER_BATTALION), 0u);
    for (uint32_t id : Soldiers(m_Leader)) {
        EXPECT_FALSE(Entity(id)->ObservesEntity(kOnTower, m_Tower)) << id;
        EXPECT_FALSE(Entity(id)->ObservesEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, m_Tower)) << id;
    }
    // Another battalion may board now.
    EXPECT_TRUE(tower->CanTakeBattalion(Battalion("U_MilitarySword", 2000.0f, 2500.0f, 1)));
}

TEST_F(SiegeTowerOnSampleDataTest, ABattalionWhoseLastSoldierDiesOnTheTowerIsReleased) {
    SetUpWall();
    SetUpBoarded();
    for (uint32_t id : Soldiers(m_Leader)) Entity(id)->Hurt(Entity(id)->Health);
    Turns(5);
    EXPECT_EQ(Tower(m_Tower)->LeaderID, 0);
    EXPECT_EQ(Entity(m_Tower)->ObservedEntities.Count(EGL::ATTACHMENT_SIEGETOWER_BATTALION), 0u);
    ExpectNoDeadUnitLeft({m_Leader});
}

TEST_F(SiegeTowerOnSampleDataTest, ABattalionStaysOnTheTowerFiveTurnsBeforeItStepsDownAndWalksOn) {
    SetUpWall();
    SetUpBoarded();
    const EGL::C2DVector goal(2500.0f, 2500.0f);
    EGL::CQueuedEventPosition leave(EGL::CLeaderFightBehavior::kOrderLeaveSiegeTower, 0, goal);
    Entity(m_Leader)->HandleEvent(leave);
    EXPECT_EQ(TopOf(LeaderFight(m_Leader)), EGL::CMilCommandDismountSiegeTower::kClassId);
    Turns(4);
    EXPECT_EQ(Entity(m_Leader)->Position, Entity(m_Tower)->Position);
    EXPECT_EQ(Tower(m_Tower)->LeaderID, 0);
    EXPECT_FALSE(EGL::GetEntityManager()->IsNotExecuted(m_Leader));
    ASSERT_LT(RunUntil([&] { return Entity(m_Leader)->Position.GetDistance(goal) < 1.0f; }, 1500), 1500);
    Turns(150);
    EXPECT_FALSE(Entity(m_Leader)->ObservesEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, m_Tower));
    EXPECT_FLOAT_EQ(Entity(m_Leader)->HeightOffset, 0.0f);
    for (uint32_t id : Soldiers(m_Leader)) {
        EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, 0.0f) << id;
        EXPECT_FALSE(Entity(id)->ObservesEntity(kOnTower, m_Tower)) << id;
        EXPECT_LT(Entity(id)->Position.GetDistance(goal), 600.0f) << id;
    }
}

TEST_F(SiegeTowerOnSampleDataTest, ALeaderFollowsHisSoldierUntilTheSoldierDies) {
    m_Leader = Battalion("U_MilitarySword", 3000.0f, 3000.0f, 1);
    ASSERT_NE(m_Leader, 0u);
    Turns(2);
    const uint32_t soldier = Soldiers(m_Leader).front();
    auto* moving = EntityAs<EGL::CMovingEntity>(soldier);
    moving->SetPosition(EGL::C2DVector(5000.0f, 3000.0f));
    moving->SetMovementTargetPosition(moving->Position);
    SoldierFight(soldier)->IsIndependent = true;
    EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leader);
    fight->SetCommand(new EGL::CMilCommandLeaderFollowSoldier(fight, soldier));
    Turns(60);
    EXPECT_EQ(TopOf(fight), EGL::CMilCommandLeaderFollowSoldier::kClassId);
    EXPECT_GT(Entity(m_Leader)->Position.X, 3500.0f);
    Entity(soldier)->Hurt(Entity(soldier)->Health);
    Turns(2);
    EXPECT_NE(TopOf(fight), EGL::CMilCommandLeaderFollowSoldier::kClassId);
}

TEST_F(SiegeTowerOnSampleDataTest, ABigSettlerOnGroundItCannotStandOnMovesToTheNearestPlaceItCan) {
    SetUpWall();
    m_Tower = Make("U_MilitarySiegeTower", 2000.0f, 2000.0f, 1);
    ASSERT_NE(m_Tower, 0u);
    Turns(2);
    // On valid ground it stays.
    EXPECT_EQ(Entity(m_Tower)->Position, EGL::C2DVector(2000.0f, 2000.0f));
    EXPECT_EQ(EntityAs<EGL::CBigSettler>(m_Tower)->GetLeaderSoldierCount(), 0u);
    // Pushed onto the turret's blocked ground it leaves it in its next turn.
    auto* tower = EntityAs<EGL::CMovingEntity>(m_Tower);
    const EGL::C2DVector blocked = Entity(m_First)->Position;
    tower->SetPosition(blocked);
    tower->SetMovementTargetPosition(blocked);
    Turns(1);
    EXPECT_NE(Entity(m_Tower)->Position, blocked);
    EXPECT_LT(Entity(m_Tower)->Position.GetDistance(blocked), 1000.0f);
}

TEST_F(SiegeTowerOnSampleDataTest, ABattalionOnTheTowerSentAwayComesDownAtTheTowersExitFirst) {
    SetUpWall();
    SetUpBoarded();
    const EGL::C2DVector goal(2000.0f, 2000.0f);
    EGL::CQueuedEventMove move(EGL::CFightBehavior::kOrderMove, 0, goal, 0.0f, false);
    Entity(m_Leader)->HandleEvent(move);
    const auto* down = dynamic_cast<const EGL::CMilCommandDismountSiegeTower*>(LeaderFight(m_Leader)->ScheduleStack.GetTop());
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->DismountPos, Tower(m_Tower)->GetExitPosition());
    EXPECT_EQ(static_cast<uint32_t>(down->SiegeTowerID), m_Tower);
    // Down first, then on to the goal.
    ASSERT_LT(RunUntil([&] { return Entity(m_Leader)->Position.GetDistance(goal) < 1.0f; }, 2000), 2000);
    EXPECT_FALSE(Entity(m_Leader)->ObservesEntity(kOnTower, m_Tower));
    EXPECT_EQ(Tower(m_Tower)->LeaderID, 0);
}

TEST_F(SiegeTowerOnSampleDataTest, ABattalionAskedToLeaveTheTowerIsLetGoAndWalksToItsExit) {
    SetUpWall();
    SetUpBoarded();
    // What the logic tells the tower's battalion when the tower is turned
    // into its cart.
    Tw::CEvent leave(EGL::CLeaderFightBehavior::kEventLeaveStructure);
    Entity(m_Leader)->HandleEvent(leave);
    EXPECT_EQ(Tower(m_Tower)->LeaderID, 0);
    EXPECT_FALSE(EGL::GetEntityManager()->IsNotExecuted(m_Leader));
    EXPECT_FALSE(Entity(m_Leader)->ObservesEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, m_Tower));
    EXPECT_FLOAT_EQ(Entity(m_Leader)->HeightOffset, 0.0f);
    for (uint32_t id : Soldiers(m_Leader)) EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, 0.0f) << id;
    const EGL::C2DVector exit = Tower(m_Tower)->GetExitPosition();
    ASSERT_LT(RunUntil([&] { return Entity(m_Leader)->Position.GetDistance(exit) < 1.0f; }, 1000), 1000);
}

TEST_F(SiegeTowerOnSampleDataTest, FromOneWallOntoAnotherTheBattalionComesDownThroughTheTurretNearerTheOthersTurrets) {
    // The battalion stands on a segment from (2000, 6000) to (5000, 6000);
    // the other segment runs from (1000, 2000) to (8000, 2000).  Its middle
    // is nearer the second turret, its first turret nearer the first.
    const uint32_t first = Make("B_WallTurret_ME", 2000.0f, 6000.0f, 1);
    const uint32_t second = Make("B_WallTurret_ME", 5000.0f, 6000.0f, 1);
    const uint32_t third = Make("B_WallTurret_ME", 1000.0f, 2000.0f, 1);
    const uint32_t fourth = Make("B_WallTurret_ME", 8000.0f, 2000.0f, 1);
    const uint32_t standing = Make("B_WallSegment_ME", 3500.0f, 6000.0f, 1);
    const uint32_t other = Make("B_WallSegment_ME", 4500.0f, 2000.0f, 1);
    ASSERT_TRUE(FitSegment(standing, first, second));
    ASSERT_TRUE(FitSegment(other, third, fourth));
    m_Leader = Battalion("U_MilitarySword", 3500.0f, 5000.0f, 1);
    ASSERT_NE(m_Leader, 0u);
    Turns(2);
    Entity(m_Leader)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, standing, 0, 0);
    Entity(m_Leader)->AttachEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, standing, 0, 0);
    EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leader);
    const EGL::C2DVector firstLeave = EntityAs<EGL::CWallTurret>(first)->GetFreeLeavePosition();
    // Towards the ground before the other segment's middle the second
    // turret is the way down; towards its turrets the first.
    EXPECT_EQ(fight->GetExitPosition(EGL::C2DVector(4500.0f, 2600.0f)),
              EntityAs<EGL::CWallTurret>(second)->GetFreeLeavePosition());
    EXPECT_EQ(fight->GetExitPositionTowardsSegment(other), firstLeave);
    fight->OrderMountWall(other);
    const auto* down = dynamic_cast<const EGL::CMilCommandDismountWall*>(fight->ScheduleStack.GetTop());
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->TargetPos, firstLeave);
    const auto* up = dynamic_cast<const EGL::CMilCommandMountWall*>(fight->CommandStack.GetTop());
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(up->SegmentID), other);
}

TEST_F(SiegeTowerOnSampleDataTest, TheSiegeEndsTheSameOnEveryRunAndAfterASaveInTheMiddle) {
    SetUpWall();
    SetUpBoarded();
    // Player 2's swords wait behind their wall.
    const uint32_t enemy = Battalion("U_MilitarySword", 4500.0f, 7000.0f, 2, 4.712389f);
    ASSERT_NE(enemy, 0u);
    Turns(1);
    std::vector<uint32_t> members = {m_Tower, m_Leader, enemy};
    for (uint32_t leader : {m_Leader, enemy}) {
        for (uint32_t id : Soldiers(leader)) members.push_back(id);
    }
    AttackSegment();
    const std::string start = WriteSnapshot("siege");
    ASSERT_FALSE(start.empty());
    constexpr int32_t kSiegeTurns = 900;
    Turns(kSiegeTurns);
    const std::map<uint32_t, SUnitState> straight = Outcome(members);
    // The attackers went over (or fell on the way).
    EXPECT_EQ(Entity(m_Leader), nullptr);
    EXPECT_EQ(Tower(m_Tower)->LeaderID, 0);
    ExpectNoDeadUnitLeft(members);

    Restore(start);
    Turns(kSiegeTurns);
    EXPECT_EQ(Outcome(members), straight);

    // Saved while the soldiers go over.
    Restore(start);
    int32_t turns = 0;
    while (turns < kSiegeTurns) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leader);
        ++turns;
        Turns(1);
        if (fight != nullptr && Soldiers(m_Leader).size() == 3) break;
    }
    ASSERT_LT(turns, kSiegeTurns);
    Reload();
    EXPECT_TRUE(EGL::GetEntityManager()->IsNotExecuted(m_Leader));
    Turns(kSiegeTurns - turns);
    EXPECT_EQ(Outcome(members), straight);
    ExpectNoDeadUnitLeft(members);
    std::filesystem::remove(start);
}

}  // namespace
}  // namespace GGlue::SampleData
