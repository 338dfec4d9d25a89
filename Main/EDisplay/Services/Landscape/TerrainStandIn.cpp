/*
 * Fills a small colour raster and a matching effect-layer raster for one terrain region by
 * computation alone. It first reads the terrain type at each cell corner into a table of colours,
 * green values and drawn marks, then walks the texels and blends the four corners around each
 * centre. Holes come from the high-resolution terrain and normals from the region's vertices, so
 * the geometry has to be computed before the call. The two rasters differ in row order: the colour
 * is stored with row 0 last, the layer with row 0 first.
 */
#include "EDisplay/Services/Landscape/TerrainStandIn.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/TerrainDynamicColorSource.h"
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

namespace ED {
namespace {

constexpr int32_t kSquares = CTerrainRegionGeometry::kSquares;
constexpr int32_t kNodes = CTerrainRegionGeometry::kNodes;
// A region's cells (4 x 4 squares each) and their corners each way.
constexpr int32_t kCells = kSquares / 4;
constexpr int32_t kCorners = kCells + 1;

// Clamping comes first, so a blended sum slightly above 1 cannot wrap around in the byte. lround
// takes halves away from zero: 0.5 gives 127.5 and so 128, the byte a flat normal component gets.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// What the texel loop needs of a cell corner, looked up once per region instead of once per texel.
struct SCorner {
    float R = 0.0f, G = 0.0f, B = 0.0f;
    uint8_t Coordinate = 0;  // the green the effect-layer bake writes for the type
    bool Drawn = false;      // a type the effect-layer bake draws
};

}  // namespace

void MakeTerrainStandIn(const CTerrainRegionGeometry& geometry, int32_t firstColumn, int32_t firstRow,
                        const EGL::CTerrainHiResDisplay& hiRes, const EGL::CTerrainLowResDisplay& lowRes,
                        const CTerrainTextures& textures, ITerrainDynamicColors* colors, int32_t side,
                        STerrainStandIn& out) {
    // A side below 1 becomes 1, which keeps squaresPerTexel from dividing by zero.
    side = std::max(side, 1);
    out.Side = side;
    // assign replaces size and contents, so the same out can be passed again for another region.
    out.Colour.assign(static_cast<size_t>(side) * side, 0);
    out.Layer.assign(static_cast<size_t>(side) * side, 0);

    // The corners' types as the layers read them.
    const uint32_t defaultRecord = textures.GetBlackTerrainType();
    SCorner corners[kCorners][kCorners];
    // The division drops a remainder, so the first square has to be a multiple of 4 for the
    // corners to line up with the texels.
    const int32_t cellX = firstColumn / 4, cellY = firstRow / 4;
    for (int32_t y = 0; y < kCorners; ++y) {
        for (int32_t x = 0; x < kCorners; ++x) {
            // Corners beyond the low-resolution grid take record 0: its colour still enters the
            // blend, but the corner does not count as drawn.
            const uint32_t record = lowRes.IsNodeInside(cellX + x, cellY + y)
                                        ? textures.GetRecordOfType(lowRes.GetTerrainType(cellX + x, cellY + y))
                                        : 0;
            const STerrainTextureRecord& r = textures.GetRecord(record);
            SCorner& c = corners[y][x];
            c.R = static_cast<float>((r.Color >> 16) & 0xFF) / 255.0f;
            c.G = static_cast<float>((r.Color >> 8) & 0xFF) / 255.0f;
            c.B = static_cast<float>(r.Color & 0xFF) / 255.0f;
            // The layers hold the registered types only (record 0 is none).
            c.Drawn = r.PriorityRank != 0 && record != 0 && record != defaultRecord;
            const float coordinate =
                colors != nullptr ? colors->GetColorCoordinate(r.SeasonColorSet2, r.SeasonColorSet) : 0.0f;
            // The offset is 255 / 360, about 0.7 of a byte step, added before rounding: a drawn
            // type at coordinate 0 stores 1, while a type that is not drawn stores 0.
            c.Coordinate = c.Drawn ? ToByte(coordinate + 1.0f / 360.0f) : 0;
        }
    }
    // Holes as the layer mesh leaves them out (flag bit 0; squares beyond
    // the grid read as the nearest one inside it).
    auto hole = [&](int32_t x, int32_t y) {
        // The limits are -1 and the size itself, so one square of border on each side is read as
        // it is; with a size of 21 the column runs from -1 to 21.
        const int32_t gx = std::clamp(firstColumn + x, -1, hiRes.GetSizeX());
        const int32_t gy = std::clamp(firstRow + y, -1, hiRes.GetSizeY());
        return (hiRes.GetFlags(gx, gy) & 1) != 0;
    };
    const std::vector<SRegionVertex>& vertices = geometry.GetVertices();
    const float squaresPerTexel = static_cast<float>(kSquares) / static_cast<float>(side);

    for (int32_t row = 0; row < side; ++row) {
        for (int32_t column = 0; column < side; ++column) {
            // The texel's centre in squares from the region's corner.
            const float sx = (static_cast<float>(column) + 0.5f) * squaresPerTexel;
            const float sy = (static_cast<float>(row) + 0.5f) * squaresPerTexel;
            // Between the four cell corners around it.
            const float gx = sx / 4.0f, gy = sy / 4.0f;
            // Stopping at kCells - 1 keeps x0 + 1 and y0 + 1 inside the corner table at the
            // region's far edge.
            const int32_t x0 = std::clamp(static_cast<int32_t>(gx), 0, kCells - 1);
            const int32_t y0 = std::clamp(static_cast<int32_t>(gy), 0, kCells - 1);
            const float fx = std::clamp(gx - static_cast<float>(x0), 0.0f, 1.0f);
            const float fy = std::clamp(gy - static_cast<float>(y0), 0.0f, 1.0f);
            const SCorner* around[4] = {&corners[y0][x0], &corners[y0][x0 + 1], &corners[y0 + 1][x0],
                                        &corners[y0 + 1][x0 + 1]};
            // The weights add up to 1. With 32 squares and side 16, column 3 of row 0 has its
            // centre at squares (7, 1), so gx = 1.75, gy = 0.25, fx = 0.75, fy = 0.25 and the
            // weights are 0.1875, 0.5625, 0.0625 and 0.1875; corner 1 is the nearest.
            const float weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            float r = 0.0f, g = 0.0f, b = 0.0f, drawn = 0.0f;
            int nearest = 0;
            for (int k = 0; k < 4; ++k) {
                r += around[k]->R * weight[k];
                g += around[k]->G * weight[k];
                b += around[k]->B * weight[k];
                if (around[k]->Drawn) drawn += weight[k];
                // On equal weights the earlier corner stays, so the choice does not depend on
                // rounding order between texels.
                if (weight[k] > weight[nearest]) nearest = k;
            }
            // The squares under the texel: ground where most of them are
            // not holes.
            const int32_t firstX = std::clamp(static_cast<int32_t>(static_cast<float>(column) * squaresPerTexel), 0, kSquares - 1);
            const int32_t firstY = std::clamp(static_cast<int32_t>(static_cast<float>(row) * squaresPerTexel), 0, kSquares - 1);
            // The end is exclusive and at least one past the start, so a texel finer than a square
            // still tests one square and squares is never 0. At two squares a texel, column 5
            // covers squares 10 and 11.
            const int32_t lastX = std::clamp(static_cast<int32_t>(std::ceil(static_cast<float>(column + 1) * squaresPerTexel)), firstX + 1, kSquares);
            const int32_t lastY = std::clamp(static_cast<int32_t>(std::ceil(static_cast<float>(row + 1) * squaresPerTexel)), firstY + 1, kSquares);
            int32_t holes = 0, squares = 0;
            for (int32_t y = firstY; y < lastY; ++y) {
                for (int32_t x = firstX; x < lastX; ++x) {
                    holes += hole(x, y) ? 1 : 0;
                    ++squares;
                }
            }
            // Exactly half holes is not ground: of four squares, one hole leaves ground (2 < 4)
            // and two do not (4 < 4 fails).
            const bool ground = drawn >= 0.5f && 2 * holes < squares;
            // The ground's normal at the node nearest the texel's centre.
            const int32_t nx = std::clamp(static_cast<int32_t>(std::lround(sx)), 0, kNodes - 1);
            const int32_t ny = std::clamp(static_cast<int32_t>(std::lround(sy)), 0, kNodes - 1);
            float normal[3] = {0.0f, 0.0f, 1.0f};
            // Without vertices for this node the normal stays straight up, as it does for a vertex
            // normal of length 0.
            if (static_cast<size_t>(ny * kNodes + nx) < vertices.size()) {
                const SRegionVertex& v = vertices[static_cast<size_t>(ny * kNodes + nx)];
                const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
                // The z component is left alone because the layer stores x and y only.
                if (length > 0.0f) normal[0] = v.nx / length, normal[1] = v.ny / length;
            }
            // Flat ground comes out as 0xFF80gg80, gg being the green of the nearest corner; over
            // holes the normal is still written, with alpha and green 0.
            const uint32_t layer = (ground ? 0xFF000000u : 0u) | uint32_t{ToByte(normal[0] * 0.5f + 0.5f)} << 16 |
                                   uint32_t{ground ? around[nearest]->Coordinate : uint8_t{0}} << 8 |
                                   uint32_t{ToByte(normal[1] * 0.5f + 0.5f)};
            out.Layer[static_cast<size_t>(row) * side + column] = layer;
            // The low bits are cut off, not rounded: bytes 255, 128 and 64 become 31, 32 and 8,
            // packed as 0xFC08. The colour is written over holes too, since the layer's alpha
            // alone marks them.
            const uint16_t colour = static_cast<uint16_t>((ToByte(r) >> 3) << 11 | (ToByte(g) >> 2) << 5 | ToByte(b) >> 3);
            // With side 16, row 0 goes to raster row 15, so the same texel has different indexes
            // in Colour and Layer.
            out.Colour[static_cast<size_t>(side - 1 - row) * side + column] = colour;
        }
    }
}

}  // namespace ED
