/*
 * Holds one goal, passes updates to it while it is active, and saves or loads it without
 * activating or terminating it.
 */
#include "AI/Goals/GoalSlot.h"

#include "TwLib/Serialization/Serializer.h"

namespace EAI {

int32_t CGoalSlot::SetGoal(std::unique_ptr<CGoal> goal) {
    if (m_Goal) {
        std::unique_ptr<CGoal> old = std::move(m_Goal);
        old->Terminate();
    }
    if (!goal) return GOAL_STATUS_INACTIVE;
    m_Goal = std::move(goal);
    return m_Goal->Activate();
}

int32_t CGoalSlot::Update(int32_t turn) {
    if (!m_Goal) return GOAL_STATUS_FAILED;
    // In the turn a goal ends, its final status is returned from here; the next call finds it no
    // longer active and falls through to Reset.
    if (m_Goal->GetGoalStatus() == GOAL_STATUS_ACTIVE) return m_Goal->Update(turn);
    Reset();
    return GOAL_STATUS_FAILED;
}

void CGoalSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        m_Goal = ReadGoalObject(serializer, "Goal", 1);
    } else {
        serializer->WriteObject(m_Goal.get(), "Goal", 1);
    }
}

}  // namespace EAI
