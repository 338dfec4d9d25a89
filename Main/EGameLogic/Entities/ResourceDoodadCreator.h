#pragma once
// EGL::CResourceDoodadCreator: an entity creator of a resource that also
// gives the good it yields and the amount.

#include <cstdint>

#include "EGameLogic/Entities/EntityCreator.h"

namespace EGL {

class CResourceDoodadCreator : public CEntityCreator {
public:
    static constexpr uint32_t kClassId = 0x85589767u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base creator (in its version-2 form) as a base-class block, then
    // the good ("GoodType" / "G") and the amount ("Amount" / "Am").
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t GoodType = 0;
    int32_t Amount = 0;
};

}  // namespace EGL
