#pragma once
// EGL::CMilCommandSoldierOperateWarMachine: a soldier of a battalion whose
// leader stands at a war machine crews that machine: it keeps its formation
// place around the machine instead of around the leader and faces the way
// the machine faces.  It ends when the machine goes, when the leader lets
// go of it or when the soldier dies; the soldier then follows its leader
// again.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"

namespace EGL {

class CEntity;

class CMilCommandSoldierOperateWarMachine : public CMilCommandSoldierFollowLeader {
public:
    static constexpr uint32_t kClassId = 0x01463985u;

    CMilCommandSoldierOperateWarMachine() = default;
    CMilCommandSoldierOperateWarMachine(CBaseFightBehavior* owner, uint32_t warMachineId, uint32_t operateTaskList,
                                        int32_t waitTurns);
    CMilCommandSoldierOperateWarMachine(const CMilCommandSoldierOperateWarMachine& other) = default;
    ~CMilCommandSoldierOperateWarMachine() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierOperateWarMachine(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;

    void UpdateTargetPosition() override;
    void UpdateTargetOrientation() override;

    int32_t WarMachineID = 0;
    uint32_t OperateTL = 0;
    int32_t WaitTurns = 0;
    int32_t CooldownTurn = 0;

private:
    // The machine while its ID names a live entity; else null.
    CEntity* GetWarMachine() const;
    // The leader is still linked to a war machine.
    bool IsLeaderAtWarMachine() const;
};

}  // namespace EGL
