// The GL device: creation and the context, capabilities, scene, clears,
// targets, read-back and Reset.

#include "Platform/Gfx/Backends/GL/GLDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Log.h"
#include "Platform/Common/Violations.h"
#include "Platform/Gfx/Backends/GL/EglContext.h"
#include "Platform/Gfx/Backends/GL/GLDeviceInternal.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx::GL {
namespace {

// Used for a back buffer dimension that is zero in the present parameters when the context reports
// zero for it as well, as a headless one does.
constexpr uint32_t kGdDefaultWidth = 640;
constexpr uint32_t kGdDefaultHeight = 480;

// Kept per thread, so a creation on one thread cannot replace the reason another is about to read.
thread_local std::string t_LastCreateError;
// The provider this thread last made current through a device. It is compared as an address and
// not dereferenced, so it may outlive the provider.
thread_local const void* t_CurrentContext = nullptr;

// Detach passes the reference on to the caller. On failure the output is left untouched and the
// reason is in LastCreateError.
Result GdCreate(const DeviceParams& params, IDevice** device) {
    ComPtr<Device> created = Device::Create(params);
    if (!created) return ERR_NOTAVAILABLE;
    *device = created.Detach();
    return S_OK;
}

// The initialiser runs before main and enters the GL backend in the table of device makers; the
// variable exists only to make that happen.
[[maybe_unused]] const bool g_GlBackendRegistered = [] {
    RegisterDeviceBackend(BackendKind::GL, &GdCreate);
    return true;
}();

// glGetString returns null on an error, and building a std::string from null is undefined, so null
// becomes an empty text.
std::string GdText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

}  // namespace

// Versions are major times ten plus minor, so 33 is 3.3. A context of version 30 without a core
// profile but with clip control gives "OpenGL 3.3 (the context offers 3.0), a core profile
// context". An empty result means that the context will do.
std::string MissingRequirements(const ContextFacts& facts) {
    std::string missing;
    const auto add = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
    if (facts.version < 33) {
        add("OpenGL 3.3 (the context offers " + std::to_string(facts.version / 10) + "." +
            std::to_string(facts.version % 10) + ")");
    }
    if (!facts.core) add("a core profile context");
    if (!facts.clipControl) add("clip control (OpenGL 4.5 or GL_ARB_clip_control)");
    return missing;
}

const std::string& LastCreateError() { return t_LastCreateError; }

// Learns the context's limits by making a throwaway device and copying its finished profile. On
// failure the output is not written, and LastCreateError holds the reason.
bool ContextProfile(const Platform::Profile* base, Platform::Profile* out) {
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.profile = base;
    // A size other than zero keeps Initialise from choosing the larger default, so the temporary
    // back buffer stays one pixel.
    params.present.BackBufferWidth = params.present.BackBufferHeight = 1;
    params.present.EnableAutoDepthStencil = false;
    ComPtr<Device> device = Device::Create(params);
    if (!device) return false;
    *out = device->GetProfile();
    return true;
}

// ------------------------------------------------------------ construction
ComPtr<Device> Device::Create(const DeviceParams& params) {
    t_LastCreateError.clear();
    std::unique_ptr<IGLContextProvider> owned;
    // A context passed directly wins over the shared one. Only when both are null does the device
    // make a headless context of its own.
    IGLContextProvider* context = params.context != nullptr ? params.context : params.sharedContext.get();
    if (context == nullptr) {
        std::string error;
        std::unique_ptr<EglContext> egl = EglContext::Create(&error);
        if (!egl) {
            t_LastCreateError = "OpenGL device: " + error;
            Platform::Log(LOG_ERROR, "%s", t_LastCreateError.c_str());
            return nullptr;
        }
        owned = std::move(egl);
        // The plain pointer stays valid after `owned` is moved into the device, because the move
        // hands over ownership without moving the object.
        context = owned.get();
    }
    ComPtr<Device> device = ComPtr<Device>::Adopt(new Device(params, std::move(owned), context));
    std::string error;
    // On failure the ComPtr lets the device go, so the destructor has to cope with an Initialise
    // that stopped at any step.
    if (!device->Initialise(&error)) {
        t_LastCreateError = "OpenGL device: " + error;
        Platform::Log(LOG_ERROR, "%s", t_LastCreateError.c_str());
        return nullptr;
    }
    return device;
}

// Gives null for a null pointer and for a device of another backend.
Device* Device::From(IDevice* device) { return dynamic_cast<Device*>(device); }

// Only copies parameters and fills tables. No GL call may be made here, since the context becomes
// current only in Initialise.
Device::Device(const DeviceParams& params, std::unique_ptr<IGLContextProvider> owned, IGLContextProvider* context)
    : m_OwnedContext(std::move(owned)),
      m_SharedContext(params.sharedContext),
      m_Context(context),
      m_Profile(params.profile != nullptr ? *params.profile : *MakeProfile("default")),
      m_Present(params.present) {
    if (m_Present.DeviceWindow == nullptr) m_Present.DeviceWindow = params.window;
    for (uint32_t i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 8 bits evenly over 16: 0 stays 0, 128 becomes 32896 and 255
        // becomes 65535, which makes the starting ramp the identity.
        const uint16_t v = static_cast<uint16_t>(i * 257);
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = v;
    }
    // Tells Initialise whether lower limits in the profile are the caller's wish or merely
    // defaults to be replaced.
    m_ProfileGiven = params.profile != nullptr;
}

// The order matters: the context must be current before any query, the requirements must hold
// before newer GL functions are called, and the capabilities must exist before ResetState takes
// its defaults from them. On failure `error` holds the reason.
bool Device::Initialise(std::string* error) {
    if (!m_Context->MakeCurrent()) {
        *error = "the GL context cannot be made current";
        return false;
    }
    t_CurrentContext = m_Context;
    ContextFacts facts;
    facts.version = epoxy_gl_version();
    GLint profileMask = 0;
    // The profile mask can be queried from 3.2 on. An older context would raise a GL error, so its
    // mask stays 0 and it counts as not core.
    if (facts.version >= 32) glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
    facts.core = (profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    // Clip control became part of core OpenGL in 4.5; before that the extension has to be there.
    facts.clipControl = facts.version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    // The fail points change the facts after they were read, so the refusal goes through the same
    // check and message as on a lesser driver.
    if (FailPoints::Hit("gfx.gl.version")) facts.version = 30;
    if (FailPoints::Hit("gfx.gl.clipcontrol")) facts.clipControl = false;
    const std::string missing = MissingRequirements(facts);
    if (!missing.empty()) {
        *error = "needs OpenGL 3.3 core with clip control; missing: " + missing + " (renderer: " +
                 GdText(GL_RENDERER) + ", version " + GdText(GL_VERSION) + ")";
        return false;
    }

    // The profile: the context's figures over the defaults (or the profile
    // handed in, whose limits stand when they are lower).
    const std::string renderer = GdText(GL_RENDERER);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const uint64_t texture = static_cast<uint64_t>(std::max(maxTexture, 1));
    // With a GL limit of 16384, a given profile's 4096 stays 4096 and its 32768 comes down to
    // 16384. A given profile without the key, or no given profile, takes 16384.
    const auto limited = [&](std::string_view key, uint64_t glValue) {
        m_Profile.SetNumber(key, m_ProfileGiven ? std::min(m_Profile.GetNumber(key, glValue), glValue) : glValue);
    };
    limited(ProfileKey::MaxTextureWidth, texture);
    limited(ProfileKey::MaxTextureHeight, texture);
    // Querying the limit raises a GL error where anisotropic filtering is unknown, hence the check
    // for 4.6 or either extension. Otherwise the profile reports 1, which means no anisotropy.
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat maxAnisotropy = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy);
        m_MaxAnisotropy = std::max(maxAnisotropy, 1.0f);
        // The lower of the profile's figure and the driver's wins. A profile without the key
        // counts as 16, so a driver limit of 8 gives 8.
        m_Profile.SetNumber(ProfileKey::MaxAnisotropy,
                            std::min<uint64_t>(m_Profile.GetNumber(ProfileKey::MaxAnisotropy, 16),
                                               static_cast<uint64_t>(m_MaxAnisotropy)));
    } else {
        m_Profile.SetNumber(ProfileKey::MaxAnisotropy, 1);
    }
    if (!m_ProfileGiven || !m_Profile.Has(ProfileKey::AdapterDescription) ||
        m_Profile.GetText(ProfileKey::AdapterDescription) == "Kelmarsh recording adapter") {
        m_Profile.SetText(ProfileKey::AdapterDescription, renderer);
    }
    m_Profile.SetText(ProfileKey::AdapterDriver, "OpenGL " + GdText(GL_VERSION));
    if (!m_Profile.Has("kit.SubSystems")) m_Profile.SetText("kit.SubSystems", renderer);
    m_Profile.SetNumber(ProfileKey::MaxMultiSample, 0);  // targets are single-sampled
    // Without S3TC the driver cannot take DXT blocks, so decoding is forced on. A profile may also
    // ask for it when the driver could take them.
    if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) m_Profile.SetFlag(kDecodeDxtKey, true);
    m_DecodeDxt = m_Profile.GetFlag(kDecodeDxtKey, false);
    // Both are derived from the profile, so every change to it has to come before this.
    m_Caps = CapsFromProfile(m_Profile);
    m_Adapter = AdapterFromProfile(m_Profile);

    // Conventions: upper-left origin and depth 0 .. 1 for every framebuffer;
    // flat shading takes the first vertex, as Direct3D does.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, kGdSpriteOrigin);
    // Pixel rows are packed without padding. At GL's default alignment of 4, reading a stencil
    // surface 5 pixels wide would write 8 bytes a row, past the end of the buffer ReadSurface
    // sizes at 5 bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGenBuffers(2, m_RegisterBuffers);
    // One buffer for each shader stage, sized for its whole float register array. The contents
    // start undefined, and ResetState below marks all registers as needing an upload.
    glBindBuffer(GL_UNIFORM_BUFFER, m_RegisterBuffers[0]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(m_VsConstants), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, m_RegisterBuffers[1]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(m_PsConstants), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, kGdVertexRegisterBinding, m_RegisterBuffers[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, kGdPixelRegisterBinding, m_RegisterBuffers[1]);
    glGenBuffers(2, m_Ring);

    // Each dimension is settled alone: the caller's value if it is not zero, then the context's,
    // then the default.
    if (m_Present.BackBufferWidth == 0 || m_Present.BackBufferHeight == 0) {
        uint32_t w = 0, h = 0;
        m_Context->Size(&w, &h);
        if (m_Present.BackBufferWidth == 0) m_Present.BackBufferWidth = w != 0 ? w : kGdDefaultWidth;
        if (m_Present.BackBufferHeight == 0) m_Present.BackBufferHeight = h != 0 ? h : kGdDefaultHeight;
    }
    if (!CreateImplicitSurfaces()) {
        *error = "the back buffer cannot be made";
        return false;
    }
    // Must follow CreateImplicitSurfaces, because it binds the new surfaces as target and depth
    // buffer.
    ResetState();
    CheckErrors("CreateDevice");
    return true;
}

// GL deletes names in whichever context is current, so this device's context is made current first
// and, if owned, goes last, after all its objects.
Device::~Device() {
    MakeCurrent();
    ReleaseImplicitSurfaces();
    for (auto& [key, name] : m_Framebuffers) glDeleteFramebuffers(1, &name);
    for (auto& [key, name] : m_SamplerObjects) glDeleteSamplers(1, &name);
    for (auto& [fvf, layout] : m_FvfLayouts) glDeleteVertexArrays(1, &layout.vao.name);
    for (auto& [declaration, array] : m_DeclarationArrays) glDeleteVertexArrays(1, &array.name);
    for (auto& [pair, program] : m_LinkedPairs) glDeleteProgram(program->name);
    for (auto& [key, program] : m_FixedPrograms) glDeleteProgram(program->name);
    for (auto& [text, shader] : m_FixedShaders) glDeleteShader(shader);
    glDeleteBuffers(2, m_RegisterBuffers);
    glDeleteBuffers(2, m_Ring);
    glFinish();
    // A later provider may be allocated at the same address and would otherwise look as if it were
    // already current.
    if (t_CurrentContext == m_Context) t_CurrentContext = nullptr;
    m_OwnedContext.reset();
}

// The device keeps the reference each surface is born with until ReleaseImplicitSurfaces. A
// renderbuffer name of 0 means that the storage could not be made; having no depth surface counts
// as success if none was asked for.
bool Device::CreateImplicitSurfaces() {
    m_BackBuffer = new GLSurface(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                 m_Present.BackBufferFormat, USAGE_RENDERTARGET, true);
    if (m_Present.EnableAutoDepthStencil) {
        m_AutoDepth = new GLSurface(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                    m_Present.AutoDepthStencilFormat, USAGE_DEPTHSTENCIL, true, true);
    }
    return m_BackBuffer->RenderbufferName() != 0 && (m_AutoDepth == nullptr || m_AutoDepth->RenderbufferName() != 0);
}

void Device::ReleaseImplicitSurfaces() {
    for (GLSurface** internal : {&m_BackBuffer, &m_AutoDepth}) {
        if (*internal == nullptr) continue;
        GLSurface* surface = *internal;
        *internal = nullptr;
        // The slots are cleared before the reference is dropped, so none can point at a freed
        // surface. If a caller still holds the back buffer from GetBackBuffer, the object lives
        // on, but the device no longer uses it.
        Unbind(surface);
        surface->Release();
    }
}

// Puts the device's own record of the state back to its starting values without going through the
// setters. MarkAllDirty at the end is what makes the next draw send it all to GL. The scene flag
// is not touched here, so Reset clears it itself.
void Device::ResetState() {
    const bool autoDepth = m_AutoDepth != nullptr;
    m_RenderStates = DefaultRenderStates(m_Caps, autoDepth);
    for (SamplerStateArray& s : m_SamplerStates) s = DefaultSamplerStates();
    for (uint32_t i = 0; i < kStageCount; ++i) m_StageStates[i] = DefaultStageStates(i);
    for (Matrix& m : m_Transforms) m = Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (auto& plane : m_ClipPlanes) plane.fill(0);
    m_NPatchMode = 0;
    m_Textures.fill(nullptr);
    m_Streams.fill(Stream{});
    m_Indices = nullptr;
    m_Declaration = nullptr;
    m_Fvf = 0;
    m_VertexShader = nullptr;
    m_PixelShader = nullptr;
    // The implicit surfaces become the bound targets again, and the viewport and scissor below are
    // set to the same size so that they match.
    m_RenderTargets.fill(nullptr);
    m_RenderTargets[0] = m_BackBuffer;
    m_DepthStencil = m_AutoDepth;
    for (auto& r : m_VsConstants) r.fill(0);
    for (auto& r : m_PsConstants) r.fill(0);
    for (auto& r : m_VsInt) r.fill(0);
    for (auto& r : m_PsInt) r.fill(0);
    m_VsBool.fill(0);
    m_PsBool.fill(0);
    m_Viewport = Viewport{0, 0, m_Present.BackBufferWidth, m_Present.BackBufferHeight, 0.0f, 1.0f};
    m_Scissor = Rect{0, 0, static_cast<int32_t>(m_Present.BackBufferWidth),
                     static_cast<int32_t>(m_Present.BackBufferHeight)};
    MarkAllDirty();
}

// Forgets everything believed about GL's current state, so that nothing is skipped as already set.
void Device::MarkAllDirty() {
    m_Dirty = ~0u;
    m_DirtyUnits = ~0u;
    ++m_StreamStamp;
    ++m_BuiltinStamp;
    ++m_FixedStamp;
    // The ranges from low to high cover the whole register arrays, so every constant is uploaded
    // again.
    m_VsDirtyLow = 0;
    m_VsDirtyHigh = Recording::kVertexConstantsF;
    m_PsDirtyLow = 0;
    m_PsDirtyHigh = Recording::kPixelConstantsF;
    // All bits set stands for an unknown binding. Zero would not do, since it is the name of the
    // default framebuffer.
    m_BoundFramebuffer = ~0u;
    for (Unit& unit : m_Units) unit = Unit{~0u, ~0u};
    m_Program = nullptr;
}

Result Device::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IDevice});
}

// ------------------------------------------------------------- the context
void Device::MakeCurrent() {
    // The cached answer holds only while nobody else made a context current.
    if (t_CurrentContext == m_Context && m_Context->IsCurrent()) return;
    m_Context->MakeCurrent();
    t_CurrentContext = m_Context;
}

// GL can hold several error flags at once, so they are read until none is left. The limit of 8
// ends the loop when glGetError keeps failing, as it can without a usable context. Errors are
// logged and reported but do not change the caller's result.
void Device::CheckErrors(const char* op) {
    for (int i = 0; i < 8; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        char text[160];
        std::snprintf(text, sizeof text, "GL error 0x%04X after %s", static_cast<unsigned>(error), op);
        Platform::Log(LOG_ERROR, "%s", text);
        if (Platform::HasViolationHandler()) Platform::ReportViolation("gl.error", text);
    }
}

// Counts only default-pool objects made for the caller. The count keeps Reset from running, and
// the bytes lower GetAvailableTextureMem. Internal surfaces are left out because Reset replaces
// them itself.
void Device::ObjectCreated(GLObject* object, uint64_t defaultPoolBytes) {
    if (object->PoolOf() == POOL_DEFAULT && !object->IsInternal()) {
        ++m_DefaultPoolObjects;
        m_DefaultPoolBytes += static_cast<int64_t>(defaultPoolBytes);
    }
}

// The byte figure must equal the one given to ObjectCreated, or the running total drifts.
// Unbinding is done for objects of every pool.
void Device::ObjectGone(GLObject* object, uint64_t defaultPoolBytes) {
    if (object->PoolOf() == POOL_DEFAULT && !object->IsInternal()) {
        --m_DefaultPoolObjects;
        m_DefaultPoolBytes -= static_cast<int64_t>(defaultPoolBytes);
    }
    Unbind(object);
}

// Cached framebuffers are looked up by a pair of attachment keys. All that contain this key go,
// because a later surface given the same key would otherwise find a framebuffer with dead storage.
void Device::SurfaceStorageGone(uint64_t attachmentKey) {
    MakeCurrent();
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();) {
        if (it->first.first == attachmentKey || it->first.second == attachmentKey) {
            // The bound framebuffer is released before it is deleted, and the cached binding
            // becomes unknown so that the next use binds afresh.
            if (m_BoundFramebuffer == it->second) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                m_BoundFramebuffer = ~0u;
            }
            glDeleteFramebuffers(1, &it->second);
            it = m_Framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    m_Dirty |= kGdDirtyFramebuffer;
}

// The binding slots hold plain pointers without references, so a dying object must be taken out of
// every one. It may sit in several, which is why the loops do not stop at the first match. Each
// removal also marks what the next draw has to work out again.
void Device::Unbind(GLObject* object) {
    for (GLTexture*& t : m_Textures) {
        if (t == object) {
            t = nullptr;
            m_DirtyUnits = ~0u;
            m_Dirty |= kGdDirtyProgram;
        }
    }
    for (Stream& s : m_Streams) {
        if (s.buffer == object) {
            s.buffer = nullptr;
            ++m_StreamStamp;
        }
    }
    if (m_Indices == object) m_Indices = nullptr;
    if (auto* indices = dynamic_cast<GLIndexBuffer*>(object)) {
        // A new buffer may get the dead one's GL name: no vertex array may
        // think it still has it bound.
        for (auto& [fvf, layout] : m_FvfLayouts) layout.vao.elementBuffer = 0;
        for (auto& [declaration, array] : m_DeclarationArrays) array.elementBuffer = 0;
        (void)indices;
    }
    if (auto* texture = dynamic_cast<GLTexture*>(object)) {
        // GL may give a deleted texture's name to a new one. A unit still remembering the old name
        // would then skip the bind.
        for (Unit& unit : m_Units) {
            if (unit.texture == texture->Name()) unit.texture = ~0u;
        }
    }
    if (m_Declaration == object) {
        m_Declaration = nullptr;
        m_Dirty |= kGdDirtyProgram;
        ++m_StreamStamp;
    }
    if (auto* declaration = dynamic_cast<GLDeclaration*>(object)) {
        const auto it = m_DeclarationArrays.find(declaration);
        if (it != m_DeclarationArrays.end()) {
            MakeCurrent();
            // m_BoundArray points into the map entry, so it must be cleared before the entry is
            // erased.
            if (m_BoundArray == &it->second) m_BoundArray = nullptr;
            glDeleteVertexArrays(1, &it->second.name);
            m_DeclarationArrays.erase(it);
        }
    }
    if (m_VertexShader == object || m_PixelShader == object) {
        if (m_VertexShader == object) m_VertexShader = nullptr;
        if (m_PixelShader == object) m_PixelShader = nullptr;
        m_Dirty |= kGdDirtyProgram;
    }
    // Programs are keyed by the addresses of their two shaders. If one stayed after a shader died,
    // a new shader at the same address would be given the old program.
    for (auto it = m_LinkedPairs.begin(); it != m_LinkedPairs.end();) {
        if (it->first.first == object || it->first.second == object) {
            MakeCurrent();
            if (m_Program == it->second.get()) m_Program = nullptr;
            // GL puts off deleting a program while it is in use, so it is taken out of use first.
            if (m_UsedProgram == it->second->name) UseProgram(0);
            glDeleteProgram(it->second->name);
            it = m_LinkedPairs.erase(it);
        } else {
            ++it;
        }
    }
    for (GLSurface*& r : m_RenderTargets) {
        if (r == object) {
            r = nullptr;
            m_Dirty |= kGdDirtyFramebuffer;
        }
    }
    if (m_DepthStencil == object) {
        m_DepthStencil = nullptr;
        // Depth, stencil and bias state are marked along with the framebuffer, just as when
        // SetDepthStencilSurface changes the surface.
        m_Dirty |= kGdDirtyFramebuffer | kGdDirtyDepth | kGdDirtyStencil | kGdDirtyBias;
    }
}

// ------------------------------------------------- capabilities, adapter
Result Device::GetDeviceCaps(Caps* caps) {
    if (caps == nullptr) return ERR_INVALIDCALL;
    *caps = m_Caps;
    return S_OK;
}

// The subtraction is signed because more can be allocated than the profile names: 100 in all with
// 130 in use gives 0, not a huge number. Totals beyond 32 bits are reported as 0xFFFFFFFF.
uint32_t Device::GetAvailableTextureMem() {
    const int64_t total = static_cast<int64_t>(m_Profile.GetNumber(ProfileKey::TextureMemory, 0));
    return static_cast<uint32_t>(std::clamp<int64_t>(total - m_DefaultPoolBytes, 0, 0xFFFFFFFFll));
}

uint32_t Device::GetLocalVideoMemory() {
    return static_cast<uint32_t>(std::min<uint64_t>(m_Profile.GetNumber(ProfileKey::LocalVideoMemory, 0), 0xFFFFFFFFu));
}

// The profile has to allow the format before anything else is asked. The special formats and index
// formats are answered next, ahead of the GL format table, which decides the rest.
Result Device::CheckDeviceFormat(uint32_t usage, uint32_t resourceType, Format format) {
    const FormatInfo* info = GetFormatInfo(format);
    if (info == nullptr || !ProfileSupportsFormat(m_Profile, format)) return ERR_NOTAVAILABLE;
    const bool depthUsage = (usage & USAGE_DEPTHSTENCIL) != 0;
    const bool targetUsage = (usage & USAGE_RENDERTARGET) != 0;
    if (format == FMT_NULL) return targetUsage ? S_OK : ERR_NOTAVAILABLE;
    if (format == FMT_INST) return S_OK;
    if (info->kind == FormatKind::Index) return resourceType == RTYPE_INDEXBUFFER && !depthUsage ? S_OK : ERR_NOTAVAILABLE;
    const GLFormat gl = GLFormatOf(format, m_DecodeDxt);
    if (gl.internalFormat == 0) return ERR_NOTAVAILABLE;
    // A depth format is accepted with or without depth usage, but not as a colour target.
    if (gl.depth) return targetUsage ? ERR_NOTAVAILABLE : S_OK;
    // A colour format can never serve as a depth buffer, and serves as a target only if GL can
    // render to it.
    if (depthUsage || (targetUsage && !gl.renderable)) return ERR_NOTAVAILABLE;
    return S_OK;
}

// Any colour format goes with any supported depth format; the two need not have the same bit
// depth.
Result Device::CheckDepthStencilMatch(Format renderTarget, Format depthStencil) {
    const FormatInfo* target = GetFormatInfo(renderTarget);
    if (target == nullptr || target->kind != FormatKind::Color || !IsDepthFormat(depthStencil) ||
        !ProfileSupportsFormat(m_Profile, depthStencil) || GLFormatOf(depthStencil, false).internalFormat == 0) {
        return ERR_NOTAVAILABLE;
    }
    return S_OK;
}

// Only single-sampled surfaces are offered, in line with the MaxMultiSample of 0 set in
// Initialise. That type has one quality level, the others none.
Result Device::CheckDeviceMultiSampleType(Format, bool, uint32_t type, uint32_t* qualityLevels) {
    const bool none = type == MULTISAMPLE_NONE;
    if (qualityLevels != nullptr) *qualityLevels = none ? 1 : 0;
    return none ? S_OK : ERR_NOTAVAILABLE;
}

Result Device::GetAdapterIdentifier(AdapterIdentifier* identifier) {
    if (identifier == nullptr) return ERR_INVALIDCALL;
    *identifier = m_Adapter;
    return S_OK;
}

void Device::SetGammaRamp(uint32_t, uint32_t, const GammaRamp& ramp) { m_Gamma = ramp; }

void Device::GetGammaRamp(uint32_t, GammaRamp* ramp) {
    if (ramp != nullptr) *ramp = m_Gamma;
}

Result Device::Reset(PresentParameters* parameters) {
    if (parameters == nullptr) return ERR_INVALIDCALL;
    // As in Direct3D 9, the caller must release its default-pool objects first. The refusal comes
    // before anything is changed, so the device goes on as it was.
    if (m_DefaultPoolObjects != 0) {
        Platform::Log(LOG_ERROR, "Reset while %llu default-pool objects are alive",
                      static_cast<unsigned long long>(m_DefaultPoolObjects));
        return ERR_INVALIDCALL;
    }
    MakeCurrent();
    // The old surfaces go before the new ones are made, so the device does not hold both sets at
    // once.
    ReleaseImplicitSurfaces();
    m_Present = *parameters;
    uint32_t w = 0, h = 0;
    m_Context->Size(&w, &h);
    if (m_Present.BackBufferWidth == 0) m_Present.BackBufferWidth = w != 0 ? w : kGdDefaultWidth;
    if (m_Present.BackBufferHeight == 0) m_Present.BackBufferHeight = h != 0 ? h : kGdDefaultHeight;
    // The caller gets the sizes actually chosen: 0 x 0 on a headless context comes back as 640 x
    // 480.
    parameters->BackBufferWidth = m_Present.BackBufferWidth;
    parameters->BackBufferHeight = m_Present.BackBufferHeight;
    if (!CreateImplicitSurfaces()) return ERR_OUTOFVIDEOMEMORY;
    ResetState();
    m_InScene = false;
    CheckErrors("Reset");
    return S_OK;
}

Result Device::GetPresentParameters(PresentParameters* parameters) {
    if (parameters == nullptr) return ERR_INVALIDCALL;
    *parameters = m_Present;
    return S_OK;
}

// ----------------------------------------------------------- scene, clear
Result Device::BeginScene() {
    // Scenes do not nest: a second BeginScene fails, as does an EndScene without a scene.
    // PresentArea is refused until the scene has ended.
    if (m_InScene) return ERR_INVALIDCALL;
    m_InScene = true;
    return S_OK;
}

Result Device::EndScene() {
    if (!m_InScene) return ERR_INVALIDCALL;
    m_InScene = false;
    return S_OK;
}

Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    // All refusals come before the first GL call, so a refused clear changes nothing. At least one
    // known flag is needed, and a count above zero needs rectangles.
    if ((count > 0 && rects == nullptr) || (flags & (CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) == 0) {
        return ERR_INVALIDCALL;
    }
    // One part that cannot be done refuses the whole clear, even if the colour could have been
    // cleared.
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) != 0 && m_DepthStencil == nullptr) return ERR_INVALIDCALL;
    if ((flags & CLEAR_STENCIL) != 0 && !m_DepthStencil->HasStencil()) return ERR_INVALIDCALL;
    MakeCurrent();
    ApplyFramebuffer();
    // The area: the viewport, cut by the scissor rectangle when that test is
    // on, and by each rectangle given.  Clears ignore the write masks.
    Rect area{static_cast<int32_t>(m_Viewport.X), static_cast<int32_t>(m_Viewport.Y),
              static_cast<int32_t>(m_Viewport.X + m_Viewport.Width),
              static_cast<int32_t>(m_Viewport.Y + m_Viewport.Height)};
    // Intersects two rectangles. A viewport from 0 to 640 cut by 600 to 700 gives 600 to 640; cut
    // by 700 to 800 it gives 700 to 640, an empty area that the loop below skips.
    const auto cut = [](Rect a, const Rect& b) {
        return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    };
    if (m_RenderStates[RS_SCISSORTESTENABLE] != 0) area = cut(area, m_Scissor);
    std::vector<Rect> areas;
    if (count == 0) {
        areas.push_back(area);
    } else {
        for (uint32_t i = 0; i < count; ++i) areas.push_back(cut(area, rects[i]));
    }
    GLbitfield mask = 0;
    // A target with no colour storage leaves out the colour part without an error, and depth and
    // stencil are still cleared.
    if ((flags & CLEAR_TARGET) != 0 && m_RenderTargets[0] != nullptr && !m_RenderTargets[0]->IsDepth() &&
        m_RenderTargets[0]->FormatOf() != FMT_NULL) {
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear obeys the write masks, so they are opened here. The dirty flag makes the next
        // draw put back the mask the caller set; depth and stencil below work the same way.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const Rgba8 c = ArgbToRgba(argb);
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        m_Dirty |= kGdDirtyColorMask;
    }
    if ((flags & CLEAR_ZBUFFER) != 0) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(static_cast<double>(z), 0.0, 1.0));
        m_Dirty |= kGdDirtyDepth;
    }
    if ((flags & CLEAR_STENCIL) != 0) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        // Only the low 8 bits count, so 0x1FF clears to 0xFF.
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        m_Dirty |= kGdDirtyStencil;
    }
    if (mask != 0) {
        // glClear ignores the viewport but obeys the scissor, so each area is set as the scissor
        // box. Rows need no flipping, since row 0 is the top one in these framebuffers.
        glEnable(GL_SCISSOR_TEST);
        for (const Rect& r : areas) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
            glClear(mask);
        }
        m_Dirty |= kGdDirtyScissor;
    }
    CheckErrors("Clear");
    return S_OK;
}

Result Device::Present(NativeWindow window) {
    return PresentArea(window, m_BackBuffer->Width(), m_BackBuffer->Height());
}

Result Device::PresentArea(NativeWindow, uint32_t width, uint32_t height) {
    if (m_InScene) return ERR_INVALIDCALL;
    if (width == 0 || height == 0) return ERR_INVALIDCALL;
    MakeCurrent();
    if (m_Context->HasWindow()) {
        // The window's framebuffer stores its bottom row first: the blit
        // flips.  The back buffer's top row is its first.
        const uint32_t w = std::min(width, m_BackBuffer->Width()), h = std::min(height, m_BackBuffer->Height());
        // Framebuffer may bind what it creates, so the name is fetched before the read and draw
        // bindings are set.
        const uint32_t source = Framebuffer(m_BackBuffer, nullptr);
        const uint32_t window = m_Context->WindowFramebuffer();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window);
        // A blit obeys the scissor test, which would cut the picture to the last rectangle drawn
        // with.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        uint32_t ww = 0, wh = 0;
        m_Context->Size(&ww, &wh);
        // The destination runs from wh down to 0. In a window 600 pixels high, source row 0 lands
        // at 600, the window's top edge. The area is stretched over the whole window, with linear
        // filtering when the sizes differ.
        glBlitFramebuffer(0, 0, static_cast<GLint>(w), static_cast<GLint>(h), 0, static_cast<GLint>(wh),
                          static_cast<GLint>(ww), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The bindings were changed behind the cache's back, so the next draw must bind its
        // framebuffer again.
        m_BoundFramebuffer = ~0u;
        m_Dirty |= kGdDirtyFramebuffer | kGdDirtyScissor | kGdDirtyColorMask;
        m_Context->SwapBuffers();
    } else {
        // Without a window there is nothing to swap; flushing sends the commands off but does not
        // wait for them, as Finish does.
        glFlush();
    }
    CheckErrors("Present");
    return S_OK;
}

void Device::Finish() {
    MakeCurrent();
    glFinish();
}

// ----------------------------------------------------------- targets
Result Device::SetRenderTarget(uint32_t index, ISurface* surface) {
    if (index >= m_Caps.NumSimultaneousRTs || index >= Recording::kRenderTargetCount) return ERR_INVALIDCALL;
    auto* target = dynamic_cast<GLSurface*>(surface);
    // A surface of another backend casts to null. The original pointer is tested so that this is
    // not mistaken for a request to clear the slot.
    if (surface != nullptr && !IsOwn(target)) return ERR_INVALIDCALL;
    // Slots above 0 may be emptied with null, but slot 0 must have a surface.
    if (index == 0 && target == nullptr) return ERR_INVALIDCALL;
    if (target != nullptr && (target->Usage() & USAGE_RENDERTARGET) == 0) return ERR_INVALIDCALL;
    if (m_RenderTargets[index] == target) return S_OK;
    // No reference is taken; Unbind clears the slot when the surface goes.
    m_RenderTargets[index] = target;
    m_Dirty |= kGdDirtyFramebuffer;
    // As in Direct3D 9, a new first target sets the viewport and scissor to its full size, so
    // callers must set their own afterwards.
    if (index == 0) {
        m_Viewport = Viewport{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
        m_Scissor = Rect{0, 0, static_cast<int32_t>(target->Width()), static_cast<int32_t>(target->Height())};
        m_Dirty |= kGdDirtyViewport | kGdDirtyScissor;
        ++m_FixedStamp;
    }
    return S_OK;
}

// The caller receives a reference of its own and must release it. For an empty slot the output is
// set to null and ERR_NOTAVAILABLE is returned.
Result Device::GetRenderTarget(uint32_t index, ISurface** surface) {
    if (surface == nullptr || index >= Recording::kRenderTargetCount) return ERR_INVALIDCALL;
    *surface = m_RenderTargets[index];
    if (*surface == nullptr) return ERR_NOTAVAILABLE;
    (*surface)->AddRef();
    return S_OK;
}

// Null is allowed and takes the depth buffer away, after which Clear refuses depth and stencil
// flags.
Result Device::SetDepthStencilSurface(ISurface* surface) {
    auto* depth = dynamic_cast<GLSurface*>(surface);
    if (surface != nullptr && !IsOwn(depth)) return ERR_INVALIDCALL;
    if (depth != nullptr && (depth->Usage() & USAGE_DEPTHSTENCIL) == 0) return ERR_INVALIDCALL;
    if (m_DepthStencil == depth) return S_OK;
    m_DepthStencil = depth;
    m_Dirty |= kGdDirtyFramebuffer | kGdDirtyDepth | kGdDirtyStencil | kGdDirtyBias;
    return S_OK;
}

Result Device::GetDepthStencilSurface(ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = m_DepthStencil;
    if (*surface == nullptr) return ERR_NOTAVAILABLE;
    (*surface)->AddRef();
    return S_OK;
}

Result Device::GetBackBuffer(ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = m_BackBuffer;
    m_BackBuffer->AddRef();
    return S_OK;
}

Result Device::SetViewport(const Viewport& viewport) {
    // Compares the raw bytes. Equal values with different bits, such as 0.0 and -0.0, only cost a
    // needless update.
    if (std::memcmp(&m_Viewport, &viewport, sizeof(Viewport)) == 0) return S_OK;
    m_Viewport = viewport;
    m_Dirty |= kGdDirtyViewport;
    ++m_FixedStamp;
    return S_OK;
}

Result Device::GetViewport(Viewport* viewport) {
    if (viewport == nullptr) return ERR_INVALIDCALL;
    *viewport = m_Viewport;
    return S_OK;
}

Result Device::SetScissorRect(const Rect& rect) {
    if (std::memcmp(&m_Scissor, &rect, sizeof(Rect)) == 0) return S_OK;
    m_Scissor = rect;
    m_Dirty |= kGdDirtyScissor;
    return S_OK;
}

Result Device::GetScissorRect(Rect* rect) {
    if (rect == nullptr) return ERR_INVALIDCALL;
    *rect = m_Scissor;
    return S_OK;
}

// ----------------------------------------------------------- read-back
Result Device::ReadSurface(GLSurface* surface, uint32_t format, uint32_t type, uint32_t bytesPerPixel,
                           std::vector<uint8_t>* out) {
    MakeCurrent();
    const bool depth = surface->IsDepth();
    // The surface is attached alone, so a depth buffer can be read without a colour target and the
    // other way round.
    const uint32_t fbo = depth ? Framebuffer(nullptr, surface) : Framebuffer(surface, nullptr);
    if (fbo == 0) return ERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (!depth) glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Widening the width to size_t first makes the whole product 64-bit where size_t is. A 640 x
    // 480 surface at 4 bytes a pixel needs 1228800 bytes.
    out->resize(size_t{surface->Width()} * surface->Height() * bytesPerPixel);
    // Rows come back in storage order, which is top row first.
    glReadPixels(0, 0, static_cast<GLsizei>(surface->Width()), static_cast<GLsizei>(surface->Height()), format, type,
                 out->data());
    // Puts the read binding back to what the cache says is bound, or to 0 when that is unknown, so
    // the cache stays true.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BoundFramebuffer == ~0u ? 0 : m_BoundFramebuffer);
    CheckErrors("ReadPixels");
    return S_OK;
}

Result Device::ReadPixels(ISurface* surface, Image* out) {
    auto* source = dynamic_cast<GLSurface*>(surface);
    if (!IsOwn(source) || out == nullptr || source->IsDepth() || source->FormatOf() == FMT_NULL) return ERR_INVALIDCALL;
    Image image = Image::Rgba(source->Width(), source->Height());
    if (Failed(ReadSurface(source, GL_RGBA, GL_UNSIGNED_BYTE, 4, &image.pixels))) return ERR_INVALIDCALL;
    const FormatInfo* info = GetFormatInfo(source->FormatOf());
    // For a format without alpha the fourth byte carries no meaning, so it is made opaque. The
    // caller's image is replaced only once the read has succeeded.
    if (info != nullptr && !info->hasAlpha) {
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    }
    *out = std::move(image);
    return S_OK;
}

Result Device::ReadDepth(ISurface* surface, std::vector<float>* out) {
    auto* source = dynamic_cast<GLSurface*>(surface);
    if (!IsOwn(source) || out == nullptr || !source->IsDepth()) return ERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (Failed(ReadSurface(source, GL_DEPTH_COMPONENT, GL_FLOAT, 4, &bytes))) return ERR_INVALIDCALL;
    out->resize(bytes.size() / 4);
    // Each depth value arrives as the 4 bytes of a float; copying them avoids reading a byte
    // buffer through a float pointer.
    std::memcpy(out->data(), bytes.data(), bytes.size());
    return S_OK;
}

Result Device::ReadStencil(ISurface* surface, std::vector<uint8_t>* out) {
    auto* source = dynamic_cast<GLSurface*>(surface);
    if (!IsOwn(source) || out == nullptr || !source->HasStencil()) return ERR_INVALIDCALL;
    // Stencil values are single bytes, so they are read straight into the caller's vector.
    return ReadSurface(source, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1, out);
}

}  // namespace Platform::Gfx::GL
