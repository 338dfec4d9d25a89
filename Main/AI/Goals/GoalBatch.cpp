/*
 * Feeds a queue of goals one by one into the base class's sub-goal. Activation starts the first,
 * and each sub-goal that ends without failing starts the next through DoSubGoalFinished. Goals
 * still queued when the batch ends are released in DoTerminate, after the base has released the
 * running one.
 */
#include "AI/Goals/GoalBatch.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

void CGoalBatch::AddGoal(std::unique_ptr<CGoal> goal) {
    if (goal) m_Pending.push_back(std::move(goal));
}

void CGoalBatch::StartNextGoal() {
    if (m_Pending.empty()) return;
    std::unique_ptr<CGoal> next = std::move(m_Pending.front());
    m_Pending.pop_front();
    SetSubGoal(std::move(next));
}

int32_t CGoalBatch::DoActivate() {
    StartNextGoal();
    // An empty batch is active too; its first Update then completes it through DoProcess.
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalBatch::DoProcess(int32_t /*turn*/) {
    return !m_Pending.empty() || GetCurrentSubGoal() != nullptr ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED;
}

int32_t CGoalBatch::DoSubGoalFinished(int32_t status) {
    if (status == GOAL_STATUS_FAILED) return 0;
    // With a goal pending, this raises the sub-goal serial, so OnSubGoalFinished leaves the new
    // goal alone; with none pending, the ended one is cleared there.
    StartNextGoal();
    return 1;
}

void CGoalBatch::DoTerminate() {
    // Pending goals were never activated, but each is told to let go.
    while (!m_Pending.empty()) {
        std::unique_ptr<CGoal> goal = std::move(m_Pending.front());
        m_Pending.pop_front();
        goal->Terminate();
    }
}

void CGoalBatch::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table(
        [](Tw::CMemberTable::CBuilder& b) { Tw::InitMemberDescBaseClass<CGoalBatch, CGoal>(b.Next(), nullptr, 0); });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("GoalList", static_cast<uint32_t>(m_Pending.size()), 1);
    if (serializer->IsReading()) {
        m_Pending.clear();
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<CGoal> goal = ReadGoalObject(serializer, "GoalObject", 0);
            if (goal) m_Pending.push_back(std::move(goal));
        }
    } else {
        for (std::unique_ptr<CGoal>& goal : m_Pending) serializer->WriteObject(goal.get(), "GoalObject", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
