#pragma once
// EGL::CEffectLightning: a strike at a map position.  IgniteDelay turns
// after the turn it was made in it sets the entities around it on fire
// ("FXFire") that are ready to burn, once; DestructionDelay turns later it
// deletes itself.  No entity is ever ready to burn (CReadyToBurnPredicate
// accepts none), so a strike sets nothing on fire.

#include <cstdint>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Props/EffectProps.h"

namespace EGL {

class CEffectLightningProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x322AE630u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect props, then IgniteDelay, DestructionDelay and SpawnRadius.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t IgniteDelay = 1;       // turns from the strike to the fire
    int32_t DestructionDelay = 5;  // turns from the fire to the end
    float SpawnRadius = 3.0f;      // around the strike
};

// Which entities a strike sets on fire: none.
class CReadyToBurnPredicate final : public IEntityPredicate {
public:
    bool Test(CEntity* /*entity*/) const override { return false; }
};

class CEffectLightning : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x284C6B9Du;
    static constexpr const char* kFireTypeName = "FXFire";

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect, then "HasSpawnedFire".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The effect's, then its lightning props are taken.
    void OnCreated() override;
    void InitAfterLoad() override;
    // Waits, ignites once, then deletes itself (see above).
    void ExecuteTurn() override;

    bool HasSpawnedFire = false;

private:
    CEffectLightningProps m_Defaults;
    const CEffectLightningProps* m_Props = nullptr;
};

}  // namespace EGL
