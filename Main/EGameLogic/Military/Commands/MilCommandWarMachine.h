#pragma once
// EGL::CMilCommandPathToWarMachine: a leader walks to a war machine his
// battalion is to crew; a machine of another player is captured on
// arrival.  The battalion then takes the machine.
//
// EGL::CMilCommandAttachedToWarMachine: the battalion stays with the war
// machine and guards it while the machine has its full crew; the soldiers
// of the operating places crew it.  When the crew falls short the leader
// steps off beside the machine and the command ends.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"

namespace EGL {

class CStationaryFightBehavior;

class CMilCommandPathToWarMachine : public CMilCommandPathToGuardTarget {
public:
    static constexpr uint32_t kClassId = 0xFA795B05u;
    static constexpr int32_t kEventWarMachineLinkEnded = 0x200BF;

    CMilCommandPathToWarMachine() = default;
    CMilCommandPathToWarMachine(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t machineId);
    CMilCommandPathToWarMachine(const CMilCommandPathToWarMachine&) = default;
    CMilCommandPathToWarMachine& operator=(const CMilCommandPathToWarMachine&) = delete;
    // The leader's approach link to the machine goes.
    ~CMilCommandPathToWarMachine() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandPathToWarMachine(*this); }
    void Start() override;

    bool IsStillApproaching() const override;
    void BeginGuarding() override;
    void MarkApproaching(CEntity& leader) override;
};

class CMilCommandAttachedToWarMachine : public CMilCommandGuard {
public:
    static constexpr uint32_t kClassId = 0xD3FEA785u;
    static constexpr int32_t kEventWarMachineLinkEnded = 0x200BF;

    CMilCommandAttachedToWarMachine() = default;
    CMilCommandAttachedToWarMachine(CBaseFightBehavior* owner, uint32_t taskList, uint32_t machineId);
    CMilCommandAttachedToWarMachine(const CMilCommandAttachedToWarMachine&) = default;
    CMilCommandAttachedToWarMachine& operator=(const CMilCommandAttachedToWarMachine&) = delete;
    // The leader lets go of the machine and may be selected again.
    ~CMilCommandAttachedToWarMachine() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandAttachedToWarMachine(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;
    // No leave position: the leader stays where it is.
    void EndGuarding(int32_t state) override { State = state; }

private:
    CStationaryFightBehavior* GetMachineFight() const;
};

}  // namespace EGL
