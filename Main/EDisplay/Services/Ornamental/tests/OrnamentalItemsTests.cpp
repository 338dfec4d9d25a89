// Ornamental items: groups by effect, the per-cell regions, the draws in
// batches of 20 and which instances a draw keeps.

#include "EDisplay/Services/Ornamental/OrnamentalItems.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Trees/tests/TreeTestSupport.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"

namespace {

namespace Kit = Platform::Kit;
using TreeTest::CFakeTreeEntity;
using TreeTest::CFakeTreeIterator;

// A model of one upright square (two triangles, four corners).
Kit::Clump* MakeOrnamentalModel() {
    Kit::Geometry* geometry = Kit::Geometry::Create(4, 2, Kit::GEO_POSITIONS | Kit::GEO_TEXTURED, 1);
    const Kit::Vec3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    for (int c = 0; c < 4; ++c) {
        geometry->GetMorphTarget(0)->positions[c] = corners[c];
        geometry->GetTexCoords(0)[c] = {corners[c].x / 10, corners[c].z / 10};
    }
    return OverlayTest::ClumpOfTriangles(geometry, {{0, 1, 2}, {0, 2, 3}});
}

std::string OrnamentalEffect(int priority) {
    return OverlayTest::TrivialEffect("float4 g_Instances[80];\nint EffectProperty_Priority = " +
                                      std::to_string(priority) + ";");
}

class OrnamentalItemsTest : public OverlayTest::CRecordingEngineTest {
protected:
    // Entity types: 1 and 2 with "OrnLow", 3 with "OrnHigh" (the higher
    // priority), 4 not ornamental, 5 naming an effect without a file;
    // every type's model key is its own slot in m_Models.
    void SetUp() override {
        AddEffect("OrnLow.fx", OrnamentalEffect(1));
        AddEffect("OrnHigh.fx", OrnamentalEffect(7));
        CRecordingEngineTest::SetUp();
        m_Clump = MakeOrnamentalModel();
        m_TypeEffects = {{1, "OrnLow"}, {2, "OrnLow"}, {3, "OrnHigh"}, {5, "OrnMissing"}};
        for (uint32_t type = 1; type <= 5; ++type) {
            SModel& m = m_Models[type];
            m.Model.Clump = m_Clump;
            m.Model.AlphaBlended = true;
            m.Model.VisibilityDistanceSquared = 0.0f;
        }
    }
    void TearDown() override {
        m_Items.reset();
        Kit::Clump::Destroy(m_Clump);
        CRecordingEngineTest::TearDown();
    }
    struct SModel {
        ED::SOrnamentalModel Model;
    };

    ED::SOrnamentalItemsParams Params() {
        ED::SOrnamentalItemsParams params;
        params.Effects = Effects();
        params.TypeCount = 6;
        params.TypeEffect = [this](uint32_t type) {
            const auto found = m_TypeEffects.find(type);
            return found != m_TypeEffects.end() ? found->second : std::string();
        };
        params.TypeModel = [this](uint32_t type, ED::SOrnamentalModel& out) {
            const auto found = m_Models.find(type);
            if (found == m_Models.end()) return false;
            out = found->second.Model;
            return true;
        };
        params.TypeModelKey = [this](uint32_t type) -> const void* {
            const auto found = m_Models.find(type);
            return found != m_Models.end() ? &found->second : nullptr;
        };
        params.EntityModelKey = [params](uint32_t type, uint32_t) { return params.TypeModelKey(type); };
        params.TerrainHeight = [](float, float) { return 50.0f; };
        params.SurfaceHeight = [](float, float) { return 80.0f; };
        params.FogOfWarOff = [this] { return m_FogOff; };
        params.ExplorationStamp = [this] { return m_Stamp; };
        params.Explored = [this](int32_t column, int32_t row) {
            ++m_ExploredQueries;
            return column < m_ExploredColumns && row < 10;
        };
        params.SeasonFactor = [this](uint32_t) { return m_Season; };
        return params;
    }
    ED::COrnamentalItems& Make() {
        m_Items = std::make_unique<ED::COrnamentalItems>(Params());
        return *m_Items;
    }
    CFakeTreeEntity& Entity(uint32_t type, float x, float y) {
        m_Entities.push_back(std::make_unique<CFakeTreeEntity>(uint32_t(m_Entities.size() + 100), type, x, y));
        return *m_Entities.back();
    }
    // Refreshes cell (0, 0) with every entity made so far.
    void Refresh(ED::COrnamentalItems& items, uint32_t counter = 1) {
        std::vector<CFakeTreeEntity*> all;
        for (const auto& e : m_Entities) all.push_back(e.get());
        auto* iterator = new CFakeTreeIterator(all);
        items.RefreshRegion(0, 0, iterator, counter);
        iterator->Release();
    }
    // The copies drawn by each draw since `since`.
    std::vector<uint32_t> DrawnCopies(uint64_t since) const {
        std::vector<uint32_t> copies;
        for (uint64_t n = since; n < Device()->DrawCount(); ++n) copies.push_back(Device()->Draw(n).primitiveCount / 2);
        return copies;
    }

    Kit::Clump* m_Clump = nullptr;
    std::map<uint32_t, std::string> m_TypeEffects;
    std::map<uint32_t, SModel> m_Models;
    std::vector<std::unique_ptr<CFakeTreeEntity>> m_Entities;
    std::unique_ptr<ED::COrnamentalItems> m_Items;
    bool m_FogOff = true;
    uint32_t m_Stamp = 0;
    int32_t m_ExploredColumns = 10;
    uint32_t m_ExploredQueries = 0;
    float m_Season = 1.0f;
};

// Types of one effect share a group and its buffers; another effect makes
// a second group; groups go by descending priority; types without an
// ornamental effect or whose effect does not load are left out.
TEST_F(OrnamentalItemsTest, TypesAreGroupedByEffectAndSortedByPriority) {
    ED::COrnamentalItems& items = Make();
    const auto& groups = items.GetGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], nullptr);
    EXPECT_EQ(groups[1]->Types, (std::vector<uint32_t>{3}));
    EXPECT_EQ(groups[1]->Priority, 7);
    EXPECT_EQ(groups[2]->Types, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(groups[2]->Vertices && groups[2]->Indices);
    const ED::SOrnamentalRecord* two = items.FindRecord(&m_Models[2]);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Group, 2);
    EXPECT_EQ(two->Index, 1);
    EXPECT_EQ(two->Geometry.Copies, ED::kOrnamentalCopies);
    EXPECT_EQ(two->Geometry.FirstVertex, ED::kOrnamentalCopies * 4);  // after type 1's copies
    EXPECT_EQ(items.FindRecord(&m_Models[4]), nullptr);
    EXPECT_EQ(items.FindRecord(&m_Models[5]), nullptr);
    ASSERT_EQ(items.GetLists().size(), 3u);
    EXPECT_EQ(items.GetLists()[2].size(), 2u);
}

// 45 instances of a type in view are drawn 20, 20 and 5 at a time, in
// their group's pass only; a type drawn opaque is drawn in neither pass.
TEST_F(OrnamentalItemsTest, InstancesAreDrawnTwentyAtATimeInTheirPass) {
    m_Models[3].Model.AlphaBlended = false;  // opaque (0x10)
    ED::COrnamentalItems& items = Make();
    for (int k = 0; k < 45; ++k) Entity(1, 100.0f + 10.0f * float(k), 200.0f);
    for (int k = 0; k < 3; ++k) Entity(3, 500.0f, 100.0f + 10.0f * float(k));
    Refresh(items);
    items.HandRegions(OverlayTest::VisibleCells({{0, 0}}));
    EXPECT_EQ(items.GetLists()[2][0].size(), 45u);
    EXPECT_EQ(items.GetLists()[1][0].size(), 3u);
    const ED::SOrnamentalCamera camera;
    uint64_t since = Device()->DrawCount();
    Frame([&] { items.Render(ED::kOrnamentalAlphaTestPass, camera); });
    EXPECT_TRUE(DrawnCopies(since).empty());  // alpha blended, one pass: not in the alpha-test pass
    since = Device()->DrawCount();
    Frame([&] { items.Render(ED::kOrnamentalAlphaBlendPass, camera); });
    EXPECT_EQ(DrawnCopies(since), (std::vector<uint32_t>{20, 20, 5}));

    // Out of view the cell hands nothing over.
    items.HandRegions(OverlayTest::VisibleCells({{1, 0}}));
    since = Device()->DrawCount();
    Frame([&] { items.Render(ED::kOrnamentalAlphaBlendPass, camera); });
    EXPECT_TRUE(DrawnCopies(since).empty());
}

// A refresh stands each instance on the terrain (or the surface), keeps
// its square and writes its transform; the cell's counter is kept.
TEST_F(OrnamentalItemsTest, RegionRefreshPlacesInstances) {
    m_Models[2].Model.OnSurface = true;
    ED::COrnamentalItems& items = Make();
    CFakeTreeEntity& turned = Entity(1, 250.0f, 730.0f);
    turned.Scale = 2.0f;
    Entity(2, 120.0f, 40.0f);
    Entity(4, 10.0f, 10.0f);  // not ornamental
    Entity(1, 5.0f, 5.0f);
    Refresh(items, 7);
    EXPECT_EQ(items.GetRegionCounter(0, 0), 7u);
    EXPECT_EQ(items.GetRegionCounter(1, 0), UINT32_MAX);
    const auto& instances = items.GetRegion(0, 0)->GetInstances();
    ASSERT_EQ(instances.size(), 3u);
    // Type 1's two (in entity order), then type 2's.
    EXPECT_EQ(instances[0].Column, 2u);
    EXPECT_EQ(instances[0].Row, 7u);
    EXPECT_FLOAT_EQ(instances[0].Data[0], 2.0f);
    EXPECT_FLOAT_EQ(instances[0].Data[10], 2.0f);
    EXPECT_FLOAT_EQ(instances[0].Data[3], 250.0f);
    EXPECT_FLOAT_EQ(instances[0].Data[11], 50.0f);
    EXPECT_FLOAT_EQ(instances[1].Data[3], 5.0f);
    EXPECT_FLOAT_EQ(instances[2].Data[11], 80.0f);  // on the surface
    EXPECT_EQ(instances[2].Tint, 0xFFFFFFFFu);
}

// Which instances a draw keeps and how they fade: the season factor
// shrinks the visible distance and hides out-of-season types; V = 0 draws
// everything with fade 1; with fading off every instance is drawn with
// fade 1.
TEST_F(OrnamentalItemsTest, DistanceSeasonAndFading) {
    m_Models[1].Model.VisibilityDistanceSquared = 1000.0f * 1000.0f;
    ED::COrnamentalItems& items = Make();
    for (float d : {100.0f, 900.0f, 980.0f, 1200.0f}) Entity(1, d, 0.0f);
    for (float d : {100.0f, 5000.0f}) Entity(2, d, 0.0f);
    Refresh(items);
    items.HandRegions(OverlayTest::VisibleCells({{0, 0}}));
    ED::SOrnamentalCamera camera;
    camera.Z = 50.0f;  // at the instances' height
    const auto& one = items.GetLists()[2][0];
    const auto& two = items.GetLists()[2][1];
    const auto kept = [&](const std::vector<ED::SOrnamentalInstance*>& list) {
        std::vector<float> x;
        for (const auto& batch : ED::COrnamentalItems::PlanDraw(list, camera, false, items.Params()))
            for (const ED::SOrnamentalInstance* i : batch) x.push_back(i->Data[3]);
        return x;
    };
    EXPECT_EQ(kept(one), (std::vector<float>{100, 900, 980}));
    EXPECT_FLOAT_EQ(one[0]->Data[15], 1.0f);
    // 900² lies past the fade start (0.7 V) and before V.
    EXPECT_NEAR(one[1]->Data[15], (1e6f - 810000.0f) / 300000.0f, 1e-4f);
    EXPECT_EQ(kept(two), (std::vector<float>{100, 5000}));  // V = 0
    EXPECT_FLOAT_EQ(two[1]->Data[15], 1.0f);

    m_Season = 0.5f;  // half-way into the season: V shrinks to 500 000
    EXPECT_EQ(kept(one), (std::vector<float>{100}));
    m_Season = 0.005f;
    EXPECT_TRUE(kept(two).empty());
    m_Season = 1.0f;

    ED::SetOrnamentalFading(false);
    EXPECT_EQ(kept(one), (std::vector<float>{100, 900, 980, 1200}));
    EXPECT_FLOAT_EQ(one[3]->Data[15], 1.0f);
    EXPECT_FLOAT_EQ(one[1]->Data[15], 1.0f);
    ED::SetOrnamentalFading(true);

    // The camera's sphere test applies too.
    camera.InView = [](float x, float, float, float) { return x < 500.0f; };
    EXPECT_EQ(kept(one), (std::vector<float>{100}));
}

// With the fog of war drawn, instances on unexplored squares are not
// drawn; without it all are.
TEST_F(OrnamentalItemsTest, FogOfWarHidesUnexploredSquares) {
    ED::COrnamentalItems& items = Make();
    Entity(1, 500.0f, 500.0f);
    Entity(1, 1500.0f, 500.0f);  // square 15: unexplored
    Refresh(items);
    const auto visible = [&] {
        items.HandRegions(OverlayTest::VisibleCells({{0, 0}}));
        size_t n = 0;
        for (const auto& batch : ED::COrnamentalItems::PlanDraw(items.GetLists()[2][0], {}, false, items.Params()))
            n += batch.size();
        return n;
    };
    EXPECT_EQ(visible(), 2u);
    m_FogOff = false;
    m_Stamp = 3;
    EXPECT_EQ(visible(), 1u);
    // The squares are looked at once per change of the exploration's stamp.
    m_ExploredColumns = 20;
    EXPECT_EQ(visible(), 1u);
    m_Stamp = 4;
    EXPECT_EQ(visible(), 2u);
    m_ExploredColumns = 10;
    m_FogOff = true;
    EXPECT_EQ(visible(), 2u);
    // The fog's return looks again though the stamp stayed.
    m_FogOff = false;
    EXPECT_EQ(visible(), 1u);
    EXPECT_EQ(m_ExploredQueries, 6u);  // two squares at each of three looks
}

// The record's flags from the model's alpha settings, surface flag and
// terrain colour portions.
TEST(OrnamentalRecord, FlagsFromTheModel) {
    struct SCase {
        bool blended, twoPass;
        float onePass;
        bool surface;
        float light, vertex;
        uint32_t flags;
        float onePassStored;
    };
    const SCase cases[] = {
        {false, false, 0, false, 0, 0, 0x10, 0},       {true, false, 0, false, 0, 0, 0x40, 0},
        {true, true, 0, false, 0, 0, 0x60, 0},         {true, true, 400, false, 0, 0, 0x64, 400},
        {false, true, 400, true, 0, 0, 0x11, 0},       {true, false, 0, false, 0, 0.5f, 0x42, 0},
        {true, false, 0, false, -2.0f, 0, 0x40, 0},
    };
    for (const SCase& c : cases) {
        ED::SOrnamentalModel model;
        model.AlphaBlended = c.blended;
        model.TwoPass = c.twoPass;
        model.OnePassDistanceSquared = c.onePass;
        model.OnSurface = c.surface;
        model.LightPortion = c.light;
        model.VertexPortion = c.vertex;
        ED::SOrnamentalRecord record;
        ED::SetOrnamentalRecordFlags(model, record);
        EXPECT_EQ(record.Flags, c.flags) << c.blended << c.twoPass << c.onePass;
        EXPECT_FLOAT_EQ(record.OnePassDistance, c.onePassStored);
        EXPECT_GE(record.LightPortion, 0.0f);
    }
}

// The tint of a square: (1 - v) + v * c / 128 a channel, clamped.
TEST(OrnamentalRecord, TintFromTheTerrainVertexColour) {
    const uint8_t colour[3] = {128, 64, 255};  // red, green, blue
    EXPECT_EQ(ED::OrnamentalTint(0.0f, colour), 0xFFFFFFFFu);
    EXPECT_EQ(ED::OrnamentalTint(1.0f, colour), 0xFFFF7FFFu);  // blue clamped, green halved
    EXPECT_EQ(ED::OrnamentalTint(0.5f, colour), 0xFFFFBFFFu);
}

}  // namespace
