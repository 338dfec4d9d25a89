// The battle goals and the gates on a path, on the real logic over the
// sample data: player 1 is the computer player with its army, player 2 its
// enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/BattleGoals.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/tests/RecordedCommand.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Military/GatesOnPath.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/MilMetaFormation.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"

namespace {

using namespace EAI;
using EGL::C2DVector;

// Player 1 alone has a CAIPlayer in these tests; player 2 exists as units, buildings, walls and
// gates on the map.
constexpr int32_t kAI = 1;
constexpr int32_t kEnemy = 2;
// Half of pi, in radians. A gate turned by this angle has its turrets apart along y, so it fits
// into a wall that runs along a line of constant x.
constexpr float kQuarterTurn = 1.5707964f;

// Player 1's AI player, found through the host.
class CBattleHost : public Testing::CForcesHost {
public:
    // Both the base and this class keep pointing into the player passed in, so that player has to
    // outlive the host.
    explicit CBattleHost(CAIPlayer& player) : CForcesHost(player.General.GetForces()), m_Player(player) {}
    // Any id but kAI gets null, so code that looks up the enemy's AI player here must cope with
    // there being none.
    CAIPlayer* FindAIPlayer(int32_t player) override { return player == kAI ? &m_Player : nullptr; }

private:
    CAIPlayer& m_Player;
};

// Fixture in which one AI army meets an enemy on the sample map. A test enlists units, stores a
// plan with Plan or has the attack task run one through Attack, then calls FindTargets on a battle
// goal before Update or DoProcess. The outcome is read from the goals left in the unit records.
class BattleGoalTest : public Testing::CMilitarySampleWorld {
protected:
    // The base comes first, since diplomacy, unit making and the forces all need the running
    // logic.
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        MakeHostile(kAI, kEnemy);
        Logic().IsFoWActive = false;
        m_Player.General.SetPlayerID(kAI);
        m_Army = Forces().GetFreeArmyIndex();
        // Index 0 will not do for the army, because units whose record says army 0 belong to no
        // army.
        ASSERT_GE(m_Army, 1);
        Forces().MarkArmy(m_Army, true);
    }
    // Undoes SetUp from the top: the tasks with their attack goals go first, then the unit
    // records, which own the unit goals, and the world they ran on goes last.
    void TearDown() override {
        m_Player.CEO.GetTasks().Clear();
        Units().Clear();
        CMilitarySampleWorld::TearDown();
    }
    CMilitaryForces& Forces() { return m_Player.General.GetForces(); }
    CMilitaryUnitManager& Units() { return Forces().GetUnitManager(); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // The AI's record of a unit, not its entity. Callers use the result without a null check, so
    // the id must have gone through Enlist before.
    CMilitaryUnitInfo* Record(uint32_t id) { return Units().GetUnit(static_cast<int32_t>(id)); }
    // Makes the record before setting the army, as SetArmy works on the unit manager's records.
    // Army 0 records a unit but leaves it unattached, as the spare ammunition carts need.
    uint32_t Enlist(uint32_t id, int32_t army) {
        EXPECT_NE(id, 0u);
        RecordUnit(Forces(), id);
        EXPECT_TRUE(Units().SetArmy(static_cast<int32_t>(id), army));
        return id;
    }
    uint32_t Sword(float x, float y) { return Enlist(Battalion("U_MilitarySword", x, y), m_Army); }
    // The plan the goals of the army read.
    SAttackPlan& Plan(uint32_t primaryTarget, uint32_t flags = 0) {
        // PrimaryTarget 0 means a plan without a primary target. Members not set here keep the
        // defaults of SAttackPlan.
        SAttackPlan plan;
        plan.ArmyID = m_Army;
        plan.PrimaryTarget = static_cast<int32_t>(primaryTarget);
        plan.Flags = flags;
        EXPECT_TRUE(Forces().PushAttackPlan(plan, true));
        // The local plan dies at the end of the method, so the stored record is looked up and
        // returned. Tests change that record afterwards, for example its area or preferred
        // targets, and the goals see the change.
        SAttackPlan* kept = m_Player.General.FindAttackPlanRecord(m_Army);
        EXPECT_NE(kept, nullptr);
        return *kept;
    }
    // The army's plan taken up by the attack task: the attack-plan goal
    // that runs it (with the battle goal of the plan's kind), or null.
    CGoalArmyProcessAttackPlan* Attack(uint32_t primaryTarget) {
        // The plan has to be stored before the task executes, since that one Execute call is what
        // picks it up and makes the goal.
        Plan(primaryTarget);
        auto task = std::make_unique<CTaskAttackFSM>(kAI);
        // The plain pointer is taken before the move, because the task list owns the task from
        // then on. The goal returned below belongs to that task and is gone once TearDown clears
        // the list.
        CTaskAttackFSM* kept = task.get();
        EXPECT_TRUE(m_Player.CEO.GetTasks().AddTask(std::move(task)));
        kept->Execute(Turn());
        return kept->FindAttackPlanGoal(m_Army);
    }
    SAttackPlan& RunningPlan() {
        // Asks by way of the whole player, not its General alone, so the plan is still found after
        // Attack has handed it to the task.
        SAttackPlan* plan = FindAttackPlanRecord(m_Player, m_Army);
        EXPECT_NE(plan, nullptr);
        return *plan;
    }
    // The target of the unit's attack goal, 0 without one.
    uint32_t AttackTargetOf(uint32_t unit) {
        // A dynamic_cast of null gives null, so a unit without a goal and one with another kind of
        // goal both end up as 0.
        const auto* attack = dynamic_cast<const CGoalUnitAttack*>(Record(unit)->GetGoal());
        return attack != nullptr ? attack->GetTargetUnitID() : 0;
    }

    // A wall of the player across the whole map along x = 5000 with a gate
    // at y = 4800; the gate blocks the strips beside its opening up to its
    // turrets, the opening is its gate area's.
    uint32_t GateInWallLine(int32_t player) {
        const uint32_t gate = Gate(5000.0f, 4800.0f, player, kQuarterTurn);
        C2DVector first;
        C2DVector second;
        // Position and angle must be those the gate was made with, or the wall ends would miss its
        // turrets.
        EGL::CWallGatePlan::GetTurretPositions(TypeOf("B_WallGate_ME"), At(gate), kQuarterTurn, first, second);
        // Which turret comes first depends on the gate's angle, so min and max sort them: one wall
        // runs from y = 100 up to the lower turret, the other from the upper turret to 9600.
        Wall(5000.0f, 100.0f, std::min(first.Y, second.Y), player);
        Wall(5000.0f, std::max(first.Y, second.Y), 9600.0f, player);
        return gate;
    }
    // The entity must exist, as the pointer is used unchecked; code that may meet dead units tests
    // Entity(id) first.
    static C2DVector At(uint32_t id) { return Entity(id)->GetPosition(); }

    // Declared before m_Host, which refers to it: members are built in this order and destroyed in
    // reverse, so the host never outlives the player.
    CAIPlayer m_Player;
    CBattleHost m_Host{m_Player};
    int32_t m_Army = 0;
};

// --- gates on a path
// ------------------------------------------------------------------------------

TEST_F(BattleGoalTest, GatesOnThePathAreFoundOnTheTilesTheirOwnerMarks) {
    const uint32_t gate = GateInWallLine(kEnemy);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    ASSERT_EQ(wallGate->GetGateState(), EGL::CWallGate::GateAutomatic);
    // Both points lie 3000 from the wall line at the height of the opening, so the straight way
    // between them leads through the gate.
    const C2DVector west(2000.0f, 4800.0f);
    const C2DVector east(8000.0f, 4800.0f);

    std::vector<SGateOnPath> gates;
    ASSERT_TRUE(m_Player.General.FindGatesOnPath(gates, west, east, 1));
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].GateID, gate);
    // Index 0 would be the start of the path itself; the gate comes further along.
    EXPECT_GT(gates[0].WaypointIndex, 0);
    EXPECT_EQ(gates[0].Position, At(gate));
    EXPECT_FLOAT_EQ(gates[0].Orientation, wallGate->Orientation);
    EXPECT_EQ(gates[0].Flags, static_cast<uint32_t>(GATE_ON_PATH_HOSTILE));
    EXPECT_TRUE(gates[0].BlocksTheWay());
    EXPECT_FALSE(IsWayClear(gates));

    // Guarded, the enemy's gate lets the way through; for its own player no
    // gate bars anything.
    wallGate->SetGateState(EGL::CWallGate::GateGuarded, wallGate->GetGateState());
    ASSERT_TRUE(m_Player.General.FindGatesOnPath(gates, west, east, 1));
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].Flags, static_cast<uint32_t>(GATE_ON_PATH_HOSTILE | GATE_ON_PATH_GUARDED));
    EXPECT_TRUE(IsWayClear(gates));
    // Back to the state of the first query, so that the difference in flags below comes from who
    // is asking and not from the gate.
    wallGate->SetGateState(EGL::CWallGate::GateAutomatic, wallGate->GetGateState());
    ASSERT_TRUE(FindGatesOnPath(kEnemy, gates, west, east, 1));
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].Flags, 0u);

    // No way at all: closed, and too narrow for the big engines.
    EXPECT_FALSE(m_Player.General.FindGatesOnPath(gates, west, east, 3));
    // The list still held the gate from the query before, so this also shows that a failed search
    // empties it.
    EXPECT_TRUE(gates.empty());
    wallGate->SetGateState(EGL::CWallGate::GateClosed, wallGate->GetGateState());
    EXPECT_FALSE(m_Player.General.FindGatesOnPath(gates, west, east, 1));
    // On this side of the wall: a path without gates.
    ASSERT_TRUE(m_Player.General.FindGatesOnPath(gates, west, C2DVector(2000.0f, 8000.0f), 1));
    // An empty list comes with both outcomes: no path at all, and a path without gates. The return
    // value tells them apart.
    EXPECT_TRUE(gates.empty());
}

TEST_F(BattleGoalTest, ABattalionWalksThroughAnOpenGateAndNotThroughAClosedOne) {
    const uint32_t gate = GateInWallLine(kEnemy);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    // Round either end of the wall is more than 9000 long: in these turns
    // only the opening leads east.
    constexpr int32_t kTurns = 250;
    for (const int32_t state : {EGL::CWallGate::GateOpen, EGL::CWallGate::GateClosed}) {
        SCOPED_TRACE(state);
        wallGate->SetGateState(state, wallGate->GetGateState());
        Turns(1);
        // The battalion belongs to the gate's owner, so what stops it in the second round is the
        // closed state and not hostility.
        const uint32_t leader = Battalion("U_MilitarySword", 4000.0f, 4800.0f, kEnemy);
        ASSERT_NE(leader, 0u);
        EGL::CQueuedEventMove walk(EGL::CFightBehavior::kOrderMove, 0, C2DVector(6200.0f, 4800.0f), 0.0f, false);
        Entity(leader)->HandleEvent(walk);
        std::vector<uint32_t> battalion;
        ASSERT_NE(Entity(leader)->GetBehavior<EGL::CLeaderFightBehavior>(), nullptr);
        Entity(leader)->GetBehavior<EGL::CLeaderFightBehavior>()->GetSoldierIDs(battalion);
        // GetSoldierIDs leaves the leader out, so it is added to have the whole battalion watched.
        battalion.push_back(leader);
        // 5600 is 600 past the wall and 600 short of the goal of the walk, so soldiers who stand
        // behind their leader still count as through. The null check comes first because At uses
        // the entity unchecked.
        const auto east = [&] {
            return std::all_of(battalion.begin(), battalion.end(),
                               [](uint32_t id) { return Entity(id) != nullptr && At(id).X > 5600.0f; });
        };
        // Where each unit first stood beyond the wall's line.
        std::vector<C2DVector> crossed(battalion.size());
        std::vector<C2DVector> last(battalion.size());
        for (size_t i = 0; i < battalion.size(); ++i) last[i] = At(battalion[i]);
        for (int32_t turn = 0; turn < kTurns && !east(); ++turn) {
            Turns(1);
            for (size_t i = 0; i < battalion.size(); ++i) {
                const C2DVector now = At(battalion[i]);
                // Keeps the first crossing only. A unit going from X = 4990 to 5030 has its new
                // position stored; as that X is at least 5000, the test for 0 then fails and later
                // crossings change nothing.
                if (last[i].X < 5000.0f && now.X >= 5000.0f && crossed[i].X == 0.0f) crossed[i] = now;
                last[i] = now;
            }
        }
        if (state == EGL::CWallGate::GateOpen) {
            EXPECT_TRUE(east());
            // A unit with no crossing noted keeps its initial vector, whose Y is far from 4800,
            // and fails here too.
            for (const C2DVector& at : crossed) EXPECT_NEAR(at.Y, 4800.0f, 150.0f) << "through the opening";
        } else {
            // With the gate closed east() stays false, so this is checked after the full 250
            // turns.
            for (uint32_t id : battalion) EXPECT_LT(At(id).X, 5000.0f) << id;
        }
        // Clears the ground for the next gate state, which starts a new battalion at the same
        // place.
        for (uint32_t id : battalion) Remove(id);
    }
}

// --- wipe out
// ------------------------------------------------------------------------------------

TEST_F(BattleGoalTest, WipeOutMasksFollowTheWayToThePrimaryTarget) {
    const uint32_t bakery = Unit("B_Bakery", 7000.0f, 2000.0f, kEnemy);
    const uint32_t behindGate = Unit("B_Bakery", 8000.0f, 5000.0f, kEnemy);
    struct SCase {
        uint32_t Kind;
        uint32_t Blocked;
        STargetMasks Clear;
        STargetMasks Barred;
    };
    // Blocked bits are taken out of both masks: for kind 0x40 on a clear way, 0xE18000 without
    // 0x210000 leaves 0xC08000, and 0x18000 leaves 0x8000. Kind 0x3 gets the same masks either
    // way, while kind 0x10 gets targets only when the way is barred.
    const SCase cases[] = {
        {0x40, 0, {0xE18000, 0x18000}, {0x18000, 0}},
        {0x40, 0x210000, {0xC08000, 0x8000}, {0x8000, 0}},
        {0x10, 0, {0, 0}, {0x60000, 0}},
        {0x4, 0, {0, 0x80400}, {0x80400, 0x1078000}},
        {0x4, CatapultBlockedTargets(0, true), {0, 0x80400}, {0x80400, 0x1000000}},
        {0x3, 0, {0xFFF, 0x1200000}, {0xFFF, 0x1200000}},
        {0x100, 0, {0, 0}, {0, 0}},
    };
    const C2DVector hotSpot(2000.0f, 2000.0f);
    // The order matters: the wall is built in the last round only and would stay for later ones.
    // Target 0 counts as barred, just as the bakery behind the gate does.
    for (uint32_t target : {bakery, 0u, behindGate}) {
        SCOPED_TRACE(target);
        if (target == behindGate) GateInWallLine(kEnemy);
        // Empties the queue, so that the plan of the round before cannot be the one found for the
        // army.
        for (SAttackPlan popped; Forces().PopAttackPlan(popped);) {
        }
        Plan(target);
        CGoalArmyWipeOutBuildings goal(kAI, static_cast<uint32_t>(m_Army));
        // Works out the way state that GetTargetMasks goes by, so it has to run first; whether it
        // finds a target does not matter here.
        goal.FindTargets(hotSpot);
        const bool clear = target == bakery;
        EXPECT_EQ(goal.GetWayState().WayClearForSiegeEngines, clear);
        EXPECT_EQ(goal.GetWayState().WayClearForAnyone, clear);
        for (const SCase& c : cases) {
            // Odd starting values, so that a mask the goal failed to write would show up, even
            // where 0 is expected.
            STargetMasks masks{0xDEAD, 0xBEEF};
            goal.GetTargetMasks(masks.Preferred, masks.Other, c.Kind, c.Blocked);
            EXPECT_EQ(masks, clear ? c.Clear : c.Barred) << c.Kind << " " << c.Blocked;
        }
    }
}

TEST_F(BattleGoalTest, WipeOutAimsTheAttackAtTheTargetEachTimeTheWayOpens) {
    Sword(2000.0f, 2000.0f);
    const uint32_t bakery = Unit("B_Bakery", 7000.0f, 2000.0f, kEnemy);
    const uint32_t otherBakery = Unit("B_Bakery", 6000.0f, 7000.0f, kEnemy);
    // A battle goal on its own would not do: the hot spot and the last safe spot are kept by the
    // attack-plan goal that leads it.
    CGoalArmyProcessAttackPlan* attack = Attack(bakery);
    ASSERT_NE(attack, nullptr);
    auto* goal = dynamic_cast<CGoalArmyWipeOutBuildings*>(attack->GetBattleGoal());
    ASSERT_NE(goal, nullptr);
    const C2DVector start = attack->GetCurrentHotSpot();
    ASSERT_LT(start.GetDistance(C2DVector(2000.0f, 2000.0f)), 1000.0f);
    // Distances are measured to the entrance and not to the building's centre.
    auto entrance = [](uint32_t id) { return Entity(id)->CastToBuilding()->GetEntrancePosition(); };

    // The way is open from the start: the hot spot moves to the target, and
    // the spot it left is the safe one.
    goal->FindTargets(start);
    EXPECT_TRUE(goal->GetWayState().WayClearForSiegeEngines);
    EXPECT_LT(attack->GetCurrentHotSpot().GetDistance(entrance(bakery)), 1600.0f);
    EXPECT_EQ(attack->GetLastSaveSpot(), start);

    // Still open: the hot spot stays where the attack put it.  The search
    // goes round that hot spot, not the position asked about (off the map,
    // it would be a narrow one).
    ASSERT_TRUE(attack->SetHotSpot(C2DVector(3000.0f, 3000.0f)));
    // Read back, as the attack may not place the hot spot exactly where it was asked to.
    const C2DVector moved = attack->GetCurrentHotSpot();
    goal->FindTargets(C2DVector(-50000.0f, -50000.0f));
    EXPECT_EQ(attack->GetCurrentHotSpot(), moved);
    EXPECT_FLOAT_EQ(goal->GetLastSearchRadius(), 5250.0f);

    // Closed (no target), then open towards another target: aimed anew.
    RunningPlan().PrimaryTarget = 0;
    // This call makes the goal see the way closed. The next one then finds it open again, and that
    // change is what moves the hot spot.
    goal->FindTargets(moved);
    EXPECT_FALSE(goal->GetWayState().WayClearForSiegeEngines);
    EXPECT_EQ(attack->GetCurrentHotSpot(), moved);
    RunningPlan().PrimaryTarget = static_cast<int32_t>(otherBakery);
    goal->FindTargets(moved);
    EXPECT_TRUE(goal->GetWayState().WayClearForSiegeEngines);
    EXPECT_LT(attack->GetCurrentHotSpot().GetDistance(entrance(otherBakery)), 1600.0f);
}

TEST_F(BattleGoalTest, WipeOutSendsIdleSiegeEnginesBackToTheLastSafeSpot) {
    const uint32_t ram = Enlist(Unit("U_MilitaryBatteringRam", 2500.0f, 2000.0f), m_Army);
    const uint32_t tower = Enlist(Unit("U_MilitarySiegeTower", 2500.0f, 2800.0f), m_Army);
    const uint32_t busyRam = Enlist(Unit("U_MilitaryBatteringRam", 1800.0f, 2800.0f), m_Army);
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 1800.0f, 2000.0f), m_Army);
    const uint32_t bakery = Unit("B_Bakery", 7000.0f, 2000.0f, kEnemy);
    CGoalArmyProcessAttackPlan* attack = Attack(bakery);
    ASSERT_NE(attack, nullptr);
    auto* goal = dynamic_cast<CGoalArmyWipeOutBuildings*>(attack->GetBattleGoal());
    ASSERT_NE(goal, nullptr);
    // Moves the hot spot to the bakery and keeps the old one as the safe spot. Without this step
    // there would be no distant place for the engines to return to.
    goal->FindTargets(attack->GetCurrentHotSpot());
    const C2DVector safe = attack->GetLastSaveSpot();
    ASSERT_GT(safe.GetDistance(attack->GetCurrentHotSpot()), 3000.0f) << "the hot spot moved to the target";
    // An attack goal in its record makes this ram busy, the one difference that matters between it
    // and the first ram.
    Record(busyRam)->SetGoal(std::make_unique<CGoalUnitAttack>(kAI, busyRam, bakery, true));
    ASSERT_NE(Record(busyRam)->GetGoal(), nullptr);

    // The way is open: neither rams nor towers search, so the idle ones
    // walk back as one formation, facing the way the attack goes.
    EXPECT_EQ(goal->DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    // Just the catapult's bit: neither the ram's nor the tower's is set, which is what makes those
    // two idle.
    EXPECT_EQ(goal->GetSiegeEngineMask(), 0x4u);
    const int32_t formationId = MetaFormationOfEntity(ram);
    // Formation ids start above 0; 0 stands for a unit in no formation, as checked for the
    // catapult below.
    ASSERT_GT(formationId, 0);
    auto* formations = dynamic_cast<EGL::CMilMetaFormationManager*>(EGL::GetLogicPointers().MetaFormationManager);
    ASSERT_NE(formations, nullptr);
    const EGL::CMilMetaFormation* formation = formations->GetMilMetaFormationByID(static_cast<uint32_t>(formationId));
    ASSERT_NE(formation, nullptr);
    EXPECT_NEAR(formation->TargetPos.X, safe.X, 1.0f);
    EXPECT_NEAR(formation->TargetPos.Y, safe.Y, 1.0f);
    EXPECT_NEAR(formation->TargetOrientation, attack->GetOrientation(), 1e-4f);
    EXPECT_TRUE(formation->IsMember(ram));
    EXPECT_TRUE(formation->IsMember(tower));
    EXPECT_FALSE(formation->IsMember(busyRam)) << "an engine at work stays";
    EXPECT_EQ(MetaFormationOfEntity(catapult), 0) << "catapults always count as searching";
}

TEST_F(BattleGoalTest, WipeOutSearchesFarAroundAnOpenHotSpotAndNearAroundANarrowOne) {
    Sword(1500.0f, 6000.0f);
    const std::vector<uint32_t> wall = Wall(1000.0f, 5500.0f, 8500.0f);
    const C2DVector open(4000.0f, 2000.0f);
    const C2DVector narrow = At(wall.front());
    // Sector 0 means that something of size 3 has no room at the position. That is what makes a
    // hot spot narrow, so both cases are made sure of before the search.
    ASSERT_NE(EGL::GetLogicLandscape()->GetSectorAtPositionForSize(open, 3), 0u);
    ASSERT_EQ(EGL::GetLogicLandscape()->GetSectorAtPositionForSize(narrow, 3), 0u);
    Plan(0);
    // Away 3000 from either hot spot (soldiers of the sample data attack
    // military units only).
    Battalion("U_MilitaryBow", open.X + 3000.0f, open.Y, kEnemy);
    // 3000 lies between the two radii, 1500 and 5250, so an enemy at the same distance is found
    // from the open spot and missed from the narrow one.
    Battalion("U_MilitaryBow", narrow.X + 3000.0f, narrow.Y, kEnemy);

    CGoalArmyWipeOutBuildings goal(kAI, static_cast<uint32_t>(m_Army));
    EXPECT_TRUE(goal.FindTargets(open));
    EXPECT_FLOAT_EQ(goal.GetLastSearchRadius(), 5250.0f);
    EXPECT_EQ(goal.GetSiegeEngineMask(), 0u);
    EXPECT_FALSE(goal.FindTargets(narrow));
    EXPECT_FLOAT_EQ(goal.GetLastSearchRadius(), 1500.0f);
    // FindTargets only tells whether something is there. Even its earlier true answer did not give
    // the goal a target; that takes an update.
    EXPECT_FALSE(goal.HasTarget());
}

TEST_F(BattleGoalTest, WipeOutWithOnlySoldiersSendsThemAllAtTheFirstTarget) {
    const uint32_t primary = Battalion("U_MilitaryBow", 6000.0f, 2000.0f, kEnemy);
    const uint32_t nearer = Battalion("U_MilitarySword", 4000.0f, 2500.0f, kEnemy);
    // Only about 1800 from the hot spot and so closer than the primary target, but these soldiers
    // cannot attack a building, so it must not be chosen.
    Unit("B_Outpost_ME", 4500.0f, 1000.0f, kEnemy);
    const std::vector<uint32_t> soldiers = {Sword(2000.0f, 2000.0f), Sword(2000.0f, 3000.0f)};
    const uint32_t busy = Sword(2500.0f, 3500.0f);
    // Takes the battalion out of the choice: it gets no target although it has no goal.
    Record(busy)->SetVisible(false);
    Plan(primary);

    CGoalArmyWipeOutBuildings goal(kAI, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.IsIdle());
    ASSERT_TRUE(goal.FindTargets(C2DVector(3000.0f, 2000.0f)));
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.GetWayState().SoldiersOnly);
    EXPECT_TRUE(goal.HasTarget());
    // The end condition goes with the target: 1 while there is one, 0 again once it is lost.
    EXPECT_EQ(goal.GetEndCondition(), 1);
    EXPECT_FALSE(goal.IsIdle());
    EXPECT_TRUE(goal.FindTargets(C2DVector(0.0f, 0.0f))) << "while it has a target";
    // One target for all: the first candidate.  The primary target is of a
    // preferred class, so it ranks with the others, and the nearer
    // battalion comes first.
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), nearer) << id;
    EXPECT_EQ(AttackTargetOf(busy), 0u);
    // Catapults are always taken as searching.
    EXPECT_EQ(goal.GetSiegeEngineMask(), 0x4u);

    // The target gone and nothing else worth it: no target.
    Remove(primary);
    Remove(nearer);
    // The plan still names the removed battalion, so its target is cleared as well. The outpost
    // still stands, yet it gives these soldiers no target.
    Forces().FindAttackPlan(m_Army)->PrimaryTarget = 0;
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_FALSE(goal.HasTarget());
    EXPECT_EQ(goal.GetEndCondition(), 0);
}

TEST_F(BattleGoalTest, WipeOutGivesEachTowerARiderAndTheCatapultsTheirCarts) {
    const std::vector<uint32_t> catapults = {Enlist(Unit("U_MilitaryCatapult", 2000.0f, 4500.0f), m_Army),
                                             Enlist(Unit("U_MilitaryCatapult", 2000.0f, 5100.0f), m_Army)};
    const uint32_t tower = Enlist(Unit("U_MilitarySiegeTower", 2500.0f, 6000.0f), m_Army);
    const uint32_t first = Sword(1500.0f, 3500.0f);
    const uint32_t last = Sword(1500.0f, 6500.0f);
    std::vector<uint32_t> carts;
    // Enlisted in army 0, so they are free to be taken. Two catapults take the first two, although
    // the third, at y = 1800, stands nearest to them.
    for (float y : {1000.0f, 1400.0f, 1800.0f}) carts.push_back(Enlist(Unit("U_AmmunitionCart", 1500.0f, y), 0));
    Plan(0, 0x1);  // the carts stay with the catapults

    CGoalArmyWipeOutBuildings goal(kAI, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    goal.FindTargets(C2DVector(1500.0f, 4800.0f));
    // The second pass shows that the work is handed out once: the rider, the escort and the carts
    // keep their jobs, and the third cart is still left alone.
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
        EXPECT_FALSE(goal.GetWayState().WayClearForAnyone) << "no primary target";
        // Catapults always count as searching; nothing to attack here.
        EXPECT_EQ(goal.GetSiegeEngineMask(), 0x4u);
        EXPECT_FALSE(goal.HasTarget());
        // Set although the army holds two catapults and a tower, so it must not be read as a list
        // of what the army consists of.
        EXPECT_TRUE(goal.GetWayState().SoldiersOnly);
        // One rider per tower, from the back of the melee battalions.
        EXPECT_NE(dynamic_cast<CGoalUnitMountSiegeTower*>(Record(last)->GetGoal()), nullptr);
        // The job sits with the soldier who rides; the tower's own record stays free.
        EXPECT_EQ(Record(tower)->GetGoal(), nullptr);
        // The other soldier escorts an engine (and stays an escort).
        EXPECT_NE(dynamic_cast<CGoalUnitAccompanyUnit*>(Record(first)->GetGoal()), nullptr);
        // As many ammunition carts as catapults join the army, and follow.
        EXPECT_NE(dynamic_cast<CGoalUnitControlAmmoCart*>(Record(carts[0])->GetGoal()), nullptr);
        EXPECT_NE(dynamic_cast<CGoalUnitControlAmmoCart*>(Record(carts[1])->GetGoal()), nullptr);
        EXPECT_EQ(Record(carts[2])->GetArmyID(), 0);
    }
    for (uint32_t id : catapults) EXPECT_EQ(Record(id)->GetGoal(), nullptr);
    EXPECT_FALSE(goal.IsIdle()) << "a rider is at work";
    EXPECT_EQ(Record(carts[0])->GetArmyID(), m_Army);
}

TEST_F(BattleGoalTest, SupportUnitsFollowCrewAndEscortTheNearestEngine) {
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 3000.0f, 3000.0f), m_Army);
    const uint32_t cart = Enlist(Unit("U_AmmunitionCart", 2500.0f, 2500.0f), m_Army);
    const uint32_t idleCart = Enlist(Unit("U_AmmunitionCart", 2500.0f, 3500.0f), 0);
    const uint32_t nearer = Sword(3500.0f, 3000.0f);
    const uint32_t farther = Sword(1000.0f, 1000.0f);
    const uint32_t hidden = Sword(3200.0f, 3200.0f);
    // At about 283 from the catapult this battalion is the nearest of the three, so only its being
    // hidden keeps it from being chosen.
    Record(hidden)->SetVisible(false);
    auto goalOf = [&](uint32_t id) { return Record(id)->GetGoal(); };

    // The three Assign methods are called on the General directly and need neither a plan nor a
    // battle goal, just the army's records.
    m_Player.General.AssignAmmunitionCarts(m_Army);
    EXPECT_NE(dynamic_cast<CGoalUnitControlAmmoCart*>(goalOf(cart)), nullptr);
    EXPECT_EQ(goalOf(idleCart), nullptr) << "not of the army";
    // Comparing the pointer and not only the type shows that the second call leaves the goal
    // object in place instead of making a new one.
    const CGoal* cartGoal = goalOf(cart);
    m_Player.General.AssignAmmunitionCarts(m_Army);
    EXPECT_EQ(goalOf(cart), cartGoal) << "a cart with a goal keeps it";

    // One engine, two soldiers: both go to it, the nearer first.
    m_Player.General.AssignSiegeEscorts(m_Army);
    for (uint32_t id : {nearer, farther}) EXPECT_NE(dynamic_cast<CGoalUnitAccompanyUnit*>(goalOf(id)), nullptr);
    EXPECT_EQ(goalOf(hidden), nullptr);
    m_Player.General.AssignCatapultCrews(m_Army);
    EXPECT_NE(dynamic_cast<CGoalUnitAccompanyUnit*>(goalOf(nearer)), nullptr) << "busy soldiers stay escorts";

    // A catapult without its crew takes one free soldier, the nearer.
    ASSERT_FALSE(Record(catapult)->GetFightBehavior()->HasEnoughWarMachineCrew());
    // Escorts count as busy, so their goals are dropped before the crew can be picked. The nearer
    // soldier is 500 from the catapult, the other about 2800.
    for (uint32_t id : {nearer, farther}) Record(id)->SetGoal(nullptr);
    m_Player.General.AssignCatapultCrews(m_Army);
    EXPECT_NE(dynamic_cast<CGoalUnitOperateCatapult*>(goalOf(nearer)), nullptr);
    EXPECT_EQ(goalOf(farther), nullptr);
}

// --- hunt
// -----------------------------------------------------------------------------------------

TEST_F(BattleGoalTest, HuntSendsEveryFreeSoldierAtTheLivingPrimaryTarget) {
    const uint32_t prey = Battalion("U_MilitaryBow", 8500.0f, 8500.0f, kEnemy);
    const uint32_t nearEnemy = Battalion("U_MilitarySword", 2500.0f, 2500.0f, kEnemy);
    const std::vector<uint32_t> soldiers = {Sword(2000.0f, 2000.0f), Sword(2000.0f, 3000.0f)};
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 1500.0f, 1500.0f), m_Army);
    Plan(prey);

    CGoalArmyHuntUnits goal(kAI, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.IsIdle());
    // The prey is not near the hot spot; it is near the other one.
    EXPECT_FALSE(goal.FindTargets(C2DVector(2000.0f, 2000.0f)));
    // While the prey lives, it alone counts. The other enemy is about 707 from the first hot spot
    // and did not make the answer true; the prey is about 707 from this one and does.
    EXPECT_TRUE(goal.FindTargets(C2DVector(8000.0f, 8000.0f)));
    // Values that no mask call would give by chance: the hunt leaves both arguments as they were,
    // so a caller has to set them beforehand.
    uint32_t preferred = 7;
    uint32_t other = 9;
    goal.GetTargetMasks(preferred, other, 0x3, 0);
    EXPECT_EQ(preferred, 7u);
    EXPECT_EQ(other, 9u);

    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.HasTarget());
    EXPECT_FALSE(goal.IsIdle());
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), prey) << "whatever the distance";
    EXPECT_EQ(Record(catapult)->GetArmyID(), 0) << "support units leave the hunt";

    // The prey gone: the enemy near the hot spot instead; nobody left: idle.
    Remove(prey);
    // The old attack goals would keep the soldiers busy, and only free soldiers are sent at the
    // new target.
    for (uint32_t id : soldiers) Record(id)->SetGoal(nullptr);
    EXPECT_TRUE(goal.FindTargets(C2DVector(2200.0f, 2200.0f))) << "it still has a target";
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.HasTarget());
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), nearEnemy);
    Remove(nearEnemy);
    for (uint32_t id : soldiers) Record(id)->SetGoal(nullptr);
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_FALSE(goal.HasTarget());
    EXPECT_TRUE(goal.IsIdle());
}

// --- raid
// -----------------------------------------------------------------------------------------

TEST_F(BattleGoalTest, RaidNotesItsOwnWallsAndAttacksInsideItsArea) {
    const uint32_t centre = Unit("B_Bakery", 5000.0f, 2500.0f, kEnemy);
    const uint32_t swords = Battalion("U_MilitarySword", 5500.0f, 3000.0f, kEnemy);
    Battalion("U_MilitaryBow", 4500.0f, 2000.0f, kEnemy);
    // Up to about 2120 from the area's centre, at its ends. The enemy wall on the other side is
    // equally far, so the owner alone decides which of the two is noted.
    const std::vector<uint32_t> ownWall = Wall(3500.0f, 1000.0f, 4000.0f, kAI);
    Wall(6500.0f, 1000.0f, 4000.0f, kEnemy);
    Wall(500.0f, 5500.0f, 8500.0f, kAI);  // outside the area
    const std::vector<uint32_t> soldiers = {Sword(2000.0f, 2000.0f), Sword(2000.0f, 3000.0f)};
    SAttackPlan& plan = Plan(0, 2u << 7);
    // Written into the stored plan before the goal is activated, as Activate collects the walls
    // inside this area. The 25 is not in map units, since wall pieces more than 1500 away count as
    // inside.
    plan.AD.AddEntity(static_cast<int32_t>(centre), 25.0f);
    plan.PreferedTargets = 0x3;  // melee and ranged battalions
    plan.BlockedTargetTypes = 0x2;

    CGoalArmyRaid goal(kAI, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The order counts too: the goal lists the pieces as they were built.
    std::vector<int32_t> expected(ownWall.begin(), ownWall.end());
    EXPECT_EQ(goal.GetWalls(), expected);
    EXPECT_TRUE(goal.CanContinue());
    uint32_t preferred = 0;
    uint32_t other = 0;
    goal.GetTargetMasks(preferred, other, 0x3, 0);
    // Preferred targets 0x3 without the blocked 0x2 leave 0x1.
    EXPECT_EQ(preferred, 0x1u);
    EXPECT_EQ(other, 0x18000u);

    EXPECT_FALSE(goal.FindTargets(C2DVector(500.0f, 9000.0f))) << "outside the area";
    // The archers are about 707 from this hot spot and the swordsmen about 1580, so by distance
    // alone the archers would be attacked first.
    ASSERT_TRUE(goal.FindTargets(C2DVector(4000.0f, 2500.0f)));
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.HasTarget());
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), swords) << "the blocked archers are left alone";

    // The area's entity gone: the raid cannot go on, nor start again.
    Remove(centre);
    EXPECT_FALSE(goal.CanContinue());
    CGoalArmyRaid late(kAI, static_cast<uint32_t>(m_Army));
    EXPECT_EQ(late.Activate(), GOAL_STATUS_FAILED);
    EXPECT_EQ(CGoalArmyRaid(kAI, 30).Activate(), GOAL_STATUS_FAILED) << "an army without a plan";
}

TEST_F(BattleGoalTest, RaidBehindAGateGoesForGatesOnly) {
    GateInWallLine(kEnemy);
    const uint32_t centre = Unit("B_Bakery", 7000.0f, 4800.0f, kEnemy);
    const uint32_t swords = Battalion("U_MilitarySword", 7000.0f, 5600.0f, kEnemy);
    // The raiders got in already; the hot spot decides.
    const std::vector<uint32_t> soldiers = {Sword(6000.0f, 3500.0f), Sword(6000.0f, 6500.0f)};
    SAttackPlan& plan = Plan(0, 2u << 7);
    // The area lies round a building behind the wall, so the side on which the hot spot lies
    // decides whether the gate is in the way.
    plan.AD.AddEntity(static_cast<int32_t>(centre), 30.0f);
    plan.PreferedTargets = 0x3;

    CGoalArmyRaid goal(kAI, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_TRUE(goal.FindTargets(C2DVector(6000.0f, 4800.0f))) << "the battalion, seen from inside";
    // From a hot spot outside the wall the way leads through the gate: only
    // gates are wanted, and these soldiers cannot attack them.
    goal.FindTargets(C2DVector(2500.0f, 4800.0f));
    // DoProcess goes by the way found in the last FindTargets call, so each change of hot spot
    // needs that call first. Its answer is not checked here, only what the soldiers then do.
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_FALSE(goal.HasTarget());
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), 0u);
    // Inside, the battalion is the target.
    goal.FindTargets(C2DVector(6000.0f, 4800.0f));
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(goal.HasTarget());
    for (uint32_t id : soldiers) EXPECT_EQ(AttackTargetOf(id), swords);
}

// --- storage
// --------------------------------------------------------------------------------------

// The goals as a stored file may leave them.
class CStoredRaid final : public CGoalArmyRaid {
public:
    // Fills the protected members directly, so a raid with walls, a target and a mask can be
    // stored without a plan or a world around it.
    explicit CStoredRaid(std::vector<int32_t> walls) : CGoalArmyRaid(kAI, 12) {
        Walls = std::move(walls);
        HaveTarget = true;
        SiegeEngineMask = 0x44;
    }
};

TEST_F(BattleGoalTest, BattleGoalsAreMadeByTheirClassAndKeepTheirMembers) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        struct SCase {
            std::unique_ptr<CGoal> Goal;
            uint32_t ClassId;
        };
        // Built anew for each mode, because the slot takes the goals over. The wall ids test the
        // stored width and sign: 65540 cut to 16 bits would come back as 4, and -3 must stay
        // negative. The empty list is a case of its own.
        SCase cases[] = {
            {std::make_unique<CGoalArmyWipeOutBuildings>(kAI, 12), 0xABD6EE45},
            {std::make_unique<CGoalArmyHuntUnits>(kAI, 12), 0xE386E675},
            {std::make_unique<CStoredRaid>(std::vector<int32_t>{7, -3, 65540}), 0x0CA193D5},
            {std::make_unique<CStoredRaid>(std::vector<int32_t>{}), 0x0CA193D5},
        };
        for (SCase& c : cases) {
            CGoalSlot slot;
            slot.SetGoal(std::move(c.Goal));
            CGoalSlot copy;
            // The second slot starts empty, so the class of the goal made in it can come only from
            // the stored data.
            Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
            auto* read = dynamic_cast<CGoalArmyBattleGoal*>(copy.GetGoal());
            ASSERT_NE(read, nullptr) << std::hex << c.ClassId;
            EXPECT_EQ(read->GetClassIdentifier(), c.ClassId);
            EXPECT_EQ(read->GetOwnerID(), kAI);
            EXPECT_EQ(read->GetArmyID(), 12u);
            const auto* original = dynamic_cast<CGoalArmyBattleGoal*>(slot.GetGoal());
            EXPECT_EQ(read->HasTarget(), original->HasTarget());
            EXPECT_EQ(read->GetSiegeEngineMask(), original->GetSiegeEngineMask());
            // Null for the other two kinds, which have no walls to compare.
            if (const auto* raid = dynamic_cast<CGoalArmyRaid*>(read)) {
                EXPECT_EQ(raid->GetWalls(), dynamic_cast<const CGoalArmyRaid*>(original)->GetWalls());
            }
        }
    }
}

}  // namespace
