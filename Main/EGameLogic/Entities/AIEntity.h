#pragma once
// EGL::CAIEntity: an entity the AI players keep for themselves; it stores
// nothing beyond the entity's own part.

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"

namespace EGL {

class CAIEntity : public CEntity {
public:
    static constexpr uint32_t kClassId = 0x56EE99C5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity's part as a base-class block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // No turn of its own.
    int32_t GetIdleUntil(int32_t turn) const override { return GetTaskIdleUntil(turn); }
};

}  // namespace EGL
