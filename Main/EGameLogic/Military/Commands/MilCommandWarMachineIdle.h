#pragma once
// EGL::CMilCommandWarMachineIdle: a war machine waits for its crew (or
// while its guards defend it); it steps off repelling ground at once.  A
// machine without any crew on its way sleeps until something reaches it: a
// crew taking it, an event, a move or a change of the ground.

#include <cstdint>

#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CMilCommandWarMachineIdle : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xD7387405u;

    CMilCommandWarMachineIdle() = default;
    explicit CMilCommandWarMachineIdle(CBaseFightBehavior* owner) { m_Owner = owner; }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    CMilCommand* Clone() const override { return new CMilCommandWarMachineIdle(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    int32_t GetIdleUntil(int32_t turn) const override;
    void Resume() override {}
};

}  // namespace EGL
