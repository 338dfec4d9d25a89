#pragma once
// EGL::CRegionEntityIterator: the entities of one region, category list by
// category list (1 to 19 in ascending order, those whose bit the mask
// sets; category 0 is never visited), each list in its order, those the
// predicate (not owned) accepts.  The region comes from the player's grid
// when the player (0..8) has one, else from the global grid; a column or
// row outside the grid yields nothing.
//
// EGL::CNearbyEntityIteratorWithoutPredicate: the entities of the regions
// a circle covers that stand within its radius, region by region, row by
// row, with an optional final predicate.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;
class CEntityRegion;
class CEntityRegionArray;
class IEntityPredicate;

class CRegionEntityIterator {
public:
    // player: the grid to walk and the player NextForPlayer keeps to (any
    // player for values outside 0..8).
    CRegionEntityIterator(int32_t player, int32_t column, int32_t row, uint32_t categoryMask,
                          const IEntityPredicate* predicate = nullptr);

    bool Next();
    // Next until the current entity belongs to the player kept to.
    bool NextForPlayer();
    // Another region with the same mask, player and predicate.
    void Restart(int32_t column, int32_t row);
    // The same region again from its start.
    void Reset() { Restart(m_Column, m_Row); }

    // Null before the first entity and after the last.
    CEntity* GetCurrent() const { return m_Current; }
    int32_t GetPlayerFilter() const { return m_PlayerFilter; }

private:
    bool SkipToAccepted();

    const CEntityRegionArray* m_Grid = nullptr;
    const CEntityRegion* m_Region = nullptr;
    const IEntityPredicate* m_Predicate;
    uint32_t m_InitialMask;
    uint32_t m_Mask = 0;
    int32_t m_PlayerFilter;
    int32_t m_Column = 0;
    int32_t m_Row = 0;
    uint32_t m_Category = 0;  // 0: no list yet
    size_t m_Position = 0;
    size_t m_End = 0;
    CEntity* m_Current = nullptr;
};

class CNearbyEntityIteratorWithoutPredicate {
public:
    // Nothing is visited when the radius is not above 0 or the centre lies
    // outside the world; a radius reaching across the whole map visits every
    // entity of the regions without distance tests.
    CNearbyEntityIteratorWithoutPredicate(int32_t player, const C2DVector& centre, float radius,
                                          uint32_t categoryMask, const IEntityPredicate* predicate = nullptr);
    // Any player.
    CNearbyEntityIteratorWithoutPredicate(const C2DVector& centre, float radius, uint32_t categoryMask,
                                          const IEntityPredicate* predicate = nullptr)
        : CNearbyEntityIteratorWithoutPredicate(-1, centre, radius, categoryMask, predicate) {}

    // 0: none; else only entities whose own sector (CEntity::GetSector) is
    // this one.  Set before the first Next.
    void SetSectorFilter(int32_t sector) { m_Sector = sector; }

    bool Next();
    CEntity* GetCurrent() const { return m_Regions.GetCurrent(); }
    // The squared radius, FLT_MAX when no distance is tested.
    float GetSquaredRadius() const { return m_SquaredRadius; }

private:
    CRegionEntityIterator m_Regions;
    const IEntityPredicate* m_Predicate;
    C2DVector m_Centre;
    float m_SquaredRadius = 0.0f;
    int32_t m_Sector = 0;
    int32_t m_LowestColumn = 0;
    int32_t m_HighestColumn = -1;
    int32_t m_LowestRow = 0;
    int32_t m_HighestRow = -1;
    int32_t m_Column = 0;
    int32_t m_Row = 0;
    bool m_Finished = true;
};

}  // namespace EGL
