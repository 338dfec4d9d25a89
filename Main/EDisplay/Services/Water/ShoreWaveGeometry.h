#pragma once
// The shore waves of one water region: the coast lines where its water
// level meets the terrain, traced through a 64 x 64 grid of cells (the
// region's 32 x 32 squares and a margin of 16 squares on every side, so
// that strips at region borders join), each line resampled and turned into
// strips or quads of 44-byte vertices by the builder its shore-wave record
// names (MeshType 1 scattered quads, 2 continuous strips, any other value
// the plain strip along the coast), one mesh per (shore-wave ID, water
// level).  What a builder leaves outside the region's rectangle is removed,
// so neighbouring regions do not draw the same wave twice.
//
// A mesh holds at most kShoreWaveMeshVertexLimit vertices: its 16-bit
// indices and the shore-wave vertex pool's buckets both stay in range
// whatever the shore-wave records and the map hold; a builder stops adding
// waves to a full mesh.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "EDisplay/Services/Utils/FreePhase.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Resources/RasterUtils.h"
#include "TwRwExt/Resources/VBPool.h"

namespace ED {

class CShoreWave;
struct SWaterGrids;

// Position, corner (declared as the normal), diffuse colour, two texture
// coordinate pairs.
struct SShoreWaveVertex {
    float Position[3] = {0, 0, 0};
    float Corner[3] = {0, 0, 0};
    uint32_t Color = 0xFFFFFFFFu;
    float UV0[2] = {0, 0};
    float UV1[2] = {0, 0};
};
static_assert(sizeof(SShoreWaveVertex) == 44, "a shore-wave vertex is 44 bytes");

// Position + normal + diffuse + two texture-coordinate pairs.
inline constexpr uint32_t kShoreWaveFVF = 594;
inline constexpr uint32_t kShoreWaveVerticesPerBucket = 16384;
inline constexpr uint32_t kShoreWaveMeshVertexLimit = kShoreWaveVerticesPerBucket;

// --- coast classification and tracing ---------------------------------------------------------------------

// Edges of a cell: 0 towards -x (corners 3-0), 1 towards -y (0-1), 2
// towards +x (1-2), 3 towards +y (2-3); corners 0 (x, y), 1 (x + 1, y),
// 2 (x + 1, y + 1), 3 (x, y + 1).  A case has bit k set when corner k lies
// above the water.
int32_t CoastExitEdge(uint32_t coastCase, int32_t entry);  // -1: none
int32_t CoastStartEdge(uint32_t coastCase);                // -1: none
// The case left once a line went through the entry and the exit edge: 0,
// or for the saddles 5 and 10 the lowest case of the half still open.
uint32_t CoastCaseAfter(uint32_t coastCase, int32_t entry, int32_t exit);

struct SCoastCell {
    uint16_t Case = 0;
    uint16_t FirstID = 0;  // the first shore-wave ID
    int32_t Level = 0;
    uint32_t SecondID = 0;
    bool SameKey(const SCoastCell& other) const {
        return FirstID == other.FirstID && Level == other.Level && SecondID == other.SecondID;
    }
};

inline constexpr int32_t kCoastGridSide = 64;
inline constexpr int32_t kCoastMargin = 16;
// Rows outer, columns inner; cell (x, y) of the region, -16 <= x, y <= 47,
// at (y + 16) x 64 + x + 16.
using CoastGrid = std::array<SCoastCell, kCoastGridSide * kCoastGridSide>;

struct SCoastLine {
    std::vector<Platform::Gfx::Vec3> Points;
    bool Closed = false;
    SCoastCell Key;
};

// The coast point on edge `edge` of grid cell (gx, gy) (0..63 each way, or
// one step outside).
using CoastPointFunction = std::function<Platform::Gfx::Vec3(int32_t gx, int32_t gy, int32_t edge)>;

// Traces every line of the grid, rows outer and columns inner, each cell
// until its case has no start edge; the grid's cases are used up.
void TraceCoastLines(CoastGrid& grid, const CoastPointFunction& point, const std::function<void(SCoastLine&)>& line);

// --- resampling and the builders -------------------------------------------------------------------------

// The region's rectangle: inside when x0 < x <= x1 and y0 < y <= y1.
struct SRegionRect {
    float X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    bool Inside(float x, float y) const { return X0 < x && x <= X1 && Y0 < y && y <= Y1; }
    bool Beyond(float x, float y) const { return x > X1 || y > Y1; }
    bool Below(float x, float y) const { return x <= X0 || y <= Y0; }
};

struct SResampledLine {
    std::vector<Platform::Gfx::Vec3> Points;
    // One per point: the unit direction across its segment (the last
    // point's that of the line's last segment), and the path length up to
    // the end of the segment of the point kept before it (0 for the first).
    std::vector<Platform::Gfx::Vec3> Directions;
    std::vector<float> Lengths;
    float F1 = 1.0f, F2 = 1.0f;
};

// Keeps a point at least 15 units (along the line) after the one kept
// before, the first and the last always; unit directions across the
// segments; the path lengths; for a closed line the texture fit factors
// and the averaged end directions.
void ResampleCoastLine(const std::vector<Platform::Gfx::Vec3>& points, bool closed, const CShoreWave& record,
                       SResampledLine& out);

struct SShoreWaveMesh {
    int32_t Level = 0;
    std::vector<SShoreWaveVertex> Vertices;
    TwRw::SIndexList Indices;
    TwRw::CVBAllocation Allocation;
};

// What the builders read besides the line and the record.
struct SShoreWaveBuildContext {
    const SWaterGrids* Grids = nullptr;
    SRegionRect Rect;
    Platform::Rand15* Random = nullptr;
    std::vector<PhaseList>* Phases = nullptr;  // scratch of the continuous strips
};

// The plain strip along the coast (any MeshType other than 1 and 2).
void BuildCoastStrip(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                     const SShoreWaveBuildContext& context);
// MeshType 1: scattered wave quads.
void BuildWaveQuads(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                    const SShoreWaveBuildContext& context);
// MeshType 2: continuous wave strips, each at a free animation phase.
void BuildWaveStrips(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                     const SShoreWaveBuildContext& context);
// Resamples the line and runs the record's builder.
void BuildShoreWaveMesh(const std::vector<Platform::Gfx::Vec3>& points, bool closed, const CShoreWave& record,
                        SShoreWaveMesh& mesh, const SShoreWaveBuildContext& context);

// --- the geometry of a region --------------------------------------------------------------------------

class CShoreWaveGeometry {
public:
    // The region whose first square is (firstColumn, firstRow); `pool` gives
    // the meshes' vertices when they are drawn (null: nothing is drawn).
    CShoreWaveGeometry(int32_t firstColumn, int32_t firstRow, const SWaterGrids* grids, TwRw::CVBPool* pool);
    CShoreWaveGeometry(const CShoreWaveGeometry&) = delete;
    CShoreWaveGeometry& operator=(const CShoreWaveGeometry&) = delete;

    // Forgets every mesh.
    void Reset();
    // Classifies, traces and builds; true when some mesh has vertices.
    bool Build();
    // Fills the caller's grid, registering the mesh slots it meets.
    void ClassifyCoast(CoastGrid& grid);
    void CollectIDs(int32_t level, std::set<uint32_t>& ids) const;
    // Uploads the mesh when its vertices were dropped and draws it through
    // the shared index ring; nothing without the mesh, vertices or a buffer.
    void Draw(int32_t level, uint32_t id);

    const SShoreWaveMesh* GetMesh(uint32_t id, int32_t level) const;
    const SRegionRect& GetRect() const { return m_Rect; }
    // The coast point of edge `edge` of grid cell (gx, gy).
    Platform::Gfx::Vec3 CoastPoint(int32_t gx, int32_t gy, int32_t edge) const;

private:
    struct SGroup {
        uint32_t ID = 0;
        std::vector<std::unique_ptr<SShoreWaveMesh>> Meshes;
    };
    SShoreWaveMesh& Slot(uint32_t id, int32_t level);
    SShoreWaveMesh* Find(uint32_t id, int32_t level) const;

    int32_t m_FirstColumn;
    int32_t m_FirstRow;
    const SWaterGrids* m_Grids;
    TwRw::CVBPool* m_Pool;
    std::vector<SGroup> m_Groups;
    SRegionRect m_Rect;
    std::vector<PhaseList> m_Phases;
};

}  // namespace ED
