/*
 * Turns the water nodes of one region into a mesh and draws it. CWaterRegionGeometry::Build groups
 * visible cells into patches of one type and level and writes each patch's vertices and indices in
 * one run, so a patch is a single draw range. CWaterRegion keeps that geometry together with its
 * uploaded mesh and shore waves: Invalidate marks it stale, and RebuildIfNeeded rebuilds on the
 * next call that asks for it. The render methods retry a failed upload, bind the mesh and pick
 * patches by level, type or effect. The surface writers are separate: they read the grids directly
 * and fill buffers of the caller.
 */
#include "EDisplay/Services/Water/WaterRegion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Water/WaterGrids.h"
#include "EDisplay/Services/Water/WaterResources.h"
#include "EGameLogic/Landscape/TerrainWaterFlow.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

namespace {

// 1 for a node whose water type freezes, else 0.
float WrFreezes(const SWaterGrids& grids, int32_t x, int32_t y) {
    const CWaterTypeProps* type = grids.TypeProps(grids.WaterType(x, y));
    return type != nullptr && type->Freezes ? 1.0f : 0.0f;
}

// The mean of the non-zero flows of the 3 x 3 squares around a corner,
// negated.
void WrCornerFlow(const SWaterGrids& grids, int32_t x, int32_t y, float& u, float& v) {
    // The outputs are cleared first, so a missing flow grid or nine still squares leave (0, 0).
    u = v = 0.0f;
    const int32_t side = grids.Flow != nullptr ? grids.Flow->GetSide() : 0;
    if (side <= 0) return;
    float sx = 0.0f, sy = 0.0f;
    int count = 0;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            float fx = 0.0f, fy = 0.0f;
            // Clamping repeats the border squares at the map's edge, so those count more than once
            // in the mean there.
            grids.FlowAt(std::clamp(x + dx, 0, side - 1), std::clamp(y + dy, 0, side - 1), fx, fy);
            // Still squares are left out so that they do not weaken the current beside them: flows
            // (2, 0) and (4, 0) among seven still squares give u = -3, not -6 / 9.
            if (fx == 0.0f && fy == 0.0f) continue;
            sx += fx, sy += fy;
            ++count;
        }
    }
    if (count == 0) return;
    u = -sx / static_cast<float>(count);
    v = -sy / static_cast<float>(count);
}

}  // namespace

// --- the CPU half ------------------------------------------------------------------------------------

CWaterRegionGeometry::CWaterRegionGeometry(int32_t regionColumn, int32_t regionRow, const SWaterGrids* grids)
    : m_FirstColumn(32 * regionColumn), m_FirstRow(32 * regionRow), m_Grids(grids) {}

uint32_t CWaterRegionGeometry::DepthByte(int32_t level, int32_t height) {
    // One step stands for 2 units of depth: level 300 over height 200 gives 50. Ground above the
    // water gives 0, and anything deeper than 510 units stays at 255.
    const float depth = static_cast<float>(level - height) * 0.5f;
    return static_cast<uint32_t>(std::clamp(depth, 0.0f, 255.0f));
}

// Runs in two passes: the first flags the cells and finds the distinct patches, the second writes
// the cells patch by patch. Results of an earlier build are cleared before any early return, so a
// region without water ends up empty, not stale.
void CWaterRegionGeometry::Build() {
    std::memset(m_CellFlags, 0, sizeof m_CellFlags);
    m_HasWater = m_HasVisibleWater = false;
    m_VisibleCells = 0;
    m_Patches.clear();
    m_Vertices.clear();
    m_Indices.clear();
    m_Whole = SDrawRange{};
    if (m_Grids == nullptr || !m_Grids->IsComplete()) return;
    // A low-res node covers 4 x 4 squares, so the region's 32 x 32 squares are 8 x 8 cells.
    const int32_t nodeX = m_FirstColumn / 4, nodeY = m_FirstRow / 4;
    const auto type = [&](int32_t column, int32_t row) { return m_Grids->WaterType(nodeX + column, nodeY + row); };
    int32_t firstRow = -1;
    for (int32_t row = 0; row < 8 && firstRow < 0; ++row)
        for (int32_t column = 0; column < 8 && firstRow < 0; ++column)
            if (type(column, row) != 0) firstRow = row;
    if (firstRow < 0) return;
    m_HasWater = true;
    // The rows before firstRow were just found dry, so both flags and patches can start here.
    for (int32_t row = firstRow; row < 8; ++row) {
        for (int32_t column = 0; column < 8; ++column) {
            const uint32_t waterType = type(column, row);
            if (waterType == 0) continue;
            uint8_t& flags = m_CellFlags[row * 8 + column];
            flags |= kWaterCellHasWater;
            const int32_t level = m_Grids->WaterLevel(nodeX + column, nodeY + row);
            bool visible = false;
            // The cell's 5 x 5 corners are tested and one below the level is enough; ground
            // exactly at the level does not count.
            for (int32_t j = 0; j <= 4 && !visible; ++j)
                for (int32_t i = 0; i <= 4 && !visible; ++i)
                    visible = m_Grids->Height(m_FirstColumn + 4 * column + i, m_FirstRow + 4 * row + j) < level;
            if (!visible) continue;
            flags |= kWaterCellVisible;
            ++m_VisibleCells;
            const auto found = std::find_if(m_Patches.begin(), m_Patches.end(), [&](const SWaterPatch& p) {
                return p.Type == waterType && p.Level == level;
            });
            if (found == m_Patches.end()) {
                SWaterPatch patch;
                patch.Type = waterType;
                patch.Level = level;
                // Cells are visited row by row, so the first one found for a patch gives its
                // lowest row, and the second pass can start there.
                patch.FirstRow = row;
                m_Patches.push_back(std::move(patch));
            }
        }
    }
    if (m_VisibleCells == 0) return;
    m_HasVisibleWater = true;
    // Cells share no vertices: each has 5 x 5 of its own and 4 x 4 squares of 6 indices. A full
    // region has 64 * 25 = 1600 vertices, well within 16-bit indices.
    m_Vertices.reserve(25 * m_VisibleCells);
    m_Indices.reserve(96 * m_VisibleCells);
    OpenDrawRange(m_Whole, 0, 0);
    std::vector<float> points;
    for (SWaterPatch& patch : m_Patches) {
        // The range is opened before the patch's first cell and closed after its last, so it
        // covers just what WriteCell appends in between.
        OpenDrawRange(patch.Range, static_cast<uint32_t>(m_Vertices.size()), static_cast<uint32_t>(m_Indices.size()));
        patch.Cells.clear();
        points.clear();
        for (int32_t row = patch.FirstRow; row < 8; ++row) {
            for (int32_t column = 0; column < 8; ++column) {
                if ((m_CellFlags[row * 8 + column] & kWaterCellVisible) == 0) continue;
                if (type(column, row) != patch.Type || m_Grids->WaterLevel(nodeX + column, nodeY + row) != patch.Level)
                    continue;
                // The column sits in the low 12 bits and the row above them: column 3 in row 2 is
                // 3 + 2 * 4096 = 8195.
                patch.Cells.push_back(static_cast<uint32_t>(column) | (static_cast<uint32_t>(row) << 12));
                WriteCell(patch, column, row, points);
            }
        }
        CloseDrawRange(patch.Range, static_cast<uint32_t>(m_Vertices.size()), static_cast<uint32_t>(m_Indices.size()));
        // The circle round the patch's corners.
        const size_t n = points.size() / 2;
        // The centre is the mean of all vertices and the radius the distance to the farthest, so
        // the circle holds every vertex but need not be the smallest. Corners shared by
        // neighbouring cells count once per cell.
        float cx = 0.0f, cy = 0.0f;
        for (size_t i = 0; i < n; ++i) cx += points[2 * i], cy += points[2 * i + 1];
        cx /= static_cast<float>(std::max<size_t>(n, 1));
        cy /= static_cast<float>(std::max<size_t>(n, 1));
        float radius = 0.0f;
        for (size_t i = 0; i < n; ++i)
            radius = std::max(radius, std::hypot(points[2 * i] - cx, points[2 * i + 1] - cy));
        patch.CenterX = cx, patch.CenterY = cy, patch.Radius = radius;
    }
    CloseDrawRange(m_Whole, static_cast<uint32_t>(m_Vertices.size()), static_cast<uint32_t>(m_Indices.size()));
}

// Appends one cell's 25 vertices and 96 indices, and adds the vertex positions to `points` for the
// patch's circle.
void CWaterRegionGeometry::WriteCell(const SWaterPatch& patch, int32_t column, int32_t row, std::vector<float>& points) {
    const SWaterGrids& g = *m_Grids;
    const int32_t nx = m_FirstColumn / 4 + column, ny = m_FirstRow / 4 + row;
    // The ice weight of each corner of the cell: the neighbours around it
    // all freeze.
    const float mm = WrFreezes(g, nx - 1, ny) * WrFreezes(g, nx, ny - 1) * WrFreezes(g, nx - 1, ny - 1);
    const float pm = WrFreezes(g, nx + 1, ny) * WrFreezes(g, nx, ny - 1) * WrFreezes(g, nx + 1, ny - 1);
    const float mp = WrFreezes(g, nx - 1, ny) * WrFreezes(g, nx, ny + 1) * WrFreezes(g, nx - 1, ny + 1);
    const float pp = WrFreezes(g, nx + 1, ny) * WrFreezes(g, nx, ny + 1) * WrFreezes(g, nx + 1, ny + 1);
    const uint32_t base = static_cast<uint32_t>(m_Vertices.size());
    for (int32_t j = 0; j <= 4; ++j) {
        for (int32_t i = 0; i <= 4; ++i) {
            const int32_t localX = 4 * column + i, localY = 4 * row + j;
            const int32_t x = m_FirstColumn + localX, y = m_FirstRow + localY;
            SWaterVertex vertex;
            vertex.X = 100.0f * static_cast<float>(x);
            vertex.Y = 100.0f * static_cast<float>(y);
            vertex.Z = static_cast<float>(patch.Level);
            const float s = static_cast<float>(i) / 4.0f, t = static_cast<float>(j) / 4.0f;
            // Blends the four corner weights across the cell: if only mm is 1, the middle vertex
            // (i = j = 2) gets 0.25 * 255 = 63.75, stored as 63.
            const float ice = ((1 - s) * (1 - t) * mm + s * (1 - t) * pm + (1 - s) * t * mp + s * t * pp) * 255.0f;
            const uint32_t iceByte = static_cast<uint32_t>(std::clamp(ice, 0.0f, 255.0f));
            // Depth goes into the top byte and ice into the lowest: depth 50 and ice 63 make
            // 0x3200003F.
            vertex.Color = (DepthByte(patch.Level, g.Height(x, y)) << 24) | iceByte;
            // The texture repeats every 16 squares, so u runs from 0 to 2 across a region. The
            // next region starts at 0 again, a whole number apart, so a repeating texture
            // continues over the border.
            vertex.U = static_cast<float>(localX) / 16.0f;
            vertex.V = static_cast<float>(localY) / 16.0f;
            WrCornerFlow(g, x, y, vertex.FlowU, vertex.FlowV);
            m_Vertices.push_back(vertex);
            points.push_back(vertex.X);
            points.push_back(vertex.Y);
        }
    }
    for (uint32_t quadRow = 0; quadRow < 4; ++quadRow) {
        for (uint32_t quadColumn = 0; quadColumn < 4; ++quadColumn) {
            // Five vertices make a row, so v + 5 lies above v. For v = 0 the triangles are 0, 1, 5
            // and 5, 1, 6.
            const uint32_t v = base + 5 * quadRow + quadColumn;
            for (uint32_t index : {v, v + 1, v + 5, v + 5, v + 1, v + 6}) m_Indices.push_back(static_cast<uint16_t>(index));
        }
    }
}

// --- the region -------------------------------------------------------------------------------------

CWaterRegion::CWaterRegion(int32_t regionColumn, int32_t regionRow, const SWaterGrids* grids,
                           CWaterResources* resources, CLandscapeResources* landscape, TwRw::CVBPool* shoreWavePool)
    : m_Grids(grids),
      m_Resources(resources),
      m_Geometry(regionColumn, regionRow, grids),
      m_Mesh(landscape, resources != nullptr ? resources->GetVertexPool() : nullptr),
      m_ShoreWaves(32 * regionColumn, 32 * regionRow, grids, shoreWavePool) {}

CWaterRegion::~CWaterRegion() = default;

// Only marks the region. Both water flags go to true because the answer is unknown until Rebuild;
// a caller that skips dry regions would otherwise never reach one that has just received water.
void CWaterRegion::Invalidate() {
    m_RebuildNeeded = true;
    m_HasVisibleWater = true;
    m_HasWater = true;
}

void CWaterRegion::RebuildIfNeeded() {
    // A lost mesh forces a full rebuild too, even when the map data has not changed.
    if (m_RebuildNeeded || m_Mesh.IsLost()) Rebuild();
}

// Clears the old shore waves and upload state before building, so the early return for a region
// without visible water leaves nothing old to draw.
void CWaterRegion::Rebuild() {
    ++m_Rebuilds;
    m_ShoreWaves.Reset();
    m_HasShoreWaves = false;
    m_Uploaded = false;
    m_Geometry.Build();
    m_HasWater = m_Geometry.HasWater();
    m_HasVisibleWater = m_Geometry.HasVisibleWater();
    // Cleared before the early return, so a dry region is not rebuilt on each call.
    m_RebuildNeeded = false;
    if (!m_HasVisibleWater) return;
    if (m_Resources != nullptr && m_Grids != nullptr) {
        for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
            if (const CWaterTypeProps* type = m_Grids->TypeProps(patch.Type)) m_Resources->PrepareType(*type);
        }
    }
    // A failed upload is not final: the render methods try again while m_Uploaded is false. The
    // shore waves are built either way.
    m_Uploaded = Upload();
    m_HasShoreWaves = m_ShoreWaves.Build();
}

bool CWaterRegion::Upload() {
    return m_Mesh.Fill(m_Geometry.GetVertices(), m_Geometry.GetIndices(), m_Geometry.GetVisibleCellCount());
}

// Adds to what the caller's list already holds, without duplicates, so one list can gather several
// regions. The exact float comparison works because equal integer levels convert to equal floats.
void CWaterRegion::CollectLevels(std::vector<float>& levels) {
    RebuildIfNeeded();
    for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
        const float level = static_cast<float>(patch.Level);
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    }
}

// Does not rebuild, unlike CollectLevels: it reports the patches of the last build.
void CWaterRegion::CollectFreezingLevels(std::vector<float>& levels) {
    if (m_Grids == nullptr) return;
    for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
        const CWaterTypeProps* type = m_Grids->TypeProps(patch.Type);
        const float level = static_cast<float>(patch.Level);
        if (type != nullptr && type->Freezes && std::find(levels.begin(), levels.end(), level) == levels.end())
            levels.push_back(level);
    }
}

void CWaterRegion::CollectTypesAtLevel(float level, std::set<uint32_t>& types) {
    RebuildIfNeeded();
    for (const SWaterPatch& patch : m_Geometry.GetPatches())
        if (static_cast<float>(patch.Level) == level) types.insert(patch.Type);
}

void CWaterRegion::DrawPatch(const SWaterPatch& patch) { m_Mesh.Draw(patch.Range); }

// Draws the patches of one level whose type uses the given effect, so a caller covers a level by
// calling once per effect. The geometry is brought up to date first, as the patches and the mesh
// must come from the same build.
void CWaterRegion::RenderLevel(float level, uint32_t effectID) {
    RebuildIfNeeded();
    if (m_Resources == nullptr || m_Grids == nullptr || m_Geometry.GetVertices().empty()) return;
    if (!m_Uploaded) m_Uploaded = Upload();
    if (!m_Uploaded || !m_Mesh.Bind()) return;
    TwRw::CEffect* effect = m_Resources->ResolveEffect(effectID);
    if (effect == nullptr) return;
    for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
        if (static_cast<float>(patch.Level) != level) continue;
        const CWaterTypeProps* type = m_Grids->TypeProps(patch.Type);
        if (type == nullptr || m_Resources->GetTypeEffectID(patch.Type) != effectID) continue;
        m_Resources->BindTypeTextures(effect, *type);
        m_Resources->SetWaterTypeParameters(effect, *type);
        // Textures and parameters change from patch to patch, so they are committed before each
        // draw.
        effect->CommitChanges();
        DrawPatch(patch);
    }
}

// Draws the freezing patches with whatever effect and textures the caller has set, from the last
// build.
void CWaterRegion::RenderFrozen(float level) {
    if (m_Grids == nullptr || m_Geometry.GetVertices().empty()) return;
    if (!m_Uploaded) m_Uploaded = Upload();
    if (!m_Uploaded || !m_Mesh.Bind()) return;
    for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
        const CWaterTypeProps* type = m_Grids->TypeProps(patch.Type);
        if (type == nullptr || !type->Freezes) continue;
        // A level of -1 selects every level.
        if (level != -1.0f && static_cast<float>(patch.Level) != level) continue;
        DrawPatch(patch);
    }
}

void CWaterRegion::RenderAll() {
    // The shader constant is set before the checks below, so it reaches the device even when this
    // region has nothing to draw.
    if (Platform::Gfx::IDevice* device = m_Mesh.GetDevice()) {
        const float value[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->SetVertexShaderConstantF(16, value, 1);
    }
    if (m_Geometry.GetVertices().empty()) return;
    if (!m_Uploaded) m_Uploaded = Upload();
    if (!m_Uploaded || !m_Mesh.Bind()) return;
    // One range spans all patches, so types and levels are not told apart here.
    m_Mesh.Draw(m_Geometry.GetWholeRange());
}

void CWaterRegion::CollectShoreWaveTypes(float level, std::set<uint32_t>& types) {
    m_ShoreWaves.CollectIDs(static_cast<int32_t>(level), types);
}

void CWaterRegion::RenderShoreWaves(float level, uint32_t type) { m_ShoreWaves.Draw(static_cast<int32_t>(level), type); }

// Returns the circle of the first patch at the level, in build order; if two types share the
// level, the second is not considered. Without a match the outputs stay as they were.
bool CWaterRegion::GetPatchBounds(float level, float& centerX, float& centerY, float& radius) const {
    for (const SWaterPatch& patch : m_Geometry.GetPatches()) {
        if (static_cast<float>(patch.Level) != level) continue;
        centerX = patch.CenterX, centerY = patch.CenterY, radius = patch.Radius;
        return true;
    }
    return false;
}

void CWaterRegion::ClassifyCoast(CoastGrid& grid) { m_ShoreWaves.ClassifyCoast(grid); }

namespace {

// The water heights of a rectangle's corners: the low-res node holding
// each, its level or (with the flag) its bridge height.
template <class Height>
void WrWriteSurface(const SSurfaceRect& rectIn, bool coarse, int32_t firstColumn, int32_t firstRow,
                    SSurfaceVertex*& vertices, uint16_t*& indices, uint32_t baseIndex, Height height) {
    // The rectangle is clamped in a copy, and the texture coordinates are mapped over that clamped
    // copy. When clamping fails, nothing is written and both pointers stay put.
    SSurfaceRect rect = rectIn;
    if (!ClampSurfaceRect(rect, coarse)) return;
    // The coarse form takes every second corner: columns 2 to 10 give 5 vertices and (10 - 2) / 2
    // = 4 squares per row.
    const int32_t step = coarse ? 2 : 1;
    for (int32_t row = rect.FirstRow; row <= rect.LastRow; row += step) {
        for (int32_t column = rect.FirstColumn; column <= rect.LastColumn; column += step) {
            // Map coordinates divided by 4 give the low-res node: firstColumn 32 and column 5 make
            // x = 37, which lies in node 9.
            const int32_t x = firstColumn + column, y = firstRow + row;
            SSurfaceVertex out{100.0f * static_cast<float>(x), 100.0f * static_cast<float>(y),
                               static_cast<float>(height(x / 4, y / 4)), 0.0f, 0.0f};
            MapSurfaceUV(rect, column, row, out.u, out.v);
            *vertices++ = out;
        }
    }
    // The vertex pointer has moved past the vertices written, so baseIndex must be the number of
    // the first one in the caller's buffer.
    WriteSurfaceSquareIndices(indices, baseIndex, (rect.LastColumn - rect.FirstColumn) / step,
                              (rect.LastRow - rect.FirstRow) / step);
}

}  // namespace

void CWaterRegion::WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                                uint32_t baseIndex, float height) const {
    if (m_Grids == nullptr) return;
    // The height serves only as a switch: any value but 0 selects the bridge heights, and the
    // value itself is not used.
    const bool bridges = height != 0.0f;
    WrWriteSurface(rect, false, m_Geometry.GetFirstColumn(), m_Geometry.GetFirstRow(), vertices, indices, baseIndex,
                   [&](int32_t x, int32_t y) { return bridges ? m_Grids->BridgeHeight(x, y) : m_Grids->WaterLevel(x, y); });
}

void CWaterRegion::WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                                      uint32_t baseIndex, float height) const {
    if (m_Grids == nullptr) return;
    const bool bridges = height != 0.0f;
    // The same surface at half the resolution, with corners two squares apart.
    WrWriteSurface(rect, true, m_Geometry.GetFirstColumn(), m_Geometry.GetFirstRow(), vertices, indices, baseIndex,
                   [&](int32_t x, int32_t y) { return bridges ? m_Grids->BridgeHeight(x, y) : m_Grids->WaterLevel(x, y); });
}

}  // namespace ED
