// The clutter billboards and the clutter regions over a small stand-in for
// the logic's clutter regions (items with stamps), drawn on the recording
// device.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Services/Clutter/ClutterBillboards.h"
#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// One logic region: items by type, a stamp, an origin.
class CFakeClutterRegion final : public EGL::IClutterRegionDisplay {
public:
    void CollectClutterTypes(std::vector<uint32_t>& types) const override {
        for (const auto& [type, items] : Items) types.push_back(type);
    }
    // The pointer leads into the map, so it holds only until the test alters that type's items.
    const std::vector<EGL::SClutterItem>* GetItems(uint32_t type) const override {
        const auto it = Items.find(type);
        return it != Items.end() ? &it->second : nullptr;
    }
    uint32_t GetChangeCounter() const override { return Stamp; }
    const EGL::C2DVector& GetMinCorner() const override { return Origin; }
    const EGL::C2DVector& GetMaxCorner() const override { return Origin; }

    std::map<uint32_t, std::vector<EGL::SClutterItem>> Items;
    // Tests raise this by hand to announce changed items, as the display compares nothing else.
    uint32_t Stamp = 1;
    EGL::C2DVector Origin;
};

class CFakeClutterRegions final : public EGL::IClutterRegionsDisplay {
public:
    // Looks up without creating, unlike At: a cell the test never set up gives null, and the
    // display then makes no region for it.
    const EGL::IClutterRegionDisplay* GetRegionAt(uint32_t column, uint32_t row) const override {
        const auto it = Regions.find({column, row});
        return it != Regions.end() ? &it->second : nullptr;
    }
    CFakeClutterRegion& At(uint32_t column, uint32_t row) {
        CFakeClutterRegion& region = Regions[{column, row}];
        // Regions lie 3200 units apart, so column 1 starts at x 3200. The origin is written again
        // on each call, while items and stamp are kept.
        region.Origin = {3200.0f * static_cast<float>(column), 3200.0f * static_cast<float>(row)};
        return region;
    }
    std::map<std::pair<uint32_t, uint32_t>, CFakeClutterRegion> Regions;
};

// n items of a type along x, one unit apart from x0.
std::vector<EGL::SClutterItem> ClutterLine(uint32_t n, uint16_t x0 = 0, uint8_t cover = 1) {
    // The default cover of 1 is the one value the display keeps. Offsets are 16 bits wide, so x0 +
    // n must stay within 65536.
    std::vector<EGL::SClutterItem> items;
    for (uint32_t i = 0; i < n; ++i)
        items.push_back({static_cast<uint16_t>(x0 + i), 100, 10, 20, 30, cover});
    return items;
}

// A viewer 500 units up who looks along +y, with a far distance of 9000 and a transition of 3000
// handed over as its inverse.
ED::SClutterViewState LookingNorthFrom(float x, float y) {
    ED::SClutterViewState view;
    view.Update({x, y, 500.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.75f, 9000.0f,
                1.0f / 3000.0f);
    return view;
}

// Sets up one clutter type, a fake logic and a recording effect, and makes display regions whose
// settings the tests can change while they run. The callbacks capture the fixture, so the regions
// must not outlive it; each test holds them in a local pointer.
class ClutterTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        // Declares the four parameters that RenderFromView sets by name, so that a test can read
        // the values back.
        AddEffect("Clutter.fx", OverlayTest::TrivialEffect("float4 g_BillboardVertices[4];\nfloat4 g_LODAndWindParameters;\n"
                                                           "float4 g_ColorModifier;\nfloat4 g_SeasonVisibility[16];"));
        CRecordingEngineTest::SetUp();
        m_Find = Kit::Texture::GetFindCallBack();
        // The clutter types share this name manager, so the entry read below is found under the
        // same id that the tests use as the key for their items.
        m_Grass = m_Names.RegisterID("ME_Grass");
        m_Types.Read(*MakeReader("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><ClutterVector><Clutter id=\"ME_Grass\"><MinWidth>40</MinWidth>"
                                 "<SeasonVisibility>6</SeasonVisibility></Clutter></ClutterVector></root>"),
                     "test");
    }
    static std::unique_ptr<Tw::ISerializationReader> MakeReader(const std::string& text) {
        auto* stream = new Tw::CMemoryStream();
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        // Writing leaves the position at the end of the stream; without going back to 0 the reader
        // would find no text.
        stream->SetPosition(0);
        return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReader(stream, true, false));
    }
    std::unique_ptr<ED::CClutterRegions> Make(int32_t density = 4) {
        ED::SClutterRegionsParams params;
        params.LogicRegions = [this] { return &m_Logic; };
        params.Types = &m_Types;
        params.Effects = Effects();
        // A slope along x makes the height depend on the position: an item at x 3201 must get
        // 320.1.
        params.Height = [](float x, float) { return x / 10.0f; };
        // Density and environment are read from the fixture when called, so a test can change them
        // after the regions were made.
        params.Density = [this] { return m_Density; };
        params.Environment = [this] { return m_Environment; };
        params.QualityChanged = &m_Quality;
        // Notes for each read whether the kit's own find callback was in place. It returns null,
        // so the texture is never held and each LoadTexture call arrives here.
        params.ReadTexture = [this](const char*) -> Kit::Texture* {
            m_FindsThroughCache.push_back(Kit::Texture::GetFindCallBack() == m_Find);
            return nullptr;
        };
        params.TextureName = [] { return "Clutter_Generic"; };
        // Must be set before the regions are made, because their constructor already asks for the
        // density.
        m_Density = density;
        return std::make_unique<ED::CClutterRegions>(std::move(params));
    }
    // The items' x offsets the display region kept, in item order.
    static std::vector<float> KeptX(const ED::CClutterRegion& region) {
        std::vector<float> xs;
        for (const auto& block : region.GetBlocks()) {
            for (const auto& [type, items] : block->Items) {
                for (const ED::SClutterBlockItem& item : items) xs.push_back(item.X);
            }
        }
        return xs;
    }
    uint32_t Render(ED::CClutterRegions& regions, const ED::CVisibleCellSet& cells) {
        const Gfx::Vec3 camera[4] = {{4000.0f, -8000.0f, 800.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
        uint32_t triangles = 0;
        // The draw runs inside the recorded frame, so its result comes out through the captured
        // variable.
        Frame([&] { triangles = regions.RenderFromView(cells, camera, 0.6f, 0.75f); });
        return triangles;
    }

    // Declared before the clutter types, which take its address: members are constructed in this
    // order and destroyed in reverse.
    Tw::CIDManager m_Names{ED::kClutterTypesIDManagerKey};
    ED::CClutterTypes m_Types{&m_Names};
    uint32_t m_Grass = 0;
    CFakeClutterRegions m_Logic;
    int32_t m_Density = 4;
    ED::SClutterEnvironment m_Environment;
    Tw::CSignal0 m_Quality;
    std::vector<bool> m_FindsThroughCache;
    Kit::Texture::FindCallBack m_Find = nullptr;
};

TEST(ClutterDensity, TheQualityOptionSetsTheItemsSkipped) {
    // The values 0 and 5 lie outside the named options and take the default of 7.
    const std::pair<int32_t, uint32_t> cases[] = {{4, 0}, {3, 1}, {2, 3}, {1, 7}, {0, 7}, {5, 7}};
    for (const auto& [option, step] : cases) EXPECT_EQ(ED::ClutterDensityStep(option), step) << option;
}

// Option 2 gives step 3. In the first fill items 3 and 7 are kept, and items 8 and 9 leave the
// counter at 2. In the second fill item 0 raises it to 3, so item 1 is kept, then 5 and 9.
TEST_F(ClutterTest, ThinningKeepsEveryFourthItemAndItsCounterCarriesOverARebuild) {
    m_Logic.At(0, 0).Items[m_Grass] = ClutterLine(10);
    auto regions = Make(2);
    regions->Update(OverlayTest::VisibleCells({{0, 0}}), 0);
    const ED::CClutterRegion* region = regions->FindRegion(0, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(KeptX(*region), (std::vector<float>{3.0f, 7.0f}));
    EXPECT_EQ(region->GetSkipCounter(), 2u);
    // The counter is not reset by the rebuild: the next kept item is the
    // second of the region.
    ++m_Logic.At(0, 0).Stamp;
    regions->Update(OverlayTest::VisibleCells({{0, 0}}), 0);
    EXPECT_EQ(KeptX(*regions->FindRegion(0, 0)), (std::vector<float>{1.0f, 5.0f, 9.0f}));
}

TEST_F(ClutterTest, ItemsOfUnknownTypesCoveredItemsAndRegionsBeyondTheGridAreLeftOut) {
    m_Logic.At(1, 0).Items[m_Grass] = ClutterLine(3);
    m_Logic.At(1, 0).Items[m_Grass + 7] = ClutterLine(5, 50);   // no such clutter type
    m_Logic.At(1, 0).Items[0] = ClutterLine(4, 70);             // a type the map names but no file
    auto covered = ClutterLine(2, 90, 2);                       // under a building
    m_Logic.At(1, 0).Items[m_Grass].insert(m_Logic.At(1, 0).Items[m_Grass].end(), covered.begin(), covered.end());
    auto regions = Make();
    regions->Update(OverlayTest::VisibleCells({{1, 0}}), 0);
    const ED::CClutterRegion* region = regions->FindRegion(1, 0);
    ASSERT_NE(region, nullptr);
    // Only the three uncovered items of the known type are left, moved by the region's origin of
    // 3200.
    EXPECT_EQ(KeptX(*region), (std::vector<float>{3200.0f, 3201.0f, 3202.0f}));
    EXPECT_EQ(region->GetBlocks()[0]->Items.begin()->second[1].Z, 320.1f);  // the terrain's height
}

TEST_F(ClutterTest, EightThousandAndOneItemsMakeTwoBlocksTheSecondStartingAtIndexZero) {
    // One item more than a block holds: item 8000 gives block 8000 / 8000 = 1 and index 8000 %
    // 8000 = 0.
    m_Logic.At(0, 0).Items[m_Grass] = ClutterLine(8001);
    auto regions = Make();
    regions->Update(OverlayTest::VisibleCells({{0, 0}}), 0);
    const ED::CClutterRegion* region = regions->FindRegion(0, 0);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->GetBlocks().size(), 2u);
    const auto& second = region->GetBlocks()[1]->Items.at(m_Grass);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Index, 0u);
    EXPECT_EQ(second[0].X, 8000.0f);
    EXPECT_EQ(region->GetBlocks()[0]->Items.at(m_Grass).back().Index, 7999u);
    // Drawn: two cells' worth of blades, six vertices (two triangles) each.
    EXPECT_EQ(Render(*regions, OverlayTest::VisibleCells({{0, 0}})), 2u * 8001u);
}

TEST_F(ClutterTest, RegionsRebuildOnlyWhenTheStampChangesAndAgeOutAfterThirtyTurnChanges) {
    m_Logic.At(0, 0).Items[m_Grass] = ClutterLine(4);
    auto regions = Make();
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    regions->Update(cells, 0);
    // Update only fills the items. The grid is built by the first draw, so without this one
    // IsBuilt would be false.
    Render(*regions, cells);
    const ED::CClutterRegion* region = regions->FindRegion(0, 0);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->GetBlocks()[0]->Grid.IsBuilt());
    // The same stamp: the built grid stays, frame after frame.
    for (int frame = 0; frame < 3; ++frame) regions->Update(cells, 0);
    EXPECT_TRUE(regions->FindRegion(0, 0)->GetBlocks()[0]->Grid.IsBuilt());
    ++m_Logic.At(0, 0).Stamp;
    regions->Update(cells, 0);
    // The refill replaces the blocks, and the new grid waits for a draw that does not happen here.
    EXPECT_FALSE(regions->FindRegion(0, 0)->GetBlocks()[0]->Grid.IsBuilt());

    // Drawn every turn: it stays; not drawn for 31 turn changes: dropped,
    // and built again from the logic when seen.
    const ED::CVisibleCellSet none = OverlayTest::VisibleCells({});
    // Each turn Update raises the age to 1 and the draw sets it back to 0, so the count below
    // starts from 0.
    for (uint32_t turn = 1; turn <= 40; ++turn) {
        regions->Update(cells, turn);
        Render(*regions, cells);
    }
    ASSERT_NE(regions->FindRegion(0, 0), nullptr);
    // Turns 41 to 70 are 30 changes, which brings the age exactly to the limit; the region is
    // dropped only above it.
    for (uint32_t turn = 41; turn <= 70; ++turn) regions->Update(none, turn);
    ASSERT_NE(regions->FindRegion(0, 0), nullptr);  // age 30
    regions->Update(none, 70);                      // the same turn: no ageing
    ASSERT_NE(regions->FindRegion(0, 0), nullptr);
    // The 31st change takes the age to 31, past the limit of 30.
    regions->Update(none, 71);
    EXPECT_EQ(regions->FindRegion(0, 0), nullptr);
    // The key stays in the map with a null region, so the entry count does not fall.
    EXPECT_EQ(regions->GetRegionEntryCount(), 1u);
    // The logic's stamp has not moved since the last fill; the region comes back because its
    // pointer is null.
    regions->Update(cells, 72);
    ASSERT_NE(regions->FindRegion(0, 0), nullptr);
    EXPECT_EQ(KeptX(*regions->FindRegion(0, 0)).size(), 4u);
}

TEST_F(ClutterTest, SnowHidesTheClutterThroughTheLevelOfDetail) {
    m_Logic.At(0, 0).Items[m_Grass] = ClutterLine(3);
    auto regions = Make();
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    regions->Update(cells, 0);
    // Set after Update on purpose: the environment is asked for at each draw, not when the regions
    // are filled.
    m_Environment.FarDistance = 9000.0f;
    m_Environment.TransitionLength = 3000.0f;
    m_Environment.SnowStrength = 0.0f;
    m_Environment.SeasonFactor = [](uint32_t mask) { return mask == 6 ? 0.25f : 1.0f; };
    // Three blades of two triangles each.
    EXPECT_EQ(Render(*regions, cells), 6u);
    Gfx::Vec4 lod = EffectVector("Clutter", "g_LODAndWindParameters");
    EXPECT_FLOAT_EQ(lod.x, 9000.0f);
    EXPECT_FLOAT_EQ(lod.y, 1.0f / 3000.0f);
    // Full snow gives (1 - 1) * 9000 = 0 for the far distance, while the inverse transition length
    // does not depend on snow.
    m_Environment.SnowStrength = 1.0f;
    Render(*regions, cells);
    lod = EffectVector("Clutter", "g_LODAndWindParameters");
    EXPECT_EQ(lod.x, 0.0f);
    EXPECT_FLOAT_EQ(lod.y, 1.0f / 3000.0f);
    EXPECT_EQ(lod.z, 1.0f);
    EXPECT_EQ(lod.w, 0.0f);
}

TEST_F(ClutterTest, ReloadingTheTextureReadsPastTheKitCacheAndRestoresIt) {
    auto regions = Make();
    // An empty set of cells is enough, since the texture is loaded before any region is looked at.
    Render(*regions, OverlayTest::VisibleCells({}));
    regions->ReloadClutterTexture();
    // The first read through the cache; the reload's with the cache's find
    // replaced; a missing texture is looked for at the next frame again.
    ASSERT_GE(m_FindsThroughCache.size(), 2u);
    EXPECT_TRUE(m_FindsThroughCache[0]);
    EXPECT_FALSE(m_FindsThroughCache[1]);
    EXPECT_EQ(Kit::Texture::GetFindCallBack(), m_Find);
    const size_t reads = m_FindsThroughCache.size();
    Render(*regions, OverlayTest::VisibleCells({}));
    // The reload's read gave null as well, so this frame asks exactly once more.
    EXPECT_EQ(m_FindsThroughCache.size(), reads + 1);
}

TEST_F(ClutterTest, AQualityChangeDropsTheRegionsAndThinsAnew) {
    m_Logic.At(0, 0).Items[m_Grass] = ClutterLine(8);
    auto regions = Make(4);
    regions->Update(OverlayTest::VisibleCells({{0, 0}}), 0);
    EXPECT_EQ(KeptX(*regions->FindRegion(0, 0)).size(), 8u);
    // Changed before the signal is sent, because the slot reads the density at once.
    m_Density = 3;
    Tw::InvokeSlots0(m_Quality);
    // The slot only drops the regions; nothing is filled again until the next Update.
    EXPECT_EQ(regions->FindRegion(0, 0), nullptr);
    regions->Update(OverlayTest::VisibleCells({{0, 0}}), 0);
    // The new region starts with its counter at 0, so step 1 keeps every second item from item 1
    // on.
    EXPECT_EQ(KeptX(*regions->FindRegion(0, 0)), (std::vector<float>{1.0f, 3.0f, 5.0f, 7.0f}));
}

// ---- the billboard grid ------------------------------------------------

class ClutterGridTest : public ClutterTest {
protected:
    ED::TClutterItemsByType Items(std::initializer_list<ED::SClutterBlockItem> items) {
        return {{m_Grass, std::vector<ED::SClutterBlockItem>(items)}};
    }
    // Returns the first blade found in the cells, so it suits grids made from one item. An empty
    // grid is recorded as a failure and gives a default blade.
    static ED::SClutterBlade OnlyBlade(const ED::CSpeedGrassRT& grid) {
        for (const auto& cell : grid.GetCells()) {
            if (!cell.Blades.empty()) return cell.Blades[0];
        }
        ADD_FAILURE() << "no blade";
        return {};
    }
};

TEST_F(ClutterGridTest, AnItemGetsTheSameVariationWhereverItIsBuiltAndItsTextureInsetByOne1024th) {
    ED::CSpeedGrassWrapper first, second;
    first.Build(Items({{500.0f, 700.0f, 30.0f, 0.2f, 0.4f, 0.6f, 1.0f, 3}}), m_Types, nullptr);
    // The same item comes second here, behind one far away, so a variation that depended on build
    // order or on the grid's extent would differ.
    second.Build(Items({{9000.0f, 10.0f, 0.0f}, {500.0f, 700.0f, 30.0f, 0.2f, 0.4f, 0.6f, 1.0f, 3}}), m_Types, nullptr);
    const ED::SClutterBlade a = OnlyBlade(first);
    ED::SClutterBlade b;
    for (const auto& blade : second.GetCells()[0].Blades) {
        // The other item has another x, so the position is enough to pick the right blade.
        if (blade.X == 500.0f) b = blade;
    }
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Phase, b.Phase);
    EXPECT_EQ(a.UA, b.UA);
    // The lower bound is the MinWidth of 40 that the fixture's type sets, as is the season mask of
    // 6 checked below.
    EXPECT_GE(a.Width, 40.0f);
    EXPECT_LE(a.Width, 100.0f);
    EXPECT_EQ(a.SeasonVisibility, 6u);
    // UMin 0 and UMax 1, mirrored or not; VMin 0, VMax 1.
    const float inset = 1.0f / 1024.0f;
    EXPECT_EQ(std::min(a.UA, a.UB), inset);
    EXPECT_EQ(std::max(a.UA, a.UB), 1.0f - inset);
    EXPECT_EQ(a.VA, inset);
    EXPECT_EQ(a.VB, 1.0f - inset);
    // A single item gives a grid without extent that still has a finite
    // cell around it.
    ASSERT_EQ(first.GetCells().size(), 1u);
    EXPECT_TRUE(std::isfinite(first.GetCells()[0].Radius));
    EXPECT_EQ(first.GetCells()[0].Blades.size(), 1u);
}

TEST_F(ClutterGridTest, CellsOutsideTheViewAreAllCulledAndNothingIsDrawn) {
    ED::CSpeedGrassWrapper grid;
    grid.Build(Items({{1000.0f, 1000.0f, 0.0f}, {1400.0f, 1200.0f, 0.0f}}), m_Types, nullptr);
    // Drawing needs filled buffers, so the test keeps the order that RenderRegions uses: build,
    // fill, draw.
    ASSERT_TRUE(grid.FillVertexBuffers(0, 0.0f));
    // Far to the east and looking away: the view's rectangle misses the grid.
    const uint64_t before = Device()->DrawCount();
    // Starts at 1 so that the expected 0 has to come from Draw itself.
    uint32_t triangles = 1;
    Frame([&] { triangles = grid.Draw(LookingNorthFrom(50000.0f, 50000.0f)); });
    EXPECT_EQ(triangles, 0u);
    EXPECT_TRUE(grid.IsAllCulled());
    EXPECT_EQ(Device()->DrawCount(), before);
    // Just south of it, looking north: one draw of both blades.
    Frame([&] {
        // RenderFromView sets the vertex format before its draws; here Draw is called directly, so
        // the test has to do it.
        Kit::D3D9::SetFVF(ED::ClutterVertexFormat());
        triangles = grid.Draw(LookingNorthFrom(1200.0f, -500.0f));
    });
    EXPECT_EQ(triangles, 4u);
    EXPECT_FALSE(grid.IsAllCulled());
    EXPECT_EQ(Device()->DrawCount(), before + 1);
    // North of it, looking away: outside the view's rectangle.
    Frame([&] { triangles = grid.Draw(LookingNorthFrom(1200.0f, 3000.0f)); });
    EXPECT_EQ(triangles, 0u);
}

TEST(ClutterVertices, TopCornersCarryTheBrightenedItemColourAndTheSwayTheMaskIsTheAlpha) {
    ED::SClutterBlade blade;
    blade.SeasonVisibility = 6;
    blade.Top[0] = 0.5f, blade.Top[1] = 0.0f, blade.Top[2] = 1.0f;
    blade.Bottom[0] = 0.2f, blade.Bottom[1] = 0.4f, blade.Bottom[2] = 0.6f;
    blade.Sway = 2.0f, blade.Phase = 0.1f;
    blade.UA = 0.1f, blade.UB = 0.9f, blade.VA = 0.2f, blade.VB = 0.8f;
    ED::SClutterVertex v[6];
    ED::WriteClutterBladeVertices(blade, 0.5f, 10.0f, v);
    // The quad is written as two triangles, 0 1 2 and 0 2 3, so corners 0 and 2 occur twice.
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].Corner, static_cast<float>(corners[i])) << i;
        EXPECT_EQ(v[i].Color >> 24, 6u) << i;
        EXPECT_FLOAT_EQ(v[i].Phase, 10.1f) << i;
    }
    // A factor of 0.5 moves each top channel halfway to 1: 0.5 becomes 0.75, 0 becomes 0.5, and 1
    // stays. Times 255 and cut to whole numbers that is BF, 7F and FF, below the mask 06.
    EXPECT_EQ(v[0].Color, 0x06BF7FFFu);  // 0.75, 0.5, 1 of the brightened top
    // Corner 2 is a bottom corner and is not brightened: 0.2, 0.4 and 0.6 times 255 are 33, 66 and
    // 99 in hexadecimal.
    EXPECT_EQ(v[2].Color, 0x06336699u);
    EXPECT_EQ(v[1].Sway, 1.5f);
    // This is corner 3, at the foot of the blade, which must stay still while the top moves.
    EXPECT_EQ(v[5].Sway, 0.0f);
    EXPECT_EQ(v[0].U, 0.9f);  // corner 0 (ub, va), corner 1 (ua, va), 3 (ub, vb)
    EXPECT_EQ(v[1].U, 0.1f);
    EXPECT_EQ(v[5].V, 0.8f);
    EXPECT_EQ(Gfx::FvfVertexSize(ED::ClutterVertexFormat()), 60u);
}

}  // namespace
