/*
 * Checks how CTaskAttackFSM moves queued attack plans into its slots, reports their end to the
 * script, cancels them, gives up its armies on removal and survives a save. The fixture puts one
 * task into the player's CEO pool, and the tests feed it by pushing plans to Forces(). Most tests
 * step the task directly with Run(); the last one goes through the pool's RunTasks, because there
 * the task is removed while it executes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/tests/AttackPlanWorld.h"
#include "AI/Tasks/AttackTask.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "Script/Lua/LuaState.h"

namespace {

using namespace EAI;

// Each test starts with a fresh attack task for player 1, already in the CEO pool, so lookups that
// start from the player find it.
class AttackTaskTest : public Testing::CAttackPlanWorld {
protected:
    void SetUp() override {
        CAttackPlanWorld::SetUp();
        auto task = std::make_unique<CTaskAttackFSM>(1);
        m_Task = task.get();
        ASSERT_TRUE(m_Player.CEO.GetTasks().AddTask(std::move(task)));
    }
    void TearDown() override {
        // The tasks go before the base tears down its world, so that OnRemoved still has the
        // player and armies to work on.
        m_Player.CEO.GetTasks().Clear();
        CAttackPlanWorld::TearDown();
    }
    // A plan against nothing for a new army: it ends at its first update
    // with "PrimaryTarget" and, having no units, is home at once.
    int32_t QueueTargetlessPlan() {
        const int32_t army = Forces().GetFreeArmyIndex();
        EXPECT_GE(army, 0);
        SAttackPlan plan;
        plan.ArmyID = army;
        plan.AttackTimer = -1;
        EXPECT_TRUE(Forces().PushAttackPlan(plan, true));
        return army;
    }
    // A plan of an army of two sword battalions against a hostile building.
    int32_t QueueBattalionPlan(float y) {
        const int32_t army = Forces().GetFreeArmyIndex();
        // The battalions stand at x 2500 and 2800 and the target at x 4200 with the same y, which
        // leaves a way to go, so the attack is still running after the few steps a test makes.
        for (int i = 0; i < 2; ++i) Enlist(Battalion("U_MilitarySword", 2500.0f + 300.0f * i, y), army);
        SAttackPlan plan;
        plan.ArmyID = army;
        plan.PrimaryTarget = static_cast<int32_t>(Unit("B_Bakery", 4200.0f, y, 2));
        plan.AttackTimer = -1;
        EXPECT_TRUE(Forces().PushAttackPlan(plan, true));
        return army;
    }
    // Bypasses the pool: the current turn is not set and m_RunDepth stays 0. A callback that
    // removes the task must therefore not be reached from here, as the task would be destroyed
    // inside its own Execute.
    void Run() { m_Task->Execute(Turn()); }
    CGoalArmyProcessAttackPlan* Attack(int32_t slot) {
        // Null means either an empty slot or a goal of another kind; a check that a slot is really
        // empty has to ask GetSlotGoal itself.
        return dynamic_cast<CGoalArmyProcessAttackPlan*>(m_Task->GetSlotGoal(slot));
    }

    // Borrowed from the pool, so it dangles once the task has been removed outside a run.
    CTaskAttackFSM* m_Task = nullptr;
};

TEST_F(AttackTaskTest, EmptySlotsTakeTheQueuedPlansOldestFirstAndFullSlotsLetThemWait) {
    std::vector<int32_t> armies;
    // One plan more than there are slots, so exactly one must be left waiting.
    for (int i = 0; i < CTaskAttackFSM::kSlotCount + 1; ++i) armies.push_back(QueueTargetlessPlan());
    // Confirms that every push took a new army and the indices follow one another; with a repeated
    // index the lookups by army below would prove nothing.
    ASSERT_EQ(armies.back(), armies.front() + CTaskAttackFSM::kSlotCount);
    Run();
    for (int32_t slot = 0; slot < CTaskAttackFSM::kSlotCount; ++slot) {
        ASSERT_NE(Attack(slot), nullptr) << slot;
        EXPECT_EQ(static_cast<int32_t>(Attack(slot)->GetArmyID()), armies[static_cast<size_t>(slot)]);
        EXPECT_EQ(m_Task->GetPlan(slot).ArmyID, armies[static_cast<size_t>(slot)]);
    }
    EXPECT_EQ(Forces().GetAttackPlanCount(), 1u);
    // The task's records and goals are the ones the army goals find.
    EXPECT_EQ(FindAttackTask(m_Player), m_Task);
    EXPECT_EQ(FindAttackPlanRecord(m_Player, armies[3]), &m_Task->GetPlan(3));
    // This plan is still in the queue, yet the lookup gives null: while the task exists its slots
    // answer, not the queue.
    EXPECT_EQ(FindAttackPlanRecord(m_Player, armies.back()), nullptr);
    EXPECT_EQ(m_Task->FindAttackPlanGoal(armies[5]), Attack(5));
    EXPECT_EQ(m_Task->FindAttackPlanGoal(armies.back()), nullptr);
    // A battle goal of an army finds its attack and its plan the same way.
    Testing::CTestBattleGoal battle(1, static_cast<uint32_t>(armies[3]), m_Battle);
    EXPECT_EQ(battle.GetAttackPlanGoal(), Attack(3));
    EXPECT_EQ(battle.GetAttackPlanRecord(), &m_Task->GetPlan(3));
}

// Follows one attack run by run: taken, retreating, reported as ended, then gone from its slot.
TEST_F(AttackTaskTest, AnEndedAttackReportsItsEndConditionThenItsEndOnceAndFreesTheSlot) {
    m_Host.Listen(CTaskAttackFSM::kEndConditionCallback);
    m_Host.Listen(CTaskAttackFSM::kEndCallback);
    const int32_t army = QueueTargetlessPlan();
    const std::string a = std::to_string(army);
    Run();  // the plan is taken
    Run();  // "PrimaryTarget": the army retreats
    ASSERT_NE(Attack(0), nullptr);
    EXPECT_EQ(Attack(0)->GetEndCondition(), ATTACK_END_PRIMARY_TARGET);
    EXPECT_TRUE(Testing::CTestHost::Calls().empty());
    Run();  // home: the attack has completed
    // The callbacks are told apart by their form. For army 5 the end condition arrives first as
    // "1|5|1", then the end as "1|5", both starting with the player.
    const std::vector<std::string> reported = {"1|" + a + "|1", "1|" + a};
    EXPECT_EQ(Testing::CTestHost::Calls(), reported);
    // The plan record is already reset in the run that reports the end, while the completed goal
    // still sits in the slot.
    EXPECT_EQ(m_Task->GetPlan(0), SAttackPlan());
    ASSERT_NE(Attack(0), nullptr);
    EXPECT_EQ(Attack(0)->GetGoalStatus(), GOAL_STATUS_COMPLETED);
    // Further runs let the goal leave the slot and would expose a second report, since the list of
    // calls must stay the same.
    for (int i = 0; i < 3; ++i) Run();
    EXPECT_EQ(Testing::CTestHost::Calls(), reported);
    EXPECT_EQ(m_Task->GetSlotGoal(0), nullptr);
    EXPECT_EQ(Forces().GetArmyData(army)->Flags & CArmyData::kFlagInUse, 0u);
    // The empty slot takes the next plan.
    const int32_t next = QueueTargetlessPlan();
    Run();
    ASSERT_NE(Attack(0), nullptr);
    EXPECT_EQ(static_cast<int32_t>(Attack(0)->GetArmyID()), next);
}

TEST_F(AttackTaskTest, CancellingSendsRunningAttacksHomeWithSignalAbort) {
    const int32_t first = QueueBattalionPlan(2500.0f);
    const int32_t second = QueueBattalionPlan(4500.0f);
    // Taken and activated, not yet updated: no end condition so far.
    Run();
    ASSERT_NE(Attack(0), nullptr);
    ASSERT_NE(Attack(1), nullptr);
    ASSERT_EQ(Attack(0)->GetEndCondition(), 0);
    // The argument is an army, not a slot: the attack in slot 1 turns to retreat at once, without
    // another run, and slot 0 is untouched.
    m_Task->CancelAttack(second);
    EXPECT_EQ(Attack(0)->GetEndCondition(), 0);
    EXPECT_EQ(Attack(1)->GetEndCondition(), ATTACK_END_SIGNAL_ABORT);
    EXPECT_EQ(Attack(1)->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
    m_Task->CancelAllAttacks();
    EXPECT_EQ(Attack(0)->GetEndCondition(), ATTACK_END_SIGNAL_ABORT);
    EXPECT_EQ(static_cast<int32_t>(Attack(0)->GetArmyID()), first);
}

TEST_F(AttackTaskTest, RemovingTheTaskEndsEveryAttackAndFreesTheArmies) {
    m_Host.Listen(CMilitaryForces::kArmyDisbandedCallback);
    const int32_t first = QueueTargetlessPlan();
    const int32_t second = QueueTargetlessPlan();
    Run();
    // Both plans must have left the queue for slots, or the removal would have only one attack to
    // end.
    ASSERT_NE(Attack(1), nullptr);
    // No run is under way, so the pool destroys the task within this call and m_Task must not be
    // used afterwards. The disband reports come in slot order.
    ASSERT_TRUE(m_Player.CEO.GetTasks().RemoveTask(CTaskAttackFSM::kName));
    EXPECT_EQ(Testing::CTestHost::Calls(),
              (std::vector<std::string>{"1|" + std::to_string(first), "1|" + std::to_string(second)}));
    // Without the task the General's queue serves the plan lookups again.
    EXPECT_EQ(FindAttackTask(m_Player), nullptr);
    const int32_t queued = QueueTargetlessPlan();
    EXPECT_NE(FindAttackPlanRecord(m_Player, queued), nullptr);
}

TEST_F(AttackTaskTest, TheStoredTaskKeepsItsRunningAttacksAndTheirPlans) {
    const int32_t first = QueueBattalionPlan(2500.0f);
    const int32_t second = QueueBattalionPlan(4500.0f);
    Run();
    // The first run takes the plans and the second updates the goals, so the comparison covers
    // attacks that have begun.
    Run();
    for (uint32_t mode : Testing::kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = Testing::WritePart(mode, [&](Tw::ISerializer& s) { m_Task->Serialize(&s, 1); });
        // Built without a player and outside any pool, so the player ID expected below has to come
        // from the stream.
        CTaskAttackFSM read;
        Testing::ReadPart(*stream, [&](Tw::ISerializer& s) { read.Serialize(&s, 1); });
        EXPECT_EQ(read.PlayerID, 1);
        for (int32_t slot = 0; slot < CTaskAttackFSM::kSlotCount; ++slot) {
            EXPECT_EQ(read.GetPlan(slot), m_Task->GetPlan(slot)) << slot;
        }
        // Slot 1 is checked rather than slot 0 to show that a goal returns to its own slot with
        // its own army.
        const auto* goal = dynamic_cast<CGoalArmyProcessAttackPlan*>(read.GetSlotGoal(1));
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(static_cast<int32_t>(goal->GetArmyID()), second);
        EXPECT_EQ(goal->GetCurrentHotSpot(), Attack(1)->GetCurrentHotSpot());
        EXPECT_EQ(goal->GetProcessState(), Attack(1)->GetProcessState());
        EXPECT_EQ(read.GetPlan(0).ArmyID, first);
        EXPECT_EQ(read.GetSlotGoal(2), nullptr);
    }
}

// The script stops attacking from inside the end report: the task leaves
// its pool in the middle of its run and starts no attack after that.
TS::CTaskPool* g_AttackTaskPool = nullptr;

int StopAttackingFromTheScript(lua_State* /*L*/) {
    // Runs inside the task's own Execute. OnRemoved happens right here, but the object lives on in
    // the pool's retired list until RunTasks is over.
    g_AttackTaskPool->RemoveTask(CTaskAttackFSM::kName);
    return 0;
}

TEST_F(AttackTaskTest, ATaskRemovedByTheEndReportStartsNoFurtherAttack) {
    g_AttackTaskPool = &m_Player.CEO.GetTasks();
    m_Host.GetScriptState()->SetGlobalFunction(CTaskAttackFSM::kEndCallback, &StopAttackingFromTheScript);
    const int32_t first = QueueTargetlessPlan();
    const int32_t second = QueueTargetlessPlan();
    g_AttackTaskPool->RunTasks(Turn());
    g_AttackTaskPool->RunTasks(Turn());
    // Queued after two runs, when the first two attacks are about to report their end. Slots from
    // 2 up are empty, so a task that carried on after its removal would take this plan.
    const int32_t waiting = QueueTargetlessPlan();
    ASSERT_TRUE(g_AttackTaskPool->HasTask(CTaskAttackFSM::kName));
    g_AttackTaskPool->RunTasks(Turn());
    EXPECT_FALSE(g_AttackTaskPool->HasTask(CTaskAttackFSM::kName));
    // Both attacks ended with the task; the third plan still waits.
    for (const int32_t army : {first, second}) {
        EXPECT_EQ(Forces().GetArmyData(army)->Flags & CArmyData::kFlagInUse, 0u) << army;
    }
    EXPECT_EQ(Forces().GetAttackPlanCount(), 1u);
    EXPECT_NE(Forces().FindAttackPlan(waiting), nullptr);
    g_AttackTaskPool = nullptr;
}

}  // namespace
