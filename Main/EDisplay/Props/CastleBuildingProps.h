#pragma once
// ED::CCastleBuildingProps: the display props of the castle, whose three
// parts (the keep, the depot and the treasury) are upgraded apart; each
// part has a model per level and an upgrade scaffold per level
// (ED::CCastleBuildingPartProps).

#include <cstdint>
#include <set>

#include "EDisplay/Props/EntityProps.h"

namespace ED {

class CCastleBuildingPartProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x5134F691u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "Model1" .. "Model4", "UpgradeSiteModel1" .. "UpgradeSiteModel3".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // With Model4 set, levels 1 .. 3 take Model2 .. Model4; otherwise (and
    // for level 0 and levels above 3) Model1.
    uint32_t GetModel(uint32_t level) const;
    // Level 3 falls back to UpgradeSiteModel2, level 2 to UpgradeSiteModel1;
    // other levels take UpgradeSiteModel1.
    uint32_t GetUpgradeSite(uint32_t level) const;
    void CollectModelIDs(std::set<uint32_t>& models) const;

    uint32_t Model1 = 0, Model2 = 0, Model3 = 0, Model4 = 0;
    uint32_t UpgradeSiteModel1 = 0, UpgradeSiteModel2 = 0, UpgradeSiteModel3 = 0;
};

class CCastleBuildingProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0xA969F1C1u;
    // The parts by upgrade category.
    enum EPart : uint32_t { PartKeep = 0, PartDepot = 1, PartTreasury = 2, PartCount = 3 };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props as a base-class block, then "Keep", "Depot" and
    // "Treasury".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectModelIDs(std::set<uint32_t>& models) const override;
    // The keep for any other number.
    const CCastleBuildingPartProps& GetPart(uint32_t part) const {
        return part == PartDepot ? Depot : part == PartTreasury ? Treasury : Keep;
    }

    CCastleBuildingPartProps Keep, Depot, Treasury;
};

}  // namespace ED
