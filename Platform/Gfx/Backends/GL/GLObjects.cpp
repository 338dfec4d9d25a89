/*
 * Implements the device's resources on top of GL objects. Buffers and textures keep a copy in
 * system memory: a lock hands out a pointer into that copy, and the unlock sends the changes to
 * GL, so GL memory is never mapped. Objects report their creation and their end to the device,
 * with byte counts that must match, and make the context current before their own GL calls. The
 * surfaces of a texture share its reference count and lock state and are deleted with it. Storage
 * that can be attached is identified by a key made from its GL name, which the device is told of
 * before the name is deleted.
 */
#include "Platform/Gfx/Backends/GL/GLObjects.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Backends/GL/GLDeviceInternal.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dxt.h"

namespace Platform::Gfx::GL {
namespace {

// Bytes a DISCARD lock fills the buffer's copy with, so that code relying on
// the old contents shows up as it would on a real driver.
constexpr uint8_t kGoDiscardMarker = 0xCD;

// Used for the first allocation and again when a DISCARD lock replaces the storage, so both carry
// the same hint.
GLenum GoBufferUsage(uint32_t usage) { return (usage & USAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

}  // namespace

// Packs kind, name and level into one number: the kind from bit 60, the name from bit 8, the level
// in the low 8 bits. Texture 5 at level 2 gives 0x1000000000000502, while renderbuffer 5 gives
// 0x2000000000000500, so equal names of the two kinds don't collide. Key 0 means no storage.
uint64_t AttachmentKeyOf(uint32_t name, uint32_t level, bool texture) {
    if (name == 0) return 0;
    return (texture ? 1ull << 60 : 2ull << 60) | (uint64_t{name} << 8) | (level & 0xFFu);
}

// ------------------------------------------------------------------ base
GLObject::GLObject(Device* device, Pool pool, bool internal) : m_Device(device), m_Pool(pool), m_Internal(internal) {
    // An internal object takes no reference, because one held by the device itself would otherwise
    // keep the device alive for ever. The destructor tests the same flag, so the count stays
    // balanced.
    if (!internal) m_Device->AddRef();
}

// Runs after the destructor of the derived class, so the device is still referenced while that one
// reports to it and deletes GL names.
GLObject::~GLObject() {
    if (!m_Internal) m_Device->Release();
}

Result GLObject::DeviceOf(IDevice** device) {
    if (device == nullptr) return ERR_INVALIDCALL;
    *device = m_Device;
    // The caller receives a reference of its own and must release it.
    m_Device->AddRef();
    return S_OK;
}

// GL calls act on whichever context is current on the thread, so the methods below call this
// before they touch GL.
void GLObject::Current() const { m_Device->MakeCurrent(); }

// ------------------------------------------------------------------ buffers
template <class Api>
GLBuffer<Api>::GLBuffer(Device* device, uint32_t target, uint32_t size, uint32_t usage, Pool pool)
    : GLObject(device, pool, false), m_Target(target), m_Size(size), m_Usage(usage),
      m_Shadow(static_cast<uint8_t*>(std::calloc(std::max<uint32_t>(size, 1), 1))) {
    // At least one byte is requested even for size 0, so null here means that memory ran out.
    // Throwing now comes before the GL name and the device's count, which leaves neither to undo.
    if (m_Shadow == nullptr) throw std::bad_alloc();
    Current();
    glGenBuffers(1, &m_Name);
    device->ObjectCreated(this, pool == POOL_DEFAULT ? size : 0);
}

// Storage is allocated on the first call, from the whole shadow, so whatever was written before
// then arrives in one upload. Code that needs the GL buffer must get its name here and not read
// m_Name, which has no storage until m_Stored is set.
template <class Api>
uint32_t GLBuffer<Api>::Name() {
    if (!m_Stored) {
        m_Stored = true;
        Current();
        // The copy target is used so that the vertex buffer binding, and the index buffer binding
        // kept in the vertex array object, are left alone.
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
        glBufferData(GL_COPY_WRITE_BUFFER, m_Size, m_Shadow.get(), GoBufferUsage(m_Usage));
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // Its errors are the draw's or the unlock's, which check them.
    }
    return m_Name;
}

template <class Api>
GLBuffer<Api>::~GLBuffer() {
    // Passes the same amount as the constructor did, or the device's count of default-pool bytes
    // would drift.
    Owner()->ObjectGone(this, PoolOf() == POOL_DEFAULT ? m_Size : 0);
    Current();
    glDeleteBuffers(1, &m_Name);
}

// Hands out a pointer into the shadow, and one lock at a time is allowed. On failure the caller's
// pointer is null, provided there was one to write to.
template <class Api>
Result GLBuffer<Api>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (data == nullptr) return ERR_INVALIDCALL;
    *data = nullptr;
    if (m_Locked || offset > m_Size) return ERR_INVALIDCALL;
    // Size 0 means the rest of the buffer: offset 60 in a buffer of 100 bytes locks 40. An offset
    // equal to the buffer size gives an empty lock, which Unlock ends without an upload.
    if (size == 0) size = m_Size - offset;
    // The sum is taken in 64 bits, since in 32 bits offset 16 plus size 0xFFFFFFF8 would wrap to 8
    // and pass.
    if (uint64_t{offset} + size > m_Size) return ERR_INVALIDCALL;
    // Without USAGE_DYNAMIC the flag is ignored and the old contents stay. A buffer that has no GL
    // storage yet has nothing to orphan, so only its shadow is refilled.
    if ((flags & LOCK_DISCARD) != 0 && (m_Usage & USAGE_DYNAMIC) != 0) {
        // Orphaning: the buffer gets new storage; draws already made keep
        // reading the old.
        if (m_Stored) {
            Current();
            glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
            glBufferData(GL_COPY_WRITE_BUFFER, m_Size, nullptr, GoBufferUsage(m_Usage));
            glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        }
        std::fill(m_Shadow.get(), m_Shadow.get() + m_Size, kGoDiscardMarker);
        Owner()->BufferOrphaned();
        Owner()->CheckErrors("Lock(DISCARD)");
    }
    m_Locked = true;
    // Unlock takes no arguments, so the range and flags are kept for it.
    m_LockOffset = offset;
    m_LockSize = size;
    m_LockFlags = flags;
    *data = m_Shadow.get() + offset;
    return S_OK;
}

template <class Api>
Result GLBuffer<Api>::Unlock() {
    if (!m_Locked) return ERR_INVALIDCALL;
    m_Locked = false;
    // A read-only lock changes nothing, so it causes no upload and doesn't bring the GL storage
    // into being either.
    if ((m_LockFlags & LOCK_READONLY) != 0 || m_LockSize == 0) return S_OK;
    // A buffer without storage gets it from the whole shadow.
    if (!m_Stored) {
        Name();
        Owner()->CheckErrors("Unlock");
        return S_OK;
    }
    // NOOVERWRITE and plain locks send only the range; what was drawn from
    // the rest stays as it is.
    Current();
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, m_LockOffset, m_LockSize, m_Shadow.get() + m_LockOffset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    Owner()->CheckErrors("Unlock");
    return S_OK;
}

GLVertexBuffer::GLVertexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t fvf, Pool pool)
    : GLBuffer(device, GL_ARRAY_BUFFER, size, usage, pool), m_Fvf(fvf) {}

Result GLVertexBuffer::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_IVertexBuffer});
}

Result GLVertexBuffer::GetDesc(VertexBufferDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = VertexBufferDesc{FMT_UNKNOWN, RTYPE_VERTEXBUFFER, Usage(), PoolOf(), Size(), m_Fvf};
    return S_OK;
}

GLIndexBuffer::GLIndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool)
    : GLBuffer(device, GL_ELEMENT_ARRAY_BUFFER, size, usage, pool), m_Format(format) {}

Result GLIndexBuffer::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_IIndexBuffer});
}

Result GLIndexBuffer::GetDesc(IndexBufferDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = IndexBufferDesc{m_Format, RTYPE_INDEXBUFFER, Usage(), PoolOf(), Size()};
    return S_OK;
}

// The template bodies are in this source file, so these two instantiations supply the code that
// other files link against.
template class GLBuffer<IVertexBuffer>;
template class GLBuffer<IIndexBuffer>;

// ------------------------------------------------------------------ textures
GLTexture::GLTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                     Pool pool, const GLFormat& gl)
    : GLObject(device, pool, false),
      m_Width(width),
      m_Height(height),
      m_Levels(levels),
      m_Usage(usage),
      m_Format(format),
      m_GL(gl),
      m_Level(levels) {
    // Counted from the device format, so a DXT texture that is decoded to RGBA still counts at its
    // compressed size.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i) bytes += LevelBytes(format, Width(i), Height(i));
    // A format without GL storage still makes an object, but its name stays 0 and LockRect refuses
    // it.
    if (gl.internalFormat != 0) {
        Current();
        // Binding on the scratch unit leaves the textures bound to the other units in place. The
        // scratch unit remains the active one afterwards.
        glActiveTexture(GL_TEXTURE0 + kGdScratchUnit);
        glGenTextures(1, &m_Name);
        glBindTexture(GL_TEXTURE_2D, m_Name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // GL's default maximum level is 1000, and mipmapped sampling would treat a shorter chain
        // as incomplete. With 3 levels this sets 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        for (int c = 0; c < 4; ++c) {
            static const GLenum kSwizzle[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                              GL_TEXTURE_SWIZZLE_A};
            // Only channels with a non-zero entry are changed: X1R5G5B5 sets just alpha, while L8
            // sets all four.
            if (gl.swizzle[c] != 0) glTexParameteri(GL_TEXTURE_2D, kSwizzle[c], gl.swizzle[c]);
        }
        for (uint32_t i = 0; i < levels; ++i) {
            const GLsizei w = static_cast<GLsizei>(Width(i)), h = static_cast<GLsizei>(Height(i));
            if (gl.compressed) {
                // The compressed call gets zeroed blocks of exactly the level's size, so the level
                // starts with defined contents. The uncompressed call below passes null, which
                // allocates storage and leaves its contents undefined.
                const std::vector<uint8_t> zeros(static_cast<size_t>(LevelBytes(format, Width(i), Height(i))), 0);
                glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), gl.internalFormat, w, h, 0,
                                       static_cast<GLsizei>(zeros.size()), zeros.data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(gl.internalFormat), w, h, 0,
                             gl.format, gl.type, nullptr);
            }
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        device->CheckErrors("CreateTexture");
    }
    device->ObjectCreated(this, pool == POOL_DEFAULT ? bytes : 0);
    // Kept so that the destructor subtracts exactly what was added here.
    m_Bytes = pool == POOL_DEFAULT ? bytes : 0;
}

GLTexture::~GLTexture() {
    // Surfaces handed out by GetSurfaceLevel belong to their level. No reference to them can
    // remain here, since each one was counted on this texture.
    for (Level& l : m_Level) {
        delete l.surface;
        l.surface = nullptr;
    }
    Owner()->ObjectGone(this, m_Bytes);
    // Has to come before the deletion: GL may give the same name to a new texture, whose keys
    // would then equal the old ones.
    for (uint32_t i = 0; i < m_Levels; ++i) Owner()->SurfaceStorageGone(AttachmentKeyOf(m_Name, i, true));
    if (m_Name != 0) {
        Current();
        glDeleteTextures(1, &m_Name);
    }
}

Result GLTexture::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_IBaseTexture, &IID_ITexture});
}

uint32_t GLTexture::Width(uint32_t level) const { return LevelSize(m_Width, level); }
uint32_t GLTexture::Height(uint32_t level) const { return LevelSize(m_Height, level); }

Result GLTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (desc == nullptr || level >= m_Levels) return ERR_INVALIDCALL;
    *desc = SurfaceDesc{m_Format, RTYPE_SURFACE, m_Usage, PoolOf(), MULTISAMPLE_NONE, 0, Width(level), Height(level)};
    return S_OK;
}

// Gives access to the level's shadow, not to GL memory. Render targets and depth textures are
// refused, as are formats without GL storage. Once the first check has passed, a failure leaves
// null bits and pitch 0 in the result.
Result GLTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (locked == nullptr || level >= m_Levels) return ERR_INVALIDCALL;
    *locked = LockedRect{0, nullptr};
    if ((m_Usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) != 0 || m_GL.internalFormat == 0) {
        return ERR_INVALIDCALL;
    }
    Level& l = m_Level[level];
    if (l.locked) return ERR_INVALIDCALL;
    const uint32_t w = Width(level), h = Height(level);
    Rect r = rect != nullptr ? *rect : Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    // Right and bottom are exclusive, so a rectangle may end at the level's size, and an empty or
    // inverted one is refused.
    if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(w) || r.bottom > static_cast<int32_t>(h) ||
        r.left >= r.right || r.top >= r.bottom) {
        return ERR_INVALIDCALL;
    }
    const bool compressed = IsCompressedFormat(m_Format);
    // The returned pointer can only address whole 4x4 blocks. Right and bottom aren't checked,
    // which is harmless to the upload because a compressed level is sent whole.
    if (compressed && ((r.left % 4) != 0 || (r.top % 4) != 0)) return ERR_INVALIDCALL;
    // The shadow is made on the first lock of a level and then kept, so later locks, read-only
    // ones included, see what was written before.
    if (l.shadow.empty()) {
        l.pitch = RowPitch(m_Format, w);
        l.rows = RowCount(m_Format, h);
        l.shadow.assign(size_t{l.pitch} * l.rows, 0);
    }
    const FormatInfo* info = GetFormatInfo(m_Format);
    // For compressed formats rows and columns count blocks. With 8-byte blocks, left 8 and top 4
    // give row 1 and column 16, so the pointer is one pitch plus 16 bytes in. With 32-bit pixels,
    // left 3 and top 2 give two pitches plus 12.
    const size_t row = compressed ? static_cast<size_t>(r.top / 4) : static_cast<size_t>(r.top);
    const size_t column = compressed ? static_cast<size_t>(r.left / 4) * info->blockBytes
                                     : static_cast<size_t>(r.left) * (info->bitsPerPixel / 8);
    l.locked = true;
    l.lockedRect = r;
    l.lockFlags = flags;
    locked->Pitch = static_cast<int32_t>(l.pitch);
    locked->Bits = l.shadow.data() + row * l.pitch + column;
    return S_OK;
}

Result GLTexture::UnlockRect(uint32_t level) {
    if (level >= m_Levels || !m_Level[level].locked) return ERR_INVALIDCALL;
    Level& l = m_Level[level];
    l.locked = false;
    // Only the locked rectangle is sent, and a read-only lock sends nothing.
    if ((l.lockFlags & LOCK_READONLY) == 0) UploadLevel(level, &l.lockedRect);
    return S_OK;
}

// Copies from the level's shadow to GL, where a null rect stands for the whole level. It does
// nothing if the level was never locked or the texture has no GL name. For compressed formats the
// rect is ignored and the whole level goes up.
void GLTexture::UploadLevel(uint32_t level, const Rect* rect) {
    Level& l = m_Level[level];
    if (l.shadow.empty() || m_Name == 0) return;
    Current();
    glActiveTexture(GL_TEXTURE0 + kGdScratchUnit);
    glBindTexture(GL_TEXTURE_2D, m_Name);
    const uint32_t w = Width(level), h = Height(level);
    const GLint lv = static_cast<GLint>(level);
    if (IsCompressedFormat(m_Format)) {
        if (m_GL.compressed) {
            glCompressedTexSubImage2D(GL_TEXTURE_2D, lv, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                      m_GL.internalFormat, static_cast<GLsizei>(l.shadow.size()), l.shadow.data());
        } else {
            // The decode-on-upload path: the driver gets RGBA.
            std::vector<uint8_t> rgba(size_t{w} * h * 4);
            // If decoding fails nothing is uploaded, and the texture keeps its previous contents.
            if (DecodeDxtLevel(m_Format, l.shadow.data(), l.shadow.size(), l.pitch, w, h, rgba.data())) {
                glTexSubImage2D(GL_TEXTURE_2D, lv, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                                GL_UNSIGNED_BYTE, rgba.data());
            }
        }
    } else {
        const uint32_t bytesPerPixel = GetFormatInfo(m_Format)->bitsPerPixel / 8;
        const Rect r = rect != nullptr ? *rect : Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
        // GL counts the row length in pixels, not bytes: a pitch of 256 at 4 bytes per pixel gives
        // 64. It lets GL step over the rest of each shadow row when the rectangle is narrower than
        // the level.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.pitch / bytesPerPixel));
        const uint8_t* first = l.shadow.data() + static_cast<size_t>(r.top) * l.pitch +
                               static_cast<size_t>(r.left) * bytesPerPixel;
        // Row r.top of the image is storage row r.top: images are kept top
        // row first.
        glTexSubImage2D(GL_TEXTURE_2D, lv, r.left, r.top, r.right - r.left, r.bottom - r.top, m_GL.format, m_GL.type,
                        first);
        // This is context state, so it is put back to 0. The decode path above relies on that, as
        // its rows are tightly packed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    Owner()->CheckErrors("UnlockRect");
}

Result GLTexture::GetSurfaceLevel(uint32_t level, ISurface** surface) {
    if (surface == nullptr || level >= m_Levels) return ERR_INVALIDCALL;
    Level& l = m_Level[level];
    // Created on first request and then reused, so repeated calls return the same pointer. The
    // reference added next is counted on the texture, which therefore lives as long as the caller
    // holds the surface.
    if (l.surface == nullptr) l.surface = new GLSurface(Owner(), this, level);
    l.surface->AddRef();
    *surface = l.surface;
    return S_OK;
}

// ------------------------------------------------------------------ surfaces
GLSurface::GLSurface(Device* device, uint32_t width, uint32_t height, Format format, uint32_t usage, bool internal,
                     bool deferStorage)
    : GLObject(device, POOL_DEFAULT, internal), m_Format(format), m_Usage(usage), m_Width(width), m_Height(height) {
    // Surfaces made here are renderbuffers, with no upload path, so the choice about decoding DXT
    // has no bearing on them.
    const GLFormat gl = GLFormatOf(format, false);
    if (gl.internalFormat != 0) {
        Current();
        glGenRenderbuffers(1, &m_Renderbuffer);
        // A non-zero m_StorageFormat means that the storage is still to be allocated. With
        // deferStorage it stays so until Renderbuffer() is first called, and the name exists
        // meanwhile.
        m_StorageFormat = gl.internalFormat;
        if (!deferStorage) {
            Renderbuffer();
            device->CheckErrors("CreateSurface");
        }
    }
    device->ObjectCreated(this, LevelBytes(format, width, height));
}

// Allocates the storage on the first call and clears m_StorageFormat so that later calls only
// return the name. Code about to use the renderbuffer must come through here. A format without GL
// storage yields 0.
uint32_t GLSurface::Renderbuffer() {
    if (m_StorageFormat != 0) {
        const GLenum format = m_StorageFormat;
        m_StorageFormat = 0;
        Current();
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    return m_Renderbuffer;
}

GLSurface::GLSurface(Device* device, GLTexture* container, uint32_t level)
    : GLObject(device, container->PoolOf(), false),
      m_Container(container),
      m_Level(level),
      m_Format(container->FormatOf()),
      m_Usage(container->Usage()),
      m_Width(container->Width(level)),
      m_Height(container->Height(level)) {
    // Counted as its destructor uncounts it: a level of a default-pool
    // texture is a live default-pool object as long as its texture.
    device->ObjectCreated(this, 0);
}

GLSurface::~GLSurface() {
    if (m_Container != nullptr) {
        // Dies with its texture: unbinds itself from the device.
        Owner()->ObjectGone(this, 0);
        return;
    }
    // The constructor for standalone surfaces added these bytes. A texture's level added 0
    // instead, because the texture counts its own.
    Owner()->ObjectGone(this, LevelBytes(m_Format, m_Width, m_Height));
    if (m_Renderbuffer != 0) {
        // Reported while the name is still ours, before GL can give it to another renderbuffer.
        Owner()->SurfaceStorageGone(AttachmentKey());
        Current();
        glDeleteRenderbuffers(1, &m_Renderbuffer);
    }
}

// A surface that belongs to a texture has no lifetime of its own, so its references count on the
// texture and the numbers returned are the texture's. A standalone surface counts for itself.
uint32_t GLSurface::AddRef() { return m_Container != nullptr ? m_Container->AddRef() : RefCounted::AddRef(); }

uint32_t GLSurface::Release() {
    // The texture may die here and take this surface with it.
    if (GLTexture* container = m_Container) return container->Release();
    return RefCounted::Release();
}

Result GLSurface::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_ISurface});
}

Result GLSurface::GetDesc(SurfaceDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = SurfaceDesc{m_Format, RTYPE_SURFACE, m_Usage, PoolOf(), MULTISAMPLE_NONE, 0, m_Width, m_Height};
    return S_OK;
}

// The lock state lives in the texture's level, so a lock taken through the surface can be ended
// through the texture and the reverse. Standalone surfaces have no shadow and refuse.
Result GLSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (m_Container == nullptr) {
        if (locked != nullptr) *locked = LockedRect{0, nullptr};
        return ERR_INVALIDCALL;
    }
    return m_Container->LockRect(m_Level, locked, rect, flags);
}

Result GLSurface::UnlockRect() {
    if (m_Container == nullptr) return ERR_INVALIDCALL;
    return m_Container->UnlockRect(m_Level);
}

bool GLSurface::IsDepth() const { return IsDepthFormat(m_Format); }

bool GLSurface::HasStencil() const { return m_Format == FMT_D24S8 || m_Format == FMT_D15S1; }

// Gives a level the same key that the texture's destructor reports. It reads m_Renderbuffer
// directly, so asking for the key doesn't allocate deferred storage.
uint64_t GLSurface::AttachmentKey() const {
    if (m_Container != nullptr) return AttachmentKeyOf(m_Container->Name(), m_Level, true);
    return AttachmentKeyOf(m_Renderbuffer, 0, false);
}

// ------------------------------------------------------------------ declarations
GLDeclaration::GLDeclaration(Device* device, std::vector<VertexElement> elements)
    : GLObject(device, POOL_MANAGED, false),
      m_Elements(std::make_shared<const std::vector<VertexElement>>(std::move(elements))) {
    device->ObjectCreated(this, 0);
}

GLDeclaration::~GLDeclaration() { Owner()->ObjectGone(this, 0); }

Result GLDeclaration::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IVertexDeclaration});
}

// The list is stored without its end marker, which is added on the way out: three elements give a
// count of 4. Passing null elements asks just for that count. An array that is too small is an
// error and leaves the caller's count unchanged.
Result GLDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) {
    if (count == nullptr) return ERR_INVALIDCALL;
    const uint32_t n = static_cast<uint32_t>(m_Elements->size()) + 1;
    if (elements != nullptr) {
        if (*count < n) return ERR_INVALIDCALL;
        std::copy(m_Elements->begin(), m_Elements->end(), elements);
        elements[n - 1] = DeclEnd();
    }
    *count = n;
    return S_OK;
}

// ------------------------------------------------------------------ shaders
template <class Api>
GLShader<Api>::GLShader(Device* device, bool vertex, std::string label, uint32_t name)
    : GLObject(device, POOL_MANAGED, false), m_Vertex(vertex), m_Label(std::move(label)), m_Name(name) {
    // The shader object arrives already created under the given name, and from here on this object
    // owns it and deletes it.
    device->ObjectCreated(this, 0);
}

template <class Api>
GLShader<Api>::~GLShader() {
    Owner()->ObjectGone(this, 0);
    Current();
    // A program can be shared, and a use count of 1 means that this is the last holder. The device
    // is told while the pointer is still valid, before reset destroys the program.
    if (program && program.use_count() == 1) Owner()->ProgramGone(program.get());
    program.reset();
    if (m_Name != 0) glDeleteShader(m_Name);
}

template <class Api>
Result GLShader<Api>::QueryInterface(const InterfaceId& id, void** object) {
    // One template serves both kinds of shader, so the interface it answers to depends on
    // m_Vertex.
    return AnswerQuery(this, id, object, {m_Vertex ? &IID_IVertexShader : &IID_IPixelShader});
}

template class GLShader<IVertexShader>;
template class GLShader<IPixelShader>;

// ------------------------------------------------------------------ queries
GLQuery::GLQuery(Device* device, uint32_t type) : GLObject(device, POOL_DEFAULT, false), m_Type(type) {
    // Occlusion queries need a GL query object. Event queries use a fence instead, which Issue
    // creates.
    if (type == QUERYTYPE_OCCLUSION) {
        Current();
        glGenQueries(1, &m_Query);
    }
    device->ObjectCreated(this, 0);
}

GLQuery::~GLQuery() {
    Owner()->ObjectGone(this, 0);
    Current();
    if (m_Sync != nullptr) glDeleteSync(static_cast<GLsync>(m_Sync));
    // A count still running is ended before its query is deleted, so that the target is free for
    // the next one.
    if (m_Active) glEndQuery(GL_SAMPLES_PASSED);
    if (m_Query != 0) glDeleteQueries(1, &m_Query);
}

Result GLQuery::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IQuery});
}

// An event query places a fence after the commands issued so far, replacing any earlier fence. An
// occlusion query starts counting samples at BEGIN and stops at END, and an END without a BEGIN is
// accepted and has no effect.
Result GLQuery::Issue(uint32_t flags) {
    Current();
    if (m_Type == QUERYTYPE_EVENT) {
        if ((flags & ISSUE_END) == 0) return ERR_INVALIDCALL;
        if (m_Sync != nullptr) glDeleteSync(static_cast<GLsync>(m_Sync));
        m_Sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        m_Issued = true;
        Owner()->CheckErrors("Issue");
        return S_OK;
    }
    if ((flags & ISSUE_BEGIN) != 0) {
        // GL allows one active query per target, so a second BEGIN ends the running count and
        // starts afresh.
        if (m_Active) glEndQuery(GL_SAMPLES_PASSED);
        glBeginQuery(GL_SAMPLES_PASSED, m_Query);
        m_Active = true;
        // Until the matching END, GetData refuses, so a result from an earlier round can't be
        // taken for this one.
        m_Issued = false;
    }
    if ((flags & ISSUE_END) != 0 && m_Active) {
        glEndQuery(GL_SAMPLES_PASSED);
        m_Active = false;
        m_Issued = true;
    }
    Owner()->CheckErrors("Issue");
    return S_OK;
}

// Polls without blocking: S_FALSE means not ready yet, S_OK that the value was written. Null data
// just asks whether the result is there, and otherwise at least 4 bytes are needed.
Result GLQuery::GetData(void* data, uint32_t size, uint32_t flags) {
    if (data != nullptr && size < 4) return ERR_INVALIDCALL;
    Current();
    // This is the value an event reports once its fence is passed. An event query that was never
    // issued has no fence and reports 1 at once.
    uint32_t value = 1;
    if (m_Type == QUERYTYPE_EVENT) {
        if (m_Sync != nullptr) {
            // The timeout of 0 makes this a test and not a wait. The flush bit sends pending
            // commands on their way, without which the fence might never be reached while the
            // caller keeps polling.
            const GLenum status = glClientWaitSync(static_cast<GLsync>(m_Sync),
                                                   (flags & GETDATA_FLUSH) != 0 ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
            if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
            if (status == GL_WAIT_FAILED) {
                Owner()->CheckErrors("GetData");
                return ERR_INVALIDCALL;
            }
        }
    } else {
        if (m_Active || !m_Issued) return ERR_INVALIDCALL;
        GLuint available = 0;
        glGetQueryObjectuiv(m_Query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0) {
            // Flushing lets a caller that polls in a loop get its result in the end, as the
            // commands may still be queued.
            if ((flags & GETDATA_FLUSH) != 0) glFlush();
            return S_FALSE;
        }
        glGetQueryObjectuiv(m_Query, GL_QUERY_RESULT, &value);
    }
    if (data != nullptr) std::memcpy(data, &value, 4);
    return S_OK;
}

}  // namespace Platform::Gfx::GL
