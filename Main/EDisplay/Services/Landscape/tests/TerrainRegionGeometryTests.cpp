#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

Platform::Kit::Texture* NoTexture(const char*, const char*) { return nullptr; }

bool Has(const std::vector<uint32_t>& cells, uint32_t column, uint32_t row, uint32_t mask) {
    return std::find(cells.begin(), cells.end(), ED::PackCell(column, row, mask)) != cells.end();
}

// A 65 x 65 node map: types Black (1), A (2), B (3) with their own
// transitions and S (4) with the standard ones, in that layer order.
class TerrainRegionTest : public ::testing::Test {
protected:
    TerrainRegionTest() : m_HiRes(65, 65), m_LowRes(17, 17) {
        m_Props.SetIDManagers(&m_Types, &m_TextureNames);
        m_Props.GetTerrainTypes().resize(5);
        const char* names[] = {"BlackInternalUseOnly", "A", "B", "S"};
        for (int i = 0; i < 4; ++i) {
            m_Types.RegisterID(names[i]);
            m_Props.GetTerrainTypes()[i + 1].Priority = i;
        }
        m_Props.GetTerrainTypes()[4].TransitionsTexture = m_TextureNames.RegisterID("Transitions01");
        m_Props.GetTerrainTypes()[2].TransitionsTexture = m_TextureNames.RegisterID("A_Trans");
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 17; ++x) SetType(x, y, 2);
        for (int32_t y = -1; y <= 65; ++y)
            for (int32_t x = -1; x <= 65; ++x) m_HiRes.SetHeight(x, y, static_cast<uint16_t>(10 * (x + 1)));
    }
    void SetType(int32_t x, int32_t y, uint32_t type) { m_LowRes.SetTerrainType({x, y}, type); }
    const ED::SRegionLayer& Layer(const ED::CTerrainRegionGeometry& g, uint32_t texture) {
        for (const auto& l : g.GetLayers())
            if (l.Texture == texture && &l != &g.GetLayers()[0]) return l;
        static const ED::SRegionLayer none;
        return none;
    }

    Tw::CIDManager m_Types;
    Tw::CIDManager m_TextureNames;
    ED::CTerrainProps m_Props;
    EGL::CTerrainHiRes m_HiRes;
    EGL::CTerrainLowRes m_LowRes;
};

TEST_F(TerrainRegionTest, VertexDataHeightsNormalsAndTheirReplacements) {
    ED::CTerrainRegionGeometry g(32, 0);
    g.ComputeVertexData(m_HiRes);
    ASSERT_EQ(g.GetVertices().size(), 33u * 33u);
    EXPECT_EQ(g.GetMaxHeight(), 10 * 65);  // node 64
    const ED::SRegionVertex& v = g.GetVertices()[5 * 33 + 4];  // node (36, 5)
    EXPECT_FLOAT_EQ(v.x, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(v.y, 5.0f / 32.0f);
    EXPECT_FLOAT_EQ(v.z, 370.0f);
    EXPECT_FLOAT_EQ(g.GetHeights()[5 * 33 + 4], 370.0f);
    const float l = std::sqrt(10.0f * 10.0f + 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(v.nx, -10.0f / l);
    EXPECT_FLOAT_EQ(v.nz, 100.0f / l);
    // Flag bit 1 on the node and its left neighbour: the left height is the
    // node's own.
    m_HiRes.SetFlags(36, 5, 2);
    m_HiRes.SetFlags(35, 5, 2);
    g.ComputeVertexData(m_HiRes);
    const float l2 = std::sqrt(5.0f * 5.0f + 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(g.GetVertices()[5 * 33 + 4].nx, -5.0f / l2);
}

TEST_F(TerrainRegionTest, OneTextureGivesBaseCellsOnly) {
    ED::CTerrainTextures textures(m_Props, nullptr, &NoTexture);
    ED::CTerrainRegionGeometry g(0, 0);
    g.ComputeVertexData(m_HiRes);
    g.BuildLayers(m_HiRes, m_LowRes, textures);
    const ED::SRegionLayer& a = Layer(g, 2);
    EXPECT_EQ(a.BaseCells.size(), 64u);
    EXPECT_TRUE(a.StandardCells.empty());
    EXPECT_TRUE(a.OwnCells.empty());
    EXPECT_EQ(g.GetMeshVertices().size(), 64u * 25u);
    EXPECT_EQ(g.GetMeshIndices().size(), 64u * 96u);
    EXPECT_EQ(a.Base.BlockMask, 0xFFFFu);
    EXPECT_EQ(g.GetWholeRange().IndexCount, 64u * 96u);
}

TEST_F(TerrainRegionTest, BlendedCellsFollowTheLayerOrder) {
    // Cell (0, 0): A, A below, B, B above.  Cell (2, 0): S at (X, Y), A at
    // the other three corners.
    for (int32_t x = 0; x < 17; ++x) SetType(x, 1, 3);
    SetType(2, 0, 4);
    ED::CTerrainTextures textures(m_Props, nullptr, &NoTexture);
    ED::CTerrainRegionGeometry g(0, 0);
    g.ComputeVertexData(m_HiRes);
    g.BuildLayers(m_HiRes, m_LowRes, textures);
    const ED::SRegionLayer& a = Layer(g, 2);
    const ED::SRegionLayer& b = Layer(g, 3);
    const ED::SRegionLayer& s = Layer(g, 4);
    EXPECT_TRUE(Has(a.BaseCells, 0, 0, 15));
    EXPECT_TRUE(Has(b.OwnCells, 0, 0, 1 | 2));
    EXPECT_FALSE(Has(b.BaseCells, 0, 0, 15));
    // The standard texture with the own textures covers every corner: it is
    // the base, and the own textures above it are blended in order.
    ED::CTerrainRegionGeometry g2(0, 0);
    for (int32_t x = 0; x < 17; ++x) SetType(x, 1, 2);
    g2.ComputeVertexData(m_HiRes);
    g2.BuildLayers(m_HiRes, m_LowRes, textures);
    EXPECT_TRUE(Has(Layer(g2, 4).BaseCells, 2, 0, 15));
    EXPECT_TRUE(Has(Layer(g2, 2).OwnCells, 2, 0, 4 | 1 | 2));
    EXPECT_TRUE(Has(Layer(g2, 4).OwnCells, 2, 0, 8));
    // The cell left of it has S at (X + 1, Y) only.
    EXPECT_TRUE(Has(Layer(g2, 4).BaseCells, 1, 0, 15));
    // Layer order: the default texture first, then A, B (when used), S.
    EXPECT_EQ(g.GetLayers()[1].Texture, 1u);
    EXPECT_EQ(g.GetLayers()[2].Texture, 2u);
    EXPECT_EQ(g.GetLayers()[3].Texture, 3u);
    EXPECT_EQ(g.GetLayers()[4].Texture, 4u);
    (void)s;
}

TEST_F(TerrainRegionTest, AtlasCoordinatesAndHoles) {
    for (int32_t x = 0; x < 17; ++x) SetType(x, 1, 3);
    m_HiRes.SetFlags(0, 0, 1);  // the square at (0, 0) is a hole
    ED::CTerrainTextures textures(m_Props, nullptr, &NoTexture);
    ED::CTerrainRegionGeometry g(0, 0);
    g.ComputeVertexData(m_HiRes);
    g.BuildLayers(m_HiRes, m_LowRes, textures);
    const ED::SRegionLayer& a = Layer(g, 2);
    ASSERT_FALSE(a.BaseCells.empty());
    EXPECT_EQ(a.BaseCells[0], ED::PackCell(0, 0, 15));
    // The first cell still writes 25 vertices but 15 squares.
    const auto& indices = g.GetMeshIndices();
    EXPECT_EQ(indices[a.Base.FirstIndex], 1u);
    // A is the base of every cell (B lies above it in rows 0 and 1), one
    // square short.
    EXPECT_EQ(a.Base.IndexCount, (64u * 16u - 1u) * 6u);
    // B's own transition of cell (0, 0), mask 3: column 3, row 0 of the atlas.
    const ED::SRegionLayer& b = Layer(g, 3);
    ASSERT_TRUE(Has(b.OwnCells, 0, 0, 3));
    // Its square (0, 0) is the hole too: the first triangle starts at the
    // cell's second vertex.
    const ED::SRegionMeshVertex& first = g.GetMeshVertices()[indices[b.Own.FirstIndex] - 1u];
    EXPECT_FLOAT_EQ(first.u, 0.75f + 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(first.t, 0.25f - 1.0f / 128.0f);
    const ED::SRegionMeshVertex& next = g.GetMeshVertices()[indices[b.Own.FirstIndex]];
    EXPECT_FLOAT_EQ(next.u - first.u, 0.0625f * 0.9375f);
    const ED::SRegionMeshVertex& above = g.GetMeshVertices()[indices[b.Own.FirstIndex] - 1u + 5u];
    EXPECT_FLOAT_EQ(first.t - above.t, 0.0625f * 0.9375f);
    EXPECT_EQ(b.Own.BlockMask, 0x1111u);  // cells (0..7, 0) and (0..7, 1)
}

}  // namespace

namespace {

class TerrainSurfaceTest : public TerrainRegionTest {};

TEST_F(TerrainSurfaceTest, SurfacesWriteTheRectanglesVerticesAndIndices) {
    ED::CTerrainRegionGeometry g(32, 32);
    g.ComputeVertexData(m_HiRes);
    ED::SSurfaceRect rect;
    rect.FirstColumn = 2;
    rect.FirstRow = 3;
    rect.LastColumn = 4;
    rect.LastRow = 4;
    rect.UV[0][0] = 0.5f;
    rect.UV[0][1] = 1.0f;
    rect.UV[1][0] = 0.25f;
    rect.UV[1][1] = -0.5f;
    std::vector<ED::SSurfaceVertex> vertices;
    std::vector<uint16_t> indices;
    g.WriteSurface(rect, vertices, indices, 10, 5.0f);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_FLOAT_EQ(vertices[0].x, 3200.0f + 200.0f);
    EXPECT_FLOAT_EQ(vertices[0].y, 3200.0f + 300.0f);
    EXPECT_FLOAT_EQ(vertices[0].z, 10.0f * (34 + 1) + 5.0f);
    EXPECT_FLOAT_EQ(vertices[5].u, 0.5f + 2 * 0.25f);
    EXPECT_FLOAT_EQ(vertices[5].v, 1.0f - 0.5f);
    EXPECT_EQ(indices, (std::vector<uint16_t>{10, 11, 13, 13, 11, 14, 11, 12, 14, 14, 12, 15}));

    // Bilinear: the corners' pairs, blended.
    rect.Bilinear = true;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) rect.UV[k][0] = corners[k][0], rect.UV[k][1] = corners[k][1];
    std::vector<ED::SRegionMeshVertex> withNormals;
    indices.clear();
    g.WriteSurfaceWithNormals(withNormals, indices, rect, 0);
    ASSERT_EQ(withNormals.size(), 6u);
    EXPECT_FLOAT_EQ(withNormals[1].u, 0.5f);
    EXPECT_FLOAT_EQ(withNormals[4].t, 1.0f);
    EXPECT_FLOAT_EQ(withNormals[1].v.x, 3.0f / 32.0f);  // stored fractions
    EXPECT_EQ(indices.size(), 12u);

    // Coarse: every second corner, the rectangle widened to even corners.
    vertices.clear();
    indices.clear();
    g.WriteSurfaceCoarse(rect, vertices, indices, 0, 0.0f);
    ASSERT_EQ(vertices.size(), 4u);  // corners 2, 4 by rows 2, 4
    EXPECT_FLOAT_EQ(vertices[0].y, 2.0f / 32.0f);
    EXPECT_EQ(indices.size(), 6u);
}

TEST(RegionChangesTest, BlockThreeAloneRebuildsNothing) {
    ED::SRegionChanges changes{false, false, false, false, true};
    EXPECT_FALSE(changes.NeedLayers());
    EXPECT_FALSE(changes.NeedVertexData());
    changes.TerrainTypes = true;
    EXPECT_TRUE(changes.NeedLayers());
    EXPECT_FALSE(changes.NeedVertexData());
    changes.Water = true;
    EXPECT_TRUE(changes.NeedVertexData());
}

}  // namespace
