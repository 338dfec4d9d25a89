/*
 * Turns the ground and water grids into shore-wave meshes for one region of 32 by 32 cells, and
 * draws them. Build gives every grid cell a case from the corners that stand above the water,
 * follows the cases from cell to cell into coast lines, thins each line and passes it to the mesh
 * builder its wave record selects. The meshes stay in m_Groups, one for each pair of wave id and
 * water level, and Draw copies them into the vertex pool on demand. Tracing uses up the cases, so
 * a grid must be classified again before another trace.
 */
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Water/WaterGrids.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwRwExt/Resources/DynamicIB16.h"

namespace ED {

namespace Gfx = Platform::Gfx;

namespace {

// Exit edge per case and entry edge (-1: none).
constexpr int8_t kSwgExits[16][4] = {
    {-1, -1, -1, -1},  // 0
    {1, 0, -1, -1},    // 1
    {-1, 2, 1, -1},    // 2
    {2, -1, 0, -1},    // 3
    {-1, -1, 3, 2},    // 4
    {3, 2, 1, 0},      // 5
    {-1, 3, -1, 1},    // 6
    {3, -1, -1, 0},    // 7
    {3, -1, -1, 0},    // 8
    {-1, 3, -1, 1},    // 9
    {1, 0, 3, 2},      // 10
    {-1, -1, 3, 2},    // 11
    {2, -1, 0, -1},    // 12
    {-1, 2, 1, -1},    // 13
    {1, 0, -1, -1},    // 14
    {-1, -1, -1, -1},  // 15
};
// Walking from this edge to its exit keeps the corners above water on the right and the water on
// the left. In case 1 only corner 0 is land: the walk enters by edge 0, leaves by edge 1 and has
// corner 0 on its right. ResampleCoastLine takes the left normal, so changing an entry here turns
// the waves of lines started in that case around.
constexpr int8_t kSwgStartEdges[16] = {-1, 0, 1, 0, 2, 2, 1, 0, 3, 3, 1, 3, 2, 2, 1, -1};
// Stepping over edge e moves the cell by these.
constexpr int32_t kSwgStepX[4] = {-1, 0, 1, 0};
constexpr int32_t kSwgStepY[4] = {0, -1, 0, 1};

bool SwgInGrid(int32_t gx, int32_t gy) { return gx >= 0 && gy >= 0 && gx < kCoastGridSide && gy < kCoastGridSide; }
// Row by row, without a range check: a neighbour's position has to pass SwgInGrid first.
SCoastCell& SwgCell(CoastGrid& grid, int32_t gx, int32_t gy) {
    return grid[static_cast<size_t>(gy * kCoastGridSide + gx)];
}

// A vector of almost no length, or one holding a NaN, becomes +x instead of being divided by zero.
Gfx::Vec3 SwgUnit(const Gfx::Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-10f)) return {1.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

// The texture fit factor of a closed line of length `length`: a whole
// number of repeats.  0 for a degenerate scale or length.
float SwgFitFactor(float length, float scale) {
    // A length of 250 at scale 100 is 2.5 repeats, rounded to 3, so the factor is 3 / 2.5 = 1.2. A
    // line shorter than half a repeat rounds to 0 repeats and also gets factor 0.
    const float repeats = length / scale;
    if (!(repeats > 0.0f) || !std::isfinite(repeats)) return 0.0f;
    return std::floor(repeats + 0.5f) / repeats;
}

}  // namespace

// Returns -1 where the coast does not cross the entry edge. The table works both ways: if entry 0
// leaves by 1, entry 1 leaves by 0, which lets the backward walk use it too.
int32_t CoastExitEdge(uint32_t coastCase, int32_t entry) {
    if (coastCase > 15 || entry < 0 || entry > 3) return -1;
    return kSwgExits[coastCase][entry];
}

int32_t CoastStartEdge(uint32_t coastCase) { return coastCase > 15 ? -1 : kSwgStartEdges[coastCase]; }

// Takes one crossing out of a cell and returns the lowest case with the crossings that remain.
// Case 5 holds two lines, 0-3 and 1-2; after 2 to 1 the row is {3, -1, -1, 0}, which is case 7. A
// cell with a single line becomes case 0. The result describes only the open edges, no longer
// which corners are land.
uint32_t CoastCaseAfter(uint32_t coastCase, int32_t entry, int32_t exit) {
    if (coastCase > 15 || entry < 0 || entry > 3 || exit < 0 || exit > 3) return 0;
    int8_t row[4];
    std::memcpy(row, kSwgExits[coastCase], sizeof row);
    row[entry] = -1;
    row[exit] = -1;
    for (uint32_t candidate = 0; candidate < 16; ++candidate) {
        if (std::memcmp(row, kSwgExits[candidate], sizeof row) == 0) return candidate;
    }
    return 0;
}

// Each line is walked forward from its start edge, then backward from the same edge, because the
// scan may meet an open line in its middle. The line passed to the callback is one reused buffer,
// so its points must be consumed or copied before the callback returns.
void TraceCoastLines(CoastGrid& grid, const CoastPointFunction& point, const std::function<void(SCoastLine&)>& line) {
    SCoastLine current;
    for (int32_t gy = 0; gy < kCoastGridSide; ++gy) {
        for (int32_t gx = 0; gx < kCoastGridSide; ++gx) {
            // Each trace uses up two edges of the start cell, so this ends.
            for (int32_t s = CoastStartEdge(SwgCell(grid, gx, gy).Case); s >= 0;
                 s = CoastStartEdge(SwgCell(grid, gx, gy).Case)) {
                current.Points.clear();
                // A copy, since the walk rewrites the Case of the start cell while the key is
                // still needed for comparison.
                current.Key = SwgCell(grid, gx, gy);
                // Forward.
                int32_t cx = gx, cy = gy, entry = s;
                bool endedHere = false;
                for (;;) {
                    current.Points.push_back(point(cx, cy, entry));
                    SCoastCell& cell = SwgCell(grid, cx, cy);
                    const int32_t exit = CoastExitEdge(cell.Case, entry);
                    if (exit < 0) {
                        cell.Case = 0;
                        break;
                    }
                    // Marked as used before moving on; otherwise a loop would be walked forever.
                    cell.Case = static_cast<uint16_t>(CoastCaseAfter(cell.Case, entry, exit));
                    // The edge left by is the opposite edge of the neighbour: leaving by 2, on the
                    // right, enters the next cell by 0, on its left.
                    const int32_t nx = cx + kSwgStepX[exit], ny = cy + kSwgStepY[exit], nextEntry = (exit + 2) % 4;
                    if (!SwgInGrid(nx, ny)) {
                        current.Points.push_back(point(nx, ny, nextEntry));
                        break;
                    }
                    const SCoastCell& next = SwgCell(grid, nx, ny);
                    // The line ends at a cell with no crossing left or one belonging to another
                    // wave or level. The shared edge still gives a last point, so the line reaches
                    // the border. Arriving back at the used-up start cell is what marks it closed,
                    // and its first point is then repeated at the end.
                    if (CoastStartEdge(next.Case) < 0 || (next.Case != 0 && !next.SameKey(current.Key))) {
                        current.Points.push_back(point(nx, ny, nextEntry));
                        endedHere = nx == gx && ny == gy;
                        break;
                    }
                    cx = nx, cy = ny, entry = nextEntry;
                }
                current.Closed = endedHere;
                // Backward, from the neighbour across the start edge.
                cx = gx + kSwgStepX[s], cy = gy + kSwgStepY[s], entry = (s + 2) % 4;
                if (SwgInGrid(cx, cy) && CoastStartEdge(SwgCell(grid, cx, cy).Case) >= 0) {
                    std::vector<Gfx::Vec3> front;
                    for (;;) {
                        SCoastCell& cell = SwgCell(grid, cx, cy);
                        const int32_t exit = CoastExitEdge(cell.Case, entry);
                        if (exit < 0) {
                            cell.Case = 0;
                            break;
                        }
                        cell.Case = static_cast<uint16_t>(CoastCaseAfter(cell.Case, entry, exit));
                        const int32_t nx = cx + kSwgStepX[exit], ny = cy + kSwgStepY[exit];
                        const int32_t nextEntry = (exit + 2) % 4;
                        if (!SwgInGrid(nx, ny)) break;
                        const SCoastCell& next = SwgCell(grid, nx, ny);
                        if (next.Case != 0 && !next.SameKey(current.Key)) break;
                        // The edge shared with the start cell is already the first forward point,
                        // so only the far edge of each backward cell is added.
                        front.push_back(point(nx, ny, nextEntry));
                        if (CoastStartEdge(next.Case) < 0) break;
                        cx = nx, cy = ny, entry = nextEntry;
                    }
                    // Collected walking away from the start, hence inserted in reverse to give one
                    // continuous direction.
                    current.Points.insert(current.Points.begin(), front.rbegin(), front.rend());
                }
                line(current);
            }
        }
    }
}

// Thins a line to points at least 15 units apart, with a direction and a length for each. The
// three lists always end up equally long; a single point gives one entry in each, with direction
// +x. An open line keeps both fit factors at 1.
void ResampleCoastLine(const std::vector<Gfx::Vec3>& points, bool closed, const CShoreWave& record,
                       SResampledLine& out) {
    out.Points.clear();
    out.Directions.clear();
    out.Lengths.clear();
    out.F1 = out.F2 = 1.0f;
    if (points.empty()) return;
    out.Lengths.push_back(0.0f);
    float total = 0.0f, sinceKept = 0.0f;
    Gfx::Vec3 last{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Gfx::Vec3& p = points[i];
        const Gfx::Vec3& q = points[i + 1];
        // The segment turned 90 degrees to the left in the ground plane: a step of (10, 0) gives
        // (0, 10).
        last = {-(q.y - p.y), q.x - p.x, q.z - p.z};
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float s = dx * dx + dy * dy;
        // Compares the squared length, so steps under about 0.003 units are dropped; a NaN fails
        // the test as well.
        if (!(s >= 0.00001f)) continue;
        const float length = std::sqrt(s);
        total += length;
        sinceKept += length;
        if (i == 0 || sinceKept >= 15.0f) {
            sinceKept = 0.0f;
            out.Lengths.push_back(total);
            out.Directions.push_back(SwgUnit(last));
            out.Points.push_back(p);
        }
    }
    // The end point is added whatever its distance, so thinning never shortens the line.
    out.Points.push_back(points.back());
    out.Directions.push_back(SwgUnit(last));
    if (closed) {
        const float lineLength = out.Lengths.back();
        out.F1 = SwgFitFactor(lineLength, record.TexScale);
        out.F2 = SwgFitFactor(lineLength, record.TexScale2);
        // Both ends of a closed line share one averaged direction, so that the mesh does not split
        // at the seam.
        const Gfx::Vec3 sum = out.Directions.back() + out.Directions.front();
        out.Directions.front() = out.Directions.back() = SwgUnit(sum);
    }
}

// A MeshType other than 1 or 2 gets the coast strip. Build calls this once per line, so several
// lines can go into the same mesh.
void BuildShoreWaveMesh(const std::vector<Gfx::Vec3>& points, bool closed, const CShoreWave& record,
                        SShoreWaveMesh& mesh, const SShoreWaveBuildContext& context) {
    SResampledLine line;
    ResampleCoastLine(points, closed, record, line);
    switch (record.MeshType) {
        case 1:
            BuildWaveQuads(line, record, mesh, context);
            break;
        case 2:
            BuildWaveStrips(line, record, mesh, context);
            break;
        default:
            BuildCoastStrip(line, record, mesh, context);
            break;
    }
}

// --- the geometry of a region ------------------------------------------------------------------------

CShoreWaveGeometry::CShoreWaveGeometry(int32_t firstColumn, int32_t firstRow, const SWaterGrids* grids,
                                       TwRw::CVBPool* pool)
    : m_FirstColumn(firstColumn), m_FirstRow(firstRow), m_Grids(grids), m_Pool(pool) {
    // A cell is 100 units wide: first column 32 gives X from 3200 to 6400.
    m_Rect.X0 = 100.0f * static_cast<float>(firstColumn);
    m_Rect.X1 = 100.0f * static_cast<float>(firstColumn + 32);
    m_Rect.Y0 = 100.0f * static_cast<float>(firstRow);
    m_Rect.Y1 = 100.0f * static_cast<float>(firstRow + 32);
}

void CShoreWaveGeometry::Reset() { m_Groups.clear(); }

SShoreWaveMesh* CShoreWaveGeometry::Find(uint32_t id, int32_t level) const {
    for (const SGroup& group : m_Groups) {
        if (group.ID != id) continue;
        for (const auto& mesh : group.Meshes)
            if (mesh->Level == level) return mesh.get();
    }
    return nullptr;
}

// Finds or makes the mesh. The reference stays good while other slots are added, because the
// meshes are held by pointer; Reset ends it.
SShoreWaveMesh& CShoreWaveGeometry::Slot(uint32_t id, int32_t level) {
    if (SShoreWaveMesh* mesh = Find(id, level)) return *mesh;
    auto group = std::find_if(m_Groups.begin(), m_Groups.end(), [id](const SGroup& g) { return g.ID == id; });
    if (group == m_Groups.end()) {
        m_Groups.push_back(SGroup{id, {}});
        group = m_Groups.end() - 1;
    }
    group->Meshes.push_back(std::make_unique<SShoreWaveMesh>());
    group->Meshes.back()->Level = level;
    group->Meshes.back()->Indices.DynamicIB = TwRw::GetDynamicIB16();
    return *group->Meshes.back();
}

// Null if no such slot exists. The geometry owns the mesh, and the next Build or Reset destroys
// it.
const SShoreWaveMesh* CShoreWaveGeometry::GetMesh(uint32_t id, int32_t level) const { return Find(id, level); }

// Finds where the ground passes through the water level along a cell edge. The trace also asks for
// cells one step outside the grid.
Gfx::Vec3 CShoreWaveGeometry::CoastPoint(int32_t gx, int32_t gy, int32_t edge) const {
    const int32_t x = m_FirstColumn + gx - kCoastMargin, y = m_FirstRow + gy - kCoastMargin;
    // The edge's first and second corner, in the order 3-0, 0-1, 1-2, 2-3.
    static constexpr int32_t kCornerX[4] = {0, 1, 1, 0}, kCornerY[4] = {0, 0, 1, 1};
    const int32_t a = (edge + 3) % 4, b = edge % 4;
    const int32_t ax = x + kCornerX[a], ay = y + kCornerY[a], bx = x + kCornerX[b], by = y + kCornerY[b];
    // Water cells span four ground cells each way, hence the division by 4.
    const float level = static_cast<float>(m_Grids->WaterLevel(x / 4, y / 4));
    const float wa = std::fabs(level - static_cast<float>(m_Grids->Height(ax, ay)));
    const float wb = std::fabs(level - static_cast<float>(m_Grids->Height(bx, by)));
    if (!(wa > 0.0f || wb > 0.0f)) return {0.0f, 0.0f, 0.0f};
    // Each corner is weighted by the other's distance from the level. With level 10 and heights 12
    // and 4 the distances are 2 and 6, so the point lies 2/8 of the way, 25 units from the first
    // corner.
    const float px = (wa * 100.0f * static_cast<float>(bx) + wb * 100.0f * static_cast<float>(ax)) / (wa + wb);
    const float py = (wa * 100.0f * static_cast<float>(by) + wb * 100.0f * static_cast<float>(ay)) / (wa + wb);
    return {px, py, level};
}

// Cells outside the map or without a defined shore wave keep the default cell. A slot is made even
// where no coast crosses the cell, so some meshes stay empty.
void CShoreWaveGeometry::ClassifyCoast(CoastGrid& grid) {
    const int32_t cellsX = m_Grids != nullptr ? m_Grids->NodesX() - 1 : 0;
    const int32_t cellsY = m_Grids != nullptr ? m_Grids->NodesY() - 1 : 0;
    for (int32_t gy = 0; gy < kCoastGridSide; ++gy) {
        for (int32_t gx = 0; gx < kCoastGridSide; ++gx) {
            SCoastCell& cell = SwgCell(grid, gx, gy);
            cell = SCoastCell{};
            const int32_t x = m_FirstColumn + gx - kCoastMargin, y = m_FirstRow + gy - kCoastMargin;
            if (x < 0 || y < 0 || x >= cellsX || y >= cellsY) continue;
            const CWaterTypeProps* type = m_Grids->TypeProps(m_Grids->WaterType(x / 4, y / 4));
            // A shore wave no record defines draws nothing: its slot is not
            // made.
            const uint32_t first = type != nullptr ? type->ShoreWaveType : 0;
            // The id is stored in 16 bits; a larger one would be cut to a different wave.
            if (first == 0 || first > 0xFFFFu || m_Grids->ShoreWave(first) == nullptr) continue;
            const uint32_t second = m_Grids->ShoreWave(type->ShoreWaveType2) != nullptr ? type->ShoreWaveType2 : 0;
            const int32_t level = m_Grids->WaterLevel(x / 4, y / 4);
            static constexpr int32_t kCornerX[4] = {0, 1, 1, 0}, kCornerY[4] = {0, 0, 1, 1};
            uint16_t coastCase = 0;
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t cx = x + kCornerX[k], cy = y + kCornerY[k];
                // A corner exactly at the water level counts as water. Each corner is compared
                // with the level of its own water cell, which can be the neighbour's. Corners 0
                // and 1 above water give 1 + 2 = case 3.
                if (m_Grids->Height(cx, cy) > m_Grids->WaterLevel(cx / 4, cy / 4)) coastCase |= 1u << k;
            }
            cell = SCoastCell{coastCase, static_cast<uint16_t>(first), level, second};
            Slot(first, level);
            if (second != 0) Slot(second, level);
        }
    }
}

// The old meshes go first, so a false result leaves nothing of the previous build. True means at
// least one mesh has vertices.
bool CShoreWaveGeometry::Build() {
    Reset();
    if (m_Grids == nullptr || !m_Grids->IsComplete()) return false;
    auto grid = std::make_unique<CoastGrid>();
    ClassifyCoast(*grid);
    SShoreWaveBuildContext context;
    context.Grids = m_Grids;
    context.Rect = m_Rect;
    context.Random = &GetPhaseRandom();
    context.Phases = &m_Phases;
    TraceCoastLines(
        *grid, [this](int32_t gx, int32_t gy, int32_t edge) { return CoastPoint(gx, gy, edge); },
        [&](SCoastLine& line) {
            for (uint32_t id : {static_cast<uint32_t>(line.Key.FirstID), line.Key.SecondID}) {
                const CShoreWave* record = m_Grids->ShoreWave(id);
                if (record != nullptr) BuildShoreWaveMesh(line.Points, line.Closed, *record, Slot(id, line.Key.Level), context);
            }
        });
    bool any = false;
    for (const SGroup& group : m_Groups)
        for (const auto& mesh : group.Meshes) any = any || !mesh->Vertices.empty();
    return any;
}

// Adds to the set without clearing it, and includes ids whose mesh is empty; Draw skips those.
void CShoreWaveGeometry::CollectIDs(int32_t level, std::set<uint32_t>& ids) const {
    for (const SGroup& group : m_Groups) {
        for (const auto& mesh : group.Meshes) {
            if (mesh->Level == level) ids.insert(group.ID);
        }
    }
}

// Sets only the vertex format and buffers; textures and render states have to be in place before
// the call.
void CShoreWaveGeometry::Draw(int32_t level, uint32_t id) {
    SShoreWaveMesh* mesh = Find(id, level);
    if (mesh == nullptr || mesh->Vertices.empty() || mesh->Indices.Indices.empty() || m_Pool == nullptr) return;
    // The vertices are kept in memory after the upload, so a range the pool wants refilled is
    // copied again without a rebuild.
    if (mesh->Allocation.Refill != 0 || mesh->Allocation.Bucket == nullptr) {
        void* data = nullptr;
        const uint32_t bytes = static_cast<uint32_t>(mesh->Vertices.size() * sizeof(SShoreWaveVertex));
        if (!m_Pool->Allocate(&mesh->Allocation, bytes, &data) || data == nullptr) return;
        std::memcpy(data, mesh->Vertices.data(), bytes);
        TwRw::UnlockAllocation(&mesh->Allocation);
    }
    if (mesh->Allocation.Bucket == nullptr || mesh->Allocation.Bucket->Buffer() == nullptr) return;
    // Drawn this frame: the pool keeps the range.
    mesh->Allocation.Frame = TwRw::GetFrameNumber();
    Platform::Kit::D3D9::SetFVF(kShoreWaveFVF);
    // Fetched again for each draw, replacing the pointer stored when the slot was made.
    mesh->Indices.DynamicIB = TwRw::GetDynamicIB16();
    mesh->Indices.DrawIndexedWithDynamicIB(static_cast<uint32_t>(mesh->Vertices.size()),
                                           mesh->Allocation.Bucket->Buffer(), mesh->Allocation.Offset,
                                           sizeof(SShoreWaveVertex));
}

}  // namespace ED
