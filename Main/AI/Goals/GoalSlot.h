#pragma once
// EAI::CGoalSlot: the holder through which tasks, military unit records and
// army goals own their one current goal.  Setting a goal terminates and
// deletes the one held before; an ended goal is reported once and removed
// at the next update.

#include <cstdint>
#include <memory>

#include "AI/Goals/Goal.h"

namespace Tw {
class ISerializer;
}

namespace EAI {

class CGoalSlot {
public:
    CGoalSlot() = default;
    CGoalSlot(const CGoalSlot&) = delete;
    CGoalSlot& operator=(const CGoalSlot&) = delete;
    CGoalSlot(CGoalSlot&&) = default;
    CGoalSlot& operator=(CGoalSlot&&) = default;
    // Frees a goal still held without terminating it: owners that must
    // release its hold on the world call Reset first.
    ~CGoalSlot() = default;

    // The new goal's activation status; GOAL_STATUS_INACTIVE for none.
    int32_t SetGoal(std::unique_ptr<CGoal> goal);
    // An active goal's update; a goal that has ended is terminated and
    // deleted and answers GOAL_STATUS_FAILED, as does an empty slot.
    int32_t Update(int32_t turn);
    void Reset() { SetGoal(nullptr); }

    CGoal* GetGoal() const { return m_Goal.get(); }

    // The goal as a polymorphic object "Goal" inside the member's block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

private:
    std::unique_ptr<CGoal> m_Goal;
};

}  // namespace EAI
