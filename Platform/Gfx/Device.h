#pragma once
// The graphics device: a Direct3D-9-shaped interface that engine code calls
// as it would call the original device (same verbs, same public numbers,
// same results).  Two backends implement it:
// - Recording (Backends/Recording): keeps every state and all resource
//   contents as data, checks misuse like a strict driver and records calls,
//   for tests without GPU or display;
// - GL (a separate target): OpenGL 3.3 core through EGL or a window.
// Conventions the backends keep: row vectors, left-handed projections with
// depth 0 .. 1, row 0 of a texture is its top.
//
// Objects are reference counted (Platform/Common/Unknown.h).  Every
// resource holds a reference to its device; the device holds none to its
// resources: binding a resource (SetTexture, SetStreamSource, ...) does not
// keep it alive, and a resource that dies is unbound.
//
// Results: S_OK on success; ERR_INVALIDCALL for bad arguments or calls out
// of order; ERR_NOTAVAILABLE for unsupported formats, query types and
// sample counts; ERR_OUTOFVIDEOMEMORY when a creation fails for lack of
// memory; ERR_DEVICELOST / ERR_DEVICENOTRESET while the device is lost.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Common/Profile.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"

namespace Platform::Gfx {

class IDevice;

extern const InterfaceId IID_IDevice;
extern const InterfaceId IID_IResource;
extern const InterfaceId IID_IBaseTexture;
extern const InterfaceId IID_ITexture;
extern const InterfaceId IID_ISurface;
extern const InterfaceId IID_IVertexBuffer;
extern const InterfaceId IID_IIndexBuffer;
extern const InterfaceId IID_IVertexDeclaration;
extern const InterfaceId IID_IVertexShader;
extern const InterfaceId IID_IPixelShader;
extern const InterfaceId IID_IQuery;

// Anything created by a device.
class IDeviceChild : public IUnknownLike {
public:
    // The device, counted up.
    virtual Result GetDevice(IDevice** device) = 0;
};

class IResource : public IDeviceChild {
public:
    virtual uint32_t GetType() = 0;  // RTYPE_*
};

class ISurface : public IResource {
public:
    virtual Result GetDesc(SurfaceDesc* desc) = 0;
    // `rect` null: the whole surface.  Pitch and pointer stay valid until
    // UnlockRect.
    virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class IBaseTexture : public IResource {
public:
    virtual uint32_t GetLevelCount() = 0;
};

class ITexture : public IBaseTexture {
public:
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // The level as a surface (a new reference that keeps the texture alive).
    virtual Result GetSurfaceLevel(uint32_t level, ISurface** surface) = 0;
};

class IVertexBuffer : public IResource {
public:
    // `size` 0: from `offset` to the end.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(VertexBufferDesc* desc) = 0;
};

class IIndexBuffer : public IResource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(IndexBufferDesc* desc) = 0;
};

class IVertexDeclaration : public IDeviceChild {
public:
    // Copies the elements with the end marker; `count` receives their number
    // including the marker.  `elements` may be null to ask for the count.
    virtual Result GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
};

// A program made by the effect system.  `label` names it for traces and
// tests ("SkyDome/Main/P0"); `source` is the backend's program text.
struct ShaderSource {
    std::string_view label;
    std::string_view source;
};

class IVertexShader : public IDeviceChild {
public:
    virtual std::string_view GetLabel() = 0;
};

class IPixelShader : public IDeviceChild {
public:
    virtual std::string_view GetLabel() = 0;
};

class IQuery : public IDeviceChild {
public:
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual Result Issue(uint32_t flags) = 0;  // ISSUE_END / ISSUE_BEGIN
    // S_FALSE while the result is pending, S_OK with the data once done.
    virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class IDevice : public IUnknownLike {
public:
    // ---- capabilities and adapter
    virtual Result GetDeviceCaps(Caps* caps) = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;  // bytes
    // Free local video memory in bytes (what the DirectDraw query gave).
    virtual uint32_t GetLocalVideoMemory() = 0;
    // For the display format X8R8G8B8 of the default adapter.  S_OK or
    // ERR_NOTAVAILABLE.
    virtual Result CheckDeviceFormat(uint32_t usage, uint32_t resourceType, Format format) = 0;
    virtual Result CheckDepthStencilMatch(Format renderTarget, Format depthStencil) = 0;
    // S_OK when `type` samples (0: none) are offered; `qualityLevels` may be
    // null.
    virtual Result CheckDeviceMultiSampleType(Format format, bool windowed, uint32_t type,
                                              uint32_t* qualityLevels) = 0;
    virtual Result GetAdapterIdentifier(AdapterIdentifier* identifier) = 0;
    virtual void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) = 0;

    // ---- device loss
    // S_OK, ERR_DEVICELOST (lost, cannot be reset yet) or ERR_DEVICENOTRESET
    // (lost, Reset may now succeed).
    virtual Result TestCooperativeLevel() = 0;
    // Fails with ERR_INVALIDCALL while any resource of the default pool is
    // alive.  On success every state returns to its default.
    virtual Result Reset(PresentParameters* parameters) = 0;
    virtual Result GetPresentParameters(PresentParameters* parameters) = 0;

    // ---- scene, targets, present
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                         uint32_t stencil) = 0;
    // `window` null: the device window.
    virtual Result Present(NativeWindow window) = 0;
    // Shows the back buffer's top-left width x height over the whole window
    // (a camera that draws into part of a larger back buffer); a device
    // without windows presents as Present does.
    virtual Result PresentArea(NativeWindow window, uint32_t width, uint32_t height) {
        (void)width;
        (void)height;
        return Present(window);
    }
    virtual Result SetRenderTarget(uint32_t index, ISurface* surface) = 0;
    virtual Result GetRenderTarget(uint32_t index, ISurface** surface) = 0;
    virtual Result SetDepthStencilSurface(ISurface* surface) = 0;
    virtual Result GetDepthStencilSurface(ISurface** surface) = 0;
    virtual Result GetBackBuffer(ISurface** surface) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;
    virtual Result SetScissorRect(const Rect& rect) = 0;
    virtual Result GetScissorRect(Rect* rect) = 0;
    // The surface's pixels as an RGBA image (screenshots, tests).
    virtual Result ReadPixels(ISurface* surface, Image* out) = 0;

    // ---- states
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual Result SetTexture(uint32_t stage, IBaseTexture* texture) = 0;
    virtual Result GetTexture(uint32_t stage, IBaseTexture** texture) = 0;
    virtual Result SetTransform(uint32_t type, const Matrix& matrix) = 0;
    virtual Result GetTransform(uint32_t type, Matrix* matrix) = 0;
    virtual Result SetClipPlane(uint32_t index, const float plane[4]) = 0;
    virtual Result GetClipPlane(uint32_t index, float plane[4]) = 0;
    virtual Result SetNPatchMode(float segments) = 0;
    virtual float GetNPatchMode() = 0;

    // ---- programs and constant registers
    virtual Result CreateVertexShader(const ShaderSource& source, IVertexShader** shader) = 0;
    virtual Result CreatePixelShader(const ShaderSource& source, IPixelShader** shader) = 0;
    virtual Result SetVertexShader(IVertexShader* shader) = 0;
    virtual Result GetVertexShader(IVertexShader** shader) = 0;
    virtual Result SetPixelShader(IPixelShader* shader) = 0;
    virtual Result GetPixelShader(IPixelShader** shader) = 0;
    virtual Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) = 0;
    virtual Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) = 0;
    virtual Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) = 0;
    virtual Result GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t vec4Count) = 0;
    virtual Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) = 0;
    virtual Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) = 0;
    virtual Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) = 0;
    virtual Result GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t vec4Count) = 0;
    virtual Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) = 0;

    // ---- geometry
    virtual Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                      IVertexBuffer** buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                     IIndexBuffer** buffer) = 0;
    // `elements` ends with DeclEnd().
    virtual Result CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) = 0;
    virtual Result SetVertexDeclaration(IVertexDeclaration* declaration) = 0;
    virtual Result GetVertexDeclaration(IVertexDeclaration** declaration) = 0;
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result GetFVF(uint32_t* fvf) = 0;
    virtual Result SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Result GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset,
                                   uint32_t* stride) = 0;
    // STREAMSOURCE_INDEXEDDATA | instances on the geometry stream,
    // STREAMSOURCE_INSTANCEDATA | 1 on the per-instance stream, 1 to end.
    virtual Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
    virtual Result GetStreamSourceFreq(uint32_t stream, uint32_t* setting) = 0;
    virtual Result SetIndices(IIndexBuffer* buffer) = 0;
    virtual Result GetIndices(IIndexBuffer** buffer) = 0;
    virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // Indices must lie in [minIndex, minIndex + numVertices); each is added
    // to baseVertex.
    virtual Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;
    // Vertices (and indices) from user memory; stream 0 and the indices are
    // unbound afterwards.
    virtual Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indices, Format indexFormat,
                                          const void* vertices, uint32_t stride) = 0;

    // ---- textures, surfaces, queries
    // `levels` 0: a full chain down to 1 x 1.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, ITexture** texture) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                             uint32_t multiSampleQuality, ISurface** surface) = 0;
    // `query` null: only asks whether the type is supported.
    virtual Result CreateQuery(uint32_t type, IQuery** query) = 0;
};

// Vertices a draw of `primitiveCount` primitives of `type` reads (indices
// for indexed draws); 0 for an unknown type.
uint64_t PrimitiveVertexCount(uint32_t type, uint32_t primitiveCount);

// ---- device creation
enum class BackendKind { Recording, GL };

// The windowed GL backend's context (implemented by the window stand-in).
class IGLContextProvider;

struct DeviceParams {
    BackendKind kind = BackendKind::Recording;
    NativeWindow window = nullptr;  // null: headless
    PresentParameters present;      // back-buffer size 0: 640 x 480 headless
    const Platform::Profile* profile = nullptr;  // null: the "default" preset
    IGLContextProvider* context = nullptr;       // windowed GL only
    // Keeps a windowed context alive as long as the device (the window may
    // go first).
    std::shared_ptr<IGLContextProvider> sharedContext;
};

using DeviceFactory = Result (*)(const DeviceParams& params, IDevice** device);

// Creates a device of the requested backend; ERR_NOTAVAILABLE when that
// backend is not linked into the program.
Result CreateDevice(const DeviceParams& params, IDevice** device);
// Backends linked into the program register themselves here.
void RegisterDeviceBackend(BackendKind kind, DeviceFactory factory);

// The GL contexts of windows: the window stand-in registers the one of each
// GL view it makes (null removes it), and a device started on that window
// looks it up.  The provider outlives its window while a device holds it.
void RegisterContextProvider(NativeWindow window, std::shared_ptr<IGLContextProvider> provider);
// Null when the window has none and the source (below) makes none.
std::shared_ptr<IGLContextProvider> FindContextProvider(NativeWindow window);
// Makes the context of a window that has none yet (the windowed window
// stand-in gives its view a GL canvas); null when the window cannot have
// one.  What it makes is registered for the window.
using ContextProviderSource = std::shared_ptr<IGLContextProvider> (*)(NativeWindow window);
void SetContextProviderSource(ContextProviderSource source);

}  // namespace Platform::Gfx
