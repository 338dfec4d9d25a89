#pragma once
// ED::CCityBuildingProps: the display props of a city house, which the
// display assembles from component models: a yard, up to three stacked
// floors, a gable and a roof per level (the roof also in a destroyed form),
// a night model and an upgrade scaffold per level, and up to four luxury
// items per level with their animations, shown while the house owns
// wealth goods.  Levels run 0 .. 2; the lookups below say which entries
// fall back to a lower level when a level's own entry is 0.

#include <cstdint>
#include <set>
#include <vector>

#include "EDisplay/Props/BuildingProps.h"
#include "EDisplay/Props/FloatColorRGBA.h"

namespace ED {

class CCityBuildingProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x517652D7u;
    static constexpr uint32_t kLevels = 3;
    static constexpr uint32_t kLuxuryItems = 4;

    CCityBuildingProps();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The building props as a base-class block, the members in table order,
    // then the blocks "Luxury_1" .. "Luxury_4", each holding "Upgrade_1" ..
    // "Upgrade_3" (models) and "Animation_1" .. "Animation_3".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The base's models, then every component and luxury model not 0.
    void CollectModelIDs(std::set<uint32_t>& models) const override;
    void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;
    // ConstructionSite, else the first upgrade scaffold.
    uint32_t GetConstructionSiteModel() const override;

    // --- lookups by level (0 .. 2; higher levels are taken as 2)
    // Yard, gable and scaffold fall back to the next lower level's entry.
    uint32_t GetYard(uint32_t level) const;
    uint32_t GetGable(uint32_t level) const;
    uint32_t GetUpgradeSite(uint32_t level) const;
    // The intact or the destroyed roof, each falling back within its row.
    uint32_t GetRoof(uint32_t level, bool destroyed) const;
    // Exact entries: no fall-back (0 beyond the table).
    uint32_t GetFloor(uint32_t index) const;
    uint32_t GetNightModel(uint32_t level) const;
    uint32_t GetFireCountFloor(uint32_t index) const;
    // Item clamped to 3, level to 2.
    uint32_t GetLuxuryModel(uint32_t item, uint32_t level) const;
    uint32_t GetLuxuryAnimation(uint32_t item, uint32_t level) const;

    uint32_t Yard[kLevels] = {};
    uint32_t Roof[kLevels] = {};
    uint32_t RoofDestroyed[kLevels] = {};
    uint32_t UpgradeSite[kLevels] = {};
    uint32_t FireCountFloor[kLevels] = {};
    uint32_t FireCountRoof = 0;
    uint32_t Floor[kLevels] = {};
    uint32_t Gable[kLevels] = {};
    uint32_t LightFloor[kLevels] = {};
    float MaxFloorDarknessFactor = 0.5f;
    float MaxRoofDarknessFactor = 0.4f;
    CFloatColorRGBA RoofColorMultiply{1.0f, 1.0f, 1.0f, 1.0f};
    CFloatColorRGBA DirtColor{0.4f, 0.5f, 0.3f, 0.0f};
    uint32_t LuxuryModel[kLuxuryItems][kLevels] = {};
    uint32_t LuxuryAnimation[kLuxuryItems][kLevels] = {};
};

}  // namespace ED
