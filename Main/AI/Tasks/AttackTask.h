#pragma once
// EAI::CTaskAttackFSM: runs up to 24 attacks of an AI player at once.
// Attack plan i runs in attack slot i as an attack-plan goal; an empty slot
// takes the oldest plan that the map script queued with the General.  When
// an attack ends, the script hears its end condition and its end, and the
// plan is cleared; the ended goal leaves the slot at the next run.
//
// Stored after the task base: "AttackSlots" (24 blocks "AttackGoal", each
// the goal as the class-factory object "Goal") and "AttackPlans" (24 blocks
// "AttackPlan").  At most 24 entries of each are read.

#include <array>
#include <cstdint>

#include "AI/Goals/GoalSlot.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Tasks/Task.h"

namespace EAI {

class CAIPlayer;
class CGoalArmyProcessAttackPlan;

class CTaskAttackFSM final : public TS::CTask {
public:
    static constexpr uint32_t kClassId = 0x7D1A52C5;
    static constexpr const char* kName = "CTaskAttackFSM";
    static constexpr int32_t kSlotCount = 24;
    static constexpr const char* kEndConditionCallback = "GameCallback_ReportAttackEndCondition";
    static constexpr const char* kEndCallback = "GameCallback_ReportAttackEnd";

    CTaskAttackFSM() = default;
    explicit CTaskAttackFSM(int32_t player) : CTask(player) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    const char* GetName() const override { return kName; }
    void Execute(int32_t turn) override;
    // Every slot is emptied (each running goal is terminated).
    void OnRemoved() override;

    // The plan of the army whose slot holds a goal; null when none.
    SAttackPlan* FindAttackPlanRecord(int32_t army);
    // The first slot's goal that is an attack-plan goal of the army.
    CGoalArmyProcessAttackPlan* FindAttackPlanGoal(int32_t army);
    // The army's running attack retreats with end condition "SignalAbort".
    void CancelAttack(int32_t army);
    void CancelAllAttacks();

    const SAttackPlan& GetPlan(int32_t slot) const { return m_Plans[static_cast<size_t>(slot)]; }
    CGoal* GetSlotGoal(int32_t slot) const { return m_Slots[static_cast<size_t>(slot)].GetGoal(); }

private:
    std::array<CGoalSlot, kSlotCount> m_Slots;
    std::array<SAttackPlan, kSlotCount> m_Plans;
    // Set once the task has left its pool (a script callback of this run
    // may remove it): it starts no further attack.
    bool m_Removed = false;
};

// The attack task among the player's tasks (the CEO's, the General's, then
// the Director's pool), or null.
CTaskAttackFSM* FindAttackTask(CAIPlayer& player);
// The plan of the army: the attack task's when the player has one, else
// the first one queued with the General.
SAttackPlan* FindAttackPlanRecord(CAIPlayer& player, int32_t army);

}  // namespace EAI
