#pragma once
// The map maker's per-vertex tint of the terrain: one 4-byte cell per hi-res
// node with the same one-node border (the grid is square, side SizeX + 2).
// Bytes 0..2 are the colour channels, byte 3 their average brightness; the
// display reads a byte b as the factor b / 128, so 0x80 is neutral.

#include <cstdint>
#include <vector>

#include "EGameLogic/Landscape/RegionChangeFlags.h"

namespace EGL {

class ITerrainVertexColors {
public:
    virtual ~ITerrainVertexColors() = default;
    // Deletes the object.
    virtual void Release() { delete this; }
};

class CTerrainVertexColors : public ITerrainVertexColors {
public:
    struct SCell {
        uint8_t Bytes[4];
        bool operator==(const SCell& other) const {
            return Bytes[0] == other.Bytes[0] && Bytes[1] == other.Bytes[1] && Bytes[2] == other.Bytes[2] &&
                   Bytes[3] == other.Bytes[3];
        }
    };
    static_assert(sizeof(SCell) == 4);

    // Width and height are sizeX + 2 (sizeY is not used); every byte 0x80.
    CTerrainVertexColors(int32_t sizeX, int32_t sizeY);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Vertex (x, y) when x + 1 < width and y + 1 < height, compared unsigned
    // (so -1 reaches the border and -2 is outside); else a shared read-only
    // cell of 0x80 bytes.
    const SCell& GetTerrainColorCell(int32_t x, int32_t y) const;
    // Ignored outside; stores the bytes with byte 3 replaced by
    // (byte0 + byte1 + byte2 + 1) / 3 and marks the vertex changed.
    void SetTerrainColorCell(int32_t x, int32_t y, const SCell& cell);

    CRegionChangeFlags& GetChangeFlags() { return m_Changes; }

private:
    bool IsInside(int32_t x, int32_t y) const {
        return static_cast<uint32_t>(x + 1) < static_cast<uint32_t>(m_Width) &&
               static_cast<uint32_t>(y + 1) < static_cast<uint32_t>(m_Height);
    }

    int32_t m_Width;
    int32_t m_Height;
    std::vector<SCell> m_Cells;
    CRegionChangeFlags m_Changes;
};

}  // namespace EGL
