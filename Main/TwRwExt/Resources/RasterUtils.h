#pragma once
// Conversions between kit rasters and device textures, and drawing 16-bit
// index lists through the shared index ring.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Device.h"

namespace Platform::Kit {
class Raster;
class Texture;
}  // namespace Platform::Kit

namespace TwRw {

class IDynamicIB16Ex;

Platform::Gfx::IBaseTexture* GetD3DTextureOfRwTexture(Platform::Kit::Texture* texture);
Platform::Gfx::IBaseTexture* GetRasterD3DTexture(Platform::Kit::Raster* raster);
void SetRasterD3DTexture(Platform::Kit::Raster* raster, Platform::Gfx::IBaseTexture* texture);
// A raster that holds `texture` without pixels of its own (flags 0xA4,
// depth 16); the low four private flag bits are clear.
Platform::Kit::Raster* CreateRasterFromD3DTexture(Platform::Gfx::IBaseTexture* texture);
// A managed texture read whole through the virtual file system, at the
// file's size, levels and format; null when it cannot be read.
Platform::Kit::Raster* LoadRasterFromFile(const char* path);

template <class T>
void SafeRelease(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// A list of 16-bit triangle indices drawn through the ring.
struct SIndexList {
    IDynamicIB16Ex* DynamicIB = nullptr;
    std::vector<uint16_t> Indices;

    // Copies the indices into the ring and draws them as a triangle list
    // over stream 0; false (nothing drawn, nothing left locked) when the
    // ring cannot be locked.
    bool DrawIndexedWithDynamicIB(uint32_t vertexCount, Platform::Gfx::IVertexBuffer* buffer, uint32_t offset,
                                  uint32_t stride) const;
};

}  // namespace TwRw
