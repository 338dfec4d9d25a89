#pragma once
// The window search's rules for units of a player: EGL::CAStar64PlayerSector
// keeps a unit to cells where it fits and that lie in the player sector of
// its start; CAStarSettler adds the settlers' costs, which prefer roads,
// open ground and listed tiles and shun repelling cells, tight spots and,
// for the first steps, occupied cells.

#include <cstdint>
#include <span>

#include "Pathfinding/Search/AStar64.h"

namespace EPath {
class ITiling;
}

namespace EGL {

class CAStar64PlayerSector : public EPath::CAStar64 {
public:
    // The player (0 to 8), its player-sector kind and the tiling of the
    // unit size searched with.
    void SetPlayer(uint32_t player, uint32_t kind, const EPath::ITiling* tiling) {
        m_Player = player;
        m_Kind = kind;
        m_Tiling = tiling;
    }
    // The player sector of the last search's start.
    uint32_t GetStartPlayerSector() const { return m_StartSector; }

protected:
    // Fails without a tiling.
    bool Prepare() override { return m_Tiling != nullptr; }
    void OnStart(int32_t x, int32_t y) override;
    // The unit fits and the cell lies in the start's player sector.  A unit
    // that starts in a closed territory (player sector 0) may walk onto any
    // cell it fits on, so that it can leave.
    bool TestCell(int32_t x, int32_t y, int32_t cellIndex) const override;
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;

    const EPath::ITiling* m_Tiling = nullptr;
    uint32_t m_Player = 0;
    uint32_t m_Kind = 0;
    uint32_t m_StartSector = 0;
};

// Cells that other units stand on, for the first steps of a settler.
class IOccupancyLayer {
public:
    virtual ~IOccupancyLayer() = default;
    virtual bool IsOccupied(int32_t x, int32_t y) const = 0;
};

class CAStarSettler : public CAStar64PlayerSector {
public:
    void SetOccupancy(const IOccupancyLayer* occupancy) { m_Occupancy = occupancy; }
    // Tiles of the tiling a settler prefers (empty: none); the list must
    // outlive the searches.
    void SetPreferredTiles(std::span<const uint16_t> tiles) { m_PreferredTiles = tiles; }

protected:
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;

private:
    const IOccupancyLayer* m_Occupancy = nullptr;
    std::span<const uint16_t> m_PreferredTiles;
};

}  // namespace EGL
