#pragma once
// ED::CBuildingEffectsProps: Config\BuildingEffects.xml, the health
// fractions at which a building shows damage effects and the effect types
// the building display picks from at random.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

inline constexpr const char* kBuildingEffectsFile = "Config\\BuildingEffects.xml";
inline constexpr const char* kBuildingEffectsRoot = "BuildingEffects";
// The logic's effect-type names.
inline constexpr uint32_t kEffectTypesIDManagerKey = 0x94849E7Du;

class CBuildingEffectsProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xFC5B7F67u;

    float HealthNoDamageEffects = 0.5f;
    float HealthAllDamageEffects = 0.1f;
    std::vector<uint32_t> DamageEffects;
    std::vector<uint32_t> FireEffects;
    std::vector<uint32_t> ConstructionEffects;
    // The effects a siege engine is assembled in: not in the file, the
    // construction effects once loaded (the dust of building work).
    std::vector<uint32_t> SiegeCartEffects;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    void Load(Tw::IFileSystem& fileSystem);

    // Each advances the seed (seed x 1812433253 + 1) and picks element
    // (seed >> 16) mod size of its list; 0 (no effect) for an empty list.
    uint32_t GetRandomDamageEffect() { return Pick(DamageEffects); }
    uint32_t GetRandomFireEffect() { return Pick(FireEffects); }
    uint32_t GetRandomConstructionEffect() { return Pick(ConstructionEffects); }
    uint32_t GetRandomSiegeCartEffect() { return Pick(SiegeCartEffects); }

    uint32_t m_Seed = 0;

private:
    uint32_t Pick(const std::vector<uint32_t>& list);
};

}  // namespace ED
