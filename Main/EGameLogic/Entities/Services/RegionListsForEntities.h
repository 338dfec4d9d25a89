#pragma once
// EGL::IRegionListsForEntities: the spatial index of entities: the player's
// and the global region grids.

#include <cstdint>

namespace EGL {

class CEntity;

class IRegionListsForEntities {
public:
    virtual ~IRegionListsForEntities() = default;

    virtual void Insert(CEntity& entity) = 0;
    virtual void Remove(CEntity& entity) = 0;
    // Moves the entity from the region of its old square to that of its
    // position; false when the position lies outside the map (the entity is
    // left where it was).
    virtual bool Move(CEntity& entity, int32_t oldColumn, int32_t oldRow) = 0;
};

}  // namespace EGL
