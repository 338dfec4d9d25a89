#pragma once
// CTerrainWaterFlow: the water-flow direction of every map square, a square
// grid with one record of two floats per square (square (x, y) at index
// x + y * side).  Its side is the blocking grid's.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CTerrainWaterFlow {
public:
    struct SFlow {
        float X = 0.0f;
        float Y = 0.0f;
    };
    static_assert(sizeof(SFlow) == 8);

    CTerrainWaterFlow() = default;
    // side x side zero records.
    explicit CTerrainWaterFlow(int32_t side);

    int32_t GetSide() const { return m_Side; }
    // Null outside the grid.
    SFlow* GetAt(int32_t x, int32_t y);
    const SFlow* GetAt(int32_t x, int32_t y) const;
    const std::vector<SFlow>& GetRecords() const { return m_Records; }

    // "Size" (the side, unsigned 32-bit) and the raw "Element" (8 bytes per
    // square).  A stored size other than this grid's side throws CException
    // before anything is read into the grid.
    void Serialize(Tw::ISerializer* serializer);

private:
    int32_t m_Side = 0;
    std::vector<SFlow> m_Records;
};

}  // namespace EGL
