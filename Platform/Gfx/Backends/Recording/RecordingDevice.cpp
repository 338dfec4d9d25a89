/*
 * Answers the device interface without a graphics processor: it keeps the state that callers set,
 * checks calls against the device profile, writes clears into plain memory and keeps a record of
 * draws for later questions. A setter compares the new value with the state blocks, returns early
 * when nothing differs, and otherwise writes through Edit and calls Changed. A draw call runs its
 * checks, and RecordDraw then stores the arguments together with a snapshot that shares those
 * blocks, so Edit has to copy a shared block before writing. Bindings are kept twice, as raw
 * pointers in m_Live and as identities in the binding block, and both must change together. Misuse
 * goes to Violate, and device loss runs from SimulateLost through TestCooperativeLevel to Reset.
 */
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Backends/Recording/RecordingObjects.h"
#include "Platform/Gfx/DefaultStates.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Names.h"

namespace Platform::Gfx::Recording {

// Typed pointers to what is bound now (the snapshot blocks hold only
// identities).  Cleared when an object dies.
struct Device::LiveBindings {
    // None of these pointers owns a reference: binding does not call AddRef, so a bound object may
    // die while it is still in a slot. UnbindEverywhere then has to empty the slot here and its
    // partner in the binding block.
    std::array<RecordingTexture*, kSamplerCount> textures{};
    std::array<RecordingVertexBuffer*, kStreamCount> streams{};
    RecordingIndexBuffer* indices = nullptr;
    RecordingDeclaration* declaration = nullptr;
    RecordingVertexShader* vertexShader = nullptr;
    RecordingPixelShader* pixelShader = nullptr;
    std::array<RecordingSurface*, kRenderTargetCount> renderTargets{};
    RecordingSurface* depthStencil = nullptr;
};

namespace {

// These stand in for a back buffer size of 0, one dimension at a time: a request for 0 by 300
// becomes 640 by 300.
constexpr uint32_t kDeviceDefaultWidth = 640;
constexpr uint32_t kDeviceDefaultHeight = 480;

// Detach gives up the smart pointer's reference without releasing it, so the caller receives the
// one reference that Create made and has to release it.
Result DeviceCreateRecording(const DeviceParams& params, IDevice** device) {
    *device = Device::Create(params).Detach();
    return S_OK;
}

// The initialiser runs for its side effect, before main in a normal program, and nothing reads the
// variable, hence maybe_unused. Initialisers in other source files cannot count on the backend
// being registered yet, because the order between files is not fixed.
[[maybe_unused]] const bool g_RecordingBackendRegistered = [] {
    RegisterDeviceBackend(BackendKind::Recording, &DeviceCreateRecording);
    return true;
}();

// These states carry the bits of a float in their 32-bit value. The answer affects the trace text
// and nothing else: a state left out here is still stored correctly but is printed as a large
// integer.
bool DeviceIsFloatRenderState(uint32_t state) {
    switch (state) {
        case RS_FOGSTART:
        case RS_FOGEND:
        case RS_FOGDENSITY:
        case RS_POINTSIZE_MIN:
        case RS_POINTSCALE_A:
        case RS_POINTSCALE_B:
        case RS_POINTSCALE_C:
        case RS_POINTSIZE_MAX:
        case RS_TWEENFACTOR:
        case RS_SLOPESCALEDEPTHBIAS:
        case RS_MINTESSELLATIONLEVEL:
        case RS_MAXTESSELLATIONLEVEL:
        case RS_ADAPTIVETESS_X:
        case RS_ADAPTIVETESS_X + 1:
        case RS_ADAPTIVETESS_X + 2:
        case RS_ADAPTIVETESS_X + 3:
        case RS_DEPTHBIAS: return true;
        default: return false;
    }
}

// The longest result is "0x" with eight digits and the terminator, 11 characters, so 16 are
// enough.
std::string DeviceHex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", v);
    return text;
}

// %g keeps six significant digits, so the text is for reading and not for restoring the exact
// value: 0.5 prints as "0.5f" and 1 as "1f".
std::string DeviceFloat(float f) {
    char text[32];
    std::snprintf(text, sizeof(text), "%gf", static_cast<double>(f));
    return text;
}

std::string DeviceRenderStateValue(uint32_t state, uint32_t value) {
    // The point size state doubles as a switch that takes the INST format code. This test has to
    // come before the float branch, which would print the code as a meaningless number.
    if (state == RS_POINTSIZE && value == FMT_INST) return "INST";
    if (state == RS_POINTSIZE || DeviceIsFloatRenderState(state)) return DeviceFloat(BitsFloat(value));
    return std::to_string(value);
}

// Setters pass the result of Own or of a cast from it, so an object of another device shows up in
// the trace as "null" as well.
std::string DeviceRefName(const RecordingObject* object) { return object != nullptr ? object->Name() : "null"; }

// Builds a whole new set of blocks instead of clearing the current ones, because draws already
// recorded may still share those. Viewport and scissor are not set here, as they depend on the
// target; ResetState adds them through ApplyRenderTargetSize.
Detail::StateBlocks DeviceDefaultBlocks(const Caps& caps, bool autoDepth) {
    Detail::StateBlocks b;
    const RenderStateArray rs = DefaultRenderStates(caps, autoDepth);
    b.renderStates = std::make_shared<Detail::RenderStateBlock>();
    b.renderStates->Fill(0);
    for (uint32_t i = 0; i < kRenderStateCount; ++i) b.renderStates->Writable(i) = rs[i];

    b.samplers = std::make_shared<Detail::SamplerBlock>();
    // Samplers all start with the same values and can be filled in one go, while the stage
    // defaults below depend on the stage number and are written one by one.
    b.samplers->Fill(DefaultSamplerStates());

    b.stages = std::make_shared<Detail::StageBlock>();
    b.stages->Fill({});
    for (uint32_t i = 0; i < kStageCount; ++i) b.stages->Writable(i) = DefaultStageStates(i);

    b.bindings = std::make_shared<Detail::BindingBlock>();
    b.fixed = std::make_shared<Detail::FixedBlock>();
    // Every transform slot starts as the identity matrix, so a matrix that was never set leaves
    // vectors as they are.
    for (Matrix& m : b.fixed->transforms) m = Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (auto& plane : b.fixed->clipPlanes) plane.fill(0);
    b.fixed->nPatchMode = 0;
    b.vsConstants = std::make_shared<Detail::VertexConstantBlock>();
    b.vsConstants->Fill({});
    b.psConstants = std::make_shared<Detail::PixelConstantBlock>();
    b.psConstants->Fill({});
    b.intBoolConstants = std::make_shared<Detail::IntBoolConstantBlock>();
    return b;
}

// Getters return pointers through this helper. The live slots own no reference, so one is added
// here for the caller, who must release it; an empty slot passes through as null.
template <class T>
T* DeviceHandOut(T* object) {
    if (object != nullptr) object->AddRef();
    return object;
}

}  // namespace

// ----------------------------------------------------------- construction
ComPtr<Device> Device::Create(const DeviceParams& params) { return ComPtr<Device>::Adopt(new Device(params)); }

// The cast gives null for a device of another backend, which lets a caller ask which kind it
// holds, as the windowed start test does.
Device* Device::From(IDevice* device) { return dynamic_cast<Device*>(device); }

// Without a profile in the parameters the one named "default" is used, so MakeProfile has to know
// that name. The capabilities and the adapter are computed from m_Profile, which therefore must
// stay declared before them in the class, since members are initialised in declaration order.
Device::Device(const DeviceParams& params)
    : m_Profile(params.profile != nullptr ? *params.profile : *MakeProfile("default")),
      m_Caps(CapsFromProfile(m_Profile)),
      m_Adapter(AdapterFromProfile(m_Profile)),
      m_Present(params.present),
      m_Live(std::make_unique<LiveBindings>()) {
    if (m_Present.BackBufferWidth == 0) m_Present.BackBufferWidth = kDeviceDefaultWidth;
    if (m_Present.BackBufferHeight == 0) m_Present.BackBufferHeight = kDeviceDefaultHeight;
    if (m_Present.DeviceWindow == nullptr) m_Present.DeviceWindow = params.window;
    for (uint32_t i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0..255 evenly over 0..65535, which gives a straight ramp: 0
        // stays 0, 128 becomes 32896 and 255 becomes 65535.
        const uint16_t v = static_cast<uint16_t>(i * 257);
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = v;
    }
    // The surfaces have to exist before ResetState, which binds the back buffer to target slot 0
    // and reads its serial number.
    CreateImplicitSurfaces();
    ResetState();
}

// The device drops its own reference to the implicit surfaces. Each one leaves the object table
// and is orphaned before the Release, because a caller may hold a further reference from
// GetBackBuffer or a similar getter, and the surface must not go on counting on a device that is
// being destroyed.
Device::~Device() {
    for (RecordingObject** internal : {&m_BackBuffer, &m_AutoDepth}) {
        if (*internal == nullptr) continue;
        RecordingObject* object = *internal;
        *internal = nullptr;
        m_Objects.erase(object->Serial());
        object->Orphan();
        object->Interface()->Release();
    }
}

// The reference that comes with new belongs to the device and is given back in Reset or in the
// destructor. The final argument, true, marks a surface as internal, unlike those made by
// CreateDepthStencilSurface. m_AutoDepth is not touched when no automatic depth buffer is wanted,
// so it must already be null on entry.
void Device::CreateImplicitSurfaces() {
    m_BackBuffer = new RecordingSurface(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                        m_Present.BackBufferFormat, USAGE_RENDERTARGET, POOL_DEFAULT,
                                        m_Present.MultiSampleType, true);
    if (m_Present.EnableAutoDepthStencil) {
        m_AutoDepth = new RecordingSurface(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                           m_Present.AutoDepthStencilFormat, USAGE_DEPTHSTENCIL, POOL_DEFAULT,
                                           m_Present.MultiSampleType, true);
    }
}

// Returns all state to the defaults and binds the implicit surfaces. The old blocks are let go and
// not overwritten, so snapshots held by recorded draws keep their contents. The live pointers and
// the identities are filled side by side, as the setters do later.
void Device::ResetState() {
    m_State = DeviceDefaultBlocks(m_Caps, m_AutoDepth != nullptr);
    *m_Live = LiveBindings{};
    auto* back = static_cast<RecordingSurface*>(m_BackBuffer);
    m_Live->renderTargets[0] = back;
    // The identity is built from the ISurface pointer because SetRenderTarget stores that type
    // too. Another base of the same object may have a different address, and the same surface
    // would then look like two.
    m_State.bindings->renderTargets[0] = ObjectRef{static_cast<ISurface*>(back), back->Serial()};
    if (m_AutoDepth != nullptr) {
        auto* depth = static_cast<RecordingSurface*>(m_AutoDepth);
        m_Live->depthStencil = depth;
        m_State.bindings->depthStencil = ObjectRef{static_cast<ISurface*>(depth), depth->Serial()};
    }
    // This has to follow the new blocks, because it writes the viewport and the scissor into the
    // fixed block created above.
    ApplyRenderTargetSize(m_Present.BackBufferWidth, m_Present.BackBufferHeight);
    m_StateChanged = true;
}

// A new size makes the viewport and the scissor cover the whole target, with depth from 0 to 1. A
// 256 by 128 target gets viewport 0,0,256,128 and scissor 0,0,256,128, and whatever the caller had
// set before is lost.
void Device::ApplyRenderTargetSize(uint32_t width, uint32_t height) {
    Detail::FixedBlock& fixed = Edit(m_State.fixed);
    fixed.viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    fixed.scissor = Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    Changed();
}

Result Device::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IDevice});
}

// ------------------------------------------------------------- bookkeeping
void Device::Register(RecordingObject* object) { m_Objects[object->Serial()] = object; }

// Both steps are needed: the table must stop listing the object, and the live slots, being raw
// pointers, would dangle if they still named it.
void Device::Unregister(RecordingObject* object) {
    m_Objects.erase(object->Serial());
    UnbindEverywhere(object);
}

// One object can sit in several slots at once, such as a texture bound to two samplers, so the
// search does not stop at the first hit.
void Device::UnbindEverywhere(RecordingObject* object) {
    LiveBindings& live = *m_Live;
    // Clears the pointer and the identity together and reports whether it did, so that the callers
    // below can also drop what was derived from the binding.
    const auto unbind = [&](auto*& slot, ObjectRef& ref) {
        if (slot != nullptr && static_cast<RecordingObject*>(slot) == object) {
            slot = nullptr;
            ref = ObjectRef{};
            Changed();
            return true;
        }
        return false;
    };
    // Only edit the bindings block when something really is bound.
    bool bound = live.indices == object || live.declaration == object || live.vertexShader == object ||
                 live.pixelShader == object || live.depthStencil == object;
    for (auto* t : live.textures) bound = bound || t == object;
    for (auto* s : live.streams) bound = bound || s == object;
    for (auto* r : live.renderTargets) bound = bound || r == object;
    // Edit would copy the block if a snapshot shares it, and the death of an unbound object is not
    // a change of state that the next draw should see.
    if (!bound) return;
    Detail::BindingBlock& b = Edit(m_State.bindings);
    for (uint32_t i = 0; i < kSamplerCount; ++i) unbind(live.textures[i], b.textures[i]);
    // The buffer goes, while the offset, stride and frequency of the stream stay as they were set.
    for (uint32_t i = 0; i < kStreamCount; ++i) unbind(live.streams[i], b.streams[i].buffer);
    unbind(live.indices, b.indices);
    // The element list has to go with its declaration. CheckDrawCommon looks at the list and not
    // at the pointer, so a list left behind would let draws pass with a layout that is no longer
    // bound.
    if (unbind(live.declaration, b.declaration)) b.declarationElements.reset();
    if (unbind(live.vertexShader, b.vertexShader)) b.vertexShaderLabel.clear();
    if (unbind(live.pixelShader, b.pixelShader)) b.pixelShaderLabel.clear();
    for (uint32_t i = 0; i < kRenderTargetCount; ++i) unbind(live.renderTargets[i], b.renderTargets[i]);
    unbind(live.depthStencil, b.depthStencil);
}

void Device::Violate(const char* code, std::string text) {
    // The text is copied into the device's own list before it is moved into the report. In the
    // other order the list would get a string that has already been emptied.
    m_Violations.push_back(Violation{code, text});
    Platform::ReportViolation(code, std::move(text));
}

// The argument string is built before this function can look at the switch. The setters that are
// called often therefore test Enabled themselves, so that no text is put together while tracing is
// off.
void Device::TraceCall(std::string_view op, std::string args) {
    if (m_Trace.Enabled()) m_Trace.Add("gfx", op, std::move(args));
}

// Returns its condition so that it can stand inside a larger test. Where a null check comes first,
// as in SetClipPlane, the short circuit means that a null pointer is refused without a violation.
bool Device::StateCheck(bool ok, const char* what, uint32_t value) {
    if (!ok) Violate("state.range", std::string(what) + " " + std::to_string(value) + " is out of range");
    return ok;
}

// Copy on write: a use count above 1 means that a snapshot shares the block, so the device moves
// to a copy and the snapshot keeps the old values. After a draw the first change of a render state
// copies its block, and the next change writes in place. A reference taken from the block before
// this call may belong to the old copy afterwards.
template <class Block>
Block& Device::Edit(std::shared_ptr<Block>& block) {
    if (block.use_count() > 1) block = std::make_shared<Block>(*block);
    return *block;
}

// Gives null for a null pointer, for an object of another backend and for one that another device
// made. Callers that treat unbinding and foreign objects differently must therefore look at the
// original pointer as well.
RecordingObject* Device::Own(IUnknownLike* object) const {
    auto* recorded = dynamic_cast<RecordingObject*>(object);
    return recorded != nullptr && recorded->Owner() == this ? recorded : nullptr;
}

// ----------------------------------------------------------- test access
void Device::SetDrawHistory(History history, size_t capacity) {
    m_History = history;
    // A capacity of 0 is raised to 1, so a ring keeps at least the latest draw.
    m_HistoryCapacity = capacity == 0 ? 1 : capacity;
    // Turning the history off drops the kept draws but leaves m_DrawCount alone, so later draws do
    // not reuse old numbers.
    if (history == History::Off) m_Draws.clear();
    while (history == History::Ring && m_Draws.size() > m_HistoryCapacity) m_Draws.pop_front();
}

// The argument is the number a draw got when it was recorded, not its place in the queue. With
// draws 4, 5 and 6 kept, Draw(5) reads place 5 - 4 = 1, and Draw(3) throws. The reference stays
// valid until that record leaves the history.
const DrawRecord& Device::Draw(uint64_t n) const {
    if (m_Draws.empty() || n < m_Draws.front().number || n > m_Draws.back().number) {
        throw std::out_of_range("draw " + std::to_string(n) + " is not kept (" + std::to_string(m_DrawCount) +
                                " draws recorded)");
    }
    return m_Draws[static_cast<size_t>(n - m_Draws.front().number)];
}

// Draws with no state change between them point to the same snapshot, so three such draws count
// once. The number shows how often the state really changed between kept draws.
size_t Device::SnapshotCount() const {
    std::set<const StateSnapshot*> distinct;
    for (const DrawRecord& d : m_Draws) distinct.insert(d.state.get());
    return distinct.size();
}

// Copies the shared pointers and not the data. The result stays fixed because the higher use
// counts make the next Edit of each block work on a copy.
StateSnapshot Device::CurrentState() const {
    StateSnapshot s;
    s.m_Blocks = m_State;
    return s;
}

// The span borrows the buffer's own memory and must not be used after the buffer is gone. Null and
// foreign buffers give an empty span, with no violation.
std::span<const uint8_t> Device::Contents(IVertexBuffer* buffer) {
    auto* b = dynamic_cast<RecordingVertexBuffer*>(Own(buffer));
    if (b == nullptr) return {};
    return b->Bytes();
}

std::span<const uint8_t> Device::Contents(IIndexBuffer* buffer) {
    auto* b = dynamic_cast<RecordingIndexBuffer*>(Own(buffer));
    if (b == nullptr) return {};
    return b->Bytes();
}

std::span<const uint8_t> Device::Texels(ITexture* texture, uint32_t level) {
    auto* t = dynamic_cast<RecordingTexture*>(Own(texture));
    // A level past the end is answered like a foreign texture, with an empty span.
    if (t == nullptr || level >= t->GetLevelCount()) return {};
    return t->Level(level).Bytes();
}

std::span<const uint8_t> Device::Texels(ISurface* surface) {
    auto* s = dynamic_cast<RecordingSurface*>(Own(surface));
    if (s == nullptr) return {};
    return s->Storage().Bytes();
}

const std::vector<LockRecord>& Device::Locks(IUnknownLike* resource) {
    // The function returns a reference, so an unknown object needs an empty list that outlives the
    // call.
    static const std::vector<LockRecord> none;
    RecordingObject* object = Own(resource);
    return object != nullptr ? object->LockLog() : none;
}

// An implicit surface whose sole reference is the device's own is left out, since no caller could
// release it. Once somebody holds it through a getter it appears in the list.
std::vector<LiveObject> Device::LiveObjects() const {
    std::vector<LiveObject> out;
    for (const auto& [serial, object] : m_Objects) {
        if (object->IsInternal() && object->References() <= 1) continue;
        out.push_back(LiveObject{serial, object->Kind(), object->PoolOf(), object->Name()});
    }
    return out;
}

size_t Device::LiveCount(Pool pool) const {
    size_t n = 0;
    for (const LiveObject& o : LiveObjects()) n += o.pool == pool ? 1 : 0;
    return n;
}

// The argument is the number of times TestCooperativeLevel will still answer that the device is
// lost. With 0 the device skips that phase and waits for a Reset at once.
void Device::SimulateLost(uint32_t lostAnswers) {
    TraceCall("SimulateLost", std::to_string(lostAnswers));
    m_LostAnswers = lostAnswers;
    m_LostState = lostAnswers > 0 ? LostState::Lost : LostState::NotReset;
}

// ------------------------------------------------- capabilities, adapter
Result Device::GetDeviceCaps(Caps* caps) {
    if (caps == nullptr) return ERR_INVALIDCALL;
    *caps = m_Caps;
    return S_OK;
}

// The difference can fall below 0 or exceed 32 bits, so it is computed in signed 64 bits and
// clamped before the cast. A plain cast of a negative number would report a huge amount of free
// memory.
uint32_t Device::GetAvailableTextureMem() {
    const int64_t total = static_cast<int64_t>(m_Profile.GetNumber(ProfileKey::TextureMemory, 0));
    const int64_t left = total - m_DefaultPoolBytes;
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, 0xFFFFFFFFll));
}

uint32_t Device::GetLocalVideoMemory() {
    // The minimum is taken before the cast because 4 GiB, 0x100000000, would otherwise be cut to
    // 0.
    return static_cast<uint32_t>(std::min<uint64_t>(m_Profile.GetNumber(ProfileKey::LocalVideoMemory, 0), 0xFFFFFFFFu));
}

// Formats the profile lacks are refused first; after that the kind of format decides which usages
// it may have. The resource type matters for index formats alone, which need an index buffer.
Result Device::CheckDeviceFormat(uint32_t usage, uint32_t resourceType, Format format) {
    TraceCall("CheckDeviceFormat", DeviceHex(usage) + "," + std::to_string(resourceType) + "," + FormatName(format));
    const FormatInfo* info = GetFormatInfo(format);
    if (info == nullptr || !ProfileSupportsFormat(m_Profile, format)) return ERR_NOTAVAILABLE;
    const bool depthUsage = (usage & USAGE_DEPTHSTENCIL) != 0;
    const bool targetUsage = (usage & USAGE_RENDERTARGET) != 0;
    switch (info->kind) {
        case FormatKind::Depth: return targetUsage ? ERR_NOTAVAILABLE : S_OK;
        case FormatKind::Compressed: return depthUsage || targetUsage ? ERR_NOTAVAILABLE : S_OK;
        case FormatKind::Index: return resourceType == RTYPE_INDEXBUFFER && !depthUsage ? S_OK : ERR_NOTAVAILABLE;
        case FormatKind::Special:
            // The NULL format has no use except as a render target, so it is refused for a plain
            // texture.
            if (format == FMT_NULL) return targetUsage ? S_OK : ERR_NOTAVAILABLE;
            return S_OK;  // INST: the instancing switch is asked with any usage
        default: return depthUsage || format == FMT_P8 ? ERR_NOTAVAILABLE : S_OK;
    }
}

// The two formats are checked one by one and not compared with each other: a colour format goes
// with whichever depth format the profile supports.
Result Device::CheckDepthStencilMatch(Format renderTarget, Format depthStencil) {
    TraceCall("CheckDepthStencilMatch", FormatName(renderTarget) + "," + FormatName(depthStencil));
    const FormatInfo* target = GetFormatInfo(renderTarget);
    if (target == nullptr || target->kind != FormatKind::Color || !IsDepthFormat(depthStencil) ||
        !ProfileSupportsFormat(m_Profile, depthStencil)) {
        return ERR_NOTAVAILABLE;
    }
    return S_OK;
}

// The format and the windowed flag are traced but have no influence; the profile's maximum sample
// count decides. The number of levels is written even when the answer is no, and it is 0 then.
Result Device::CheckDeviceMultiSampleType(Format format, bool windowed, uint32_t type, uint32_t* qualityLevels) {
    TraceCall("CheckDeviceMultiSampleType", FormatName(format) + "," + std::to_string(windowed) + "," +
                                                std::to_string(type));
    const uint32_t maximum = static_cast<uint32_t>(m_Profile.GetNumber(ProfileKey::MaxMultiSample, 0));
    uint32_t levels = 0;
    if (type == MULTISAMPLE_NONE) {
        levels = 1;
    } else if (type == MULTISAMPLE_NONMASKABLE) {
        // With a maximum of 4 samples there are 3 quality levels, and a maximum of 0 or 1 gives
        // none. Fixed sample counts below have one level each, from 2 up to 16 and no higher than
        // the maximum.
        levels = maximum >= 2 ? maximum - 1 : 0;
    } else if (type >= 2 && type <= 16 && type <= maximum) {
        levels = 1;
    }
    if (qualityLevels != nullptr) *qualityLevels = levels;
    return levels > 0 ? S_OK : ERR_NOTAVAILABLE;
}

Result Device::GetAdapterIdentifier(AdapterIdentifier* identifier) {
    if (identifier == nullptr) return ERR_INVALIDCALL;
    *identifier = m_Adapter;
    return S_OK;
}

// The ramp is kept for GetGammaRamp to return and changes no pixels. The swap chain and the flags
// appear in the trace and nowhere else.
void Device::SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp& ramp) {
    TraceCall("SetGammaRamp", std::to_string(swapChain) + "," + std::to_string(flags));
    m_Gamma = ramp;
}

void Device::GetGammaRamp(uint32_t, GammaRamp* ramp) {
    if (ramp != nullptr) *ramp = m_Gamma;
}

// ------------------------------------------------------------ device loss
Result Device::TestCooperativeLevel() {
    switch (m_LostState) {
        case LostState::Operational: return S_OK;
        case LostState::Lost:
            // The call that brings the counter to 0 still answers that the device is lost; the
            // change shows on the next one. After SimulateLost(2) the answers are lost, lost, then
            // not reset, and the last repeats until a Reset succeeds.
            if (m_LostAnswers > 0 && --m_LostAnswers == 0) m_LostState = LostState::NotReset;
            return ERR_DEVICELOST;
        case LostState::NotReset: return ERR_DEVICENOTRESET;
    }
    return S_OK;
}

// Puts the device back into service with new parameters. It is refused while the device is still
// lost, then checks that no default-pool object is in use, and only after that replaces the
// implicit surfaces and the state. Draw history, trace and gamma ramp stay as they are.
Result Device::Reset(PresentParameters* parameters) {
    TraceCall("Reset", parameters != nullptr ? std::to_string(parameters->BackBufferWidth) + "," +
                                                   std::to_string(parameters->BackBufferHeight)
                                             : "null");
    if (parameters == nullptr) return ERR_INVALIDCALL;
    if (m_LostState == LostState::Lost) return ERR_DEVICELOST;
    std::string alive;
    for (const auto& [serial, object] : m_Objects) {
        if (object->PoolOf() != POOL_DEFAULT) continue;
        // The implicit surfaces live in the default pool too, but the device is about to replace
        // them. They block the reset only when a caller holds a reference, for example one from
        // GetBackBuffer.
        if (object->IsInternal() && object->References() <= 1) continue;
        alive += (alive.empty() ? "" : ", ") + object->Name();
    }
    if (!alive.empty()) {
        // A refused reset also takes a working device out of service: Present fails and draws are
        // not kept until a later Reset succeeds.
        m_LostState = LostState::NotReset;
        Violate("reset.live-resource", "Reset while default-pool objects are alive: " + alive);
        return ERR_INVALIDCALL;
    }
    // The injected failure comes after the check for live objects, so a test can tell a failed
    // reset from one refused for misuse.
    if (FailPoints::Hit("gfx.Reset")) {
        m_LostState = LostState::NotReset;
        return ERR_DEVICELOST;
    }
    // The check above has shown that no caller holds these surfaces, so this Release gives up the
    // last reference. The member is emptied first, so the device never points to a surface that is
    // going away.
    for (RecordingObject** internal : {&m_BackBuffer, &m_AutoDepth}) {
        if (*internal == nullptr) continue;
        RecordingObject* object = *internal;
        *internal = nullptr;
        object->Interface()->Release();
    }
    m_Present = *parameters;
    if (m_Present.BackBufferWidth == 0) m_Present.BackBufferWidth = kDeviceDefaultWidth;
    if (m_Present.BackBufferHeight == 0) m_Present.BackBufferHeight = kDeviceDefaultHeight;
    // The caller gets back the sizes really used, so a request with width 0 returns with 640.
    parameters->BackBufferWidth = m_Present.BackBufferWidth;
    parameters->BackBufferHeight = m_Present.BackBufferHeight;
    CreateImplicitSurfaces();
    // All bindings and states return to their defaults here, so callers have to set theirs again
    // after a reset. It needs the new surfaces from the line above.
    ResetState();
    // A scene that was open is dropped without a violation, and the caller starts again with
    // BeginScene.
    m_InScene = false;
    m_LostState = LostState::Operational;
    m_LostAnswers = 0;
    return S_OK;
}

Result Device::GetPresentParameters(PresentParameters* parameters) {
    if (parameters == nullptr) return ERR_INVALIDCALL;
    *parameters = m_Present;
    return S_OK;
}

// ----------------------------------------------------- scene and targets
Result Device::BeginScene() {
    // Like most setters, this traces the call before checking it, so the trace also shows calls
    // that were refused.
    TraceCall("BeginScene", {});
    // A nested call is refused but leaves the first scene open, so a single EndScene still closes
    // it.
    if (m_InScene) {
        Violate("scene.nested", "BeginScene inside a scene");
        return ERR_INVALIDCALL;
    }
    m_InScene = true;
    return S_OK;
}

Result Device::EndScene() {
    TraceCall("EndScene", {});
    if (!m_InScene) {
        Violate("scene.unbalanced", "EndScene without BeginScene");
        return ERR_INVALIDCALL;
    }
    m_InScene = false;
    return S_OK;
}

// Writes real values into the bound surfaces so that later reads see them. The area is worked out
// once, cut to the size of each surface, and then filled whole or merged bit by bit for depth and
// stencil. It does not require an open scene.
Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    TraceCall("Clear", std::to_string(count) + "," + std::to_string(flags) + "," + DeviceHex(argb) + "," +
                           DeviceFloat(z) + "," + std::to_string(stencil));
    if ((count > 0 && rects == nullptr) || (flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) == 0) {
        return ERR_INVALIDCALL;
    }
    // The test comes before any pixel is written, so a call that also asks for the colour target
    // fails as a whole and leaves that target unchanged.
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) != 0 && m_Live->depthStencil == nullptr) {
        Violate("state.range", "Clear of depth or stencil without a depth-stencil surface");
        return ERR_INVALIDCALL;
    }
    // The area: the viewport, cut by the scissor rectangle when that test is
    // on, and by each rectangle given.
    const Detail::FixedBlock& fixed = *m_State.fixed;
    Rect area{static_cast<int32_t>(fixed.viewport.X), static_cast<int32_t>(fixed.viewport.Y),
              static_cast<int32_t>(fixed.viewport.X + fixed.viewport.Width),
              static_cast<int32_t>(fixed.viewport.Y + fixed.viewport.Height)};
    // The overlap takes the larger of the near edges and the smaller of the far ones. Viewport
    // 0..640 cut by scissor 100..200 gives 100..200. Rectangles that do not meet give a left edge
    // beyond the right one, over which the pixel loop below does not run.
    const auto cut = [](Rect a, const Rect& b) {
        return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    };
    if ((*m_State.renderStates)[RS_SCISSORTESTENABLE] != 0) area = cut(area, fixed.scissor);
    std::vector<Rect> areas;
    if (count == 0) {
        areas.push_back(area);
    } else {
        for (uint32_t i = 0; i < count; ++i) areas.push_back(cut(area, rects[i]));
    }
    // An area cut to the surface.
    const auto onSurface = [](const SurfaceStorage& s, const Rect& r) {
        // SetViewport accepts rectangles larger than the target, and the depth surface may have
        // another size than the colour target. Without this cut the offsets below would run past
        // the stored bytes.
        return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min<int32_t>(r.right, static_cast<int32_t>(s.width)),
                    std::min<int32_t>(r.bottom, static_cast<int32_t>(s.height))};
    };
    // Each pixel of the areas, in place.
    const auto forEachPixel = [&](SurfaceStorage& s, auto&& writePixel) {
        // Compressed formats store blocks and not single pixels, so there is no address per pixel
        // to write to.
        if (s.pitch == 0 || IsCompressedFormat(s.format)) return;
        // The bytes are fetched before the loop because earlier fills may still be pending, and
        // the merge below needs the values they leave behind.
        std::vector<uint8_t>& bytes = s.Bytes();
        const uint32_t pixelBytes = GetFormatInfo(s.format)->bitsPerPixel / 8;
        for (const Rect& area : areas) {
            const auto [x0, y0, x1, y1] = onSurface(s, area);
            for (int32_t y = y0; y < y1; ++y) {
                for (int32_t x = x0; x < x1; ++x) {
                    // The offset is computed in size_t to keep large surfaces from overflowing 32
                    // bits. With a pitch of 64 and 4-byte pixels, x = 3 and y = 2 give 2 * 64 + 3
                    // * 4 = 140.
                    writePixel(&bytes[size_t(y) * s.pitch + size_t(x) * pixelBytes]);
                }
            }
        }
    };
    // The same bytes into every pixel of the areas (written out when the
    // pixels are next read).
    const auto fillWith = [&](SurfaceStorage& s, const uint8_t* pixel) {
        if (s.pitch == 0 || IsCompressedFormat(s.format)) return;
        const uint32_t pixelBytes = GetFormatInfo(s.format)->bitsPerPixel / 8;
        for (const Rect& area : areas) {
            const auto [x0, y0, x1, y1] = onSurface(s, area);
            s.Fill(x0, y0, x1, y1, pixel, pixelBytes);
        }
    };
    // Slot 0 is empty when its surface died while bound, since SetRenderTarget does not accept
    // null there. The colour part then does nothing and the call still succeeds.
    if ((flags & CLEAR_TARGET) != 0 && m_Live->renderTargets[0] != nullptr) {
        SurfaceStorage& target = m_Live->renderTargets[0]->Storage();
        uint8_t pixel[16] = {};
        // The buffer holds one pixel of up to 128 bits. A format that cannot be encoded leaves the
        // target as it was, without an error.
        if (IsEncodableFormat(target.format) && GetFormatInfo(target.format)->bitsPerPixel / 8 <= sizeof pixel &&
            EncodePixel(target.format, ArgbToRgba(argb), pixel)) {
            fillWith(target, pixel);
        }
    }
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) != 0) {
        SurfaceStorage& depth = m_Live->depthStencil->Storage();
        const double clamped = std::clamp(static_cast<double>(z), 0.0, 1.0);
        const bool clearDepth = (flags & CLEAR_ZBUFFER) != 0, clearStencil = (flags & CLEAR_STENCIL) != 0;
        if (GetFormatInfo(depth.format)->bitsPerPixel == 16) {
            if (clearDepth) {
                // Rounds to the nearest step: a depth of 0.5 gives 32767.5 and is stored as 32768.
                // A 16-bit surface has no stencil bits, so a stencil clear alone changes nothing
                // here.
                const uint16_t v = static_cast<uint16_t>(std::lround(clamped * 65535.0));
                uint8_t pixel[2];
                std::memcpy(pixel, &v, 2);
                fillWith(depth, pixel);
            }
        } else {
            // A 32-bit value: the bits kept from the pixel, and those set.
            uint32_t keep = ~0u, set = 0;
            if (depth.format == FMT_D32) {
                // The range needs all 32 bits, and long has just 32 bits on some platforms, hence
                // llround. A depth of 1 becomes 0xFFFFFFFF and no old bit is kept.
                if (clearDepth) keep = 0, set = static_cast<uint32_t>(std::llround(clamped * 4294967295.0));
            } else {
                // Depth takes the upper 24 bits and the low byte is kept for now. A depth of 1
                // gives 16777215 shifted by 8, which is 0xFFFFFF00.
                if (clearDepth) keep &= 0xFFu, set |= static_cast<uint32_t>(std::lround(clamped * 16777215.0)) << 8;
                // Just one format has stencil in the low byte; in the others that byte is kept.
                // Clearing both parts with depth 1 and stencil 5 leaves keep at 0 and set at
                // 0xFFFFFF05.
                if (clearStencil && depth.format == FMT_D24S8) keep &= ~0xFFu, set |= stencil & 0xFFu;
            }
            // When no old bit survives, each pixel gets the same value and the cheaper fill can be
            // used. If keep still has all its bits, as for a stencil clear on a format without
            // stencil, neither branch runs.
            if (keep == 0) {
                uint8_t pixel[4];
                std::memcpy(pixel, &set, 4);
                fillWith(depth, pixel);
            } else if (keep != ~0u) {
                // Part of each value has to survive, so it is read, masked and written back.
                // Clearing the stencil alone takes this way and leaves the 24 depth bits as they
                // were.
                forEachPixel(depth, [&](uint8_t* p) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    v = (v & keep) | set;
                    std::memcpy(p, &v, 4);
                });
            }
        }
    }
    return S_OK;
}

Result Device::Present(NativeWindow window) {
    TraceCall("Present", window != nullptr ? "window" : "null");
    // Presenting inside a scene is reported but does not fail the call by itself; the result
    // depends on whether the device is lost. The scene also stays open.
    if (m_InScene) Violate("present.in-scene", "Present between BeginScene and EndScene");
    if (m_LostState != LostState::Operational) return ERR_DEVICELOST;
    return S_OK;
}

// Binds a surface to a target slot, and for slot 0 adapts the viewport and the scissor as well.
// Null empties the higher slots, but slot 0 must always be given a surface.
Result Device::SetRenderTarget(uint32_t index, ISurface* surface) {
    TraceCall("SetRenderTarget", std::to_string(index) + "," + DeviceRefName(Own(surface)));
    // The index has to be within what the profile allows and within the arrays that hold the
    // slots.
    if (!StateCheck(index < m_Caps.NumSimultaneousRTs && index < kRenderTargetCount, "render target", index)) {
        return ERR_INVALIDCALL;
    }
    auto* target = dynamic_cast<RecordingSurface*>(Own(surface));
    if (surface != nullptr && target == nullptr) return ERR_INVALIDCALL;
    if (index == 0 && target == nullptr) return ERR_INVALIDCALL;
    if (target != nullptr && (target->Usage() & USAGE_RENDERTARGET) == 0) {
        Violate("create.usage", target->Name() + " is not a render target");
        return ERR_INVALIDCALL;
    }
    // Binding the same surface again returns here, before the viewport is touched, so a viewport
    // set by the caller survives it.
    if (m_Live->renderTargets[index] == target) return S_OK;
    m_Live->renderTargets[index] = target;
    Edit(m_State.bindings).renderTargets[index] =
        target != nullptr ? ObjectRef{surface, target->Serial()} : ObjectRef{};
    Changed();
    // The target cannot be null here, because null for slot 0 was refused above.
    if (index == 0) ApplyRenderTargetSize(target->Storage().width, target->Storage().height);
    return S_OK;
}

Result Device::GetRenderTarget(uint32_t index, ISurface** surface) {
    if (surface == nullptr || index >= kRenderTargetCount) return ERR_INVALIDCALL;
    *surface = DeviceHandOut<ISurface>(m_Live->renderTargets[index]);
    // An empty slot is reported as not available, unlike GetTexture or GetIndices, which answer
    // S_OK with a null pointer.
    return *surface != nullptr ? S_OK : ERR_NOTAVAILABLE;
}

// Null is allowed here and leaves the device without a depth buffer; a Clear that asks for depth
// or stencil fails after that.
Result Device::SetDepthStencilSurface(ISurface* surface) {
    TraceCall("SetDepthStencilSurface", DeviceRefName(Own(surface)));
    auto* depth = dynamic_cast<RecordingSurface*>(Own(surface));
    if (surface != nullptr && depth == nullptr) return ERR_INVALIDCALL;
    if (depth != nullptr && (depth->Usage() & USAGE_DEPTHSTENCIL) == 0) {
        Violate("create.usage", depth->Name() + " is not a depth-stencil surface");
        return ERR_INVALIDCALL;
    }
    if (m_Live->depthStencil == depth) return S_OK;
    m_Live->depthStencil = depth;
    Edit(m_State.bindings).depthStencil = depth != nullptr ? ObjectRef{surface, depth->Serial()} : ObjectRef{};
    Changed();
    return S_OK;
}

Result Device::GetDepthStencilSurface(ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = DeviceHandOut<ISurface>(m_Live->depthStencil);
    return *surface != nullptr ? S_OK : ERR_NOTAVAILABLE;
}

// The added reference counts as use of an implicit surface, so Reset is refused until the caller
// releases it.
Result Device::GetBackBuffer(ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = DeviceHandOut<ISurface>(static_cast<RecordingSurface*>(m_BackBuffer));
    return S_OK;
}

Result Device::SetViewport(const Viewport& viewport) {
    TraceCall("SetViewport", std::to_string(viewport.X) + "," + std::to_string(viewport.Y) + "," +
                                 std::to_string(viewport.Width) + "," + std::to_string(viewport.Height) + "," +
                                 DeviceFloat(viewport.MinZ) + "," + DeviceFloat(viewport.MaxZ));
    const Viewport& now = m_State.fixed->viewport;
    // Comparing bytes treats a NaN as equal to itself and tells 0.0 from -0.0, so the early return
    // happens when the stored bits would not change.
    if (std::memcmp(&now, &viewport, sizeof(Viewport)) == 0) return S_OK;
    Edit(m_State.fixed).viewport = viewport;
    Changed();
    return S_OK;
}

Result Device::GetViewport(Viewport* viewport) {
    if (viewport == nullptr) return ERR_INVALIDCALL;
    *viewport = m_State.fixed->viewport;
    return S_OK;
}

Result Device::SetScissorRect(const Rect& rect) {
    TraceCall("SetScissorRect", std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                                    std::to_string(rect.right) + "," + std::to_string(rect.bottom));
    const Rect& now = m_State.fixed->scissor;
    if (now.left == rect.left && now.top == rect.top && now.right == rect.right && now.bottom == rect.bottom) {
        return S_OK;
    }
    Edit(m_State.fixed).scissor = rect;
    Changed();
    return S_OK;
}

Result Device::GetScissorRect(Rect* rect) {
    if (rect == nullptr) return ERR_INVALIDCALL;
    *rect = m_State.fixed->scissor;
    return S_OK;
}

// Decodes a surface into RGBA. The work goes into a local image that is moved out at the end, so
// the caller's image stays untouched when decoding fails.
Result Device::ReadPixels(ISurface* surface, Image* out) {
    auto* source = dynamic_cast<RecordingSurface*>(Own(surface));
    if (source == nullptr || out == nullptr) return ERR_INVALIDCALL;
    SurfaceStorage& s = source->Storage();
    if (!IsDecodableFormat(s.format)) return ERR_INVALIDCALL;
    Image image = Image::Rgba(s.width, s.height);
    const std::vector<uint8_t>& bytes = s.Bytes();
    if (!DecodeLevelToRgba(s.format, bytes.data(), bytes.size(), s.pitch, s.width, s.height, image.pixels.data())) {
        return ERR_INVALIDCALL;
    }
    *out = std::move(image);
    return S_OK;
}

// ----------------------------------------------------------------- states
Result Device::SetRenderState(uint32_t state, uint32_t value) {
    if (m_Trace.Enabled()) {
        TraceCall("SetRenderState", RenderStateName(state) + "," + DeviceRenderStateValue(state, value));
    }
    if (!StateCheck(state < kRenderStateCount, "render state", state)) return ERR_INVALIDCALL;
    // Repeating the current value returns before Changed is called, so the next draw can go on
    // using the last snapshot. The other setters follow the same pattern.
    if ((*m_State.renderStates)[state] == value) return S_OK;
    // Sharing is undone in two steps: Edit separates the block from the snapshots, and Writable
    // separates the part of it that is about to change.
    Edit(m_State.renderStates).Writable(state) = value;
    Changed();
    return S_OK;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) {
    if (value == nullptr || state >= kRenderStateCount) return ERR_INVALIDCALL;
    *value = (*m_State.renderStates)[state];
    return S_OK;
}

Result Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (m_Trace.Enabled()) {
        // The mip bias is a float, but it also accepts the GET4 code as a switch. That code is
        // picked out first so the trace does not print it as a float.
        const std::string shown = type == SAMP_MIPMAPLODBIAS
                                      ? (value == FOURCC_GET4 ? "GET4" : DeviceFloat(BitsFloat(value)))
                                      : std::to_string(value);
        TraceCall("SetSamplerState", std::to_string(sampler) + "," + SamplerStateName(type) + "," + shown);
    }
    // Sampler numbers are not continuous, so they are mapped to an array index, with a negative
    // result for numbers that do not exist. The index may be used after the test below and not
    // before.
    const int slot = SamplerSlot(sampler);
    if (!StateCheck(slot >= 0, "sampler", sampler) || !StateCheck(type < kSamplerStateCount, "sampler state", type)) {
        return ERR_INVALIDCALL;
    }
    if ((*m_State.samplers)[static_cast<size_t>(slot)][type] == value) return S_OK;
    Edit(m_State.samplers).Writable(static_cast<size_t>(slot))[type] = value;
    Changed();
    return S_OK;
}

Result Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) {
    const int slot = SamplerSlot(sampler);
    if (value == nullptr || slot < 0 || type >= kSamplerStateCount) return ERR_INVALIDCALL;
    *value = (*m_State.samplers)[static_cast<size_t>(slot)][type];
    return S_OK;
}

Result Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (m_Trace.Enabled()) {
        TraceCall("SetTextureStageState", std::to_string(stage) + "," + StageStateName(type) + "," + std::to_string(value));
    }
    // A stage above the profile's limit gets its own violation code, so a test can tell it from a
    // value that is simply out of range.
    if (stage >= m_Caps.MaxSimultaneousTextures) {
        Violate("texture.stage-limit", "texture stage " + std::to_string(stage) + " at or above the device's " +
                                           std::to_string(m_Caps.MaxSimultaneousTextures) + " stages");
        return ERR_INVALIDCALL;
    }
    if (!StateCheck(type < kStageStateCount, "texture stage state", type)) return ERR_INVALIDCALL;
    if ((*m_State.stages)[stage][type] == value) return S_OK;
    Edit(m_State.stages).Writable(stage)[type] = value;
    Changed();
    return S_OK;
}

Result Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    // The getter goes by the size of the array and not by the profile's limit, so a stage that
    // cannot be set still reads back its default.
    if (value == nullptr || stage >= kStageCount || type >= kStageStateCount) return ERR_INVALIDCALL;
    *value = (*m_State.stages)[stage][type];
    return S_OK;
}

// Binds a texture to a sampler slot. The trace is written before the checks and shows "null" for a
// foreign texture, which is refused further down.
Result Device::SetTexture(uint32_t stage, IBaseTexture* texture) {
    auto* recorded = dynamic_cast<RecordingTexture*>(Own(texture));
    if (m_Trace.Enabled()) TraceCall("SetTexture", std::to_string(stage) + "," + DeviceRefName(recorded));
    const int slot = SamplerSlot(stage);
    if (!StateCheck(slot >= 0, "texture stage", stage)) return ERR_INVALIDCALL;
    // The limit on stages holds for numbers below DMAPSAMPLER. Those from there on have been
    // accepted by SamplerSlot and are not counted against it.
    if (stage < DMAPSAMPLER && stage >= m_Caps.MaxSimultaneousTextures) {
        Violate("texture.stage-limit", "texture stage " + std::to_string(stage) + " at or above the device's " +
                                           std::to_string(m_Caps.MaxSimultaneousTextures) + " stages");
        return ERR_INVALIDCALL;
    }
    if (texture != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    const size_t s = static_cast<size_t>(slot);
    if (m_Live->textures[s] == recorded) return S_OK;
    m_Live->textures[s] = recorded;
    Edit(m_State.bindings).textures[s] = recorded != nullptr ? ObjectRef{texture, recorded->Serial()} : ObjectRef{};
    Changed();
    return S_OK;
}

Result Device::GetTexture(uint32_t stage, IBaseTexture** texture) {
    const int slot = SamplerSlot(stage);
    if (texture == nullptr || slot < 0) return ERR_INVALIDCALL;
    *texture = DeviceHandOut<IBaseTexture>(m_Live->textures[static_cast<size_t>(slot)]);
    return S_OK;
}

Result Device::SetTransform(uint32_t type, const Matrix& matrix) {
    if (m_Trace.Enabled()) TraceCall("SetTransform", TransformName(type));
    const int slot = TransformSlot(type);
    if (!StateCheck(slot >= 0, "transform", type)) return ERR_INVALIDCALL;
    if (m_State.fixed->transforms[static_cast<size_t>(slot)] == matrix) return S_OK;
    Edit(m_State.fixed).transforms[static_cast<size_t>(slot)] = matrix;
    Changed();
    return S_OK;
}

Result Device::GetTransform(uint32_t type, Matrix* matrix) {
    const int slot = TransformSlot(type);
    if (matrix == nullptr || slot < 0) return ERR_INVALIDCALL;
    *matrix = m_State.fixed->transforms[static_cast<size_t>(slot)];
    return S_OK;
}

Result Device::SetClipPlane(uint32_t index, const float plane[4]) {
    if (m_Trace.Enabled() && plane != nullptr) {
        TraceCall("SetClipPlane", std::to_string(index) + "," + DeviceFloat(plane[0]) + "," + DeviceFloat(plane[1]) +
                                      "," + DeviceFloat(plane[2]) + "," + DeviceFloat(plane[3]));
    }
    // The order matters: a null plane ends the test at once, so no violation is reported for it.
    if (plane == nullptr || !StateCheck(index < m_Caps.MaxUserClipPlanes, "clip plane", index)) return ERR_INVALIDCALL;
    const std::array<float, 4> value{plane[0], plane[1], plane[2], plane[3]};
    // Floats are compared by value here: -0.0 counts as equal to 0.0, and a plane that contains a
    // NaN is stored anew on each call.
    if (m_State.fixed->clipPlanes[index] == value) return S_OK;
    Edit(m_State.fixed).clipPlanes[index] = value;
    Changed();
    return S_OK;
}

Result Device::GetClipPlane(uint32_t index, float plane[4]) {
    if (plane == nullptr || index >= kClipPlaneCount) return ERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) plane[i] = m_State.fixed->clipPlanes[index][static_cast<size_t>(i)];
    return S_OK;
}

Result Device::SetNPatchMode(float segments) {
    TraceCall("SetNPatchMode", DeviceFloat(segments));
    // The bits are compared, not the values, so setting the same NaN twice is not taken for a
    // change.
    if (FloatBits(m_State.fixed->nPatchMode) == FloatBits(segments)) return S_OK;
    Edit(m_State.fixed).nPatchMode = segments;
    Changed();
    return S_OK;
}

float Device::GetNPatchMode() { return m_State.fixed->nPatchMode; }

// ---------------------------------------------------------------- programs
Result Device::CreateVertexShader(const ShaderSource& source, IVertexShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = nullptr;
    // The output is already null at this point, so a caller that ignores the injected error does
    // not find an old pointer in it.
    if (FailPoints::Hit("gfx.CreateVertexShader")) return E_FAIL;
    auto* created = new RecordingVertexShader(this, ObjectKind::VertexShader, source);
    // Create calls are traced after the object exists, because the trace line ends with its name.
    // Refused creations therefore leave no such line.
    TraceCall("CreateVertexShader", std::string(source.label) + "=" + created->Name());
    *shader = created;
    return S_OK;
}

Result Device::CreatePixelShader(const ShaderSource& source, IPixelShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = nullptr;
    if (FailPoints::Hit("gfx.CreatePixelShader")) return E_FAIL;
    auto* created = new RecordingPixelShader(this, ObjectKind::PixelShader, source);
    TraceCall("CreatePixelShader", std::string(source.label) + "=" + created->Name());
    *shader = created;
    return S_OK;
}

Result Device::SetVertexShader(IVertexShader* shader) {
    auto* recorded = dynamic_cast<RecordingVertexShader*>(Own(shader));
    if (m_Trace.Enabled()) {
        TraceCall("SetVertexShader", recorded != nullptr ? recorded->Label() : std::string("null"));
    }
    if (shader != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    if (m_Live->vertexShader == recorded) return S_OK;
    m_Live->vertexShader = recorded;
    Detail::BindingBlock& b = Edit(m_State.bindings);
    b.vertexShader = recorded != nullptr ? ObjectRef{shader, recorded->Serial()} : ObjectRef{};
    // The label is copied into the block, so a recorded draw can still tell which shader was used
    // after the shader is gone.
    b.vertexShaderLabel = recorded != nullptr ? recorded->Label() : std::string();
    Changed();
    return S_OK;
}

Result Device::GetVertexShader(IVertexShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = DeviceHandOut<IVertexShader>(m_Live->vertexShader);
    return S_OK;
}

Result Device::SetPixelShader(IPixelShader* shader) {
    auto* recorded = dynamic_cast<RecordingPixelShader*>(Own(shader));
    if (m_Trace.Enabled()) {
        TraceCall("SetPixelShader", recorded != nullptr ? recorded->Label() : std::string("null"));
    }
    if (shader != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    if (m_Live->pixelShader == recorded) return S_OK;
    m_Live->pixelShader = recorded;
    Detail::BindingBlock& b = Edit(m_State.bindings);
    b.pixelShader = recorded != nullptr ? ObjectRef{shader, recorded->Serial()} : ObjectRef{};
    b.pixelShaderLabel = recorded != nullptr ? recorded->Label() : std::string();
    Changed();
    return S_OK;
}

Result Device::GetPixelShader(IPixelShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = DeviceHandOut<IPixelShader>(m_Live->pixelShader);
    return S_OK;
}

namespace {

// Writes float registers into a paged block, copying shared pages first.
// True when any value changed.
template <class Block, class EditBlock>
bool DeviceWriteConstants(std::shared_ptr<Block>& block, EditBlock&& edit, uint32_t start, const float* data,
                          uint32_t count) {
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t reg = start + i;
        const std::array<float, 4> value{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
        // The current value is read through the pointer again on each turn, because edit may have
        // put a copy in its place. Registers that already match are skipped: if one of three
        // differs, one is written.
        if (std::memcmp((*block)[reg].data(), value.data(), sizeof(value)) == 0) continue;
        edit(block).Writable(reg) = value;
        changed = true;
    }
    return changed;
}

template <class Block>
void DeviceReadConstants(const Block& block, uint32_t start, float* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) std::memcpy(data + 4 * i, block[start + i].data(), 16);
}

}  // namespace

Result Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) {
    if (m_Trace.Enabled()) TraceCall("SetVertexShaderConstantF", std::to_string(start) + "," + std::to_string(vec4Count));
    // The profile's register count may be larger than the storage, so the smaller of the two is
    // the limit.
    const uint32_t limit = std::min(m_Caps.MaxVertexShaderConst, kVertexConstantsF);
    // The sum is made in 64 bits because it can wrap in 32: a start of 0xFFFFFFFF with 2 registers
    // would come out as 1 and pass.
    if (data == nullptr || !StateCheck(uint64_t{start} + vec4Count <= limit, "vertex constant", start + vec4Count)) {
        return ERR_INVALIDCALL;
    }
    // The helper is not a member, so Edit is handed to it in a lambda. The return type auto& is
    // essential: without it the lambda would return a copy of the block, and the new values would
    // be lost with it.
    if (DeviceWriteConstants(m_State.vsConstants, [this](auto& b) -> auto& { return Edit(b); }, start, data, vec4Count)) {
        Changed();
    }
    return S_OK;
}

Result Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) {
    if (data == nullptr || uint64_t{start} + vec4Count > kVertexConstantsF) return ERR_INVALIDCALL;
    DeviceReadConstants(*m_State.vsConstants, start, data, vec4Count);
    return S_OK;
}

Result Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) {
    if (m_Trace.Enabled()) TraceCall("SetPixelShaderConstantF", std::to_string(start) + "," + std::to_string(vec4Count));
    if (data == nullptr || !StateCheck(uint64_t{start} + vec4Count <= kPixelConstantsF, "pixel constant",
                                       start + vec4Count)) {
        return ERR_INVALIDCALL;
    }
    if (DeviceWriteConstants(m_State.psConstants, [this](auto& b) -> auto& { return Edit(b); }, start, data, vec4Count)) {
        Changed();
    }
    return S_OK;
}

Result Device::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) {
    if (data == nullptr || uint64_t{start} + vec4Count > kPixelConstantsF) return ERR_INVALIDCALL;
    DeviceReadConstants(*m_State.psConstants, start, data, vec4Count);
    return S_OK;
}

// One routine serves four arrays. The member pointer picks the array and width tells how many ints
// a register has, 4 for integer registers and 1 for booleans. With width 4, register 2 starts at
// int 8, and 3 registers take 48 bytes.
template <class Array>
Result Device::SetIntConstants(const char* op, Array Detail::IntBoolConstantBlock::*member, uint32_t width,
                               uint32_t start, const int32_t* data, uint32_t count) {
    if (m_Trace.Enabled()) TraceCall(op, std::to_string(start) + "," + std::to_string(count));
    if (data == nullptr || !StateCheck(uint64_t{start} + count <= kConstantsIB, op, start + count)) {
        return ERR_INVALIDCALL;
    }
    const size_t bytes = sizeof(int32_t) * width * count;
    const int32_t* current = reinterpret_cast<const int32_t*>(((*m_State.intBoolConstants).*member).data()) + start * width;
    // The whole range is compared at once, so one differing register causes the whole range to be
    // written.
    if (std::memcmp(current, data, bytes) == 0) return S_OK;
    // The pointer has to be taken again from what Edit returns. The one above may point into a
    // block that now belongs to a snapshot, and writing there would change recorded draws.
    int32_t* target = reinterpret_cast<int32_t*>((Edit(m_State.intBoolConstants).*member).data()) + start * width;
    std::memcpy(target, data, bytes);
    Changed();
    return S_OK;
}

template <class Array>
Result Device::GetIntConstants(Array Detail::IntBoolConstantBlock::*member, uint32_t width, uint32_t start,
                               int32_t* data, uint32_t count) {
    if (data == nullptr || uint64_t{start} + count > kConstantsIB) return ERR_INVALIDCALL;
    const int32_t* current = reinterpret_cast<const int32_t*>(((*m_State.intBoolConstants).*member).data()) + start * width;
    std::memcpy(data, current, sizeof(int32_t) * width * count);
    return S_OK;
}

Result Device::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return SetIntConstants("SetVertexShaderConstantI", &Detail::IntBoolConstantBlock::vsI, 4, start, data, count);
}
Result Device::GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t count) {
    return GetIntConstants(&Detail::IntBoolConstantBlock::vsI, 4, start, data, count);
}
Result Device::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return SetIntConstants("SetPixelShaderConstantI", &Detail::IntBoolConstantBlock::psI, 4, start, data, count);
}
Result Device::GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t count) {
    return GetIntConstants(&Detail::IntBoolConstantBlock::psI, 4, start, data, count);
}
// Booleans arrive as one int each and are stored as given, so 1 and 2 count as different values
// although both mean true.
Result Device::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    return SetIntConstants("SetVertexShaderConstantB", &Detail::IntBoolConstantBlock::vsB, 1, start, data, count);
}
Result Device::GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) {
    return GetIntConstants(&Detail::IntBoolConstantBlock::vsB, 1, start, data, count);
}
Result Device::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    return SetIntConstants("SetPixelShaderConstantB", &Detail::IntBoolConstantBlock::psB, 1, start, data, count);
}
Result Device::GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) {
    return GetIntConstants(&Detail::IntBoolConstantBlock::psB, 1, start, data, count);
}

// ---------------------------------------------------------------- geometry
Result Device::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool, IVertexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = nullptr;
    // The comparison relies on the order of the pool values and refuses those after system memory.
    // A buffer with a vertex format must hold at least one vertex: if a vertex takes 32 bytes, a
    // size of 31 is refused.
    if (bytes == 0 || pool > POOL_SYSTEMMEM || (fvf != 0 && bytes < FvfVertexSize(fvf))) return ERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) {
        Violate("create.usage", "a dynamic vertex buffer in the managed pool");
        return ERR_INVALIDCALL;
    }
    // The injected failure sits after the checks, so it affects calls that would otherwise
    // succeed, and invalid ones keep their own error.
    if (FailPoints::Hit("gfx.CreateVertexBuffer")) return ERR_OUTOFVIDEOMEMORY;
    auto* created = new RecordingVertexBuffer(this, bytes, usage, fvf, pool);
    TraceCall("CreateVertexBuffer", std::to_string(bytes) + "," + DeviceHex(usage) + "," + DeviceHex(fvf) + "," +
                                        PoolName(pool) + "=" + created->Name());
    *buffer = created;
    return S_OK;
}

Result Device::CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool, IIndexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = nullptr;
    if (bytes == 0 || pool > POOL_SYSTEMMEM || (format != FMT_INDEX16 && format != FMT_INDEX32)) {
        return ERR_INVALIDCALL;
    }
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) {
        Violate("create.usage", "a dynamic index buffer in the managed pool");
        return ERR_INVALIDCALL;
    }
    if (FailPoints::Hit("gfx.CreateIndexBuffer")) return ERR_OUTOFVIDEOMEMORY;
    auto* created = new RecordingIndexBuffer(this, bytes, usage, format, pool);
    TraceCall("CreateIndexBuffer", std::to_string(bytes) + "," + DeviceHex(usage) + "," + FormatName(format) + "," +
                                       PoolName(pool) + "=" + created->Name());
    *buffer = created;
    return S_OK;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) {
    if (declaration == nullptr || elements == nullptr) return ERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<VertexElement> list;
    size_t fault = 0;
    // The reader copies the elements into the list and, on a fault, gives the index of the element
    // concerned, which the message below uses. An unsupported type is reported as a violation,
    // while other faults just fail the call.
    switch (ReadDeclaration(elements, m_Caps.MaxStreams, m_Caps.DeclTypes, list, &fault)) {
        case DeclarationFault::None: break;
        case DeclarationFault::TypeNotSupported:
            Violate("declaration.type", "declaration type " + std::to_string(list[fault].Type) +
                                            " is not among the device's declaration types " +
                                            DeviceHex(m_Caps.DeclTypes));
            return ERR_INVALIDCALL;
        default: return ERR_INVALIDCALL;
    }
    if (FailPoints::Hit("gfx.CreateVertexDeclaration")) return E_OUTOFMEMORY;
    auto* created = new RecordingDeclaration(this, std::move(list));
    TraceCall("CreateVertexDeclaration", std::to_string(list.size()) + "=" + created->Name());
    *declaration = created;
    return S_OK;
}

Result Device::SetVertexDeclaration(IVertexDeclaration* declaration) {
    auto* recorded = dynamic_cast<RecordingDeclaration*>(Own(declaration));
    if (m_Trace.Enabled()) TraceCall("SetVertexDeclaration", DeviceRefName(recorded));
    if (declaration != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    // Null is not enough for the early return: a layout may still be set through SetFVF, and then
    // the call has to go on and remove it.
    if (m_Live->declaration == recorded && (recorded != nullptr || m_State.bindings->fvf == 0)) return S_OK;
    m_Live->declaration = recorded;
    Detail::BindingBlock& b = Edit(m_State.bindings);
    b.declaration = recorded != nullptr ? ObjectRef{declaration, recorded->Serial()} : ObjectRef{};
    // The element list is shared with the declaration, so a recorded draw keeps its layout even
    // after the declaration has died.
    b.declarationElements = recorded != nullptr ? recorded->Elements() : nullptr;
    // A declaration and a vertex format code replace each other. SetFVF does the reverse and
    // removes the declaration.
    b.fvf = 0;
    Changed();
    return S_OK;
}

Result Device::GetVertexDeclaration(IVertexDeclaration** declaration) {
    if (declaration == nullptr) return ERR_INVALIDCALL;
    *declaration = DeviceHandOut<IVertexDeclaration>(m_Live->declaration);
    return S_OK;
}

Result Device::SetFVF(uint32_t fvf) {
    if (m_Trace.Enabled()) TraceCall("SetFVF", DeviceHex(fvf));
    if (m_State.bindings->fvf == fvf && m_Live->declaration == nullptr) return S_OK;
    m_Live->declaration = nullptr;
    Detail::BindingBlock& b = Edit(m_State.bindings);
    b.declaration = ObjectRef{};
    b.fvf = fvf;
    // The code is expanded into the same kind of element list that a declaration has, so the draw
    // checks deal with one form of layout. A code of 0 leaves no layout at all.
    b.declarationElements =
        fvf != 0 ? std::make_shared<const std::vector<VertexElement>>(DeclarationFromFvf(fvf)) : nullptr;
    Changed();
    return S_OK;
}

Result Device::GetFVF(uint32_t* fvf) {
    if (fvf == nullptr) return ERR_INVALIDCALL;
    *fvf = m_State.bindings->fvf;
    return S_OK;
}

Result Device::SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    auto* recorded = dynamic_cast<RecordingVertexBuffer*>(Own(buffer));
    if (m_Trace.Enabled()) {
        TraceCall("SetStreamSource", std::to_string(stream) + "," + DeviceRefName(recorded) + "," +
                                         std::to_string(offset) + "," + std::to_string(stride));
    }
    if (!StateCheck(stream < m_Caps.MaxStreams && stream < kStreamCount, "stream", stream)) return ERR_INVALIDCALL;
    if (buffer != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    const StreamBinding& now = m_State.bindings->streams[stream];
    const ObjectRef ref = recorded != nullptr ? ObjectRef{buffer, recorded->Serial()} : ObjectRef{};
    // The same buffer with a new offset or stride is a change too, so all parts of the binding
    // have to match before the call can be skipped.
    if (m_Live->streams[stream] == recorded && now.buffer == ref && now.offset == offset && now.stride == stride) {
        return S_OK;
    }
    m_Live->streams[stream] = recorded;
    // The reference now must not be read from here on, because Edit may have moved the device to
    // another block.
    StreamBinding& binding = Edit(m_State.bindings).streams[stream];
    binding.buffer = ref;
    binding.offset = offset;
    binding.stride = stride;
    Changed();
    return S_OK;
}

Result Device::GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) {
    if (buffer == nullptr || stream >= kStreamCount) return ERR_INVALIDCALL;
    *buffer = DeviceHandOut<IVertexBuffer>(m_Live->streams[stream]);
    if (offset != nullptr) *offset = m_State.bindings->streams[stream].offset;
    if (stride != nullptr) *stride = m_State.bindings->streams[stream].stride;
    return S_OK;
}

Result Device::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
    if (m_Trace.Enabled()) TraceCall("SetStreamSourceFreq", std::to_string(stream) + "," + DeviceHex(setting));
    if (!StateCheck(stream < m_Caps.MaxStreams && stream < kStreamCount, "stream", stream)) return ERR_INVALIDCALL;
    // The lower 30 bits hold a count or divisor and the upper two hold flags. A count of 0 is
    // refused, and so is per-instance data on stream 0, the stream that InstanceCount reads the
    // number of instances from.
    if ((setting & 0x3FFFFFFFu) == 0 || (stream == 0 && (setting & STREAMSOURCE_INSTANCEDATA) != 0)) {
        return ERR_INVALIDCALL;
    }
    if (m_State.bindings->streams[stream].frequency == setting) return S_OK;
    Edit(m_State.bindings).streams[stream].frequency = setting;
    Changed();
    return S_OK;
}

Result Device::GetStreamSourceFreq(uint32_t stream, uint32_t* setting) {
    if (setting == nullptr || stream >= kStreamCount) return ERR_INVALIDCALL;
    *setting = m_State.bindings->streams[stream].frequency;
    return S_OK;
}

Result Device::SetIndices(IIndexBuffer* buffer) {
    auto* recorded = dynamic_cast<RecordingIndexBuffer*>(Own(buffer));
    if (m_Trace.Enabled()) TraceCall("SetIndices", DeviceRefName(recorded));
    if (buffer != nullptr && recorded == nullptr) return ERR_INVALIDCALL;
    if (m_Live->indices == recorded) return S_OK;
    m_Live->indices = recorded;
    Edit(m_State.bindings).indices = recorded != nullptr ? ObjectRef{buffer, recorded->Serial()} : ObjectRef{};
    Changed();
    return S_OK;
}

Result Device::GetIndices(IIndexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = DeviceHandOut<IIndexBuffer>(m_Live->indices);
    return S_OK;
}

// ------------------------------------------------------------------ draws
bool Device::CheckDrawCommon(const char* op, uint32_t type, uint32_t primitiveCount) {
    bool ok = true;
    if (!m_InScene) {
        Violate("draw.outside-scene", std::string(op) + " outside BeginScene/EndScene");
        ok = false;
    }
    // A vertex count of 0 is the sign of an unknown type. A draw of no primitives would look the
    // same, so a count of 1 is used for the test.
    if (PrimitiveVertexCount(type, primitiveCount == 0 ? 1 : primitiveCount) == 0) {
        Violate("draw.primitive-type", std::string(op) + ": unknown primitive type " + std::to_string(type));
        ok = false;
    }
    const auto& elements = m_State.bindings->declarationElements;
    if (!elements || elements->empty()) {
        Violate("draw.no-vertex-format", std::string(op) + " without a vertex declaration or FVF");
        ok = false;
    }
    return ok;
}

uint32_t Device::InstanceCount() const {
    const uint32_t f = m_State.bindings->streams[0].frequency;
    // Without the indexed flag on stream 0 the draw is a single instance. With the flag and a
    // count of 100 in the lower bits the answer is 100.
    if ((f & STREAMSOURCE_INDEXEDDATA) == 0) return 1;
    const uint32_t n = f & 0x3FFFFFFFu;
    return n == 0 ? 1 : n;
}

// Works out, for the streams the layout reads, the last byte the draw would touch and compares it
// with the size of the buffer. Streams that are bound but not used by the layout are ignored.
bool Device::CheckStreams(const char* op, uint64_t firstVertex, uint64_t vertexCount, uint32_t instances) {
    const std::vector<VertexElement>& elements = *m_State.bindings->declarationElements;
    bool ok = true;
    for (uint32_t s = 0; s < kStreamCount; ++s) {
        const uint32_t extent = DeclarationStreamExtent(elements, s);
        if (extent == 0) continue;
        RecordingVertexBuffer* buffer = m_Live->streams[s];
        const StreamBinding& binding = m_State.bindings->streams[s];
        if (buffer == nullptr) {
            Violate("draw.stream-unbound", std::string(op) + ": stream " + std::to_string(s) +
                                               " is used by the vertex layout but has no buffer");
            ok = false;
            // Nothing more can be tested without a buffer, but the loop goes on, so faults in
            // other streams are reported too.
            continue;
        }
        if (buffer->IsLocked()) {
            Violate("draw.locked-buffer", std::string(op) + ": " + buffer->Name() + " is locked");
            ok = false;
        }
        uint64_t first = firstVertex, count = vertexCount;
        if ((binding.frequency & STREAMSOURCE_INSTANCEDATA) != 0) {
            const uint32_t divisor = std::max<uint32_t>(binding.frequency & 0x3FFFFFFFu, 1);
            first = 0;
            // Per-instance streams advance once per divisor instances, rounded up: 10 instances
            // with a divisor of 4 read (10 + 3) / 4 = 3 elements, starting from the first.
            count = (uint64_t{instances} + divisor - 1) / divisor;
        }
        // A draw without vertices reads nothing, and count - 1 below would wrap around to a huge
        // number.
        if (count == 0) continue;
        // The last vertex needs just the bytes the layout reads and not a full stride. Four
        // vertices with stride 32 and extent 24 end at 3 * 32 + 24 = 120, so a buffer of 120 bytes
        // is large enough.
        const uint64_t end = uint64_t{binding.offset} + (first + count - 1) * binding.stride + extent;
        if (end > buffer->Size()) {
            Violate("draw.stream-overrun", std::string(op) + ": stream " + std::to_string(s) + " reads up to byte " +
                                               std::to_string(end) + " of " + buffer->Name() + ", which holds " +
                                               std::to_string(buffer->Size()));
            ok = false;
        }
    }
    return ok;
}

// Checks the index buffer and the values in it. The promised range, minIndex and numVertices, is
// compared with the raw indices, before the base vertex is added; CheckStreams later relies on
// that range for the vertex buffers.
bool Device::CheckIndices(const char* op, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                          uint32_t startIndex, uint64_t indexCount) {
    RecordingIndexBuffer* buffer = m_Live->indices;
    if (buffer == nullptr) {
        Violate("draw.indices-unbound", std::string(op) + " without an index buffer");
        return false;
    }
    bool ok = true;
    if (buffer->IsLocked()) {
        Violate("draw.locked-buffer", std::string(op) + ": " + buffer->Name() + " is locked");
        ok = false;
    }
    // The sum is made in signed 64 bits, so a negative base vertex is seen as such and does not
    // turn into a large unsigned number.
    if (int64_t{baseVertex} + minIndex < 0) {
        Violate("draw.index-range", std::string(op) + ": base vertex " + std::to_string(baseVertex) +
                                        " puts the first vertex below 0");
        ok = false;
    }
    const uint32_t indexBytes = buffer->IndexFormat() == FMT_INDEX32 ? 4 : 2;
    // Starting at index 6 with 36 indices of 2 bytes, the draw reads up to byte 84.
    const uint64_t end = (uint64_t{startIndex} + indexCount) * indexBytes;
    if (end > buffer->Size()) {
        Violate("draw.index-overrun", std::string(op) + " reads indices up to byte " + std::to_string(end) + " of " +
                                          buffer->Name() + ", which holds " + std::to_string(buffer->Size()));
        // This fault ends the check at once, because the loop below would read past the end of the
        // buffer.
        return false;
    }
    const std::vector<uint8_t>& bytes = buffer->Bytes();
    for (uint64_t i = startIndex; i < startIndex + indexCount; ++i) {
        uint32_t index = 0;
        // The variable starts at 0 since a 16-bit index fills just two of its four bytes.
        std::memcpy(&index, bytes.data() + i * indexBytes, indexBytes);
        // The range leaves out its end: with minIndex 4 and 8 vertices, indices 4 to 11 pass. The
        // first index outside is reported and the search ends, so that one bad buffer does not
        // flood the list.
        if (index < minIndex || uint64_t{index} >= uint64_t{minIndex} + numVertices) {
            Violate("draw.index-range", std::string(op) + ": index " + std::to_string(index) + " at position " +
                                            std::to_string(i) + " of " + buffer->Name() + " is outside [" +
                                            std::to_string(minIndex) + ", " +
                                            std::to_string(uint64_t{minIndex} + numVertices) + ")");
            return false;
        }
    }
    return ok;
}

// Makes a snapshot when something has changed since the last one and otherwise returns that one
// again. It copies pointers to the blocks and not their contents, and from then on Edit sees them
// as shared.
std::shared_ptr<const StateSnapshot> Device::Snapshot() {
    if (m_StateChanged || !m_LastSnapshot) {
        auto snapshot = std::make_shared<StateSnapshot>();
        snapshot->m_Blocks = m_State;
        m_LastSnapshot = std::move(snapshot);
        m_StateChanged = false;
    }
    return m_LastSnapshot;
}

void Device::RecordDraw(DrawRecord record) {
    // The number is used up before the decision whether to keep the draw, so m_DrawCount also
    // includes draws that leave no record.
    record.number = m_DrawCount++;
    // The draw functions trace their call before they get here, so with tracing on, the latest
    // entry is the draw itself. The test for 0 keeps the subtraction from wrapping when nothing
    // was traced.
    record.traceIndex = m_Trace.TotalCount() == 0 ? 0 : m_Trace.TotalCount() - 1;
    if (m_LostState != LostState::Operational || m_History == History::Off) return;
    record.state = Snapshot();
    // The oldest record makes room before the new one is added, so the ring does not grow beyond
    // its capacity.
    if (m_History == History::Ring && m_Draws.size() >= m_HistoryCapacity) m_Draws.pop_front();
    m_Draws.push_back(std::move(record));
}

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    if (m_Trace.Enabled()) {
        TraceCall("DrawPrimitive", PrimitiveTypeName(type) + "," + std::to_string(startVertex) + "," +
                                       std::to_string(primitiveCount));
    }
    // This check has to come first, since the next one reads the element list that it has shown to
    // exist.
    if (!CheckDrawCommon("DrawPrimitive", type, primitiveCount)) return ERR_INVALIDCALL;
    if (!CheckStreams("DrawPrimitive", startVertex, PrimitiveVertexCount(type, primitiveCount), 1)) {
        return ERR_INVALIDCALL;
    }
    DrawRecord r{};
    r.kind = DrawKind::Primitive;
    r.primitiveType = type;
    r.primitiveCount = primitiveCount;
    r.startVertex = startVertex;
    r.instances = 1;
    RecordDraw(std::move(r));
    return S_OK;
}

Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t primitiveCount) {
    if (m_Trace.Enabled()) {
        TraceCall("DrawIndexedPrimitive", PrimitiveTypeName(type) + "," + std::to_string(baseVertex) + "," +
                                              std::to_string(minIndex) + "," + std::to_string(numVertices) + "," +
                                              std::to_string(startIndex) + "," + std::to_string(primitiveCount));
    }
    const char* op = "DrawIndexedPrimitive";
    if (!CheckDrawCommon(op, type, primitiveCount)) return ERR_INVALIDCALL;
    const uint32_t instances = InstanceCount();
    const bool indicesOk =
        CheckIndices(op, baseVertex, minIndex, numVertices, startIndex, PrimitiveVertexCount(type, primitiveCount));
    // A negative start would become a huge number in the cast below, so it is raised to 0. The
    // draw is refused in that case anyway, since CheckIndices has reported it.
    const int64_t first = std::max<int64_t>(int64_t{baseVertex} + minIndex, 0);
    // The vertex range comes from minIndex and numVertices, not from the number of primitives,
    // because the vertices are reached through indices that were checked against that range.
    if (!indicesOk || !CheckStreams(op, static_cast<uint64_t>(first), numVertices, instances)) return ERR_INVALIDCALL;
    DrawRecord r{};
    r.kind = DrawKind::IndexedPrimitive;
    r.primitiveType = type;
    r.primitiveCount = primitiveCount;
    r.baseVertex = baseVertex;
    r.minIndex = minIndex;
    r.numVertices = numVertices;
    r.startIndex = startIndex;
    r.instances = instances;
    RecordDraw(std::move(r));
    return S_OK;
}

Result Device::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    if (m_Trace.Enabled()) {
        TraceCall("DrawPrimitiveUP", PrimitiveTypeName(type) + "," + std::to_string(primitiveCount) + "," +
                                         std::to_string(stride));
    }
    if (vertices == nullptr || stride == 0) return ERR_INVALIDCALL;
    if (!CheckDrawCommon("DrawPrimitiveUP", type, primitiveCount)) return ERR_INVALIDCALL;
    // Two separate triangles have 6 vertices, so a stride of 20 makes 120 bytes to copy.
    const uint64_t bytes = PrimitiveVertexCount(type, primitiveCount) * stride;
    DrawRecord r{};
    r.kind = DrawKind::PrimitiveUP;
    r.primitiveType = type;
    r.primitiveCount = primitiveCount;
    r.instances = 1;
    r.userStride = stride;
    const uint8_t* v = static_cast<const uint8_t*>(vertices);
    // The caller's memory is theirs again after the call, so the record needs its own copy.
    r.userVertices = std::make_shared<const std::vector<uint8_t>>(v, v + bytes);
    // The draw is recorded before stream 0 is unbound, so its snapshot shows the state that was
    // valid for it. The unbinding goes through the normal setter and shows up in the trace.
    RecordDraw(std::move(r));
    // The user data is gone after the call: stream 0 is unbound.
    SetStreamSource(0, nullptr, 0, 0);
    return S_OK;
}

Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                      const void* indices, Format indexFormat, const void* vertices,
                                      uint32_t stride) {
    if (m_Trace.Enabled()) {
        TraceCall("DrawIndexedPrimitiveUP", PrimitiveTypeName(type) + "," + std::to_string(minIndex) + "," +
                                                std::to_string(numVertices) + "," + std::to_string(primitiveCount) +
                                                "," + FormatName(indexFormat) + "," + std::to_string(stride));
    }
    if (indices == nullptr || vertices == nullptr || stride == 0 ||
        (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32)) {
        return ERR_INVALIDCALL;
    }
    const char* op = "DrawIndexedPrimitiveUP";
    if (!CheckDrawCommon(op, type, primitiveCount)) return ERR_INVALIDCALL;
    const uint64_t indexCount = PrimitiveVertexCount(type, primitiveCount);
    const uint32_t indexBytes = indexFormat == FMT_INDEX32 ? 4 : 2;
    const uint8_t* ip = static_cast<const uint8_t*>(indices);
    auto indexCopy = std::make_shared<const std::vector<uint8_t>>(ip, ip + indexCount * indexBytes);
    for (uint64_t i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        std::memcpy(&index, indexCopy->data() + i * indexBytes, indexBytes);
        // The same half-open range as in CheckIndices, tested here on the copied user indices. The
        // vertex copy below is sized by this range, so an index beyond it would have no vertex in
        // the record.
        if (index < minIndex || uint64_t{index} >= uint64_t{minIndex} + numVertices) {
            Violate("draw.index-range", std::string(op) + ": index " + std::to_string(index) + " at position " +
                                            std::to_string(i) + " is outside [" + std::to_string(minIndex) + ", " +
                                            std::to_string(uint64_t{minIndex} + numVertices) + ")");
            return ERR_INVALIDCALL;
        }
    }
    const uint8_t* v = static_cast<const uint8_t*>(vertices);
    DrawRecord r{};
    r.kind = DrawKind::IndexedPrimitiveUP;
    r.primitiveType = type;
    r.primitiveCount = primitiveCount;
    r.minIndex = minIndex;
    r.numVertices = numVertices;
    r.instances = 1;
    r.userStride = stride;
    r.userIndices = std::move(indexCopy);
    r.userVertices =
        std::make_shared<const std::vector<uint8_t>>(v, v + (uint64_t{minIndex} + numVertices) * stride);
    RecordDraw(std::move(r));
    // Both the stream and the index buffer are unbound after the draw, so a later indexed draw has
    // to bind its own again.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return S_OK;
}

// ------------------------------------------------- textures, surfaces, queries
Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, ITexture** texture) {
    if (texture == nullptr) return ERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = GetFormatInfo(format);
    if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight ||
        info == nullptr || info->kind == FormatKind::Index || format == FMT_INST || format == FMT_P8 ||
        !ProfileSupportsFormat(m_Profile, format) || pool > POOL_SCRATCH) {
        return ERR_INVALIDCALL;
    }
    const uint32_t full = FullMipCount(width, height);
    if (levels > full) return ERR_INVALIDCALL;
    // Zero levels asks for the full chain down to 1 by 1; asking for more than that was refused
    // above.
    if (levels == 0) levels = full;
    const bool depthFormat = info->kind == FormatKind::Depth;
    const bool target = (usage & USAGE_RENDERTARGET) != 0, depth = (usage & USAGE_DEPTHSTENCIL) != 0;
    // The tests below do not exclude each other, and a later one overwrites an earlier message, so
    // a call with several faults is reported once with the last reason found.
    std::string refused;
    if ((target || depth) && pool != POOL_DEFAULT) refused = "render-target and depth textures live in the default pool";
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) refused = "a dynamic texture in the managed pool";
    // The comparison covers both directions: a depth format without the usage flag, and the flag
    // on a format that is not for depth.
    if (depth != depthFormat) refused = "depth formats need USAGE_DEPTHSTENCIL and only they may have it";
    if (target && (info->kind == FormatKind::Compressed || depthFormat)) refused = "this format cannot be a render target";
    if (format == FMT_NULL && !target) refused = "the NULL format is for render targets only";
    if (!refused.empty()) {
        Violate("create.usage", "CreateTexture(" + FormatName(format) + "): " + refused);
        return ERR_INVALIDCALL;
    }
    if (FailPoints::Hit("gfx.CreateTexture")) return ERR_OUTOFVIDEOMEMORY;
    uint64_t bytes = 0;
    // The cost is the sum over all levels: a 4 by 4 texture with 4 bytes per pixel and three
    // levels takes 64 + 16 + 4 = 84 bytes.
    for (uint32_t i = 0; i < levels; ++i) bytes += LevelBytes(format, LevelSize(width, i), LevelSize(height, i));
    // Textures in the default pool alone are held against the profile's texture memory, the same
    // figure GetAvailableTextureMem starts from. Running out is a normal answer for a caller to
    // handle, so no violation is reported.
    if (pool == POOL_DEFAULT &&
        static_cast<uint64_t>(std::max<int64_t>(m_DefaultPoolBytes, 0)) + bytes >
            m_Profile.GetNumber(ProfileKey::TextureMemory, 0)) {
        return ERR_OUTOFVIDEOMEMORY;
    }
    auto* created = new RecordingTexture(this, width, height, levels, usage, format, pool);
    TraceCall("CreateTexture", std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(levels) +
                                   "," + DeviceHex(usage) + "," + FormatName(format) + "," + PoolName(pool) + "=" +
                                   created->Name());
    *texture = created;
    return S_OK;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                         uint32_t multiSampleQuality, ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight ||
        !IsDepthFormat(format) || !ProfileSupportsFormat(m_Profile, format)) {
        return ERR_INVALIDCALL;
    }
    // The sample type is judged by the same rule callers can query, which also adds that query's
    // line to the trace. A quality above 0 is refused even where the query reports more levels.
    if (CheckDeviceMultiSampleType(format, true, multiSample, nullptr) != S_OK || multiSampleQuality > 0) {
        return ERR_INVALIDCALL;
    }
    if (FailPoints::Hit("gfx.CreateDepthStencilSurface")) return ERR_OUTOFVIDEOMEMORY;
    // The final false marks the surface as the caller's own, so it holds up a Reset as long as it
    // lives, without the exception made for the implicit ones.
    auto* created = new RecordingSurface(this, width, height, format, USAGE_DEPTHSTENCIL, POOL_DEFAULT, multiSample,
                                         false);
    TraceCall("CreateDepthStencilSurface", std::to_string(width) + "," + std::to_string(height) + "," +
                                               FormatName(format) + "=" + created->Name());
    *surface = created;
    return S_OK;
}

Result Device::CreateQuery(uint32_t type, IQuery** query) {
    TraceCall("CreateQuery", std::to_string(type));
    if (!ProfileSupportsQuery(m_Profile, type)) return ERR_NOTAVAILABLE;
    // Passing null asks whether the query type is supported without creating anything, which is
    // why support is tested first.
    if (query == nullptr) return S_OK;
    *query = nullptr;
    if (FailPoints::Hit("gfx.CreateQuery")) return E_OUTOFMEMORY;
    *query = new RecordingQuery(this, type);
    return S_OK;
}

}  // namespace Platform::Gfx::Recording
