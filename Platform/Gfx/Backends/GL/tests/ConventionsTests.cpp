// Direct3D's conventions on the GL device, asserted by pixel and depth
// probes: depth 0 .. 1, row 0 of read-backs, textures and render targets is
// the top, cull modes name the screen winding everywhere; and the
// gfx_conventions golden that shows them together.

#include <gtest/gtest.h>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Testing/KitConventions.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

class Conventions : public ::testing::Test {
protected:
    void SetUp() override {
        device = MakeGLDevice(32, 32);
        ASSERT_TRUE(device);
        device->SetRenderState(RS_LIGHTING, 0);
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
    }
    void TearDown() override {
        if (device) device->EndScene();
    }
    ComPtr<IDevice> device;
};

TEST_F(Conventions, DepthRunsFromZeroToOne) {
    IdentityTransforms(device.Get());
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Clip-space z 0.25 (w 1) over the left half; a pre-transformed z 0.75
    // over the right half.
    DrawW(device.Get(), {{-1, 1, 0.25f, 0xFFFFFFFF, 0, 0},
                         {0, 1, 0.25f, 0xFFFFFFFF, 0, 0},
                         {-1, -1, 0.25f, 0xFFFFFFFF, 0, 0},
                         {0, 1, 0.25f, 0xFFFFFFFF, 0, 0},
                         {0, -1, 0.25f, 0xFFFFFFFF, 0, 0},
                         {-1, -1, 0.25f, 0xFFFFFFFF, 0, 0}});
    DrawT(device.Get(), Rectangle(16, 0, 32, 32, 0xFFFFFFFF, 0.75f));
    ComPtr<ISurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), S_OK);
    std::vector<float> values;
    ASSERT_EQ(Device::From(device.Get())->ReadDepth(depth.Get(), &values), S_OK);
    ASSERT_EQ(values.size(), 32u * 32u);
    EXPECT_NEAR(values[5 * 32 + 4], 0.25f, 0.001f);
    EXPECT_NEAR(values[20 * 32 + 10], 0.25f, 0.001f);
    EXPECT_NEAR(values[5 * 32 + 20], 0.75f, 0.001f);
    // A viewport depth range maps 0 .. 1 into it.
    device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetViewport(Viewport{0, 0, 32, 32, 0.5f, 1.0f});
    DrawW(device.Get(), {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}});
    ASSERT_EQ(Device::From(device.Get())->ReadDepth(depth.Get(), &values), S_OK);
    EXPECT_NEAR(values[2 * 32 + 2], 0.75f, 0.001f);
}

// A read-back makes a framebuffer of its own for the surface; the draws
// after it still go to the bound target with its depth buffer, so a far
// rectangle stays behind a near one (a framebuffer made for reading once
// took their place and they lost the depth test).
TEST_F(Conventions, DrawsAfterAReadBackKeepTheDepthBuffer) {
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    DrawT(device.Get(), Rectangle(0, 0, 16, 32, 0xFFFF0000u, 0.25f));
    const Image first = ReadBack(device.Get());
    EXPECT_PIXEL(first, 4, 4, Rgb(255, 0, 0));
    DrawT(device.Get(), Rectangle(0, 0, 32, 32, 0xFF00FF00u, 0.75f));
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 4, 4, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 24, 4, Rgb(0, 255, 0));
    ComPtr<ISurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), S_OK);
    std::vector<float> values;
    ASSERT_EQ(Device::From(device.Get())->ReadDepth(depth.Get(), &values), S_OK);
    ASSERT_EQ(values.size(), 32u * 32u);
    EXPECT_NEAR(values[4 * 32 + 4], 0.25f, 0.001f);
    EXPECT_NEAR(values[4 * 32 + 24], 0.75f, 0.001f);
}

TEST_F(Conventions, ReadBackRowZeroIsTheTop) {
    DrawT(device.Get(), Rectangle(0, 0, 32, 4, 0xFFFF0000u));
    // Transformed: the upper quarter of clip space (y 0.5 .. 1) is at the top.
    IdentityTransforms(device.Get());
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    DrawW(device.Get(), {{-1, 0.5f, 0.5f, 0xFF00FF00u, 0, 0},
                         {1, 0.5f, 0.5f, 0xFF00FF00u, 0, 0},
                         {-1, 0.75f, 0.5f, 0xFF00FF00u, 0, 0}});
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 5, 0, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 5, 3, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 5, 31, Rgb(0, 0, 0));
    // Clip y 0.75 .. 0.5 is rows 4 .. 8.
    EXPECT_PIXEL(image, 1, 6, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 1, 24, Rgb(0, 0, 0));
}

TEST_F(Conventions, TexelWrittenAtXYSamplesAtTheMatchingUV) {
    // Two marked texels of an 8 x 8 texture, drawn 4 pixels a texel.
    ComPtr<ITexture> texture = MakeTexture(device.Get(), 8, 8, [](uint32_t x, uint32_t y) {
        if (x == 5 && y == 1) return 0xFFFFFFFFu;
        if (x == 1 && y == 6) return 0xFF00FF00u;
        return 0xFF000080u;
    });
    device->SetTexture(0, texture.Get());
    PointClamp(device.Get());
    DrawT(device.Get(), Rectangle(0, 0, 32, 32, 0xFFFFFFFF));
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 5 * 4 + 2, 1 * 4 + 2, Rgb(255, 255, 255));
    EXPECT_PIXEL(image, 1 * 4 + 2, 6 * 4 + 2, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 1 * 4 + 2, 1 * 4 + 2, Rgb(0, 0, 128));
    EXPECT_PIXEL(image, 5 * 4 + 2, 6 * 4 + 2, Rgb(0, 0, 128));
    // A lock of part of the level changes only that part.
    LockedRect locked{};
    const Rect rect{2, 3, 3, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), S_OK);
    *static_cast<uint32_t*>(locked.Bits) = 0xFFFF00FFu;
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    DrawT(device.Get(), Rectangle(0, 0, 32, 32, 0xFFFFFFFF));
    const Image after = ReadBack(device.Get());
    EXPECT_PIXEL(after, 2 * 4 + 2, 3 * 4 + 2, Rgb(255, 0, 255));
    EXPECT_PIXEL(after, 5 * 4 + 2, 1 * 4 + 2, Rgb(255, 255, 255));
}

TEST_F(Conventions, RenderTargetSampledAtVZeroGivesItsTopRow) {
    ComPtr<ITexture> target;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<ISurface> surface, back;
    target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    ASSERT_EQ(device->SetRenderTarget(0, surface.Get()), S_OK);
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    DrawT(device.Get(), Rectangle(0, 0, 16, 8, 0xFFFF0000u));
    DrawT(device.Get(), Rectangle(0, 8, 16, 16, 0xFF00FF00u));
    // Its own read-back: row 0 is the top.
    const Image own = ReadBack(device.Get(), surface.Get());
    EXPECT_PIXEL(own, 3, 0, Rgb(255, 0, 0));
    EXPECT_PIXEL(own, 3, 15, Rgb(0, 255, 0));
    // Sampled with v = 0 at the top of the back buffer.
    ASSERT_EQ(device->SetRenderTarget(0, back.Get()), S_OK);
    device->SetTexture(0, target.Get());
    PointClamp(device.Get());
    DrawT(device.Get(), Rectangle(0, 0, 32, 32, 0xFFFFFFFF));
    device->SetTexture(0, nullptr);
    const Image image = ReadBack(device.Get());
    EXPECT_PIXEL(image, 10, 1, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 10, 30, Rgb(0, 255, 0));
}

// Triangle (2,2) (28,2) (2,28) runs clockwise on the screen; its reverse
// counter-clockwise.  Drawn pre-transformed and through transforms, into
// the back buffer and into a render target.
TEST_F(Conventions, CullModesCullTheNamedScreenWindingInEveryTarget) {
    ComPtr<ITexture> target;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<ISurface> rt, back;
    target->GetSurfaceLevel(0, rt.ReleaseAndGetAddressOf());
    device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    IdentityTransforms(device.Get());
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    const TVertex a{2, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, b{28, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        c{2, 28, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    // Clip-space positions of the same screen points.
    const auto clip = [](const TVertex& t) {
        return WVertex{t.x / 16.0f - 1.0f, 1.0f - t.y / 16.0f, 0.5f, 0xFFFFFFFF, 0, 0};
    };
    struct Case {
        uint32_t cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {{CULL_CCW, true, true},  {CULL_CCW, false, false}, {CULL_CW, true, false},
                          {CULL_CW, false, true},  {CULL_NONE, true, true},  {CULL_NONE, false, true}};
    for (ISurface* surface : {back.Get(), rt.Get()}) {
        device->SetRenderTarget(0, surface);
        for (const Case& k : cases) {
            for (bool transformed : {false, true}) {
                device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
                device->SetRenderState(RS_CULLMODE, k.cull);
                if (transformed) {
                    DrawW(device.Get(), k.clockwise ? std::vector<WVertex>{clip(a), clip(b), clip(c)}
                                                    : std::vector<WVertex>{clip(a), clip(c), clip(b)});
                } else {
                    DrawT(device.Get(), k.clockwise ? std::vector<TVertex>{a, b, c} : std::vector<TVertex>{a, c, b});
                }
                const Image image = ReadBack(device.Get(), surface);
                EXPECT_EQ(image.At(8, 8).r, k.drawn ? 255 : 0)
                    << (surface == rt.Get() ? "render target" : "back buffer") << ", cull " << k.cull << ", "
                    << (k.clockwise ? "clockwise" : "counter-clockwise") << (transformed ? ", transformed" : "");
            }
        }
    }
}

// ------------------------------------------------------------------ the golden
// The kit's cameras (DrawKitConventions) and the device's F three ways
// (DrawDeviceConventions), one scene with one set of probes, shared with the
// on-screen test of the 3D view.
TEST(GoldenConventions, KitCamerasAndTheFUnmirroredStraightThroughARenderTargetAndThroughTransforms) {
    using namespace Platform::Kit;
    std::optional<Platform::Profile> profile = MakeProfile("golden");
    Engine::SetDeviceBackend(BackendKind::GL, &*profile);
    EngineOpenParams open;
    open.width = open.height = 256;
    ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20) && Engine::Open(&open) && Engine::Start())
        << GetLastErrorMessage() << " " << LastCreateError();
    IDevice* device = Engine::GetDevice();
    ASSERT_NE(Device::From(device), nullptr);
    Kit::Testing::DrawKitConventions();
    DrawDeviceConventions(device);
    const Image image = ReadBack(device);
    Engine::Stop();
    Engine::Close();
    Engine::Term();

    Kit::Testing::ExpectKitConventions(image);
    ExpectDeviceConventions(image);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "gfx_conventions", image);
}

}  // namespace
}  // namespace Platform::Gfx::GL
