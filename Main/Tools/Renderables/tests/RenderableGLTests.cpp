// The renderables' picture on the GL device (EGL, llvmpipe): two previews
// of the stand-in tree drawn through the "SimpleObject" effect, plain on the
// left and tinted on the right, a hidden one between them, and a yellow
// owner-drawn square on the ground below.  The picture is kept as a golden
// and in the build's artefacts (ToolRenderables.png).  Without an EGL
// display the test skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Tools/Renderables/ClumpRenderable.h"
#include "Tools/Renderables/ImRenderable.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"
#include "TwRwExt/Models/ModelLoader.h"

namespace {

namespace fs = std::filesystem;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Platform::ComPtr;
using namespace ERwTools;

constexpr uint32_t kSize = 256;
constexpr float kDistance = 1500.0f;
constexpr float kWindow = 0.5f;
constexpr const char* kUnusedEffect = "// tw-effect 1\ntechnique nop { }\n";

// A yellow square of lines, 700 units wide, lying on its frame's ground.
class CGroundSquare final : public CImRenderable {
public:
    void Create() override {
        CImRenderable::Create();
        AllocateArrays(4, 8);
        const float corners[4][2] = {{-350, -350}, {350, -350}, {350, 350}, {-350, 350}};
        for (uint16_t i = 0; i < 4; ++i) {
            Vertices()[i] = {{corners[i][0], corners[i][1], 0.0f}, {0, 0, 1}, 0xFFFFFF00u, 0, 0};
            Indices()[2 * i] = i;
            Indices()[2 * i + 1] = static_cast<uint16_t>((i + 1) % 4);
        }
    }
    bool Render() override { return CImRenderable::Render() && DrawArrays(Kit::PRIM_LINELIST); }
};

class RenderablesOnGL : public ::testing::Test {
protected:
    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        TwRwTest::StartSampleGLEngine("graphics/models/xd_dummytree.dff", "Unused.fx", kUnusedEffect, kSize, &m_Engine);
        if (m_Engine == nullptr) return;
        m_Effects = static_cast<TwRw::IEffects*>(m_Engine->m_Effects);
        ASSERT_NE(m_Effects, nullptr);
        m_CameraFrame = Kit::Frame::Create();
        Kit::Matrix* m = m_CameraFrame->GetMatrix();
        m->at = {0, 1, 0};
        m->up = {0, 0, 1};
        m->right = {-1, 0, 0};
        m->pos = {0, -kDistance, 200};
        m_CameraFrame->UpdateObjects();
        m_Raster = Kit::Raster::Create(kSize, kSize, 32, Kit::RASTER_CAMERA);
        m_ZRaster = Kit::Raster::Create(kSize, kSize, 24, Kit::RASTER_ZBUFFER);
        m_Camera = Kit::Camera::Create();
        m_Camera->SetFrame(m_CameraFrame)->SetRaster(m_Raster)->SetZRaster(m_ZRaster);
        m_Camera->SetNearClipPlane(200)->SetFarClipPlane(5000)->SetViewWindow({kWindow, kWindow});
    }
    void TearDown() override {
        if (m_Camera != nullptr) Kit::Camera::Destroy(m_Camera);
        if (m_Raster != nullptr) Kit::Raster::Destroy(m_Raster);
        if (m_ZRaster != nullptr) Kit::Raster::Destroy(m_ZRaster);
        if (m_CameraFrame != nullptr) Kit::Frame::Destroy(m_CameraFrame);
        if (m_Tree != nullptr) Kit::Clump::Destroy(m_Tree);
        TwRwTest::ResetEffectWorld();
    }

    TwRw::CEngine* m_Engine = nullptr;
    TwRw::IEffects* m_Effects = nullptr;
    Kit::Clump* m_Tree = nullptr;
    Kit::Frame* m_CameraFrame = nullptr;
    Kit::Raster* m_Raster = nullptr;
    Kit::Raster* m_ZRaster = nullptr;
    Kit::Camera* m_Camera = nullptr;
};

bool IsYellow(const Gfx::Rgba8& c) { return c.r > 200 && c.g > 200 && c.b < 80; }

// The mean colour of the pixels in a column range that are neither
// background nor the square.
struct SMean {
    double R = 0, G = 0, B = 0;
    size_t Count = 0;
};
SMean MeanOf(const Gfx::Image& image, uint32_t from, uint32_t to, const Kit::RGBA& background) {
    SMean mean;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = from; x < to; ++x) {
            const Gfx::Rgba8 c = image.At(x, y);
            const int away =
                std::abs(c.r - background.red) + std::abs(c.g - background.green) + std::abs(c.b - background.blue);
            if (away < 12) continue;
            if (IsYellow(c)) continue;  // the square
            mean.R += c.r, mean.G += c.g, mean.B += c.b, ++mean.Count;
        }
    }
    if (mean.Count > 0) mean.R /= mean.Count, mean.G /= mean.Count, mean.B /= mean.Count;
    return mean;
}

TEST_F(RenderablesOnGL, PlainAndTintedPreviewsAndAnOwnerDrawnSquare) {
    m_Tree = TwRw::LoadModel("Graphics\\Models\\XD_DummyTree.dff", false);
    ASSERT_NE(m_Tree, nullptr);
    const float down[3] = {-0.3f, 0.6f, -0.75f};
    m_Effects->SetAmbientColors({0.6f, 0.6f, 0.6f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f});
    m_Effects->SetDirectionalLights({0.5f, 0.5f, 0.5f, 1.0f}, down, 1.0f, {0, 0, 0, 1}, down, 0.0f);

    CRpClumpRenderable plain, tinted, hidden;
    plain.Create(m_Tree, 0.0f);
    tinted.Create(m_Tree, 45.0f);
    hidden.Create(m_Tree, 0.0f);
    plain.SetPosition(-330, 0, -100);
    tinted.SetPosition(330, 0, -100);
    hidden.SetPosition(0, 0, -100);
    plain.SetVisible(RenderableShown);
    tinted.SetVisible(RenderableTinted);
    CGroundSquare square;
    square.SetVisible(1);
    square.SetPosition(0, 0, -100);

    const Kit::RGBA background{40, 48, 56, 255};
    m_Camera->Clear(&background, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z);
    ASSERT_NE(m_Camera->BeginUpdate(), nullptr);
    m_Effects->UpdateCameraMatrices();
    EXPECT_TRUE(square.Render());
    EXPECT_TRUE(plain.Render());
    EXPECT_TRUE(tinted.Render());
    EXPECT_FALSE(hidden.Render());
    m_Camera->EndUpdate();

    Gfx::Image image;
    ComPtr<Gfx::ISurface> back;
    Kit::Engine::GetDevice()->GetBackBuffer(back.ReleaseAndGetAddressOf());
    ASSERT_EQ(Kit::Engine::GetDevice()->ReadPixels(back.Get(), &image), Platform::S_OK);
    fs::create_directories(fs::path(TW_BINARY_DIR) / "artefacts");
    std::string error;
    const fs::path artefact = fs::path(TW_BINARY_DIR) / "artefacts" / "ToolRenderables.png";
    EXPECT_TRUE(Gfx::Testing::WritePngFile(artefact.string(), image, &error)) << error;

    // The left tree in its own colours, the right one in the tint's red;
    // nothing of the hidden one in the middle above the square's line.
    const SMean left = MeanOf(image, 0, kSize / 3, background), right = MeanOf(image, 2 * kSize / 3, kSize, background);
    const SMean middle = MeanOf(image, kSize / 2 - 12, kSize / 2 + 12, background);
    ASSERT_GT(left.Count, 500u);
    ASSERT_GT(right.Count, 500u);
    EXPECT_GT(left.G, left.R * 0.8) << left.R << "," << left.G << "," << left.B;
    EXPECT_GT(right.R, right.G * 2.5) << right.R << "," << right.G << "," << right.B;
    EXPECT_LT(middle.Count, 60u) << "the hidden preview was drawn";
    // The square's front edge crosses the middle: yellow.
    size_t yellow = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        const Gfx::Rgba8 c = image.At(kSize / 2, y);
        yellow += IsYellow(c) ? 1 : 0;
    }
    EXPECT_GT(yellow, 0u);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "tool_renderables", image);
}

}  // namespace
