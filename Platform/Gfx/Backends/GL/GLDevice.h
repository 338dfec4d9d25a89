#pragma once
// The GL device: the graphics device over OpenGL 3.3 core (through
// libepoxy), headless on an EGL surfaceless context (Mesa's llvmpipe, no GPU
// and no display) or windowed on a context the window stand-in provides.
//
// Direct3D's conventions stay inside the device, so callers see no GL ones:
// - depth runs 0 .. 1 in clip space, and the back buffer, render targets
//   and textures store their top row first: every framebuffer is drawn with
//   an upper-left clip origin, so row 0 of a read-back, of a texture and of
//   a render target is the image's top, a render target sampled at v = 0
//   gives its top row, and viewports and scissor rectangles map unchanged;
//   only the blit that presents to a window flips;
// - CULLMODE CW / CCW cull the named winding as seen on the screen, in the
//   back buffer and in render targets alike;
// - DEPTHBIAS is scaled for the bound depth format (2^16 for D16, 2^24 for
//   D24), SLOPESCALEDEPTHBIAS is GL's slope factor;
// - alpha test and user clip planes are uniforms the programs read
//   (effect programs through tw_Output / tw_Fragment, the fixed-function
//   programs through their own); clip planes are in clip space for
//   programs and in world space for fixed function.
//
// State is shadowed: Set* calls only record and mark a group dirty; a draw
// applies only the groups that changed since the last draw (Stats() counts
// the group applications and uniform uploads, so tests and benchmarks see
// the change tracking).  With no programs set, a program generated from the
// fixed-function states (Platform/Gfx/FixedFunction) is used and cached.
//
// A GL error fails the running test (a "gl.error" violation when a
// violation handler is installed) and is logged otherwise.
//
// Creation needs OpenGL 3.3 core and clip control (GL 4.5 or
// ARB_clip_control) and fails with a message naming what is missing
// (LastCreateError()).  The profile comes from the context: the maximum
// texture size, GL_RENDERER as adapter description and kit sub-system
// name, plus the defaults (or the profile passed in).  Profile switch
// "gfx.gl.DecodeDxt" = 1 decodes DXT textures on upload instead of handing
// them to the driver compressed.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Backends/GL/ContextProvider.h"
#include "Platform/Gfx/Backends/GL/GLObjects.h"
#include "Platform/Gfx/Backends/Recording/StateSnapshot.h"
#include "Platform/Gfx/DefaultStates.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/FixedFunction/FixedFunctionKey.h"
#include "Platform/Gfx/ProgramHost.h"

namespace Platform::Gfx::GL {

inline constexpr const char* kDecodeDxtKey = "gfx.gl.DecodeDxt";

// What a context offers, and what the device needs of it.
struct ContextFacts {
    int version = 0;  // major * 10 + minor
    bool core = false;
    bool clipControl = false;
};
// Empty when the context is good enough, else what is missing, e.g.
// "OpenGL 3.3 (the context offers 3.0), a core profile context, clip control
// (GL 4.5 or GL_ARB_clip_control)".
std::string MissingRequirements(const ContextFacts& facts);

// Why the last CreateDevice(GL) on this thread failed (empty after a
// success).
const std::string& LastCreateError();

// The profile a headless GL device has over `base` (null: "default"): the
// context's texture limit, its renderer as adapter description and as the
// kit's sub-system name.  For programs that hand the kit its profile before
// the device exists.  False (with LastCreateError) without a GL context.
bool ContextProfile(const Platform::Profile* base, Platform::Profile* out);

// A linked program: the pair made by the program host, or a pair linked on
// first use from shaders made one at a time, or a fixed-function program.
struct LinkedProgram {
    uint32_t name = 0;
    std::string label;
    // Uniform locations of the program host's uniforms (by index).
    struct Uniform {
        int32_t location = -1;
        UniformDesc desc;
    };
    std::vector<Uniform> uniforms;
    // Built-in uniforms (-1 when the program does not read them).
    int32_t clipPlane = -1, clipMask = -1, alphaFunc = -1, alphaRef = -1;
    // Fixed-function uniforms.
    int32_t world = -1, worldView = -1, projection = -1, texMatrix = -1, viewport = -1, depthRange = -1,
            tfactor = -1, fogColor = -1, fog = -1, point = -1, pointScale = -1;
    uint32_t shadowUnits = 0;  // units read through sampler2DShadow
    bool writesPointSize = false;
    bool fixedFunction = false;
    // Stamps of the values last uploaded to this program.
    uint64_t builtinStamp = 0;
    uint64_t fixedStamp = 0;
    // A program the host made is linked once for every pass with the same
    // sources, samplers and uniforms; each pass keeps its own uniform
    // values (see Device::ClaimUniforms).  `uniformDefaults` holds the
    // values the link gave each uniform (every element of an array), and
    // `uniformsOf` the serial of the stages whose values the GL program
    // holds now.
    bool shared = false;
    std::vector<std::vector<uint32_t>> uniformDefaults;
    uint64_t uniformsOf = 0;
};

class Device final : public RefCounted<IDevice>, public IProgramHost {
public:
    // Null with LastCreateError() set when the context or the GL version does
    // not do.
    static ComPtr<Device> Create(const DeviceParams& params);
    static Device* From(IDevice* device);

    struct Stats {
        uint64_t draws = 0;
        uint64_t stateGroupApplications = 0;  // groups of state sent to GL at draws
        uint64_t programBinds = 0;
        uint64_t uniformUploads = 0;  // glUniform* calls (host, built-in and fixed-function)
        uint64_t bufferOrphans = 0;   // DISCARD locks that gave a buffer new storage
        uint64_t fixedFunctionPrograms = 0;  // fixed-function programs built
        uint64_t hostProgramsLinked = 0;     // programs the program host linked (passes with equal sources share one)
        uint64_t registerUploads = 0;        // register blocks sent to GL
    };
    const Stats& GetStats() const { return m_Stats; }
    const Platform::Profile& GetProfile() const { return m_Profile; }
    // The depth values of a depth-stencil surface, top row first (tests).
    Result ReadDepth(ISurface* surface, std::vector<float>* out);
    // The stencil values of the bound depth-stencil surface, top row first
    // (tests).
    Result ReadStencil(ISurface* surface, std::vector<uint8_t>* out);
    // Waits until the GL has finished everything sent so far.
    void Finish();

    // ---- IUnknownLike
    Result QueryInterface(const InterfaceId& id, void** object) override;

    // ---- IProgramHost
    Result CreateProgram(const ProgramDesc& desc, IVertexShader** vertex, IPixelShader** pixel,
                         std::string* log) override;
    Result SetProgramUniform(IVertexShader* vertex, uint32_t index, const uint32_t* words,
                             uint32_t wordCount) override;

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
    Result TestCooperativeLevel() override { return S_OK; }
    Result Reset(PresentParameters* parameters) override;
    Result GetPresentParameters(PresentParameters* parameters) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    Result Present(NativeWindow window) override;
    Result PresentArea(NativeWindow window, uint32_t width, uint32_t height) override;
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
    float GetNPatchMode() override { return m_NPatchMode; }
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

    // ---- used by the device's objects
    // Makes the context current on this thread (cheap when it is).
    void MakeCurrent();
    // Checks glGetError after `op`; reports what it finds.
    void CheckErrors(const char* op);
    void ObjectCreated(GLObject* object, uint64_t defaultPoolBytes);
    void ObjectGone(GLObject* object, uint64_t defaultPoolBytes);
    void SurfaceStorageGone(uint64_t attachmentKey);
    void BufferOrphaned() { ++m_Stats.bufferOrphans; }
    // Deletes a program the program host made, once neither stage uses it.
    void ProgramGone(LinkedProgram* program);
    bool DecodesDxt() const { return m_DecodeDxt; }

private:
    struct Stream {
        GLVertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
        uint32_t frequency = 1;
    };
    struct VertexArray {
        uint32_t name = 0;
        uint64_t streamStamp = ~0ull;  // the stream bindings it was last pointed at
        uint32_t elementBuffer = 0;
        uint32_t enabled = 0;          // attribute locations enabled
    };
    // Stream 0 of a DrawPrimitiveUP / DrawIndexedPrimitiveUP: the user's
    // vertices copied into the ring.
    struct UserStream {
        bool active = false;
        uint32_t name = 0;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    struct Layout {
        std::shared_ptr<const std::vector<VertexElement>> elements;
        VertexArray vao;
    };
    struct SamplerKey {
        SamplerStateArray states;
        bool compare;
        friend bool operator<(const SamplerKey& a, const SamplerKey& b) {
            return a.compare != b.compare ? a.compare < b.compare : a.states < b.states;
        }
    };
    struct Unit {
        uint32_t texture = 0;  // bound GL names
        uint32_t sampler = 0;
    };

    explicit Device(const DeviceParams& params, std::unique_ptr<IGLContextProvider> owned,
                    IGLContextProvider* context);
    ~Device() override;

    bool Initialise(std::string* error);
    bool CreateImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    void ResetState();
    void MarkAllDirty();

    // Draw-time application of changed state.
    bool DrawAllowed(const char* op, uint32_t primitiveType);
    bool PrepareDraw(const char* op, uint32_t primitiveType, bool indexed, uint32_t instances);
    // The vertex layout of the declaration or FVF set (null for neither).
    std::shared_ptr<const std::vector<VertexElement>> CurrentElements();
    void ApplyFramebuffer();
    void ApplyRenderStates();
    void ApplyTextures();
    bool ApplyProgram(const char* op, uint32_t primitiveType);
    void ApplyBuiltins(LinkedProgram& program);
    // Puts the uniform values of `vertex`'s pass into its shared program.
    void ClaimUniforms(GLVertexShader& vertex);
    void UploadUniform(const LinkedProgram::Uniform& uniform, int32_t location, const uint32_t* words, uint32_t count);
    void ReadUniformDefaults(LinkedProgram& program);
    void ApplyFixedFunctionUniforms(LinkedProgram& program);
    void ApplyRegisters();
    bool ApplyVertexInput(const char* op);
    bool CheckStreamExtents(const char* op, uint64_t firstVertex, uint64_t vertexCount, uint32_t instances);
    uint32_t InstanceCount() const;
    // The framebuffer of the pair, made on first use (the binding stays).
    uint32_t Framebuffer(GLSurface* colour, GLSurface* depth);
    uint32_t SamplerObject(const SamplerStateArray& states, bool compare);
    LinkedProgram* ProgramFor(GLVertexShader* vertex, GLPixelShader* pixel, const char* op);
    LinkedProgram* FixedFunctionProgram(uint32_t primitiveType);
    bool Link(LinkedProgram* program, uint32_t vertex, uint32_t fragment, const std::vector<std::string>* vertexOrigins,
              const std::vector<std::string>* fragmentOrigins, std::string* log);
    void FindBuiltins(LinkedProgram* program);
    void UseProgram(uint32_t name);
    uint32_t RingUpload(bool indices, const void* data, uint32_t bytes, uint32_t* offset);
    uint32_t DepthBits() const;
    bool IsOwn(const GLObject* object) const { return object != nullptr && object->Owner() == this; }
    void Unbind(GLObject* object);
    Result ReadSurface(GLSurface* surface, uint32_t format, uint32_t type, uint32_t bytesPerPixel,
                       std::vector<uint8_t>* out);

    std::unique_ptr<IGLContextProvider> m_OwnedContext;
    std::shared_ptr<IGLContextProvider> m_SharedContext;
    IGLContextProvider* m_Context;
    Platform::Profile m_Profile;
    Caps m_Caps;
    AdapterIdentifier m_Adapter;
    PresentParameters m_Present;
    GammaRamp m_Gamma;
    bool m_ProfileGiven = false;
    bool m_DecodeDxt = false;
    float m_MaxAnisotropy = 1;
    bool m_InScene = false;
    Stats m_Stats;
    int64_t m_DefaultPoolBytes = 0;
    uint64_t m_DefaultPoolObjects = 0;

    // ---- the Direct3D state
    RenderStateArray m_RenderStates{};
    std::array<SamplerStateArray, kSamplerCount> m_SamplerStates{};
    std::array<StageStateArray, kStageCount> m_StageStates{};
    std::array<Matrix, Recording::kTransformSlots> m_Transforms{};
    std::array<std::array<float, 4>, Recording::kClipPlaneCount> m_ClipPlanes{};
    float m_NPatchMode = 0;
    Viewport m_Viewport{};
    Rect m_Scissor{};
    std::array<GLTexture*, kSamplerCount> m_Textures{};
    std::array<Stream, Recording::kStreamCount> m_Streams{};
    GLIndexBuffer* m_Indices = nullptr;
    GLDeclaration* m_Declaration = nullptr;
    uint32_t m_Fvf = 0;
    GLVertexShader* m_VertexShader = nullptr;
    GLPixelShader* m_PixelShader = nullptr;
    std::array<GLSurface*, Recording::kRenderTargetCount> m_RenderTargets{};
    GLSurface* m_DepthStencil = nullptr;
    std::array<std::array<float, 4>, Recording::kVertexConstantsF> m_VsConstants{};
    std::array<std::array<float, 4>, Recording::kPixelConstantsF> m_PsConstants{};
    std::array<std::array<int32_t, 4>, Recording::kConstantsIB> m_VsInt{}, m_PsInt{};
    std::array<int32_t, Recording::kConstantsIB> m_VsBool{}, m_PsBool{};

    GLSurface* m_BackBuffer = nullptr;  // owned
    GLSurface* m_AutoDepth = nullptr;   // owned

    // ---- change tracking
    uint32_t m_Dirty = 0;           // DIRTY_* groups
    uint32_t m_DirtyUnits = 0;      // texture units whose texture or sampler changed
    uint64_t m_StreamStamp = 1;     // bumps when a stream binding changes
    uint64_t m_BuiltinStamp = 1;    // bumps when alpha test or clip planes change
    uint64_t m_FixedStamp = 1;      // bumps when a fixed-function uniform's source changes
    uint32_t m_VsDirtyLow = ~0u, m_VsDirtyHigh = 0;  // vertex registers changed since the last upload
    uint32_t m_PsDirtyLow = ~0u, m_PsDirtyHigh = 0;

    // ---- GL objects of the device
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> m_Framebuffers;  // (colour, depth) attachment keys
    uint32_t m_BoundFramebuffer = ~0u;
    std::map<SamplerKey, uint32_t> m_SamplerObjects;
    std::array<Unit, 16> m_Units{};
    std::map<uint32_t, Layout> m_FvfLayouts;
    std::map<const GLDeclaration*, VertexArray> m_DeclarationArrays;
    VertexArray* m_BoundArray = nullptr;
    UserStream m_UserStream;
    bool m_LastDrawPoints = false;
    std::map<std::pair<const void*, const void*>, std::shared_ptr<LinkedProgram>> m_LinkedPairs;
    std::unordered_map<FixedFunction::FixedFunctionKey, std::shared_ptr<LinkedProgram>,
                       FixedFunction::FixedFunctionKeyHash>
        m_FixedPrograms;
    std::map<std::string, uint32_t> m_FixedShaders;  // compiled stages of fixed-function programs, by text
    // The program host's programs by what makes them (see LinkedProgram::shared).
    std::unordered_map<std::string, std::weak_ptr<LinkedProgram>> m_HostPrograms;
    uint64_t m_UniformSerial = 0;
    LinkedProgram* m_Program = nullptr;  // the program of the last draw
    uint32_t m_UsedProgram = 0;          // glUseProgram's current name
    uint32_t m_RegisterBuffers[2] = {0, 0};
    uint32_t m_Ring[2] = {0, 0};         // vertex and index rings of the UP draws
    uint32_t m_RingSize[2] = {0, 0};
    uint32_t m_RingUsed[2] = {0, 0};

    friend class GLObject;
};

}  // namespace Platform::Gfx::GL
