#pragma once
// EGL::ITerritoryForEntities: the territory manager's fog-of-war lists of
// visible entities.

#include <cstdint>

namespace EGL {

class CEntity;

class ITerritoryForEntities {
public:
    virtual ~ITerritoryForEntities() = default;

    virtual void AddToFoWLists(CEntity& entity) = 0;
    virtual void RemoveFromFoWLists(CEntity& entity) = 0;
    virtual void MoveInFoWLists(CEntity& entity, int32_t oldColumn, int32_t oldRow) = 0;
};

}  // namespace EGL
