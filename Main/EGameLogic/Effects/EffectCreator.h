#pragma once
// EGL::CEffectCreator: what a new logic effect is made from (its type,
// player, place, orientation and the impact sound it makes when it dies);
// EGL::CFlyingEffectCreator adds the flight of the flying effects.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CEffectCreator : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x78BD3AEDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Type, Flags, PlayerID and Position; the other fields are not stored.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t Type = 0;  // effect type
    int32_t Flags = 0;  // stored, not read by the base effect
    uint32_t PlayerID = 0;
    C2DVector Position;
    float Orientation = -1.0f;
    bool ImpactSoundOnRemoval = false;
    int32_t ImpactSoundSourceClass = 0;
    int32_t ImpactSoundTargetClass = 0;
};

class CFlyingEffectCreator : public CEffectCreator {
public:
    static constexpr uint32_t kClassId = 0x3EA0B0BDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    C2DVector StartPos;
    C2DVector TargetPos;
    float StartHeight = 0.0f;
    float StartHeightOffset = 0.0f;
    float EndHeightOffset = 0.0f;
};

}  // namespace EGL
