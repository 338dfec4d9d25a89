#pragma once
// EPath::ITiling: the coarse model of the map for one unit size (tiles,
// links, sectors and player sectors).  The system keeps one per unit size 1
// to 4, builds them from its grids and tells them of every cell whose
// passability, owner or territory attributes change.  The system makes its
// tilings through the process-wide tiling factory; while none is installed
// it has no tilings, and every lookup that needs one answers 0.

#include <cstdint>
#include <functional>
#include <memory>

namespace EPath {

class CGrid;
class CGridMaxUnitSizes;

class ITiling {
public:
    virtual ~ITiling() = default;

    // The full build over the grid given by SetWorld.
    virtual void Build() = 0;
    virtual void SetWorld(const CGrid* grid, const CGridMaxUnitSizes* maxUnitSizes, int32_t unitSize) = 0;
    virtual void UpdatePlayerSectors() = 0;
    // Cell notifications (ignored while updates are off).
    virtual void OnCellBlocked(int32_t x, int32_t y) = 0;
    virtual void OnCellFreed(int32_t x, int32_t y) = 0;
    virtual void OnTerritoryChanged(int32_t x, int32_t y, uint32_t newOwner, uint32_t oldOwner) = 0;
    virtual void OnAttributeBChanged(int32_t x, int32_t y, bool value) = 0;
    virtual void OnAttributeAChanged(int32_t x, int32_t y, bool value) = 0;
    virtual void SetPlayerSectorsEnabled(bool enabled) = 0;
    virtual bool ArePlayerSectorsEnabled() const = 0;
    virtual void SetUpdatesEnabled(bool enabled) = 0;
    virtual bool AreUpdatesEnabled() const = 0;
    virtual uint32_t GetTileAt(int32_t cellIndex) const = 0;
    virtual uint32_t GetSectorAt(int32_t cellIndex) const = 0;
    virtual uint32_t GetPlayerSectorAt(uint32_t player, uint32_t kind, int32_t cellIndex) const = 0;
    virtual uint32_t GetPlayerSector(uint32_t player, uint32_t kind, uint32_t sector) const = 0;
    virtual bool AreTilesLinked(uint32_t tileA, uint32_t tileB) const = 0;
    // Deferred changes, processed on request.
    virtual bool HasPendingChanges() const = 0;
    virtual void ProcessPendingChanges() = 0;
};

using TilingFactory = std::function<std::unique_ptr<ITiling>()>;

// Installs the factory (an empty one: no tilings); answers the previous one.
TilingFactory SetTilingFactory(TilingFactory factory);
const TilingFactory& GetTilingFactory();

}  // namespace EPath
