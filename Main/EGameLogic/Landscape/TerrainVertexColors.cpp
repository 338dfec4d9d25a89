/*
 * Stores a tint per terrain vertex, answers reads outside the grid with one shared neutral cell,
 * and derives the brightness byte on every write.
 */
#include "EGameLogic/Landscape/TerrainVertexColors.h"

#include <algorithm>

namespace EGL {
namespace {

const CTerrainVertexColors::SCell kNeutralVertexColor{{0x80, 0x80, 0x80, 0x80}};

}  // namespace

CTerrainVertexColors::CTerrainVertexColors(int32_t sizeX, int32_t /*sizeY*/)
    : m_Width(std::max(sizeX, -2) + 2),
      m_Height(m_Width),
      m_Cells(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), kNeutralVertexColor) {}

const CTerrainVertexColors::SCell& CTerrainVertexColors::GetTerrainColorCell(int32_t x, int32_t y) const {
    if (!IsInside(x, y)) return kNeutralVertexColor;
    return m_Cells[static_cast<size_t>(y + 1) * static_cast<size_t>(m_Width) + static_cast<size_t>(x + 1)];
}

void CTerrainVertexColors::SetTerrainColorCell(int32_t x, int32_t y, const SCell& cell) {
    if (!IsInside(x, y)) return;
    SCell& stored = m_Cells[static_cast<size_t>(y + 1) * static_cast<size_t>(m_Width) + static_cast<size_t>(x + 1)];
    stored = cell;
    // The added 1 rounds to nearest: 10, 20 and 32 give 63 / 3 = 21. The largest result is 766 / 3
    // = 255, so it fits the byte.
    stored.Bytes[3] = static_cast<uint8_t>((cell.Bytes[0] + cell.Bytes[1] + cell.Bytes[2] + 1) / 3);
    m_Changes.MarkNode(x, y);
}

}  // namespace EGL
