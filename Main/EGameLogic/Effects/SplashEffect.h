#pragma once
// EGL::CSplashEffect: a projectile that hurts and sets on fire every entity
// around its point of impact, with a share of the damage that falls with the
// distance (the first radius entry that reaches the distance gives the
// share).

#include <cstdint>
#include <vector>

#include "EGameLogic/Effects/ArrowEffect.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"

namespace EGL {

class CSplashEffectProps : public CArrowEffectProps {
public:
    static constexpr uint32_t kClassId = 0x1C79D0C5u;
    // Longer lists in a type file are refused.
    static constexpr uint32_t kMaxRadii = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The arrow props, then the collection "DamageRadiusList" of
    // "DamageRadius" blocks.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<SDamageRadius> DamageRadiusList;  // ascending radii
};

class CSplashEffect : public CArrowEffect {
public:
    static constexpr uint32_t kClassId = 0xEA8E7235u;
    // The farthest an entity search reaches.
    static constexpr float kMaxSearchRadius = 6399.0f;
    // Longer stored lists are refused.
    static constexpr uint32_t kMaxStoredIDs = 65536;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The arrow part as a base-class block, then the collections
    // "DamageRadiusList" and "DoNotDamageIDs".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The arrow's part and the type's radii; a projectile creator's own
    // radii and spared entities replace them.
    void InitFromCreator(const CEffectCreator& creator) override;
    void OnCreated() override;
    // Hurts the area around the target position (unless it misses), then
    // the impact effect; the effect leaves the logic.
    void OnTargetReached() override;

    // The percentage of the first entry whose radius reaches the distance;
    // 0 beyond the last.
    int32_t GetDamagePercentage(int32_t distance) const;

    std::vector<SDamageRadius> DamageRadiusList;
    std::vector<int32_t> DoNotDamageIDs;

private:
    void DamageEntity(uint32_t shooterId, CEntity& entity);
    void CopyPropsRadii();
};

}  // namespace EGL
