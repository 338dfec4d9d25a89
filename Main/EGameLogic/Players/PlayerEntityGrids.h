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

class CCoarseEntityGrid {
public:
    // Sizing takes the blocking grid's side; the grid gets side / 4 cells
    // each way, every cell 0.
    void Resize(int32_t blockingGridSide);
    int32_t GetSide() const { return m_Side; }
    // 0 outside the grid.
    uint32_t GetCell(int32_t column, int32_t row) const;
    uint32_t* GetCellForWriting(int32_t column, int32_t row);

private:
    int32_t m_Side = 0;
    std::vector<uint32_t> m_Cells;
};

}  // namespace EGL
