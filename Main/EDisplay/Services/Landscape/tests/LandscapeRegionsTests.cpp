// The landscape regions over fake terrain and water regions, a fake frustum
// and neighbours that record what the passes ask of them; the terrain cache
// on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "Script/Lua/LuaState.h"
#include "EGameLogic/Landscape/RegionChangeFlags.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
using Log = std::vector<std::string>;

// Formats with %g, so a whole value prints without a decimal point: 500.0f becomes "500". The log
// lines the tests compare depend on that exact text.
std::string Str(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Stands in for one terrain region. It draws nothing; calls that matter to a test append a line to
// the shared log, tagged with the region's column and row, so one log shows the order across all
// the fakes.
class CTerrainRegionFake final : public ED::ITerrainRegion {
public:
    CTerrainRegionFake(int32_t c, int32_t r, Log& log) : m_C(c), m_R(r), m_Log(log) {}
    void WriteSurface(const ED::SSurfaceRect&, ED::SSurfaceVertex*&, uint16_t*&, uint32_t, float) const override {}
    void WriteSurfaceCoarse(const ED::SSurfaceRect&, ED::SSurfaceVertex*&, uint16_t*&, uint32_t, float) const override {}
    // The fake is made with new and ends by its own Delete, so it must live on the heap and not be
    // touched after this call.
    void Delete() override { delete this; }
    // Logs the five flags as digits in parameter order. A bool goes through to_string as an
    // integer, so a change of heights alone reads "10000" and a change of block 3 alone "00001".
    void SetChanged(bool heights, bool types, bool colours, bool water, bool block3) override {
        m_Log.push_back("changed " + Name() + " " + std::to_string(heights) + std::to_string(types) +
                        std::to_string(colours) + std::to_string(water) + std::to_string(block3));
    }
    bool ReservedQuery(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void BakeColor(TwRw::CEffect*) override {}
    void BakeEffectLayer(TwRw::CEffect*, ED::ITerrainDynamicColors*) override {}
    bool PrepareLayers() override { return true; }
    bool MakeStandIn(int32_t side, ED::ITerrainDynamicColors*, ED::STerrainStandIn& out) override {
        out.Side = side;
        out.Colour.assign(static_cast<size_t>(side) * side, static_cast<uint16_t>(m_C + 10 * m_R));
        out.Layer.assign(static_cast<size_t>(side) * side, 0xFF000000u);
        return true;
    }
    void BindHeights(uint32_t) override {}
    void RenderWhole() override { m_Log.push_back("terrain " + Name()); }
    // Returns its arguments as x and y and the region as z, so a test can read back which local
    // node was asked of which region: node (8, 5) of region (1, 0) gives (8, 5, 1).
    Gfx::Vec3 GetNormal(int32_t x, int32_t y) const override {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(m_C + 10 * m_R)};
    }
    void WriteSurfaceWithNormals(ED::SRegionMeshVertex*&, uint16_t*&, const ED::SSurfaceRect&, uint32_t) const override {}
    int32_t GetMaxHeight() const override { return 0; }
    // Each region covers 32 by 32 squares, so region column 1 starts at square 32 and column 2 at
    // 64.
    int32_t GetFirstColumn() const override { return 32 * m_C; }
    int32_t GetFirstRow() const override { return 32 * m_R; }
    int32_t GetSquareCountX() const override { return 32; }
    int32_t GetSquareCountY() const override { return 32; }
    std::string Name() const { return std::to_string(m_C) + "," + std::to_string(m_R); }

private:
    int32_t m_C, m_R;
    Log& m_Log;
};

// Stands in for one water region. It starts dry; a test reaches it through the fixture's m_Water
// and sets Water, ShoreWaves and Types to choose what the passes find.
class CWaterRegionFake final : public ED::IWaterRegion {
public:
    CWaterRegionFake(int32_t c, int32_t r, Log& log) : m_Name(std::to_string(c) + "," + std::to_string(r)), m_Log(log) {}
    bool HasWater() const override { return Water; }
    bool HasVisibleWater() const override { return Water; }
    bool HasShoreWaves() const override { return ShoreWaves; }
    void Invalidate() override { m_Log.push_back("invalidate " + m_Name); }
    // The vector is shared by all the regions asked, so the level is added only when it isn't
    // there yet. Two wet regions at 500 give one level and hence one round of water drawing.
    void CollectLevels(std::vector<float>& levels) override {
        if (Water && std::find(levels.begin(), levels.end(), 500.0f) == levels.end()) levels.push_back(500.0f);
    }
    // Unlike CollectLevels this looks neither at Water nor for duplicates, so the length of the
    // result tells how many regions were asked.
    void CollectFreezingLevels(std::vector<float>& levels) override { levels.push_back(500.0f); }
    void CollectTypesAtLevel(float, std::set<uint32_t>& types) override { types.insert(Types.begin(), Types.end()); }
    void RenderLevel(float level, uint32_t effect) override {
        m_Log.push_back("level " + m_Name + " " + Str(level) + " effect " + std::to_string(effect));
    }
    void RenderFrozen(float) override { m_Log.push_back("frozen " + m_Name); }
    void RenderAll() override { m_Log.push_back("water " + m_Name); }
    // Any region asked reports type 7, whatever its flags. That dry or calm regions stay out of
    // the shore wave pass must therefore come from the caller's own check.
    void CollectShoreWaveTypes(float, std::set<uint32_t>& types) override { types.insert(7); }
    void RenderShoreWaves(float, uint32_t type) override {
        m_Log.push_back("shore " + m_Name + " type " + std::to_string(type));
    }
    bool Water = false, ShoreWaves = false;
    std::vector<uint32_t> Types;

private:
    std::string m_Name;
    Log& m_Log;
};

// Answers the regions' questions from public fields that a test sets, and logs the drawing calls.
// One Begins flag decides the result of all the Begin calls here, which are logged even when they
// return false.
class CNeighboursFake final : public ED::ILandscapeNeighbours {
public:
    explicit CNeighboursFake(Log& log) : m_Log(log) {}
    bool IsSecondMode() const override { return SecondMode; }
    bool IsScreenshotMode() const override { return Screenshot; }
    // The range check comes first because shifting a 32-bit value by 32 or more is undefined.
    bool IsRenderFlagSet(uint32_t flag) const override { return flag < 32 && ((Flags >> flag) & 1u); }
    Gfx::Vec3 GetCameraPosition() const override { return Position; }
    Gfx::Vec3 GetCameraLook() const override { return Look; }
    bool BeginLandscapeShadow() override {
        m_Log.push_back("shadow begin");
        return Begins;
    }
    void EndLandscapeShadow() override { m_Log.push_back("shadow end"); }
    bool BeginDecalKind(uint32_t kind) override {
        m_Log.push_back("decals begin " + std::to_string(kind));
        return Begins;
    }
    void DrawDecalCellParts(uint32_t kind, int32_t c, int32_t r) override {
        m_Log.push_back("decals " + std::to_string(kind) + " " + std::to_string(c) + "," + std::to_string(r));
    }
    void EndDecalKind(uint32_t kind) override { m_Log.push_back("decals end " + std::to_string(kind)); }
    bool IsSimpleWater() const override { return SimpleWater; }
    // Maps water types to two effects by parity: types 1 and 3 both give 101, type 2 gives 100.
    // This lets a test see that types sharing an effect are drawn in a single round.
    uint32_t GetWaterEffectID(uint32_t type) const override { return 100 + type % 2; }
    void RenderLevelRefraction(float level, const std::set<uint32_t>&, bool skip, const ED::CVisibleCellSet&, void*[3],
                               bool batch) override {
        m_Log.push_back("refraction " + Str(level) + " skip " + std::to_string(skip) + " batch " + std::to_string(batch));
    }
    void ClearLevelMirrors(float level, const std::set<uint32_t>&, const ED::CVisibleCellSet&) override {
        m_Log.push_back("mirrors cleared " + Str(level));
    }
    bool BeginWaterEffect(float, uint32_t effect) override {
        m_Log.push_back("water effect " + std::to_string(effect));
        return Begins;
    }
    void EndWaterEffect() override { m_Log.push_back("water effect end"); }
    bool BeginShoreWave(uint32_t type, uint32_t pass) override {
        m_Log.push_back("shore begin " + std::to_string(type) + " pass " + std::to_string(pass));
        return Begins;
    }
    void EndShoreWave(uint32_t type, uint32_t pass) override {
        m_Log.push_back("shore end " + std::to_string(type) + " pass " + std::to_string(pass));
    }
    void RenderSkyReflection(float height) override { m_Log.push_back("sky reflection " + Str(height)); }
    float GetIceStrength() const override { return Ice; }

    bool SecondMode = false, Screenshot = false, SimpleWater = false, Begins = true;
    uint32_t Flags = 0;
    float Ice = 0.0f;
    Gfx::Vec3 Position{3200, 0, 5000}, Look{0, 1, -1};

private:
    Log& m_Log;
};

// Logs the start and end of the fog pass. Begins is false by default, the reverse of the
// neighbours' flag, so fog is drawn only in a test that asks for it.
class CFogFake final : public ED::ILandscapeFogOfWar {
public:
    explicit CFogFake(Log& log) : m_Log(log) {}
    void BindFogTexture(TwRw::CEffect*) override {}
    void SetupEffect(TwRw::CEffect*) override {}
    void SetColorModifier(TwRw::CEffect*) override {}
    void Update(const ED::CVisibleCellSet&, const ED::IExplorationHandler*, const ED::ITerritorySquareRuns*) override {}
    const Gfx::Matrix& GetTextureTransform() const override { return m_M; }
    bool Begin() override {
        m_Log.push_back("fog begin");
        return Begins;
    }
    void End() override { m_Log.push_back("fog end"); }
    bool Begins = false;

private:
    Gfx::Matrix m_M{};
    Log& m_Log;
};

// Inside where world x < Limit.
class CHalfSpaceFrustum final : public ED::IRegionFrustum {
public:
    explicit CHalfSpaceFrustum(float limit) : Limit(limit) {}
    // Only x and the radius count. A sphere that just touches the limit is Boundary, since both
    // comparisons are strict.
    Kit::FrustumTest TestSphere(float x, float, float, float r) const override {
        if (x + r < Limit) return Kit::FrustumTest::Inside;
        return x - r > Limit ? Kit::FrustumTest::Outside : Kit::FrustumTest::Boundary;
    }
    // A box is outside only when its near side lies beyond the limit; one that straddles or
    // touches it counts as visible.
    bool IsBoxOutside(const float minimum[3], const float[3]) const override { return minimum[0] > Limit; }
    float Limit;
};

// Holds the maps, cache, fakes and log that the regions work on. A test calls Make first, then
// usually Frame, because the region fakes come into being only when a region is seen.
class LandscapeRegionsTest : public Kit::Testing::KitDeviceTest {
protected:
    // Builds a square landscape with the given nodes per side. 65 nodes are 64 squares, so 2 by 2
    // regions of 32 squares, and (65 - 1) / 4 + 1 = 17 nodes in the low-resolution map. 257 nodes
    // give 8 by 8 regions and 513 give 16 by 16.
    void Make(int32_t nodes, int64_t videoMemory = 256LL << 20) {
        // The old regions go first, as they hold pointers to the cache and the maps replaced
        // below. m_Water keeps bare pointers to the fakes of the old landscape and is emptied with
        // them.
        m_Regions.reset();
        m_Water.clear();
        m_Cache.reset();
        m_HiRes = std::make_unique<EGL::CTerrainHiRes>(nodes, nodes);
        m_LowRes = std::make_unique<EGL::CTerrainLowRes>((nodes - 1) / 4 + 1, (nodes - 1) / 4 + 1);
        ED::STerrainCacheParams cacheParams;
        // The cache learns its video memory through this callback, which lets a test choose the
        // budget; with 0 it has no entry to give.
        cacheParams.Hardware = [videoMemory] {
            ED::STerrainCacheHardware h;
            h.VideoMemory = videoMemory;
            return h;
        };
        cacheParams.Message = [](const char*) {};
        m_Cache = std::make_unique<ED::CTerrainCache>(cacheParams);
        ED::SLandscapeRegionsParams params;
        params.HiRes = m_HiRes.get();
        params.LowRes = m_LowRes.get();
        // The change flags are passed as pointers into the two maps, so the maps must outlive the
        // regions.
        params.HeightChanges = &m_HiRes->GetChangeFlags();
        params.TerrainTypeChanges = &m_LowRes->GetTerrainTypeChanges();
        params.WaterHeightChanges = &m_LowRes->GetWaterHeightChanges();
        params.WaterTypeChanges = &m_LowRes->GetWaterTypeChanges();
        params.VertexColorChanges = &m_VertexColors;
        params.Cache = m_Cache.get();
        params.Neighbours = &m_Neighbours;
        params.FogOfWar = &m_Fog;
        params.MakeTerrainRegion = [this](int32_t c, int32_t r) { return new CTerrainRegionFake(c, r, m_Log); };
        // Records each water fake as it is made. When a whole 2 by 2 landscape is seen at once the
        // order is row by row: index 0 is region (0, 0), 1 is (1, 0) and 3 is (1, 1).
        params.MakeWaterRegion = [this](int32_t c, int32_t r) {
            auto* water = new CWaterRegionFake(c, r, m_Log);
            m_Water.push_back(water);
            return water;
        };
        // Flags are cleared before the regions are made, so a later ApplyLogicChanges sees only
        // what the test itself changed.
        m_HiRes->GetChangeFlags().Clear();
        m_LowRes->GetTerrainTypeChanges().Clear();
        m_LowRes->GetWaterHeightChanges().Clear();
        m_LowRes->GetWaterTypeChanges().Clear();
        m_Regions = std::make_unique<ED::CLandscapeRegions>(params);
    }
    void TearDown() override {
        // Regions and cache are released while the device still exists, before the base class
        // takes it down.
        m_Regions.reset();
        m_Cache.reset();
        // These two settings are static and outlive the fixture, so without the reset a value set
        // by one test would carry over into the next.
        ED::CLandscapeRegions::DbgSetCalcVisibilityBits(0);
        ED::CLandscapeRegions::SetFineBakesPerFrame(0);
        KitDeviceTest::TearDown();
    }
    // Visibility and prepass for a frustum; the bakes it made.
    // The bakes drawn and the stand-ins made.
    uint64_t Frame(float limit = 1e9f) {
        // The counters run for the life of the cache, so the work of this frame is the difference
        // between their sum after and before.
        const uint64_t before = m_Cache->GetBakeCount() + m_Cache->GetStandInCount();
        CHalfSpaceFrustum frustum(limit);
        // The visible set must be filled before PrepareFrame, which works through it. The default
        // limit of 1e9 lies beyond any landscape here, so everything is seen.
        m_Regions->ComputeVisibility(m_Set, &frustum);
        m_Regions->PrepareFrame(m_Set, 0);
        return m_Cache->GetBakeCount() + m_Cache->GetStandInCount() - before;
    }

    Log m_Log;
    CNeighboursFake m_Neighbours{m_Log};
    CFogFake m_Fog{m_Log};
    EGL::CRegionChangeFlags m_VertexColors;
    std::unique_ptr<EGL::CTerrainHiRes> m_HiRes;
    std::unique_ptr<EGL::CTerrainLowRes> m_LowRes;
    std::unique_ptr<ED::CTerrainCache> m_Cache;
    std::unique_ptr<ED::CLandscapeRegions> m_Regions;
    std::vector<CWaterRegionFake*> m_Water;
    ED::CVisibleCellSet m_Set;
};

// Checks that a region object is made when its region first becomes visible, while the bounds of
// all 64 regions are computed up front, since culling needs them before any region exists.
TEST_F(LandscapeRegionsTest, RegionCountsAndRegionsMadeOnlyWhenSeen) {
    Make(257);
    EXPECT_EQ(m_Regions->GetRegionCountX(), 8);
    EXPECT_EQ(m_Regions->GetRegionCountY(), 8);
    EXPECT_EQ(m_Regions->GetBoundsComputations(), 64u);
    // A region is 3200 units wide, so the limit is 9500: column 2 starts at 6400 and is seen,
    // column 3 starts at 9600 and isn't.
    CHalfSpaceFrustum left(3 * 3200.0f - 100.0f);
    m_Regions->ComputeVisibility(m_Set, &left);
    EXPECT_EQ(m_Set.GetList().size(), 24u);  // columns 0 .. 2 of 8 rows
    // Runs to 32 although the landscape has only 8 columns and rows, so it also checks that
    // lookups past the last region return null.
    for (int32_t r = 0; r < 32; ++r) {
        for (int32_t c = 0; c < 32; ++c) {
            const bool seen = c < 3 && r < 8;
            EXPECT_EQ(m_Regions->GetTerrainRegion(c, r) != nullptr, seen) << c << "," << r;
            EXPECT_EQ(m_Regions->GetWaterRegion(c, r) != nullptr, seen) << c << "," << r;
        }
    }
    CHalfSpaceFrustum all(1e9f);
    m_Regions->ComputeVisibility(m_Set, &all);
    EXPECT_EQ(m_Set.GetList().size(), 64u);
    EXPECT_EQ(m_Set.MaxColumn(), 7);
    EXPECT_EQ(m_Set.MaxRow(), 7);
    // Without a frustum the set is only reset.
    m_Regions->ComputeVisibility(m_Set, nullptr);
    EXPECT_TRUE(m_Set.GetList().empty());
}

// Checks the height range, centre, radius and box of a region against values worked out by hand.
// The upper bound lies 1000 above the highest node here: 3500 gives 4500, and the flat 2000 gives
// 3000.
TEST_F(LandscapeRegionsTest, BoundsFromTheLowestNodeAndTheHighestSurface) {
    Make(65);
    m_HiRes->SetHeight(40, 40, 3500);
    m_HiRes->SetHeight(50, 60, 1200);
    m_Regions = nullptr;
    Make(65);  // bounds at creation
    // Make has replaced the height map, so both heights are set again. This time they reach the
    // existing bounds by way of the change flags and ApplyLogicChanges.
    m_HiRes->SetHeight(40, 40, 3500);
    m_HiRes->SetHeight(50, 60, 1200);
    m_Regions->ApplyLogicChanges();
    // Nodes 40, 50 and 60 divided by 32 all give 1, so both heights fall in region (1, 1).
    const ED::SRegionBounds& b = m_Regions->GetBounds(1, 1);
    EXPECT_FLOAT_EQ(b.MinHeight, 1200.0f);
    EXPECT_FLOAT_EQ(b.MaxHeight, 4500.0f);
    // The centre is the middle of the box: (3200 + 6400) / 2 = 4800 across and (1200 + 4500) / 2 =
    // 2850 up. The radius reaches a corner, from half extents of 1600, 1600 and 1650.
    EXPECT_FLOAT_EQ(b.Center[0], 4800.0f);
    EXPECT_FLOAT_EQ(b.Center[1], 4800.0f);
    EXPECT_FLOAT_EQ(b.Center[2], 2850.0f);
    EXPECT_FLOAT_EQ(b.Radius, std::sqrt(2.0f * 1600 * 1600 + 1650.0f * 1650.0f));
    EXPECT_FLOAT_EQ(b.BoxMin[0], 3200.0f);
    EXPECT_FLOAT_EQ(b.BoxMax[1], 6400.0f);
    EXPECT_FLOAT_EQ(b.BoxMin[2], 1200.0f);
    EXPECT_FLOAT_EQ(b.BoxMax[2], 4500.0f);
    const ED::SRegionBounds& flat = m_Regions->GetBounds(0, 0);
    EXPECT_FLOAT_EQ(flat.MinHeight, 2000.0f);
    EXPECT_FLOAT_EQ(flat.MaxHeight, 3000.0f);
    // The culling record repeats the heights of the bounds and has to follow them when they are
    // recomputed.
    EXPECT_FLOAT_EQ(m_Regions->GetCullingRecord(1, 1).MinHeight, 1200.0f);
}

// A region has 4 by 4 blocks of 8 squares, one bit each. Checks the bits for a region cut by the
// frustum, then the static switch that sets them all, from code and from script.
TEST_F(LandscapeRegionsTest, VisibilityBitsByQuadrantsAndBlocks) {
    Make(65);
    // Inside left of x = 1650: blocks of columns 0 .. 2 touch it, column 3
    // (x 2400 .. 3200) lies beyond.
    CHalfSpaceFrustum frustum(1650.0f);
    m_Regions->ComputeVisibility(m_Set, &frustum);
    ASSERT_EQ(m_Set.GetList().size(), 2u);  // column 0 of both rows
    // Each block column takes four bits, the first column the lowest. Columns 0 to 2 start at 0,
    // 800 and 1600, all below 1650, so the low twelve bits are set and the top four are clear.
    EXPECT_EQ(m_Regions->GetVisibilityBits(m_Set, 0, 0), 0x0FFFu);
    EXPECT_EQ(m_Set.GetSquareBounds().MinX, 0);
    // Three visible block columns of 8 squares end at square 24, while both region rows are seen
    // to their full 64 squares. The square bounds thus follow blocks, not whole regions.
    EXPECT_EQ(m_Set.GetSquareBounds().MaxX, 24);
    EXPECT_EQ(m_Set.GetSquareBounds().MaxY, 64);
    CHalfSpaceFrustum all(1e9f);
    m_Regions->ComputeVisibility(m_Set, &all);
    EXPECT_EQ(m_Regions->GetVisibilityBits(m_Set, 1, 1), 0xFFFFu);

    // With the switch on, a visible region gets all sixteen bits, even for the blocks beyond the
    // frustum. Passing -1 flips the switch, so the two calls below turn it off and on again, and 0
    // turns it off.
    ED::CLandscapeRegions::DbgSetCalcVisibilityBits(1);
    m_Regions->ComputeVisibility(m_Set, &frustum);
    EXPECT_EQ(m_Regions->GetVisibilityBits(m_Set, 0, 0), 0xFFFFu);
    ED::CLandscapeRegions::DbgSetCalcVisibilityBits(-1);
    m_Regions->ComputeVisibility(m_Set, &frustum);
    EXPECT_EQ(m_Regions->GetVisibilityBits(m_Set, 0, 0), 0x0FFFu);
    ED::CLandscapeRegions::DbgSetCalcVisibilityBits(-1);
    EXPECT_TRUE(ED::CLandscapeRegions::GetCalcVisibilityBits());
    ED::CLandscapeRegions::DbgSetCalcVisibilityBits(0);
    EXPECT_FALSE(ED::CLandscapeRegions::GetCalcVisibilityBits());

    // The script function of the "Display" table.
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ED::RegisterDisplayScriptTable(state);
    // From script 2 turns the switch on as 1 does, and -1 flips it back off. Of the last pair only
    // the final 0 decides the state checked.
    ASSERT_TRUE(state->RunString("Display.DbgSetCalcVisibilityBits(2)"));
    EXPECT_TRUE(ED::CLandscapeRegions::GetCalcVisibilityBits());
    ASSERT_TRUE(state->RunString("Display.DbgSetCalcVisibilityBits(-1)"));
    EXPECT_FALSE(ED::CLandscapeRegions::GetCalcVisibilityBits());
    ASSERT_TRUE(state->RunString("Display.DbgSetCalcVisibilityBits(-0.5) Display.DbgSetCalcVisibilityBits(0)"));
    EXPECT_FALSE(ED::CLandscapeRegions::GetCalcVisibilityBits());
    // The display lets go of the script state before it is closed, so that it keeps no pointer to
    // a closed state.
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(state);
}

TEST_F(LandscapeRegionsTest, ThePrepassOrdersByDistanceAndChoosesLevels) {
    Make(513);
    m_Neighbours.Position = {0, 0, 3000};
    m_Neighbours.Look = {0, 5, -3};  // reference point (0, 3200)
    EXPECT_EQ(Frame(2000.0f), 16u);  // column 0 only
    // This refers to the regions' own list, so each later Frame shows through it. It ends with the
    // regions and must not be used after the next Make.
    const auto& visible = m_Regions->GetVisibleList();
    ASSERT_EQ(visible.size(), 16u);
    // Nearest first: rows 0 and 1 tie, then row 2 and on.
    EXPECT_LE(visible[0].Row, 1);
    EXPECT_LE(visible[1].Row, 1);
    // From row 2 on the distance grows with the row, so index and row agree. Rows 0 and 1 have
    // centres at y 1600 and 4800, both 1600 from the reference point, and may come in either
    // order.
    for (size_t i = 2; i < visible.size(); ++i) EXPECT_EQ(visible[i].Row, static_cast<int32_t>(i));
    // Squared distances 5e6 .. 67e6: level 4; 128e6 .. 312e6: 3; 435e6 ..
    // 578e6: 2; from 742e6: 1.
    const int32_t sides[16] = {512, 512, 512, 512, 256, 256, 256, 128, 128, 32, 32, 32, 32, 16, 16, 16};
    for (const auto& v : visible) EXPECT_EQ(v.Entry->GetSide(), sides[v.Row]) << "row " << v.Row;

    // In screenshot mode the camera's height over the last region counts
    // too: 4000 above it is below every H but the last, so the distances
    // rule; 6000 above reaches H[3] = 5000 and no region gets level 4.
    m_Neighbours.Screenshot = true;
    // Heights count from the flat ground at 2000, so a camera at 6000 is 4000 above it and the one
    // at 8000 below is 6000 above.
    m_Neighbours.Position = {0, 0, 6000};
    Frame(2000.0f);
    for (const auto& v : visible) EXPECT_EQ(v.Entry->GetSide(), sides[v.Row]) << "row " << v.Row;
    m_Neighbours.Position = {0, 0, 8000};
    Frame(2000.0f);
    for (const auto& v : visible) EXPECT_LE(v.Entry->GetSide(), 256) << "row " << v.Row;

    // Without any cache entry every region is left out.
    Make(65, 0);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(m_Regions->GetVisibleList().empty());
}

TEST_F(LandscapeRegionsTest, BakesOnlyWhatTheCacheLacks) {
    Make(65);
    EXPECT_EQ(Frame(), 4u);
    EXPECT_EQ(m_Regions->GetVisibleList().size(), 4u);
    m_Neighbours.Position = {3300, 100, 5200};  // a camera move
    // No bake is needed, but the list must still be full: a region whose entry is kept has to be
    // listed again each frame.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(m_Regions->GetVisibleList().size(), 4u);

    // Vertex colours only: the region is baked again, its bounds stay.
    const uint64_t bounds = m_Regions->GetBoundsComputations();
    // Node (40, 40) lies in region (1, 1), so just one of the four regions loses its baked entry.
    // Colours don't alter heights, which is why the bounds needn't be computed again.
    m_VertexColors.MarkNode(40, 40);
    m_Regions->ApplyLogicChanges();
    EXPECT_EQ(m_Regions->GetBoundsComputations(), bounds);
    EXPECT_EQ(Frame(), 1u);
}

// Spread bakes: the first frame shows every region from a coarse bake, each
// later frame bakes at most the count at the regions' own levels, nearest
// first, until the ground looks as it does baked at once and nothing is
// baked again; a screenshot bakes all at once.
TEST_F(LandscapeRegionsTest, SpreadBakesShowTheWholeGroundAndSharpenNearestFirst) {
    const int32_t sides[16] = {512, 512, 512, 512, 256, 256, 256, 128, 128, 32, 32, 32, 32, 16, 16, 16};
    // The count is static and is set before Make, so the new landscape starts out spreading its
    // bakes.
    ED::CLandscapeRegions::SetFineBakesPerFrame(2);
    Make(513);
    m_Neighbours.Position = {0, 0, 3000};
    m_Neighbours.Look = {0, 5, -3};
    const auto& visible = m_Regions->GetVisibleList();
    EXPECT_EQ(Frame(2000.0f), 16u);
    ASSERT_EQ(visible.size(), 16u);
    for (const auto& v : visible) EXPECT_EQ(v.Entry->GetSide(), 16) << "row " << v.Row;
    // The coarse stand-ins are made on the CPU: the first frame draws no bake.
    EXPECT_EQ(m_Cache->GetBakeCount(), 0u);
    EXPECT_EQ(m_Cache->GetStandInCount(), 16u);
    EXPECT_EQ(Frame(2000.0f), 2u);
    EXPECT_EQ(m_Cache->GetBakeCount(), 2u);
    ASSERT_EQ(visible.size(), 16u);
    // Two bakes a frame go to the two nearest regions, rows 0 and 1; the others keep showing their
    // coarse entry of side 16.
    for (const auto& v : visible) EXPECT_EQ(v.Entry->GetSide(), v.Row <= 1 ? 512 : 16) << "row " << v.Row;
    // Rows 2 to 12 get their own levels; rows 13 to 15 find no entry of
    // theirs left, take a coarse one once each and keep it.
    std::vector<uint64_t> bakes;
    // Rows 2 to 12 need 11 bakes and rows 13 to 15 one each, 14 in all: seven frames of two. The
    // two zeros after them show that rows without an entry of their own level don't try again
    // every frame.
    for (int frame = 0; frame < 9; ++frame) bakes.push_back(Frame(2000.0f));
    EXPECT_EQ(bakes, (std::vector<uint64_t>{2, 2, 2, 2, 2, 2, 2, 0, 0}));
    ASSERT_EQ(visible.size(), 16u);
    for (const auto& v : visible) EXPECT_EQ(v.Entry->GetSide(), sides[v.Row]) << "row " << v.Row;

    m_Neighbours.Screenshot = true;
    m_Neighbours.Position = {0, 0, 6000};
    // The count of 2 still holds here, so the 16 bakes in one frame at the final sides come from
    // screenshot mode alone.
    Make(513);
    EXPECT_EQ(Frame(2000.0f), 16u);
    for (const auto& v : m_Regions->GetVisibleList()) EXPECT_EQ(v.Entry->GetSide(), sides[v.Row]) << "row " << v.Row;
}

TEST_F(LandscapeRegionsTest, LogicChangesReachTheRegionsAndAreCleared) {
    Make(65);
    // Makes the region fakes, without which no one would be there to log the changes.
    Frame();
    int terrainSignals = 0, waterSignals = 0;
    // What the terrain signal's listeners see of the changed regions.
    std::vector<std::pair<int32_t, int32_t>> changedAtSignal;
    // Receives both signals and counts them. Given the regions, it also notes which of them report
    // a change while the signal is running.
    struct SCounter {
        int* n;
        ED::CLandscapeRegions* Regions = nullptr;
        std::vector<std::pair<int32_t, int32_t>>* Changed = nullptr;
        void Count() {
            ++*n;
            if (Regions == nullptr) return;
            // The range goes one past the 2 by 2 grid on each side, so it also checks that places
            // outside the landscape report no change.
            for (int32_t r = -1; r <= 2; ++r)
                for (int32_t c = -1; c <= 2; ++c)
                    if (Regions->IsTerrainChangedAt(c, r)) Changed->emplace_back(c, r);
        }
    } terrain{&terrainSignals, m_Regions.get(), &changedAtSignal}, water{&waterSignals};
    Tw::Connect(m_Regions->OnTerrainChanged, &terrain, &SCounter::Count);
    Tw::Connect(m_Regions->OnWaterChanged, &water, &SCounter::Count);
    m_Water[3]->Water = true;  // region (1, 1)

    // Node 40 is well inside the region, away from the border nodes 32 and 64 that neighbouring
    // regions share, so only one region may react.
    m_HiRes->SetHeight(40, 40, 2500);  // region (1, 1) only
    m_Log.clear();
    const uint64_t bounds = m_Regions->GetBoundsComputations();
    m_Regions->ApplyLogicChanges();
    EXPECT_EQ(m_Log, (Log{"changed 1,1 10000", "invalidate 1,1"}));
    EXPECT_EQ(m_Regions->GetBoundsComputations(), bounds + 1);
    EXPECT_EQ(terrainSignals, 1);
    EXPECT_EQ(waterSignals, 0);
    // The changed region is still marked while listeners run, and the marks are gone once
    // ApplyLogicChanges returns. Clearing them before the signal would leave listeners unable to
    // tell what changed.
    EXPECT_EQ(changedAtSignal, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    EXPECT_FALSE(m_HiRes->GetChangeFlags().IsAnyChanged());
    EXPECT_FALSE(m_Regions->IsTerrainChangedAt(1, 1));
    EXPECT_EQ(Frame(), 1u);

    // Nothing changed: nothing happens.
    m_Log.clear();
    m_Regions->ApplyLogicChanges();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(terrainSignals, 1);

    // Block 3 (water types) alone: the water signal, no terrain signal, and
    // the water region builds again (its water may be gone).
    m_LowRes->GetWaterTypeChanges().MarkNode(2, 2);
    m_Regions->ApplyLogicChanges();
    EXPECT_EQ(m_Log, (Log{"changed 0,0 00001", "invalidate 0,0"}));
    EXPECT_EQ(terrainSignals, 1);
    EXPECT_EQ(waterSignals, 1);
    EXPECT_FALSE(m_LowRes->GetWaterTypeChanges().IsAnyChanged());
    // The counters are locals and end with this test, while the regions live on until TearDown, so
    // they are disconnected here.
    Tw::DisconnectSlotsOf(m_Regions->OnTerrainChanged, &terrain);
    Tw::DisconnectSlotsOf(m_Regions->OnWaterChanged, &water);
}

// Fixes the order of the water passes for one level: refraction, then one round per effect, then
// the shore waves in two passes, and the sky reflection last.
TEST_F(LandscapeRegionsTest, WaterPassesCallTheirNeighboursInOrder) {
    Make(65);
    Frame();
    // Types 1, 2 and 3 together need effects 100 and 101. Each effect is drawn for both wet
    // regions, even though region (1, 1) has only type 3. Shore waves come from region (0, 0)
    // alone.
    m_Water[0]->Water = true;
    m_Water[0]->Types = {1, 2};
    m_Water[0]->ShoreWaves = true;
    m_Water[3]->Water = true;
    m_Water[3]->Types = {3};
    m_Log.clear();
    void* lists[3] = {nullptr, nullptr, nullptr};
    m_Regions->RenderWater(m_Set, lists, true, 0);
    const Log expected = {
        "refraction 500 skip 0 batch 1",
        "water effect 100",
        "level 0,0 500 effect 100",
        "level 1,1 500 effect 100",
        "water effect end",
        "water effect 101",
        "level 0,0 500 effect 101",
        "level 1,1 500 effect 101",
        "water effect end",
        "shore begin 7 pass 0",
        "shore 0,0 type 7",
        "shore end 7 pass 0",
        "shore begin 7 pass 1",
        "shore 0,0 type 7",
        "shore end 7 pass 1",
        "sky reflection 2000",
    };
    EXPECT_EQ(m_Log, expected);

    // Shore waves off by render flag 14; simple water skips refraction.
    m_Log.clear();
    m_Neighbours.Flags = 1u << ED::RenderFlagShoreWaves;
    m_Neighbours.SimpleWater = true;
    m_Regions->RenderWater(m_Set, lists, false, 0);
    EXPECT_EQ(m_Log.front(), "refraction 500 skip 1 batch 0");
    for (const std::string& line : m_Log) EXPECT_EQ(line.find("shore"), std::string::npos) << line;

    // Nothing water-related in the second mode.
    m_Log.clear();
    m_Neighbours.SecondMode = true;
    m_Regions->RenderWater(m_Set, lists, false, 0);
    m_Regions->RenderFrozenWater(m_Set, 500.0f);
    m_Regions->RenderShoreWavePass(500.0f, m_Set);
    EXPECT_TRUE(m_Log.empty());
    m_Neighbours.SecondMode = false;
    // Frozen water is drawn for the two wet regions out of four, and the ice strength, still 0
    // here, has no say in it.
    m_Regions->RenderFrozenWater(m_Set, 500.0f);
    EXPECT_EQ(m_Log, (Log{"frozen 0,0", "frozen 1,1"}));

    std::vector<float> levels;
    m_Regions->CollectFreezingWaterLevels(m_Set, levels);
    EXPECT_TRUE(levels.empty());  // no ice
    m_Neighbours.Ice = 0.5f;
    // The fake adds 500 each time it is asked, so a size of 2 means that only the two wet regions
    // were asked.
    m_Regions->CollectFreezingWaterLevels(m_Set, levels);
    EXPECT_EQ(levels.size(), 2u);
}

// A spread start draws no water mirrors in its first frame (the targets are
// only cleared), and every mirror from the second frame on; a screenshot and
// simple water draw their first frame as any other.
TEST_F(LandscapeRegionsTest, SpreadStartDrawsTheWaterMirrorsFromTheSecondFrame) {
    void* lists[3] = {nullptr, nullptr, nullptr};
    // Runs a frame and its water pass and returns only the lines about mirrors and levels. Frame
    // comes first because it makes the water fakes that are then set wet; the log is cleared after
    // it to leave the water pass alone.
    const auto waterFrame = [&] {
        Frame();
        m_Water[0]->Water = true;
        m_Water[0]->Types = {1};
        m_Log.clear();
        m_Regions->RenderWater(m_Set, lists, true, 0);
        Log mirrors;
        for (const std::string& line : m_Log) {
            // A result of 0 from find means the line starts with the word, so "water effect" lines
            // are dropped.
            if (line.find("refraction") == 0 || line.find("mirrors") == 0 || line.find("sky") == 0 ||
                line.find("level") == 0) {
                mirrors.push_back(line);
            }
        }
        return mirrors;
    };
    // In the first frame the water surface itself is still drawn, as the level line shows; only
    // refraction and sky reflection are left out. Type 1 is odd, hence effect 101.
    const Log cleared = {"mirrors cleared 500", "level 0,0 500 effect 101"};
    const Log drawn = {"refraction 500 skip 0 batch 1", "level 0,0 500 effect 101", "sky reflection 2000"};
    ED::CLandscapeRegions::SetFineBakesPerFrame(2);
    Make(65);
    EXPECT_EQ(waterFrame(), cleared);
    EXPECT_EQ(waterFrame(), drawn);
    EXPECT_EQ(waterFrame(), drawn);
    // A new landscape starts again.
    Make(65);
    EXPECT_EQ(waterFrame(), cleared);

    m_Neighbours.Screenshot = true;
    Make(65);
    EXPECT_EQ(waterFrame(), drawn);
    m_Neighbours.Screenshot = false;
    m_Neighbours.SimpleWater = true;
    Make(65);
    EXPECT_EQ(waterFrame().front(), "refraction 500 skip 1 batch 1");

    m_Neighbours.SimpleWater = false;
    ED::CLandscapeRegions::SetFineBakesPerFrame(0);
    Make(65);
    EXPECT_EQ(waterFrame(), drawn);
}

// Checks that each pass draws between its begin and end, row by row, and that a failed begin leads
// to neither draws nor an end.
TEST_F(LandscapeRegionsTest, DecalShadowAndFogPassesWrapTheirDraws) {
    Make(65);
    Frame();
    m_Water[1]->Water = true;
    m_Log.clear();
    m_Regions->RenderDecals(m_Set, 2);
    m_Regions->RenderTerrainForShadows(m_Set);
    m_Regions->RenderFogOfWar(m_Set);  // Begin fails: nothing drawn
    Log expected = {"decals begin 2", "decals 2 0,0", "decals 2 1,0", "decals 2 0,1", "decals 2 1,1", "decals end 2",
                    "shadow begin", "terrain 0,0", "terrain 1,0", "terrain 0,1", "terrain 1,1", "shadow end",
                    "fog begin"};
    EXPECT_EQ(m_Log, expected);
    m_Log.clear();
    m_Fog.Begins = true;
    m_Regions->RenderFogOfWar(m_Set);
    // Water goes before terrain, and only for the one wet region, which is index 1 and so (1, 0).
    expected = {"fog begin", "water 1,0", "terrain 0,0", "terrain 1,0", "terrain 0,1", "terrain 1,1", "fog end"};
    EXPECT_EQ(m_Log, expected);
    m_Log.clear();
    m_Neighbours.Begins = false;
    m_Regions->RenderDecals(m_Set, 1);
    m_Regions->RenderTerrainForShadows(m_Set);
    EXPECT_EQ(m_Log, (Log{"decals begin 1", "shadow begin"}));
}

// Checks that a normal comes from the region that holds the node, in local coordinates, and is a
// plain upward one where there is no region.
TEST_F(LandscapeRegionsTest, NormalsAndTheFarthestVisibleDistance) {
    Make(65);
    EXPECT_FLOAT_EQ(m_Regions->GetTerrainNormal(40, 5).z, 1.0f);  // no region yet
    const float origin[3] = {0, 0, 0};
    // Nothing has been made visible yet, so the set is empty and the distance is 0.
    EXPECT_EQ(m_Regions->GetFarthestVisibleDistance(m_Set, origin), 0.0f);
    Frame();
    const Gfx::Vec3 n = m_Regions->GetTerrainNormal(40, 5);
    // Column 40 is node 8 of region 1, as 40 - 32 = 8. The x value proves that the region
    // answered, since z is 1 for the upward normal as well.
    EXPECT_EQ(n.x, 8.0f);
    EXPECT_EQ(n.y, 5.0f);
    EXPECT_EQ(n.z, 1.0f);  // region (1, 0)
    // 64 / 32 = 2 is past the last region column, 1, so the upward normal is returned although the
    // node exists on the map.
    EXPECT_FLOAT_EQ(m_Regions->GetTerrainNormal(64, 5).z, 1.0f);  // beyond the regions
    EXPECT_FLOAT_EQ(m_Regions->GetTerrainNormal(70, 70).x, 0.0f);
    // The farthest corner: (6400, 6400, 3000).
    EXPECT_FLOAT_EQ(m_Regions->GetFarthestVisibleDistance(m_Set, origin),
                    std::sqrt(6400.0f * 6400 * 2 + 3000.0f * 3000));
}

}  // namespace
