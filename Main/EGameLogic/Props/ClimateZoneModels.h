#pragma once
// EGL::CClimateZoneDependentModels: the models of an entity type per climate
// zone, each with a weight; a new entity draws one of the models of the
// logic's climate zone (or of the zone "Generic" when its own has none).
//
// Serialized inside its block as a nameless collection of blocks
// "ClimateZoneToModelsMap", each with the ID "ClimateZone" (key 0x8D9985CD,
// registered) and a block "Models" holding a nameless collection of blocks
// "ModelProbability" (`Model`, a models ID; `Percentage`, a float).

#include <cstdint>
#include <map>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

constexpr uint32_t kClimateZonesIDManagerKey = 0x8D9985CDu;

struct SModelProbability {
    uint32_t Model = 0;
    float Percentage = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CClimateZoneDependentModels {
public:
    using ModelList = std::vector<SModelProbability>;

    // Ordered by ascending climate-zone ID.
    std::map<uint32_t, ModelList> Zones;

    // The caller text given to the random source for the model draw.
    static const char* const kChooseModelCaller;

    // The zone's list, else the list of "Generic" (unless zone is "Generic"
    // itself), else null.
    const ModelList* FindModels(uint32_t zone) const;
    bool HasModelsForClimateZone(uint32_t zone) const { return FindModels(zone) != nullptr; }
    // Draws one model by weight: exactly one draw from [0, total] of the
    // logic's random source when the zone (or "Generic") has an entry, none
    // otherwise (answer 0).  An empty list answers 0 after the draw.
    uint32_t ChooseModelForClimateZone(uint32_t zone) const;
    // Appends the models of the zone's (or "Generic"'s) entry.
    void CollectClimateZoneModels(uint32_t zone, std::vector<uint32_t>& models) const;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
