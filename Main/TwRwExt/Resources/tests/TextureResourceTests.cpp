// Dynamic textures, kit textures by name, the raster helpers and drawing
// index lists through the ring, on the recording device.

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Resources/DynamicIB16.h"
#include "TwRwExt/Resources/DynamicTextures.h"
#include "TwRwExt/Resources/RasterUtils.h"
#include "TwRwExt/Resources/RwTextures.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

using TextureResources = Kit::Testing::KitDeviceTest;

// Without a kept copy the texture goes with the device. The restore makes one of the same size and
// format, and the raised refill flag tells the owner to write the texels again.
TEST_F(TextureResources, DynamicTextureWithoutKeepCopyComesBackEmpty) {
    std::unique_ptr<TwRw::CDynTexMgr> manager(new TwRw::CDynTexMgr);
    TwRw::CDynTexRef* texture = manager->CreateTexture();
    EXPECT_EQ(texture->Lock(), nullptr) << "no raster yet";
    texture->Create(16, 8, Gfx::FMT_A8R8G8B8, false);
    ASSERT_NE(texture->m_Texture, nullptr);
    EXPECT_EQ(texture->m_Refill, 1);
    uint8_t* bits = texture->Lock();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(texture->Lock(), nullptr) << "already locked";
    // 16 texels of 4 bytes make a row of 64 bytes, so the 8 rows below take 512.
    EXPECT_EQ(texture->m_Pitch, 64u);
    std::memset(bits, 0x7F, 64 * 8);
    texture->Unlock();
    // Unlock counts as the refill: it lowers the flag that Create raised.
    EXPECT_EQ(texture->m_Refill, 0);
    auto* d3d = TwRw::GetD3DTextureOfRwTexture(texture->m_Texture);
    ASSERT_NE(d3d, nullptr);
    const auto& locks = Device()->Locks(d3d);
    ASSERT_FALSE(locks.empty());
    EXPECT_NE(locks.back().flags & Gfx::LOCK_DISCARD, 0u) << "write without reading back";

    manager->OnDeviceLost();
    EXPECT_EQ(texture->m_Texture, nullptr);
    EXPECT_EQ(texture->m_Refill, 1);
    manager->OnDeviceRestored();
    ASSERT_NE(texture->m_Texture, nullptr);
    EXPECT_EQ(texture->m_Refill, 1);
    EXPECT_EQ(texture->m_Raster->GetWidth(), 16);
    EXPECT_EQ(texture->Format(), Gfx::FMT_A8R8G8B8);
}

// With a kept copy, writes go to system memory first and Unlock passes them on to the texture.
// Device loss then costs nothing: raster, texels and refill flag stay as they were.
TEST_F(TextureResources, DynamicTextureWithKeepCopyKeepsItsContents) {
    std::unique_ptr<TwRw::CDynTexMgr> manager(new TwRw::CDynTexMgr);
    TwRw::CDynTexRef* texture = manager->CreateTexture();
    texture->Create(4, 4, Gfx::FMT_A8R8G8B8, true);
    uint8_t* copy = texture->Lock();
    ASSERT_NE(copy, nullptr);
    // Four rows of 4 texels at 4 bytes each: 64 bytes in all, zeroed before the first write.
    ASSERT_EQ(texture->SystemCopy().size(), 4u * 16);
    EXPECT_EQ(copy, texture->SystemCopy().data());
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(copy[i], 0) << i;
    // A single marked byte, looked for later both in the device's texture and in the system copy.
    copy[5] = 0xAB;
    texture->Unlock();
    Kit::Raster* raster = texture->m_Raster;
    manager->OnDeviceLost();
    manager->OnDeviceRestored();
    EXPECT_EQ(texture->m_Raster, raster) << "managed: untouched";
    EXPECT_EQ(texture->m_Refill, 0);
    auto* d3d = static_cast<Gfx::ITexture*>(TwRw::GetRasterD3DTexture(raster));
    EXPECT_EQ(Device()->Texels(d3d, 0)[5], 0xAB);
    copy = texture->Lock();
    EXPECT_EQ(copy[5], 0xAB) << "the system copy stays";
    texture->Unlock();

    // Released textures leave the list; the manager deletes the rest.
    TwRw::CDynTexRef* other = manager->CreateTexture();
    // The test keeps no pointer to this one, so freeing it is left to the manager's destructor.
    // With `texture` and `other` it makes three.
    manager->CreateTexture()->Create(2, 2, Gfx::FMT_A8R8G8B8, false);
    EXPECT_EQ(manager->TextureCount(), 3u);
    other->Release();
    EXPECT_EQ(manager->TextureCount(), 2u);
}

TEST_F(TextureResources, KitTextureManagerRegistersItsNamesAndDetachesOnDestruction) {
    // Held by a plain pointer because the test deletes it halfway, to see what becomes of a proxy
    // that is still referenced.
    auto* manager = new TwRw::CRwTextures;
    for (const char* name : TwRw::kStaticTextureNames) {
        // An id of 0 would mean that the name isn't registered. Each name must also lead to a
        // proxy, even before a texture is set on it.
        const uint32_t id = manager->GetIDManager().GetIDByName(name);
        EXPECT_NE(id, 0u) << name;
        EXPECT_NE(manager->GetResourceProxyByID(id).Get(), nullptr) << name;
    }
    // This reference outlives the manager. The proxy must stay usable after the delete but no
    // longer resolve to the texture set on it here.
    TwRw::CRwTextureProxyRef outside = manager->GetProxyByName("Selection");
    outside.Get()->SetResource(Kit::Texture::Create(nullptr));
    EXPECT_NE(Tw::ResolveResourceProxy(outside), nullptr);
    delete manager;
    EXPECT_EQ(Tw::ResolveResourceProxy(outside), nullptr);
}

// The raster wraps the given texture instead of copying it: asking the raster for its texture
// returns the same pointer.
TEST_F(TextureResources, RasterFromD3DTexture) {
    Gfx::ITexture* texture = nullptr;
    ASSERT_EQ(Device()->CreateTexture(32, 16, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, &texture), Platform::S_OK);
    Kit::Raster* raster = TwRw::CreateRasterFromD3DTexture(texture);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetFlags() & 0xFF, 0xA4u);
    EXPECT_EQ(raster->GetDepth(), 16);
    EXPECT_EQ(raster->GetWidth(), 32);
    EXPECT_EQ(raster->GetHeight(), 16);
    EXPECT_EQ(raster->PrivateFlags() & 0x0F, 0);
    EXPECT_EQ(TwRw::GetRasterD3DTexture(raster), texture);
    Kit::Raster::Destroy(raster);
    // The test still holds its own reference from CreateTexture, which destroying the raster
    // doesn't settle. SafeRelease gives it up and nulls the pointer.
    TwRw::SafeRelease(texture);
    EXPECT_EQ(texture, nullptr);
    // Null input gives null back from all three helpers, so callers may chain them without checks
    // in between.
    EXPECT_EQ(TwRw::CreateRasterFromD3DTexture(nullptr), nullptr);
    EXPECT_EQ(TwRw::GetRasterD3DTexture(nullptr), nullptr);
    EXPECT_EQ(TwRw::GetD3DTextureOfRwTexture(nullptr), nullptr);
}

TEST_F(TextureResources, IndexListDrawsThroughTheRing) {
    // Room for 12 indices, so the list of 6 below fits exactly twice before the ring has to wrap.
    TwRw::CDynamicIB16 ring(Kit::Engine::GetDevice(), 12);
    ring.OnDeviceRestored();
    Platform::ComPtr<Gfx::IVertexBuffer> buffer;
    ASSERT_EQ(Device()->CreateVertexBuffer(4 * 12, Gfx::USAGE_WRITEONLY, 0x2, Gfx::POOL_MANAGED,
                                           buffer.ReleaseAndGetAddressOf()),
              Platform::S_OK);
    Gfx::IVertexBuffer* vb = buffer.Get();
    TwRw::SIndexList list{&ring, {0, 1, 2, 2, 1, 3}};
    Kit::D3D9::SetFVF(0x2);
    ASSERT_EQ(Device()->BeginScene(), Platform::S_OK);
    ASSERT_TRUE(list.DrawIndexedWithDynamicIB(4, vb, 0, 12));
    ASSERT_TRUE(list.DrawIndexedWithDynamicIB(4, vb, 0, 12));
    const auto& second = Device()->LastDraw();
    EXPECT_EQ(second.primitiveType, Gfx::PT_TRIANGLELIST);
    EXPECT_EQ(second.primitiveCount, 2u);
    // The first draw used indices 0 to 5, so the second starts at 6. Its 6 indices make two
    // triangles.
    EXPECT_EQ(second.startIndex, 6u);
    EXPECT_EQ(second.numVertices, 4u);
    // A list longer than the ring draws nothing and leaves it unlocked.
    const uint64_t draws = Device()->DrawCount();
    // 15 indices can't fit in a ring of 12, so the lock fails and no draw may reach the device.
    TwRw::SIndexList tooLong{&ring, std::vector<uint16_t>(15, 0)};
    EXPECT_FALSE(tooLong.DrawIndexedWithDynamicIB(4, vb, 0, 12));
    EXPECT_EQ(Device()->DrawCount(), draws);
    // Two draws filled the ring to 12, so this one starts at 0 again. A lock left open by the
    // failed draw would make it fail.
    EXPECT_TRUE(list.DrawIndexedWithDynamicIB(4, vb, 0, 12)) << "the ring wrapped";
    EXPECT_EQ(Device()->LastDraw().startIndex, 0u);
    Device()->EndScene();
}

}  // namespace
