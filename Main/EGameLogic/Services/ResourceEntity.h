#pragma once
// EGL::IResourceEntity: what the queries read of an entity that carries a
// resource (a resource doodad): the good it yields and the amount left.
// Entities without a resource answer good type 0.

#include <cstdint>

namespace EGL {

class CEntity;

class IResourceEntity {
public:
    virtual ~IResourceEntity() = default;
    virtual uint32_t GetResourceGoodType() const = 0;
    virtual int32_t GetResourceAmount() const = 0;
};

// The good type of the entity's resource; 0 for null and for entities
// without one.
uint32_t GetEntityResourceGoodType(CEntity* entity);

}  // namespace EGL
