/*
 * Runs an army's attack goal through approach, battle and retreat in a small scripted game world
 * and checks why and when each attack ends. A typical test enlists units, builds a plan against a
 * building of player 2, starts the goal on it and calls Update with the current turn; EnterBattle
 * shortcuts the approach. The battle itself is scripted: the fields of m_Battle decide whether it
 * has targets, is idle or may continue, and count its updates. Plans, the army's in-use mark and
 * diplomacy live in the world rather than in the goal, so a test that starts a second goal first
 * puts them back. Further tests cover the goal that walks an army home, siege engines and the
 * capture of a building.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/Facts/FactKinds.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/SiegeGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Goals/tests/AttackPlanWorld.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using namespace EAI;
using EGL::C2DVector;

class AttackPlanGoalTest : public Testing::CAttackPlanWorld {
protected:
    // A hostile building near the army: a target in reach at once.
    uint32_t NearTarget() { return Unit("B_Bakery", 4200.0f, 3200.0f, 2); }
    // Updates until the goal is in battle (at most a few updates).
    void EnterBattle(CGoalArmyProcessAttackPlan& goal) {
        // The state is tested before each update, so no update runs once the battle is reached.
        // Tests that count battle updates from here rely on that: the idle counter is still 0 when
        // this returns.
        for (int i = 0; i < 5 && goal.GetProcessState() != CGoalArmyProcessAttackPlan::PROCESS_BATTLE; ++i) {
            goal.Update(Turn());
        }
        // A fatal assertion leaves only this helper. The calling test carries on, so its later
        // checks may fail as well when the battle was never reached.
        ASSERT_EQ(goal.GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_BATTLE);
        ASSERT_EQ(goal.GetEndCondition(), 0);
    }
};

TEST_F(AttackPlanGoalTest, WithoutItsPlanTheGoalFails) {
    // The army has a soldier, so the plan that was never queued is what makes activation fail, not
    // an empty army. The goal is built by hand here because Start would supply a plan.
    Swords(1);
    CGoalArmyProcessAttackPlan goal(1, static_cast<uint32_t>(m_Army));
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_FAILED);
}

TEST_F(AttackPlanGoalTest, ActivationStartsTheApproachAtTheArmyWithItsBattle) {
    Swords(2);
    auto goal = Start(Plan(NearTarget(), ATTACK_PLAN_KEEP_ARMY));
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_APPROACH);
    EXPECT_NE(goal->GetBattleGoal(), nullptr);
    // The hot spot only has to be near this point, within 300, not exactly on it.
    EXPECT_LT(goal->GetCurrentHotSpot().GetDistance(C2DVector(2650.0f, 2500.0f)), 300.0f);
    // From no hot spot both earlier spots stay at the origin.
    EXPECT_EQ(goal->GetLastHotSpot(), C2DVector(0.0f, 0.0f));
    EXPECT_EQ(goal->GetLastSaveSpot(), C2DVector(0.0f, 0.0f));
    // The comparison is for equality: the plan's keep-army option arrives as the goal's own flag,
    // and no other attack flag may be set at activation.
    EXPECT_EQ(goal->GetAttackGoalFlags(), CGoalArmyProcessAttackPlan::kFlagKeepArmy);
    EXPECT_NE(goal->GetGoalFlags() & GOAL_FLAG_PROCESS_WITH_SUBGOAL, 0u);
}

// The end condition of the first update, case by case.
TEST_F(AttackPlanGoalTest, TheFirstUpdateEndsTheAttackForTheFirstConditionThatHolds) {
    // Arrange receives the target's unit ID and changes the world after the goal has started.
    // Expected is the end condition after one update, with 0 meaning that the attack goes on.
    struct SCase {
        const char* Name;
        uint32_t Flags;
        std::function<void(uint32_t target)> Arrange;
        int32_t Expected;
    };
    // The factor is captured by value because the inner function outlives this call. The army's
    // strength is read when the case runs, after its swords have enlisted, not while the table is
    // built.
    const auto lossesOf = [this](float factor) {
        return [this, factor](uint32_t) {
            Forces().GetArmyData(m_Army)->Losses = factor * Forces().GetArmyStrength(m_Army);
        };
    };
    // The minimum cases compare with the two swords enlisted below: asking for 3 is too weak,
    // asking for 2 is enough, and asking for 1 bow fails as there is none. Losses must be strictly
    // above strength, so a factor of 1.0 passes and 1.5 ends the attack, and only when the plan
    // asks for the morale check. The battle kind sits in the plan flags from bit 7 upwards, so
    // kind 5 is 5 * 128 = 640.
    const std::vector<SCase> cases = {
        {"hostile target", 0, [](uint32_t) {}, ATTACK_END_NONE},
        {"target gone", 0, [this](uint32_t target) { Remove(target); }, ATTACK_END_PRIMARY_TARGET},
        {"target friendly", 0, [this](uint32_t) { SetDiplomacy(EGL::DiplomacyStateFriendly); },
         ATTACK_END_TARGET_NOT_ENEMY},
        {"target neutral", 0, [this](uint32_t) { SetDiplomacy(EGL::DiplomacyStateNeutral); },
         ATTACK_END_TARGET_NOT_ENEMY},
        {"too few swords", 0, [this](uint32_t) { Forces().GetArmyData(m_Army)->AddToMinimum(0x1, 3); },
         ATTACK_END_TOO_WEAK},
        {"enough swords", 0, [this](uint32_t) { Forces().GetArmyData(m_Army)->AddToMinimum(0x1, 2); },
         ATTACK_END_NONE},
        {"too few bows", 0, [this](uint32_t) { Forces().GetArmyData(m_Army)->AddToMinimum(0x2, 1); },
         ATTACK_END_TOO_WEAK},
        {"no losses, morale checked", ATTACK_PLAN_MORALE, lossesOf(0.0f), ATTACK_END_NONE},
        {"losses equal to strength", ATTACK_PLAN_MORALE, lossesOf(1.0f), ATTACK_END_NONE},
        {"losses above strength", ATTACK_PLAN_MORALE, lossesOf(1.5f), ATTACK_END_LOW_MORAL},
        {"losses above strength, morale not checked", 0, lossesOf(1.5f), ATTACK_END_NONE},
        {"battle cannot continue", 0, [this](uint32_t) { m_Battle.Continue = false; }, ATTACK_END_NO_AMMO},
        // Battle kind 5 has no battle goal: nothing to continue with.
        {"no battle goal", 5u << 7, [](uint32_t) {}, ATTACK_END_NO_AMMO},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one world, so units, army data, queued plans, diplomacy and battle
        // answers are set back before each. Without this a case could end for a condition left
        // behind by an earlier one.
        Units().Clear();
        Forces().GetArmyData(m_Army)->ResetArmy();
        Forces().MarkArmy(m_Army, true);
        // The queue is emptied completely so that the goal started below cannot pick up the plan
        // of an earlier case.
        while (Forces().GetAttackPlanCount() > 0) {
            SAttackPlan dropped;
            Forces().PopAttackPlan(dropped);
        }
        SetDiplomacy(EGL::DiplomacyStateHostile);
        m_Battle = Testing::SBattleAnswers();
        Swords(2);
        const uint32_t target = NearTarget();
        auto goal = Start(Plan(target, c.Flags));
        // The change comes after Start, so the goal activates against a present, hostile target
        // and meets the condition in its first update.
        c.Arrange(target);
        goal->Update(Turn());
        EXPECT_EQ(goal->GetEndCondition(), c.Expected);
        // Retreat and end condition go together: the goal retreats exactly when the expected
        // condition is not 0.
        EXPECT_EQ(goal->GetProcessState() == CGoalArmyProcessAttackPlan::PROCESS_RETREAT, c.Expected != 0);
        goal->Terminate();
    }
}

TEST_F(AttackPlanGoalTest, AFriendlyTargetSendsTheArmyHomeAndTheAttackCompletesThere) {
    Swords(2);
    const uint32_t target = NearTarget();
    auto goal = Start(Plan(target));
    EnterBattle(*goal);
    SetDiplomacy(EGL::DiplomacyStateFriendly);
    // One update is enough to notice the changed diplomacy, record the reason, switch to retreat
    // and set up the gather that leads the army home.
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_TARGET_NOT_ENEMY);
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
    EXPECT_TRUE(goal->IsRetireStarted());
    ASSERT_NE(dynamic_cast<CGoalArmyGather*>(goal->GetCurrentSubGoal()), nullptr);
    const C2DVector home = m_Player.GetHomePosition();
    EXPECT_LT(goal->GetCurrentHotSpot().GetDistance(home), 300.0f);
    // The condition itself updates the goal, so the goal advances along with the world. The limit
    // of 700 makes a retreat that never finishes fail the test instead of hanging it.
    ASSERT_TRUE(RunUntil(700, [&] { return goal->Update(Turn()) != GOAL_STATUS_ACTIVE; }));
    EXPECT_EQ(goal->GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_LT(Entity(Units().GetArmyList(m_Army).front()->GetUnitID())->Position.GetDistance(home), 1000.0f);
}

TEST_F(AttackPlanGoalTest, ATimedAttackEndsOnlyAfterMoreThanItsSecondsInBattle) {
    Swords(2);
    SAttackPlan plan = Plan(NearTarget(), ATTACK_PLAN_TIME_LIMIT);
    plan.AttackTimer = 30;
    auto goal = Start(plan);
    EnterBattle(*goal);
    // The clock starts on entering battle, not at activation, so the time spent approaching does
    // not count towards the limit.
    const uint32_t entered = goal->GetStartTurn();
    EXPECT_EQ(entered, static_cast<uint32_t>(Turn()));
    // 309 turns are 30 seconds, which is not above the timer.
    Turns(309);
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), 0);
    EXPECT_GT(m_Battle.Updates, 0);
    // With ten turns to the second and whole seconds counted, turn 309 gives 30 and turn 310 gives
    // 31, the first value above the timer of 30.
    Turns(1);
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_TIMEOUT);
}

TEST_F(AttackPlanGoalTest, AnAttackWithoutTimerEndsAfterElevenIdleBattleUpdates) {
    Swords(2);
    // A battle without targets counts as idle, which makes the counter rise by one with each
    // update below.
    m_Battle.Targets = false;
    auto goal = Start(Plan(NearTarget()));
    EnterBattle(*goal);
    // The limit is tested before the update adds its own idle count. The 11th update starts from
    // 10 and passes, leaving 11; the 12th starts from 11 and ends the attack.
    for (int i = 1; i <= 11; ++i) {
        goal->Update(Turn());
        ASSERT_EQ(goal->GetEndCondition(), 0) << i;
        EXPECT_EQ(goal->GetIdleCounter(), static_cast<uint32_t>(i));
    }
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_CANT_REACH);
    // A timed attack is not ended by idleness.
    SAttackPlan timed = Plan(NearTarget(), ATTACK_PLAN_TIME_LIMIT);
    // Ending the first goal frees the army, since its plan does not keep it. The army is therefore
    // marked in use again and the old plan dropped before the second goal starts.
    goal->Terminate();
    Forces().MarkArmy(m_Army, true);
    SAttackPlan dropped;
    Forces().PopAttackPlan(dropped);
    auto second = Start(timed);
    EnterBattle(*second);
    // Fifteen updates go well past the twelfth, which ended the attack without a timer. The
    // counter still rises, but a plan with a time limit does not act on it.
    for (int i = 0; i < 15; ++i) second->Update(Turn());
    EXPECT_EQ(second->GetIdleCounter(), 15u);
    EXPECT_EQ(second->GetEndCondition(), 0);
}

TEST_F(AttackPlanGoalTest, IdleBattlesGatherAtTheLastSafeSpotAndBusyOnesResetTheCount) {
    Swords(2);
    // Here the battle reports itself idle instead of lacking targets. That raises the same counter
    // and also gives the army a gather as its sub-goal.
    m_Battle.Idle = true;
    auto goal = Start(Plan(NearTarget()));
    EnterBattle(*goal);
    goal->Update(Turn());
    EXPECT_EQ(goal->GetIdleCounter(), 1u);
    auto* gather = dynamic_cast<CGoalArmyGather*>(goal->GetCurrentSubGoal());
    ASSERT_NE(gather, nullptr);
    m_Battle.Idle = false;
    // A single busy update sets the counter back to 0, so only an unbroken run of idle updates can
    // end the attack.
    goal->Update(Turn());
    EXPECT_EQ(goal->GetIdleCounter(), 0u);
    EXPECT_GE(m_Battle.Updates, 2);
}

TEST_F(AttackPlanGoalTest, AFailedSubGoalNeverFailsTheAttack) {
    Swords(1);
    auto goal = Start(Plan(NearTarget()));
    // The scripted goal reports failure when it is processed. The attack must absorb that, staying
    // active without an end condition, so that a failed partial order does not cost the whole
    // plan.
    goal->SetSubGoal(std::make_unique<Testing::CScriptedGoal>("sub", GOAL_STATUS_ACTIVE,
                                                              std::vector<int32_t>{GOAL_STATUS_FAILED}));
    EXPECT_EQ(goal->Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal->GetEndCondition(), 0);
}

TEST_F(AttackPlanGoalTest, AbortRetreatsWithSignalAbort) {
    Swords(1);
    auto goal = Start(Plan(NearTarget()));
    EnterBattle(*goal);
    // The abort takes effect at once: condition and state are checked before any further update.
    goal->AbortAttack();
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_SIGNAL_ABORT);
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
    // Later conditions of the retreat do not replace why it began.
    m_Battle.Continue = false;
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_SIGNAL_ABORT);
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
}

TEST_F(AttackPlanGoalTest, EndingTheGoalFreesTheArmyUnlessThePlanKeepsIt) {
    m_Host.Listen(CMilitaryForces::kArmyDisbandedCallback);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // The recorded calls are shared between the rounds, so they are cleared to count only what
        // this round causes.
        Testing::CTestHost::Calls().clear();
        // A goal that ends without the keep option clears the in-use mark, so each round sets it
        // itself.
        Forces().MarkArmy(m_Army, true);
        Swords(1);
        auto goal = Start(Plan(NearTarget(), keep ? ATTACK_PLAN_KEEP_ARMY : 0));
        goal->Terminate();
        const bool inUse = (Forces().GetArmyData(m_Army)->Flags & CArmyData::kFlagInUse) != 0;
        EXPECT_EQ(inUse, keep);
        // A kept army must cause no disband callback. A freed one causes exactly one, recorded as
        // 1, a bar and the army's ID.
        EXPECT_EQ(Testing::CTestHost::Calls(), keep ? std::vector<std::string>{}
                                           : std::vector<std::string>{"1|" + std::to_string(m_Army)});
        SAttackPlan dropped;
        Forces().PopAttackPlan(dropped);
    }
}

// A river of blocked squares down column 60 splits the land into two
// sectors of the owner.
TEST_F(AttackPlanGoalTest, HotSpotsStayInTheSectorOfTheCurrentOne) {
    EGL::CLandscape& landscape = Logic().GetMapLandscape()->Get();
    EPath::CGridManipulator blocked = landscape.GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
    // The whole column is blocked, from row 0 to the last, because a single open square would join
    // both sides into one sector.
    for (int32_t row = 0; row < kMapSide; ++row) blocked.Set(60, row);
    // The goal is never activated. It therefore has no current hot spot, and the first SetHotSpot
    // below has no sector to be held to.
    CGoalArmyProcessAttackPlan goal(1, static_cast<uint32_t>(m_Army));
    ASSERT_TRUE(goal.SetHotSpot(C2DVector(3000.0f, 3000.0f)));
    const C2DVector west = goal.GetCurrentHotSpot();
    // The point at x 7000 lies across the river, so it is refused and the current spot stays as it
    // was. Setting the current spot again also returns false, as nothing changes.
    EXPECT_FALSE(goal.SetHotSpot(C2DVector(7000.0f, 3000.0f)));
    EXPECT_EQ(goal.GetCurrentHotSpot(), west);
    EXPECT_FALSE(goal.SetHotSpot(west));
    ASSERT_TRUE(goal.SetHotSpot(C2DVector(4000.0f, 3000.0f)));
    EXPECT_EQ(goal.GetLastHotSpot(), west);
    // While approaching, the spot left behind is the safe one.
    EXPECT_EQ(goal.GetLastSaveSpot(), west);
}

// Sector 1 is the hot spot's. The index is that of the last waypoint in the unbroken run at the
// start that lies in this sector, or 0 if the first is already elsewhere. In the short run a, b, c
// the way is 3000 long and d is elsewhere, giving index 2 in range; the long run reaches d after
// 6000, giving index 3 out of range. Several waypoints that never leave the sector are out of
// range too, while a single waypoint is in range in either sector.
TEST(AttackPlanRangeTest, TheLeadingWaypointsInTheHotSpotSectorDecideTheRange) {
    const C2DVector a(0, 0), b(1000, 0), c(3000, 0), d(6000, 0);
    struct SCase {
        const char* Name;
        std::vector<C2DVector> Waypoints;
        std::vector<uint32_t> Sectors;
        int32_t Index;
        bool InRange;
    };
    const std::vector<SCase> cases = {
        {"one waypoint elsewhere", {a}, {9}, 0, true},
        {"one waypoint at home", {a}, {1}, 0, true},
        {"all at home", {a, b, c}, {1, 1, 1}, 2, false},
        {"first elsewhere", {a, b, c}, {9, 1, 1}, 0, true},
        {"short run at home", {a, b, c, d}, {1, 1, 1, 9}, 2, true},
        {"long run at home", {a, b, c, d, a}, {1, 1, 1, 1, 9}, 3, false},
    };
    for (const SCase& c : cases) {
        // No case expects -1, so an index that JudgeRange leaves unwritten fails the check.
        int32_t index = -1;
        bool inRange = false;
        CGoalArmyProcessAttackPlan::JudgeRange(c.Waypoints, c.Sectors, 1, index, inRange);
        EXPECT_EQ(index, c.Index) << c.Name;
        EXPECT_EQ(inRange, c.InRange) << c.Name;
    }
}

TEST_F(AttackPlanGoalTest, TheStoredGoalKeepsItsStateAndDropsABattleOfAnotherKind) {
    Swords(2);
    auto goal = Start(Plan(NearTarget()));
    EnterBattle(*goal);
    goal->Update(Turn());
    // A gather stands where the battle goal belongs.
    goal->BattleGoal.SetGoal(std::make_unique<CGoalArmyGather>(1, static_cast<uint32_t>(m_Army)));
    for (const uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml}) {
        SCOPED_TRACE(mode);
        const std::string bytes = Testing::WriteInBlock(*goal, mode);
        CGoalArmyProcessAttackPlan read;
        Testing::ReadFromBlock(read, bytes);
        EXPECT_EQ(read.GetArmyID(), goal->GetArmyID());
        EXPECT_EQ(read.GetCurrentHotSpot(), goal->GetCurrentHotSpot());
        EXPECT_EQ(read.GetLastHotSpot(), goal->GetLastHotSpot());
        EXPECT_EQ(read.GetLastSaveSpot(), goal->GetLastSaveSpot());
        EXPECT_EQ(read.GetStartTurn(), goal->GetStartTurn());
        // The process state survives although the battle goal does not: the goal comes back in
        // battle with no battle goal, because a gather is not accepted in that place.
        EXPECT_EQ(read.GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_BATTLE);
        EXPECT_EQ(read.GetIdleCounter(), goal->GetIdleCounter());
        EXPECT_EQ(read.GetGoalStatus(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(read.GetBattleGoal(), nullptr);
    }
}

// A target the army's units attack without harming it (the sample
// soldiers cannot hurt a building) is given up after kNoDamageTurns: the
// attacks on it are called off and a stored goal remembers it; harm done starts the count anew, and giving up
// the plan's own target ends the attack as one the army cannot carry out.
TEST_F(AttackPlanGoalTest, ATargetTheArmyDoesNotHarmForLongIsGivenUp) {
    const std::vector<uint32_t> swords = Swords(2);
    const uint32_t target = NearTarget();
    // A second building that is not the plan's target. Giving it up must call off only the attack
    // on it and leave the plan running.
    const uint32_t side = Unit("B_Bakery", 4200.0f, 5200.0f, 2);
    auto goal = Start(Plan(target));
    EnterBattle(*goal);
    // Orders the attack directly on the unit, so the test decides who attacks what. The last check
    // makes sure the unit really holds the attack goal, since the watch list depends on such
    // goals.
    const auto attack = [this](uint32_t unit, uint32_t on) {
        CMilitaryUnitInfo* info = Units().GetUnit(static_cast<int32_t>(unit));
        ASSERT_NE(info, nullptr);
        info->SetGoal(std::make_unique<CGoalUnitAttack>(1, unit, on, true));
        ASSERT_NE(dynamic_cast<const CGoalUnitAttack*>(info->GetGoal()), nullptr);
    };
    const auto attacking = [this](uint32_t unit) {
        return dynamic_cast<const CGoalUnitAttack*>(Units().GetUnit(static_cast<int32_t>(unit))->GetGoal()) != nullptr;
    };
    attack(swords[0], side);
    attack(swords[1], target);
    // This update starts the count for both targets, taking their present health as the value to
    // compare with.
    goal->Update(Turn());
    ASSERT_EQ(goal->GetWatchedTargets().size(), 2u);
    const int32_t health = Entity(target)->Health;
    ASSERT_GT(health, 1);

    // The waiting time is split in two with one point of damage in between. The plan's target then
    // starts a new count at half time, while the count of the side target runs through both
    // halves.
    Turns(static_cast<int32_t>(CGoalArmyProcessAttackPlan::kNoDamageTurns) / 2);
    Entity(target)->Health = health - 1;
    goal->Update(Turn());
    Turns(static_cast<int32_t>(CGoalArmyProcessAttackPlan::kNoDamageTurns) / 2);
    goal->Update(Turn());
    // The side target, unharmed for the whole time, is given up; the
    // plan's target was harmed halfway.
    EXPECT_EQ(goal->GetGivenUpTargets(), std::vector<uint32_t>{side});
    EXPECT_FALSE(attacking(swords[0]));
    EXPECT_TRUE(attacking(swords[1]));
    EXPECT_EQ(goal->GetEndCondition(), 0);

    // A stored goal keeps what it watches and what it gave up (a gather
    // stands in for the test's battle, which cannot be stored).
    goal->BattleGoal.SetGoal(std::make_unique<CGoalArmyGather>(1, static_cast<uint32_t>(m_Army)));
    for (const uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml}) {
        SCOPED_TRACE(mode);
        CGoalArmyProcessAttackPlan read;
        // Writer and reader are given the same version, so both work with the same layout of the
        // stored data.
        const uint32_t version = goal->GetSerializationVersion();
        Testing::ReadFromBlock(read, Testing::WriteInBlock(*goal, mode, version), version);
        EXPECT_EQ(read.GetGivenUpTargets(), goal->GetGivenUpTargets());
        // The side target has left the watch list on being given up, so only the plan's target
        // remains, with its reduced health and the turn its count started.
        ASSERT_EQ(read.GetWatchedTargets().size(), 1u);
        EXPECT_EQ(read.GetWatchedTargets()[0].ID, target);
        EXPECT_EQ(read.GetWatchedTargets()[0].Health, health - 1);
        EXPECT_EQ(read.GetWatchedTargets()[0].Since, goal->GetWatchedTargets()[0].Since);
    }
    // The scripted battle goal goes back in place of the gather, so that the updates below run in
    // a battle that m_Battle controls again.
    goal->BattleGoal.SetGoal(std::make_unique<Testing::CTestBattleGoal>(1, static_cast<uint32_t>(m_Army), m_Battle));
    // The gather took the army's orders: the attack is given again.
    attack(swords[1], target);

    // The plan's own target, unharmed since, is given up in its turn and
    // the attack ends.
    Turns(static_cast<int32_t>(CGoalArmyProcessAttackPlan::kNoDamageTurns) / 2 + 1);
    goal->Update(Turn());

    EXPECT_TRUE(goal->IsGivenUp(target));
    EXPECT_FALSE(attacking(swords[1]));
    // The attack's end is checked after one more update, in which the goal finds its own target
    // given up.
    goal->Update(Turn());
    EXPECT_EQ(goal->GetEndCondition(), ATTACK_END_CANT_REACH);
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
    goal->Terminate();
}

// A stored goal that has an end condition but still attacks turns home.
TEST_F(AttackPlanGoalTest, AStoredEndedAttackThatStillFightsRetreats) {
    Swords(1);
    auto goal = Start(Plan(NearTarget()));
    EnterBattle(*goal);
    // XML is chosen because the stored condition can then be changed as text, producing a state in
    // which the attack has ended but the goal still says battle.
    std::string xml = Testing::WriteInBlock(*goal, Tw::SerializationModeXml);
    const std::string none = "<EndCondition>0</EndCondition>";
    const size_t at = xml.find(none);
    // The replacement needs a valid position. If the element is missing or written differently,
    // the test stops here and prints the stored text.
    ASSERT_NE(at, std::string::npos) << xml;
    xml.replace(at, none.size(), "<EndCondition>5</EndCondition>");
    CGoalArmyProcessAttackPlan read;
    Testing::ReadFromBlock(read, xml);
    ASSERT_EQ(read.GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_BATTLE);
    // One update resolves the contradiction in favour of the stored condition: value 5 is kept as
    // ATTACK_END_TOO_WEAK and the state becomes retreat.
    read.Update(Turn());
    EXPECT_EQ(read.GetEndCondition(), ATTACK_END_TOO_WEAK);
    EXPECT_EQ(read.GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
    read.Terminate();
}

// --- steal and retire
// -------------------------------------------------------------------------

class StealAndRetireTest : public Testing::CAttackPlanWorld {};

TEST_F(StealAndRetireTest, MoreThanNinetyFivePercentMustStandAtTheDestination) {
    const C2DVector destination(3000.0f, 3000.0f);
    std::vector<uint32_t> units;
    for (int i = 0; i < 20; ++i) {
        // The units stand in two rows of ten, with x from 2800 to 3160 and y at 2900 or 3000, as i
        // / 10 is a whole-number division. The farthest is about 224 from the destination, so all
        // have arrived at first.
        units.push_back(Enlist(Unit("U_MilitaryLeader", 2800.0f + 40.0f * static_cast<float>(i % 10),
                                    2900.0f + 100.0f * static_cast<float>(i / 10)),
                               m_Army));
    }
    CGoalArmyStealAndRetire goal(1, static_cast<uint32_t>(m_Army), destination);
    EXPECT_TRUE(goal.HasArrived());
    // 19 of 20 are exactly 95 %.
    Entity(units.back())->SetPosition(C2DVector(7000.0f, 7000.0f));
    // The share must be above 95 %, so with 20 units a single one missing is enough to hold the
    // goal open.
    EXPECT_FALSE(goal.HasArrived());
    Entity(units.back())->SetPosition(destination);
    EXPECT_TRUE(goal.HasArrived());
    // A listed unit whose entity is gone has not arrived.
    Entity(units.front())->Delete(false);
    Turns(1);
    EXPECT_FALSE(goal.HasArrived());
}

TEST_F(StealAndRetireTest, TheRetreatEndsAtTheDestinationOrAfterSixHundredTurns) {
    const std::vector<uint32_t> army = Swords(2, 2000.0f, 2000.0f);
    const C2DVector home = m_Player.GetHomePosition();
    CGoalArmyStealAndRetire goal(1, static_cast<uint32_t>(m_Army), home);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The first DoProcess sets the start turn to 100. At 700 exactly 600 turns have passed and the
    // goal stays active; at 701 it is 601 and the goal completes. The turns are passed in by hand
    // and the world stands still, so time alone ends this retreat.
    EXPECT_EQ(goal.DoProcess(100), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetGoalStartTurn(), 100u);
    EXPECT_EQ(goal.DoProcess(700), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.DoProcess(701), GOAL_STATUS_COMPLETED);
    // Empty-handed battalions are sent home.
    CGoalArmyStealAndRetire walk(1, static_cast<uint32_t>(m_Army), home);
    walk.Activate();
    // The limit of 600 lies within the goal's own time limit, so completion here has to come from
    // the battalions arriving.
    ASSERT_TRUE(RunUntil(600, [&] { return walk.Update(Turn()) == GOAL_STATUS_COMPLETED; }));
    for (uint32_t leader : army) EXPECT_LT(Entity(leader)->Position.GetDistance(home), 500.0f);
}

}  // namespace

namespace {

using namespace EAI;
using EGL::C2DVector;

class AttackPlanSiegeTest : public Testing::CAttackPlanWorld {};

// When no siege goal can be made the engines' state is still noted and the
// attack waits.
TEST_F(AttackPlanSiegeTest, DeployedEnginesHoldTheApproachAndCartsHoldTheBattle) {
    Swords(2);
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 2500.0f, 3000.0f), m_Army);
    auto goal = Start(Plan(Unit("B_Bakery", 4200.0f, 3200.0f, 2)));
    // Keeps the goal from making its packing goal, so the deployed catapult stays as it is. The
    // approach is then held with no sub-goal, and the flag shows that the engine was noticed.
    goal->WithoutSiegeGoals = true;
    for (int i = 0; i < 3; ++i) goal->Update(Turn());
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_APPROACH);
    EXPECT_NE(goal->GetAttackGoalFlags() & CGoalArmyProcessAttackPlan::kFlagSiegeDeployed, 0u);
    EXPECT_EQ(goal->GetCurrentSubGoal(), nullptr);
    // The engine packed: the army reaches the battle, where its cart waits
    // to be unpacked before any fighting.
    Units().SetArmy(static_cast<int32_t>(catapult), 0);
    Enlist(Unit("U_CatapultCart", 2500.0f, 3000.0f), m_Army);
    for (int i = 0; i < 3; ++i) goal->Update(Turn());
    EXPECT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_BATTLE);
    EXPECT_EQ(goal->GetAttackGoalFlags() & CGoalArmyProcessAttackPlan::kFlagSiegeDeployed, 0u);
    // While the cart waits, the battle is not updated and the idle counter stays at 0, so waiting
    // for engines does not bring the attack closer to ending as idle.
    EXPECT_EQ(m_Battle.Updates, 0);
    EXPECT_EQ(goal->GetIdleCounter(), 0u);
}

// A bow battalion is sent to take the target building when the player may
// capture and the plan asks for it or the building's door is broken; the
// leader refuses a foreign building whose door holds.
TEST_F(AttackPlanSiegeTest, ABowBattalionIsSentToCaptureTheTargetBuilding) {
    // The pointer is kept after the insertion because each case below changes the fact's value
    // through it.
    auto* capture = new CFactSimpleNumericInt();
    capture->FactID = FS::MakeFactCode("FCOP");
    capture->PlayerID = 1;
    m_Player.Facts.Insert(capture);
    const uint32_t bow = Enlist(Battalion("U_MilitaryBow", 2500.0f, 2800.0f), m_Army);
    Swords(1);
    const uint32_t tower = Unit("B_WatchTower_ME", 4200.0f, 3200.0f, 2);
    const int32_t health = Entity(tower)->Health;
    struct SCase {
        int32_t Allowed;
        uint32_t Flags;
        bool DoorBroken;
        bool Captured;
    };
    // The first case fails for lack of permission, although the plan asks and the door is broken.
    // The second has permission and the request, but the door holds. The third succeeds through
    // the broken door alone, without the plan's flag. It has to come last: the bow then leaves
    // m_Army for army 1 and would be missing from a later case.
    for (const SCase& c : {SCase{0, ATTACK_PLAN_CAPTURE, true, false}, SCase{1, ATTACK_PLAN_CAPTURE, false, false},
                           SCase{1, 0, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.Allowed << " " << c.Flags << " " << c.DoorBroken);
        capture->SetValue(c.Allowed);
        m_Player.Facts.CheckAges(Turn() + 1);
        // A health of 1 stands for a broken door; otherwise the tower gets its first health back,
        // so no damage carries over between cases.
        Entity(tower)->Health = c.DoorBroken ? 1 : health;
        auto goal = Start(Plan(tower, c.Flags));
        for (int i = 0; i < 3; ++i) goal->Update(Turn());
        ASSERT_EQ(goal->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_BATTLE);
        EXPECT_EQ(goal->GetCaptureUnit(), c.Captured ? bow : 0u);
        const CMilitaryUnitInfo* record = Units().GetUnit(static_cast<int32_t>(bow));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetArmyID(), c.Captured ? 1 : m_Army);
        EXPECT_EQ(record->HasGoalOfClass(CGoalUnitMountBuilding::kClassId), c.Captured);
        // The goal is destroyed before its plan is dropped from the queue, so the next case starts
        // with its own plan.
        goal.reset();
        SAttackPlan dropped;
        Forces().PopAttackPlan(dropped);
    }
}

}  // namespace

namespace {

using namespace EAI;

class AttackPlanWithSiegeGoalsTest : public Testing::CAttackPlanWorld {};

// On the way a deployed engine is packed into its cart by the packing goal;
// the approach goes on with the cart.
TEST_F(AttackPlanWithSiegeGoalsTest, ADeployedEngineIsPackedBeforeTheArmyMovesOn) {
    Swords(2);
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 2500.0f, 3000.0f), m_Army);
    auto goal = Start(Plan(Unit("B_Bakery", 4200.0f, 3200.0f, 2)));
    // The siege goals are left enabled here, so the first update already answers the deployed
    // engine with the packing goal as sub-goal.
    goal->Update(Turn());
    EXPECT_NE(dynamic_cast<CGoalArmyDisassambleSiegeEngine*>(goal->GetCurrentSubGoal()), nullptr);
    for (int i = 0; i < 5; ++i) goal->Update(Turn());
    // The engine may be gone entirely or still be found but marked as removed; both mean that it
    // has been packed.
    EXPECT_TRUE(Entity(catapult) == nullptr || Entity(catapult)->IsRemoved()) << "the engine became its cart";
}

}  // namespace
