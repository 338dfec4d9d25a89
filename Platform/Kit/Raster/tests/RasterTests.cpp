// Rasters: types and formats, device objects, real locks.

#include <cstring>
#include <vector>

#include "Platform/Gfx/Formats.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using KitRasters = Platform::Kit::Testing::KitDeviceTest;

// Creates one raster per table row and compares what the raster reports with what the device
// object says about itself. Camera and depth rasters are checked apart, because they have no
// texture to query.
TEST_F(KitRasters, TypesAndFormatsMakeTheirDeviceObjects) {
    struct Case {
        const char* what;
        uint32_t flags;
        int depth;
        Gfx::Format format;
        Gfx::Pool pool;
        uint32_t usage;
        uint32_t levels;
    };
    // The mipmapped row expects 6 levels: 32, 16, 8, 4, 2 and 1 texels wide. The camera texture
    // row without a format shows the default for depth 32, which is A8R8G8B8.
    const Case cases[] = {
        {"565", RASTER_TEXTURE | RFMT_565, 16, Gfx::FMT_R5G6B5, Gfx::POOL_MANAGED, 0, 1},
        {"4444", RASTER_TEXTURE | RFMT_4444, 16, Gfx::FMT_A4R4G4B4, Gfx::POOL_MANAGED, 0, 1},
        {"8888 with mips", RASTER_TEXTURE | RASTER_MIPMAP | RFMT_8888, 32, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, 0, 6},
        {"332", RASTER_TEXTURE | RFMT_332, 8, Gfx::FMT_R3G3B2, Gfx::POOL_MANAGED, 0, 1},
        {"dynamic", RASTER_TEXTURE | RASTER_DYNAMIC | RFMT_8888, 32, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT,
         Gfx::USAGE_DYNAMIC, 1},
        {"camera texture", RASTER_CAMERATEXTURE, 32, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, Gfx::USAGE_RENDERTARGET, 1},
        {"camera texture 565", RASTER_CAMERATEXTURE | RFMT_565, 16, Gfx::FMT_R5G6B5, Gfx::POOL_DEFAULT,
         Gfx::USAGE_RENDERTARGET, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raster* r = Raster::Create(32, 32, c.depth, c.flags);
        ASSERT_NE(r, nullptr) << GetLastErrorMessage();
        EXPECT_EQ(r->GetD3DFormat(), c.format);
        EXPECT_EQ(r->GetDepth(), c.depth);
        ComPtr<Gfx::ITexture> texture;
        // GetD3DTexture gives the base interface, which has no level description, so the 2D
        // interface is queried. That adds a reference, which `texture` drops at the end of each
        // pass.
        ASSERT_EQ(r->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf())),
                  S_OK);
        Gfx::SurfaceDesc desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(desc.Usage, c.usage);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        EXPECT_EQ(r->GetNumLevels(), static_cast<int>(c.levels));
        Raster::Destroy(r);
    }
    // Camera rasters draw into the back buffer; depth rasters are surfaces.
    Raster* camera = Raster::Create(640, 480, 32, RASTER_CAMERA);
    EXPECT_EQ(camera->GetD3DTexture(), nullptr);
    // Only `surface` is initialised here; `back` starts empty and is filled by the next call.
    ComPtr<Gfx::ISurface> back, surface = camera->GetSurface();
    Engine::GetDevice()->GetBackBuffer(back.ReleaseAndGetAddressOf());
    // The same pointer on both sides shows that the camera raster made no surface of its own.
    EXPECT_EQ(surface.Get(), back.Get());
    Raster* depth16 = Raster::Create(64, 64, 16, RASTER_ZBUFFER);
    Raster* depth24 = Raster::Create(64, 64, 24, RASTER_ZBUFFER);
    EXPECT_EQ(depth16->GetD3DFormat(), Gfx::FMT_D16);
    // A depth of 24 gives a format with 8 stencil bits as well.
    EXPECT_EQ(depth24->GetD3DFormat(), Gfx::FMT_D24S8);
    Gfx::SurfaceDesc desc{};
    depth16->GetSurface()->GetDesc(&desc);
    EXPECT_EQ(desc.Usage, Gfx::USAGE_DEPTHSTENCIL);
    EXPECT_EQ(depth16->Lock(0, RASTER_LOCK_READ), nullptr);
    Raster::Destroy(camera);
    Raster::Destroy(depth16);
    Raster::Destroy(depth24);
    // The test's own references must go before the count, or they could keep default-pool objects
    // alive.
    back = nullptr;
    surface = nullptr;
    // Zero shows that the dynamic and camera textures from the table and both depth surfaces were
    // freed with their rasters.
    EXPECT_EQ(Device()->LiveCount(Gfx::POOL_DEFAULT), 0u);
}

TEST_F(KitRasters, LocksReachTheDeviceTexels) {
    Raster* r = Raster::Create(4, 2, 32, RASTER_TEXTURE | RASTER_MIPMAP | RFMT_8888);
    uint8_t* bits = r->Lock(0, RASTER_LOCK_WRITE);
    ASSERT_NE(bits, nullptr);
    // 4 texels of 4 bytes make a row of 16 bytes.
    EXPECT_EQ(r->GetStride(), 16);
    EXPECT_EQ(r->Lock(0, RASTER_LOCK_WRITE), nullptr);  // locked already
    // Row 1 starts at byte 16 and texel 1 lies 4 bytes further, which is the byte 20 read back
    // from the device below.
    bits[16 + 4] = 0x5A;                                   // texel (1, 1)
    r->Unlock();
    ComPtr<Gfx::ITexture> texture;
    r->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    EXPECT_EQ(Device()->Texels(texture.Get(), 0)[20], 0x5A);
    bits = r->Lock(1, RASTER_LOCK_WRITE);
    ASSERT_NE(bits, nullptr);
    // Level 1 of a 4 by 2 texture is 2 by 1, so its row is 8 bytes: the stride follows the locked
    // level, not the raster's width.
    EXPECT_EQ(r->GetStride(), 8);
    bits[0] = 0x77;
    r->Unlock();
    EXPECT_EQ(Device()->Texels(texture.Get(), 1)[0], 0x77);
    // A full chain for 4 by 2 has three levels, 4x2, 2x1 and 1x1, so level 5 does not exist.
    EXPECT_EQ(r->Lock(5, RASTER_LOCK_WRITE), nullptr);
    Raster::Destroy(r);

    // Dynamic rasters locked for writing without reading discard.
    Raster* dynamic = Raster::CreateD3D9(8, 8, Gfx::FMT_L8, 12);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_NE(dynamic->Lock(0, RASTER_LOCK_WRITE | RASTER_LOCK_NOFETCH), nullptr);
    dynamic->Unlock();
    dynamic->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    // Exactly one recorded lock means that its flags, checked next, belong to the call above.
    ASSERT_EQ(Device()->Locks(texture.Get()).size(), 1u);
    EXPECT_EQ(Device()->Locks(texture.Get())[0].flags, Gfx::LOCK_DISCARD);
    Gfx::SurfaceDesc desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, Gfx::POOL_DEFAULT);
    Raster::Destroy(dynamic);
    Raster* managed = Raster::CreateD3D9(8, 8, Gfx::FMT_A8R8G8B8, 4);
    managed->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, Gfx::POOL_MANAGED);
    // The kit's format is worked out from the device format, since this creator is given no RFMT
    // value.
    EXPECT_EQ(managed->GetFormat(), RFMT_8888);
    // A raster around an existing texture.
    Raster* wrapped = Raster::FromD3DTexture(managed->GetD3DTexture());
    ASSERT_NE(wrapped, nullptr);
    // 0x80 | 0x20 | 0x04 is 0xA4. The mask removes the format bits, which lie in 0xF00.
    EXPECT_EQ(wrapped->GetFlags() & 0xFF, 0xA4u);
    EXPECT_EQ(wrapped->GetDepth(), 16);
    EXPECT_EQ(wrapped->GetWidth(), 8);
    EXPECT_EQ(wrapped->GetD3DTexture(), managed->GetD3DTexture());
    // Both rasters refer to one texture, so destroying the wrapper drops just its own reference
    // and `managed` can still be destroyed after it.
    Raster::Destroy(wrapped);
    Raster::Destroy(managed);
}

TEST_F(KitRasters, CameraRastersReadBackAndCreationCanFail) {
    Raster* target = Raster::Create(16, 8, 32, RASTER_CAMERA);
    Camera* camera = Camera::Create();
    camera->SetRaster(target);
    const RGBA colour{10, 20, 30, 255};
    // The clear gives the back buffer a known colour for the read-back to find.
    ASSERT_NE(camera->Clear(&colour, CAMERA_CLEAR_IMAGE), nullptr);
    Image* image = Image::Create(16, 8, 32)->AllocatePixels();
    ASSERT_NE(image->SetFromRaster(target), nullptr) << GetLastErrorMessage();
    EXPECT_EQ(image->GetPixels()[0], 10);
    // The last of 128 pixels: (8 * 16 - 1) * 4 + 2 is byte 510, its blue value. Together with the
    // first pixel's red this checks channel order and that the copy reaches the end.
    EXPECT_EQ(image->GetPixels()[(8 * 16 - 1) * 4 + 2], 30);
    EXPECT_EQ(target->Lock(0, RASTER_LOCK_WRITE), nullptr);  // targets only read back
    Image* wrong = Image::Create(4, 4, 32)->AllocatePixels();
    // A 4 by 4 image cannot take a 16 by 8 raster; the copy is refused, not scaled or cropped.
    EXPECT_EQ(wrong->SetFromRaster(target), nullptr);
    Image::Destroy(wrong);
    Image::Destroy(image);
    Camera::Destroy(camera);
    Raster::Destroy(target);

    // One armed hit: the next creation fails with ERR_FAILED and the identical call after it
    // succeeds.
    FailPoints::Arm("kit.raster.create", 1);
    EXPECT_EQ(Raster::Create(8, 8, 32, RASTER_TEXTURE), nullptr);
    Error e{};
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_FAILED);
    Raster* ok = Raster::Create(8, 8, 32, RASTER_TEXTURE);
    EXPECT_NE(ok, nullptr);
    Raster::Destroy(ok);
    // A width of zero is refused.
    EXPECT_EQ(Raster::Create(0, 8, 32, RASTER_TEXTURE), nullptr);
}

}  // namespace
