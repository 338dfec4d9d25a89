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

    // The target, moved onto the settler's sector when it lies off every
    // sector but near one; false (the target kept) when it lies in another
    // sector or nowhere near the settler's.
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
