/*
 * Checks how the ground under an embedded model is sampled into a grid of heights and flags. The
 * fixture supplies a small terrain, a model source that embeds type 7 alone and an outline table
 * that returns a polygon chosen by the test. One test compares the whole grid node by node, the
 * other the result for a type that is not embedded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EDisplay/Services/Landscape/EmbeddedGround.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

namespace {

class CModels : public ED::IEmbeddedModelRecords {
public:
    bool IsEmbedded(uint32_t type) const override { return type == 7; }
    ED::CModelOutline* GetOutline(uint32_t type) const override { return type == 7 ? &m_Outline : nullptr; }
    // Mutable because the const GetOutline hands out a non-const pointer to it.
    mutable ED::CModelOutline m_Outline;
};

// Hands over a fixed footprint polygon (map coordinates) at the first square.
class CPolygonCases : public ED::IOutlineCaseTable {
public:
    // The callback captures this, so the object has to stay where it was built while its case is
    // in use.
    explicit CPolygonCases(std::vector<std::pair<float, float>> corners) : m_Corners(std::move(corners)) {
        m_Case.Outside = [this](ED::SOutlineHandlerArgs& a) {
            // Later squares find the points already there and add nothing, so the polygon appears
            // once. Subtracting the origin makes map coordinates relative to the square being
            // handled.
            if (a.Points->empty()) {
                for (auto [x, y] : m_Corners) a.Points->push_back({x - a.OriginX, y - a.OriginY, 0, 0, 0, 1, 0});
            }
            return true;
        };
    }
    const ED::SOutlineCase* Find(const ED::SSidePair&, uint8_t, uint8_t) const override { return &m_Case; }

private:
    std::vector<std::pair<float, float>> m_Corners;
    ED::SOutlineCase m_Case;
};

class EmbeddedGroundTest : public ::testing::Test {
protected:
    EmbeddedGroundTest() : m_HiRes(21, 21), m_LowRes(6, 6) {
        // Columns weigh 10 and rows 1, so swapped axes show up: node (8, 9) holds 99 and node (9,
        // 8) holds 108. The loops include the border at -1 and 21.
        for (int32_t y = -1; y <= 21; ++y)
            for (int32_t x = -1; x <= 21; ++x) m_HiRes.SetHeight(x, y, static_cast<uint16_t>(10 * x + y + 10));
        m_Terrain.Landscape = &m_Landscape;
        m_Terrain.LowRes = &m_LowRes;
        ED::CModelOutline& outline = m_Models.m_Outline;
        for (auto [x, y] : std::vector<std::pair<float, float>>{{-120, -120}, {120, -120}, {120, 120}, {-120, 120}})
            outline.Points.push_back({x, y, 5, 0, 0, 1, 0});
        outline.Bounds.inf = {-150, -150, 0};
        outline.Bounds.sup = {150, 150, 40};
    }

    EGL::CTerrainHiRes m_HiRes;
    EGL::CTerrainLowRes m_LowRes;
    // Declared after the two terrains whose addresses it takes, so that they exist when it is
    // built.
    ED::CLandscape m_Landscape{nullptr, &m_HiRes, &m_LowRes};
    ED::SOutlineTerrain m_Terrain;
    CModels m_Models;
};

TEST_F(EmbeddedGroundTest, CellsCarryHeightsInsideFlagsAndCorners) {
    EXPECT_TRUE(ED::IsEmbeddedEntityType(m_Models, 7));
    EXPECT_FALSE(ED::IsEmbeddedEntityType(m_Models, 8));
    // The left edge is slanted: its first corner's x (880.5) stands for it,
    // so the centre (950, 950) counts as inside although the edge passes
    // right of it there.  The corner (1120.5, 2000.5) lies beyond the
    // sampled rows and changes no cell.
    CPolygonCases cases({{980.5f, 880.5f}, {1120.5f, 880.5f}, {1120.5f, 2000.5f}, {1120.5f, 1120.5f}, {880.5f, 1120.5f}});
    int32_t column = -1, row = -1;
    ED::EmbeddedGroundGrid grid;
    ASSERT_TRUE(ED::SampleEmbeddedGround(m_Models, m_Terrain, cases, 1000.0f, 1000.0f, 0.0f, 7, column, row, grid));
    // The bounds reach from 850 to 1150 on both axes, squares 8.5 to 11.5 at 100 units each; nodes
    // 8 to 12 enclose them, five each way.
    EXPECT_EQ(column, 8);
    EXPECT_EQ(row, 8);
    ASSERT_EQ(grid.size(), 5u);
    const std::vector<std::vector<uint8_t>> flags = {
        {0, 2, 0, 2, 0},
        {0, 1, 1, 0, 0},
        {0, 1, 1, 0, 0},
        {2, 0, 0, 2, 0},
        {0, 0, 0, 0, 0},
    };
    // The 5 is the z given to the outline's points in the fixture, added to the ground height at
    // the model's position. Nodes with flag 2 are expected to hold this height, the others the
    // plain terrain height.
    const float cornerHeight = 5.0f + m_Landscape.GetHeight(1000.0f, 1000.0f);
    for (size_t r = 0; r < 5; ++r) {
        ASSERT_EQ(grid[r].size(), 5u);
        for (size_t c = 0; c < 5; ++c) {
            EXPECT_EQ(grid[r][c].Flags, flags[r][c]) << r << "," << c;
            const uint16_t ground = static_cast<uint16_t>(10 * (c + 8) + (r + 8) + 10);
            EXPECT_EQ(grid[r][c].Height, (flags[r][c] & 2) != 0 ? static_cast<uint16_t>(cornerHeight) : ground);
        }
    }
}

TEST_F(EmbeddedGroundTest, TypesThatAreNotEmbeddedSampleNothing) {
    CPolygonCases cases({});
    int32_t column = 0, row = 0;
    // Starts with three rows, so the empty grid at the end proves that the call cleared it.
    ED::EmbeddedGroundGrid grid(3);
    EXPECT_FALSE(ED::SampleEmbeddedGround(m_Models, m_Terrain, cases, 1000.0f, 1000.0f, 0.0f, 8, column, row, grid));
    EXPECT_TRUE(grid.empty());
}

}  // namespace
