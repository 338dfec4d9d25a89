#pragma once
// EGL::CMilCommandStationaryRaiseShield: a unit holding its place raises its
// shield while it is attacked and defends as usual meanwhile.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"

namespace EGL {

class CMilCommandStationaryRaiseShield : public CMilCommandStationaryDefend {
public:
    static constexpr uint32_t kClassId = 0xDA451535u;

    CMilCommandStationaryRaiseShield() = default;
    CMilCommandStationaryRaiseShield(CBaseFightBehavior* owner, uint32_t taskList)
        : CMilCommandStationaryDefend(owner, taskList) {}
    CMilCommandStationaryRaiseShield(const CMilCommandStationaryRaiseShield&) = default;
    CMilCommandStationaryRaiseShield& operator=(const CMilCommandStationaryRaiseShield&) = delete;
    ~CMilCommandStationaryRaiseShield() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    CMilCommand* Clone() const override { return new CMilCommandStationaryRaiseShield(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { CMilCommandStationaryDefend::Resume(); }
    // The shield is up: no second one is raised above it.
    bool QueueRaiseShield() override { return false; }
};

}  // namespace EGL
