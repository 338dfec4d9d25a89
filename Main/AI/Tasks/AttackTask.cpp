/*
 * Runs a computer player's attacks side by side, each as a goal in a slot whose plan record lies
 * at the same index in a second array. Execute moves plans from the General's queue into empty
 * slots, updates the running goals and tells the script when one ends. The cancel methods only
 * signal the goals: a cancelled attack keeps its slot until Execute has seen it end.
 */
#include "AI/Tasks/AttackTask.h"

#include <memory>

#include "AI/Goals/AIHost.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Players/AIPlayer.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CTaskAttackFSM, EAI::CTaskAttackFSM::kClassId);

namespace EAI {

namespace {

// The script hears (player, army, end condition), then (player, army).
void ReportAttackEnd(int32_t player, int32_t army, int32_t endCondition) {
    CallScriptIfDefined(CTaskAttackFSM::kEndConditionCallback, player, army, endCondition);
    CallScriptIfDefined(CTaskAttackFSM::kEndCallback, player, army);
}

}  // namespace

void CTaskAttackFSM::Execute(int32_t turn) {
    for (int32_t i = 0; i < kSlotCount && !m_Removed; ++i) {
        CGoalSlot& slot = m_Slots[static_cast<size_t>(i)];
        if (CGoal* goal = slot.GetGoal()) {
            auto* attack = dynamic_cast<CGoalArmyProcessAttackPlan*>(goal);
            // Read before Update, which destroys a goal that had already ended. Army 0 stands for
            // a goal of another class; Serialize throws those out after loading.
            const int32_t army = attack != nullptr ? static_cast<int32_t>(attack->GetArmyID()) : 0;
            const int32_t endCondition = goal->GetEndCondition();
            slot.Update(turn);
            // An ended goal is reported once; the next run drops it.
            if (CGoal* still = slot.GetGoal(); still != nullptr && still->GetGoalStatus() != GOAL_STATUS_ACTIVE) {
                ReportAttackEnd(PlayerID, army, endCondition);
                m_Plans[static_cast<size_t>(i)] = SAttackPlan();
            }
            // A slot that held a goal takes no new plan in the same run, even if Update has just
            // emptied it.
            continue;
        }
        CAIPlayer* player = GetAIPlayer();
        if (player == nullptr) return;
        SAttackPlan plan;
        // With the queue empty the loop still goes on, because later slots may hold goals that
        // need their update.
        if (!player->General.GetForces().PopAttackPlan(plan)) continue;
        // The goal is given only the player and the army, so the record is put in place before
        // SetGoal activates it.
        m_Plans[static_cast<size_t>(i)] = plan;
        slot.SetGoal(std::make_unique<CGoalArmyProcessAttackPlan>(PlayerID, static_cast<uint32_t>(plan.ArmyID)));
    }
}

void CTaskAttackFSM::OnRemoved() {
    // Set before the slots are emptied, so that an Execute further up the call stack stops: if the
    // callback for slot 5 removes the task, slots 6 to 23 are neither updated nor filled.
    m_Removed = true;
    for (CGoalSlot& slot : m_Slots) slot.Reset();
}

SAttackPlan* CTaskAttackFSM::FindAttackPlanRecord(int32_t army) {
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        // A record counts only while its slot holds a goal. The pointer leads into m_Plans, so the
        // record is cleared under the caller once the attack ends.
        if (m_Slots[i].GetGoal() != nullptr && m_Plans[i].ArmyID == army) return &m_Plans[i];
    }
    return nullptr;
}

CGoalArmyProcessAttackPlan* CTaskAttackFSM::FindAttackPlanGoal(int32_t army) {
    for (CGoalSlot& slot : m_Slots) {
        // The cast gives null for an empty slot too. Status is not checked, so an ended goal not
        // yet dropped can be returned.
        auto* goal = dynamic_cast<CGoalArmyProcessAttackPlan*>(slot.GetGoal());
        if (goal != nullptr && static_cast<int32_t>(goal->GetArmyID()) == army) return goal;
    }
    return nullptr;
}

void CTaskAttackFSM::CancelAttack(int32_t army) {
    for (CGoalSlot& slot : m_Slots) {
        auto* goal = dynamic_cast<CGoalArmyProcessAttackPlan*>(slot.GetGoal());
        if (goal != nullptr && goal->GetGoalStatus() == GOAL_STATUS_ACTIVE &&
            static_cast<int32_t>(goal->GetArmyID()) == army) {
            goal->AbortAttack();
        }
    }
}

void CTaskAttackFSM::CancelAllAttacks() {
    for (CGoalSlot& slot : m_Slots) {
        auto* goal = dynamic_cast<CGoalArmyProcessAttackPlan*>(slot.GetGoal());
        if (goal != nullptr && goal->GetGoalStatus() == GOAL_STATUS_ACTIVE) goal->AbortAttack();
    }
}

void CTaskAttackFSM::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CTask::Serialize(serializer, version);
    const bool reading = serializer->IsReading();
    uint32_t count = serializer->BeginOfCollection("AttackSlots", kSlotCount, 1);
    // Reading follows the stored count, writing covers the whole array. With a stored count of 10,
    // slots 10 to 23 keep what they held.
    for (uint32_t i = 0; i < (reading ? count : static_cast<uint32_t>(kSlotCount)); ++i) {
        // Entries beyond the 24 slots are read into a spare slot and dropped.
        CGoalSlot spare;
        CGoalSlot& slot = i < static_cast<uint32_t>(kSlotCount) ? m_Slots[i] : spare;
        const uint32_t slotVersion = serializer->BeginOfBlock("AttackGoal", 1, 1, 0);
        slot.Serialize(serializer, slotVersion);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    count = serializer->BeginOfCollection("AttackPlans", kSlotCount, 1);
    for (uint32_t i = 0; i < (reading ? count : static_cast<uint32_t>(kSlotCount)); ++i) {
        SAttackPlan spare;
        SAttackPlan& plan = i < static_cast<uint32_t>(kSlotCount) ? m_Plans[i] : spare;
        const uint32_t planVersion = serializer->BeginOfBlock("AttackPlan", 1, SAttackPlan::kSerializationVersion, 0);
        plan.Serialize(serializer, planVersion);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    if (!reading) return;
    // A stored goal that is no attack-plan goal cannot run in a slot.
    for (CGoalSlot& slot : m_Slots) {
        if (slot.GetGoal() != nullptr && dynamic_cast<CGoalArmyProcessAttackPlan*>(slot.GetGoal()) == nullptr) {
            slot = CGoalSlot();
        }
    }
}

CTaskAttackFSM* FindAttackTask(CAIPlayer& player) {
    for (TS::CTaskPool* pool : {&player.CEO.GetTasks(), &player.General.GetTasks(), &player.Director.GetTasks()}) {
        if (TS::CTask* task = pool->GetTask(CTaskAttackFSM::kName)) return dynamic_cast<CTaskAttackFSM*>(task);
    }
    return nullptr;
}

SAttackPlan* FindAttackPlanRecord(CAIPlayer& player, int32_t army) {
    // The task's answer is final, even null: the General's queue is searched only when the player
    // has no attack task.
    if (CTaskAttackFSM* task = FindAttackTask(player)) return task->FindAttackPlanRecord(army);
    return player.General.FindAttackPlanRecord(army);
}

}  // namespace EAI
