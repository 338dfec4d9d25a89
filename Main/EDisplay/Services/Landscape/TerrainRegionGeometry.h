#pragma once
// The CPU half of a terrain region (32 x 32 squares, 33 x 33 nodes): the
// vertex data (heights, positions as region fractions, normals), the layer
// classification of its 8 x 8 cells by the terrain types at their corners,
// and the layer mesh those cells are written into (25 vertices and up to 32
// triangles a cell) with its draw ranges.  The GPU buffers take these
// arrays as they are.

#include <climits>
#include <cstdint>
#include <vector>

#include "EDisplay/Services/Landscape/RegionMeshBuffer.h"

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
}  // namespace EGL

namespace ED {

class CTerrainTextures;

struct SRegionVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 1.0f;
};

// A layer-mesh vertex: the region vertex and its atlas coordinates (32 bytes).
struct SRegionMeshVertex {
    SRegionVertex v;
    float u = 0.0f, t = 0.0f;
};
static_assert(sizeof(SRegionMeshVertex) == 32, "a layer-mesh vertex is 32 bytes");

// Cell references: bits 0-11 column, 12-23 row, 24-31 the corner mask
// (8: (X, Y), 4: (X + 1, Y), 1: (X, Y + 1), 2: (X + 1, Y + 1)).
inline uint32_t PackCell(uint32_t column, uint32_t row, uint32_t mask) {
    return (column & 0xFFF) | ((row & 0xFFF) << 12) | (mask << 24);
}
inline uint32_t CellColumn(uint32_t cell) { return cell & 0xFFF; }
inline uint32_t CellRow(uint32_t cell) { return (cell >> 12) & 0xFFF; }
inline uint32_t CellMask(uint32_t cell) { return cell >> 24; }

struct SRegionLayer {
    uint32_t Texture = 0;  // texture record index
    std::vector<uint32_t> BaseCells;
    std::vector<uint32_t> StandardCells;  // through "Transitions01"
    std::vector<uint32_t> OwnCells;       // through the texture's own transitions
    SDrawRange Base, Standard, Own;
};

// A rectangle of corners (local, 0..32, inclusive) with its texture
// mapping: without Bilinear, UV[0] is the origin and UV[1] the step per
// corner; with it, UV[0..3] belong to the corners (first, first), (last,
// first), (first, last), (last, last).
struct SSurfaceRect {
    int32_t FirstColumn = 0, FirstRow = 0, LastColumn = 0, LastRow = 0;
    float UV[4][2] = {};
    bool Bilinear = false;
};

// A 20-byte surface vertex.
struct SSurfaceVertex {
    float x, y, z, u, v;
};

// The vertices and indices a surface writer writes for a rectangle (every
// corner, or every second one for the coarse form); 0 for an empty one.
void CountSurface(const SSurfaceRect& rect, bool coarse, uint32_t* vertices, uint32_t* indices);
// What every region's surface writers share: the texture coordinates of a
// corner; the rectangle held inside the region's corners (the coarse form
// widened to even corners), false when it is empty; two triangles per
// square of a columns x rows grid of vertices from baseIndex on.
void MapSurfaceUV(const SSurfaceRect& rect, int32_t column, int32_t row, float& u, float& v);
bool ClampSurfaceRect(SSurfaceRect& rect, bool coarse);
void WriteSurfaceSquareIndices(uint16_t*& indices, uint32_t baseIndex, int32_t columns, int32_t rows);

// What changed since the last build.  The logic's low-res change blocks map
// as: block 1 = terrain types (GetTerrainTypeChanges), block 2 = water
// heights (GetWaterHeightChanges), block 3 = water types
// (GetWaterTypeChanges).  Block 3 alone rebuilds no terrain; the water
// regions still take it.
struct SRegionChanges {
    bool Heights = true, TerrainTypes = true, VertexColors = true, Water = true, Block3 = true;
    bool NeedVertexData() const { return Heights || VertexColors || Water; }
    bool NeedLayers() const { return Heights || TerrainTypes || VertexColors || Water; }
};

class CTerrainRegionGeometry {
public:
    static constexpr int32_t kSquares = 32;
    static constexpr int32_t kNodes = kSquares + 1;

    CTerrainRegionGeometry(int32_t firstColumn, int32_t firstRow) : m_FirstColumn(firstColumn), m_FirstRow(firstRow) {}

    // Heights, positions, normals (with the flag-bit-1 replacements) and
    // the maximum height.
    void ComputeVertexData(const EGL::CTerrainHiResDisplay& hiRes);
    // The layers of the region's cells in layer order (index 0 holds none)
    // and the mesh with its ranges; hiRes gives the holes (flag bit 0).
    void BuildLayers(const EGL::CTerrainHiResDisplay& hiRes, const EGL::CTerrainLowResDisplay& lowRes,
                     const CTerrainTextures& textures);

    const std::vector<SRegionVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<float>& GetHeights() const { return m_Heights; }
    int32_t GetMaxHeight() const { return m_MaxHeight; }
    // World positions (region fraction x 3200 plus the world origin), z
    // raised by heightOffset; two triangles per square from baseIndex on.
    void WriteSurface(const SSurfaceRect& rect, std::vector<SSurfaceVertex>& vertices, std::vector<uint16_t>& indices,
                      uint32_t baseIndex, float heightOffset) const;
    // Every second corner, positions as stored (region fractions).
    void WriteSurfaceCoarse(const SSurfaceRect& rect, std::vector<SSurfaceVertex>& vertices,
                            std::vector<uint16_t>& indices, uint32_t baseIndex, float heightOffset) const;
    void WriteSurfaceWithNormals(std::vector<SRegionMeshVertex>& vertices, std::vector<uint16_t>& indices,
                                 const SSurfaceRect& rect, uint32_t baseIndex) const;
    // The same through cursors into locked buffers, which must hold what
    // CountSurface gives; the cursors advance.
    void WriteSurface(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices, uint32_t baseIndex,
                      float heightOffset) const;
    void WriteSurfaceCoarse(const SSurfaceRect& rect, SSurfaceVertex*& vertices, uint16_t*& indices,
                            uint32_t baseIndex, float heightOffset) const;
    void WriteSurfaceWithNormals(SRegionMeshVertex*& vertices, uint16_t*& indices, const SSurfaceRect& rect,
                                 uint32_t baseIndex) const;

    const std::vector<SRegionLayer>& GetLayers() const { return m_Layers; }
    const std::vector<SRegionMeshVertex>& GetMeshVertices() const { return m_MeshVertices; }
    const std::vector<uint16_t>& GetMeshIndices() const { return m_MeshIndices; }
    const SDrawRange& GetWholeRange() const { return m_Whole; }

private:
    void WriteCell(const EGL::CTerrainHiResDisplay& hiRes, uint32_t cell, float u0, float v0, SDrawRange& range);

    int32_t m_FirstColumn;
    int32_t m_FirstRow;
    std::vector<SRegionVertex> m_Vertices;
    std::vector<float> m_Heights;
    int32_t m_MaxHeight = INT32_MIN;
    std::vector<SRegionLayer> m_Layers;
    std::vector<SRegionMeshVertex> m_MeshVertices;
    std::vector<uint16_t> m_MeshIndices;
    SDrawRange m_Whole;
};

}  // namespace ED
