#pragma once
// EAI::CGoalBatch: runs a list of goals one after the other as its
// sub-goals; the batch fails with the first that fails and completes in the
// turn after the last one ended.  Subclasses fill the list in their
// constructor or their DoActivate before calling the batch's.  Not made by
// the class factory itself: only its subclasses are.

#include <cstdint>
#include <deque>
#include <memory>

#include "AI/Goals/Goal.h"

namespace EAI {

class CGoalBatch : public CGoal {
public:
    static constexpr uint32_t kClassId = 0xEE548045;

    explicit CGoalBatch(int32_t owner = 0) : CGoal(owner) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;
    int32_t DoSubGoalFinished(int32_t status) override;

    // Appended to the pending goals; the batch owns it from now on.
    void AddGoal(std::unique_ptr<CGoal> goal);
    size_t GetPendingCount() const { return m_Pending.size(); }
    CGoal* GetPending(size_t index) const { return index < m_Pending.size() ? m_Pending[index].get() : nullptr; }

protected:
    // The first pending goal becomes the sub-goal (nothing when none).
    void StartNextGoal();

private:
    std::deque<std::unique_ptr<CGoal>> m_Pending;
};

}  // namespace EAI
