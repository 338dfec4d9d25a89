#pragma once
// EGL::CMilCommandAlertPathToPos: the attack-move.  The unit walks to a
// position like the path command, but fights an enemy met within the alert
// range: one in reach at once, one further off by chasing it when the unit
// can chase (else it walks on).

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

namespace EGL {

struct SAttackChoice;

class CMilCommandAlertPathToPos : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0xF921BB65u;

    CMilCommandAlertPathToPos() = default;
    CMilCommandAlertPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& position,
                              float alertRange);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandAlertPathToPos(*this); }
    int32_t Execute(int32_t budget) override;

    // Where the search for enemies looks from; false without the unit.
    virtual bool GetSearchCentre(C2DVector& centre) const;
    // Sends the unit after an enemy out of reach; false when it cannot go.
    virtual bool ChaseTarget(uint32_t target, const SAttackChoice& choice);

    float AlertRange = 0.0f;
};

// EGL::CMilCommandDefendPathToPos: the attack-move of a unit defending a
// place: the enemies are looked for around the defended place, and those it
// chases it gives up once they leave the defend range.
class CMilCommandDefendPathToPos : public CMilCommandAlertPathToPos {
public:
    static constexpr uint32_t kClassId = 0x368235B5u;

    CMilCommandDefendPathToPos() = default;
    CMilCommandDefendPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList, const C2DVector& position,
                               const C2DVector& defendCentre, float alertRange);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDefendPathToPos(*this); }
    bool GetSearchCentre(C2DVector& centre) const override;
    bool ChaseTarget(uint32_t target, const SAttackChoice& choice) override;

    C2DVector DefendCenter;
};

}  // namespace EGL
