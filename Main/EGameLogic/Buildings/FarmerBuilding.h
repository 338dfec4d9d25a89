#pragma once
// EGL::CFarmerBuilding: the workplace of farmers and herders (the grain
// farm, the cattle and sheep farms, the beekeeper).  An upgradable building
// of its own class whose type carries farmer-building props (the pasture
// type, the category of what its workers harvest, their range).

#include <cstdint>

#include "EGameLogic/Buildings/UpgradableBuilding.h"

namespace EGL {

class CFarmerBuildingProperties;

class CFarmerBuilding : public CUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x19150F75u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The type's props as farmer-building props; null for other props.
    const CFarmerBuildingProperties* GetFarmerProps() const;
};

}  // namespace EGL
