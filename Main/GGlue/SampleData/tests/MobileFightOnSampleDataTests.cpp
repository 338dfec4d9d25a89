// Units that walk fight on the running logic over the sample data: two
// players' mercenaries are sent against each other, each side as one group
// (a meta-formation) with an attack-move, walk over the map by the military
// unit paths, meet and fight until one side is gone.  The fight ends the
// same on every run and when it is saved and loaded in the middle, and no
// dead unit is left in the occupation grid, in anyone's attachments or in a
// formation.  A unit ordered to attack walks to a place from where it
// reaches its target and fights there; a defending unit drawn off walks
// back; the search for the place keeps to the attack mode's reach and finds
// a shut-in target only over its walls.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Military/AttackPositionSearch.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandDefend.h"
#include "EGameLogic/Military/Commands/MilCommandPathToTarget.h"
#include "EGameLogic/Military/Commands/MilCommandTargetAttack.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"

namespace GGlue::SampleData {
namespace {

constexpr int32_t kSide = 4;
constexpr int32_t kTurns = 3000;
constexpr uint32_t kGroupAttackMove = 0x2105E;
constexpr float kPi = 3.14159265f;

class MobileFightOnSampleDataTest : public CSampleLogicWorld {
protected:
    // Player 1's mercenary ordered to attack player 2's, 1,700 east of it, and
    // given a turn to set off.
    void OrderAttackOnTheMercenaryEast(uint32_t& attacker, uint32_t& target) {
        attacker = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
        target = Make("U_MilitaryMercenary", 4700.0f, 4000.0f, 2);
        ASSERT_TRUE(attacker != 0 && target != 0);
        Turns(2);
        EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
        Entity(attacker)->HandleEvent(order);
        Turns(1);
    }

    void SetUp() override {
        CSampleLogicWorld::SetUp();
        MakeHostile(1, 2);
    }
    // Four mercenaries of each player, 2,400 apart, each side sent to
    // where the other stands.
    void SetUpBattle() {
        for (int32_t i = 0; i < kSide; ++i) {
            const float y = 3500.0f + 300.0f * static_cast<float>(i);
            m_Units.push_back(Make("U_MilitaryMercenary", 3000.0f, y, 1));
            m_Units.push_back(Make("U_MilitaryMercenary", 5400.0f, y, 2));
        }
        for (uint32_t id : m_Units) ASSERT_NE(id, 0u);
        Turns(1);
        // Each side as one group, facing the other: player 1 east, player 2
        // west.
        for (int32_t player : {1, 2}) {
            EGL::CNetEventQueuibleMetaFormationMove order(kGroupAttackMove, player, false);
            order.TargetPosition = EGL::C2DVector(player == 1 ? 5400.0f : 3000.0f, 3950.0f);
            order.Orientation = player == 1 ? 0.0f : kPi;
            order.UseOrientation = true;
            for (uint32_t id : m_Units) {
                if (Entity(id)->PlayerID == player) order.AddMember(static_cast<int32_t>(id));
            }
            Logic().PostEvent(order);
        }
    }
    // The formation of the unit (null when it is in none).
    static const EGL::CMilMetaFormation* FormationOf(uint32_t id) {
        const auto* unit = EntityAs<EGL::CMovingEntity>(id);
        return unit != nullptr ? EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(
                                     static_cast<uint32_t>(unit->MetaFormationID))
                               : nullptr;
    }
    static const EGL::CMilitaryUnitPath* FinePathOf(uint32_t id) {
        EGL::CEntity* unit = Entity(id);
        const auto* movement = unit != nullptr ? unit->GetBehavior<EGL::CMilitaryMovementBehavior>() : nullptr;
        return movement != nullptr ? movement->GetFinePath() : nullptr;
    }
    int32_t Alive(int32_t player) const {
        int32_t alive = 0;
        for (uint32_t id : m_Units) {
            const EGL::CEntity* unit = Entity(id);
            if (unit != nullptr && unit->PlayerID == player && unit->Health > 0) ++alive;
        }
        return alive;
    }
    std::vector<uint32_t> m_Units;
};

TEST_F(MobileFightOnSampleDataTest, AnAttackMoveWalksToTheEnemyAndFightsItOut) {
    SetUpBattle();
    auto* fight = EntityAs<EGL::CEntity>(m_Units[0])->GetBehavior<EGL::CFightBehavior>();
    ASSERT_NE(fight, nullptr);
    ASSERT_NE(dynamic_cast<EGL::CMilCommandAlertPathToPos*>(fight->CommandStack.GetBottom()), nullptr);
    // One formation a side, with a place for every unit.
    const EGL::CMilMetaFormation* ours = FormationOf(m_Units[0]);
    const EGL::CMilMetaFormation* theirs = FormationOf(m_Units[1]);
    ASSERT_TRUE(ours != nullptr && theirs != nullptr && ours != theirs);
    EXPECT_EQ(ours->GetMemberCount(), static_cast<uint32_t>(kSide));
    EXPECT_EQ(theirs->GetMemberCount(), static_cast<uint32_t>(kSide));
    for (uint32_t id : m_Units) EXPECT_EQ(FormationOf(id), Entity(id)->PlayerID == 1 ? ours : theirs) << id;
    // Player 1's places, spaced by the logic's distances: a row of three
    // (centre, right, left) at the target, the fourth one row behind.
    std::vector<EGL::C2DVector> places;
    for (const EGL::CMilMetaFormation::SMember& member : ours->GetMembers()) places.push_back(member.TargetPos);
    for (const EGL::C2DVector expected : {EGL::C2DVector(5400.0f, 3950.0f), EGL::C2DVector(5400.0f, 4400.0f),
                                          EGL::C2DVector(5400.0f, 3500.0f), EGL::C2DVector(4750.0f, 3950.0f)}) {
        EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                                [&](const EGL::C2DVector& p) { return p.GetDistance(expected) < 75.0f; }))
            << expected.X << "," << expected.Y;
    }
    const float start = Entity(m_Units[0])->Position.X;
    Turns(30);
    EXPECT_GT(Entity(m_Units[0])->Position.X, start + 100.0f);
    // They walk by the military unit paths.
    for (uint32_t id : m_Units) {
        const EGL::CMilitaryUnitPath* path = FinePathOf(id);
        ASSERT_NE(path, nullptr) << id;
        EXPECT_EQ(path->GetClassIdentifier(), EGL::CMilitaryUnitPath::kClassId);
        EXPECT_GE(path->WayPoints.size(), 2u) << id;
    }

    // Units that run into others standing and fighting walk around them:
    // their paths avoid standing units and are not straightened.
    bool avoided = false;
    for (int32_t turn = 0; turn < kTurns; ++turn) {
        Turns(1);
        for (uint32_t id : m_Units) {
            const EGL::CMilitaryUnitPath* path = FinePathOf(id);
            if (path != nullptr && path->AvoidingCollisions && !path->CanbeSmoothed) avoided = true;
        }
    }
    EXPECT_TRUE(avoided);
    // One side is dead.
    EXPECT_TRUE(Alive(1) == 0 || Alive(2) == 0) << Alive(1) << " against " << Alive(2);
    ExpectNoDeadUnitLeft(m_Units);
}

TEST_F(MobileFightOnSampleDataTest, TheBattleEndsTheSameOnEveryRunAndAfterASaveInTheMiddle) {
    SetUpBattle();
    const std::string start = WriteSnapshot("start");
    ASSERT_FALSE(start.empty());
    Turns(kTurns);
    const std::map<uint32_t, SUnitState> straight = Outcome(m_Units);
    ExpectNoDeadUnitLeft(m_Units);

    Restore(start);
    Turns(kTurns);
    EXPECT_EQ(Outcome(m_Units), straight);

    // Saved while the two lines fight.
    Restore(start);
    Turns(137);
    auto* fighting = EntityAs<EGL::CEntity>(m_Units[0])->GetBehavior<EGL::CFightBehavior>();
    ASSERT_NE(fighting, nullptr);
    EXPECT_NE(fighting->GetBattleTarget(), 0u);
    Reload();
    Turns(kTurns - 137);
    EXPECT_EQ(Outcome(m_Units), straight);
    ExpectNoDeadUnitLeft(m_Units);
    std::filesystem::remove(start);
}

EGL::CFightBehavior* FightOf(uint32_t id) {
    EGL::CEntity* unit = EGL::GetEntityManager()->LookupEntityByID(id);
    return unit != nullptr ? unit->GetBehavior<EGL::CFightBehavior>() : nullptr;
}

TEST_F(MobileFightOnSampleDataTest, AnOrderedAttackWalksToAPlaceInReachAndFightsThere) {
    const uint32_t attacker = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
    const uint32_t target = Make("U_MilitaryMercenary", 6000.0f, 4000.0f, 2);
    ASSERT_NE(attacker, 0u);
    ASSERT_NE(target, 0u);
    Turns(2);
    EGL::CFightBehavior* fight = FightOf(attacker);
    ASSERT_NE(fight, nullptr);
    EXPECT_NE(dynamic_cast<EGL::CMilCommandDefend*>(fight->CommandStack.GetBottom()), nullptr);
    EXPECT_TRUE(fight->CanReachAttackPosition(*Entity(target), 0, 0, 1));

    EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
    Entity(attacker)->HandleEvent(order);
    Turns(1);
    EXPECT_NE(dynamic_cast<EGL::CMilCommandTargetAttack*>(fight->CommandStack.GetBottom()), nullptr);
    EXPECT_NE(dynamic_cast<EGL::CMilCommandPathToTarget*>(fight->CommandStack.GetTop()), nullptr);
    EXPECT_EQ(fight->GetPathTargetID(), target);
    EXPECT_EQ(fight->GetCurrentTarget(), target);
    EXPECT_TRUE(fight->IsAttackingTarget(target));

    int32_t turns = 0;
    while (fight->GetBattleTarget() != target && turns < 400) {
        Turns(1);
        ++turns;
    }
    ASSERT_EQ(fight->GetBattleTarget(), target) << "after " << turns << " turns";
    // It walked most of the way and stands within its sword's reach.
    const EGL::CEntity* unit = Entity(attacker);
    const EGL::CEntity* foe = Entity(target);
    EXPECT_GT(unit->Position.X, 4500.0f);
    EXPECT_LE(unit->Position.GetDistance(foe->Position),
              unit->GetBlockRadius() + foe->GetBlockRadius() + 250.0f + 1.0f);
    const int32_t health = foe->Health;
    Turns(100);
    foe = Entity(target);
    EXPECT_TRUE(foe == nullptr || foe->Health < health);
}

// A unit killed in a battle plays its dying list (3 seconds) and leaves the
// world and its square; its battle ending does not take it back into the
// fight, where a dead unit's commands no longer run.
TEST_F(MobileFightOnSampleDataTest, AUnitKilledInBattleDiesAndLeavesTheWorld) {
    const uint32_t attacker = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
    const uint32_t target = Make("U_MilitaryMercenary", 3300.0f, 4000.0f, 2);
    ASSERT_TRUE(attacker != 0 && target != 0);
    Turns(2);
    Entity(target)->Health = 1;
    EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
    Entity(attacker)->HandleEvent(order);
    int32_t turns = 0;
    while (Entity(target)->Health > 0 && turns < 400) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 400);
    const EGL::CGridPosition square = EGL::CCoordConverter::WorldToGridPos(Entity(target)->Position);
    EXPECT_EQ(Entity(target)->CurrentEntityState, EGL::CEntity::kEntityStateBusyNotAlive);
    Turns(40);
    EXPECT_EQ(Entity(target), nullptr);
    EGL::COccupationGrid* grid = EGL::GetEntityServices().OccupationGrid;
    for (EGL::CMovingEntity* unit = grid->GetFirstEntity(square.X, square.Y); unit != nullptr;
         unit = unit->GetNextInOccupationCell()) {
        EXPECT_NE(unit->GetID(), target);
    }
    ExpectNoDeadUnitLeft({attacker, target});
}

TEST_F(MobileFightOnSampleDataTest, AnAttackerPlansAnewWhenItsTargetWalksOffAtAnAngle) {
    uint32_t attacker = 0;
    uint32_t target = 0;
    ASSERT_NO_FATAL_FAILURE(OrderAttackOnTheMercenaryEast(attacker, target));
    EGL::CFightBehavior* fight = FightOf(attacker);
    auto* walk = dynamic_cast<EGL::CMilCommandPathToTarget*>(fight->CommandStack.GetTop());
    ASSERT_NE(walk, nullptr);
    const EGL::C2DVector planned = walk->TargetPos;
    EXPECT_LT(planned.Y, 4200.0f);

    // The target walks off northwards, across the attacker's way.
    EGL::CQueuedEventMove away(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(4700.0f, 8000.0f), 0.0f, false,
                               true);
    Entity(target)->HandleEvent(away);
    Turns(40);
    walk = dynamic_cast<EGL::CMilCommandPathToTarget*>(fight->CommandStack.GetTop());
    ASSERT_NE(walk, nullptr);
    EXPECT_GT(walk->TargetPos.Y, planned.Y + 500.0f);
    EXPECT_EQ(walk->MarkerPos.Y > 4500.0f, true);
}

TEST_F(MobileFightOnSampleDataTest, AWalkToATargetDroppedOnTheWayGivesTheUnitItsSpeedBack) {
    uint32_t attacker = 0;
    uint32_t target = 0;
    ASSERT_NO_FATAL_FAILURE(OrderAttackOnTheMercenaryEast(attacker, target));
    EGL::CFightBehavior* fight = FightOf(attacker);
    auto* walk = dynamic_cast<EGL::CMilCommandPathToTarget*>(fight->CommandStack.GetTop());
    ASSERT_NE(walk, nullptr);
    auto* movement = Entity(attacker)->GetBehavior<EGL::CMovementBehaviorBase>();
    const float own = walk->OriginalSpeed;
    ASSERT_GT(own, 0.0f);
    // Slowed on the way (a formation's pace), then sent elsewhere: the
    // dropped walk gives the unit its own pace back.
    movement->SetSpeedFactor(own * 0.5f);
    EGL::CQueuedEventMove away(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(3000.0f, 7000.0f), 0.0f, false);
    Entity(attacker)->HandleEvent(away);
    EXPECT_EQ(dynamic_cast<EGL::CMilCommandPathToTarget*>(fight->CommandStack.GetTop()), nullptr);
    EXPECT_FLOAT_EQ(movement->GetSpeedFactor(), own);
}

TEST_F(MobileFightOnSampleDataTest, AnAttackMoveChasesAnEnemyOutOfReachAndWaits) {
    const uint32_t unit = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
    const uint32_t enemy = Make("U_MilitaryMercenary", 4800.0f, 5000.0f, 2);
    ASSERT_TRUE(unit != 0 && enemy != 0);
    Turns(2);
    EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderAttackMove, 0, EGL::C2DVector(7000.0f, 4000.0f), 0.0f,
                                false, true);
    Entity(unit)->HandleEvent(order);
    EGL::CFightBehavior* fight = FightOf(unit);
    int32_t turns = 0;
    while (dynamic_cast<EGL::CMilCommandAlertPathToTarget*>(fight->CommandStack.GetTop()) == nullptr && turns < 200) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 200);
    EXPECT_EQ(fight->GetPathTargetID(), enemy);
    const EGL::CMilCommand* below = fight->CommandStack.GetBottom();
    ASSERT_NE(dynamic_cast<const EGL::CMilCommandAlertPathToPos*>(below), nullptr);
    EXPECT_EQ(below->State, EGL::CMilCommand::StateSuspended);
}

TEST_F(MobileFightOnSampleDataTest, ADefendWalkGivesUpATargetOutsideTheDefendRangeUnlessItAttacks) {
    struct SCase {
        const char* What;
        float TargetX;
        bool Attacking;
        bool Kept;
    };
    // The defend range is 1500 around (3000, 4000).
    const SCase cases[] = {
        {"within the range", 4000.0f, false, true},
        {"outside", 5500.0f, false, false},
        {"outside but attacking the unit", 5500.0f, true, true},
    };
    for (const SCase& c : cases) {
        const uint32_t unit = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
        const uint32_t target = Make("U_MilitaryMercenary", c.TargetX, 4000.0f, 2);
        ASSERT_TRUE(unit != 0 && target != 0) << c.What;
        Turns(1);
        if (c.Attacking) Entity(target)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, unit, 0, 0);
        EGL::CFightBehavior* fight = FightOf(unit);
        fight->SetCommand(new EGL::CMilCommandDefendPathToTarget(fight, fight->GetMoveTaskList(), target, 0, 0,
                                                                 EGL::C2DVector(3000.0f, 4000.0f), 1500.0f));
        Turns(1);
        EXPECT_EQ(fight->GetPathTargetID() == target, c.Kept) << c.What;
        Entity(unit)->Delete(false);
        Entity(target)->Delete(false);
        Turns(1);
    }
}

TEST_F(MobileFightOnSampleDataTest, ADefendingUnitDrawnAwayWalksBackToItsPlace) {
    const uint32_t id = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
    ASSERT_NE(id, 0u);
    Turns(2);
    EGL::CFightBehavior* fight = FightOf(id);
    ASSERT_NE(fight, nullptr);
    auto* defend = dynamic_cast<EGL::CMilCommandDefend*>(fight->CommandStack.GetBottom());
    ASSERT_NE(defend, nullptr);
    EXPECT_EQ(defend->DefendCenter, EGL::C2DVector(3000.0f, 4000.0f));

    Entity(id)->SetPosition(EGL::C2DVector(3500.0f, 4000.0f));
    // Queued at one pass, walking from the next.
    Turns(2);
    EXPECT_LT(Entity(id)->Position.X, 3500.0f);
    EXPECT_NE(dynamic_cast<EGL::CMilCommandDefendPathToPos*>(fight->CommandStack.GetTop()), nullptr);
    Turns(60);
    EXPECT_LT(Entity(id)->Position.GetDistance(EGL::C2DVector(3000.0f, 4000.0f)), 1.0f);
    EXPECT_EQ(fight->CommandStack.GetTop(), fight->CommandStack.GetBottom());
}

// The search on the sample map for a unit with one attack mode: the place
// found lies within the mode's reach of the target, out of its least reach
// when the unit stands too near, and on the unit's side of the target.
TEST_F(MobileFightOnSampleDataTest, TheAttackPositionSearchKeepsToTheModesReach) {
    struct SCase {
        const char* What;
        float UnitX;
        float MinRange;
        float MaxRange;
        bool OverWalls;
        bool Launch;
        float Nearest;  // the least and greatest distance from the target
        float Farthest;
    };
    // The block radii add 100 to each reach.
    const SCase cases[] = {
        {"sword from afar", 3000.0f, 0.0f, 250.0f, false, false, 0.0f, 350.0f},
        {"a least reach below 2 counts as none", 4900.0f, 1.0f, 900.0f, false, false, 0.0f, 142.0f},
        {"too near: out of the least reach", 4900.0f, 400.0f, 900.0f, false, false, 500.0f, 1000.0f},
        {"launch place", 3000.0f, 400.0f, 900.0f, true, true, 500.0f, 1000.0f},
    };
    for (const SCase& c : cases) {
        const uint32_t unitId = Make("U_MilitaryMercenary", c.UnitX, 4000.0f, 1);
        const uint32_t targetId = Make("U_MilitaryMercenary", 5000.0f, 4000.0f, 2);
        ASSERT_TRUE(unitId != 0 && targetId != 0) << c.What;
        EGL::CAttackMode mode;
        mode.MinRange = c.MinRange;
        mode.MaxRange = c.MaxRange;
        mode.CanAttackOverWalls = c.OverWalls;
        EGL::CAttackPositionSearch search(*FightOf(unitId), *Entity(unitId), *Entity(targetId), mode, 1);
        EGL::C2DVector found;
        const bool ok = c.Launch ? search.FindLaunchPosition(EGL::CAttackPositionSearch::FormBest, found)
                                 : search.Find(EGL::CAttackPositionSearch::FormBest, found);
        ASSERT_TRUE(ok) << c.What;
        const float distance = found.GetDistance(EGL::C2DVector(5000.0f, 4000.0f));
        EXPECT_GE(distance, c.Nearest) << c.What;
        EXPECT_LE(distance, c.Farthest) << c.What;
        EXPECT_LE(found.X, 5000.0f) << c.What << ": on the unit's side";
        Entity(unitId)->Delete(false);
        Entity(targetId)->Delete(false);
        Turns(1);
    }

    // A target point the unit stands on is the launch place itself.
    const uint32_t unitId = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 1);
    const uint32_t targetId = Make("U_MilitaryMercenary", 3000.0f, 4000.0f, 2);
    EGL::CAttackMode mode;
    mode.MaxRange = 900.0f;
    mode.CanAttackOverWalls = true;
    EGL::CAttackPositionSearch search(*FightOf(unitId), *Entity(unitId), *Entity(targetId), mode, 1);
    EGL::C2DVector found;
    ASSERT_TRUE(search.FindLaunchPosition(EGL::CAttackPositionSearch::FormBest, found));
    EXPECT_EQ(found, EGL::C2DVector(3000.0f, 4000.0f));
}

// A target shut in by blocked ground (a room of 1,000 around it): no place
// within a mode's reach inside the room can be walked to.  A mode that does
// not shoot over walls finds none, also right after a search that found a
// place for another target; one that does takes a launch place outside the
// room, within its reach, on the unit's ground.
TEST_F(MobileFightOnSampleDataTest, AShutInTargetIsAttackedOnlyOverItsWalls) {
    EPath::CGridManipulator block =
        Logic().GetMapLandscape()->Get().GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
    for (int32_t i = 55; i <= 65; ++i) {
        block.Set(i, 55);
        block.Set(i, 65);
        block.Set(55, i);
        block.Set(65, i);
    }
    const uint32_t unitId = Make("U_MilitaryMercenary", 3000.0f, 6000.0f, 1);
    const uint32_t shutIn = Make("U_MilitaryMercenary", 6000.0f, 6000.0f, 2);
    const uint32_t open = Make("U_MilitaryMercenary", 3000.0f, 8000.0f, 2);
    ASSERT_TRUE(unitId != 0 && shutIn != 0 && open != 0);
    Turns(1);
    struct SCase {
        const char* What;
        float MinRange;
        float MaxRange;
        bool OverWalls;
        EGL::CAttackPositionSearch::EForm Form;
        bool Found;
    };
    const SCase cases[] = {
        {"sword", 0.0f, 250.0f, false, EGL::CAttackPositionSearch::FormBest, false},
        {"bow", 400.0f, 1500.0f, false, EGL::CAttackPositionSearch::FormFirstFound, false},
        {"bow over walls, best", 400.0f, 1500.0f, true, EGL::CAttackPositionSearch::FormBest, true},
        {"bow over walls, first found", 400.0f, 1500.0f, true, EGL::CAttackPositionSearch::FormFirstFound, true},
    };
    for (const SCase& c : cases) {
        EGL::CAttackMode mode;
        mode.MinRange = c.MinRange;
        mode.MaxRange = c.MaxRange;
        mode.CanAttackOverWalls = c.OverWalls;
        EGL::C2DVector found;
        EGL::CAttackPositionSearch before(*FightOf(unitId), *Entity(unitId), *Entity(open), mode, 1);
        ASSERT_TRUE(before.Find(c.Form, found)) << c.What;
        EXPECT_LE(found.GetDistance(Entity(open)->Position), c.MaxRange + 100.0f) << c.What;

        found = EGL::C2DVector();
        EGL::CAttackPositionSearch search(*FightOf(unitId), *Entity(unitId), *Entity(shutIn), mode, 1);
        ASSERT_EQ(search.Find(c.Form, found), c.Found) << c.What << " " << found.X << "," << found.Y;
        if (!c.Found) continue;
        const float distance = found.GetDistance(EGL::C2DVector(6000.0f, 6000.0f));
        EXPECT_GE(distance, c.MinRange + 100.0f) << c.What;
        EXPECT_LE(distance, c.MaxRange + 100.0f) << c.What;
        const bool inside = found.X > 5500.0f && found.X < 6500.0f && found.Y > 5500.0f && found.Y < 6500.0f;
        EXPECT_FALSE(inside) << c.What << " " << found.X << "," << found.Y;
        EXPECT_FALSE(Logic().GetMapLandscape()->Get().IsPositionBlocked(found)) << c.What;
    }
}

}  // namespace
}  // namespace GGlue::SampleData
