#pragma once
// The objects a GL device creates (internal to the backend).  Each holds a
// reference to its device, except the device's own back buffer and depth
// surface, which the device owns.  A dying object unbinds itself from the
// device and drops the device's GL objects made for it (framebuffers,
// linked programs).

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Backends/GL/GLFormats.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Gfx::GL {

class Device;
struct LinkedProgram;

// The key framebuffers are cached under for a level of a texture or a
// renderbuffer; 0 for storage without GL name (NULL-format targets).
uint64_t AttachmentKeyOf(uint32_t name, uint32_t level, bool texture);

// Bookkeeping shared by every object.
class GLObject {
public:
    GLObject(Device* device, Pool pool, bool internal);
    virtual ~GLObject();
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    Device* Owner() const { return m_Device; }
    Pool PoolOf() const { return m_Pool; }
    bool IsInternal() const { return m_Internal; }

protected:
    Result DeviceOf(IDevice** device);
    // Makes the device's context current (before any GL call of the object).
    void Current() const;

private:
    Device* m_Device;
    Pool m_Pool;
    bool m_Internal;
};

template <class Api>
class GLBuffer : public RefCounted<Api>, public GLObject {
public:
    GLBuffer(Device* device, uint32_t target, uint32_t size, uint32_t usage, Pool pool);
    ~GLBuffer() override;

    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;

    // The buffer's GL name.  Its storage is made from the shadow when a draw
    // or an unlock first needs it: a buffer filled once after its creation
    // goes to the driver once, and one never drawn not at all.
    uint32_t Name();
    uint32_t Size() const { return m_Size; }
    uint32_t Usage() const { return m_Usage; }
    bool IsLocked() const { return m_Locked; }

private:
    uint32_t m_Target;
    uint32_t m_Name = 0;
    uint32_t m_Size;
    uint32_t m_Usage;
    // What the buffer holds, as the device's caller wrote it; zeros at first
    // (from calloc: fresh pages are zero without being written).
    struct SFree {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t[], SFree> m_Shadow;
    bool m_Stored = false;          // the driver holds the shadow
    bool m_Locked = false;
    uint32_t m_LockOffset = 0;
    uint32_t m_LockSize = 0;
    uint32_t m_LockFlags = 0;
};

class GLVertexBuffer final : public GLBuffer<IVertexBuffer> {
public:
    GLVertexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t fvf, Pool pool);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    uint32_t GetType() override { return RTYPE_VERTEXBUFFER; }
    Result GetDesc(VertexBufferDesc* desc) override;

private:
    uint32_t m_Fvf;
};

class GLIndexBuffer final : public GLBuffer<IIndexBuffer> {
public:
    GLIndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    uint32_t GetType() override { return RTYPE_INDEXBUFFER; }
    Result GetDesc(IndexBufferDesc* desc) override;
    Format IndexFormat() const { return m_Format; }

private:
    Format m_Format;
};

class GLSurface;

class GLTexture final : public RefCounted<ITexture>, public GLObject {
public:
    GLTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
              Pool pool, const GLFormat& gl);
    ~GLTexture() override;

    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return RTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return m_Levels; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result GetSurfaceLevel(uint32_t level, ISurface** surface) override;

    uint32_t Name() const { return m_Name; }
    Format FormatOf() const { return m_Format; }
    const GLFormat& GLFormatInfo() const { return m_GL; }
    uint32_t Usage() const { return m_Usage; }
    uint32_t Width(uint32_t level) const;
    uint32_t Height(uint32_t level) const;
    bool IsDepth() const { return m_GL.depth; }
    // Uploads a level's whole shadow (the kit's raster code and tests use
    // LockRect; this is for the device's own uses).
    void UploadLevel(uint32_t level, const Rect* rect);

private:
    struct Level {
        std::vector<uint8_t> shadow;  // allocated on the first lock
        uint32_t pitch = 0;
        uint32_t rows = 0;
        bool locked = false;
        Rect lockedRect{};
        uint32_t lockFlags = 0;
        GLSurface* surface = nullptr;  // the level's surface object, made on first request, owned
    };

    uint32_t m_Name = 0;
    uint32_t m_Width, m_Height, m_Levels, m_Usage;
    Format m_Format;
    GLFormat m_GL;
    std::vector<Level> m_Level;
    uint64_t m_Bytes = 0;  // counted against the default pool
};

// A surface: a level of a texture, or a standalone renderbuffer (back
// buffer, depth-stencil surface).  A level's surface is part of its texture:
// its references are the texture's, and it lives until the texture dies, so
// a level bound as render target stays bound when its surface is released.
class GLSurface final : public RefCounted<ISurface>, public GLObject {
public:
    // A deferred surface gets its storage when first attached: the device's
    // own depth buffer, which cameras with depth buffers of their own may
    // never use, costs no memory until then.
    GLSurface(Device* device, uint32_t width, uint32_t height, Format format, uint32_t usage, bool internal,
              bool deferStorage = false);
    GLSurface(Device* device, GLTexture* container, uint32_t level);
    ~GLSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;

    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return RTYPE_SURFACE; }
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    GLTexture* Container() const { return m_Container; }
    uint32_t Level() const { return m_Level; }
    // The renderbuffer's name (0 for a texture level or a format without
    // one), its storage made first when it was deferred.
    uint32_t Renderbuffer();
    uint32_t RenderbufferName() const { return m_Renderbuffer; }
    Format FormatOf() const { return m_Format; }
    uint32_t Usage() const { return m_Usage; }
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }
    bool IsDepth() const;
    bool HasStencil() const;
    // What framebuffers attach: (kind << 60) | GL name << 8 | level, never
    // reused while the surface's storage lives.
    uint64_t AttachmentKey() const;

private:
    GLTexture* m_Container = nullptr;  // the owning texture
    uint32_t m_Level = 0;
    uint32_t m_Renderbuffer = 0;
    uint32_t m_StorageFormat = 0;  // the GL format of storage still deferred
    Format m_Format;
    uint32_t m_Usage;
    uint32_t m_Width, m_Height;
};

class GLDeclaration final : public RefCounted<IVertexDeclaration>, public GLObject {
public:
    GLDeclaration(Device* device, std::vector<VertexElement> elements);
    ~GLDeclaration() override;
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    Result GetDeclaration(VertexElement* elements, uint32_t* count) override;
    const std::shared_ptr<const std::vector<VertexElement>>& Elements() const { return m_Elements; }

private:
    std::shared_ptr<const std::vector<VertexElement>> m_Elements;
};

template <class Api>
class GLShader final : public RefCounted<Api>, public GLObject {
public:
    GLShader(Device* device, bool vertex, std::string label, uint32_t name);
    ~GLShader() override;
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    std::string_view GetLabel() override { return m_Label; }

    uint32_t Name() const { return m_Name; }
    const std::string& Label() const { return m_Label; }
    // The program both stages were linked into by the program host (null
    // for shaders made one at a time).
    std::shared_ptr<LinkedProgram> program;
    bool writesPointSize = false;
    // The vertex stage of a host program: this pass's uniform values (every
    // element of each uniform) and the serial that names them.
    std::vector<std::vector<uint32_t>> uniformValues;
    uint64_t uniformSerial = 0;
    // A stage of a program linked before holds its text until it is linked
    // with a stage of another program (Device::ProgramFor), the only use of
    // its own GL name.
    std::string deferredSource;
    void SetName(uint32_t name) { m_Name = name; }

private:
    bool m_Vertex;
    std::string m_Label;
    uint32_t m_Name;
};

using GLVertexShader = GLShader<IVertexShader>;
using GLPixelShader = GLShader<IPixelShader>;

class GLQuery final : public RefCounted<IQuery>, public GLObject {
public:
    GLQuery(Device* device, uint32_t type);
    ~GLQuery() override;
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return m_Type; }
    uint32_t GetDataSize() override { return 4; }
    Result Issue(uint32_t flags) override;
    Result GetData(void* data, uint32_t size, uint32_t flags) override;

private:
    uint32_t m_Type;
    void* m_Sync = nullptr;  // EVENT: the fence of the last Issue(END)
    uint32_t m_Query = 0;    // OCCLUSION
    bool m_Issued = false;
    bool m_Active = false;
};

}  // namespace Platform::Gfx::GL
