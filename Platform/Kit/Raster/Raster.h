#pragma once
// Rasters: the kit's pixel stores, each backed by a device object.
// - RASTER_TEXTURE (and RASTER_NORMAL): a managed texture (a full mip chain
//   with RASTER_MIPMAP); with RASTER_DYNAMIC a dynamic texture in the
//   default pool;
// - RASTER_CAMERATEXTURE: a render-target texture (default pool);
// - RASTER_CAMERA: the device's back buffer (the raster owns nothing);
// - RASTER_ZBUFFER: a depth-stencil surface (default pool);
// - RASTER_DONTALLOCATE: no device object until SetD3DTexture gives one.
// Formats: RFMT_565, RFMT_4444, RFMT_8888, RFMT_888, RFMT_1555, RFMT_555,
// RFMT_332, RFMT_LUM8, or RFMT_DEFAULT (chosen by depth and type).
//
// Locks are real: a texture level is locked on the device (mode WRITE with
// NOFETCH on a dynamic raster discards); camera and camera-texture rasters
// lock for READ only, as a copy of the target read back from the device;
// depth rasters do not lock.  Rasters in the default pool lose their device
// object when the device is lost and get a new, empty one after the reset.
// Creating a raster is the fail point "kit.raster.create".

#include <cstdint>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/D3D9/Driver.h"

namespace Platform::Kit {

// Raster types and flags, and formats, combine with |.
inline constexpr uint32_t RASTER_NORMAL = 0x0, RASTER_ZBUFFER = 0x1, RASTER_CAMERA = 0x2, RASTER_TEXTURE = 0x4,
                          RASTER_CAMERATEXTURE = 0x5, RASTER_TYPEMASK = 0x7, RASTER_DYNAMIC = 0x8,
                          RASTER_MIPMAP = 0x10, RASTER_AUTOMIPMAP = 0x20, RASTER_DONTALLOCATE = 0x80;
inline constexpr uint32_t RFMT_DEFAULT = 0, RFMT_1555 = 0x100, RFMT_565 = 0x200, RFMT_4444 = 0x300,
                          RFMT_LUM8 = 0x400, RFMT_8888 = 0x500, RFMT_888 = 0x600, RFMT_332 = 0x900,
                          RFMT_555 = 0xA00, RFMT_MASK = 0xF00;

inline constexpr uint32_t RASTER_LOCK_WRITE = 1, RASTER_LOCK_READ = 2, RASTER_LOCK_NOFETCH = 4;

class Raster final : private Detail::DeviceResourceOwner {
public:
    static Raster* Create(int width, int height, int depth, uint32_t typeAndFormat);
    // A raster of a device format (the driver's own create): `typeFlags` 4 a
    // managed texture, 12 a dynamic one.
    static Raster* CreateD3D9(int width, int height, Gfx::Format format, uint32_t typeFlags);
    // A raster that holds an existing texture (flags DONTALLOCATE |
    // AUTOMIPMAP | TEXTURE, depth 16, the texture's level-0 size).
    static Raster* FromD3DTexture(Gfx::IBaseTexture* texture);
    static bool Destroy(Raster* raster);

    // The level's bytes (rows GetStride() apart), null on failure.
    uint8_t* Lock(int level, uint32_t mode);
    Raster* Unlock();
    bool IsLocked() const { return m_LockedLevel >= 0; }
    int GetStride() const { return m_Stride; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepth() const { return m_Depth; }
    uint32_t GetType() const { return m_Flags & RASTER_TYPEMASK; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetFormat() const { return m_Flags & RFMT_MASK; }
    Gfx::Format GetD3DFormat() const { return m_Format; }
    int GetNumLevels();

    // The Direct3D 9 extension: the device texture (null for camera and
    // depth rasters).  SetD3DTexture takes a reference and drops the old one.
    Gfx::IBaseTexture* GetD3DTexture() const { return m_Texture.Get(); }
    void SetD3DTexture(Gfx::IBaseTexture* texture);
    // A depth raster made without storage takes its surface from elsewhere
    // (level 0 of a depth texture): the raster holds a reference; null
    // drops it.
    void SetD3DDepthSurface(Gfx::ISurface* surface);
    // The surface a camera draws into or with: level 0 of a camera texture,
    // the depth surface, or the device's back buffer (a new reference).
    ComPtr<Gfx::ISurface> GetSurface();
    uint8_t& PrivateFlags() { return m_PrivateFlags; }

private:
    Raster() = default;
    ~Raster();
    bool Allocate();
    void ReleaseDeviceResources() override;
    void RecreateDeviceResources() override;

    int m_Width = 0, m_Height = 0, m_Depth = 0;
    uint32_t m_Flags = 0;
    Gfx::Format m_Format = Gfx::FMT_UNKNOWN;
    ComPtr<Gfx::IBaseTexture> m_Texture;
    ComPtr<Gfx::ISurface> m_DepthSurface;
    bool m_Registered = false;
    int m_LockedLevel = -1;
    int m_Stride = 0;
    std::vector<uint8_t> m_ReadBack;  // camera locks
    uint8_t m_PrivateFlags = 0;
};

}  // namespace Platform::Kit
