// Model batches, their instances and the instanced batches: the mesh made
// from a model, the world box and instance data of an instance, picking,
// the instance buffer and the one instanced draw, and the thinning step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EDisplay/Services/Batches/Batch.h"
#include "EDisplay/Services/Batches/ModelBatch.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "Platform/Gfx/Types.h"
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

// A box 40 long (x), 20 wide (y) and 10 high, its foot at z = 0, textured
// unless told otherwise (its twelve triangles share eight corners).
Kit::Clump* MakeBatchBox(Kit::Texture* texture, bool textureCoordinates = true) {
    const uint32_t flags = Kit::GEO_POSITIONS | (textureCoordinates ? Kit::GEO_TEXTURED : 0u);
    Kit::Geometry* geometry = Kit::Geometry::Create(8, 12, flags, textureCoordinates ? 1 : 0);
    Kit::Vec3* positions = geometry->GetMorphTarget(0)->positions;
    for (int c = 0; c < 8; ++c) {
        positions[c] = {(c & 1) ? 20.0f : -20.0f, (c & 2) ? 10.0f : -10.0f, (c & 4) ? 10.0f : 0.0f};
        if (textureCoordinates) geometry->GetTexCoords(0)[c] = {(c & 1) ? 1.0f : 0.0f, (c & 2) ? 1.0f : 0.0f};
    }
    return OverlayTest::ClumpOfTriangles(geometry,
                                         {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}},
                                         texture);
}

class BatchTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        CRecordingEngineTest::SetUp();
        m_Texture = Kit::Texture::Create(Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE));
        m_Box = MakeBatchBox(m_Texture);
    }
    void TearDown() override {
        Kit::Clump::Destroy(m_Box);
        Kit::Texture::Destroy(m_Texture);
        CRecordingEngineTest::TearDown();
    }
    ED::SModelBatchSource Source(bool tangents = false) const {
        ED::SModelBatchSource source;
        source.Clump = m_Box;
        source.Tangents = tangents;
        source.CastShadow = true;
        return source;
    }
    static std::unique_ptr<ED::CBatchInstance> Instance(const ED::CModelBatch& batch, uint32_t id, float x, float y,
                                                        float rotation = 0.0f) {
        ED::SBatchPlacement placement;
        placement.X = x, placement.Y = y, placement.Rotation = rotation;
        return std::make_unique<ED::CBatchInstance>(id, batch, placement, 100.0f, false, 128.0f);
    }

    Kit::Texture* m_Texture = nullptr;
    Kit::Clump* m_Box = nullptr;
};

// The mesh holds the box with its layout and bounds; a model without
// texture coordinates or without a textured material gives an empty batch.
TEST_F(BatchTest, ModelBatchFromTheFirstAtomic) {
    const ED::CModelBatch plain(Source());
    ASSERT_FALSE(plain.IsEmpty());
    EXPECT_EQ(plain.GetMesh()->GetNumBytesPerVertex(), ED::kBatchVertexSize);
    EXPECT_EQ(plain.GetMesh()->GetNumFaces(), 12u);
    EXPECT_EQ(plain.GetMesh()->GetNumVertices(), 8u);
    EXPECT_EQ(plain.GetDiffuseRaster(), m_Texture->GetRaster());
    Gfx::Vec3 min, max;
    plain.GetBoundingBox(min, max);
    EXPECT_FLOAT_EQ(min.x, -20.0f);
    EXPECT_FLOAT_EQ(max.y, 10.0f);
    EXPECT_FLOAT_EQ(max.z, 10.0f);
    EXPECT_NEAR(plain.GetBoundingSphere().w, std::sqrt(400.0f + 100.0f + 25.0f), 1e-3f);
    EXPECT_FALSE(plain.IsRemovable());  // non-removable unless the model says otherwise

    const ED::CModelBatch tangents(Source(true));
    ASSERT_FALSE(tangents.IsEmpty());
    EXPECT_EQ(tangents.GetMesh()->GetNumBytesPerVertex(), ED::kBatchTangentVertexSize);

    Kit::Clump* bare = MakeBatchBox(m_Texture, false);
    ED::SModelBatchSource source = Source();
    source.Clump = bare;
    EXPECT_TRUE(ED::CModelBatch(source).IsEmpty());
    Kit::Clump::Destroy(bare);
    Kit::Clump* untextured = MakeBatchBox(nullptr);
    source.Clump = untextured;
    EXPECT_TRUE(ED::CModelBatch(source).IsEmpty());
    Kit::Clump::Destroy(untextured);
    source.Clump = nullptr;
    EXPECT_TRUE(ED::CModelBatch(source).IsEmpty());
}

// Turned a quarter, the world box swaps the x and y extents; the data
// holds the transposed world rows, the fog value and the position, 64
// bytes without tangents and 112 with.
TEST_F(BatchTest, InstanceBoxAndData) {
    const ED::CModelBatch plain(Source()), tangents(Source(true));
    const auto turned = Instance(plain, 7, 1000.0f, 2000.0f, 1.5707963f);
    Gfx::Vec3 min, max;
    turned->GetBoundingBox(min, max);
    EXPECT_NEAR(max.x - min.x, 20.0f, 1e-3f);
    EXPECT_NEAR(max.y - min.y, 40.0f, 1e-3f);
    EXPECT_NEAR(min.z, 100.0f, 1e-3f);
    EXPECT_EQ(turned->GetCellX(), 10);
    EXPECT_EQ(turned->GetCellY(), 20);
    EXPECT_EQ(turned->GetInstanceDataSize(), 64u);
    const float* data = turned->GetInstanceData();
    EXPECT_FLOAT_EQ(data[3], 1000.0f);  // the translation in the first row's last column
    EXPECT_FLOAT_EQ(data[7], 2000.0f);
    EXPECT_FLOAT_EQ(data[11], 100.0f);
    EXPECT_FLOAT_EQ(data[12], 0.0f);  // not flagged
    EXPECT_FLOAT_EQ(data[13], 1000.0f);
    EXPECT_EQ(Instance(tangents, 1, 0, 0)->GetInstanceDataSize(), 112u);

    ED::SBatchPlacement placement;
    const ED::CBatchInstance flagged(1, plain, placement, 0.0f, true, 128.0f);
    EXPECT_NEAR(flagged.GetInstanceData()[12], 0.52f, 1e-6f);
    EXPECT_NEAR(ED::BatchFogOfWarValue(255.0f), 0.02f, 1e-6f);
}

// A ray past the sphere misses with the largest float; picking keeps the
// nearest hit, and of two at the same distance the one met first.
TEST_F(BatchTest, RaysAndPicking) {
    const ED::CModelBatch plain(Source());
    ED::CBatch batch;
    batch.Add(Instance(plain, 11, 500.0f, 500.0f));
    batch.Add(Instance(plain, 12, 500.0f, 500.0f));  // the same place
    batch.Add(Instance(plain, 13, 900.0f, 500.0f));
    const Gfx::Vec3 down{0, 0, -1};
    EXPECT_EQ(batch.GetSize(), 3u);
    uint32_t id = 0;
    float best = ED::kBatchRayMiss;
    batch.Pick({5000.0f, 5000.0f, 1000.0f}, down, id, best);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(best, 3.4028235e38f);
    batch.Pick({505.0f, 500.0f, 1000.0f}, down, id, best);
    EXPECT_EQ(id, 11u);
    EXPECT_LT(best, 900.0f);
    EXPECT_GT(best, 850.0f);
}

// An unbuilt batch draws nothing; built, one instanced draw of the whole
// mesh with the instance count on stream 0 and the instance buffer on
// stream 1, then both frequencies restored.  The box of the built batch
// takes every instance in.
TEST_F(BatchTest, OneInstancedDrawOnceBuilt) {
    const ED::CModelBatch plain(Source());
    ED::SBatchDeclarations declarations;
    ASSERT_TRUE(declarations.Create(Device()));
    ED::CBatch batch;
    for (int k = 0; k < 5; ++k) batch.Add(Instance(plain, 20 + k, 300.0f * float(k), 100.0f));
    uint64_t since = Device()->DrawCount();
    Frame([&] { batch.Render(nullptr, declarations); });
    EXPECT_EQ(Device()->DrawCount(), since);
    batch.Build();
    ASSERT_TRUE(batch.HasBuffer());
    since = Device()->DrawCount();
    Frame([&] { batch.Render(nullptr, declarations); });
    ASSERT_EQ(Device()->DrawCount(), since + 1);
    EXPECT_EQ(Device()->LastDraw().instances, 5u);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 12u);
    uint32_t frequency = 0;
    Device()->GetStreamSourceFreq(0, &frequency);
    EXPECT_EQ(frequency, 1u);
    Gfx::Vec3 min, max;
    batch.GetBoundingBox(min, max);
    EXPECT_FLOAT_EQ(min.x, -20.0f);
    EXPECT_FLOAT_EQ(max.x, 1220.0f);
    std::vector<Gfx::Vec3> corners;
    batch.AddShadowCasterPoints(corners);
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_FLOAT_EQ(corners[2].x, 1220.0f);
    EXPECT_FLOAT_EQ(corners[4].z, 110.0f);

    // Device loss drops the buffer; the next build makes it again.
    batch.ReleaseDeviceObjects();
    since = Device()->DrawCount();
    Frame([&] { batch.Render(nullptr, declarations); });
    EXPECT_EQ(Device()->DrawCount(), since);
    batch.Build();
    EXPECT_TRUE(batch.HasBuffer());
    batch.Clear();
    EXPECT_EQ(batch.GetInstanceCount(), 0u);
    EXPECT_FALSE(batch.CastsShadow());
}

// The thinning step of the removable batches by the clutter option, and
// which counter positions keep their instance.
TEST(BatchThinning, StepByClutterOption) {
    EXPECT_EQ(ED::BatchThinningStep(3), 1u);
    EXPECT_EQ(ED::BatchThinningStep(1), 3u);
    EXPECT_EQ(ED::BatchThinningStep(4), 0u);
    EXPECT_EQ(ED::BatchThinningStep(6), 0u);
    std::vector<uint32_t> kept;
    for (uint32_t counter = 0; counter < 8; ++counter)
        if (ED::KeepBatchInstance(true, counter, 3)) kept.push_back(counter);
    EXPECT_EQ(kept, (std::vector<uint32_t>{0, 3, 6}));
    EXPECT_TRUE(ED::KeepBatchInstance(false, 1, 3));  // non-removable batches are never thinned
    EXPECT_TRUE(ED::KeepBatchInstance(true, 5, 0));
    EXPECT_TRUE(ED::KeepBatchInstance(true, 5, 1));
}

// Without vertex shaders 3.0 and without the INST format there is no
// instancing.
TEST(BatchThinning, InstancingNeedsShaderThreeOrTheInstFormat) {
    EXPECT_TRUE(ED::BatchInstancingSupported(Gfx::VertexShaderVersion(3, 0), false));
    EXPECT_TRUE(ED::BatchInstancingSupported(Gfx::VertexShaderVersion(2, 0), true));
    EXPECT_FALSE(ED::BatchInstancingSupported(Gfx::VertexShaderVersion(2, 0), false));
}

}  // namespace
