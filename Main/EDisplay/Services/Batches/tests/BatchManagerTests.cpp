// The batch manager over fake cells: areas rebuilt when their summed
// counters move and only while in view, thinning of removable batches,
// ageing once a turn, and picking and drawing through the effect batches.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// A textured square of 20 x 20 at the foot.
Kit::Clump* MakeBatchedSquare(Kit::Texture* texture) {
    Kit::Geometry* geometry = Kit::Geometry::Create(4, 2, Kit::GEO_POSITIONS | Kit::GEO_TEXTURED, 1);
    for (int c = 0; c < 4; ++c) {
        geometry->GetMorphTarget(0)->positions[c] = {(c & 1) ? 10.0f : -10.0f, (c & 2) ? 10.0f : -10.0f, 0.0f};
        geometry->GetTexCoords(0)[c] = {(c & 1) ? 1.0f : 0.0f, (c & 2) ? 1.0f : 0.0f};
    }
    return OverlayTest::ClumpOfTriangles(geometry, {{0, 1, 3}, {0, 3, 2}}, texture);
}

class BatchManagerTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("Batched.fx", OverlayTest::TrivialEffect("string EffectProperty_ShadowMapEffect = \"BatchedShadow\";\n"
                                                           "string EffectProperty_RefractionEffect = \"BatchedWater\";\n"));
        AddEffect("BatchedShadow.fx", OverlayTest::TrivialEffect(""));
        AddEffect("BatchedWater.fx", OverlayTest::TrivialEffect(""));
        // No shadow effect, and a refraction effect that does not exist.
        AddEffect("Plain.fx", OverlayTest::TrivialEffect("string EffectProperty_RefractionEffect = \"Missing\";\n"));
        CRecordingEngineTest::SetUp();
        Effects()->SetShadowEffectProperty("EffectProperty_ShadowMapEffect");
        m_Texture = Kit::Texture::Create(Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE));
        m_Clump = MakeBatchedSquare(m_Texture);
        Tw::ResolveResourceProxy(Effects()->GetProxyByName("Batched"));
        m_Effect = Effects()->GetIDManager().GetIDByName("Batched");
        Tw::ResolveResourceProxy(Effects()->GetProxyByName("Plain"));
        m_Plain = Effects()->GetIDManager().GetIDByName("Plain");
    }
    void TearDown() override {
        m_Manager.reset();
        Kit::Clump::Destroy(m_Clump);
        Kit::Texture::Destroy(m_Texture);
        CRecordingEngineTest::TearDown();
    }
    // Model 1 removable and casting shadows, model 2 not removable, model 3
    // without an effect, model 4 with the plain effect (all of the same
    // texture, so they share a texture group).
    ED::CBatchManager& Make(int32_t clutter, bool instancing = true);
    void Add(int32_t column, int32_t row, uint32_t model, float x, float y) {
        ED::SBatchEntity entity;
        entity.ID = m_NextID++;
        entity.Model = model;
        entity.Placement.X = x, entity.Placement.Y = y;
        m_Cells[{column, row}].push_back(entity);
    }
    size_t Instances(uint32_t area) const {
        ED::CEffectBatch* batch = m_Manager->FindEffectBatch(m_Effect);
        const ED::CModelBatch* model = m_Manager->FindModelBatch(1, false);
        const ED::CAreaGroup* group =
            batch != nullptr && model != nullptr
                ? batch->FindArea(reinterpret_cast<uintptr_t>(model->GetDiffuseRaster()), area)
                : nullptr;
        return group != nullptr ? group->GetInstanceCount() : 0;
    }

    Kit::Texture* m_Texture = nullptr;
    Kit::Clump* m_Clump = nullptr;
    uint32_t m_Effect = 0;
    uint32_t m_Plain = 0;
    uint32_t m_NextID = 100;
    std::map<std::pair<int32_t, int32_t>, std::vector<ED::SBatchEntity>> m_Cells;
    std::map<std::pair<int32_t, int32_t>, uint32_t> m_Counters;
    std::unique_ptr<ED::CBatchManager> m_Manager;
};

ED::CBatchManager& BatchManagerTest::Make(int32_t clutter, bool instancing) {
    ED::SBatchManagerSources sources;
    sources.Effects = Effects();
    sources.Instancing = instancing;
    sources.ClutterOption = clutter;
    sources.RegionColumns = sources.RegionRows = 4;
    sources.Counter = [this](int32_t column, int32_t row) {
        const auto found = m_Counters.find({column, row});
        return found != m_Counters.end() ? found->second : 0u;
    };
    sources.Entities = [this](int32_t column, int32_t row, const std::function<void(const ED::SBatchEntity&)>& f) {
        for (const ED::SBatchEntity& entity : m_Cells[{column, row}]) f(entity);
    };
    sources.Model = [this](uint32_t model, ED::SBatchModel& out) {
        if (model < 1 || model > 4) return false;
        out.Clump = m_Clump;
        out.NonRemovable = model == 2;
        out.CastShadow = model == 1 || model == 4;
        out.Effect = model == 3 ? 0 : model == 4 ? m_Plain : m_Effect;
        return true;
    };
    m_Manager = std::make_unique<ED::CBatchManager>(std::move(sources));
    return *m_Manager;
}

// Clutter 1 keeps the removable instances at counter positions 0, 3, 6 and
// every non-removable one; the counter runs over both, not over entities
// without a batch.
TEST_F(BatchManagerTest, RemovableBatchesAreThinned) {
    for (int k = 0; k < 7; ++k) Add(0, 0, 1, 100.0f + 50.0f * float(k), 100.0f);
    Add(1, 0, 3, 3500.0f, 100.0f);  // no effect: neither batched nor counted
    for (int k = 0; k < 3; ++k) Add(1, 0, 2, 3300.0f + 50.0f * float(k), 100.0f);
    m_Counters[{0, 0}] = 1;
    ED::CBatchManager& manager = Make(1);
    EXPECT_EQ(manager.GetThinningStep(), 3u);
    manager.Update(OverlayTest::VisibleCells({{0, 0}}), 1);
    EXPECT_EQ(Instances(0), 3u + 3u);
    EXPECT_EQ(manager.FindModelBatch(3, false), nullptr);

    ED::CBatchManager& full = Make(4);
    EXPECT_EQ(full.GetThinningStep(), 0u);
    full.Update(OverlayTest::VisibleCells({{0, 0}}), 1);
    EXPECT_EQ(Instances(0), 7u + 3u);
    EXPECT_EQ(Make(3).GetThinningStep(), 1u);
}

// An area is rebuilt only while one of its cells is in view and the sum of
// its cells' counters differs from the one it was built for.
TEST_F(BatchManagerTest, AreasAreRebuiltWhenTheirSummedCountersMove) {
    Add(0, 0, 1, 100.0f, 100.0f);
    m_Counters[{0, 0}] = 2;
    m_Counters[{1, 1}] = 5;
    ED::CBatchManager& manager = Make(4);
    const auto view = OverlayTest::VisibleCells({{0, 0}});
    manager.Update(view, 1);
    manager.Update(view, 1);
    manager.Update(view, 2);
    EXPECT_EQ(manager.GetRebuildCount(), 1u);
    EXPECT_EQ(manager.GetBuiltSum(0), 7);
    // Counters that move in opposite ways but keep the sum: no rebuild.
    m_Counters[{0, 0}] = 3, m_Counters[{1, 1}] = 4;
    manager.Update(view, 2);
    EXPECT_EQ(manager.GetRebuildCount(), 1u);
    m_Counters[{1, 0}] = 1;
    manager.Update(view, 2);
    EXPECT_EQ(manager.GetRebuildCount(), 2u);
    EXPECT_EQ(manager.GetBuiltSum(0), 8);
    // Out of view nothing is rebuilt (area (1, 1) comes into view: built
    // for its sum 0).
    m_Counters[{0, 0}] = 9;
    manager.Update(OverlayTest::VisibleCells({{3, 3}}), 2);
    EXPECT_EQ(manager.GetBuiltSum(0), 8);
    EXPECT_EQ(manager.GetBuiltSum(1u << 16 | 1u), 0);
}

// Ageing happens once a turn change; an area not drawn for 31 turn
// changes loses its instances and is rebuilt when next in view.
TEST_F(BatchManagerTest, UndrawnAreasAgeOutAndAreRebuilt) {
    Add(0, 0, 1, 100.0f, 100.0f);
    m_Counters[{0, 0}] = 1;
    ED::CBatchManager& manager = Make(4);
    manager.Update(OverlayTest::VisibleCells({{0, 0}}), 1);
    ASSERT_EQ(Instances(0), 1u);
    const auto away = OverlayTest::VisibleCells({{3, 3}});
    for (uint32_t turn = 2; turn < 2 + 30; ++turn) {
        manager.Update(away, turn);
        manager.Update(away, turn);  // the same turn ages once
    }
    EXPECT_EQ(Instances(0), 1u);
    manager.Update(away, 40);
    EXPECT_EQ(Instances(0), 0u);
    EXPECT_EQ(manager.GetBuiltSum(0), 0);
    manager.Update(OverlayTest::VisibleCells({{0, 0}}), 41);
    EXPECT_EQ(Instances(0), 1u);
    EXPECT_EQ(manager.GetBuiltSum(0), 1);
}

// Drawing: one instanced draw for the area in view; none without
// instancing.  Picking over empty ground finds nothing.
TEST_F(BatchManagerTest, DrawingAndPicking) {
    Add(0, 0, 1, 100.0f, 100.0f);
    Add(0, 0, 1, 300.0f, 100.0f);
    m_Counters[{0, 0}] = 1;
    ED::CBatchManager& manager = Make(4);
    const auto view = OverlayTest::VisibleCells({{0, 0}, {1, 0}});
    manager.Update(view, 1);
    uint64_t since = Device()->DrawCount();
    Frame([&] { manager.Render(ED::kBatchPassMain, view); });
    ASSERT_EQ(Device()->DrawCount(), since + 1);  // two visible cells, one area: drawn once
    EXPECT_EQ(Device()->LastDraw().instances, 2u);
    since = Device()->DrawCount();
    Frame([&] { manager.Render(ED::kBatchPassAlpha, view); });
    EXPECT_EQ(Device()->DrawCount(), since);  // not alpha blended
    EXPECT_EQ(manager.Pick({5000, 5000, 500}, {0, 0, -1}), 0u);
    EXPECT_EQ(manager.Pick({300, 100, 500}, {0, 0, -1}), 101u);

    ED::CBatchManager& without = Make(4, false);
    without.Update(view, 1);
    since = Device()->DrawCount();
    Frame([&] { without.Render(ED::kBatchPassMain, view); });
    EXPECT_EQ(Device()->DrawCount(), since);
}

// The shadow pass draws with the effect's shadow effect and nothing
// without one; the refraction pass with the effect its
// "EffectProperty_RefractionEffect" names, or its own when that one does
// not exist; the other passes with its own.
TEST_F(BatchManagerTest, EachPassChoosesItsEffect) {
    Add(0, 0, 1, 100.0f, 100.0f);
    Add(0, 0, 4, 300.0f, 100.0f);
    m_Counters[{0, 0}] = 1;
    ED::CBatchManager& manager = Make(4);
    const auto view = OverlayTest::VisibleCells({{0, 0}});
    manager.Update(view, 1);
    ED::CEffectBatch* batched = manager.FindEffectBatch(m_Effect);
    ED::CEffectBatch* plain = manager.FindEffectBatch(m_Plain);
    ASSERT_TRUE(batched != nullptr && plain != nullptr);
    const auto effect = [&](const char* name) { return Tw::ResolveResourceProxy(Effects()->GetProxyByName(name)); };
    struct SCase {
        ED::CEffectBatch* Batch;
        uint32_t Pass;
        TwRw::CEffect* Expected;
    };
    for (const SCase& c : {SCase{batched, ED::kBatchPassShadow, effect("BatchedShadow")},
                           SCase{batched, ED::kBatchPassRefraction, effect("BatchedWater")},
                           SCase{batched, ED::kBatchPassMain, effect("Batched")},
                           SCase{plain, ED::kBatchPassShadow, nullptr},
                           SCase{plain, ED::kBatchPassRefraction, effect("Plain")},
                           SCase{plain, ED::kBatchPassAlpha, effect("Plain")}}) {
        EXPECT_EQ(c.Batch->PassEffect(c.Pass, Effects()), c.Expected) << c.Pass;
    }
    // Both cast shadows, but only the batched effect has a shadow effect.
    uint64_t since = Device()->DrawCount();
    Frame([&] { manager.Render(ED::kBatchPassShadow, view); });
    EXPECT_EQ(Device()->DrawCount(), since + 1);
    // The refraction pass draws both, with the water's colour.
    TwRw::SEffectFloat height;
    height.m_Value = 2000.0f;
    TwRw::CEffectParameterHandle colour;
    const float water[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    since = Device()->DrawCount();
    Frame([&] { manager.RenderWithWaterColor(view, height, colour, water, "g_WaterHeight"); });
    EXPECT_EQ(Device()->DrawCount(), since + 2);
}

}  // namespace
