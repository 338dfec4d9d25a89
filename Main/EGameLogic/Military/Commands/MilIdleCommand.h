#pragma once
// EGL::CMilIdleCommand: the unit plays a task list and waits; queued orders
// may interrupt it.  The base of the commands of units holding a place.

#include <cstdint>

#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CMilIdleCommand : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xF0B4C685u;

    CMilIdleCommand() = default;
    CMilIdleCommand(CBaseFightBehavior* owner, uint32_t taskList);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilIdleCommand(*this); }
    bool IsIdle() const override { return true; }
    // The soldiers stand in the stand formation.
    uint32_t GetFormation(C2DVector& position) const override;
    void Start() override { StartTaskListOnUnit(TaskList); }
    int32_t Execute(int32_t budget) override { return budget; }
    void Resume() override { Start(); }

    uint32_t TaskList = 0;
};

}  // namespace EGL
