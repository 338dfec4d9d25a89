#pragma once
// EGL::CEntityProperties: entity type props that name a doodad entity (an
// entity type that belongs with the type, a tree's resource for one) and an
// effect for summer and one for winter.  A type file names it as its logic
// props class like any other.

#include <cstdint>

#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

class CEntityProperties : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0xC58BF747u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The base's resources, then the doodad entity type and the effects
    // (each when named).
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    uint32_t DoodadEntity = 0;  // entity type
    uint32_t SummerEffect = 0;  // effect type
    uint32_t WinterEffect = 0;  // effect type
};

// The doodad entity type of a type whose props are CEntityProperties; 0
// for other and unknown types.
uint32_t GetDoodadEntityOfType(const CEntityProps* props);

}  // namespace EGL
