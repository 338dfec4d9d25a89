#pragma once
// ED::CWaterRegion: the water surface of one landscape region (32 x 32
// squares, 8 x 8 water cells of 4 x 4 squares each, one low-res node a
// cell).  Its mesh holds 5 x 5 vertices for every cell whose water lies
// above the terrain somewhere, split into patches, one per (water type,
// water level); the landscape regions draw the patches of a level with the
// effect of their type, the frozen patches in the ice pass, the whole
// region in the fog-of-war pass and the region's shore waves.  The mesh is
// built lazily (CWaterRegionGeometry on the CPU, then copied into a mesh
// buffer from the water resources' vertex pool) and again after the
// region's terrain or water changed or the device took the buffer back.

#include <cstdint>
#include <set>
#include <vector>

#include "EDisplay/Services/Landscape/LandscapeNeighbours.h"
#include "EDisplay/Services/Landscape/LandscapeRegionBase.h"
#include "EDisplay/Services/Landscape/RegionMeshBuffer.h"
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"

namespace ED {

class CLandscapeResources;
class CWaterResources;
struct SWaterGrids;

// Position, diffuse colour (depth byte in bits 24-31, ice byte in bits
// 0-7), the water texture's coordinates (repeating every 16 squares) and
// the negated water flow at the corner.
struct SWaterVertex {
    float X = 0, Y = 0, Z = 0;
    uint32_t Color = 0;
    float U = 0, V = 0;
    float FlowU = 0, FlowV = 0;
};
static_assert(sizeof(SWaterVertex) == 32, "a water vertex is 32 bytes");

// Position + diffuse + two texture-coordinate pairs.
inline constexpr uint32_t kWaterFVF = 578;

// Cell flags.
inline constexpr uint8_t kWaterCellHasWater = 1;
inline constexpr uint8_t kWaterCellVisible = 2;

struct SWaterPatch {
    uint32_t Type = 0;
    int32_t Level = 0;
    int32_t FirstRow = 0;
    SDrawRange Range;
    // Bits 0-11 the cell column, 12-23 the cell row.
    std::vector<uint32_t> Cells;
    float CenterX = 0.0f, CenterY = 0.0f, Radius = -1.0f;
};

// The CPU half: flags, patches and the mesh of the region's visible cells.
class CWaterRegionGeometry {
public:
    CWaterRegionGeometry(int32_t regionColumn, int32_t regionRow, const SWaterGrids* grids);

    // Rebuilds everything from the grids.
    void Build();

    bool HasWater() const { return m_HasWater; }
    bool HasVisibleWater() const { return m_HasVisibleWater; }
    uint8_t GetCellFlags(int32_t column, int32_t row) const { return m_CellFlags[row * 8 + column]; }
    const std::vector<SWaterPatch>& GetPatches() const { return m_Patches; }
    const std::vector<SWaterVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_Indices; }
    const SDrawRange& GetWholeRange() const { return m_Whole; }
    uint32_t GetVisibleCellCount() const { return m_VisibleCells; }
    int32_t GetFirstColumn() const { return m_FirstColumn; }
    int32_t GetFirstRow() const { return m_FirstRow; }

    // The depth byte of a corner: (level - height) x 0.5, held in 0..255.
    static uint32_t DepthByte(int32_t level, int32_t height);

private:
    void WriteCell(const SWaterPatch& patch, int32_t column, int32_t row, std::vector<float>& points);

    int32_t m_FirstColumn;
    int32_t m_FirstRow;
    const SWaterGrids* m_Grids;
    bool m_HasWater = false;
    bool m_HasVisibleWater = false;
    uint32_t m_VisibleCells = 0;
    uint8_t m_CellFlags[64] = {};
    std::vector<SWaterPatch> m_Patches;
    std::vector<SWaterVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    SDrawRange m_Whole;
};

class CWaterRegion final : public IWaterRegion, public ILandscapeRegionBase {
public:
    // The region (column, row) in region units; `resources` gives the mesh
    // buffer's pool and the effects' parameters, `landscape` the device and
    // its state calls (either may be null: nothing is drawn then).
    CWaterRegion(int32_t regionColumn, int32_t regionRow, const SWaterGrids* grids, CWaterResources* resources,
                 CLandscapeResources* landscape, TwRw::CVBPool* shoreWavePool);
    ~CWaterRegion() override;
    CWaterRegion(const CWaterRegion&) = delete;
    CWaterRegion& operator=(const CWaterRegion&) = delete;

    // IWaterRegion
    bool HasWater() const override { return m_HasWater; }
    bool HasVisibleWater() const override { return m_HasVisibleWater; }
    bool HasShoreWaves() const override { return m_HasShoreWaves; }
    void Invalidate() override;
    void CollectLevels(std::vector<float>& levels) override;
    void CollectFreezingLevels(std::vector<float>& levels) override;
    void CollectTypesAtLevel(float level, std::set<uint32_t>& types) override;
    void RenderLevel(float level, uint32_t effect) override;
    void RenderFrozen(float level) override;
    void RenderAll() override;
    void CollectShoreWaveTypes(float level, std::set<uint32_t>& types) override;
    void RenderShoreWaves(float level, uint32_t type) override;
    bool GetPatchBounds(float level, float& centerX, float& centerY, float& radius) const override;

    // ILandscapeRegionBase: `height` other than 0 takes the water heights
    // from the low-res nodes' bridge heights.
    void WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices, uint32_t baseIndex,
                      float height) const override;
    void WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                            uint32_t baseIndex, float height) const override;

    // Fills the caller's coast grid from the region's shore-wave geometry.
    void ClassifyCoast(CoastGrid& grid);
    // Rebuilds now when needed (the collect and draw calls do it first).
    void RebuildIfNeeded();

    const CWaterRegionGeometry& GetGeometry() const { return m_Geometry; }
    const CShoreWaveGeometry& GetShoreWaves() const { return m_ShoreWaves; }
    CRegionMeshBuffer& GetMeshBuffer() { return m_Mesh; }
    bool IsRebuildNeeded() const { return m_RebuildNeeded; }
    // How often the mesh was built (tests).
    uint32_t GetRebuildCount() const { return m_Rebuilds; }

private:
    void Rebuild();
    bool Upload();
    void DrawPatch(const SWaterPatch& patch);

    const SWaterGrids* m_Grids;
    CWaterResources* m_Resources;
    CWaterRegionGeometry m_Geometry;
    CRegionMeshBuffer m_Mesh;
    CShoreWaveGeometry m_ShoreWaves;
    bool m_HasWater = true;
    bool m_HasVisibleWater = true;
    bool m_HasShoreWaves = false;
    bool m_RebuildNeeded = true;
    bool m_Uploaded = false;
    uint32_t m_Rebuilds = 0;
};

}  // namespace ED
