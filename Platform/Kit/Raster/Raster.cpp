#include "Platform/Kit/Raster/Raster.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"

namespace Platform::Kit {

namespace {

Gfx::Format RasterDeviceFormat(uint32_t type, uint32_t format, int depth) {
    switch (format) {
        case RFMT_1555: return Gfx::FMT_A1R5G5B5;
        case RFMT_565: return Gfx::FMT_R5G6B5;
        case RFMT_4444: return Gfx::FMT_A4R4G4B4;
        case RFMT_LUM8: return Gfx::FMT_L8;
        case RFMT_8888: return Gfx::FMT_A8R8G8B8;
        case RFMT_888: return Gfx::FMT_X8R8G8B8;
        case RFMT_332: return Gfx::FMT_R3G3B2;
        case RFMT_555: return Gfx::FMT_X1R5G5B5;
        default: break;
    }
    if (type == RASTER_ZBUFFER) return depth == 16 ? Gfx::FMT_D16 : Gfx::FMT_D24S8;
    if (depth == 16) return Gfx::FMT_R5G6B5;
    if (depth == 8) return Gfx::FMT_L8;
    return type == RASTER_CAMERA ? Gfx::FMT_X8R8G8B8 : Gfx::FMT_A8R8G8B8;
}

uint32_t RasterFormatOf(Gfx::Format f) {
    switch (f) {
        case Gfx::FMT_A1R5G5B5: return RFMT_1555;
        case Gfx::FMT_R5G6B5: return RFMT_565;
        case Gfx::FMT_A4R4G4B4: return RFMT_4444;
        case Gfx::FMT_L8: return RFMT_LUM8;
        case Gfx::FMT_A8R8G8B8: return RFMT_8888;
        case Gfx::FMT_X8R8G8B8: return RFMT_888;
        case Gfx::FMT_R3G3B2: return RFMT_332;
        case Gfx::FMT_X1R5G5B5: return RFMT_555;
        default: return RFMT_DEFAULT;
    }
}

int RasterDepthOf(Gfx::Format f) {
    const Gfx::FormatInfo* info = Gfx::GetFormatInfo(f);
    return info != nullptr && info->bitsPerPixel > 0 ? static_cast<int>(info->bitsPerPixel) : 32;
}

ComPtr<Gfx::ITexture> RasterAsTexture(Gfx::IBaseTexture* base) {
    ComPtr<Gfx::ITexture> texture;
    if (base != nullptr) base->QueryInterface(Gfx::IID_ITexture, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    return texture;
}

uint64_t g_KitLiveRasters = 0;

}  // namespace

Raster* Raster::Create(int width, int height, int depth, uint32_t typeAndFormat) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        SetError(0, ERR_INVALID_ARGUMENT, "raster size out of range");
        return nullptr;
    }
    if (FailPoints::Hit("kit.raster.create")) {
        SetError(0, ERR_FAILED, "the raster could not be created");
        return nullptr;
    }
    const uint32_t type = typeAndFormat & RASTER_TYPEMASK;
    if (type != RASTER_NORMAL && type != RASTER_ZBUFFER && type != RASTER_CAMERA && type != RASTER_TEXTURE &&
        type != RASTER_CAMERATEXTURE) {
        SetError(0, ERR_INVALID_ARGUMENT, "unknown raster type");
        return nullptr;
    }
    auto* raster = new Raster;
    raster->m_Width = width;
    raster->m_Height = height;
    raster->m_Flags = typeAndFormat;
    raster->m_Format = RasterDeviceFormat(type, typeAndFormat & RFMT_MASK, depth);
    raster->m_Depth = depth > 0 ? depth : RasterDepthOf(raster->m_Format);
    if ((raster->m_Flags & RFMT_MASK) == 0) raster->m_Flags |= RasterFormatOf(raster->m_Format);
    ++g_KitLiveRasters;
    if ((typeAndFormat & RASTER_DONTALLOCATE) == 0 && !raster->Allocate()) {
        delete raster;
        return nullptr;
    }
    return raster;
}

Raster* Raster::CreateD3D9(int width, int height, Gfx::Format format, uint32_t typeFlags) {
    const uint32_t rfmt = RasterFormatOf(format);
    Raster* raster = Create(width, height, RasterDepthOf(format), (typeFlags & ~RFMT_MASK) | RASTER_DONTALLOCATE | rfmt);
    if (raster == nullptr) return nullptr;
    raster->m_Format = format;
    raster->m_Flags = (typeFlags & ~RFMT_MASK) | rfmt;
    if ((typeFlags & RASTER_DONTALLOCATE) == 0 && !raster->Allocate()) {
        delete raster;
        return nullptr;
    }
    return raster;
}

Raster* Raster::FromD3DTexture(Gfx::IBaseTexture* texture) {
    ComPtr<Gfx::ITexture> t = RasterAsTexture(texture);
    Gfx::SurfaceDesc desc{};
    if (!t || Failed(t->GetLevelDesc(0, &desc))) {
        SetError(0, ERR_INVALID_ARGUMENT, "not a 2D texture");
        return nullptr;
    }
    Raster* raster = Create(static_cast<int>(desc.Width), static_cast<int>(desc.Height), 16,
                            RASTER_DONTALLOCATE | RASTER_AUTOMIPMAP | RASTER_TEXTURE);
    if (raster == nullptr) return nullptr;
    raster->m_Format = desc.Format;
    raster->SetD3DTexture(texture);
    return raster;
}

bool Raster::Destroy(Raster* raster) {
    if (raster == nullptr) return false;
    delete raster;
    return true;
}

Raster::~Raster() {
    if (IsLocked()) Unlock();
    if (m_Registered) Detail::UnregisterDeviceResourceOwner(this);
    --g_KitLiveRasters;
}

bool Raster::Allocate() {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "rasters need a started engine");
    const uint32_t type = GetType();
    Result r = S_OK;
    bool defaultPool = false;
    if (type == RASTER_CAMERA) return true;  // the back buffer
    if (type == RASTER_ZBUFFER) {
        r = device->CreateDepthStencilSurface(static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height), m_Format,
                                              0, 0, m_DepthSurface.ReleaseAndGetAddressOf());
        defaultPool = true;
    } else {
        uint32_t usage = 0, levels = 1;
        Gfx::Pool pool = Gfx::POOL_MANAGED;
        if (type == RASTER_CAMERATEXTURE) {
            usage = Gfx::USAGE_RENDERTARGET;
            pool = Gfx::POOL_DEFAULT;
        } else if ((m_Flags & RASTER_DYNAMIC) != 0) {
            usage = Gfx::USAGE_DYNAMIC;
            pool = Gfx::POOL_DEFAULT;
        }
        if ((m_Flags & RASTER_MIPMAP) != 0 && type != RASTER_CAMERATEXTURE) levels = 0;
        ComPtr<Gfx::ITexture> texture;
        r = device->CreateTexture(static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height), levels, usage,
                                  m_Format, pool, texture.ReleaseAndGetAddressOf());
        if (Succeeded(r)) m_Texture = texture;
        defaultPool = pool == Gfx::POOL_DEFAULT;
    }
    if (Failed(r)) {
        return SetError(0, ERR_DEVICE, "the device refused a " + std::to_string(m_Width) + " x " +
                                           std::to_string(m_Height) + " raster");
    }
    if (defaultPool && !m_Registered) {
        Detail::RegisterDeviceResourceOwner(this);
        m_Registered = true;
    }
    return true;
}

void Raster::ReleaseDeviceResources() {
    if (IsLocked()) Unlock();
    m_Texture = nullptr;
    m_DepthSurface = nullptr;
}

void Raster::RecreateDeviceResources() { Allocate(); }

void Raster::SetD3DTexture(Gfx::IBaseTexture* texture) {
    m_Texture = ComPtr<Gfx::IBaseTexture>(texture);
    if (ComPtr<Gfx::ITexture> t = RasterAsTexture(texture)) {
        Gfx::SurfaceDesc desc{};
        if (Succeeded(t->GetLevelDesc(0, &desc))) {
            m_Width = static_cast<int>(desc.Width);
            m_Height = static_cast<int>(desc.Height);
            m_Format = desc.Format;
        }
    }
}

void Raster::SetD3DDepthSurface(Gfx::ISurface* surface) { m_DepthSurface = ComPtr<Gfx::ISurface>(surface); }

int Raster::GetNumLevels() {
    if (m_Texture) return static_cast<int>(m_Texture->GetLevelCount());
    return GetType() == RASTER_CAMERA || m_DepthSurface ? 1 : 0;
}

ComPtr<Gfx::ISurface> Raster::GetSurface() {
    ComPtr<Gfx::ISurface> surface;
    const uint32_t type = GetType();
    if (type == RASTER_ZBUFFER) return m_DepthSurface;
    if (type == RASTER_CAMERA) {
        if (Gfx::IDevice* device = Engine::GetDevice()) device->GetBackBuffer(surface.ReleaseAndGetAddressOf());
        return surface;
    }
    if (ComPtr<Gfx::ITexture> t = RasterAsTexture(m_Texture.Get())) t->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    return surface;
}

uint8_t* Raster::Lock(int level, uint32_t mode) {
    if (IsLocked()) {
        SetError(0, ERR_INVALID_ARGUMENT, "the raster is locked already");
        return nullptr;
    }
    const uint32_t type = GetType();
    if (type == RASTER_ZBUFFER) {
        SetError(0, ERR_INVALID_ARGUMENT, "depth rasters cannot be locked");
        return nullptr;
    }
    if (type == RASTER_CAMERA || type == RASTER_CAMERATEXTURE) {
        // Targets are read back: a copy in the raster's format.
        if ((mode & RASTER_LOCK_READ) == 0 || level != 0) {
            SetError(0, ERR_INVALID_ARGUMENT, "camera rasters lock level 0 for reading only");
            return nullptr;
        }
        Gfx::IDevice* device = Engine::GetDevice();
        ComPtr<Gfx::ISurface> surface = GetSurface();
        Gfx::Image image;
        if (device == nullptr || !surface || Failed(device->ReadPixels(surface.Get(), &image))) {
            SetError(0, ERR_DEVICE, "the camera raster could not be read back");
            return nullptr;
        }
        const uint32_t w = std::min<uint32_t>(image.width, static_cast<uint32_t>(m_Width));
        const uint32_t h = std::min<uint32_t>(image.height, static_cast<uint32_t>(m_Height));
        m_Stride = m_Width * 4;
        m_ReadBack.assign(static_cast<size_t>(m_Stride) * static_cast<size_t>(m_Height), 0);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
                uint8_t* q = &m_ReadBack[size_t{y} * static_cast<size_t>(m_Stride) + x * 4];
                q[0] = p[2];  // B, G, R, A in memory: the 32-bit formats' layout
                q[1] = p[1];
                q[2] = p[0];
                q[3] = p[3];
            }
        }
        m_Format = Gfx::FMT_A8R8G8B8;
        m_LockedLevel = 0;
        return m_ReadBack.data();
    }
    ComPtr<Gfx::ITexture> texture = RasterAsTexture(m_Texture.Get());
    if (!texture || level < 0 || static_cast<uint32_t>(level) >= texture->GetLevelCount()) {
        SetError(0, ERR_INVALID_ARGUMENT, "the raster has no such level");
        return nullptr;
    }
    uint32_t flags = 0;
    if ((mode & RASTER_LOCK_WRITE) == 0) flags |= Gfx::LOCK_READONLY;
    if ((mode & RASTER_LOCK_NOFETCH) != 0 && (m_Flags & RASTER_DYNAMIC) != 0) flags |= Gfx::LOCK_DISCARD;
    Gfx::LockedRect locked{};
    if (Failed(texture->LockRect(static_cast<uint32_t>(level), &locked, nullptr, flags))) {
        SetError(0, ERR_DEVICE, "the raster could not be locked");
        return nullptr;
    }
    m_LockedLevel = level;
    m_Stride = locked.Pitch;
    return static_cast<uint8_t*>(locked.Bits);
}

Raster* Raster::Unlock() {
    if (!IsLocked()) return nullptr;
    const uint32_t type = GetType();
    if (type == RASTER_CAMERA || type == RASTER_CAMERATEXTURE) {
        m_ReadBack.clear();
        m_ReadBack.shrink_to_fit();
        m_Format = RasterDeviceFormat(type, m_Flags & RFMT_MASK, m_Depth);
    } else if (ComPtr<Gfx::ITexture> texture = RasterAsTexture(m_Texture.Get())) {
        texture->UnlockRect(static_cast<uint32_t>(m_LockedLevel));
    }
    m_LockedLevel = -1;
    return this;
}

namespace Detail {
void ResetRasterGlobals() {}
uint64_t LiveRasterCount() { return g_KitLiveRasters; }
}  // namespace Detail

}  // namespace Platform::Kit
