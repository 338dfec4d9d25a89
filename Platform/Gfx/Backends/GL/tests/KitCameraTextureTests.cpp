// A kit camera whose raster is a camera texture, on the GL device: what its
// update clears and draws reads back through the raster's lock, at sizes
// above and below the back buffer's.

#include <gtest/gtest.h>

#include <optional>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Platform::Kit;
using KitImage = Platform::Kit::Image;

class KitCameraTexture : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<Platform::Profile> profile = MakeProfile("golden");
        Engine::SetDeviceBackend(BackendKind::GL, &*profile);
        EngineOpenParams open;
        open.width = open.height = 64;
        ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20) && Engine::Open(&open) && Engine::Start())
            << GetLastErrorMessage() << " " << LastCreateError();
        m_Started = true;
    }
    void TearDown() override {
        if (!m_Started) return;
        Engine::Stop();
        Engine::Close();
        Engine::Term();
    }
    bool m_Started = false;
};

struct SCameraTexture {
    Camera* camera = Camera::Create();
    Raster* colour = nullptr;
    Raster* depth = nullptr;
    SCameraTexture(int w, int h) {
        camera->SetFrame(Frame::Create());
        colour = Raster::Create(w, h, 32, RASTER_CAMERATEXTURE);
        depth = Raster::Create(w, h, 32, RASTER_ZBUFFER);
        camera->SetRaster(colour);
        camera->SetZRaster(depth);
    }
    ~SCameraTexture() {
        Frame* frame = camera->GetFrame();
        camera->SetRaster(nullptr);
        camera->SetZRaster(nullptr);
        camera->SetFrame(nullptr);
        Raster::Destroy(colour);
        Raster::Destroy(depth);
        Frame::Destroy(frame);
        Camera::Destroy(camera);
    }
};

TEST_F(KitCameraTexture, AClearedUpdateReadsBackItsColourThroughTheLock) {
    // Smaller than, equal to and larger than the 64 x 64 back buffer.
    for (const int edge : {16, 64, 1024}) {
        SCameraTexture target(edge, edge);
        ASSERT_NE(target.colour, nullptr) << edge;
        ASSERT_NE(target.depth, nullptr) << edge;
        const RGBA colour{200, 100, 50, 255};
        ASSERT_NE(target.camera->BeginUpdate(), nullptr) << GetLastErrorMessage();
        ASSERT_NE(target.camera->Clear(&colour, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z), nullptr);
        target.camera->EndUpdate();

        KitImage* image = KitImage::Create(edge, edge, 32);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->AllocatePixels(), nullptr);
        ASSERT_NE(image->SetFromRaster(target.colour), nullptr) << GetLastErrorMessage();
        const uint8_t* p = image->GetPixels();
        for (const int at : {0, (edge / 2) * edge + edge / 2, edge * edge - 1}) {
            EXPECT_EQ(p[at * 4 + 0], 200) << edge << " texel " << at;
            EXPECT_EQ(p[at * 4 + 1], 100) << edge << " texel " << at;
            EXPECT_EQ(p[at * 4 + 2], 50) << edge << " texel " << at;
        }
        KitImage::Destroy(image);
    }
}

// The device's side of it: a texture level stays the target after the
// caller drops its surface, and the level's surface is the same object
// while the texture lives.
TEST(GLTargets, ALevelBoundAsTargetStaysBoundUntilItsTextureDies) {
    ComPtr<IDevice> device = Testing::MakeGLDevice(8, 8);
    ASSERT_TRUE(device);
    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    texture.ReleaseAndGetAddressOf()),
              S_OK);
    ISurface* level = nullptr;
    {
        ComPtr<ISurface> surface;
        ASSERT_EQ(texture->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(device->SetRenderTarget(0, surface.Get()), S_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(nullptr), S_OK);  // the 8 x 8 one would cut the clear
        level = surface.Get();
    }
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0), S_OK);
    ComPtr<ISurface> bound, again;
    ASSERT_EQ(device->GetRenderTarget(0, bound.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(bound.Get(), level);
    ASSERT_EQ(texture->GetSurfaceLevel(0, again.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(again.Get(), level);
    Image image;
    ASSERT_EQ(device->ReadPixels(again.Get(), &image), S_OK);
    EXPECT_EQ(image.At(15, 15).r, 0x33);
    EXPECT_EQ(image.At(15, 15).g, 0x66);
    EXPECT_EQ(image.At(15, 15).b, 0x99);
    bound = nullptr;
    again = nullptr;
    texture = nullptr;
    // The texture is gone: so is the binding.
    EXPECT_EQ(device->GetRenderTarget(0, bound.ReleaseAndGetAddressOf()), ERR_NOTAVAILABLE);
}

}  // namespace
}  // namespace Platform::Gfx::GL
