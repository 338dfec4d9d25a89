#pragma once
// EGL::CMilCommandSteal: a thief walks into another player's building,
// steals its loot, stays inside a little and walks out again.  A target
// that is gone, lost its health or changed to the thief's player before the
// thief arrives ends the command, and so does a building another thief
// holds.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandThiefWalk.h"

namespace EGL {

class CMilCommandSteal : public CMilCommandThiefWalk {
public:
    static constexpr uint32_t kClassId = 0xC4F31FB5u;

    CMilCommandSteal() = default;
    CMilCommandSteal(CBaseFightBehavior* owner, uint32_t buildingId);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSteal(*this); }

    // The target while it is a living building of another player.
    CEntity* GetValidTarget() const;

    int32_t TargetID = 0;
    int32_t StealTurn = 0;

protected:
    CEntity* GetWalkBuilding() const override { return GetValidTarget(); }
    bool NeedsEntrance() const override { return false; }
    void Work(CThiefBehavior& thief) override;
    int32_t& WorkTurn() override { return StealTurn; }
};

}  // namespace EGL
