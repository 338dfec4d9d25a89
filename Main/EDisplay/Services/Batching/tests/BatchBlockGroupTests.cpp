// A block's batch group over fake templates and batches: batches by
// template, the draw modes, shadow-caster corners, picking, and ageing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Batching/BatchBlockGroup.h"

namespace {

namespace Gfx = Platform::Gfx;

struct SFakeTemplate final : ED::IBatchTemplate {
    SFakeTemplate(std::string name, bool shadow, bool alpha) : Name(std::move(name)), Shadow(shadow), Alpha(alpha) {}
    bool CastsShadow() const override { return Shadow; }
    bool UsesAlphaBlending() const override { return Alpha; }
    std::string Name;
    bool Shadow, Alpha;
};

// Records its draws and buffer calls into the shared log; the distance of
// an instance is its ID's distance from the probe's start x.
class CFakeBatch final : public ED::IInstanceBatch {
public:
    CFakeBatch(std::string name, std::vector<std::string>& log) : m_Name(std::move(name)), m_Log(log) {}
    ~CFakeBatch() override { m_Log.push_back("delete " + m_Name); }
    void Append(ED::SBatchInstance* instance) override { m_Instances.push_back(instance); }
    const std::vector<ED::SBatchInstance*>& GetInstances() const override { return m_Instances; }
    void Draw(ED::SBatchDrawContext&) override { m_Log.push_back("draw " + m_Name); }
    void AppendBoxCorners(std::vector<Gfx::Vec3>& points) const override {
        for (int i = 0; i < 8; ++i) points.push_back({static_cast<float>(m_Instances.size()), 0, 0});
    }
    float DistanceTo(const ED::SBatchInstance& instance, const ED::SBatchProbe& probe) const override {
        return std::fabs(static_cast<float>(instance.ID) - probe.Start.x);
    }
    void RefillVertexBuffer() override { m_Log.push_back("refill " + m_Name); }
    void ReleaseVertexBuffer() override { m_Log.push_back("release " + m_Name); }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    std::vector<ED::SBatchInstance*> m_Instances;
};

class BatchBlockGroupTest : public ::testing::Test {
protected:
    ED::CBatchBlockGroup MakeGroup() {
        return ED::CBatchBlockGroup(3, 5, [this](const ED::IBatchTemplate* t) {
            const auto* fake = static_cast<const SFakeTemplate*>(t);
            return std::make_unique<CFakeBatch>(fake != nullptr ? fake->Name : "none", m_Log);
        }, &m_Stamps);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> log;
        log.swap(m_Log);
        return log;
    }
    std::vector<std::string> m_Log;
    std::map<uint32_t, uint32_t> m_Stamps{{3 * 65536 + 5, 77}, {9, 12}};
    // The map orders batches by template address: keep them in one array.
    SFakeTemplate m_Templates[3] = {{"rock", true, false}, {"glass", false, true}, {"shrub", true, true}};
};

TEST_F(BatchBlockGroupTest, InstancesGoToTheirTemplatesBatchAndDrawByMode) {
    ED::CBatchBlockGroup group = MakeGroup();
    EXPECT_EQ(group.GetKey(), 3u * 65536u + 5u);
    ED::SBatchInstance instances[4] = {{&m_Templates[0], 10}, {&m_Templates[1], 20}, {&m_Templates[0], 30},
                                       {&m_Templates[2], 40}};
    for (ED::SBatchInstance& instance : instances) group.AddInstance(&instance);
    EXPECT_EQ(group.GetBatchCount(), 3u);
    EXPECT_EQ(group.GetOrCreateBatch(&m_Templates[0])->GetInstances().size(), 2u);
    // An empty batch: drawn only by the modes that draw everything.
    group.GetOrCreateBatch(nullptr);
    ED::SBatchDrawContext context;
    const std::vector<std::pair<int32_t, std::vector<std::string>>> modes = {
        {0, {"draw rock", "draw shrub"}},
        {1, {"draw none", "draw rock", "draw glass", "draw shrub"}},
        {2, {"draw glass", "draw shrub"}},
        {3, {"draw none", "draw rock", "draw glass", "draw shrub"}},
        {4, {}},
        {-1, {}},
    };
    for (const auto& [mode, draws] : modes) {
        group.DrawBatches(mode, context);
        EXPECT_EQ(Take(), draws) << mode;
    }
    // Shadow casters' corners: eight for each casting batch with instances.
    std::vector<Gfx::Vec3> corners;
    group.CollectShadowCasterCorners(corners);
    ASSERT_EQ(corners.size(), 16u);
    EXPECT_EQ(corners[0].x, 2.0f);  // the rock batch holds two
    // Picking: the nearest instance across batches; the caller's best stands unless beaten.
    float best = std::numeric_limits<float>::max();
    uint32_t id = 0;
    group.PickNearestInstance({{27, 0, 0}, {}}, best, id);
    EXPECT_EQ(id, 30u);
    EXPECT_EQ(best, 3.0f);
    best = 1.0f;
    group.PickNearestInstance({{27, 0, 0}, {}}, best, id);
    EXPECT_EQ(best, 1.0f);
    group.RefillBatches();
    group.ReleaseVertexBuffers();
    EXPECT_EQ(Take(), (std::vector<std::string>{"refill none", "refill rock", "refill glass", "refill shrub",
                                                "release none", "release rock", "release glass", "release shrub"}));
}

TEST_F(BatchBlockGroupTest, ThirtyOneIdleAgeingPassesReleaseTheBatchesAndTheStamp) {
    ED::CBatchBlockGroup group = MakeGroup();
    ED::SBatchInstance rock{&m_Templates[0], 1};
    group.AddInstance(&rock);
    ED::SBatchDrawContext context;
    // A draw within every 31 passes keeps the batches.
    for (int pass = 0; pass < 100; ++pass) {
        if (pass % 30 == 0) group.DrawBatches(1, context);
        group.Age();
    }
    EXPECT_EQ(group.GetBatchCount(), 1u);
    EXPECT_EQ(m_Stamps[3 * 65536 + 5], 77u);
    group.DrawBatches(1, context);
    Take();
    for (int pass = 0; pass < 30; ++pass) group.Age();
    EXPECT_EQ(group.GetBatchCount(), 1u);
    group.Age();  // the 31st
    EXPECT_EQ(group.GetBatchCount(), 0u);
    EXPECT_EQ(Take(), (std::vector<std::string>{"delete rock"}));
    EXPECT_EQ(m_Stamps[3 * 65536 + 5], 0u);
    EXPECT_EQ(m_Stamps[9], 12u);
    // An empty group is not aged.
    const uint32_t idle = group.GetIdleCount();
    group.Age();
    EXPECT_EQ(group.GetIdleCount(), idle);
    // Filled again, it draws as before.
    group.AddInstance(&rock);
    group.DrawBatches(0, context);
    EXPECT_EQ(Take(), (std::vector<std::string>{"draw rock"}));
    EXPECT_EQ(group.GetIdleCount(), 0u);
}

}  // namespace
