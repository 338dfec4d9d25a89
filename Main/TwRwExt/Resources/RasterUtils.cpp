/*
 * Passes textures between kit rasters and the device, loads image files into rasters and draws
 * index lists. Loading goes from file to memory, to image information, to a device texture and
 * then to a raster, and gives null at the first step that fails. Drawing copies the indices into
 * the ring, binds the ring and the vertex stream, and issues one draw call.
 */
#include "TwRwExt/Resources/RasterUtils.h"

#include <cstring>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Image/TextureFromFile.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Resources/DynamicIB16.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace TwRw {
namespace {
constexpr uint32_t kRasterOpenFlags = 65811;
}

Gfx::IBaseTexture* GetD3DTextureOfRwTexture(Kit::Texture* texture) {
    return texture == nullptr ? nullptr : GetRasterD3DTexture(texture->GetRaster());
}

Gfx::IBaseTexture* GetRasterD3DTexture(Kit::Raster* raster) {
    return raster == nullptr ? nullptr : raster->GetD3DTexture();
}

void SetRasterD3DTexture(Kit::Raster* raster, Gfx::IBaseTexture* texture) {
    if (raster != nullptr) raster->SetD3DTexture(texture);
}

Kit::Raster* CreateRasterFromD3DTexture(Gfx::IBaseTexture* texture) {
    if (texture == nullptr) return nullptr;
    Kit::Raster* raster = Kit::Raster::FromD3DTexture(texture);
    // Of these flags only bits 4 to 7 survive the mask: 0x35 would become 0x30.
    if (raster != nullptr) raster->PrivateFlags() &= 0xF0;
    return raster;
}

Kit::Raster* LoadRasterFromFile(const char* path) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (path == nullptr || device == nullptr) return nullptr;
    Tw::CMemoryStream file;
    // A file system exception ends in the same null result as an ordinary failed read, so callers
    // have one kind of failure to check.
    try {
        if (!Tw::GetFileSystemMgr()->ReadWholeFile(file, Tw::CStr(path), kRasterOpenFlags)) return nullptr;
    } catch (const Tw::CException&) {
        return nullptr;
    }
    Gfx::ImageInfo info{};
    if (Platform::Failed(Gfx::GetImageInfoFromFileInMemory(file.GetData(), file.GetSize(), &info))) return nullptr;
    Gfx::ITexture* texture = nullptr;
    if (Platform::Failed(Gfx::CreateTextureFromFileInMemoryEx(
            device, file.GetData(), file.GetSize(), info.Width, info.Height, info.MipLevels, 0, info.Format,
            Gfx::POOL_MANAGED, Gfx::DEFAULT, Gfx::DEFAULT, 0, nullptr, nullptr, &texture)))
        return nullptr;
    Kit::Raster* raster = CreateRasterFromD3DTexture(texture);
    // Gives up the reference that creation returned, also when no raster could be made, so the
    // texture does not leak.
    texture->Release();
    return raster;
}

bool SIndexList::DrawIndexedWithDynamicIB(uint32_t vertexCount, Gfx::IVertexBuffer* buffer, uint32_t offset,
                                          uint32_t stride) const {
    if (DynamicIB == nullptr || Indices.empty()) return false;
    uint16_t* data = nullptr;
    uint32_t first = 0;
    const uint32_t count = static_cast<uint32_t>(Indices.size());
    if (!DynamicIB->Lock(count, &data, &first) || data == nullptr) return false;
    std::memcpy(data, Indices.data(), count * sizeof(uint16_t));
    // Direct3D 9 does not draw from a locked buffer, so the ring is unlocked before it is bound
    // and used.
    DynamicIB->Unlock();
    DynamicIB->SetIndices();
    Kit::D3D9::SetStreamSource(0, buffer, offset, stride);
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return false;
    // The index values count from the vertex at the stream offset, so the base vertex stays 0 and
    // only the start index follows the ring. A list of 300 indices placed at position 120 draws
    // 100 triangles from index 120; the division drops an incomplete last triangle.
    return Platform::Succeeded(device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, vertexCount, first, count / 3));
}

}  // namespace TwRw
