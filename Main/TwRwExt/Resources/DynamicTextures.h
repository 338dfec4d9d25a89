#pragma once
// Dynamic textures that owners fill through a lock.  Without a keep copy a
// texture lives in video memory and loses its contents with the device (the
// refill flag tells the owner); with one, the owner writes a zeroed system
// copy that is copied into a managed texture on unlock and survives loss.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Types.h"
#include "TwRwExt/Engine/EngineServices.h"

namespace Platform::Kit {
class Raster;
class Texture;
}  // namespace Platform::Kit

namespace TwRw {

class CDynTexMgr;

class IDynTexRef {
public:
    virtual ~IDynTexRef() = default;
    virtual void Release() = 0;
    virtual void Create(uint32_t width, uint32_t height, Platform::Gfx::Format format, bool keepCopy) = 0;
    virtual void Clear() = 0;
    virtual uint8_t* Lock() = 0;
    virtual void Unlock() = 0;

    Platform::Kit::Raster* m_Raster = nullptr;
    Platform::Kit::Texture* m_Texture = nullptr;
    uint32_t m_Pitch = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint8_t m_Refill = 1;
    uint8_t m_KeepCopy = 0;
};

class CDynTexRef final : public IDynTexRef {
public:
    explicit CDynTexRef(CDynTexMgr* manager) : m_Manager(manager) {}
    ~CDynTexRef() override;

    void Release() override;
    void Create(uint32_t width, uint32_t height, Platform::Gfx::Format format, bool keepCopy) override;
    void Clear() override;
    uint8_t* Lock() override;
    void Unlock() override;

    // Device events (the manager's).
    void OnDeviceLost();
    void OnDeviceRestored();

    Platform::Gfx::Format Format() const { return m_Format; }
    const std::vector<uint8_t>& SystemCopy() const { return m_SystemCopy; }

private:
    friend class CDynTexMgr;
    void DestroyRaster();
    void CreateRaster();

    CDynTexMgr* m_Manager;
    Platform::Gfx::Format m_Format = Platform::Gfx::FMT_UNKNOWN;
    std::vector<uint8_t> m_SystemCopy;
    uint8_t* m_Locked = nullptr;
};

class CDynTexMgr final : public IDynTexMgr {
public:
    CDynTexMgr() = default;
    ~CDynTexMgr() override;
    CDynTexMgr(const CDynTexMgr&) = delete;
    CDynTexMgr& operator=(const CDynTexMgr&) = delete;

    void Release() override { delete this; }
    // A new, empty texture in the manager's list (released by its owner or
    // with the manager).
    CDynTexRef* CreateTexture();
    void OnDeviceLost() override;
    void OnDeviceRestored() override;

    size_t TextureCount() const { return m_Textures.size(); }

private:
    friend class CDynTexRef;
    void Unlink(CDynTexRef* texture);
    std::vector<CDynTexRef*> m_Textures;
};

// The engine's maker.
IDynTexMgr* CreateDynTexMgr();

}  // namespace TwRw
