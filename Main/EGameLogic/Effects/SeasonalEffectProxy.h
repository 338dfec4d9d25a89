#pragma once
// EGL::CSeasonalEffectProxy: an effect type that stands for three others,
// one for dry weather, one for rain and one for snow.  Code that attaches an
// effect to an entity asks ResolveSeasonalEffectType for the type to create
// under the current weather.

#include <cstdint>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Props/EffectProps.h"

namespace EGL {

// The three effect types (0: none).
struct CEffectSet {
    uint32_t Default = 0;
    uint32_t Rain = 0;
    uint32_t Snow = 0;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CSeasonalEffectProxyProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0xE7F6BFE7u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect props, then the block "Effects".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // After the type's own, each of the three types that is set, so that
    // all three are loaded with the map.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    CEffectSet Effects;
};

class CSeasonalEffectProxy : public CEffect {
public:
    static constexpr uint32_t kClassId = 0xA9F47397u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect part; nothing of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

// For a proxy type the member of its set that the logic's precipitation
// picks (none: Default, rain: Rain, snow: Snow); any other type itself.
uint32_t ResolveSeasonalEffectType(uint32_t effectType);
// The same for a given precipitation state (below 1 none, 1 rain, above 1
// snow).
uint32_t ResolveSeasonalEffectType(uint32_t effectType, int32_t precipitation);

}  // namespace EGL
