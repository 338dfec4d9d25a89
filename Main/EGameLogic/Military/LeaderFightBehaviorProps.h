#pragma once
// EGL::CLeaderFightBehaviorProps: a leader's formations (the geometry of
// every formation its battalion can take) and the one it takes first.

#include <cstdint>

#include "EGameLogic/Military/FightBehaviorProps.h"
#include "EGameLogic/Props/MilitaryFormation.h"

namespace EGL {

class CLeaderFightBehaviorProps : public CFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x93419A05u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The first formation of that type; null for none (and for type 0).
    const CMilitaryFormation* FindFormation(uint32_t formationType) const;

    CMilitaryFormations Formations;
    uint32_t DefaultFormation = 0;
};

}  // namespace EGL
