#pragma once
// EGL::CBehaviorWalkCommand: a player sends a settler somewhere.  The
// target comes with a queued move order or an event; it is corrected to a
// square of the settler's own sector, and the settler's move task list
// walks it there.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;
class CTaskArgs;

class CBehaviorWalkCommand : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xE23732C7u;
    static constexpr uint32_t kEventWalkTo = 0x20003;
    static constexpr uint32_t kQueryMoveTaskList = 0x20014;
    static constexpr uint32_t kOrderMove = 0x30007;
    static constexpr uint32_t kEventSetWalkTarget = 0x20071;
    static constexpr uint32_t kEventStartWalk = 0x20072;
    static constexpr uint32_t kQueryIgnoresMoveOrders = 0x20100;
    // How far from a target off the settler's sector a square of it is
    // looked for.
    static constexpr float kTargetSearchRange = 1000.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    // Where a move order of the unit to the wished position leads: the
    // position itself, or a square of the unit's own sector near it when it
    // lies off every sector; false when it lies in another sector or
    // nowhere near the unit's.
    static bool FindWalkTarget(const CEntity& unit, const C2DVector& wished, C2DVector& target);

    // The settler's target as FindWalkTarget finds it; false (the target
    // kept) when there is none.
    bool SetWalkTarget(const C2DVector& position);
    // Starts the movement's move task list (nothing without a target).
    void StartMoveTaskList();

    C2DVector WalkTarget;  // (0, 0): none

private:
    void HandleTaskWalk(CTaskArgs& task);
    void HandleOrderMove(Tw::CEvent& event);
    void HandleEventSetWalkTarget(Tw::CEvent& event);
    void HandleEventStartWalk(Tw::CEvent& event);
};

}  // namespace EGL
