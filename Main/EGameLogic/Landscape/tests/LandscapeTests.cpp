/*
 * Checks the landscape from construction to queries: sizes, the terrain and water bits derived for
 * the blocking grid, heights, area operations, world tests, rebuilds and placement. The usual path
 * is to set terrain types, flags or heights on the nodes, call Rebuild, and then read the grid
 * words or ask the landscape. Squares are 100 units wide, and a low-res cell covers 4 x 4 of them,
 * so cell (5, 5) stands for squares 20 to 23 on both axes. Rebuilding only adds terrain bits, so a
 * case that must start without them makes a new map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"

namespace {

using namespace EPath;
using EGL::C2DVector;
using EGL::CGridPosition;
using EGL::CLandscape;
using EGL::CTerrainCursorLowRes;
using EGLTest::CLandscapeTest;

TEST_F(CLandscapeTest, ANew64By64Map) {
    const CLandscape& landscape = *m_Landscape;
    // 63 spaces of 100 lie between 64 nodes, so the world is 6300 wide. The total sizes add 2: 64
    // + 2 = 66 and 17 + 2 = 19, where 17 is 64 / 4 + 1.
    EXPECT_EQ(landscape.GetWorldSize(), C2DVector(6300, 6300));
    EXPECT_EQ(landscape.GetTerrainHiRes()->GetTotalSizeX(), 66);
    EXPECT_EQ(landscape.GetTerrainHiRes()->GetNodes(), std::vector<uint16_t>(66 * 66, 2000));
    EXPECT_EQ(landscape.GetTerrainLowRes()->GetSizeX(), 17);
    EXPECT_EQ(landscape.GetTerrainLowRes()->GetTotalSizeX(), 19);
    EXPECT_EQ(landscape.GetTerrainLowRes()->GetNodes(), std::vector<uint32_t>(19 * 19, 0x01770101u));
    // The grid is asked for TotalSizeX (66) and keeps whole blocks of 16:
    // squares 0 .. 63, the map's nodes, with the map's edge as its border.
    EXPECT_EQ(landscape.GetGrid().GetSide(), 64);
    EXPECT_TRUE(IsBlockingCell(Word(0, 10), false));
    EXPECT_TRUE(IsBlockingCell(Word(63, 10), false));
    EXPECT_FALSE(IsBlockingCell(Word(62, 10), false));
    EXPECT_EQ(EGL::GetLandscapeSize().HiResX, 64);
    // The global size gives 64 / 4 = 16 low-res cells, one less than GetSizeX of the low-res grid.
    EXPECT_EQ(EGL::GetLandscapeSize().LowResX, 16);
    EXPECT_EQ(EGL::GetLandscapeSize().LowResY, 16);
    EXPECT_TRUE(EGL::IsCellInsideLandscape(63, 63));
    EXPECT_FALSE(EGL::IsCellInsideLandscape(64, 0));
    EXPECT_EQ(m_Landscape->GetVertexColors()->GetWidth(), 66);
    EXPECT_EQ(m_Landscape->GetWaterFlow()->GetSide(), 64);
    EXPECT_NE(m_Landscape->GetWaterFlowAt(63, 63), nullptr);
    EXPECT_EQ(m_Landscape->GetWaterFlowAt(64, 0), nullptr);
    ASSERT_NE(landscape.GetTiling(1), nullptr);
    // The cast holds because the fixture installs recording tilings. One build is expected from
    // the construction and the Rebuild in SetUp together.
    EXPECT_EQ(static_cast<EPathTest::CRecordingTiling*>(landscape.GetTiling(1))->m_Builds, 1);

    // The size is global state that ends with the landscape; -1 marks that there is none.
    m_Landscape.reset();
    EXPECT_EQ(EGL::GetLandscapeSize().HiResX, -1);
    EXPECT_EQ(EGL::GetLandscapeSize().LowResY, -1);
}

TEST_F(CLandscapeTest, UnsupportedSizesAreRefused) {
    // Refused are zero, more than 1025 nodes, sides that differ, and negative sizes.
    for (const auto& size : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1026, 1026}, {64, 65}, {-4, -4}}) {
        EXPECT_NE(Tw::Testing::MessageOf([&] { CLandscape(&m_Host, size.first, size.second); })
                      .find("unsupported map size"),
                  std::string::npos)
            << size.first << "x" << size.second;
    }
    // The largest map: 1025 nodes, a grid of 1024 and region marks inside the block.
    CLandscape large(&m_Host, 1025, 1025);
    EXPECT_EQ(large.GetGrid().GetSide(), 1024);
    large.GetTerrainHiRes()->SetHeight(1025, 1025, 7);
    EXPECT_TRUE(large.GetTerrainHiRes()->GetChangeFlags().IsRegionChanged(34, 34));
    // SetTerrain refuses grids of another shape and keeps what it had.
    EXPECT_NE(Tw::Testing::MessageOf([&] {
                  // 64 nodes need 64 / 4 + 1 = 17 low-res cells, so a grid of 16 does not fit.
                  m_Landscape->SetTerrain(std::make_unique<EGL::CTerrainHiRes>(64, 64),
                                          std::make_unique<EGL::CTerrainLowRes>(16, 16));
              }).find("does not match"),
              std::string::npos);
    EXPECT_EQ(m_Landscape->GetTerrainLowRes()->GetSizeX(), 17);
}

TEST_F(CLandscapeTest, SetTerrainTakesNewGrids) {
    auto hiRes = std::make_unique<EGL::CTerrainHiRes>(33, 33);
    auto lowRes = std::make_unique<EGL::CTerrainLowRes>(9, 9);
    lowRes->SetTerrainType(CTerrainCursorLowRes(2, 2), EGLTest::kFertileType);
    m_Landscape->SetTerrain(std::move(hiRes), std::move(lowRes));
    // 33 nodes plus 2 make 35, of which two whole blocks of 16 are kept: a grid of 32.
    EXPECT_EQ(m_Landscape->GetGrid().GetSide(), 32);
    EXPECT_EQ(EGL::GetLandscapeSize().HiResX, 33);
    EXPECT_EQ(m_Landscape->GetWaterFlow()->GetSide(), 32);
    Rebuild();
    EXPECT_EQ(m_Landscape->GetFertilityAtCell(CGridPosition(9, 9)), 2);
    // The new grids are connected: a blocked terrain type updates the area.
    auto& entity = m_Host.AddEntity(1, C2DVector(1000, 1000), 0.0f);
    // No Rebuild follows: the change itself has to update the squares and call ApplyBlocking of
    // the entity at square (10, 10), which lies in the changed cell, squares 8 to 11.
    m_Landscape->GetTerrainLowRes()->SetTerrainType(CTerrainCursorLowRes(2, 2), EGLTest::kBlockedType);
    EXPECT_EQ(entity.m_Calls, "A");
    EXPECT_TRUE(IsBlockingCell(Word(9, 9), false));
}

TEST_F(CLandscapeTest, TerrainTypesSetBitsAndNeverClear) {
    LowRes().SetTerrainType(CTerrainCursorLowRes(1, 1), EGLTest::kLandBlockedType);  // squares 4..7
    LowRes().SetTerrainType(CTerrainCursorLowRes(2, 1), EGLTest::kBlockedType);      // squares 8..11
    LowRes().SetTerrainType(CTerrainCursorLowRes(3, 1), EGLTest::kFertileType);
    LowRes().SetTerrainType(CTerrainCursorLowRes(4, 1), EGLTest::kSemiFertileType);
    LowRes().SetTerrainType(CTerrainCursorLowRes(15, 1), EGLTest::kFertileType);  // squares 60..63
    // A node with fixed height is locked and fully blocked on plain ground as well.
    HiRes().SetFlags(20, 20, EGL::TerrainNodeFixedHeight);
    HiRes().SetFlags(21, 20, 0x80);  // a flag the logic only carries
    Rebuild();
    EXPECT_EQ(Word(5, 5), CellBlocked);
    EXPECT_EQ(Word(9, 5), CellFullyBlocked);
    EXPECT_EQ(Word(13, 5), CellFertile);
    EXPECT_EQ(Word(17, 5), CellSemiFertile);
    EXPECT_EQ(Word(20, 20), CellLockedNode | CellFullyBlocked);
    EXPECT_EQ(Word(21, 20), 0u);
    EXPECT_EQ(m_Landscape->GetFertilityAt(C2DVector(1300, 500)), 2);
    EXPECT_EQ(m_Landscape->GetFertilityAt(C2DVector(1700, 500)), 1);
    EXPECT_EQ(m_Landscape->GetFertilityAt(C2DVector(500, 5000)), 0);
    // The whole-map pass runs to SizeX - 1 exclusive: square 62 is the last.
    EXPECT_EQ(Word(62, 5), CellFertile);
    EXPECT_EQ(Word(63, 5), CellBlocked);  // the border ring only

    // A recompute only adds bits.
    m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(13, 5, CellBuildBlocked);
    LowRes().SetTerrainType(CTerrainCursorLowRes(3, 1), EGLTest::kPlainType);
    // The end is exclusive: 12 to 16 by 4 to 8 is exactly low-res cell (3, 1).
    m_Landscape->RecomputeTerrainBlocking(12, 4, 16, 8, true);
    EXPECT_EQ(Word(13, 5), CellBuildBlocked);
    LowRes().SetTerrainType(CTerrainCursorLowRes(3, 1), EGLTest::kFertileType);
    m_Landscape->RecomputeTerrainBlocking(12, 4, 16, 8, true);
    EXPECT_EQ(Word(13, 5), CellBuildBlocked | CellFertile);
    // Rectangles are clipped to the grids.
    m_Landscape->RecomputeTerrainBlocking(-100, -100, 5000, 5000, true);
    // The end lies before the start, so the rectangle is empty; this call and the one above are
    // made only to see that they return.
    m_Landscape->RecomputeTerrainBlocking(30, 30, 10, 10, true);
}

// Water 1 above the ground of square (20, 20), with the water of the 3 x 3
// nodes around it within the threshold (10) for `within` of them.
void MakePond(EGL::CTerrainHiRes& hiRes, EGL::CTerrainLowRes& lowRes, int within) {
    // Low-res cell (5, 5) covers nodes 20..23: water at 1001 there, 0 around.
    for (int32_t y = 4; y <= 6; ++y) {
        for (int32_t x = 4; x <= 6; ++x) lowRes.SetWaterHeight(CTerrainCursorLowRes(x, y), 0);
    }
    lowRes.SetWaterHeight(CTerrainCursorLowRes(5, 5), 1001);
    for (int32_t y = 19; y <= 21; ++y) {
        for (int32_t x = 19; x <= 21; ++x) hiRes.SetHeight(x, y, 1000);
    }
    // Nodes in cell (5, 5) with water 1001 over 1000 count; those of the
    // cells around have water 0 (dry, so within too) unless lowered below.
    // Lower the water's neighbours so that only `within` are within: a node
    // of cell 5 is taken out by dropping its ground 20 below the water.
    const std::vector<std::pair<int32_t, int32_t>> order = {{21, 21}, {20, 21}, {21, 20}, {19, 19},
                                                            {20, 19}, {19, 20}, {21, 19}, {19, 21}};
    // (20, 20) itself is not in the list and stays within, so at most 8 nodes can be taken out.
    // For within = 6 the first three go, all in cell (5, 5); for 5 also (19, 19), through the
    // water of cell (4, 4).
    int outside = 9 - within;
    for (const auto& [x, y] : order) {
        if (outside == 0) break;
        if (x >= 20 && y >= 20) {
            // 1001 - 980 = 21 here and 1100 - 1000 = 100 in the other branch are both more than
            // the threshold of 10.
            hiRes.SetHeight(x, y, 980);
        } else {
            // Cells 4 hold these nodes: give their cell deep water.
            lowRes.SetWaterHeight(CTerrainCursorLowRes::FromHiRes(x, y), 1100);
        }
        --outside;
    }
}

TEST_F(CLandscapeTest, ShallowOrDeepByTheThreeByThreeCount) {
    struct SCase {
        int within;
        uint32_t bit;
    };
    // Six of nine nodes within the threshold still make the square shallow, five make it deep.
    for (const SCase& c : {SCase{9, CellShallowWater}, SCase{6, CellShallowWater}, SCase{5, CellDeepWater}}) {
        // A new map for each case, because a Rebuild would keep the water bits of the one before.
        MakeLandscape(64);
        MakePond(HiRes(), LowRes(), c.within);
        Rebuild();
        EXPECT_EQ(Word(20, 20) & (CellShallowWater | CellDeepWater), c.bit) << c.within;
    }
    // Deep outright when the water is more than the threshold above.
    MakeLandscape(64);
    // 2011 is 11 above the default ground of 2000, one more than the threshold, so the count of
    // neighbours does not matter.
    LowRes().SetWaterHeight(CTerrainCursorLowRes(5, 5), 2011);
    Rebuild();
    EXPECT_EQ(Word(20, 20) & (CellShallowWater | CellDeepWater), CellDeepWater);
    EXPECT_EQ(m_Landscape->GetHeightAtCell(CGridPosition(20, 20)), 2011);
    EXPECT_EQ(Word(24, 20) & (CellShallowWater | CellDeepWater), 0u);  // 1500 below 2000

    // A node that never holds water gets no water bits.
    MakeLandscape(64);
    LowRes().SetWaterHeight(CTerrainCursorLowRes(5, 5), 2011);
    HiRes().SetFlags(21, 21, EGL::TerrainNodeNoWater);
    LowRes().SetWaterType(CTerrainCursorLowRes(5, 5), EGLTest::kFreezingWaterType);
    // Set before the Rebuild, so the recompute itself has to add CellFrozen to the deep squares of
    // a freezing type.
    m_Landscape->SetWaterFrozen(true);
    Rebuild();
    EXPECT_EQ(Word(21, 21), CellLockedNode | CellFullyBlocked);
    EXPECT_EQ(Word(20, 20), CellDeepWater | CellFrozen);
}

TEST_F(CLandscapeTest, FreezingChangesTheGridOnceAndOnlyFreezingTypes) {
    LowRes().SetWaterHeight(CTerrainCursorLowRes(5, 5), 2011);
    LowRes().SetWaterType(CTerrainCursorLowRes(5, 5), EGLTest::kFreezingWaterType);
    LowRes().SetWaterHeight(CTerrainCursorLowRes(7, 5), 2011);
    LowRes().SetWaterType(CTerrainCursorLowRes(7, 5), EGLTest::kOpenWaterType);
    HiRes().SetFlags(22, 22, EGL::TerrainNodeNoWater);
    Rebuild();
    auto* tiling = static_cast<EPathTest::CRecordingTiling*>(m_Landscape->GetTiling(1));
    // Builds so far are the baseline; each real change of state may add one.
    const int builds = tiling->m_Builds;
    EXPECT_TRUE(IsBlockingCell(Word(20, 20), false));

    m_Landscape->SetWaterFrozen(true);
    // The second call finds the water frozen already and must not build again.
    m_Landscape->SetWaterFrozen(true);
    EXPECT_EQ(tiling->m_Builds, builds + 1);
    EXPECT_EQ(Word(20, 20), CellDeepWater | CellFrozen);
    // Deep water keeps its bit when frozen, yet no longer blocks.
    EXPECT_FALSE(IsBlockingCell(Word(20, 20), false));
    EXPECT_EQ(Word(28, 20), CellDeepWater);  // open water does not freeze
    EXPECT_EQ(Word(22, 22) & CellFrozen, 0u);
    EXPECT_TRUE(m_Landscape->IsWaterFrozenAt(C2DVector(2000, 2000)));
    EXPECT_FALSE(m_Landscape->IsWaterFrozenAt(C2DVector(2800, 2000)));

    // Thawing drops CellFrozen and leaves the deep water bit, so the word is the blocking one from
    // before the frost.
    m_Landscape->SetWaterFrozen(false);
    EXPECT_EQ(tiling->m_Builds, builds + 2);
    EXPECT_EQ(Word(20, 20), CellDeepWater);
    EXPECT_FALSE(m_Landscape->IsWaterFrozenAt(C2DVector(2000, 2000)));
}

TEST_F(CLandscapeTest, FloodingMarksShallowSquaresOnly) {
    // All nine nodes are within the threshold, so (20, 20) is shallow.
    MakePond(HiRes(), LowRes(), 9);
    LowRes().SetWaterHeight(CTerrainCursorLowRes(8, 8), 2011);  // deep water at 32..35
    Rebuild();
    ASSERT_EQ(Word(20, 20) & CellShallowWater, CellShallowWater);
    EXPECT_TRUE(m_Landscape->IsPassableShallowWaterAt(C2DVector(2000, 2000)));
    m_Landscape->SetShallowWaterFlooded(true);
    EXPECT_TRUE(m_Landscape->IsShallowWaterFlooded());
    EXPECT_EQ(Word(20, 20) & CellAttributeB, CellAttributeB);
    // Deep (33, 33) and dry (40, 40) stay unmarked.
    EXPECT_EQ(Word(33, 33) & CellAttributeB, 0u);
    EXPECT_EQ(Word(40, 40) & CellAttributeB, 0u);
    // While marked, the shallow square blocks and is not passable.
    EXPECT_TRUE(IsBlockingCell(Word(20, 20), false));
    EXPECT_FALSE(m_Landscape->IsPassableShallowWaterAt(C2DVector(2000, 2000)));
    m_Landscape->SetShallowWaterFlooded(false);
    EXPECT_EQ(Word(20, 20) & CellAttributeB, 0u);
}

TEST_F(CLandscapeTest, HeightsOnBridgesWaterAndGround) {
    LowRes().SetWaterHeight(CTerrainCursorLowRes(5, 5), 2300);
    // Ground 2000, water 2300 and bridge 2600 differ, so each answer shows which surface was read.
    // The bridge height counts only once the square has CellBridge.
    LowRes().SetBridgeHeight(5, 5, 2600);
    Rebuild();
    EXPECT_EQ(m_Landscape->GetHeightAtPosition(C2DVector(2000, 2000)), 2300);
    m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(20, 20, Word(20, 20) | CellBridge);
    EXPECT_EQ(m_Landscape->GetHeightAtPosition(C2DVector(2000, 2000)), 2600);  // a bridge over water
    EXPECT_EQ(m_Landscape->GetHeightAtPosition(C2DVector(1000, 1000)), 2000);
    EXPECT_EQ(m_Landscape->GetHeightAtPosition(C2DVector(-100, 1000)), -1);
    // Reads the node alone, without water or bridge.
    EXPECT_EQ(m_Landscape->GetHiResHeightAt(C2DVector(2000, 2000)), 2000);
    EXPECT_EQ(m_Landscape->GetHiResHeightAtCell(CGridPosition(64, 3)), -1);
    EXPECT_TRUE(m_Landscape->IsBridgeAt(CGridPosition(20, 20)));
    // The deep water bit is still set here; the bridge takes precedence.
    EXPECT_FALSE(m_Landscape->IsWaterAt(CGridPosition(20, 20)));
    EXPECT_TRUE(m_Landscape->IsWaterAt(CGridPosition(21, 21)));
    EXPECT_TRUE(m_Landscape->IsWaterOrBridgeAt(CGridPosition(21, 21)));
    EXPECT_FALSE(m_Landscape->IsWaterAt(CGridPosition(-1, 21)));
}

TEST_F(CLandscapeTest, AreaOperationsWalkTheSquareAfterEachRun) {
    // The area (0, 0) .. (100, 100) at (1000, 1000): runs {0, 0, 2} and
    // {0, 1, 2}, walked as (10..12, 10) and (10..12, 11).
    const C2DVector at(1000, 1000);
    const C2DVector a(0, 0);
    const C2DVector b(100, 100);
    // One of the six walked squares is raised, so the average is (5 * 2000 + 2400) / 6 = 2066 with
    // the remainder dropped.
    HiRes().SetHeight(12, 10, 2400);
    int32_t lowest = 0;
    int32_t highest = 0;
    m_Landscape->GetMinMaxHeightInArea(lowest, highest, at, a, b, 0.0f);
    EXPECT_EQ(lowest, 2000);
    EXPECT_EQ(highest, 2400);  // the square after the run counts
    EXPECT_EQ(m_Landscape->GetAverageHeightInArea(at, a, b, 0.0f), (5 * 2000 + 2400) / 6);
    m_Landscape->FlattenArea(at, a, b, 0.0f);
    EXPECT_EQ(HiRes().GetHeight(12, 10), (5 * 2000 + 2400) / 6);
    EXPECT_EQ(HiRes().GetHeight(13, 10), 2000);
    EXPECT_EQ(m_Landscape->SetHeightInArea(at, a, b, 0.0f, 2222), 2222);
    EXPECT_EQ(HiRes().GetHeight(12, 11), 2222);

    // Every walked square with one height: both bounds are it.
    m_Landscape->GetMinMaxHeightInArea(lowest, highest, at, a, b, 0.0f);
    EXPECT_EQ(lowest, 2222);
    EXPECT_EQ(highest, 2222);
    // Outside the map: nothing is walked.
    m_Landscape->GetMinMaxHeightInArea(lowest, highest, C2DVector(-5000, -5000), a, b, 0.0f);
    // -1 is the answer for an empty walk, for the average too.
    EXPECT_EQ(lowest, -1);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(m_Landscape->GetAverageHeightInArea(C2DVector(-5000, -5000), a, b, 0.0f), -1);

    // Fixed nodes keep their height; locked squares are promoted around the area.
    HiRes().SetFlags(11, 11, EGL::TerrainNodeFixedHeight);
    m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(16, 10, CellLockedNode);
    // Five of the six squares take 1500; the fixed (11, 11) keeps 2222. (16, 10) lies outside the
    // walk, four squares past its end, and is still promoted from locked to fully blocked.
    m_Landscape->SetHeightInArea(at, a, b, 0.0f, 1500);
    EXPECT_EQ(HiRes().GetHeight(11, 11), 2222);
    EXPECT_EQ(Word(16, 10), CellLockedNode | CellFullyBlocked);

    // Height locks.
    const EGL::CBlockingRect area{a, b};
    m_Landscape->LockHeightInAreas(at, {&area, 1}, 0.0f);
    EXPECT_EQ(HiRes().GetFlags(12, 11) & EGL::TerrainNodeHeightLocked, EGL::TerrainNodeHeightLocked);
    m_Landscape->UnlockHeightInAreas(at, {&area, 1}, 0.0f);
    EXPECT_EQ(HiRes().GetFlags(12, 11) & EGL::TerrainNodeHeightLocked, 0);
    // n = 2 at 3000: the points 2950 and 3050, squares 30 and 31.
    m_Landscape->LockHeightInSquare(2, C2DVector(3000, 3000));
    EXPECT_EQ(HiRes().GetFlags(30, 30) & EGL::TerrainNodeHeightLocked, EGL::TerrainNodeHeightLocked);
    EXPECT_EQ(HiRes().GetFlags(31, 31) & EGL::TerrainNodeHeightLocked, EGL::TerrainNodeHeightLocked);
    EXPECT_EQ(HiRes().GetFlags(29, 29) & EGL::TerrainNodeHeightLocked, 0);
    EXPECT_EQ(HiRes().GetFlags(32, 32) & EGL::TerrainNodeHeightLocked, 0);
    // CellBuildBlocked on (30, 30) keeps its lock valid; (31, 31) has no such bit, so its lock is
    // stale and is removed.
    m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(30, 30, CellBuildBlocked);
    m_Landscape->ClearStaleHeightLocks(0, 0, 64, 64);
    EXPECT_EQ(HiRes().GetFlags(30, 30) & EGL::TerrainNodeHeightLocked, EGL::TerrainNodeHeightLocked);
    EXPECT_EQ(HiRes().GetFlags(31, 31) & EGL::TerrainNodeHeightLocked, 0);
    m_Landscape->UnlockHeightInSquare(2, C2DVector(3000, 3000));
    EXPECT_EQ(HiRes().GetFlags(30, 30) & EGL::TerrainNodeHeightLocked, 0);
}

TEST_F(CLandscapeTest, WaterAndFertilityOfAreas) {
    const C2DVector a(0, 0);
    const C2DVector b(300, 300);
    LowRes().SetTerrainType(CTerrainCursorLowRes(2, 2), EGLTest::kFertileType);
    LowRes().SetWaterHeight(CTerrainCursorLowRes(4, 4), 2011);
    Rebuild();
    // Squares 8..12 x 8..11 at (800, 800): 16 fertile (8..11), 4 barren (12).
    EXPECT_EQ(m_Landscape->GetAreaFertility(C2DVector(800, 800), a, b, 0.0f), 2);
    // Columns 10 to 14 by rows 10 to 13 hold only 4 fertile squares, (10..11, 10..11), against 16
    // barren ones.
    EXPECT_EQ(m_Landscape->GetAreaFertility(C2DVector(1000, 1000), a, b, 0.0f), 0);
    // Rows 12 to 15 end one short of the water cell, which begins at (16, 16).
    EXPECT_FALSE(m_Landscape->IsAnyWaterInArea(C2DVector(1200, 1200), a, b, 0.0f));
    // Rows 13..16 of columns 12..15: only the square after the last run,
    // (16, 16), is water.
    EXPECT_TRUE(m_Landscape->IsAnyWaterInArea(C2DVector(1200, 1300), a, b, 0.0f));
}

// The height and water questions read an area's walk a run at a time: they
// must answer as the walk square by square, for turned areas and areas
// hanging over the map's edges.
TEST_F(CLandscapeTest, AreaHeightsAndWaterAnswerAsTheSquareWalk) {
    // A fixed seed gives the same sequence on each run, so a failing probe can be repeated.
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Uses 15 bits, so n must not exceed 32768 if all results below n are to occur.
        return static_cast<int32_t>(((seed >> 16) & 0x7FFFu) % n);
    };
    auto& grid = m_Landscape->GetPathfindingSystem().GetGrid();
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            HiRes().SetHeight(x, y, static_cast<uint16_t>(1800 + next(400)));
            // About one square in 60 becomes each of the three kinds; bridges are among them
            // because they hold a water bit without counting as water.
            const int32_t kind = next(60);
            if (kind == 0) grid.SetCellRaw(x, y, CellShallowWater);
            if (kind == 1) grid.SetCellRaw(x, y, CellDeepWater);
            if (kind == 2) grid.SetCellRaw(x, y, CellBridge | CellDeepWater);
        }
    }
    int watery = 0;
    for (int probe = 0; probe < 400; ++probe) {
        // Positions run from -400 to 6599 and so past both edges of the world of 6300.
        const C2DVector at(static_cast<float>(next(7000) - 400), static_cast<float>(next(7000) - 400));
        // a is never positive and b never negative, so the corners stay in order.
        const C2DVector a(-static_cast<float>(next(600)), -static_cast<float>(next(600)));
        const C2DVector b(static_cast<float>(next(600)), static_cast<float>(next(600)));
        // Turns are multiples of 15 degrees in radians, from 0 to 345.
        const float turn = static_cast<float>(next(24)) * 0.2617994f;
        int32_t lowest = -1;
        int32_t highest = -1;
        bool water = false;
        EGL::ForEachCellOfAreaWalk(at, a, b, turn, [&](int32_t x, int32_t y) {
            if (!m_Landscape->IsHiResCellInside(x, y)) return;
            const int32_t h = HiRes().GetHeight(x, y);
            // -1 means no square yet, which works since node heights are unsigned; it is also the
            // answer expected when the whole area is outside.
            if (lowest < 0 || h < lowest) lowest = h;
            if (highest < 0 || h > highest) highest = h;
            water = water || m_Landscape->IsWaterAt(CGridPosition(x, y));
        });
        SCOPED_TRACE(testing::Message() << "probe " << probe);
        int32_t gotLowest = 0;
        int32_t gotHighest = 0;
        m_Landscape->GetMinMaxHeightInArea(gotLowest, gotHighest, at, a, b, turn);
        EXPECT_EQ(gotLowest, lowest);
        EXPECT_EQ(gotHighest, highest);
        EXPECT_EQ(m_Landscape->IsAnyWaterInArea(at, a, b, turn), water);
        // Counted to show at the end that neither answer is given for nearly all 400 probes, which
        // would make the comparison say little.
        watery += water ? 1 : 0;
    }
    // Both answers occur.
    EXPECT_GT(watery, 20);
    EXPECT_LT(watery, 380);
}

TEST_F(CLandscapeTest, WorldQueries) {
    EXPECT_TRUE(m_Landscape->IsPositionInWorld(C2DVector(0, 6299.9f)));
    // The upper edge is exclusive, the lower one inclusive.
    EXPECT_FALSE(m_Landscape->IsPositionInWorld(C2DVector(6300, 10)));
    EXPECT_FALSE(m_Landscape->IsPositionInWorld(C2DVector(-0.1f, 10)));
    // The margin narrows the range to 100 .. 6200: -50 rises to 100 and 9000 falls to 6300 - 100.
    EXPECT_EQ(m_Landscape->ClampToWorld(C2DVector(-50, 9000), 100), C2DVector(100, 6200));
    EXPECT_TRUE(m_Landscape->AreCornersInWorld(C2DVector(1000, 1000), C2DVector(-200, -100), C2DVector(300, 50), 1.0f));
    // 100 - 200 = -100 puts a corner outside.
    EXPECT_FALSE(
        m_Landscape->AreCornersInWorld(C2DVector(100, 100), C2DVector(-200, -100), C2DVector(300, 50), 0.0f));
    const EGL::CBlockingRect areas[2] = {{C2DVector(0, 0), C2DVector(100, 100)},
                                         {C2DVector(0, 0), C2DVector(100, 900)}};
    EXPECT_TRUE(m_Landscape->AreAreasInWorld(C2DVector(5000, 5000), {areas, 1}, 0.0f));
    // The second area reaches 5500 + 900 = 6400, beyond 6300; one area outside is enough.
    EXPECT_FALSE(m_Landscape->AreAreasInWorld(C2DVector(5000, 5500), areas, 0.0f));
    EXPECT_TRUE(CLandscape::AreCornersInSameCell(C2DVector(199, 150), C2DVector(100, 100)));
    EXPECT_FALSE(CLandscape::AreCornersInSameCell(C2DVector(120, 120), C2DVector(180, 180)));
    EXPECT_TRUE(m_Landscape->IsHiResCellInside(63, 0));
    EXPECT_FALSE(m_Landscape->IsHiResCellInside(64, 0));
    // Inner squares leave out the border ring, 0 and 63.
    EXPECT_TRUE(m_Landscape->IsInnerGridCell(1, 62));
    EXPECT_FALSE(m_Landscape->IsInnerGridCell(0, 5));
    EXPECT_FALSE(m_Landscape->IsInnerGridCell(63, 5));
}

TEST_F(CLandscapeTest, EditorRebuildsReapplyEntityBlocking) {
    auto& near = m_Host.AddEntity(1, C2DVector(1000, 1000), 50.0f);
    auto& far = m_Host.AddEntity(2, C2DVector(5000, 5000), 50.0f);
    m_Landscape->RebuildAll();
    EXPECT_EQ(near.m_Calls, "A");
    EXPECT_EQ(far.m_Calls, "A");

    // A rectangle clears and recomputes its inner squares and lets the
    // entities of the regions around it lift and apply their blocking.
    m_Landscape->GetPathfindingSystem().MakeManipulator(CellRemovable).Set(10, 10);
    m_Landscape->GetPathfindingSystem().MakeManipulator(CellBuildBlocked).Set(30, 10);
    m_Host.m_RegionVisits.clear();
    // Lifting and applying each go over the four regions (0, 0) to (1, 1), which gives the 8
    // visits expected below.
    m_Landscape->RebuildBlockingInRect(CGridPosition(5, 5), CGridPosition(20, 20));
    EXPECT_EQ(Word(10, 10), 0u);
    EXPECT_EQ(Word(30, 10), CellBuildBlocked);
    // One A from RebuildAll, then a lift and an apply from the rectangle.
    EXPECT_EQ(near.m_Calls, "ALA");
    EXPECT_EQ(far.m_Calls, "ALA");  // the 64 x 64 map has regions 0 and 1 only
    // Regions (x / 32 - 1 .. x / 32 + 1) clamped to the grid's: 0 .. 1 here.
    EXPECT_EQ(m_Host.m_RegionVisits.size(), 2u * 4u);
    EXPECT_EQ(m_Host.m_RegionVisits.front(), "0,0/786430");

    // Around a position: entities whose blocking reaches within margin + 300.
    auto& edge = m_Host.AddEntity(3, C2DVector(1000, 2400), 100.0f);  // 1400 away
    m_Landscape->UpdateAroundPosition(C2DVector(1000, 1000), 1000.0f, 3000.0f);
    EXPECT_EQ(near.m_Calls, "ALAA");
    EXPECT_EQ(edge.m_Calls, "A");  // 100 + 1000 + 300 >= 1400
    // 100 + 999 + 300 = 1399 falls one short of the distance of 1400, so edge is left out and near
    // is applied again.
    m_Landscape->UpdateAroundPosition(C2DVector(1000, 1000), 999.0f, 3000.0f);
    EXPECT_EQ(edge.m_Calls, "A");
    m_Landscape->UpdateAroundPosition(C2DVector(-10, 1000), 1000.0f, 3000.0f);  // outside the world
    EXPECT_EQ(near.m_Calls, "ALAAA");
}

TEST_F(CLandscapeTest, FreePositionsForUnitsOfASize) {
    // Blocks columns 20 to 24 of rows 20 to 22 except (21..23, 21). A unit of size 4 started at
    // (22, 21) therefore finds no place before ring 5, which begins at (17, 26): at (18, 25) it
    // would still reach the painted row 22.
    Paint(20, 20, {"#####",  //
                   "#...#",  //
                   "#####"});
    // The square itself when it fits.
    EXPECT_EQ(m_Landscape->FindFreePositionWithSize(C2DVector(4000, 4000), 0, 1, 100.0f), C2DVector(4000, 4000));
    // A blocked square: the nearest fitting one on the rings.
    const C2DVector found = m_Landscape->FindFreePositionWithSize(C2DVector(2000, 2000), 0, 1, 100.0f);
    // Ring 1 around (20, 20) begins at (19, 21), just left of the painted squares.
    EXPECT_EQ(found, C2DVector(1900, 2100));
    // A moving entity strictly within the radius keeps others away; the
    // ignored one does not, nor one exactly at the radius.
    m_Host.AddEntity(7, C2DVector(4000, 4000), 0.0f, true);
    EXPECT_NE(m_Landscape->FindFreePositionWithSize(C2DVector(4000, 4000), 0, 1, 100.0f), C2DVector(4000, 4000));
    EXPECT_EQ(m_Landscape->FindFreePositionWithSize(C2DVector(4000, 4000), 7, 1, 100.0f), C2DVector(4000, 4000));
    EXPECT_EQ(m_Landscape->FindFreePositionWithSize(C2DVector(4100, 4000), 0, 1, 100.0f), C2DVector(4100, 4000));
    // With a negative radius no entity is near enough to count, not even one on the spot.
    EXPECT_EQ(m_Landscape->FindFreePositionWithSize(C2DVector(4000, 4000), 0, 1, -5.0f), C2DVector(4000, 4000));
    // Size 4 needs three free rings around.
    EXPECT_EQ(m_Landscape->FindFreePositionWithSize(C2DVector(2200, 2100), 0, 4, 0.0f), C2DVector(1700, 2600));
}

TEST_F(CLandscapeTest, CanPlaceEntityTypes) {
    auto square = std::make_unique<EGL::CEntityProps>();
    square->NumBlockedPoints = 2;
    auto areas = std::make_unique<EGL::CEntityProps>();
    areas->BlockingAreas.push_back({C2DVector(-100, -100), C2DVector(100, 100)});
    auto none = std::make_unique<EGL::CEntityProps>();
    m_Host.m_EntityProps[10] = std::move(square);
    m_Host.m_EntityProps[11] = std::move(areas);
    m_Host.m_EntityProps[12] = std::move(none);
    Paint(30, 30, {"B"});
    constexpr uint32_t all = CLandscape::kRebuildClearMask;
    // No properties are registered for type 99.
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(99, C2DVector(1000, 1000), 0.0f, all));
    EXPECT_TRUE(m_Landscape->CanPlaceEntityType(10, C2DVector(1000, 1000), 0.0f, all));
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(10, C2DVector(3050, 3050), 0.0f, CellBuildBlocked));
    EXPECT_TRUE(m_Landscape->CanPlaceEntityType(10, C2DVector(3250, 3050), 0.0f, CellBuildBlocked));
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(10, C2DVector(50, 1000), 0.0f, all));  // the border ring
    EXPECT_TRUE(m_Landscape->CanPlaceEntityType(11, C2DVector(1000, 1000), 0.7f, all));
    // The area ends at 2900 + 100 = 3000, which is in the painted square (30, 30).
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(11, C2DVector(2900, 2900), 0.0f, all));
    // A mask of 0 matches no bit, so the refusal comes from the world test alone: 50 - 100 = -50.
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(11, C2DVector(50, 1000), 0.0f, 0));  // not in the world
    // Without points or areas only the position is tested, so the painted square does not matter.
    EXPECT_TRUE(m_Landscape->CanPlaceEntityType(12, C2DVector(3000, 3000), 0.0f, all));
    EXPECT_FALSE(m_Landscape->CanPlaceEntityType(12, C2DVector(-1, 3000), 0.0f, all));
}

}  // namespace
