/*
 * Checks the rules that decide whether a building may stand at a position: height differences,
 * overlap with other areas, flattening, map edge and water, together with the helpers for snapping
 * and road direction. The placement checks answer 0 when nothing is in the way and otherwise a
 * code that depends on the check: 3 or 9 for heights, 9 for flattening, 1 for edge or water. Some
 * tests use plain values alone. Those with the fixture change nodes or squares of a map and ask
 * again, so later expectations include the earlier changes.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "EGameLogic/Landscape/BuildingPlacement.h"

namespace {

using EGL::C2DVector;
using EGL::SPlacedArea;

// With a city level, both heights must lie within half the delta of it: for level 100 and delta 10
// that is 95 to 105, so 94 and 106 give 3. Without a level, the heights may differ by the whole
// delta, so 0 to 10 passes and 0 to 11 fails.
TEST(CBuildingPlacement, CityLevelHeights) {
    // Player 1 builds at city level 100 (the first entry); player 2 has none.
    const std::vector<int32_t> levels = {100, -1};
    struct Case {
        int32_t player, lowest, highest, expected;
    };
    // Players 9, 0 and -3 have no entry in the list and are treated like player 2, whose entry is
    // -1.
    for (const Case& c : {Case{1, 95, 105, 0}, Case{1, 100, 100, 0}, Case{1, 94, 100, 3}, Case{1, 100, 106, 3},
                          Case{2, 0, 10, 0}, Case{2, 0, 11, 3}, Case{9, 0, 11, 3}, Case{9, 500, 510, 0},
                          Case{0, 500, 510, 0}, Case{-3, 0, 11, 3}}) {
        EXPECT_EQ(EGL::CheckCityLevel(levels, c.player, c.lowest, c.highest, 10), c.expected)
            << c.player << " " << c.lowest << ".." << c.highest;
    }
    EXPECT_EQ(EGL::GetCityLevel(levels, 1), 100);
    EXPECT_EQ(EGL::GetCityLevel(levels, 2), -1);
    EXPECT_EQ(EGL::GetCityLevel(levels, 3), -1);  // beyond the list
    // Player n reads entry n - 1, so player 8 still finds the last of eight entries.
    EXPECT_EQ(EGL::GetCityLevel(std::vector<int32_t>(8, 7), 8), 7);
    EXPECT_EQ(EGL::GetCityLevel({}, 1), -1);
}

// Corners inside the other area are not enough to find every overlap, so the cases include shapes
// that cross or touch with a tip alone.
TEST(CBuildingPlacement, OverlapOfPlacedAreas) {
    const float quarter = std::numbers::pi_v<float> / 4.0f;
    const SPlacedArea square{C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1000, 1000), 0.0f};
    struct Case {
        const char* name;
        SPlacedArea other;
        bool overlap;
    };
    // The fixed square spans 900 to 1100. A diamond of half side 100 reaches 141.4 from its
    // centre: at 1230 its tip is at 1088.6 and pokes in, at 1250 it is at 1108.6 and stays clear.
    const Case cases[] = {
        {"apart", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1250, 1000), 0.0f}, false},
        {"first corner inside", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1150, 1150), 0.0f}, true},
        {"contains this one", {C2DVector(-500, -500), C2DVector(500, 500), C2DVector(1000, 1000), 0.0f}, true},
        // A cross: neither holds a corner of the other.
        {"crossing bar", {C2DVector(-20, -400), C2DVector(20, 400), C2DVector(1000, 1000), 0.0f}, true},
        // A diamond whose tip (not its first corner) pokes in.
        {"diamond tip", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1230, 1000), quarter}, true},
        {"diamond clear", {C2DVector(-100, -100), C2DVector(100, 100), C2DVector(1250, 1000), quarter}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EGL::DoPlacedAreasOverlap(square, c.other), c.overlap) << c.name;
        // The answer must not depend on which area comes first.
        EXPECT_EQ(EGL::DoPlacedAreasOverlap(c.other, square), c.overlap) << c.name << " (swapped)";
    }
    // This area turned: a bar along y crosses a bar along x turned by 90 degrees only when placed over it.
    const SPlacedArea bar{C2DVector(-400, -20), C2DVector(400, 20), C2DVector(0, 0), 2.0f * quarter};
    EXPECT_TRUE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-400, -20), C2DVector(400, 20), C2DVector(0, 0), 0.0f}));
    // Turned by 90 degrees, the bar covers x -20 to 20 and y -400 to 400. It misses the box at x =
    // 100 and hits the one at y = 300, while an unturned bar would give the opposite answers.
    EXPECT_FALSE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-20, -20), C2DVector(20, 20), C2DVector(100, 0), 0.0f}));
    EXPECT_TRUE(EGL::DoPlacedAreasOverlap(bar, {C2DVector(-20, -20), C2DVector(20, 20), C2DVector(0, 300), 0.0f}));
}

}  // namespace

#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"

namespace {

// A 64 x 64 map at height 2000, city terrain delta 10, outer rim delta 300;
// the building's bounds (-200, -200)-(200, 200) at (3000, 3000).
class CPlacementHeightTest : public EGLTest::CLandscapeTest {
protected:
    void SetUp() override {
        // The values go to the host before the base SetUp, so they are in place while the
        // landscape is built.
        m_Host.SetLogicValues({{"MaxDeltaForCityTerrain", "10"}, {"MaxDeltaForOuterRimTerrain", "300"},
                               {"MaxSmoothHeight", "100"}, {"SmoothBorder", "3"}});
        CLandscapeTest::SetUp();
    }
    int32_t Height(EGL::SHeightRule rule, int32_t player = 1) {
        return EGL::CheckTerrainHeight(*m_Landscape, rule, m_Levels, player, m_At, C2DVector(-200, -200),
                                       C2DVector(200, 200), 0.0f);
    }
    int32_t Flattening() {
        return EGL::CheckFlattening(*m_Landscape, m_At, C2DVector(-200, -200), C2DVector(200, 200), 0.0f, false);
    }

    // Player 1 has no city level and player 2 builds at 2000, the height of the flat map.
    std::vector<int32_t> m_Levels = {-1, 2000};
    const C2DVector m_At{3000, 3000};
};

// The default rule follows the city checks, where a known level halves the allowed delta. The
// first flag accepts every bump tried here. The second allows 300 instead of 10 and answers 9
// beyond that.
TEST_F(CPlacementHeightTest, TerrainHeightByTypeAndCityLevel) {
    const EGL::SHeightRule city;
    const EGL::SHeightRule wall{true, false};
    const EGL::SHeightRule rim{false, true};
    struct Case {
        int32_t bump, cityAnswer, levelAnswer, rimAnswer;
    };
    // One node of the area raised by the bump; player 1 has no city level,
    // player 2 builds at 2000.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{5, 0, 0, 0}, Case{6, 0, 3, 0}, Case{10, 0, 3, 0},
                          Case{11, 3, 3, 0}, Case{300, 3, 3, 0}, Case{301, 3, 3, 9}}) {
        // The height is set from 2000 each time, so the bumps do not add up from case to case.
        HiRes().SetHeight(30, 30, static_cast<uint16_t>(2000 + c.bump));
        EXPECT_EQ(Height(city, 1), c.cityAnswer) << c.bump;
        EXPECT_EQ(Height(city, 2), c.levelAnswer) << c.bump;
        EXPECT_EQ(Height(rim, 1), c.rimAnswer) << c.bump;
        EXPECT_EQ(Height(wall, 2), 0) << c.bump;
    }
}

TEST_F(CPlacementHeightTest, FlatteningFeasibility) {
    EXPECT_EQ(Flattening(), 0);
    // Two fixed nodes of the platform at different heights.
    HiRes().SetHeight(29, 30, 2500);
    HiRes().SetFlags(29, 30, EGL::TerrainNodeFixedHeight);
    HiRes().SetFlags(31, 30, EGL::TerrainNodeFixedHeight);
    // The fixed nodes stand at 2500 and 2000 and cannot both meet one platform height.
    EXPECT_EQ(Flattening(), 9);
    // Node (29, 30) stays at 2500, but once it is no longer fixed it can be levelled.
    HiRes().SetFlags(29, 30, 0);
    EXPECT_EQ(Flattening(), 0);
    // Water beside the platform.
    Paint(34, 30, {"~"});
    // The building covers squares 28 to 32, so water at 34 prevents flattening without lying under
    // it.
    EXPECT_EQ(Flattening(), 9);
}

}  // namespace

namespace {

TEST(CPlacementGeometry, RotatedBoundsBoxesAndRoadFacing) {
    const float pi = std::numbers::pi_v<float>;
    C2DVector lo;
    C2DVector hi;
    // A quarter turn maps (x, y) to (-y, x): x -100 to 300 becomes the y range, and y -50 to 50
    // the x range.
    EGL::GetRotatedRectBounds(C2DVector(-100, -50), C2DVector(300, 50), pi / 2.0f, lo, hi);
    EXPECT_NEAR(lo.X, -50.0f, 1e-3f);
    EXPECT_NEAR(lo.Y, -100.0f, 1e-3f);
    EXPECT_NEAR(hi.X, 50.0f, 1e-3f);
    EXPECT_NEAR(hi.Y, 300.0f, 1e-3f);
    // The box includes its edges, so its own corner is inside.
    EXPECT_TRUE(EGL::IsPointInBox(C2DVector(300, 50), C2DVector(-100, -50), C2DVector(300, 50)));
    EXPECT_FALSE(EGL::IsPointInBox(C2DVector(300.5f, 0), C2DVector(-100, -50), C2DVector(300, 50)));

    // A road along +x: a point on its line or to its left keeps the
    // direction, one to its right turns it round.
    const C2DVector start(1000, 1000);
    const C2DVector end(2000, 1000);
    EXPECT_NEAR(EGL::GetRoadDirectionFacing(start, end, C2DVector(1500, 1000)), 0.0f, 1e-4f);
    EXPECT_NEAR(EGL::GetRoadDirectionFacing(start, end, C2DVector(1500, 1200)), 0.0f, 1e-4f);
    EXPECT_NEAR(EGL::GetRoadDirectionFacing(start, end, C2DVector(1500, 800)), pi, 1e-4f);
    // Reversed road: the answer stays within [0, 2 pi).
    const float back = EGL::GetRoadDirectionFacing(end, start, C2DVector(1500, 1200));
    // The reversed road points along pi and has the point on its right. Turning it round gives 2
    // pi, which wraps to 0.
    EXPECT_NEAR(back, 0.0f, 1e-4f);
}

TEST_F(CPlacementHeightTest, SquareSnapOffsetsSkipKeptGround) {
    std::vector<C2DVector> offsets;
    EGL::AppendSquareSnapOffsets(*m_Landscape, m_At, offsets);
    EXPECT_TRUE(offsets.empty());
    Paint(20, 25, {"#"});
    auto& grid = m_Landscape->GetPathfindingSystem().GetGrid();
    // Both neighbours carry CellBuildBlocked and give no offsets, whether or not they are blocked
    // as well. That leaves square (20, 25) alone.
    grid.SetCellRaw(21, 25, EPath::CellBlocked | EPath::CellBuildBlocked);
    grid.SetCellRaw(22, 25, EPath::CellBuildBlocked);
    EGL::AppendSquareSnapOffsets(*m_Landscape, m_At, offsets);
    // The four points lie 75 units from (2000, 2500) on both axes, and an offset leads from such a
    // point to the position: (3000, 3000) - (1925, 2425) = (1075, 575). Comparing the lists also
    // fixes their order.
    const std::vector<C2DVector> expected = {m_At - C2DVector(1925, 2425), m_At - C2DVector(1925, 2575),
                                             m_At - C2DVector(2075, 2425), m_At - C2DVector(2075, 2575)};
    EXPECT_EQ(offsets, expected);
}

}  // namespace

namespace {

TEST_F(CPlacementHeightTest, AreasNearTheMapEdgeOrOnWaterAreBlocked) {
    // World 6300 x 6300; the area reaches 200 from its position.
    const C2DVector a(-200, -200);
    const C2DVector b(200, 200);
    struct Case {
        C2DVector at;
        int32_t expected;
    };
    // The area must stay more than 200 from the map's edge. At 401 its side is at 201 and passes,
    // at 400 it is at 200 and fails. At the far end the limit is 6300 - 200 = 6100, so 5899 passes
    // and 5900 fails.
    for (const Case& c : {Case{C2DVector(3000, 3000), 0}, Case{C2DVector(401, 3000), 0}, Case{C2DVector(400, 3000), 1},
                          Case{C2DVector(3000, 5899), 0}, Case{C2DVector(3000, 5900), 1},
                          Case{C2DVector(5899, 5899), 0}, Case{C2DVector(-3000, 3000), 1}}) {
        EXPECT_EQ(EGL::CheckBuildBlockAreaBounds(*m_Landscape, a, b, c.at, 0.0f), c.expected) << c.at.X << "," << c.at.Y;
    }
    // Turned by 45 degrees the area reaches 283 from its position.
    EXPECT_EQ(EGL::CheckBuildBlockAreaBounds(*m_Landscape, a, b, C2DVector(450, 3000), 0.785398f), 1);
    // The turned area starts at 490 - 283 = 207, still beyond the margin of 200, while at 450 it
    // would start at 167.
    EXPECT_EQ(EGL::CheckBuildBlockAreaBounds(*m_Landscape, a, b, C2DVector(490, 3000), 0.785398f), 0);
    // One water square under the area blocks a position that passed before.
    Paint(30, 30, {"~"});
    EXPECT_EQ(EGL::CheckBuildBlockAreaBounds(*m_Landscape, a, b, C2DVector(3000, 3000), 0.0f), 1);
}

}  // namespace
