#pragma once
// The kit's Direct3D 9 driver layer over the graphics device: write-through
// caches of render, texture-stage and sampler states (a set equal to the
// cached value never reaches the device), the bound textures, vertex format,
// shaders, streams and indices; the kit's default states; device loss and
// reset with the program's release and restore callbacks; the kit's shared
// dynamic vertex buffer; and a few process-wide switches (refresh rate,
// multisampling, texture quality).
//
// After RenderStateFlushCache every cached value is unknown: the next set of
// each reaches the device, and a get reads the device.  Code that changes
// device states behind the cache (an effect, a direct device call) flushes.
//
// Device loss (see CheckDevice): when the device reports loss the kit calls
// the release callback, frees its own default-pool resources (camera
// textures, depth buffers, dynamic textures, the dynamic vertex buffer) and
// forgets its cache; once the device can be reset it resets it, recreates
// those resources (their contents are gone), sets the kit's default states
// and calls the restore callback.  The steps appear in Engine::CallLog() as
// "DeviceReleaseCallBack", "ReleaseDefaultResources", "Reset",
// "RecreateDefaultResources", "DeviceRestoreCallBack".

#include <cstdint>

#include "Platform/Gfx/Device.h"

namespace Platform::Kit {
class Texture;
class Raster;
}  // namespace Platform::Kit

namespace Platform::Kit::D3D9 {

// Appears in Engine::CallLog() as "SetRefreshRate(<hz>)".
void SetRefreshRate(uint32_t hz);
uint32_t GetRefreshRate();
// Levels the capability profile offers (at least 1).
uint32_t GetMaxMultiSamplingLevels();
// Takes effect at Start (and at the next reset); lowered to the maximum.
void SetMultiSamplingLevels(uint32_t levels);
uint32_t GetMultiSamplingLevels();
struct PresentMultisample {
    uint32_t type;
    uint32_t quality;
};
// The multisampling part of the present parameters the next reset uses.
PresentMultisample& PresentParameters();
void EngineSetSoftwareVertexProcessing(bool on);
bool EngineGetSoftwareVertexProcessing();
void EngineSetRefDevice(bool on);
bool EngineGetRefDevice();

using DeviceCallback = void (*)();
DeviceCallback GetDeviceRestoreCallBack();
void SetDeviceRestoreCallBack(DeviceCallback callback);
DeviceCallback GetDeviceReleaseCallBack();
void SetDeviceReleaseCallBack(DeviceCallback callback);

// ---- cached states (without a started engine they do nothing; textures
// only reach stages below the device's number of simultaneous textures)
void SetRenderState(uint32_t state, uint32_t value);
void GetRenderState(uint32_t state, uint32_t* value);
void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
void GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value);
void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
void GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value);
// Binds the texture's raster and sets the stage's sampler from the texture's
// filter mode and addressing.
void SetTexture(uint32_t stage, Texture* texture);
void SetRasterTexture(uint32_t stage, Raster* raster);
void SetD3DTexture(uint32_t stage, Gfx::IBaseTexture* texture);
void SetFVF(uint32_t fvf);
void SetVertexDeclaration(Gfx::IVertexDeclaration* declaration);
void SetVertexShader(Gfx::IVertexShader* shader);
void SetPixelShader(Gfx::IPixelShader* shader);
void SetStreamSource(uint32_t stream, Gfx::IVertexBuffer* buffer, uint32_t offset, uint32_t stride);
void SetIndices(Gfx::IIndexBuffer* buffer);
// Forgets every cached value.
void RenderStateFlushCache();
// Sets the kit's default states on the device (every one reaches it).
void ResetRenderStates();

// The fixed-function surface properties, kept and compared only (lighting
// is the effects' work).
struct SurfaceProperties {
    float ambient;
    float specular;
    float diffuse;
};
void SetSurfaceProperties(const SurfaceProperties* properties, uint32_t flags);
const SurfaceProperties& GetSurfaceProperties();
uint32_t GetSurfacePropertiesFlags();

// The view and projection a camera's BeginUpdate last set.  Dirty from a
// change until ClearViewProjectionDirty.
const Gfx::Matrix& GetViewMatrix();
const Gfx::Matrix& GetProjectionMatrix();
bool ViewProjectionDirty();
void ClearViewProjectionDirty();

// A managed, write-only buffer of `bytes` (one reference for the caller);
// `offset` is where the caller's vertices start (0).
bool CreateVertexBuffer(uint32_t stride, uint32_t bytes, Gfx::IVertexBuffer** buffer, uint32_t* offset);
// Room for `count` vertices of `stride` bytes in the kit's shared dynamic
// buffer: no-overwrite locks while it has room, one discard each time it
// wraps.  `baseVertex` is the first vertex's index for a draw with that
// stride.  The buffer stays the kit's (no reference for the caller).
bool DynamicVertexBufferLock(uint32_t stride, uint32_t count, Gfx::IVertexBuffer** buffer, void** data,
                             uint32_t* baseVertex);
void DynamicVertexBufferUnlock(Gfx::IVertexBuffer* buffer);

// Mip levels the DDS reader leaves out at the top (0 .. 3).
void SetTextureQualityReduction(int level);
int GetTextureQualityReduction();
// The per-frame resource step: nothing to do.
void ResourcesFrameStep();

// Tests the device and, after a loss, resets it (see above).  True when it
// can be drawn to.
bool CheckDevice();
// Gives the back buffer a new size (a window that took a new size): the
// steps of a reset after a loss, from the release callback to the restore
// callback, with the device reset to the new size.  Cameras drawing to the
// back buffer then draw at that size.
bool ResizeBackBuffer(uint32_t width, uint32_t height);

}  // namespace Platform::Kit::D3D9

namespace Platform::Kit::Detail {

// Engine hooks.
void DriverPrepareStart(Gfx::PresentParameters* present);
void DriverDeviceStarted(Gfx::IDevice* device);
void DriverDeviceStopping();

// Kit objects that hold default-pool device resources register here, so the
// driver frees and recreates them around a device reset.
class DeviceResourceOwner {
public:
    virtual void ReleaseDeviceResources() = 0;
    virtual void RecreateDeviceResources() = 0;

protected:
    ~DeviceResourceOwner() = default;
};
void RegisterDeviceResourceOwner(DeviceResourceOwner* owner);
void UnregisterDeviceResourceOwner(DeviceResourceOwner* owner);

// Sets the device's VIEW and PROJECTION (always) and notes a change.
void DriverSetCameraMatrices(const Gfx::Matrix& view, const Gfx::Matrix& projection);

}  // namespace Platform::Kit::Detail
