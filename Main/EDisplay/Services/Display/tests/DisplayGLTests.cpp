// The display_frame_objects golden: the display object, attached to a small
// test logic, renders its main view on the GL device (EGL, llvmpipe) of a
// world with the generated blacksmith (opaque), the stand-in tree and a box
// drawn with an alpha-blend effect in front of the building; probes check
// the clear colour, the building, the blend and the crown's holes, in the
// view and in a 1024-pixel screenshot of it.  A blur through the post
// effects spreads a one-texel line.  Without an EGL display the tests skip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenImage.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/ModelLoader.h"

namespace {

namespace fs = std::filesystem;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Platform::ComPtr;

constexpr uint32_t kSize = 256;
constexpr float kDistance = 2000.0f;
constexpr float kWindow = 0.5f;

constexpr const char* kAlphaBox =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "float4x4 WorldViewProjection : WorldViewProjection;\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p;\n"
    "  void main() { tw_Output(WorldViewProjection * vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0, 0.0, 0.0, 0.5)); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = true; ZWriteEnable = false;\n"
    "  CullMode = None; AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;\n"
    "  AlphaTestEnable = false; } }\n";

// Where a world point shows in a view of `size` pixels.
void Project(const Kit::Vec3& p, uint32_t* x, uint32_t* y, uint32_t size = kSize) {
    const float depth = p.y + kDistance;
    *x = std::min(size - 1, static_cast<uint32_t>((p.x / depth / kWindow + 1.0f) * 0.5f * size));
    *y = std::min(size - 1, static_cast<uint32_t>((1.0f - p.z / depth / kWindow) * 0.5f * size));
}

class DisplayOnGL : public ::testing::Test {
protected:
    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        TwRwTest::StartSampleGLEngine("graphics/models/b_blacksmith.dff", "AlphaBox.fx", kAlphaBox, kSize, &m_Engine);
        if (m_Engine == nullptr) return;
    }
    void TearDown() override {
        m_Display.reset();
        for (Kit::Clump* clump : m_Clumps) Kit::Clump::Destroy(clump);
        ED::SetDisplayOutputFolder("");
        TwRwTest::ResetEffectWorld();
    }
    Kit::Clump* Load(const char* name, const Kit::Vec3& at, float scale = 1.0f) {
        Kit::Clump* clump = TwRw::LoadModel((std::string("Graphics\\Models\\") + name + ".dff").c_str(), false);
        EXPECT_NE(clump, nullptr) << name;
        if (clump == nullptr) return nullptr;
        m_Clumps.push_back(clump);
        clump->GetFrame()->Scale({scale, scale, scale}, Kit::Combine::Replace);
        clump->GetFrame()->Translate(at, Kit::Combine::PostConcat);
        TwRw::SAssignEffectArgs assign{m_Engine->m_Effects, {}};
        clump->ForAllAtomics(&TwRw::AssignAtomicEffectFromUserData, &assign);
        return clump;
    }
    void MakeDisplay() {
        ED::SDisplayOptions options;
        options.Engine = m_Engine;
        options.OutputFolder = m_Output.Path().c_str();
        m_Display = std::make_unique<ED::CDisplay>(options);
        m_Display->AttachLogic(&m_Logic);
        Kit::Camera* camera = ED::GetGlobalsBase()->MainCamera->GetKitCamera();
        Kit::Matrix* m = camera->GetFrame()->GetMatrix();
        m->at = {0, 1, 0};
        m->up = {0, 0, 1};
        m->right = {-1, 0, 0};
        m->pos = {0, -kDistance, 0};
        camera->GetFrame()->UpdateObjects();
        camera->SetViewWindow({kWindow, kWindow});
    }
    Gfx::Image Frame(float time) {
        m_Display->RenderMainView(time);
        Gfx::Image image;
        ComPtr<Gfx::ISurface> back;
        Kit::Engine::GetDevice()->GetBackBuffer(back.ReleaseAndGetAddressOf());
        EXPECT_EQ(Kit::Engine::GetDevice()->ReadPixels(back.Get(), &image), Platform::S_OK);
        return image;
    }

    TwRw::CEngine* m_Engine = nullptr;
    EDTest::CFakeLogic m_Logic;
    EDTest::CTempFolder m_Output;
    std::unique_ptr<ED::CDisplay> m_Display;
    std::vector<Kit::Clump*> m_Clumps;
};

std::string Show(Gfx::Rgba8 c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

bool Near(Gfx::Rgba8 c, int r, int g, int b) {
    return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
}

bool Between(int value, int a, int b) { return value >= std::min(a, b) - 3 && value <= std::max(a, b) + 3; }

// The probes of the objects' frame in an image of any size: the corners
// show the clear colour, the box blends between the wall behind it and its
// red, and the crown shows both leaves and holes.
void ExpectObjectProbes(const Gfx::Image& image, const TwRw::CRwRGBA& clear, Gfx::Rgba8 wall, const Kit::Vec3& blendAt) {
    const uint32_t size = image.width;
    SCOPED_TRACE(std::to_string(size) + " pixels");
    uint32_t bx = 0, by = 0;
    Project(blendAt, &bx, &by, size);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {size - 1, 0u}, {0u, size - 1}, {size - 1, size - 1}}) {
        EXPECT_TRUE(Near(image.At(x, y), clear.R, clear.G, clear.B)) << x << "," << y << " " << Show(image.At(x, y));
    }
    EXPECT_FALSE(Near(wall, clear.R, clear.G, clear.B)) << Show(wall);
    const Gfx::Rgba8 blended = image.At(bx, by);
    EXPECT_TRUE(Between(blended.r, wall.r, 255)) << Show(blended) << " over " << Show(wall);
    EXPECT_TRUE(Between(blended.g, wall.g, 0)) << Show(blended) << " over " << Show(wall);
    EXPECT_TRUE(Between(blended.b, wall.b, 0)) << Show(blended) << " over " << Show(wall);
    EXPECT_GT(blended.r, wall.r / 2 + 40) << Show(blended);
    // The crown: some of it drawn, some of its holes showing the sky.
    int drawn = 0, holes = 0;
    for (float dx = -80.0f; dx <= 80.0f; dx += 8.0f) {
        for (float dz = -80.0f; dz <= 80.0f; dz += 8.0f) {
            if (dx * dx + dz * dz > 80.0f * 80.0f) continue;
            uint32_t x = 0, y = 0;
            Project({600 + dx, -110, -700 + 310 + dz}, &x, &y, size);
            (Near(image.At(x, y), clear.R, clear.G, clear.B) ? holes : drawn) += 1;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(holes, 0);
}

TEST_F(DisplayOnGL, TheMainViewAndItsScreenshotDrawTheWorldsObjects) {
    MakeDisplay();
    // The debug models found their sphere (no pass draws them).
    EXPECT_NE(m_Display->GetDisplayLogic()->GetDebugModel(0).GetClump(), nullptr);
    EXPECT_NE(m_Display->GetDisplayLogic()->GetDebugModel(1).GetClump(), nullptr);
    ED::CGlobalsBaseEx& globals = *ED::GetGlobalsBase();
    // The sample Display.xml's colour.
    globals.DisplayProps->ClearColor = {90, 120, 160, 255};
    const auto& clear = globals.DisplayProps->ClearColor;
    Kit::World* world = globals.World->GetKitWorld();
    Kit::Clump* smith = Load("B_Blacksmith", {0, 0, -300});
    Kit::Clump* tree = Load("XD_DummyTree", {600, 0, -700});
    ASSERT_TRUE(smith != nullptr && tree != nullptr);
    world->AddClump(smith);
    world->AddClump(tree);
    const Kit::Vec3 blendAt{0, -400, -150};
    uint32_t bx = 0, by = 0;
    Project(blendAt, &bx, &by);
    const Gfx::Image before = Frame(1.0f);
    const Gfx::Rgba8 wall = before.At(bx, by);

    Kit::Clump* box = Load("ZXBox100", {0, -400, -250}, 2.0f);
    ASSERT_NE(box, nullptr);
    // Alpha-blended atomics are sorted into the alpha-blend list, drawn
    // after the opaque objects.
    for (Kit::Atomic* atomic : box->Atomics()) {
        TwRw::AssignAtomicEffect(m_Engine->m_Effects, atomic, m_Engine->m_Effects->GetProxyByName("AlphaBox"));
        atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & ~ED::kAtomicAlphaKindMask) | ED::kAtomicAlphaBlend));
    }
    world->AddClump(box);
    const Gfx::Image image = Frame(2.0f);

    ExpectObjectProbes(image, clear, wall, blendAt);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_frame_objects", image);

    // The screenshot of the same frame, drawn again into a camera texture of
    // 1024 pixels and read back through the raster.
    ASSERT_TRUE(m_Display->SaveScreenshot(0, "shot.png"));
    Gfx::Image shot;
    std::string error;
    ASSERT_TRUE(Gfx::Testing::ReadPngFile(m_Output.Path() + "/shot.png", &shot, &error)) << error;
    ASSERT_EQ(shot.width, 1024u);
    ASSERT_EQ(shot.height, 1024u);
    ExpectObjectProbes(shot.ToRgba(), clear, wall, blendAt);
}

// The second alpha-test pass draws the alpha-tested crown again, blended,
// after the alpha-blend list: where the blended box stands in front of the
// crown the box's depth keeps the crown behind it, so the pixels come out as
// in a frame without the second pass; beside the box the crown is drawn.
TEST_F(DisplayOnGL, TheSecondAlphaTestPassKeepsTheBlendedBoxInFront) {
    MakeDisplay();
    ED::CGlobalsBaseEx& globals = *ED::GetGlobalsBase();
    globals.DisplayProps->ClearColor = {90, 120, 160, 255};
    const auto& clear = globals.DisplayProps->ClearColor;
    Kit::World* world = globals.World->GetKitWorld();
    Kit::Clump* tree = Load("XD_DummyTree", {0, 0, -700});
    // The box covers the crown's right side.
    Kit::Clump* box = Load("ZXBox100", {60, -400, -420}, 2.0f);
    ASSERT_TRUE(tree != nullptr && box != nullptr);
    for (Kit::Atomic* atomic : tree->Atomics()) {
        atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & ~ED::kAtomicAlphaKindMask) | ED::kAtomicAlphaTest));
    }
    for (Kit::Atomic* atomic : box->Atomics()) {
        TwRw::AssignAtomicEffect(m_Engine->m_Effects, atomic, m_Engine->m_Effects->GetProxyByName("AlphaBox"));
        atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & ~ED::kAtomicAlphaKindMask) | ED::kAtomicAlphaBlend));
    }
    world->AddClump(tree);
    world->AddClump(box);
    std::vector<std::string> trace;
    const auto frame = [&](int twoPass, float time) {
        if (globals.QualityOptions->Get(ED::QualityTwoPassAlpha) != twoPass)
            globals.QualityOptions->SetUserOption(ED::QualityTwoPassAlpha, twoPass);
        EXPECT_EQ(globals.QualityOptions->Get(ED::QualityTwoPassAlpha), twoPass);
        trace.clear();
        m_Display->GetDisplayLogic()->SetTrace(&trace);
        Gfx::Image image = Frame(time);
        m_Display->GetDisplayLogic()->SetTrace(nullptr);
        return image;
    };
    const Gfx::Image one = frame(0, 1.0f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "SecondAlphaTest"), 0);
    // Two frames with the second pass, each after a read-back.
    std::vector<Gfx::Image> twos;
    for (const float time : {2.0f, 3.0f}) {
        twos.push_back(frame(2, time));
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "SecondAlphaTest"), 1);
    }
    EXPECT_EQ(m_Display->GetDisplayLogic()->GetRenderList(ED::RenderListAlphaTest).GetAtomicCount(), 2u);
    int covered = 0, leaves = 0;
    for (const Gfx::Image& two : twos) {
        // In front of the crown: the box over the leaves, as without the
        // second pass.
        for (float dx = -20.0f; dx <= 80.0f; dx += 20.0f) {
            for (float dz = -160.0f; dz <= -20.0f; dz += 20.0f) {
                uint32_t x = 0, y = 0;
                Project({dx, -400, -220 + dz}, &x, &y);
                const Gfx::Rgba8 a = one.At(x, y), b = two.At(x, y);
                if (Near(a, clear.R, clear.G, clear.B)) continue;
                ++covered;
                EXPECT_TRUE(Near(b, a.r, a.g, a.b)) << x << "," << y << " " << Show(b) << " for " << Show(a);
                EXPECT_GT(b.r, b.g) << x << "," << y << " " << Show(b);
            }
        }
        // Beside the box: the crown's leaves.
        for (float dz = -60.0f; dz <= 60.0f; dz += 20.0f) {
            uint32_t x = 0, y = 0;
            Project({-80, -110, -390 + dz}, &x, &y);
            const Gfx::Rgba8 b = two.At(x, y);
            if (Near(b, clear.R, clear.G, clear.B)) continue;
            ++leaves;
            EXPECT_LT(b.r, b.g + 10) << Show(b);
        }
    }
    EXPECT_GT(covered, 20);
    EXPECT_GT(leaves, 2);
    world->RemoveClump(tree);
    world->RemoveClump(box);
}

// A one-texel line across the source spreads half to its own row and a
// quarter to each neighbouring row, and nothing further.
TEST_F(DisplayOnGL, TheBlurSpreadsALineToItsNeighbours) {
    constexpr int kEdge = 32, kRow = 16;
    Kit::Raster* source = Kit::Raster::Create(kEdge, kEdge, 32, Kit::RASTER_CAMERATEXTURE);
    Kit::Raster* temporary = Kit::Raster::Create(kEdge, kEdge, 32, Kit::RASTER_CAMERATEXTURE);
    Kit::Raster* destination = Kit::Raster::Create(kEdge, kEdge, 32, Kit::RASTER_CAMERATEXTURE);
    ASSERT_TRUE(source != nullptr && temporary != nullptr && destination != nullptr);
    {
        ED::CPostEffects post(m_Engine->m_Effects);
        Kit::Camera* camera = post.GetCamera();
        ASSERT_NE(camera, nullptr);
        camera->SetRaster(source);
        ASSERT_NE(camera->BeginUpdate(), nullptr);
        const Kit::RGBA black{0, 0, 0, 255};
        camera->Clear(&black, Kit::CAMERA_CLEAR_IMAGE);
        const Gfx::Rect line{0, kRow, kEdge, kRow + 1};
        EXPECT_EQ(Kit::Engine::GetDevice()->Clear(1, &line, Gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), Platform::S_OK);
        camera->EndUpdate();
        camera->SetRaster(nullptr);
        post.Blur(source, temporary, destination);
    }
    Kit::Image* image = Kit::Image::Create(kEdge, kEdge, 32);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->AllocatePixels(), nullptr);
    ASSERT_NE(image->SetFromRaster(destination), nullptr);
    const auto red = [&](int x, int y) { return static_cast<int>(image->GetPixels()[(y * kEdge + x) * 4]); };
    for (const int x : {0, kEdge / 2, kEdge - 1}) {
        EXPECT_NEAR(red(x, kRow), 128, 3) << x;
        EXPECT_NEAR(red(x, kRow - 1), 64, 3) << x;
        EXPECT_NEAR(red(x, kRow + 1), 64, 3) << x;
        EXPECT_EQ(red(x, kRow - 2), 0) << x;
        EXPECT_EQ(red(x, kRow + 2), 0) << x;
        EXPECT_EQ(red(x, 0), 0) << x;
    }
    Kit::Image::Destroy(image);
    Kit::Raster::Destroy(source);
    Kit::Raster::Destroy(temporary);
    Kit::Raster::Destroy(destination);
}

}  // namespace
