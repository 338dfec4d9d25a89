#pragma once
// EGL::CMilCommandStationaryDefend: the unit holds its place, fights back
// its attackers and attacks what comes within reach of its attack modes; a
// unit under attack with nothing to hit raises its shield.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilIdleCommand.h"

namespace EGL {

class CStationaryFightBehavior;

class CMilCommandStationaryDefend : public CMilIdleCommand {
public:
    static constexpr uint32_t kClassId = 0x427DA8B5u;

    CMilCommandStationaryDefend() = default;
    // The reach is the largest MaxRange of the owner's attack modes.
    CMilCommandStationaryDefend(CBaseFightBehavior* owner, uint32_t taskList);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandStationaryDefend(*this); }
    void SetOwner(CBaseFightBehavior* owner) override;
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override { Start(); }
    // Nobody attacking it, the unit finds nothing between its searches: it
    // waits for the next one (an attacker wakes it).
    int32_t GetIdleUntil(int32_t turn) const override;
    // The soldiers stand in the stationary defend formation.
    uint32_t GetFormation(C2DVector& position) const override;
    // Raises the unit's shield above this command; false when it is raised
    // already (the command stays then).
    virtual bool QueueRaiseShield();

    float MaxAttackRange = 0.0f;

protected:
    CStationaryFightBehavior* GetStationaryOwner() const;
};

}  // namespace EGL
