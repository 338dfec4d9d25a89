#pragma once
// EGL::CRegionChangeFlags: how the terrain grids and the vertex colours tell
// the display which parts of the map changed: one any-change byte and one
// byte per region of 32 x 32 hi-res nodes (36 x 36 regions, enough for the
// largest map of 1025 nodes and its border).  A node on a region edge
// belongs to both regions.  The display clears the block after it has
// refreshed the marked regions.

#include <cstdint>

namespace EGL {

class CRegionChangeFlags {
public:
    static constexpr int32_t kSide = 36;

    CRegionChangeFlags() { Clear(); }

    // Node (x, y), -1 for the border: sets the any-change byte and the
    // region (row (y + 64) >> 5, column (x + 64) >> 5); x on a region edge
    // (a multiple of 32) also marks the column before, y likewise the row
    // before, both the region diagonally before.  Regions outside the block
    // are not marked.
    void MarkNode(int32_t x, int32_t y);
    void Clear();

    bool IsAnyChanged() const { return m_AnyChange != 0; }
    bool IsRegionChanged(int32_t row, int32_t column) const;
    // kSide * kSide bytes, row by row.
    const uint8_t* GetRegions() const { return m_Regions; }
    int32_t CountChangedRegions() const;

private:
    void MarkRegion(int32_t row, int32_t column);

    uint8_t m_AnyChange = 0;
    uint8_t m_Regions[kSide * kSide] = {};
};

}  // namespace EGL
