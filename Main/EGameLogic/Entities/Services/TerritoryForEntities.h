#pragma once
// EGL::ITerritoryForEntities: the territory manager's fog-of-war lists of
// visible entities and the territory of a square.

#include <cstdint>

namespace EGL {

class CEntity;

class ITerritoryForEntities {
public:
    virtual ~ITerritoryForEntities() = default;

    virtual void AddToFoWLists(CEntity& entity) = 0;
    virtual void RemoveFromFoWLists(CEntity& entity) = 0;
    virtual void MoveInFoWLists(CEntity& entity, int32_t oldColumn, int32_t oldRow) = 0;

    // The territory of a square; kNoTerritoryID outside every territory.
    static constexpr uint32_t kNoTerritoryID = 256;
    virtual uint32_t GetTerritoryAtSquare(int32_t /*column*/, int32_t /*row*/) const { return kNoTerritoryID; }
    // The player owning a territory; 0 for none.
    virtual int32_t GetTerritoryOwner(uint32_t /*territory*/) const { return 0; }
};

}  // namespace EGL
