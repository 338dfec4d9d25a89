#pragma once
// The long-lived services the engine makes once the device exists (the
// last step of its start): the effect manager, the kit-texture manager, the
// shared 16-bit dynamic index buffer and the dynamic-texture manager.  The
// engine knows them only by what it calls around device loss and at
// shutdown; the parts that implement them register their makers here, and
// a maker left null means the service is not made.

#include <cstdint>

#include "Platform/Gfx/Device.h"

namespace TwRw {

// The effect manager (TwRwExt/Effects/Effects.h).
class IEffects;
IEffects* CreateEffects(Platform::Gfx::IDevice* device);

class IRwTextures {
public:
    virtual ~IRwTextures() = default;
};

class IDynamicIB16 {
public:
    virtual ~IDynamicIB16() = default;
    virtual void Release() = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceRestored() = 0;
};

class IDynTexMgr {
public:
    virtual ~IDynTexMgr() = default;
    virtual void Release() = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceRestored() = 0;
};

// Indices of the shared dynamic index buffer.
inline constexpr uint32_t kDynamicIB16Indices = 0xFFF0;

struct SEngineServiceMakers {
    IEffects* (*CreateEffects)(Platform::Gfx::IDevice* device) = nullptr;
    IRwTextures* (*CreateRwTextures)() = nullptr;
    IDynamicIB16* (*CreateDynamicIB16)(uint32_t indices) = nullptr;
    IDynTexMgr* (*CreateDynTexMgr)() = nullptr;
};

// The makers of the render extension's own services.
SEngineServiceMakers DefaultEngineServiceMakers();
// Replaces the makers (the next engine start uses them).
void SetEngineServiceMakers(const SEngineServiceMakers& makers);
const SEngineServiceMakers& GetEngineServiceMakers();

}  // namespace TwRw
