#pragma once
// EGL::CMilCommandTrapDefend: a trap waits and fires once at the first
// target that comes within its reach.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilIdleCommand.h"

namespace EGL {

class CMilCommandTrapDefend : public CMilIdleCommand {
public:
    static constexpr uint32_t kClassId = 0x11ED3355u;

    CMilCommandTrapDefend() = default;
    // The reach is the largest MaxRange of the owner's attack modes.
    CMilCommandTrapDefend(CBaseFightBehavior* owner, uint32_t taskList);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandTrapDefend(*this); }
    void SetOwner(CBaseFightBehavior* owner) override;
    int32_t Execute(int32_t budget) override;
    // An armed trap is not idle: a stop order disarms it.
    bool IsIdle() const override { return false; }

    float MaxAttackRange = 0.0f;
};

}  // namespace EGL
