// The display_reflection_clip golden: a box standing half below the water
// (its faces green above the level, red below) is drawn into the main
// reflection target through the reflection pass, with the camera mirrored
// at the level and the clip plane; the probes find the mirrored upper half
// and not one pixel of the part below the level.  The 256-pixel target is
// averaged down to 128 pixels for the golden.  Without an EGL display the
// test skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "EDisplay/Services/Culling/ReflectionTargets.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenImage.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/ModelLoader.h"

namespace {

namespace fs = std::filesystem;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// The level equals the literal 0.0 that the shader below compares worldZ with, so moving one
// without the other would colour the wrong part of the box. The height is interpolated from vertex
// to fragment, so the colour changes exactly at the level, even inside a triangle.
constexpr float kWaterLevel = 0.0f;

// Green above the water, red below it.
constexpr const char* kLevelBox =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "float4x4 World : World;\n"
    "float4x4 WorldViewProjection : WorldViewProjection;\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; out float worldZ;\n"
    "  void main() { worldZ = (World * vec4(p, 1.0)).z; tw_Output(WorldViewProjection * vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ in float worldZ;\n"
    "  void main() { tw_FragColor = tw_Fragment(worldZ > 0.0 ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0)); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = true; ZWriteEnable = true;\n"
    "  AlphaBlendEnable = false; AlphaTestEnable = false; } }\n";

// m_Engine stays null when the engine cannot start. Googletest still calls TearDown after a
// skipped SetUp, so the box and the view are each tested for null there.
class ReflectionOnGL : public ::testing::Test {
protected:
    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        TwRwTest::StartSampleGLEngine("graphics/models/zxbox100.dff", "LevelBox.fx", kLevelBox, 128, &m_Engine);
        if (m_Engine == nullptr) return;
    }
    void TearDown() override {
        // The box goes before the effect world is reset, because its atomics have had an effect
        // from that world assigned to them.
        if (m_Box != nullptr) Kit::Clump::Destroy(m_Box);
        if (m_View != nullptr) {
            // The frame is fetched before it is detached, as the camera no longer gives it out
            // afterwards. It was created separately and is destroyed separately.
            Kit::Frame* frame = m_View->GetFrame();
            m_View->SetFrame(nullptr);
            Kit::Frame::Destroy(frame);
            Kit::Camera::Destroy(m_View);
        }
        TwRwTest::ResetEffectWorld();
    }

    TwRw::CEngine* m_Engine = nullptr;
    Kit::Clump* m_Box = nullptr;
    Kit::Camera* m_View = nullptr;
};

// The gap between 96 and 160 leaves blended edge pixels uncounted. The clear colour (128, 128,
// 192) is neither red nor green by these tests.
bool IsRed(const uint8_t* p) { return p[0] > 160 && p[1] < 96 && p[2] < 96; }
bool IsGreen(const uint8_t* p) { return p[1] > 160 && p[0] < 96 && p[2] < 96; }

TEST_F(ReflectionOnGL, TheReflectionShowsTheMirroredUpperHalfOnly) {
    // A 200-unit box from 100 below the water to 100 above it.
    m_Box = TwRw::LoadModel("Graphics\\Models\\ZXBox100.dff", false);
    ASSERT_NE(m_Box, nullptr);
    // Replace discards the frame's earlier transform. The move is concatenated after the scale, so
    // the -100 is not doubled: a model height of 0 to 100 becomes 0 to 200 and then -100 to 100.
    m_Box->GetFrame()->Scale({2, 2, 2}, Kit::Combine::Replace);
    m_Box->GetFrame()->Translate({0, 0, -100}, Kit::Combine::PostConcat);
    for (Kit::Atomic* atomic : m_Box->Atomics()) {
        TwRw::AssignAtomicEffect(m_Engine->m_Effects, atomic, m_Engine->m_Effects->GetProxyByName("LevelBox"));
    }

    // The view: from (0, -800, 300), looking at the water line over the box.
    m_View = Kit::Camera::Create();
    m_View->SetFrame(Kit::Frame::Create());
    // The view looks at the origin, 854.4 units away, so c is 800 / 854.4. The right axis is up
    // cross at, which comes to (-1, 0, 0); all three axes have unit length, so the camera adds no
    // scale.
    const float c = 0.9363292f, s = 0.3511234f;  // 300 / sqrt(800^2 + 300^2)
    Kit::Matrix* m = m_View->GetFrame()->GetMatrix();
    m->at = {0, c, -s};
    m->up = {0, s, c};
    m->right = {-1, 0, 0};
    m->pos = {0, -800, 300};
    // The axes were written straight into the matrix, so the frame has to be told before the
    // camera relies on them.
    m_View->GetFrame()->UpdateObjects();
    // The window holds half extents at distance 1. At 854 units it reaches about 342 to each side,
    // which leaves plenty of clear colour around the box for the last count.
    m_View->SetNearClipPlane(10)->SetFarClipPlane(5000)->SetViewWindow({0.4f, 0.4f});

    ED::CRenderSettingsEx settings;
    // A set flag switches the objects off, so it is cleared here to have the box drawn.
    settings.SetFlag(ED::RenderFlagObjects, false);
    ED::SReflectionPassParts parts;
    parts.Settings = &settings;
    // Starts false so that a pass which never gathers fails the check below. With several atomics
    // it holds the answer for the last one.
    bool kept = false;
    parts.GatherObjects = [&](ED::ISphereCuller& culler, std::vector<Kit::Atomic*>& objects) {
        for (Kit::Atomic* atomic : m_Box->Atomics()) {
            const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();
            // No water circles are known here: the culler keeps what it cannot judge.
            kept = culler.Test(sphere->center.x, sphere->center.y, sphere->center.z, sphere->radius);
            objects.push_back(atomic);
        }
    };
    parts.DrawObjects = [&](const std::vector<Kit::Atomic*>& objects) {
        // The pass calls this while the mirrored camera is current, so the effect matrices are
        // refreshed now, before the atomics are rendered with them.
        m_Engine->m_Effects->UpdateCameraMatrices();
        for (Kit::Atomic* atomic : objects) atomic->Render();
    };
    ED::CReflectionTargets targets;
    // Level 1 gives the 256-pixel main target; with true as the second argument there would be no
    // main target to read.
    targets.Create(1, false);
    ASSERT_NE(targets.GetMain(), nullptr);
    ASSERT_NE(targets.GetMain()->GetRaster(), nullptr);
    // The target cameras take over the view first, since the pass mirrors what they hold at that
    // time.
    targets.SetViewFrom(m_View);
    targets.RenderReflection(kWaterLevel, nullptr, targets.GetVisibleCells(), parts, false);
    EXPECT_TRUE(kept);

    Kit::Raster* raster = targets.GetMain()->GetRaster();
    const int size = raster->GetWidth();
    ASSERT_EQ(size, 256);
    Kit::Image* image = Kit::Image::Create(size, size, 32);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->AllocatePixels(), nullptr);
    ASSERT_NE(image->SetFromRaster(raster), nullptr);
    const uint8_t* pixels = image->GetPixels();
    int green = 0, red = 0, clear = 0;
    // Four bytes per pixel are read with rows of exactly size * 4 bytes. A pixel counts as clear
    // when each colour channel is within 3 of (128, 128, 192).
    for (int i = 0; i < size * size; ++i) {
        const uint8_t* p = pixels + i * 4;
        green += IsGreen(p) ? 1 : 0;
        red += IsRed(p) ? 1 : 0;
        clear += (std::abs(p[0] - 128) <= 3 && std::abs(p[1] - 128) <= 3 && std::abs(p[2] - 192) <= 3) ? 1 : 0;
    }
    EXPECT_GT(green, 500) << "the mirrored upper half";
    EXPECT_EQ(red, 0) << "nothing below the level";
    // A quarter of the target is 16384 of its 65536 pixels.
    EXPECT_GT(clear, size * size / 4) << "the reflection's clear colour around it";

    Gfx::Image half = Gfx::Image::Rgba(size / 2, size / 2);
    for (int y = 0; y < size / 2; ++y) {
        for (int x = 0; x < size / 2; ++x) {
            for (int k = 0; k < 4; ++k) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += pixels[((2 * y + dy) * size + 2 * x + dx) * 4 + k];
                // Adding 2 before the division rounds to the nearest value: 10, 10, 11 and 11 add
                // up to 42 and give 11. Alpha is fixed at 255, so the golden does not depend on
                // the alpha in the target.
                half.pixels[(y * (size / 2) + x) * 4 + k] = static_cast<uint8_t>(k == 3 ? 255 : (sum + 2) / 4);
            }
        }
    }
    // The pixels pointer leads into this image, so it is destroyed only after the averaging has
    // read the last of them.
    Kit::Image::Destroy(image);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_reflection_clip", half);
}

}  // namespace
