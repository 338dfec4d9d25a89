#pragma once
// EGL::CSpiralPositionIterator: the cells of a square grid around a centre
// cell, nearest first, from one static table of offsets sorted by distance.
//
// The offset table lists every offset (dx, dy) with floor(d) <= 63, d the
// Euclidean length, with ring = 1 + floor(d) (1 to 64), sorted by d², then
// dx, then dy: 12,849 entries; entry 0 is the centre (ring 1).  A walk with
// radius R and start ring s covers the cells with s <= d < R (R clamped to
// 1 .. 64; s = 0 starts with the centre).
//
// Walk protocol:
//   CSpiralPositionIterator it(grid, cx, cy, radius, startRing);
//   for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) use(cell);
// Next skips cells outside the grid; the cell that the Next reaching the end
// delivers is not used.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EGL {

class CSpiralPositionIterator {
public:
    struct SOffset {
        int8_t Dx;
        int8_t Dy;
        uint8_t Ring;
    };
    static_assert(sizeof(SOffset) == 3);

    struct SRingRange {
        uint16_t First;
        uint16_t Last;
    };

    static constexpr int32_t kOffsetCount = 12849;
    static constexpr int32_t kMaxRing = 64;

    // The offset table (kOffsetCount entries) and the ring index table
    // (entries 0 .. 64; 0 and 1 are (0, 0)).  Built on first use.
    static const SOffset* GetOffsetTable();
    static const SRingRange* GetRingTable();

    // Centre given as a cell.
    CSpiralPositionIterator(const CSquareGridBounds& grid, int32_t centreX, int32_t centreY, int32_t radius,
                            int32_t startRing);
    // Centre: the position's nearest cell clamped into the grid.
    CSpiralPositionIterator(const CSquareGridBounds& grid, const C2DVector& position, int32_t radius,
                            int32_t startRing);
    // Radius and start in world units (times 0.01, nearest); the centre is
    // the position's nearest cell, not clamped.
    CSpiralPositionIterator(const CSquareGridBounds& grid, const C2DVector& position, float radius,
                            float startRing);

    // The first cell of a walk with start ring s: the centre for s = 0, else
    // the cell of the first entry of ring s + 1.  When that cell lies outside
    // the grid the walk goes on to the next cell inside (Next), so a walk
    // never yields a cell outside the grid.
    CGridPosition GetFirstCellOfRing(int32_t startRing);
    // GetFirstCellOfRing for the start ring the walk was made with.
    CGridPosition GetFirstCell() { return GetFirstCellOfRing(m_StartRing); }
    // The next cell inside the grid; at the end, the centre.
    CGridPosition Next();
    bool IsAtEnd() const { return m_Current >= m_End; }
    // The ring of the entry at the current index (1 for the centre).
    int32_t GetCurrentRing() const;

    const CGridPosition& GetCentre() const { return m_Centre; }
    int32_t GetCurrentIndex() const { return m_Current; }
    int32_t GetEndIndex() const { return m_End; }
    // Moves the walk on to an entry of the offset table (at most to its
    // end), for a walk that looks at the table's cells itself.
    void SkipTo(int32_t index) { m_Current = index < m_End ? index : m_End; }

private:
    void Initialise(int32_t radius, int32_t startRing);
    CGridPosition CellAt(int32_t index) const;

    CSquareGridBounds m_Grid;
    CGridPosition m_Centre;
    int32_t m_End = 0;
    int32_t m_Current = 0;
    int32_t m_StartRing = 0;
};

}  // namespace EGL
