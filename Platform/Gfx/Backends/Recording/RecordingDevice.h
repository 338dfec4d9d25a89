#pragma once
// The recording device: the graphics device for tests.  It needs no GPU or
// display; it keeps the whole device state and every resource's contents in
// memory, records each call in a trace and a state snapshot at each draw, and
// reports misuse a strict driver would reject as violations
// (Platform/Common/Violations.h), which fail the running test unless the
// test expects them:
//   lock.relock           locking a locked buffer, texture level or surface
//   lock.unlocked         unlocking what is not locked
//   lock.static           DISCARD or NOOVERWRITE on a resource without USAGE_DYNAMIC
//   lock.range            a lock range outside the resource
//   lock.not-lockable     locking a render-target or depth-stencil resource
//   create.usage          usage or pool combinations the device refuses
//   declaration.type      a declaration type the capabilities do not offer
//   texture.stage-limit   a texture stage at or above MaxSimultaneousTextures
//   state.range           a state, sampler, stage, stream or register out of range
//   scene.nested, scene.unbalanced, present.in-scene
//   draw.outside-scene    a draw outside BeginScene/EndScene
//   draw.no-vertex-format, draw.stream-unbound, draw.indices-unbound
//   draw.stream-overrun   reading past the end of a stream's buffer
//   draw.index-overrun    reading past the end of the index buffer
//   draw.index-range      an index outside [minIndex, minIndex + numVertices)
//   draw.locked-buffer    drawing from a locked buffer
//   draw.primitive-type   an unknown primitive type
//   reset.live-resource   Reset while a default-pool resource is alive
//
// Tests read:
//   device->GetTrace()                      calls in order (Platform/Common/Trace.h)
//   device->Draw(n).State()                 the state at draw n (StateSnapshot)
//   device->Contents(buffer)                bytes written through locks
//   device->Texels(texture, level)          a texture level's bytes
//   device->Locks(resource)                 the locks made, with their flags
//   device->SimulateLost()                  device loss (see TestCooperativeLevel)
//
// Locks with LOCK_DISCARD fill the whole resource with kDiscardMarker bytes
// first, so code that relies on the old contents shows up; NOOVERWRITE and
// plain locks keep the contents.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Trace.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Common/Violations.h"
#include "Platform/Gfx/Backends/Recording/StateSnapshot.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Gfx::Recording {

inline constexpr uint8_t kDiscardMarker = 0xCD;

enum class DrawKind { Primitive, IndexedPrimitive, PrimitiveUP, IndexedPrimitiveUP };

struct DrawRecord {
    uint64_t number;      // 0-based draw number since the device was created
    uint64_t traceIndex;  // index of the draw's trace record
    DrawKind kind;
    uint32_t primitiveType;
    uint32_t primitiveCount;
    uint32_t startVertex;  // DrawPrimitive
    int32_t baseVertex;    // DrawIndexedPrimitive
    uint32_t minIndex;
    uint32_t numVertices;
    uint32_t startIndex;
    uint32_t instances;  // 1 unless stream 0 carries STREAMSOURCE_INDEXEDDATA
    std::shared_ptr<const StateSnapshot> state;
    // The UP forms' user data, copied.
    std::shared_ptr<const std::vector<uint8_t>> userVertices;
    std::shared_ptr<const std::vector<uint8_t>> userIndices;
    uint32_t userStride = 0;

    const StateSnapshot& State() const { return *state; }
};

struct LockRecord {
    uint32_t level;   // texture level (0 for buffers and surfaces)
    uint32_t offset;  // bytes (buffers) or first row (textures)
    uint32_t size;    // bytes locked
    uint32_t flags;
};

enum class ObjectKind { VertexBuffer, IndexBuffer, Texture, Surface, Declaration, VertexShader, PixelShader, Query };

struct LiveObject {
    uint64_t serial;
    ObjectKind kind;
    Pool pool;
    std::string name;  // "vb#3", "tex#7", ...
};

class RecordingObject;

class Device final : public RefCounted<IDevice> {
public:
    // A new device (one reference, owned by the caller).
    static ComPtr<Device> Create(const DeviceParams& params = {});
    // The recording device behind an interface pointer, or null.
    static Device* From(IDevice* device);

    // ---- what tests read
    Platform::Trace& GetTrace() { return m_Trace; }
    const Platform::Profile& GetProfile() const { return m_Profile; }
    const Caps& GetCaps() const { return m_Caps; }

    // Draw records: all of them (the default), the last `capacity`, or none.
    enum class History { Off, Full, Ring };
    void SetDrawHistory(History history, size_t capacity = 4096);
    uint64_t DrawCount() const { return m_DrawCount; }
    // Draw number n; throws std::out_of_range when it is not kept.
    const DrawRecord& Draw(uint64_t n) const;
    const DrawRecord& LastDraw() const { return Draw(m_DrawCount - 1); }
    // Distinct snapshots among the kept draws.
    size_t SnapshotCount() const;
    // The state as it is now.
    StateSnapshot CurrentState() const;

    // Contents written through locks (empty for an object of another device).
    std::span<const uint8_t> Contents(IVertexBuffer* buffer);
    std::span<const uint8_t> Contents(IIndexBuffer* buffer);
    std::span<const uint8_t> Texels(ITexture* texture, uint32_t level);
    std::span<const uint8_t> Texels(ISurface* surface);
    const std::vector<LockRecord>& Locks(IUnknownLike* resource);

    // Objects alive now (the device's own back buffer and depth surface are
    // left out unless something else holds them).
    std::vector<LiveObject> LiveObjects() const;
    size_t LiveCount(Pool pool) const;

    // Device loss: the next `lostAnswers` calls of TestCooperativeLevel answer
    // ERR_DEVICELOST, later ones ERR_DEVICENOTRESET until a Reset succeeds.
    void SimulateLost(uint32_t lostAnswers = 1);
    bool IsLost() const { return m_LostState != LostState::Operational; }
    // GetData calls an issued query answers S_FALSE before it is done
    // (default 1).
    void SetQueryLatency(uint32_t polls) { m_QueryLatency = polls; }
    // Every violation this device reported, expected or not.
    const std::vector<Violation>& Violations() const { return m_Violations; }

    // ---- IUnknownLike
    Result QueryInterface(const InterfaceId& id, void** object) override;

    // ---- IDevice
    Result GetDeviceCaps(Caps* caps) override;
    uint32_t GetAvailableTextureMem() override;
    uint32_t GetLocalVideoMemory() override;
    Result CheckDeviceFormat(uint32_t usage, uint32_t resourceType, Format format) override;
    Result CheckDepthStencilMatch(Format renderTarget, Format depthStencil) override;
    Result CheckDeviceMultiSampleType(Format format, bool windowed, uint32_t type, uint32_t* qualityLevels) override;
    Result GetAdapterIdentifier(AdapterIdentifier* identifier) override;
    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp& ramp) override;
    void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) override;
    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters* parameters) override;
    Result GetPresentParameters(PresentParameters* parameters) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    Result Present(NativeWindow window) override;
    Result SetRenderTarget(uint32_t index, ISurface* surface) override;
    Result GetRenderTarget(uint32_t index, ISurface** surface) override;
    Result SetDepthStencilSurface(ISurface* surface) override;
    Result GetDepthStencilSurface(ISurface** surface) override;
    Result GetBackBuffer(ISurface** surface) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetScissorRect(const Rect& rect) override;
    Result GetScissorRect(Rect* rect) override;
    Result ReadPixels(ISurface* surface, Image* out) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Result SetTexture(uint32_t stage, IBaseTexture* texture) override;
    Result GetTexture(uint32_t stage, IBaseTexture** texture) override;
    Result SetTransform(uint32_t type, const Matrix& matrix) override;
    Result GetTransform(uint32_t type, Matrix* matrix) override;
    Result SetClipPlane(uint32_t index, const float plane[4]) override;
    Result GetClipPlane(uint32_t index, float plane[4]) override;
    Result SetNPatchMode(float segments) override;
    float GetNPatchMode() override;
    Result CreateVertexShader(const ShaderSource& source, IVertexShader** shader) override;
    Result CreatePixelShader(const ShaderSource& source, IPixelShader** shader) override;
    Result SetVertexShader(IVertexShader* shader) override;
    Result GetVertexShader(IVertexShader** shader) override;
    Result SetPixelShader(IPixelShader* shader) override;
    Result GetPixelShader(IPixelShader** shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) override;
    Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) override;
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) override;
    Result GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t vec4Count) override;
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) override;
    Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) override;
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) override;
    Result GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t vec4Count) override;
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) override;
    Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                              IVertexBuffer** buffer) override;
    Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool, IIndexBuffer** buffer) override;
    Result CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) override;
    Result SetVertexDeclaration(IVertexDeclaration* declaration) override;
    Result GetVertexDeclaration(IVertexDeclaration** declaration) override;
    Result SetFVF(uint32_t fvf) override;
    Result GetFVF(uint32_t* fvf) override;
    Result SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) override;
    Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
    Result GetStreamSourceFreq(uint32_t stream, uint32_t* setting) override;
    Result SetIndices(IIndexBuffer* buffer) override;
    Result GetIndices(IIndexBuffer** buffer) override;
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                uint32_t startIndex, uint32_t primitiveCount) override;
    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                  const void* indices, Format indexFormat, const void* vertices,
                                  uint32_t stride) override;
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         ITexture** texture) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                     uint32_t multiSampleQuality, ISurface** surface) override;
    Result CreateQuery(uint32_t type, IQuery** query) override;

    // ---- used by the device's own objects
    void Register(RecordingObject* object);
    void Unregister(RecordingObject* object);
    uint64_t NextSerial() { return ++m_Serial; }
    void Violate(const char* code, std::string text);
    void TraceCall(std::string_view op, std::string args);
    uint32_t QueryLatency() const { return m_QueryLatency; }
    void AddDefaultPoolBytes(int64_t delta) { m_DefaultPoolBytes += delta; }

private:
    enum class LostState { Operational, Lost, NotReset };
    struct LiveBindings;

    explicit Device(const DeviceParams& params);
    ~Device() override;

    void CreateImplicitSurfaces();
    void ResetState();
    bool StateCheck(bool ok, const char* what, uint32_t value);
    template <class Block>
    Block& Edit(std::shared_ptr<Block>& block);
    void Changed() { m_StateChanged = true; }
    bool CheckDrawCommon(const char* op, uint32_t type, uint32_t primitiveCount);
    bool CheckStreams(const char* op, uint64_t firstVertex, uint64_t vertexCount, uint32_t instances);
    bool CheckIndices(const char* op, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                      uint32_t startIndex, uint64_t indexCount);
    uint32_t InstanceCount() const;
    void RecordDraw(DrawRecord record);
    std::shared_ptr<const StateSnapshot> Snapshot();
    RecordingObject* Own(IUnknownLike* object) const;
    void UnbindEverywhere(RecordingObject* object);
    void ApplyRenderTargetSize(uint32_t width, uint32_t height);
    template <class Array>
    Result SetIntConstants(const char* op, Array Detail::IntBoolConstantBlock::*member, uint32_t width,
                           uint32_t start, const int32_t* data, uint32_t count);
    template <class Array>
    Result GetIntConstants(Array Detail::IntBoolConstantBlock::*member, uint32_t width, uint32_t start,
                           int32_t* data, uint32_t count);

    Platform::Profile m_Profile;
    Caps m_Caps;
    AdapterIdentifier m_Adapter;
    PresentParameters m_Present;
    GammaRamp m_Gamma;
    Platform::Trace m_Trace;
    std::vector<Violation> m_Violations;

    Detail::StateBlocks m_State;
    std::unique_ptr<LiveBindings> m_Live;
    bool m_StateChanged = true;
    std::shared_ptr<const StateSnapshot> m_LastSnapshot;

    History m_History = History::Full;
    size_t m_HistoryCapacity = 4096;
    std::deque<DrawRecord> m_Draws;
    uint64_t m_DrawCount = 0;

    std::map<uint64_t, RecordingObject*> m_Objects;
    RecordingObject* m_BackBuffer = nullptr;
    RecordingObject* m_AutoDepth = nullptr;
    uint64_t m_Serial = 0;
    int64_t m_DefaultPoolBytes = 0;

    bool m_InScene = false;
    LostState m_LostState = LostState::Operational;
    uint32_t m_LostAnswers = 0;
    uint32_t m_QueryLatency = 1;
};

}  // namespace Platform::Gfx::Recording
