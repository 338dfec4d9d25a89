#pragma once
// EGL::CWaterFlowCalculator: spreads the water-vector tool's arrows over the
// body of water around each of them.  The water of the map is divided into
// regions by an 8-neighbour flood fill started from the square of a new
// arrow; each square of a region flows along the distance-weighted,
// normalised sum of its region's arrows.  The arrows are kept in the map
// file "WaterFlowCalculator.xml".
//
// One calculator belongs to each landscape and works on its blocking grid
// (the water bits 0x2000 and 0x800000) and its water-flow grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CLandscape;

class CWaterFlowCalculator {
public:
    // A cell of the region grid: (region index << 2) | state.
    enum ECellState : uint32_t { CellOutside = 0, CellWater = 1, CellArrow = 2 };
    static constexpr uint32_t kWaterMask = 0x802000;

    struct SDirection {
        int32_t PosX = 0;
        int32_t PosY = 0;
        float DirX = 0.0f;
        float DirY = 0.0f;
    };

    struct SRegion {
        bool Dirty = false;
        std::vector<SDirection> Directions;
        int32_t Index = 0;
        int32_t MinX = 0;
        int32_t MinY = 0;
        int32_t MaxX = 0;
        int32_t MaxY = 0;
    };

    // A region grid of the landscape's blocking-grid side, all zero.
    explicit CWaterFlowCalculator(CLandscape& landscape);

    // False outside the grid, on a square that carries an arrow already, on
    // dry land (no region is made then), or for a region index the
    // calculator does not have.  The arrow goes to the end of its region's
    // list, or to the given place in it (an arrow put back where it was
    // removed: the flow sums its region's arrows in list order).
    bool AddDirection(int32_t x, int32_t y, const C2DVector& direction, size_t place = SIZE_MAX);
    // False outside the grid, on a square without an arrow, or when the
    // region holds no arrow at the square; out (when given) receives the
    // removed arrow's direction, place (when given) its place in its
    // region's list.
    bool RemoveDirection(int32_t x, int32_t y, C2DVector* out, size_t* place = nullptr);
    // Every dirty region recomputes its squares' flow and becomes clean.
    void RecomputeAll();
    // Drops every region, zeroes the region grid (at the blocking grid's
    // present side) and the landscape's whole water-flow grid.
    void Reset();

    // Block "WaterFlowCalculator" (version 1) with the collection
    // "Directions".  Reading resets, then adds the arrows in file order
    // (arrows on dry land or on a square that has one are dropped) and
    // recomputes.
    void Serialize(Tw::ISerializer* serializer);

    int32_t GetSide() const { return m_Side; }
    uint32_t GetCell(int32_t x, int32_t y) const;
    const std::vector<SRegion>& GetRegions() const { return m_Regions; }

private:
    bool IsInside(int32_t x, int32_t y) const;
    uint32_t& Cell(int32_t x, int32_t y) { return m_Cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_Side]; }
    bool IsWaterSquare(int32_t x, int32_t y) const;
    // Writes value over the connected water from the start square; answers
    // whether the start square was accepted.
    bool FloodFill(int32_t x, int32_t y, uint32_t value, SRegion& bounds);
    void RecomputeRegion(const SRegion& region);

    CLandscape& m_Landscape;
    int32_t m_Side = 0;
    std::vector<uint32_t> m_Cells;
    std::vector<SRegion> m_Regions;
};

}  // namespace EGL
