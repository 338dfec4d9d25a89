#pragma once
// EGL::CConstructionSiteCreator: an entity creator of a construction site
// that also names the building to be built.

#include <cstdint>

#include "EGameLogic/Entities/EntityCreator.h"

namespace EGL {

class CConstructionSiteCreator : public CEntityCreator {
public:
    static constexpr uint32_t kClassId = 0x0F088740u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base creator (in its version-2 form) as a base-class block, then
    // the building type ("Building" in version 1, "B" in others, where the
    // orientation follows once more as "Orientation").
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t BuildingType = 0;
};

}  // namespace EGL
