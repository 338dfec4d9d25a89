#pragma once
// ED::CBuildingProps: the display props of a building type: the entity
// props plus the construction-site and ground-decal models and the fire
// counts.  The subclasses of the city, replace-upgrade, outer-rim, castle
// and wall buildings derive from it.

#include <cstdint>

#include "EDisplay/Props/EntityProps.h"

namespace ED {

class CBuildingProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x5628EC65u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props as a base-class block, then "ConstructionSite",
    // "Decal", "FireCountConstructionSite", "DecalUseRoadTexture" and
    // "FireNodeCount", each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The entity props' models, plus ConstructionSite and Decal when not 0.
    void CollectModelIDs(std::set<uint32_t>& models) const override;
    virtual uint32_t GetConstructionSiteModel() const { return ConstructionSite; }

    uint32_t ConstructionSite = 0;
    uint32_t Decal = 0;
    uint32_t FireCountConstructionSite = 0;
    bool DecalUseRoadTexture = false;
    uint32_t FireNodeCount = 0;
};

}  // namespace ED
