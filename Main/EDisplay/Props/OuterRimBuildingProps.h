#pragma once
// ED::COuterRimBuildingProps: the display props of a building of the outer
// rim: up to two upgrade models set on the main model (at its nodes 210
// and 211), their scaffolds and rubble, a night model and a count of fire
// nodes for each level, how dark damage makes a part and the colour dirt
// blends in.

#include <cstdint>

#include "EDisplay/Props/BuildingProps.h"
#include "EDisplay/Props/FloatColorRGBA.h"

namespace ED {

class COuterRimBuildingProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x39305C51u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The building props as a base-class block, then the members, each
    // optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The building props' models and every model member that is not 0.
    void CollectModelIDs(std::set<uint32_t>& models) const override;
    // ConstructionSite, else Upgrade1_Site.
    uint32_t GetConstructionSiteModel() const override;

    // The scaffold and the rubble of upgrade 1 or 2; upgrade 2 falls back
    // to upgrade 1's.
    uint32_t GetUpgradeSite(uint32_t upgrade) const;
    uint32_t GetUpgradeRubble(uint32_t upgrade) const;
    // By level: 1 and 2 take the upgrades' entries, any other level the
    // main model's.
    uint32_t GetNightModel(uint32_t level) const;
    int32_t GetFireCount(uint32_t level) const;

    uint32_t Upgrade1 = 0, Upgrade2 = 0;
    uint32_t Upgrade1_Site = 0, Upgrade2_Site = 0;
    uint32_t Upgrade1_Destroyed = 0, Upgrade2_Destroyed = 0;
    uint32_t Main_Lights = 0, Upgrade1_Lights = 0, Upgrade2_Lights = 0;
    int32_t FireCountMain = 0, FireCountUpgrade1 = 0, FireCountUpgrade2 = 0;
    float MaxDarknessFactor = 0.6f;
    CFloatColorRGBA DirtColor{0.4f, 0.5f, 0.3f, 0.0f};
};

}  // namespace ED
