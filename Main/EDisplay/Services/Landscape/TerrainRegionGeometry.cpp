/*
 * Turns the height, flag and terrain-type grids of the game logic into the vertex, index and
 * draw-range arrays of one region. ComputeVertexData fills the node array; BuildLayers sorts the
 * cells into texture layers and has WriteCell copy nodes into the layer mesh, so the node array
 * must be current before the layers are built. The surface writers read the same node array for a
 * rectangle of corners and leave the layers alone. They and CountSurface pass the rectangle
 * through ClampSurfaceRect, which keeps counted and written sizes in step.
 */
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

namespace ED {

namespace {

// Heights and flags of nodes outside the grid (beyond its border) read as
// those of the nearest node inside it.
struct SNodeReader {
    const EGL::CTerrainHiResDisplay& grid;
    // The ring at -1 and at size is still read from the grid itself; anything farther out
    // collapses onto it. With size 64, 66 reads as 64 and -3 as -1.
    int32_t Clamp(int32_t v, int32_t size) const { return std::clamp(v, -1, size); }
    int32_t H(int32_t x, int32_t y) const {
        return grid.GetHeight(Clamp(x, grid.GetSizeX()), Clamp(y, grid.GetSizeY()));
    }
    uint8_t F(int32_t x, int32_t y) const { return grid.GetFlags(Clamp(x, grid.GetSizeX()), Clamp(y, grid.GetSizeY())); }
};

// Four steps make 0.234375, which is a quarter of the atlas less one inset of 1/128 on each side,
// so a cell's coordinates stay inside its own tile.
constexpr float kAtlasStep = 0.0625f * 0.9375f;
constexpr float kAtlasInset = 1.0f / 128.0f;

}  // namespace

void CTerrainRegionGeometry::ComputeVertexData(const EGL::CTerrainHiResDisplay& hiRes) {
    // Both arrays get their full size before the early return, so an empty grid leaves flat
    // default vertices, and WriteCell's size test still sees them as computed. The maximum height
    // then stays INT32_MIN.
    m_Vertices.assign(kNodes * kNodes, SRegionVertex());
    m_Heights.assign(kNodes * kNodes, 0.0f);
    m_MaxHeight = INT32_MIN;
    if (hiRes.GetNodes().empty()) return;
    const SNodeReader n{hiRes};
    for (int32_t i = 0; i < kNodes; ++i) {
        for (int32_t j = 0; j < kNodes; ++j) {
            const int32_t x = m_FirstColumn + j, y = m_FirstRow + i;
            const int32_t h = n.H(x, y);
            m_MaxHeight = std::max(m_MaxHeight, h);
            SRegionVertex& v = m_Vertices[i * kNodes + j];
            m_Heights[i * kNodes + j] = static_cast<float>(h);
            // Positions are fractions of the region: node 0 gives 0 and node 32 gives 1, the same
            // place as node 0 of the next region.
            v.x = static_cast<float>(j) / 32.0f;
            v.y = static_cast<float>(i) / 32.0f;
            v.z = static_cast<float>(h);
            // Neighbours come from the grid rather than from m_Vertices, so nodes on the region's
            // edge see across it and get the same normal in both regions that share them.
            int32_t hl = n.H(x - 1, y), hr = n.H(x + 1, y), hd = n.H(x, y - 1), hu = n.H(x, y + 1);
            const uint8_t self = n.F(x, y);
            // A node with flag bit 1 takes its own height in place of a neighbour's when that
            // neighbour has the bit too, or when both squares beside the connecting edge are holes
            // (bit 0). The hole bit belongs to the square whose lowest corner is the node, so the
            // left edge lies between the squares of l and dl. Such a side adds no slope to the
            // normal.
            if ((self & 2) != 0) {
                const uint8_t l = n.F(x - 1, y), r = n.F(x + 1, y), d = n.F(x, y - 1), u = n.F(x, y + 1);
                const uint8_t dl = n.F(x - 1, y - 1);
                if ((l & 2) != 0 || ((dl & 1) != 0 && (l & 1) != 0)) hl = h;
                if ((r & 2) != 0 || ((d & 1) != 0 && (self & 1) != 0)) hr = h;
                if ((d & 2) != 0 || ((d & 1) != 0 && (dl & 1) != 0)) hd = h;
                if ((u & 2) != 0 || ((self & 1) != 0 && (l & 1) != 0)) hu = h;
            }
            // The height difference spans two squares of 100 units, so half of it goes with a z of
            // 100. With hl = 0 and hr = 200, nx is -100 and the normal leans 45 degrees towards
            // lower x. The fixed z also keeps the length above zero.
            const float nx = static_cast<float>(hl - hr) * 0.5f;
            const float ny = static_cast<float>(hd - hu) * 0.5f;
            const float nz = 100.0f;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            v.nx = nx / length;
            v.ny = ny / length;
            v.nz = nz / length;
        }
    }
}

// Works in three stages: number the textures in use as layers, assign each cell to lists of those
// layers, then write the lists into one mesh. Earlier layers and mesh data are dropped first, so a
// call always rebuilds everything.
void CTerrainRegionGeometry::BuildLayers(const EGL::CTerrainHiResDisplay& hiRes,
                                         const EGL::CTerrainLowResDisplay& lowRes, const CTerrainTextures& textures) {
    m_Layers.clear();
    m_MeshVertices.clear();
    m_MeshIndices.clear();
    m_Whole = SDrawRange();
    const uint32_t recordCount = std::max<uint32_t>(textures.GetRecordCount(), 1);
    // Nodes outside the low-resolution grid count as texture record 0, so cells at the map's edge
    // still have four valid corners.
    auto textureAt = [&](int32_t x, int32_t y) -> uint32_t {
        return lowRes.IsNodeInside(x, y) ? textures.GetRecordOfType(lowRes.GetTerrainType(x, y)) : 0;
    };
    const uint32_t defaultTexture = textures.GetBlackTerrainType() < recordCount ? textures.GetBlackTerrainType() : 0;

    // Used textures and their layer numbers in the layer order.
    std::vector<uint8_t> used(recordCount, 0);
    std::vector<uint32_t> layerOf(recordCount, 0);
    std::vector<uint32_t> mask(recordCount, 0);
    // The default texture is marked even if no corner has it, because it becomes the base under
    // cells made of standard transitions alone.
    used[defaultTexture] = 1;
    const int32_t cellX = m_FirstColumn / 4, cellY = m_FirstRow / 4;
    // The scan reaches one node beyond the region's corners on each side, so a layer can exist
    // without holding a cell.
    for (int32_t y = cellY - 1; y <= (m_FirstRow + kSquares) / 4 + 1; ++y)
        for (int32_t x = cellX - 1; x <= (m_FirstColumn + kSquares) / 4 + 1; ++x) used[textureAt(x, y)] = 1;
    // Layer 0 is a placeholder: layerOf starts at 0, which means no layer yet. The same test makes
    // a texture that is repeated in the priority order keep its first, lowest layer.
    m_Layers.emplace_back();
    for (size_t k = 1; k < textures.GetPriorityOrder().size(); ++k) {
        const uint32_t texture = textures.GetPriorityOrder()[k];
        if (texture >= recordCount || !used[texture] || layerOf[texture] != 0) continue;
        layerOf[texture] = static_cast<uint32_t>(m_Layers.size());
        m_Layers.emplace_back().Texture = texture;
    }
    auto layer = [&](uint32_t texture) -> SRegionLayer& { return m_Layers[layerOf[texture]]; };
    auto standard = [&](uint32_t texture) { return textures.GetRecord(texture).StandardTransitions != 0; };

    for (uint32_t cy = 0; cy < 8; ++cy) {
        for (uint32_t cx = 0; cx < 8; ++cx) {
            const int32_t X = cellX + static_cast<int32_t>(cx), Y = cellY + static_cast<int32_t>(cy);
            const uint32_t corners[4] = {textureAt(X, Y), textureAt(X + 1, Y), textureAt(X, Y + 1),
                                         textureAt(X + 1, Y + 1)};
            static constexpr uint32_t kBits[4] = {8, 4, 1, 2};
            // Each texture collects the bits of the corners it holds. Corners A, A, B, A give A
            // the mask 8 + 4 + 2 = 14 and B the mask 1.
            for (int c = 0; c < 4; ++c) mask[corners[c]] |= kBits[c];
            if (mask[corners[0]] == 15) {
                layer(corners[0]).BaseCells.push_back(PackCell(cx, cy, 15));
                // The continue skips the reset at the end of the loop, so the mask has to be
                // cleared here or its bits would leak into the next cell.
                mask[corners[0]] = 0;
                continue;
            }
            uint32_t sorted[4] = {corners[0], corners[1], corners[2], corners[3]};
            // Sorting by layer puts lower layers first and equal textures side by side; the loops
            // below drop repeats by comparing with the previous entry only.
            std::stable_sort(sorted, sorted + 4, [&](uint32_t a, uint32_t b) { return layerOf[a] < layerOf[b]; });
            uint32_t ownMask = 0;
            int firstOwn = -1, firstStandard = -1;
            for (int k = 0; k < 4; ++k) {
                if (!standard(sorted[k])) {
                    ownMask |= mask[sorted[k]];
                    if (firstOwn < 0) firstOwn = k;
                } else if (firstStandard < 0) {
                    firstStandard = k;
                }
            }
            int64_t handled = -1;  // the texture handled just before, none yet
            // Without standard transitions the lowest texture fills the whole cell as base. For
            // corners A, A, B, B with A lower, A gets a base cell and B an own transition with
            // mask 1 + 2 = 3.
            if (firstStandard < 0) {
                layer(sorted[0]).BaseCells.push_back(PackCell(cx, cy, 15));
                handled = sorted[0];
            } else {
                const uint32_t s = sorted[firstStandard];
                bool standardIsBase = false;
                if (ownMask != 0) {
                    // The lowest standard texture is extended under the corners of the textures
                    // with own transitions. If that fills the cell, as with S, S, O, O (12 | 3 =
                    // 15), it is the base and the default texture is not needed.
                    const uint32_t covered = mask[s] | ownMask;
                    if (covered == 15) {
                        layer(s).BaseCells.push_back(PackCell(cx, cy, 15));
                        standardIsBase = true;
                    } else {
                        layer(s).StandardCells.push_back(PackCell(cx, cy, covered));
                    }
                }
                if (!standardIsBase) {
                    // When s was already added with its widened mask, starting from s skips it
                    // here; otherwise -1 lets it be added with its plain mask.
                    int64_t previous = ownMask != 0 ? static_cast<int64_t>(s) : -1;
                    for (int k = firstStandard; k < 4; ++k) {
                        const uint32_t t = sorted[k];
                        if (static_cast<int64_t>(t) != previous && standard(t))
                            layer(t).StandardCells.push_back(PackCell(cx, cy, mask[t]));
                        previous = t;
                    }
                    // Each path through the loop adds exactly one base cell, so the whole-region
                    // range covers every cell once.
                    layer(defaultTexture).BaseCells.push_back(PackCell(cx, cy, 15));
                }
            }
            if (firstOwn >= 0) {
                for (int k = firstOwn; k < 4; ++k) {
                    const uint32_t t = sorted[k];
                    if (static_cast<int64_t>(t) != handled) layer(t).OwnCells.push_back(PackCell(cx, cy, mask[t]));
                    handled = t;
                }
            }
            // The masks are shared by all cells, so the entries this cell touched go back to zero.
            for (uint32_t c : corners) mask[c] = 0;
        }
    }

    // The mesh: base cells (the whole-region range), then the standard and
    // the own transitions through the atlas.
    auto vertexCount = [&] { return static_cast<uint32_t>(m_MeshVertices.size()); };
    auto indexCount = [&] { return static_cast<uint32_t>(m_MeshIndices.size()); };
    // All base cells are written before any transition, which keeps them contiguous; one range can
    // then span the base ranges of all layers.
    OpenDrawRange(m_Whole, vertexCount(), indexCount());
    for (SRegionLayer& l : m_Layers) {
        OpenDrawRange(l.Base, vertexCount(), indexCount());
        for (uint32_t cell : l.BaseCells) WriteCell(hiRes, cell, 0.0f, 0.0f, l.Base);
        CloseDrawRange(l.Base, vertexCount(), indexCount());
    }
    CloseDrawRange(m_Whole, vertexCount(), indexCount());
    // WriteCell marks blocks in the layer's range, not in this one, so all 16 bits are set by
    // hand.
    m_Whole.BlockMask = 0xFFFF;
    auto writeTransitions = [&](std::vector<uint32_t> SRegionLayer::*cells, SDrawRange SRegionLayer::*range) {
        for (SRegionLayer& l : m_Layers) {
            SDrawRange& r = l.*range;
            OpenDrawRange(r, vertexCount(), indexCount());
            for (uint32_t cell : l.*cells) {
                const uint32_t m = CellMask(cell);
                // The mask picks a tile of the 4 x 4 atlas: low two bits the column, high two the
                // row. v0 is the far edge of the tile because WriteCell counts down from it. Mask
                // 14 gives u0 = 0.5078125 and v0 = 0.9921875.
                const float u0 = static_cast<float>(m & 3) * 0.25f + kAtlasInset;
                const float v0 = static_cast<float>((m >> 2) + 1) * 0.25f - kAtlasInset;
                WriteCell(hiRes, cell, u0, v0, r);
            }
            CloseDrawRange(r, vertexCount(), indexCount());
        }
    };
    writeTransitions(&SRegionLayer::StandardCells, &SRegionLayer::Standard);
    writeTransitions(&SRegionLayer::OwnCells, &SRegionLayer::Own);
}

void CTerrainRegionGeometry::WriteCell(const EGL::CTerrainHiResDisplay& hiRes, uint32_t cell, float u0, float v0,
                                       SDrawRange& range) {
    // Only a missing node array is noticed here, not an outdated one. After a height change
    // ComputeVertexData has to run before BuildLayers.
    if (m_Vertices.size() != static_cast<size_t>(kNodes * kNodes)) ComputeVertexData(hiRes);
    const uint32_t cx = CellColumn(cell), cy = CellRow(cell);
    // 16-bit indices: a region's 64 cells in three lists stay far below the
    // limit (at most 3 x 64 x 25 vertices).
    const uint32_t base = static_cast<uint32_t>(m_MeshVertices.size());
    // A cell gets its own 25 vertices, since its atlas coordinates differ from those of its
    // neighbours. They are written even where holes leave them unused.
    for (uint32_t j = 0; j <= 4; ++j) {
        for (uint32_t i = 0; i <= 4; ++i) {
            SRegionMeshVertex v;
            v.v = m_Vertices[(4 * cy + j) * kNodes + 4 * cx + i];
            v.u = u0 + static_cast<float>(i) * kAtlasStep;
            v.t = v0 - static_cast<float>(j) * kAtlasStep;
            m_MeshVertices.push_back(v);
        }
    }
    const SNodeReader n{hiRes};
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t i = 0; i < 4; ++i) {
            if ((n.F(m_FirstColumn + static_cast<int32_t>(4 * cx + i), m_FirstRow + static_cast<int32_t>(4 * cy + j)) &
                 1) != 0)
                continue;  // a hole
            // Each triangle starts at the corner its twin in the shared grid
            // starts at: the fog pass over this mesh then meets the terrain
            // pass over the grid at the same depths, pixel for pixel.
            const uint32_t t = base + 5 * j + i;
            for (uint32_t index : {t, t + 1, t + 5, t + 1, t + 6, t + 5})
                m_MeshIndices.push_back(static_cast<uint16_t>(index));
        }
    }
    // A block is 2 x 2 cells, numbered down the rows first. Cell column 5, row 2 sets bit 1 + 4 *
    // 2 = 9.
    range.BlockMask |= 1u << ((cy / 2) + 4 * (cx / 2));
}

void MapSurfaceUV(const SSurfaceRect& r, int32_t column, int32_t row, float& u, float& v) {
    if (!r.Bilinear) {
        u = static_cast<float>(column - r.FirstColumn) * r.UV[1][0] + r.UV[0][0];
        v = static_cast<float>(row - r.FirstRow) * r.UV[1][1] + r.UV[0][1];
        return;
    }
    const int32_t w = r.LastColumn - r.FirstColumn, h = r.LastRow - r.FirstRow;
    // A rectangle one corner wide or high would divide by zero, so its fraction is 0 and it takes
    // the coordinates of the first side.
    const float tx = w != 0 ? static_cast<float>(column - r.FirstColumn) / static_cast<float>(w) : 0.0f;
    const float ty = h != 0 ? static_cast<float>(row - r.FirstRow) / static_cast<float>(h) : 0.0f;
    for (int k = 0; k < 2; ++k) {
        const float low = r.UV[0][k] + (r.UV[1][k] - r.UV[0][k]) * tx;
        const float high = r.UV[2][k] + (r.UV[3][k] - r.UV[2][k]) * tx;
        (k == 0 ? u : v) = low + (high - low) * ty;
    }
}

bool ClampSurfaceRect(SSurfaceRect& r, bool coarse) {
    r.FirstColumn = std::clamp(r.FirstColumn, 0, 32);
    r.LastColumn = std::clamp(r.LastColumn, 0, 32);
    r.FirstRow = std::clamp(r.FirstRow, 0, 32);
    r.LastRow = std::clamp(r.LastRow, 0, 32);
    // Equal first and last corners pass: such a rectangle yields vertices but no triangles.
    if (r.FirstColumn > r.LastColumn || r.FirstRow > r.LastRow) return false;
    if (coarse) {
        // Widening goes outwards, so the coarse form covers at least the requested area: columns 3
        // to 5 become 2 to 6.
        r.FirstColumn &= ~1;
        r.FirstRow &= ~1;
        r.LastColumn = std::min(32, (r.LastColumn + 1) & ~1);
        r.LastRow = std::min(32, (r.LastRow + 1) & ~1);
    }
    return true;
}

// Expects the vertices row by row, columns + 1 to a row. With 2 columns and baseIndex 10 the first
// square gives 10, 11, 13 and 13, 11, 14. Indices are cut to 16 bits, so baseIndex plus the vertex
// count must stay within 65536. Holes are not left out.
void WriteSurfaceSquareIndices(uint16_t*& indices, uint32_t baseIndex, int32_t columns, int32_t rows) {
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            const uint32_t b = baseIndex + static_cast<uint32_t>(j * (columns + 1) + i);
            const uint32_t n = b + static_cast<uint32_t>(columns + 1);
            for (uint32_t index : {b, b + 1, n, n, b + 1, n + 1}) *indices++ = static_cast<uint16_t>(index);
        }
    }
}

namespace {

// Runs a cursor writer into the ends of two vectors.
template <class Vertex, class Writer>
void AppendSurface(const SSurfaceRect& rect, bool coarse, std::vector<Vertex>& vertices,
                   std::vector<uint16_t>& indices, Writer write) {
    uint32_t vertexCount = 0, indexCount = 0;
    CountSurface(rect, coarse, &vertexCount, &indexCount);
    const size_t v0 = vertices.size(), i0 = indices.size();
    // Both vectors grow before the cursors are taken, because a resize can move the storage.
    vertices.resize(v0 + vertexCount);
    indices.resize(i0 + indexCount);
    Vertex* vertexCursor = vertices.data() + v0;
    uint16_t* indexCursor = indices.data() + i0;
    write(vertexCursor, indexCursor);
    // Cuts the vectors back to what was written; if the writer returned early, they regain their
    // old length.
    vertices.resize(static_cast<size_t>(vertexCursor - vertices.data()));
    indices.resize(static_cast<size_t>(indexCursor - indices.data()));
}

}  // namespace

// A full region gives 33 * 33 = 1089 vertices and 6144 indices, the coarse form 17 * 17 = 289 and
// 1536. Whether vertex data exists is not checked, so a writer may write nothing despite a count
// above 0.
void CountSurface(const SSurfaceRect& rectIn, bool coarse, uint32_t* vertices, uint32_t* indices) {
    SSurfaceRect rect = rectIn;
    *vertices = *indices = 0;
    if (!ClampSurfaceRect(rect, coarse)) return;
    const uint32_t step = coarse ? 2 : 1;
    const uint32_t columns = static_cast<uint32_t>(rect.LastColumn - rect.FirstColumn) / step;
    const uint32_t rows = static_cast<uint32_t>(rect.LastRow - rect.FirstRow) / step;
    *vertices = (columns + 1) * (rows + 1);
    *indices = columns * rows * 6;
}

void CTerrainRegionGeometry::WriteSurface(const SSurfaceRect& rectIn, SSurfaceVertex*& vertices, uint16_t*& indices,
                                          uint32_t baseIndex, float heightOffset) const {
    SSurfaceRect rect = rectIn;
    // On this return the cursors have not moved, which tells the caller that nothing was written.
    if (m_Vertices.empty() || !ClampSurfaceRect(rect, false)) return;
    // A square is 100 world units wide. With first column 64, local column 16 lands at 0.5 * 3200
    // + 6400 = 8000.
    const float ox = 100.0f * static_cast<float>(m_FirstColumn), oy = 100.0f * static_cast<float>(m_FirstRow);
    for (int32_t row = rect.FirstRow; row <= rect.LastRow; ++row) {
        for (int32_t column = rect.FirstColumn; column <= rect.LastColumn; ++column) {
            const SRegionVertex& p = m_Vertices[row * kNodes + column];
            SSurfaceVertex out{p.x * 3200.0f + ox, p.y * 3200.0f + oy, p.z + heightOffset, 0.0f, 0.0f};
            MapSurfaceUV(rect, column, row, out.u, out.v);
            *vertices++ = out;
        }
    }
    WriteSurfaceSquareIndices(indices, baseIndex, rect.LastColumn - rect.FirstColumn, rect.LastRow - rect.FirstRow);
}

void CTerrainRegionGeometry::WriteSurfaceCoarse(const SSurfaceRect& rectIn, SSurfaceVertex*& vertices,
                                                uint16_t*& indices, uint32_t baseIndex, float heightOffset) const {
    SSurfaceRect rect = rectIn;
    if (m_Vertices.empty() || !ClampSurfaceRect(rect, true)) return;
    // Steps of 2 meet the last row and column exactly, because the coarse clamp made both ends
    // even.
    for (int32_t row = rect.FirstRow; row <= rect.LastRow; row += 2) {
        for (int32_t column = rect.FirstColumn; column <= rect.LastColumn; column += 2) {
            const SRegionVertex& p = m_Vertices[row * kNodes + column];
            // x and y stay region fractions while z is a height in world units, so whoever draws
            // this has to scale and place x and y.
            SSurfaceVertex out{p.x, p.y, p.z + heightOffset, 0.0f, 0.0f};
            MapSurfaceUV(rect, column, row, out.u, out.v);
            *vertices++ = out;
        }
    }
    WriteSurfaceSquareIndices(indices, baseIndex, (rect.LastColumn - rect.FirstColumn) / 2,
                       (rect.LastRow - rect.FirstRow) / 2);
}

void CTerrainRegionGeometry::WriteSurfaceWithNormals(SRegionMeshVertex*& vertices, uint16_t*& indices,
                                                     const SSurfaceRect& rectIn, uint32_t baseIndex) const {
    SSurfaceRect rect = rectIn;
    if (m_Vertices.empty() || !ClampSurfaceRect(rect, false)) return;
    for (int32_t row = rect.FirstRow; row <= rect.LastRow; ++row) {
        for (int32_t column = rect.FirstColumn; column <= rect.LastColumn; ++column) {
            SRegionMeshVertex out;
            // Copies the node whole, with its normal and its position as a region fraction; no
            // height offset is applied.
            out.v = m_Vertices[row * kNodes + column];
            MapSurfaceUV(rect, column, row, out.u, out.t);
            *vertices++ = out;
        }
    }
    WriteSurfaceSquareIndices(indices, baseIndex, rect.LastColumn - rect.FirstColumn, rect.LastRow - rect.FirstRow);
}

void CTerrainRegionGeometry::WriteSurface(const SSurfaceRect& rect, std::vector<SSurfaceVertex>& vertices,
                                          std::vector<uint16_t>& indices, uint32_t baseIndex,
                                          float heightOffset) const {
    // The cursor arguments select the cursor overload, so this is no recursion. baseIndex is used
    // as given, not taken from the vector's size; when appending, the caller must pass the
    // matching start.
    AppendSurface(rect, false, vertices, indices, [&](SSurfaceVertex*& v, uint16_t*& i) {
        WriteSurface(rect, v, i, baseIndex, heightOffset);
    });
}

void CTerrainRegionGeometry::WriteSurfaceCoarse(const SSurfaceRect& rect, std::vector<SSurfaceVertex>& vertices,
                                                std::vector<uint16_t>& indices, uint32_t baseIndex,
                                                float heightOffset) const {
    AppendSurface(rect, true, vertices, indices, [&](SSurfaceVertex*& v, uint16_t*& i) {
        WriteSurfaceCoarse(rect, v, i, baseIndex, heightOffset);
    });
}

void CTerrainRegionGeometry::WriteSurfaceWithNormals(std::vector<SRegionMeshVertex>& vertices,
                                                     std::vector<uint16_t>& indices, const SSurfaceRect& rect,
                                                     uint32_t baseIndex) const {
    AppendSurface(rect, false, vertices, indices, [&](SRegionMeshVertex*& v, uint16_t*& i) {
        WriteSurfaceWithNormals(v, i, rect, baseIndex);
    });
}

}  // namespace ED
