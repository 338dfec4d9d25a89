// The texture-stage and surface-property resets and the positions accessor.

#include <gtest/gtest.h>

#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Utils/StateResets.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;

namespace {

// Makes sure an effects manager exists before each test; a fatal failure in SetUp keeps the test
// body from running.
class StateResets : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        ASSERT_NE(Create(), nullptr);
    }
};

TEST_F(StateResets, TextureStagesGetTheirOwnCoordinatesAndNoTransform) {
    const uint32_t stages = m_Effects->m_TextureStages;
    ASSERT_GE(stages, 4u);
    for (uint32_t s = 0; s < stages; ++s) {
        // Spoils the state first so that the reset has something to undo. Index 7 differs from the
        // wanted one on every stage except stage 7, and the transform flags differ on all.
        D3D9::SetTextureStageState(s, Gfx::TSS_TEXCOORDINDEX, 7);
        D3D9::SetTextureStageState(s, Gfx::TSS_TEXTURETRANSFORMFLAGS, 2);
    }
    // Drops the calls made by the setup, so that only those of the reset are counted.
    DeviceTrace().Clear();
    TwRw::ResetTextureStages(m_Effects);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetVertexShader(null)"), 1u);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetPixelShader(null)"), 1u);
    // The cache was flushed: the next set reaches the device even when equal.
    DeviceTrace().Clear();
    // Stage 0 already has index 0 after the reset, so a cache that still remembered it would
    // swallow this call.
    D3D9::SetTextureStageState(0, Gfx::TSS_TEXCOORDINDEX, 0);
    EXPECT_EQ(Platform::Count(DeviceTrace(), "SetTextureStageState"), 1u);
    for (uint32_t s = 0; s < stages; ++s) {
        // Starting from 99 exposes a getter that writes nothing.
        uint32_t index = 99, transform = 99;
        D3D9::GetTextureStageState(s, Gfx::TSS_TEXCOORDINDEX, &index);
        D3D9::GetTextureStageState(s, Gfx::TSS_TEXTURETRANSFORMFLAGS, &transform);
        EXPECT_EQ(index, s);
        EXPECT_EQ(transform, 0u);
    }
}

TEST_F(StateResets, SurfacePropertiesBecomeZeroWithFlags32) {
    // Starts from nonzero values with other flags, because the kit skips a set that changes
    // nothing.
    const D3D9::SurfaceProperties lit{0.5f, 0.25f, 1.0f};
    D3D9::SetSurfaceProperties(&lit, 1);
    TwRw::ResetSurfaceProperties(m_Effects);
    EXPECT_EQ(D3D9::GetSurfaceProperties().ambient, 0.0f);
    EXPECT_EQ(D3D9::GetSurfaceProperties().diffuse, 0.0f);
    EXPECT_EQ(D3D9::GetSurfacePropertiesFlags(), 32u);
}

TEST(GeometryPositions, FirstMorphTargetOrNull) {
    EXPECT_EQ(TwRw::GetGeometryPositions(nullptr), nullptr);
    Kit::Geometry* g = Kit::Geometry::Create(3, 1, 0, 0);
    ASSERT_NE(g, nullptr);
    // Compares addresses: the accessor hands out the geometry's own array, not a copy.
    EXPECT_EQ(TwRw::GetGeometryPositions(g), g->GetMorphTarget(0)->positions);
    Kit::Geometry::Destroy(g);
}

}  // namespace
