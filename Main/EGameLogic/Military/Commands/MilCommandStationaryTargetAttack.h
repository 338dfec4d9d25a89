#pragma once
// EGL::CMilCommandStationaryTargetAttack: the unit keeps attacking one
// target (through its guard when it has one) for as long as a mode of the
// unit reaches it; each attack runs as a battle above this command.

#include <cstdint>

#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CEntity;
struct SAttackChoice;

class CMilCommandStationaryTargetAttack : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xBC2AD065u;

    CMilCommandStationaryTargetAttack() = default;
    CMilCommandStationaryTargetAttack(CBaseFightBehavior* owner, uint32_t target, int32_t kind);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandStationaryTargetAttack(*this); }
    void Start() override {}
    int32_t Execute(int32_t budget) override;
    void Resume() override {}
    virtual void StartBattle(uint32_t target, int32_t category, int32_t mode);

    int32_t TargetID = 0;
    int32_t AttackFlags = 1;  // the search kind: 1 ordered, 2 automatic

protected:
    // The entity to attack now (the target, one of its soldiers for a
    // leader, or its guard) with the choice filled in; null when there is
    // none the unit can attack.
    CEntity* ChooseTarget(SAttackChoice& choice);
};

}  // namespace EGL
