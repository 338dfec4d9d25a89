#pragma once
// The props of the two building kinds whose workers go out into the land:
// EGL::CFarmerBuildingProperties (farms: the pasture type, the category of
// what they harvest) and EGL::CGathererBuildingProperties (gatherers and
// hunters: the huntable categories), each with the range its workers search.

#include <cstdint>

#include "EGameLogic/Buildings/UpgradableBuildingProps.h"

namespace EGL {

class CFarmerBuildingProperties : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x118BAA75u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t PastureType = 0;          // entity type
    uint32_t HarvestableCategory = 0;  // entity category
    float MaxEffectRange = 4000.0f;
};

class CGathererBuildingProperties : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x22F604E5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Entity categories, 0 for none.
    uint32_t HuntablesCategory = 0;
    uint32_t OptionalHuntableCategory1 = 0;
    uint32_t OptionalHuntableCategory2 = 0;
    float MaxEffectRange = 4000.0f;
};

// The type's building props as farmer or gatherer props; null for other
// types and unknown ones.
const CFarmerBuildingProperties* GetFarmerBuildingProperties(uint32_t entityType);
const CGathererBuildingProperties* GetGathererBuildingProperties(uint32_t entityType);

}  // namespace EGL
