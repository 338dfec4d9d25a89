#pragma once
// EGL::CMilCommandDeliverLoot: a thief walks into its own headquarters,
// hands over its loot, stays inside a little and walks out again.  A thief
// that does not stand on the entrance when it arrives (a blocked square),
// or finds another thief inside, gives up there.

#include <cstdint>

#include "EGameLogic/Military/Commands/MilCommandThiefWalk.h"

namespace EGL {

class CMilCommandDeliverLoot : public CMilCommandThiefWalk {
public:
    static constexpr uint32_t kClassId = 0xAE9FD195u;

    CMilCommandDeliverLoot() = default;
    explicit CMilCommandDeliverLoot(CBaseFightBehavior* owner);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandDeliverLoot(*this); }

    // The headquarters of the thief's player; null when there is none.
    CEntity* GetHeadquarters() const;

    int32_t DeliverTurn = 0;

protected:
    CEntity* GetWalkBuilding() const override { return GetHeadquarters(); }
    bool NeedsEntrance() const override { return true; }
    void Work(CThiefBehavior& thief) override;
    int32_t& WorkTurn() override { return DeliverTurn; }
};

}  // namespace EGL
