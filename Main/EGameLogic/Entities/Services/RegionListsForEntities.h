#pragma once
// EGL::IRegionListsForEntities: the spatial index of entities: the player's
// and the global region grids.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

class IRegionListsForEntities {
public:
    virtual ~IRegionListsForEntities() = default;

    virtual void Insert(CEntity& entity) = 0;
    virtual void Remove(CEntity& entity) = 0;
    // Moves the entity from the region of its old position to that of its
    // position; false, changing nothing, when the position lies outside the
    // map (the entity then goes back to the old position).
    virtual bool Move(CEntity& entity, const C2DVector& oldPosition) = 0;
};

}  // namespace EGL
