#pragma once
// EGL::CMilCommandTargetAttack: an ordered attack of a unit that walks.  In
// reach it fights at once; out of reach it first walks to a place from
// where its attack mode reaches the target, and chooses again whenever the
// walk or the battle above it ends.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandStationaryTargetAttack.h"

namespace EGL {

class CMilCommandTargetAttack : public CMilCommandStationaryTargetAttack {
public:
    static constexpr uint32_t kClassId = 0xFEF4FF15u;

    CMilCommandTargetAttack() = default;
    CMilCommandTargetAttack(CBaseFightBehavior* owner, uint32_t target, int32_t kind)
        : CMilCommandStationaryTargetAttack(owner, target, kind) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandTargetAttack(*this); }
    int32_t Execute(int32_t budget) override;
    void StartBattle(uint32_t target, int32_t category, int32_t mode) override;
};

}  // namespace EGL
