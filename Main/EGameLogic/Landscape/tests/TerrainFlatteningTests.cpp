/*
 * Checks how a record flattens the ground under a building: it covers the nodes around the
 * building, collects the heights they may take and bends them to meet a level platform. The full
 * order of calls is Init, GatherFlattening, CheckFeasibility, ChooseBuildingHeight,
 * SetPlatformHeight, Propagate and ApplyFlattening; the steps before the last work on the record,
 * and the last one writes the hi-res grid. The tests of a fixture go through one record, so after
 * the ground changes they initialise and gather it again. Local node numbers count from the base
 * node: with base (22, 22), local (8, 8) is hi-res (30, 30).
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "EGameLogic/Landscape/TerrainFlattening.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"

namespace {

using EGL::C2DVector;
using EGL::CTerrainFlattening;

// A 64 x 64 map at height 2000 with "MaxSmoothHeight" 100 and
// "SmoothBorder" 3; the building (areas (-200, -200)-(200, 200)) stands at
// (3000, 3000): its record is 16 x 16 nodes from hi-res node (22, 22), the
// platform nodes 27 .. 33.
class CTerrainFlatteningTest : public EGLTest::CLandscapeTest {
protected:
    // The values go into the host first, so that anything the base SetUp reads from it already
    // finds them.
    void SetUp() override {
        m_Host.SetLogicValues({{"MaxSmoothHeight", "100"}, {"SmoothBorder", "3"}, {"BuildingHeightChoiceRange", "0"}});
        CLandscapeTest::SetUp();
    }
    // Uses a square area of twice the half width around the position, unrotated, and passes on
    // whether Init accepted it. With the default half of 200 the area is 400 x 400.
    bool InitAt(const C2DVector& position, float half = 200.0f) {
        return m_Record.Init(position, C2DVector(-half, -half), C2DVector(half, half), 0.0f,
                             m_Landscape->GetLogicPropertiesOrDefaults());
    }
    // Adds the flag to those the node already has. Clearing one takes a direct SetFlags call, as
    // the fixed-node test does.
    void SetFlag(int32_t x, int32_t y, uint8_t flag) { HiRes().SetFlags(x, y, HiRes().GetFlags(x, y) | flag); }
    int32_t Height(int32_t x, int32_t y) { return HiRes().GetHeight(x, y); }

    CTerrainFlattening m_Record;
};

// The second range is cut into the first in place. Ranges that only touch still overlap: 10 .. 20
// with 20 .. 30 leaves 20 .. 20. Where they are disjoint the call answers false and the first
// range keeps its old ends, so a caller must look at the result and not at the range.
TEST(CTerrainFlatteningRange, IntersectionOfPackedRanges) {
    using F = CTerrainFlattening;
    struct Case {
        uint32_t a, b, c, d;
        bool overlap;
        uint32_t lo, hi;
    };
    for (const Case& k : {Case{0, 0xFFFF, 10, 20, true, 10, 20}, Case{10, 20, 15, 30, true, 15, 20},
                          Case{10, 20, 20, 30, true, 20, 20}, Case{10, 20, 21, 30, false, 10, 20},
                          Case{10, 20, 0, 9, false, 10, 20}}) {
        uint32_t range = F::MakeRange(k.a, k.b);
        EXPECT_EQ(F::IntersectRange(range, F::MakeRange(k.c, k.d)), k.overlap) << k.a << "," << k.b << " " << k.c;
        EXPECT_EQ(F::RangeMin(range), k.lo);
        EXPECT_EQ(F::RangeMax(range), k.hi);
    }
    // The widest range spans every 16-bit height, so intersecting with it cuts nothing away.
    EXPECT_EQ(F::MakeRange(0, 0xFFFF), F::kFullRange);
}

TEST_F(CTerrainFlatteningTest, GridGeometryAroundTheBuilding) {
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    // 16 nodes from base 22 end at hi-res node 37. The offset of 8 leads from the base to the
    // building's own node: 22 + 8 = 30, which is 3000 / 100.
    EXPECT_EQ(m_Record.GetWidth(), 16);
    EXPECT_EQ(m_Record.GetHeight(), 16);
    EXPECT_EQ(m_Record.GetOffsetX(), 8);
    EXPECT_EQ(m_Record.GetBaseNode(), EGL::CGridPosition(22, 22));
    // Platform in the middle, smoothing area free, the outer ring fixed.
    EXPECT_TRUE(m_Record.GetNodeFlags(8, 8) & CTerrainFlattening::NodePlatform);
    EXPECT_FALSE(m_Record.GetNodeFlags(8, 8) & CTerrainFlattening::NodeFixed);
    // Local (3, 8) is hi-res (25, 30), two nodes short of the platform's first column 27.
    EXPECT_FALSE(m_Record.GetNodeFlags(3, 8) & CTerrainFlattening::NodePlatform);
    // Compared as a whole and not by mask: the corner must carry the fixed flag and no other.
    EXPECT_EQ(m_Record.GetNodeFlags(0, 0), CTerrainFlattening::NodeFixed);
    // Orientation is normalised.
    ASSERT_TRUE(m_Record.Init(C2DVector(3000, 3000), C2DVector(-200, -200), C2DVector(200, 200), -1.0f,
                              m_Landscape->GetLogicPropertiesOrDefaults()));
    // -1 plus a full turn is about 5.28, which lies in the half-open range from 0 to 2 pi.
    EXPECT_GE(m_Record.GetOrientation(), 0.0f);
    EXPECT_LT(m_Record.GetOrientation(), 6.2832f);
}

// Runs the whole chain where the chosen height equals the ground. No node may be flagged as
// changed, and applying the record must then leave no region marked, since a mark would report a
// change that did not happen.
TEST_F(CTerrainFlatteningTest, FlatGroundWritesNothing) {
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    ASSERT_TRUE(m_Record.CheckFeasibility());
    const int32_t height = m_Landscape->ChooseBuildingHeight(C2DVector(3000, 3000), m_Record);
    EXPECT_EQ(height, 2000);
    ASSERT_TRUE(m_Record.SetPlatformHeight(height, false));
    ASSERT_TRUE(m_Record.Propagate());
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) EXPECT_FALSE(m_Record.GetNodeFlags(x, y) & CTerrainFlattening::NodeChanged);
    }
    // Cleared here so that a mark found below can only come from ApplyFlattening.
    HiRes().GetChangeFlags().Clear();
    m_Landscape->ApplyFlattening(m_Record);
    EXPECT_FALSE(HiRes().GetChangeFlags().IsAnyChanged());
}

TEST_F(CTerrainFlatteningTest, WaterNextToThePlatformFailsTheGather) {
    // Square 34 lies just past the last platform column 33, which is local column 33 - 22 = 11.
    // Water reaches the nodes beside its square, so it fixes a platform node and the gather fails.
    Paint(34, 30, {"~"});
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    EXPECT_FALSE(m_Landscape->GatherFlattening(m_Record, false));
    EXPECT_TRUE(m_Record.GetNodeFlags(11, 8) & CTerrainFlattening::NodeFixedByWater);
    // Water beside the smoothing area only fixes those nodes.
    Paint(34, 30, {"."});
    // Two squares further out the water reaches node 35, local column 13, which is in the
    // smoothing area. The node is still fixed, but the gather goes through.
    Paint(36, 30, {"~"});
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    EXPECT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    EXPECT_TRUE(m_Record.GetNodeFlags(13, 8) & CTerrainFlattening::NodeFixedByWater);
}

TEST_F(CTerrainFlatteningTest, ARaisedPlatformStepsDownByTheSmoothHeight) {
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    ASSERT_TRUE(m_Record.CheckFeasibility());
    // 300 above the ground with at most 100 per node, so the slope needs three steps: going left
    // from node 27 at 2300, nodes 26, 25 and 24 can be no lower than 2200, 2100 and 2000.
    ASSERT_TRUE(m_Record.SetPlatformHeight(2300, false));
    ASSERT_TRUE(m_Record.Propagate());
    m_Landscape->ApplyFlattening(m_Record);
    // The cell runs of the area cover nodes 27 .. 34 across, 27 .. 33 down.
    for (int32_t y = 27; y <= 33; ++y) {
        for (int32_t x = 27; x <= 34; ++x) EXPECT_EQ(Height(x, y), 2300) << x << "," << y;
    }
    int32_t raised = 0;
    for (int32_t y = 20; y < 40; ++y) {
        for (int32_t x = 20; x < 40; ++x) {
            // Between nodes that both lie off the record's border ring (the
            // border nodes keep their heights and bound nothing).
            const bool inner = x >= 22 && y >= 22 && x <= 36 && y <= 36;
            // The pair 36 and 37 is left out because 37 is on the border ring. On the right the
            // platform height reaches node 34, so 35 and 36 can be no lower than 2200 and 2100.
            if (inner && x + 1 <= 36) EXPECT_LE(std::abs(Height(x, y) - Height(x + 1, y)), 100) << x << "," << y;
            if (inner && y + 1 <= 36) EXPECT_LE(std::abs(Height(x, y) - Height(x, y + 1)), 100) << x << "," << y;
            const bool outside = x < 24 || y < 24 || x > 36 || y > 36;
            if (outside) EXPECT_EQ(Height(x, y), 2000) << x << "," << y;
            if (!outside && Height(x, y) != 2000) ++raised;
        }
    }
    EXPECT_GT(raised, 49);  // the ground around the platform was bent too
}

TEST_F(CTerrainFlatteningTest, AFixedNodeInThePlatformSetsTheBuildingRange) {
    SetFlag(30, 30, EGL::TerrainNodeFixedHeight);
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    // One fixed node at 2000 narrows the range for the whole building to that single height.
    EXPECT_EQ(m_Record.GetBuildingRange(), CTerrainFlattening::MakeRange(2000, 2000));
    // Without force, a height outside the range is refused and the platform nodes stay untouched.
    // With force, the height is taken and the range itself moves to 2100 .. 2100.
    EXPECT_FALSE(m_Record.SetPlatformHeight(2100, false));
    EXPECT_FALSE(m_Record.GetNodeFlags(8, 8) & CTerrainFlattening::NodeChanged);
    EXPECT_TRUE(m_Record.SetPlatformHeight(2100, true));
    EXPECT_EQ(m_Record.GetBuildingRange(), CTerrainFlattening::MakeRange(2100, 2100));
    // A locked node (another building's ground) fixes it the same way.
    HiRes().SetFlags(30, 30, 0);
    SetFlag(31, 30, EGL::TerrainNodeHeightLocked);
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    EXPECT_TRUE(m_Record.GetNodeFlags(9, 8) & CTerrainFlattening::NodeFixedByLock);
    // Back at 2000 after the forced 2100: that height was never applied to the grid, and the new
    // Init and gather read the ground again.
    EXPECT_EQ(m_Record.GetBuildingRange(), CTerrainFlattening::MakeRange(2000, 2000));
}

TEST_F(CTerrainFlatteningTest, NodesOutsideTheMapAreMarkedAndNeverWritten) {
    // The hi-res grid holds nodes -1 .. 64: hi-res node (-2, -2) is a
    // platform node outside it.
    ASSERT_TRUE(InitAt(C2DVector(100, 100)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    // The building is at node 1, so the base is 1 - 8 = -7 and the platform's local nodes 5 .. 11
    // are hi-res -2 .. 4. Local (6, 6) is hi-res (-1, -1), the first node that the grid holds.
    EXPECT_EQ(m_Record.GetBaseNode(), EGL::CGridPosition(-7, -7));
    EXPECT_EQ(m_Record.GetNodeFlags(0, 0) & 0x3F, 0x3F);
    EXPECT_EQ(m_Record.GetNodeFlags(5, 5), 0xBF);
    EXPECT_EQ(m_Record.GetNodeFlags(6, 6) & CTerrainFlattening::NodeOutside, 0);
    EXPECT_FALSE(m_Record.CheckFeasibility());
    HiRes().GetChangeFlags().Clear();
    // The forced set is accepted even though the feasibility check has just said no. Applying it
    // writes the platform nodes inside the grid, among them the border node (-1, -1).
    ASSERT_TRUE(m_Record.SetPlatformHeight(2200, true));
    m_Landscape->ApplyFlattening(m_Record);
    EXPECT_EQ(Height(0, 0), 2200);
    EXPECT_EQ(Height(-1, -1), 2200);
    EXPECT_EQ(HiRes().GetTotalSizeX(), 66);  // the grid was not grown or overrun
}

TEST_F(CTerrainFlatteningTest, RecordsBeyondTheArraysAreRefused) {
    // 8000 x 8000 plus the border gives 88 x 88 nodes.
    EXPECT_FALSE(InitAt(C2DVector(3000, 3000), 4000.0f));
    // A refused Init leaves the record invalid, and each later step then answers false, even the
    // forced height.
    EXPECT_FALSE(m_Record.IsValid());
    EXPECT_FALSE(m_Landscape->GatherFlattening(m_Record, false));
    EXPECT_FALSE(m_Record.CheckFeasibility());
    EXPECT_FALSE(m_Record.SetPlatformHeight(2000, true));
    // 70 x 70 is the largest: areas of 5800 (+ 600 + 2 x 300 + 400).
    EXPECT_TRUE(InitAt(C2DVector(3000, 3000), 2900.0f));
    // 4900 is 70 x 70. Adding 50 to the half width, 100 to the whole area, is already too much.
    EXPECT_EQ(m_Record.GetWidth() * m_Record.GetHeight(), 4900);
    EXPECT_FALSE(InitAt(C2DVector(3000, 3000), 2950.0f));
}

TEST_F(CTerrainFlatteningTest, TheChosenHeightStaysInTheBuildingRange) {
    // The loop goes one past the last node, 64; the setter ignores positions outside the grid. The
    // border nodes at -1 keep their old height, which is far from the nodes used here.
    for (int32_t y = 0; y < 66; ++y) {
        for (int32_t x = 0; x < 66; ++x) HiRes().SetHeight(x, y, static_cast<uint16_t>(2000 + 50 * x));
    }
    // Free ramp: the middle of the platform's heights (nodes 27 .. 34).
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    // Node 27 is at 2000 + 50 x 27 = 3350 and node 34 at 2000 + 50 x 34 = 3700. The middle is
    // (3350 + 3700) / 2 = 3525.
    EXPECT_EQ(m_Record.GetAreaRange(), CTerrainFlattening::MakeRange(3350, 3700));
    EXPECT_EQ(m_Landscape->ChooseBuildingHeight(C2DVector(3000, 3000), m_Record), 3525);
    // A locked node at the low end: both middles lie above it.
    SetFlag(27, 30, EGL::TerrainNodeHeightLocked);
    ASSERT_TRUE(InitAt(C2DVector(3000, 3000)));
    ASSERT_TRUE(m_Landscape->GatherFlattening(m_Record, false));
    EXPECT_EQ(m_Record.GetBuildingRange(), CTerrainFlattening::MakeRange(3350, 3350));
    // The middle, 3525, is above the only height the locked node allows, so the choice is pulled
    // down to 3350.
    EXPECT_EQ(m_Landscape->ChooseBuildingHeight(C2DVector(3000, 3000), m_Record), 3350);
}

}  // namespace

// The placement check skips the feasibility pass on level dry ground: the
// shortcut must be taken only where the pass would answer true.
TEST_F(CTerrainFlatteningTest, TheLevelGroundShortcutAnswersAsThePass) {
    // The expected answers come from three places: quick from IsDryLevelGround before the gather,
    // level from IsLevelAndDry after it, and feasible from the full pass. In the table quick
    // implies level and level implies feasible, but not the other way round: one raised node is
    // not level and still feasible.
    struct Case {
        const char* name;
        std::function<void()> shape;
        C2DVector position;
        bool level;
        bool feasible;
        // The check's look at the nodes before any record is filled: it may
        // say no where the record finds level dry ground, never yes where
        // it does not.
        bool quick;
    };
    const C2DVector at(3000, 3000);
    // The record's nodes end at 37, so a water square at 38 touches the outermost ones and turns
    // the quick look to no, while one at 39 does not. Water exactly at the ground's 2000 counts as
    // dry; at 2001 over the corner node it no longer does.
    const std::vector<Case> cases = {
        {"level", [] {}, at, true, true, true},
        {"level, with water squares beside it and a locked platform node",
         [&] {
             Paint(36, 30, {"~"});
             SetFlag(30, 30, EGL::TerrainNodeHeightLocked);
         },
         at, true, true, false},
        {"level, with a locked platform node", [&] { SetFlag(30, 30, EGL::TerrainNodeHeightLocked); }, at, true,
         true, true},
        {"a water square beside the outermost nodes", [&] { Paint(38, 30, {"~"}); }, at, true, true, false},
        {"a water square one further out", [&] { Paint(39, 30, {"~"}); }, at, true, true, true},
        {"water standing at the platform's height",
         [&] { LowRes().SetWaterHeight(EGL::CTerrainCursorLowRes::FromHiRes(37, 37), 2000); }, at, true, true, true},
        {"one node a unit higher", [&] { HiRes().SetHeight(25, 25, 2001); }, at, false, true, false},
        {"the corner node a unit higher", [&] { HiRes().SetHeight(37, 37, 2001); }, at, false, true, false},
        {"water standing above the platform",
         [&] { LowRes().SetWaterHeight(EGL::CTerrainCursorLowRes::FromHiRes(30, 30), 5000); }, at, false, false,
         false},
        {"water standing above the corner node",
         [&] { LowRes().SetWaterHeight(EGL::CTerrainCursorLowRes::FromHiRes(37, 37), 2001); }, at, false, true,
         false},
        {"nodes outside the map", [] {}, C2DVector(100, 100), false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MakeLandscape(64);
        // The shape must come after MakeLandscape, because it changes the landscape that is
        // current when it runs.
        k.shape();
        ASSERT_TRUE(InitAt(k.position));
        EXPECT_EQ(m_Record.IsDryLevelGround(*m_Landscape), k.quick);
        const bool gathered = m_Landscape->GatherFlattening(m_Record, false);
        EXPECT_EQ(m_Record.IsLevelAndDry(), k.level);
        // A quick yes stands in for the later steps, so the gather may not fail after it.
        if (k.quick) EXPECT_TRUE(gathered);
        EXPECT_EQ(m_Record.CheckFeasibility(), k.feasible);
        // The grid alone gives the same look.
        CTerrainFlattening grid;
        // This second record gets only its grid and is never gathered, which shows that the quick
        // look needs nothing but the node positions and the landscape.
        ASSERT_TRUE(grid.InitGrid(k.position, C2DVector(-200, -200), C2DVector(200, 200), 0.0f,
                                  m_Landscape->GetLogicPropertiesOrDefaults()));
        EXPECT_EQ(grid.IsDryLevelGround(*m_Landscape), k.quick);
    }
}
