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

    // Claims by buildings: whether a territory may be claimed, the building
    // that acquired it (0 for none), the building of a player recorded in
    // it, and the conversion of its entities after an owner change.
    virtual bool IsTerritoryClaimable(uint32_t /*territory*/) const { return false; }
    virtual int32_t GetAcquiringBuilding(uint32_t /*territory*/) const { return 0; }
    virtual void SetTerritoryOwnerAndAcquirer(uint32_t /*territory*/, int32_t /*player*/, int32_t /*building*/) {}
    virtual int32_t GetPlayerBuilding(uint32_t /*territory*/, int32_t /*player*/) const { return 0; }
    virtual void SetPlayerBuilding(uint32_t /*territory*/, int32_t /*player*/, int32_t /*building*/) {}
    virtual void ConvertTerritoryEntities(uint32_t /*territory*/) {}
};

}  // namespace EGL
