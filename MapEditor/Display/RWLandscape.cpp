/*
 * Builds a coloured mesh over a rectangle of the terrain grid, as triangles or as wireframe lines.
 * SetArea picks the rectangle in grid points, and Build then reads heights and colours from the
 * source and fills the caller's vertex and index lists. Square colours are cached between builds
 * and refilled only when the area or the source's stamp changes.
 */
#include "MapEditor/Display/RWLandscape.h"

#include <algorithm>
#include <cmath>

namespace Editor {
namespace {

constexpr float kHeightOffset = 6.0f;
constexpr float kSquareSize = 100.0f;
// 16-bit indices: a larger rectangle is cut to this many grid points.
constexpr size_t kMaxVertices = 65536;

}  // namespace

// Takes two opposite corners in either order and cuts fractions off: (7.9, 2.0) and (3.2, 5.5)
// give columns 3 to 7 and rows 2 to 5, both ends included. A corner outside the map or not finite
// resets the area and returns false.
bool CRWLandscape::SetArea(float x1, float y1, float x2, float y2) {
    const auto clampInt = [](float v) {
        if (!std::isfinite(v)) return -1;
        // Clamping first keeps the cast within int32_t; -1 is enough to fail the inside test.
        return static_cast<int32_t>(std::clamp(v, -1.0f, 1.0e9f));
    };
    int32_t ax = clampInt(std::min(x1, x2)), bx = clampInt(std::max(x1, x2));
    int32_t ay = clampInt(std::min(y1, y2)), by = clampInt(std::max(y1, y2));
    const auto inside = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x <= m_Source.GetWidth() && y <= m_Source.GetHeight();
    };
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2) || !inside(ax, ay) ||
        !inside(bx, by)) {
        m_X1 = m_Y1 = m_X2 = m_Y2 = 0;
        return false;
    }
    m_X1 = ax, m_Y1 = ay, m_X2 = bx, m_Y2 = by;
    // The cached colours belong to the old rectangle, so the next refill must not be skipped.
    m_HaveStamp = false;
    return true;
}

// The first matching flag wins, so the order is a ranking: 0x500 holds both 0x100 and 0x400 and
// shows as Blue.
SRGBA CRWLandscape::BlockingColor(int32_t x, int32_t y) const {
    uint32_t flags = 0;
    if (!m_Source.GetBlocking(x, y, flags)) return DefaultColor;
    if (flags & 0x100) return Blue;
    if (flags & 0x400) return Green;
    if (flags & 0x20000) return Cyan;
    if (flags & 0x80000) return Yellow;
    if (flags & 0x200) return Magenta;
    return DefaultColor;
}

void CRWLandscape::RefillSquareColors() {
    const uint32_t stamp = m_Source.GetSquareColorStamp();
    // The frame counter advances on every call, but a changed stamp is acted on only at every
    // third one; a missing cache is filled at once.
    const bool due = m_Frame++ % 3 == 0;
    if (m_HaveStamp && (!due || stamp == m_Stamp)) return;
    m_SquareColors.clear();
    for (int32_t y = m_Y1; y <= m_Y2; ++y) {
        for (int32_t x = m_X1; x <= m_X2; ++x) {
            SRGBA color{0, 0, 0, 255};
            m_Source.GetSquareColor(x, y, color);
            m_SquareColors.push_back(color);
        }
    }
    m_Stamp = stamp;
    m_HaveStamp = true;
    ++m_Refills;
}

bool CRWLandscape::Build(std::vector<SRWVertex>& vertices, std::vector<uint16_t>& indices) {
    vertices.clear();
    indices.clear();
    if (IsEmpty()) return false;
    const size_t columns = static_cast<size_t>(m_X2 - m_X1) + 1;
    // Also keeps the division below from giving zero rows. With 300 columns, 65536 / 300 leaves at
    // most 218 rows.
    if (columns > kMaxVertices) return false;  // not even one row fits
    // The rows beyond the index range are cut off.
    const size_t rows = std::min(static_cast<size_t>(m_Y2 - m_Y1) + 1, kMaxVertices / columns);
    if (SquareColors) RefillSquareColors();
    vertices.reserve(columns * rows);
    for (int32_t y = m_Y1; y < m_Y1 + static_cast<int32_t>(rows); ++y) {
        for (int32_t x = m_X1; x <= m_X2; ++x) {
            SRWVertex vertex;
            vertex.X = static_cast<float>(x) * kSquareSize;
            vertex.Y = static_cast<float>(y) * kSquareSize;
            vertex.Z = m_Source.GetTerrainHeight(x, y) + kHeightOffset;
            vertex.Color = BlockingColors ? BlockingColor(x, y) : DefaultColor;
            // Square colours replace blocking colours. The cache is filled row by row over the
            // same columns, so the number of vertices so far is this point's index in it.
            if (SquareColors && vertices.size() < m_SquareColors.size()) vertex.Color = m_SquareColors[vertices.size()];
            vertices.push_back(vertex);
        }
    }
    // Each cell joins four neighbouring points. With 5 columns, row 1 and column 2 give a = 7, b =
    // 8, c = 12 and d = 13. Wireframe writes the four edges as index pairs, otherwise two
    // triangles share the diagonal a-d. A single row or column yields vertices but no indices.
    for (size_t row = 0; row + 1 < rows; ++row) {
        for (size_t column = 0; column + 1 < columns; ++column) {
            const auto a = static_cast<uint16_t>(row * columns + column);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + columns);
            const auto d = static_cast<uint16_t>(c + 1);
            if (Wireframe) {
                indices.insert(indices.end(), {a, b, b, d, d, c, c, a});
            } else {
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        }
    }
    return true;
}

}  // namespace Editor
