// The water region's CPU half over small grids: which cells and patches a
// region gets, the depth and ice bytes of its vertices, the patch circles,
// and map data that names water types the table does not hold.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "EDisplay/Services/Water/WaterRegion.h"
#include "EDisplay/Services/Water/tests/WaterTestGrids.h"

namespace {

class WaterRegionGeometryTest : public ::testing::Test, public WaterTest::CWaterTestGrids {
protected:
    // Builds region (0, 0).
    const ED::CWaterRegionGeometry& Build() {
        m_Geometry.Build();
        return m_Geometry;
    }
    ED::CWaterRegionGeometry m_Geometry{0, 0, &Grids};
};

TEST_F(WaterRegionGeometryTest, WaterBelowTheTerrainHasWaterButNoPatches) {
    SetWater(2, 3, 1, 900);  // the land is at 1000
    const auto& g = Build();
    EXPECT_TRUE(g.HasWater());
    EXPECT_FALSE(g.HasVisibleWater());
    EXPECT_TRUE(g.GetPatches().empty());
    EXPECT_TRUE(g.GetVertices().empty());
    EXPECT_EQ(g.GetCellFlags(2, 3), ED::kWaterCellHasWater);
}

TEST_F(WaterRegionGeometryTest, OnePatchPerTypeAndLevelWithOneCellEach) {
    // Same type at two levels, two types at one level, and a second cell of
    // the first pair: three patches, one cell apart from the first.
    SetHeights(0, 0, 32, 32, 0);
    SetWater(0, 0, 1, 500);
    SetWater(1, 0, 1, 500);
    SetWater(2, 0, 1, 700);
    SetWater(3, 1, 2, 700);
    const auto& g = Build();
    ASSERT_TRUE(g.HasVisibleWater());
    const auto& patches = g.GetPatches();
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_EQ(patches[0].Type, 1u);
    EXPECT_EQ(patches[0].Level, 500);
    EXPECT_EQ(patches[0].Cells, (std::vector<uint32_t>{0u, 1u}));
    EXPECT_EQ(patches[1].Level, 700);
    EXPECT_EQ(patches[1].Type, 1u);
    EXPECT_EQ(patches[2].Type, 2u);
    EXPECT_EQ(patches[2].Level, 700);
    EXPECT_EQ(patches[2].FirstRow, 1);
    EXPECT_EQ(patches[2].Cells, (std::vector<uint32_t>{3u | (1u << 12)}));
    EXPECT_EQ(g.GetVisibleCellCount(), 4u);
    EXPECT_EQ(g.GetVertices().size(), 4u * 25u);
    EXPECT_EQ(g.GetIndices().size(), 4u * 96u);
    EXPECT_EQ(patches[0].Range.VertexCount, 50u);
    EXPECT_EQ(patches[1].Range.FirstVertex, 50u);
    EXPECT_EQ(g.GetWholeRange().VertexCount, 100u);
    // Every vertex of a patch lies at its level, on its cells' corners.
    const ED::SWaterVertex& corner = g.GetVertices()[50 + 24];
    EXPECT_FLOAT_EQ(corner.Z, 700.0f);
    EXPECT_FLOAT_EQ(corner.X, 1200.0f);
    EXPECT_FLOAT_EQ(corner.Y, 400.0f);
    EXPECT_FLOAT_EQ(corner.U, 0.75f);
    EXPECT_FLOAT_EQ(corner.V, 0.25f);
}

TEST_F(WaterRegionGeometryTest, DepthByteClampsToAByte) {
    struct Case {
        int32_t level, height;
        uint32_t byte;
    };
    for (const Case& c : {Case{2000, 1490, 255}, Case{2000, 1000, 255}, Case{2000, 1491, 254}, Case{2000, 1998, 1},
                          Case{2000, 2000, 0}, Case{2000, 2600, 0}}) {
        EXPECT_EQ(ED::CWaterRegionGeometry::DepthByte(c.level, c.height), c.byte) << c.level << " over " << c.height;
    }
    // The byte lands in the vertex colour's top byte.
    SetHeights(4, 4, 8, 8, 0);
    SetWater(1, 1, 2, 800);
    const auto& g = Build();
    ASSERT_EQ(g.GetVertices().size(), 25u);
    EXPECT_EQ(g.GetVertices()[0].Color >> 24, 255u);
}

TEST_F(WaterRegionGeometryTest, IceBytesFollowTheFreezingNeighbours) {
    // A lake surrounded by lake freezes everywhere; next to a river its
    // corners towards the river thaw.
    SetHeights(0, 0, 32, 32, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) SetWater(x, y, 1, 500);
    const auto& frozen = Build();
    const auto cellOf = [&](const ED::CWaterRegionGeometry& g, uint32_t packed) -> const ED::SWaterVertex* {
        for (const ED::SWaterPatch& p : g.GetPatches())
            for (size_t i = 0; i < p.Cells.size(); ++i)
                if (p.Cells[i] == packed) return &g.GetVertices()[p.Range.FirstVertex + 25 * i];
        return nullptr;
    };
    const ED::SWaterVertex* middle = cellOf(frozen, 1u | (1u << 12));
    ASSERT_NE(middle, nullptr);
    for (int k = 0; k < 25; ++k) EXPECT_EQ(middle[k].Color & 0xFFu, 255u) << k;
    SetWater(2, 2, 2, 500);
    const auto& thawed = Build();
    middle = cellOf(thawed, 1u | (1u << 12));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle[0].Color & 0xFFu, 255u);   // -x -y: all lake
    EXPECT_EQ(middle[24].Color & 0xFFu, 0u);    // +x +y: the river
    EXPECT_EQ(middle[12].Color & 0xFFu, 191u);  // the middle: 3/4
}

TEST_F(WaterRegionGeometryTest, UnknownWaterTypesAreNoWater) {
    // Types 4 and 63 are beyond the table of four records.
    SetHeights(0, 0, 32, 32, 0);
    SetWater(0, 0, 4, 500);
    SetWater(1, 0, 63, 500);
    const auto& g = Build();
    EXPECT_FALSE(g.HasWater());
    EXPECT_TRUE(g.GetPatches().empty());
    EXPECT_EQ(Grids.TypeProps(63), nullptr);
}

TEST_F(WaterRegionGeometryTest, PatchCircleCoversItsCells) {
    SetHeights(0, 0, 32, 32, 0);
    SetWater(0, 0, 1, 500);
    SetWater(1, 0, 1, 500);
    const auto& p = Build().GetPatches().at(0);
    EXPECT_FLOAT_EQ(p.CenterX, 400.0f);
    EXPECT_FLOAT_EQ(p.CenterY, 200.0f);
    EXPECT_NEAR(p.Radius, std::hypot(400.0f, 200.0f), 0.01f);
}

TEST_F(WaterRegionGeometryTest, RegionWithoutResourcesAnswersFromItsPatches) {
    SetHeights(0, 0, 32, 32, 0);
    SetWater(0, 0, 1, 500);
    SetWater(0, 1, 2, 600);
    ED::CWaterRegion region(0, 0, &Grids, nullptr, nullptr, nullptr);
    std::vector<float> levels;
    region.CollectLevels(levels);
    EXPECT_EQ(levels, (std::vector<float>{500.0f, 600.0f}));
    std::vector<float> freezing;
    region.CollectFreezingLevels(freezing);
    EXPECT_EQ(freezing, (std::vector<float>{500.0f}));
    std::set<uint32_t> types;
    region.CollectTypesAtLevel(600.0f, types);
    EXPECT_EQ(types, (std::set<uint32_t>{2u}));
    float x = 0, y = 0, r = 0;
    EXPECT_TRUE(region.GetPatchBounds(500.0f, x, y, r));
    EXPECT_GT(r, 0.0f);
    EXPECT_FALSE(region.GetPatchBounds(550.0f, x, y, r));
    // Nothing is drawn without a mesh buffer, and nothing breaks.
    region.RenderLevel(500.0f, 1);
    region.RenderFrozen(-1.0f);
    region.RenderAll();
    EXPECT_EQ(region.GetRebuildCount(), 1u);
    region.Invalidate();
    levels.clear();
    region.CollectLevels(levels);
    EXPECT_EQ(region.GetRebuildCount(), 2u);
}

}  // namespace
