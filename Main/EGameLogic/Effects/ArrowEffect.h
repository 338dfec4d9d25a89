#pragma once
// EGL::CArrowEffect: a projectile that hurts one target entity on arrival
// and may set it on fire, then leaves an impact effect (an explosion, a puff
// of dust) where it struck.

#include <cstdint>

#include "EGameLogic/Effects/FlyingEffect.h"

namespace EGL {

class CEntity;

class CArrowEffectProps : public CFlyingEffectProps {
public:
    static constexpr uint32_t kClassId = 0x696E8EEDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The flying props, then ImpactEffectID, SoundProjectileType and
    // AlignImpactWithTarget.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The type's sound and the impact effect.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    uint32_t ImpactEffectID = 0;       // effect type; 0: none
    uint32_t SoundProjectileType = 0;  // source class of the impact sound
    bool AlignImpactWithTarget = false;
};

class CArrowEffect : public CFlyingEffect {
public:
    static constexpr uint32_t kClassId = 0x2320F01Du;
    // Posted to an entity to set it on fire.
    static constexpr uint32_t kEventSetOnFire = 0x2002D;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The flying effect, then FiringEntityID, TargetEntityID, Damage,
    // Misses, BuildingFireSize and BuildingFireCap.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The flight, then, from a projectile creator only, the shot's fields
    // (any other leaves them at their defaults: the arrow arrives at once
    // and does nothing).
    void InitFromCreator(const CEffectCreator& creator) override;
    void OnCreated() override;
    void InitAfterLoad() override;
    // Unless it misses or the target is gone: the fire, the damage (also 0
    // damage when there is fire) and the impact effect; then the effect
    // leaves the logic.
    void OnTargetReached() override;

    const CArrowEffectProps* GetArrowProps() const { return m_ArrowProps; }

    int32_t FiringEntityID = 0;
    int32_t TargetEntityID = 0;
    int32_t Damage = 0;
    bool Misses = false;
    float BuildingFireSize = 0.0f;
    float BuildingFireCap = -1.0f;

protected:
    // Looks the props up again from the effect type.
    void RefreshArrowProps();
    // An effect of the props' impact type at the projectile's position, with
    // the impact sound classes of the projectile and the target (null: no
    // target); nothing without an impact type.
    void CreateImpactEffect(const CEntity* target) const;
    static void SetEntityOnFire(CEntity& entity, float size, float cap);
    // The shooter (null: gone) hurts the victim through the game logic.
    static void DealEntityDamage(CEntity* shooter, CEntity& victim, int32_t damage);

private:
    const CArrowEffectProps* m_ArrowProps = nullptr;
};

}  // namespace EGL
