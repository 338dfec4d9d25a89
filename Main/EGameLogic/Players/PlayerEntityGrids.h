#pragma once
// The spatial indexes kept per player (and for the entities without player):
// the region entity lists, which the entity iterators build, reached here
// through an interface and made by a factory that the iterators' side
// installs; and the coarse entity grid, one 32-bit cell per block of the
// landscape.

#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {

// One player's region entity lists.
class IRegionEntityLists {
public:
    virtual ~IRegionEntityLists() = default;
    // Empty lists for the current map size; updateLogic: whether the lists
    // keep the logic's region change counters (only the global lists do).
    virtual void Rebuild(bool updateLogic) = 0;
};

using RegionEntityListsFactory = std::unique_ptr<IRegionEntityLists> (*)();
// The factory of the players' region lists (null: players have none);
// answers the previous one.
RegionEntityListsFactory SetRegionEntityListsFactory(RegionEntityListsFactory factory);
// New lists from the factory, null without one.
std::unique_ptr<IRegionEntityLists> CreateRegionEntityLists();

class CEntity;

// How many of a player's military entities (entity category 18) stand near
// each cell of 4 x 4 squares: an entity counts in the cell of its square and
// in the 24 cells around it at a distance below 3 cells.  The entity base
// keeps the counts as entities enter, leave and move; the grid is not saved
// (the entities enter it again as they are loaded).
class CMilitaryPresenceGrid {
public:
    static constexpr uint32_t kMilitaryCategory = 18;
    static constexpr int32_t kNeighbourhoodRadius = 3;

    // Sized for the blocking grid's side in squares: side / 4 cells each
    // way, rounded down to a multiple of 16; every count 0.
    void Init(int32_t blockingGridSide);
    int32_t GetSide() const { return m_Side; }
    // 0 outside the grid.
    int32_t GetCell(int32_t column, int32_t row) const;

    // Entities whose type does not carry category 18 change nothing.
    void AddEntity(const CEntity& entity);
    void RemoveEntity(const CEntity& entity);
    // The entity's current square against the square it stood on.
    void MoveEntity(const CEntity& entity, int32_t oldColumn, int32_t oldRow);

    static bool IsMilitary(const CEntity& entity);

private:
    // Adds delta to the neighbourhood of the square's cell.
    void AddAround(int32_t squareColumn, int32_t squareRow, int32_t delta);

    int32_t m_Side = 0;
    std::vector<int32_t> m_Cells;
};

}  // namespace EGL
