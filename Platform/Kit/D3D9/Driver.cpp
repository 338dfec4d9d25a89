/*
 * Stands between the kit and the Direct3D 9 device: it drops repeated state changes, hands out
 * vertex buffers and carries the device through loss, reset and resize. A single DriverGlobals
 * record holds the settings, the state cache and the registered resource owners, while the device
 * itself comes from the engine. Without a device the state setters do nothing and the creating
 * calls report an error. Whoever changes state on the device directly must call
 * RenderStateFlushCache, or later setters compare against stale values. Before a reset,
 * DriverReleaseForLoss must run; DriverResetTo then rebuilds resources, defaults and the program's
 * own state, in that order.
 */
#include "Platform/Kit/D3D9/Driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"

namespace Platform::Kit {

namespace {

// Pixel shaders in Direct3D 9 reach 16 samplers, numbered 0 to 15, and these are the ones cached.
constexpr uint32_t kDriverSamplers = 16;
// 1 MiB, the smallest size the dynamic vertex buffer is made with.
constexpr uint32_t kDynamicVertexBytes = 1u << 20;

// Null and zero are legitimate settings, so a flag of its own separates "set to null" from "not
// known". Assigning {} clears the flag and also lets go of a held interface.
template <class T>
struct Cached {
    T value{};
    bool known = false;
};

// A cached state value, known while its epoch is the driver's: forgetting
// every state is one increment.
struct CachedState {
    // Means nothing unless the epoch matches, so both are to be read together.
    uint32_t value = 0;
    uint32_t epoch = 0;
};

// All state of the driver in one record, so that ResetDriverGlobals can restore every default by
// assigning a fresh one.
struct DriverGlobals {
    uint32_t refreshRate = 0;
    uint32_t multiSamplingLevels = 1;
    D3D9::PresentMultisample present{0, 0};
    bool softwareVertexProcessing = false;
    bool refDevice = false;
    D3D9::DeviceCallback restoreCallBack = nullptr;
    D3D9::DeviceCallback releaseCallBack = nullptr;

    uint32_t stateEpoch = 1;  // 0 never is: a fresh entry is unknown
    std::array<CachedState, Gfx::kRenderStateCount> renderStates;
    std::array<std::array<CachedState, Gfx::kStageStateCount>, Gfx::kStageCount> stageStates;
    std::array<std::array<CachedState, Gfx::kSamplerStateCount>, kDriverSamplers> samplerStates;
    // The cache holds references rather than bare pointers. A bound object therefore stays alive,
    // and a new object cannot turn up at the same address and be mistaken for the one already set.
    std::array<Cached<ComPtr<Gfx::IBaseTexture>>, Gfx::kStageCount> textures;
    // The vertex format and the declaration replace each other on the device, so setting one makes
    // the other unknown.
    Cached<uint32_t> fvf;
    Cached<ComPtr<Gfx::IVertexDeclaration>> declaration;
    Cached<ComPtr<Gfx::IVertexShader>> vertexShader;
    Cached<ComPtr<Gfx::IPixelShader>> pixelShader;
    struct Stream {
        ComPtr<Gfx::IVertexBuffer> buffer;
        uint32_t offset = 0, stride = 0;
    };
    std::array<Cached<Stream>, 4> streams;
    Cached<ComPtr<Gfx::IIndexBuffer>> indices;

    D3D9::SurfaceProperties surface{0, 0, 0};
    uint32_t surfaceFlags = 0;
    Gfx::Matrix view{}, projection{};
    // Starts out true so that the first user of the matrices picks them up even if they are never
    // changed.
    bool viewProjectionDirty = true;

    ComPtr<Gfx::IVertexBuffer> dynamicBuffer;
    // Outlives the buffer itself: after a loss the next buffer is made at the size already grown
    // to.
    uint32_t dynamicCapacity = kDynamicVertexBytes;
    uint32_t dynamicOffset = 0;
    // True until the first successful lock of a new buffer, which must discard rather than append.
    bool dynamicFresh = true;

    int qualityReduction = 0;
    // Set while the default-pool resources are released, so that polling a lost device releases
    // them once. A successful reset or a new start clears it.
    bool lossNotified = false;
    uint32_t textureStages = Gfx::kStageCount;  // the device's simultaneous textures
    // Pointers without ownership; an owner has to unregister before it dies.
    std::vector<Detail::DeviceResourceOwner*> owners;
};

// Built at the first call, so code that runs during static initialisation can already register
// with it.
DriverGlobals& KitDriver() {
    static DriverGlobals globals;
    return globals;
}

Gfx::IDevice* DriverDevice() { return Engine::GetDevice(); }

// Makes each cached value unknown, so the next setter of any kind reaches the device. Nothing is
// sent from here, and the references held for bound objects are dropped.
void DriverForget() {
    DriverGlobals& d = KitDriver();
    // After 0xFFFFFFFF the counter turns to 0, the mark of an unknown entry. All entries are then
    // set back to 0 and counting resumes at 1, so that an entry written in epoch 1 long ago cannot
    // match again.
    if (++d.stateEpoch == 0) {  // wrapped: old epochs could read as known again
        for (auto& s : d.renderStates) s.epoch = 0;
        for (auto& stage : d.stageStates) {
            for (auto& s : stage) s.epoch = 0;
        }
        for (auto& sampler : d.samplerStates) {
            for (auto& s : sampler) s.epoch = 0;
        }
        d.stateEpoch = 1;
    }
    for (auto& t : d.textures) t = {};
    d.fvf.known = false;
    d.declaration = {};
    d.vertexShader = {};
    d.pixelShader = {};
    for (auto& s : d.streams) s = {};
    d.indices = {};
}

// Keeps the capacity, so only the memory goes; the next dynamic lock makes a new buffer.
void DriverReleaseDynamicBuffer() {
    KitDriver().dynamicBuffer = nullptr;
    KitDriver().dynamicOffset = 0;
    KitDriver().dynamicFresh = true;
}

// Replaces the dynamic buffer by one that holds at least the given bytes. The members change after
// the device has agreed, so a failure leaves the old buffer in use.
bool DriverMakeDynamicBuffer(uint32_t bytes) {
    DriverGlobals& d = KitDriver();
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "the dynamic vertex buffer needs a started engine");
    // Doubles from the present capacity up to 1 GiB at most. A request for 3,000,000 bytes goes
    // from 1,048,576 over 2,097,152 to 4,194,304.
    uint32_t capacity = std::max(d.dynamicCapacity, kDynamicVertexBytes);
    while (capacity < bytes && capacity < (1u << 30)) capacity *= 2;
    if (capacity < bytes) return SetError(0, ERR_INVALID_ARGUMENT, "dynamic vertex request too large");
    ComPtr<Gfx::IVertexBuffer> buffer;
    if (Failed(device->CreateVertexBuffer(capacity, Gfx::USAGE_DYNAMIC | Gfx::USAGE_WRITEONLY, 0, Gfx::POOL_DEFAULT,
                                          buffer.ReleaseAndGetAddressOf()))) {
        return SetError(0, ERR_DEVICE, "the dynamic vertex buffer could not be created");
    }
    // Drops the driver's reference to the old buffer; if it is still bound as a stream, the stream
    // cache keeps it alive.
    d.dynamicBuffer = buffer;
    d.dynamicCapacity = capacity;
    d.dynamicOffset = 0;
    d.dynamicFresh = true;
    return true;
}

// Brings the device into the kit's starting state, after a start, after a reset and on request.
void DriverSetDefaults() {
    using namespace Gfx;
    const uint32_t states[][2] = {
        {RS_ZENABLE, ZB_TRUE},          {RS_ZWRITEENABLE, 1},           {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHABLENDENABLE, 0},       {RS_SRCBLEND, BLEND_SRCALPHA},  {RS_DESTBLEND, BLEND_INVSRCALPHA},
        {RS_BLENDOP, BLENDOP_ADD},      {RS_ALPHATESTENABLE, 0},        {RS_ALPHAFUNC, CMP_GREATER},
        {RS_ALPHAREF, 0},               {RS_CULLMODE, CULL_CW},         {RS_SHADEMODE, SHADE_GOURAUD},
        {RS_FILLMODE, FILL_SOLID},      {RS_LIGHTING, 0},               {RS_FOGENABLE, 0},
        {RS_FOGTABLEMODE, FOG_NONE},    {RS_FOGVERTEXMODE, FOG_LINEAR}, {RS_SPECULARENABLE, 0},
        {RS_DITHERENABLE, 0},           {RS_NORMALIZENORMALS, 0},       {RS_CLIPPING, 1},
        {RS_COLORVERTEX, 1},            {RS_TEXTUREFACTOR, 0xFFFFFFFFu}, {RS_STENCILENABLE, 0},
        {RS_COLORWRITEENABLE, 0xF},     {RS_SCISSORTESTENABLE, 0},      {RS_CLIPPLANEENABLE, 0},
    };
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    // Must come first: a default equal to the cached value would otherwise be skipped, although a
    // reset has changed the device underneath.
    DriverForget();
    for (const auto& s : states) D3D9::SetRenderState(s[0], s[1]);
    // Stage 0 multiplies the texture by the vertex colour and the later stages are off. The loop
    // stops at what the device supports, and each stage reads the texture coordinates of its own
    // number.
    for (uint32_t stage = 0; stage < KitDriver().textureStages; ++stage) {
        D3D9::SetTextureStageState(stage, TSS_COLOROP, stage == 0 ? TOP_MODULATE : TOP_DISABLE);
        D3D9::SetTextureStageState(stage, TSS_COLORARG1, TA_TEXTURE);
        D3D9::SetTextureStageState(stage, TSS_COLORARG2, stage == 0 ? TA_DIFFUSE : TA_CURRENT);
        D3D9::SetTextureStageState(stage, TSS_ALPHAOP, stage == 0 ? TOP_MODULATE : TOP_DISABLE);
        D3D9::SetTextureStageState(stage, TSS_ALPHAARG1, TA_TEXTURE);
        D3D9::SetTextureStageState(stage, TSS_ALPHAARG2, stage == 0 ? TA_DIFFUSE : TA_CURRENT);
        D3D9::SetTextureStageState(stage, TSS_TEXCOORDINDEX, stage);
        D3D9::SetTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        D3D9::SetD3DTexture(stage, nullptr);
        D3D9::SetSamplerState(stage, SAMP_ADDRESSU, TADDRESS_WRAP);
        D3D9::SetSamplerState(stage, SAMP_ADDRESSV, TADDRESS_WRAP);
        D3D9::SetSamplerState(stage, SAMP_MAGFILTER, TEXF_LINEAR);
        D3D9::SetSamplerState(stage, SAMP_MINFILTER, TEXF_LINEAR);
        D3D9::SetSamplerState(stage, SAMP_MIPFILTER, TEXF_NONE);
    }
    D3D9::SetVertexShader(nullptr);
    D3D9::SetPixelShader(nullptr);
}

// The entry is logged even when no callback is set, so the log shows the same sequence either way.
void DriverRunCallback(D3D9::DeviceCallback callback, std::string_view op) {
    Detail::LogKitCall(op, {});
    if (callback != nullptr) callback();
}

// Lets go of what would make a device reset fail, since Direct3D 9 refuses one while default-pool
// resources exist. The program's callback comes first, while the kit's resources are still there.
void DriverReleaseForLoss() {
    DriverGlobals& d = KitDriver();
    if (d.lossNotified) return;
    d.lossNotified = true;
    DriverRunCallback(d.releaseCallBack, "DeviceReleaseCallBack");
    Detail::LogKitCall("ReleaseDefaultResources", {});
    // The cache holds references to bound textures and buffers, so it has to be emptied along with
    // the owners' resources.
    DriverForget();
    DriverReleaseDynamicBuffer();
    // Walks a copy, so an owner that registers or unregisters others during the call does not
    // disturb the loop.
    const std::vector<Detail::DeviceResourceOwner*> owners = d.owners;
    for (Detail::DeviceResourceOwner* owner : owners) owner->ReleaseDeviceResources();
}

}  // namespace

namespace D3D9 {

void SetRefreshRate(uint32_t hz) {
    KitDriver().refreshRate = hz;
    Detail::LogKitCall("SetRefreshRate", std::to_string(hz));
}
uint32_t GetRefreshRate() { return KitDriver().refreshRate; }

uint32_t GetMaxMultiSamplingLevels() {
    // Falls back to 4 when the profile gives no number. The clamp turns 0 into 1 and 32 into 16,
    // and its lower bound keeps the range in SetMultiSamplingLevels valid.
    const uint64_t samples = Engine::GetProfile().GetNumber(Gfx::ProfileKey::MaxMultiSample, 4);
    return static_cast<uint32_t>(std::clamp<uint64_t>(samples, 1, 16));
}

// Takes effect when the engine next starts, where DriverPrepareStart turns it into the device's
// parameters.
void SetMultiSamplingLevels(uint32_t levels) {
    KitDriver().multiSamplingLevels = std::clamp<uint32_t>(levels, 1, GetMaxMultiSamplingLevels());
}

uint32_t GetMultiSamplingLevels() { return KitDriver().multiSamplingLevels; }
// Gives out the record itself, for writing. A change is used by the next reset, while a start
// overwrites it from the sampling levels.
PresentMultisample& PresentParameters() { return KitDriver().present; }
void EngineSetSoftwareVertexProcessing(bool on) { KitDriver().softwareVertexProcessing = on; }
bool EngineGetSoftwareVertexProcessing() { return KitDriver().softwareVertexProcessing; }
void EngineSetRefDevice(bool on) { KitDriver().refDevice = on; }
bool EngineGetRefDevice() { return KitDriver().refDevice; }
DeviceCallback GetDeviceRestoreCallBack() { return KitDriver().restoreCallBack; }
void SetDeviceRestoreCallBack(DeviceCallback callback) { KitDriver().restoreCallBack = callback; }
DeviceCallback GetDeviceReleaseCallBack() { return KitDriver().releaseCallBack; }
void SetDeviceReleaseCallBack(DeviceCallback callback) { KitDriver().releaseCallBack = callback; }

// The pattern of all cached setters: ignore the call without a device or outside the table, skip a
// value known to be set, otherwise send it and remember it. The range check must come before the
// table is indexed.
void SetRenderState(uint32_t state, uint32_t value) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr || state >= Gfx::kRenderStateCount) return;
    DriverGlobals& d = KitDriver();
    CachedState& c = d.renderStates[state];
    // Both parts are needed, since an old entry may happen to hold the same number from before the
    // cache was forgotten.
    if (c.epoch == d.stateEpoch && c.value == value) return;
    device->SetRenderState(state, value);
    c = {value, d.stateEpoch};
}

// Writes 0 first, so the caller gets a defined result without a device or for a state outside the
// table.
void GetRenderState(uint32_t state, uint32_t* value) {
    Gfx::IDevice* device = DriverDevice();
    if (value == nullptr) return;
    *value = 0;
    if (device == nullptr || state >= Gfx::kRenderStateCount) return;
    DriverGlobals& d = KitDriver();
    CachedState& c = d.renderStates[state];
    // An unknown value is fetched from the device once and then counts as cached, so a following
    // setter can skip it as well.
    if (c.epoch != d.stateEpoch) {
        device->GetRenderState(state, &c.value);
        c.epoch = d.stateEpoch;
    }
    *value = c.value;
}

// The bound here is the table's stage count, not the device's, which is why DriverSetDefaults
// limits its own loop.
void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr || stage >= Gfx::kStageCount || type >= Gfx::kStageStateCount) return;
    DriverGlobals& d = KitDriver();
    CachedState& c = d.stageStates[stage][type];
    if (c.epoch == d.stateEpoch && c.value == value) return;
    device->SetTextureStageState(stage, type, value);
    c = {value, d.stateEpoch};
}

void GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    Gfx::IDevice* device = DriverDevice();
    if (value == nullptr) return;
    *value = 0;
    if (device == nullptr || stage >= Gfx::kStageCount || type >= Gfx::kStageStateCount) return;
    DriverGlobals& d = KitDriver();
    CachedState& c = d.stageStates[stage][type];
    if (c.epoch != d.stateEpoch) {
        device->GetTextureStageState(stage, type, &c.value);
        c.epoch = d.stateEpoch;
    }
    *value = c.value;
}

void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr || type >= Gfx::kSamplerStateCount) return;
    if (sampler >= kDriverSamplers) {  // vertex-texture samplers and the like: not cached
        device->SetSamplerState(sampler, type, value);
        return;
    }
    DriverGlobals& d = KitDriver();
    CachedState& c = d.samplerStates[sampler][type];
    if (c.epoch == d.stateEpoch && c.value == value) return;
    device->SetSamplerState(sampler, type, value);
    c = {value, d.stateEpoch};
}

void GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) {
    Gfx::IDevice* device = DriverDevice();
    if (value == nullptr) return;
    *value = 0;
    if (device == nullptr || type >= Gfx::kSamplerStateCount) return;
    if (sampler >= kDriverSamplers) {
        device->GetSamplerState(sampler, type, value);
        return;
    }
    DriverGlobals& d = KitDriver();
    CachedState& c = d.samplerStates[sampler][type];
    if (c.epoch != d.stateEpoch) {
        device->GetSamplerState(sampler, type, &c.value);
        c.epoch = d.stateEpoch;
    }
    *value = c.value;
}

// Ignores stages beyond what the device supports, so callers may address a stage without checking
// the device first. Null unbinds.
void SetD3DTexture(uint32_t stage, Gfx::IBaseTexture* texture) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr || stage >= KitDriver().textureStages) return;
    auto& c = KitDriver().textures[stage];
    if (c.known && c.value.Get() == texture) return;
    device->SetTexture(stage, texture);
    c.value = ComPtr<Gfx::IBaseTexture>(texture);
    c.known = true;
}

void SetRasterTexture(uint32_t stage, Raster* raster) {
    SetD3DTexture(stage, raster != nullptr ? raster->GetD3DTexture() : nullptr);
}

// Binds the texture's raster and then carries over its filter and addressing modes. With null the
// stage is unbound and its sampler keeps its settings.
void SetTexture(uint32_t stage, Texture* texture) {
    SetRasterTexture(stage, texture != nullptr ? texture->GetRaster() : nullptr);
    if (texture == nullptr || stage >= KitDriver().textureStages) return;
    // The texture's filtering and addressing go to its sampler.
    struct FilterStates {
        uint32_t mag, min, mip;
    };
    // Indexed by filter mode, so the rows must follow the order of the FILTER constants. The first
    // half of a mipmapped mode's name gives the choice between levels only where LINEAR does not
    // lead: MIPLINEAR takes single texels and blends two levels.
    static const FilterStates filters[] = {
        {Gfx::TEXF_POINT, Gfx::TEXF_POINT, Gfx::TEXF_NONE},     // NEAREST
        {Gfx::TEXF_LINEAR, Gfx::TEXF_LINEAR, Gfx::TEXF_NONE},   // LINEAR
        {Gfx::TEXF_POINT, Gfx::TEXF_POINT, Gfx::TEXF_POINT},    // MIPNEAREST
        {Gfx::TEXF_POINT, Gfx::TEXF_POINT, Gfx::TEXF_LINEAR},   // MIPLINEAR
        {Gfx::TEXF_LINEAR, Gfx::TEXF_LINEAR, Gfx::TEXF_POINT},  // LINEARMIPNEAREST
        {Gfx::TEXF_LINEAR, Gfx::TEXF_LINEAR, Gfx::TEXF_LINEAR}, // LINEARMIPLINEAR
    };
    const int mode = texture->GetFilterMode();
    // A mode outside the table leaves the sampler's filters as they were; the check also guards
    // the index below.
    if (mode >= FILTER_NEAREST && mode <= FILTER_LINEARMIPLINEAR) {
        const FilterStates& f = filters[mode - FILTER_NEAREST];
        SetSamplerState(stage, Gfx::SAMP_MAGFILTER, f.mag);
        SetSamplerState(stage, Gfx::SAMP_MINFILTER, f.min);
        SetSamplerState(stage, Gfx::SAMP_MIPFILTER, f.mip);
    }
    // The kit's addressing modes are the device's numbers.
    const auto address = [](int m) { return m >= ADDRESS_WRAP && m <= ADDRESS_BORDER; };
    if (address(texture->GetAddressingU())) {
        SetSamplerState(stage, Gfx::SAMP_ADDRESSU, static_cast<uint32_t>(texture->GetAddressingU()));
    }
    if (address(texture->GetAddressingV())) {
        SetSamplerState(stage, Gfx::SAMP_ADDRESSV, static_cast<uint32_t>(texture->GetAddressingV()));
    }
}

void SetFVF(uint32_t fvf) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    DriverGlobals& d = KitDriver();
    // A known declaration means that the device no longer uses the vertex format, even if the same
    // format was set before it.
    if (d.fvf.known && d.fvf.value == fvf && !d.declaration.known) return;
    device->SetFVF(fvf);
    d.fvf = {fvf, true};
    d.declaration = {};  // the device replaces the declaration
}

void SetVertexDeclaration(Gfx::IVertexDeclaration* declaration) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    DriverGlobals& d = KitDriver();
    if (d.declaration.known && d.declaration.value.Get() == declaration) return;
    device->SetVertexDeclaration(declaration);
    d.declaration = {ComPtr<Gfx::IVertexDeclaration>(declaration), true};
    // The declaration has displaced the format, so the next SetFVF must go through even with the
    // number used last.
    d.fvf.known = false;
}

void SetVertexShader(Gfx::IVertexShader* shader) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    auto& c = KitDriver().vertexShader;
    if (c.known && c.value.Get() == shader) return;
    device->SetVertexShader(shader);
    c = {ComPtr<Gfx::IVertexShader>(shader), true};
}

void SetPixelShader(Gfx::IPixelShader* shader) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    auto& c = KitDriver().pixelShader;
    if (c.known && c.value.Get() == shader) return;
    device->SetPixelShader(shader);
    c = {ComPtr<Gfx::IPixelShader>(shader), true};
}

// Buffer, offset and stride count as one setting; a change in any of them sends all three again.
void SetStreamSource(uint32_t stream, Gfx::IVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    // Streams beyond the four cached ones go to the device each time.
    if (stream >= KitDriver().streams.size()) {
        device->SetStreamSource(stream, buffer, offset, stride);
        return;
    }
    auto& c = KitDriver().streams[stream];
    if (c.known && c.value.buffer.Get() == buffer && c.value.offset == offset && c.value.stride == stride) return;
    device->SetStreamSource(stream, buffer, offset, stride);
    c.value = DriverGlobals::Stream{ComPtr<Gfx::IVertexBuffer>(buffer), offset, stride};
    c.known = true;
}

void SetIndices(Gfx::IIndexBuffer* buffer) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return;
    auto& c = KitDriver().indices;
    if (c.known && c.value.Get() == buffer) return;
    device->SetIndices(buffer);
    c = {ComPtr<Gfx::IIndexBuffer>(buffer), true};
}

// For code that has changed states on the device directly: afterwards nothing is assumed about
// them, and the next setters send their values again.
void RenderStateFlushCache() { DriverForget(); }

void ResetRenderStates() { DriverSetDefaults(); }

void SetSurfaceProperties(const SurfaceProperties* properties, uint32_t flags) {
    if (properties == nullptr) return;
    DriverGlobals& d = KitDriver();
    if (std::memcmp(&d.surface, properties, sizeof d.surface) == 0 && d.surfaceFlags == flags) return;
    d.surface = *properties;
    d.surfaceFlags = flags;
}

const SurfaceProperties& GetSurfaceProperties() { return KitDriver().surface; }
uint32_t GetSurfacePropertiesFlags() { return KitDriver().surfaceFlags; }

const Gfx::Matrix& GetViewMatrix() { return KitDriver().view; }
const Gfx::Matrix& GetProjectionMatrix() { return KitDriver().projection; }
bool ViewProjectionDirty() { return KitDriver().viewProjectionDirty; }
void ClearViewProjectionDirty() { KitDriver().viewProjectionDirty = false; }

// Makes a static vertex buffer of its own for each request; the caller owns the reference. The
// offset is 0 because nothing is shared, so the buffer's data starts at its beginning.
bool CreateVertexBuffer(uint32_t stride, uint32_t bytes, Gfx::IVertexBuffer** buffer, uint32_t* offset) {
    if (buffer == nullptr || stride == 0 || bytes == 0) {
        return SetError(0, ERR_INVALID_ARGUMENT, "a vertex buffer needs a stride and a size");
    }
    *buffer = nullptr;
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "vertex buffers need a started engine");
    // The managed pool keeps a system copy, so these buffers survive a reset and need no resource
    // owner.
    if (Failed(device->CreateVertexBuffer(bytes, Gfx::USAGE_WRITEONLY, 0, Gfx::POOL_MANAGED, buffer))) {
        return SetError(0, ERR_DEVICE, "the device refused a vertex buffer of " + std::to_string(bytes) + " bytes");
    }
    if (offset != nullptr) *offset = 0;
    return true;
}

// Hands out room for count vertices in one shared buffer that is filled from front to back and
// started over when full. The caller writes the data, unlocks and draws from baseVertex. The
// buffer pointer is borrowed: the driver keeps its reference, and a later lock may replace the
// buffer.
bool DynamicVertexBufferLock(uint32_t stride, uint32_t count, Gfx::IVertexBuffer** buffer, void** data,
                             uint32_t* baseVertex) {
    if (buffer == nullptr || data == nullptr || stride == 0 || count == 0) {
        return SetError(0, ERR_INVALID_ARGUMENT, "a dynamic vertex lock needs a stride and a count");
    }
    *buffer = nullptr;
    *data = nullptr;
    DriverGlobals& d = KitDriver();
    // Multiplied in 64 bits, because stride times count can exceed 32 bits and would then pass the
    // limit below as a small number.
    const uint64_t bytes = uint64_t{stride} * count;
    if (bytes > (1u << 30)) return SetError(0, ERR_INVALID_ARGUMENT, "dynamic vertex request too large");
    // Covers the first use, the first use after a loss and a request larger than the whole buffer.
    if (!d.dynamicBuffer || bytes > d.dynamicCapacity) {
        if (!DriverMakeDynamicBuffer(static_cast<uint32_t>(bytes))) return false;
    }
    // Rounds up to a multiple of this stride, so the place can be given as a whole vertex number.
    // With 100 bytes used and a stride of 32, (100 + 31) / 32 * 32 gives 128, which is vertex 4.
    uint64_t offset = (uint64_t{d.dynamicOffset} + stride - 1) / stride * stride;
    uint32_t flags = Gfx::LOCK_NOOVERWRITE;
    // Appending promises the device that data of earlier draws is not touched, so it need not
    // wait. When the request does not fit behind them, discarding gives fresh memory and writing
    // restarts at 0.
    if (d.dynamicFresh || offset + bytes > d.dynamicCapacity) {
        offset = 0;
        flags = Gfx::LOCK_DISCARD;
    }
    void* locked = nullptr;
    if (Failed(d.dynamicBuffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), &locked, flags))) {
        return SetError(0, ERR_DEVICE, "the dynamic vertex buffer could not be locked");
    }
    // The position moves on after a successful lock, so a failed one uses up no room.
    d.dynamicFresh = false;
    d.dynamicOffset = static_cast<uint32_t>(offset + bytes);
    *buffer = d.dynamicBuffer.Get();
    *data = locked;
    if (baseVertex != nullptr) *baseVertex = static_cast<uint32_t>(offset / stride);
    return true;
}

void DynamicVertexBufferUnlock(Gfx::IVertexBuffer* buffer) {
    if (buffer != nullptr) buffer->Unlock();
}

// Keeps the level between 0 and 3; a negative level counts as no reduction.
void SetTextureQualityReduction(int level) { KitDriver().qualityReduction = std::clamp(level, 0, 3); }
int GetTextureQualityReduction() { return KitDriver().qualityReduction; }
void ResourcesFrameStep() {}

namespace {

// Resets the device (its default-pool resources released already) with
// `present`, then recreates them, sets the defaults and tells the program.
bool DriverResetTo(Gfx::IDevice* device, Gfx::PresentParameters present) {
    // The sampling comes from the kit's own record rather than from the device, so changes made
    // through PresentParameters arrive here.
    present.MultiSampleType = KitDriver().present.type;
    present.MultiSampleQuality = KitDriver().present.quality;
    Detail::LogKitCall("Reset", {});
    // On failure lossNotified stays set: the resources are still released, and the next attempt
    // goes straight to the reset.
    if (Failed(device->Reset(&present))) return SetError(0, ERR_DEVICE, "the device could not be reset");
    DriverGlobals& d = KitDriver();
    d.lossNotified = false;
    Detail::LogKitCall("RecreateDefaultResources", {});
    const std::vector<Detail::DeviceResourceOwner*> owners = d.owners;
    // The owners come before the defaults and the program's callback, so the callback finds the
    // kit's resources back in place and may set states of its own on top.
    for (Detail::DeviceResourceOwner* owner : owners) owner->RecreateDeviceResources();
    DriverSetDefaults();
    DriverRunCallback(d.restoreCallBack, "DeviceRestoreCallBack");
    return true;
}

}  // namespace

// To be polled by the program, for instance once per frame. True means that the device can be used
// now, possibly after a reset made right here; false means try again later.
bool CheckDevice() {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "no started engine");
    const Result level = device->TestCooperativeLevel();
    if (level == S_OK) return true;
    // Runs as soon as the loss is seen, even when the device cannot be reset yet, so that
    // everything is released by the time it can.
    DriverReleaseForLoss();
    // ERR_DEVICENOTRESET says that the device is ready for a reset; with other codes a reset would
    // be too early.
    if (level != ERR_DEVICENOTRESET) return SetError(0, ERR_DEVICE, "the device is lost");
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    return DriverResetTo(device, present);
}

// Changing the back buffer's size takes a device reset, so it goes through the same release and
// rebuild as a loss, including both callbacks.
bool ResizeBackBuffer(uint32_t width, uint32_t height) {
    Gfx::IDevice* device = DriverDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "no started engine");
    if (width == 0 || height == 0) {
        return SetError(0, ERR_INVALID_ARGUMENT,
                        "a back buffer of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    // An unchanged size returns early and spares the costly reset. A zero size was refused above,
    // since Direct3D 9 would read it as the window's size.
    if (present.BackBufferWidth == width && present.BackBufferHeight == height) return true;
    DriverReleaseForLoss();
    present.BackBufferWidth = width;
    present.BackBufferHeight = height;
    return DriverResetTo(device, present);
}

}  // namespace D3D9

namespace Detail {

// Fills in the driver's part of the presentation parameters before the device is created, and
// keeps the sampling in the record for later resets.
void DriverPrepareStart(Gfx::PresentParameters* present) {
    DriverGlobals& d = KitDriver();
    // Limited once more, as the profile may have changed since the levels were set.
    const uint32_t levels = std::min(d.multiSamplingLevels, D3D9::GetMaxMultiSamplingLevels());
    // The device's sampling types carry their sample count as number, so 4 levels become type 4.
    // One level means no multisampling.
    d.present.type = levels > 1 ? levels : Gfx::MULTISAMPLE_NONE;
    d.present.quality = 0;
    present->MultiSampleType = d.present.type;
    present->MultiSampleQuality = d.present.quality;
    // Direct3D 9 accepts a refresh rate in fullscreen only; a windowed device must be left at 0.
    if (!present->Windowed) present->FullScreenRefreshRateInHz = d.refreshRate;
}

void DriverDeviceStarted(Gfx::IDevice* device) {
    Gfx::Caps caps{};
    device->GetDeviceCaps(&caps);
    // At least one stage is kept and at most as many as the tables have, so later loops and checks
    // can index with it.
    KitDriver().textureStages = std::clamp<uint32_t>(caps.MaxSimultaneousTextures, 1, Gfx::kStageCount);
    KitDriver().lossNotified = false;
    // Follows the stage count, which limits the stages it sets up.
    DriverSetDefaults();
}

// Drops the driver's references to device objects while the device still exists.
void DriverDeviceStopping() {
    DriverForget();
    DriverReleaseDynamicBuffer();
}

void RegisterDeviceResourceOwner(DeviceResourceOwner* owner) { KitDriver().owners.push_back(owner); }

void UnregisterDeviceResourceOwner(DeviceResourceOwner* owner) {
    std::vector<DeviceResourceOwner*>& owners = KitDriver().owners;
    // Removes each entry of this owner, and does nothing if it was not registered.
    owners.erase(std::remove(owners.begin(), owners.end(), owner), owners.end());
}

// Stores the matrices even without a device. With one, both are sent on each call, since
// transforms have no cache.
void DriverSetCameraMatrices(const Gfx::Matrix& view, const Gfx::Matrix& projection) {
    DriverGlobals& d = KitDriver();
    // Raised on a real change and left for ClearViewProjectionDirty to lower, so a change is not
    // lost when equal matrices follow it.
    if (!(d.view == view) || !(d.projection == projection)) d.viewProjectionDirty = true;
    d.view = view;
    d.projection = projection;
    if (Gfx::IDevice* device = DriverDevice()) {
        device->SetTransform(Gfx::TS_VIEW, view);
        device->SetTransform(Gfx::TS_PROJECTION, projection);
    }
}

void ResetDriverGlobals() {
    std::vector<DeviceResourceOwner*> owners = std::move(KitDriver().owners);
    // Puts back each default and lets go of the references held by the cache and the dynamic
    // buffer. The epoch is 1 again and all entries are at 0, hence unknown.
    KitDriver() = DriverGlobals{};
    KitDriver().owners = std::move(owners);  // live objects stay registered until they die
}

}  // namespace Detail

}  // namespace Platform::Kit
