#pragma once
// EGL::CEntityRegionArray: a grid of entity regions over the map, row by
// row, each region 32 x 32 hi-res terrain nodes (3,200 x 3,200 world units).
// The global grid holds every entity that takes part in the region lists
// (entity flag 0x200); each player's grid holds only that player's.
//
// The world spans (nodes - 1) x 100 world units per axis; a position inside
// it (0 <= x < width, 0 <= y < height) lies in region (x / 3200, y / 3200).
// The grid has as many columns and rows as it takes to cover the world, so
// on a map whose size is not a multiple of 32 nodes plus one the last strip
// has regions of its own.
//
// An entity added at a position outside the world is kept aside, in no
// region, so that area searches can still find it; moving an indexed entity
// outside the world is refused.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Players/PlayerEntityGrids.h"
#include "EGameLogic/Regions/EntityRegion.h"

namespace EGL {

class CEntity;
class CRegionInfo;

class CEntityRegionArray final : public IRegionEntityLists {
public:
    static constexpr int32_t kNodesPerRegion = 32;
    static constexpr float kRegionSize = 3200.0f;
    // Sizes beyond this many nodes per axis are held at it.
    static constexpr int32_t kMaxNodes = 4097;

    // Replaces the grid by empty regions for a map of the given hi-res node
    // counts; updateLogic: the regions count the changes the display batches
    // (into info as well, when given).  Entities re-enter as they are set
    // up again.
    void Rebuild(int32_t nodesX, int32_t nodesY, bool updateLogic, CRegionInfo* info);
    // IRegionEntityLists: the same for the current landscape, counting into
    // no logic counters.
    void Rebuild(bool updateLogic) override;
    void Clear();

    // -1 outside the world.
    int32_t GetRegionIndex(const C2DVector& position) const;
    // False outside the world.
    bool GetRegionOfPosition(const C2DVector& position, int32_t& column, int32_t& row) const;
    bool IsPositionInWorld(const C2DVector& position) const {
        return position.X >= 0.0f && position.X < m_WorldSize.X && position.Y >= 0.0f && position.Y < m_WorldSize.Y;
    }

    // Nothing for a removed entity, one outside the region lists or while
    // the grid is empty.
    void AddEntity(CEntity& entity);
    // Nothing when the entity is not held.
    void RemoveEntity(CEntity& entity);
    // Nothing unless the entity takes part in the region lists and the grid
    // has regions.  False, changing nothing, when the position lies outside
    // the world.
    bool MoveEntity(CEntity& entity, const C2DVector& oldPosition);
    // Counts a change of all three kinds in the region (and the logic's
    // counters); nothing for a region outside the grid.
    void TouchRegion(int32_t column, int32_t row);

    bool IsEmpty() const { return m_Regions.empty(); }
    int32_t GetRegionCount() const { return static_cast<int32_t>(m_Regions.size()); }
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    const C2DVector& GetWorldSize() const { return m_WorldSize; }
    // Null outside the grid.
    CEntityRegion* GetRegion(int32_t column, int32_t row);
    const CEntityRegion* GetRegion(int32_t column, int32_t row) const;
    CEntityRegion* GetRegionByIndex(int32_t index) {
        return index >= 0 && index < GetRegionCount() ? &m_Regions[static_cast<size_t>(index)] : nullptr;
    }
    // The entities added while outside the world.
    const std::vector<CEntity*>& GetOutsideEntities() const { return m_Outside; }

private:
    static uint32_t ListOf(const CEntity& entity);
    bool RemoveFromRegion(CEntity& entity, int32_t index);
    bool RemoveFromOutside(CEntity& entity);

    std::vector<CEntityRegion> m_Regions;
    std::vector<CEntity*> m_Outside;
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    C2DVector m_WorldSize;
};

}  // namespace EGL
