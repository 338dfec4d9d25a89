/*
 * Keeps the buffers, textures, surfaces, vertex declarations, shaders and queries of a recording
 * device in plain memory, without drawing anything. An object registers with its device when built
 * and leaves it when destroyed, unless it was orphaned first. Locks check their arguments, report
 * broken rules as violations, allocate the bytes on demand, hand out a pointer and add a record to
 * the object's log; an unlock must come before the next lock of the same storage. A texture level
 * and the surfaces made from it share one SurfaceStorage, so pixels, pending fills and the locked
 * flag are common to both.
 */
#include "Platform/Gfx/Backends/Recording/RecordingObjects.h"

#include <cstring>

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Names.h"

namespace Platform::Gfx::Recording {
namespace {

// Gives the part of Name() before the '#': a texture with serial 7 is "tex#7". These names appear
// in traces and violation texts, so changing a prefix changes that output. The switch has no
// default, which lets compilers warn when a kind is added without a prefix.
const char* ObjectKindPrefix(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::VertexBuffer: return "vb";
        case ObjectKind::IndexBuffer: return "ib";
        case ObjectKind::Texture: return "tex";
        case ObjectKind::Surface: return "surf";
        case ObjectKind::Declaration: return "decl";
        case ObjectKind::VertexShader: return "vs";
        case ObjectKind::PixelShader: return "ps";
        case ObjectKind::Query: return "query";
    }
    return "obj";
}

// True if either flag is set. Both are meant for storage created with USAGE_DYNAMIC, and the
// callers compare this answer with the usage bits.
bool ObjectLockFlagsNeedDynamic(uint32_t flags) { return (flags & (LOCK_DISCARD | LOCK_NOOVERWRITE)) != 0; }

// Shared body of LockRect on a texture level or a surface.
Result ObjectLockLevel(RecordingObject& owner, SurfaceStorage& level, uint32_t levelIndex, uint32_t usage,
                       bool lockable, LockedRect* locked, const Rect* rect, uint32_t flags,
                       std::vector<LockRecord>& log, void (*violate)(RecordingObject&, const char*, std::string)) {
    const std::string where = owner.Name() + " level " + std::to_string(levelIndex);
    // A null result pointer fails without a violation, unlike the checks below. No failure path
    // touches the locked flag, the bytes or the log.
    if (locked == nullptr) return ERR_INVALIDCALL;
    if (level.locked) {
        violate(owner, "lock.relock", where + " is locked already");
        return ERR_INVALIDCALL;
    }
    if (!lockable) {
        violate(owner, "lock.not-lockable", where + " cannot be locked (render target or depth format)");
        return ERR_INVALIDCALL;
    }
    // Reported but not refused: there is no return here, so the lock goes ahead and can still
    // succeed.
    if (ObjectLockFlagsNeedDynamic(flags) && (usage & USAGE_DYNAMIC) == 0) {
        violate(owner, "lock.static", where + ": " + LockFlagsName(flags) + " on a texture without USAGE_DYNAMIC");
    }
    uint32_t x = 0, y = 0, x1 = level.width, y1 = level.height;
    if (rect != nullptr) {
        // The signed tests come first: once left and top are at least 0 and right and bottom are
        // greater, the casts to unsigned cannot turn a negative edge into a huge one. Empty
        // rectangles fail too, because left must be strictly less than right.
        const bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                            rect->top < rect->bottom && static_cast<uint32_t>(rect->right) <= level.width &&
                            static_cast<uint32_t>(rect->bottom) <= level.height;
        // Compressed formats store 4x4 blocks, so a pointer can only start at a block corner: left
        // 4, top 8 passes, left 2 does not.
        const bool aligned = !IsCompressedFormat(level.format) || ((rect->left % 4) == 0 && (rect->top % 4) == 0);
        if (!inside || !aligned) {
            violate(owner, "lock.range", where + ": rectangle outside the level or not on 4x4 blocks");
            return ERR_INVALIDCALL;
        }
        x = static_cast<uint32_t>(rect->left);
        y = static_cast<uint32_t>(rect->top);
        x1 = static_cast<uint32_t>(rect->right);
        y1 = static_cast<uint32_t>(rect->bottom);
    }
    // Bytes() also writes out a pending fill. That must happen before the pointer is handed out,
    // or the fill would later land on top of what the caller wrote.
    std::vector<uint8_t>& bytes = level.Bytes();
    // The marker covers the whole level even if only a rectangle is locked, so code that counts on
    // old contents after a discard reads marker bytes instead.
    if ((flags & LOCK_DISCARD) != 0) std::memset(bytes.data(), kDiscardMarker, bytes.size());
    // Rows here are rows of storage, which are block rows for compressed formats: y = 8 gives
    // firstRow 2. The end row comes from RowCount, so both ends are in the same unit before the
    // subtraction.
    const uint32_t firstRow = IsCompressedFormat(level.format) ? y / 4 : y;
    const uint32_t rowCount = RowCount(level.format, y1) - firstRow;
    // RowPitch serves as a width-to-bytes conversion here: the size of the x pixels left of the
    // rectangle is the offset into the row. This holds only while RowPitch adds no padding to a
    // row.
    const uint32_t columnBytes = RowPitch(level.format, x);
    locked->Pitch = static_cast<int32_t>(level.pitch);
    locked->Bits = bytes.data() + size_t{firstRow} * level.pitch + columnBytes;
    level.locked = true;
    // For pixels the record holds a first row and a byte count of whole rows, whatever the
    // rectangle's width: 2 rows at pitch 64 are logged as 128. Buffer locks put a byte offset in
    // the same place.
    log.push_back(LockRecord{levelIndex, firstRow, rowCount * level.pitch, flags});
    (void)x1;
    return S_OK;
}

// Reports through the owning device, or through the platform-wide reporter once the object is
// orphaned. It is passed to ObjectLockLevel as a function pointer because RecordingObject::Violate
// is protected and out of reach for a free function.
void ObjectViolate(RecordingObject& owner, const char* code, std::string text) {
    if (Device* device = owner.Owner()) {
        device->Violate(code, std::move(text));
    } else {
        Platform::ReportViolation(code, std::move(text));
    }
}

}  // namespace

// ------------------------------------------------------------ base object
RecordingObject::RecordingObject(Device* device, ObjectKind kind, Pool pool, bool internal)
    : m_Device(device), m_Serial(device->NextSerial()), m_Kind(kind), m_Pool(pool), m_Internal(internal) {
    // The derived part is not built yet at this point, so Register must not call virtual methods
    // such as Interface() on the object.
    device->Register(this);
    // Internal objects are owned by the device. A reference from them back to it would form a
    // cycle and keep the device alive for good.
    if (!internal) device->AddRef();
}

RecordingObject::~RecordingObject() {
    // An orphaned object outlived its device: there is nothing left to unregister from, and no
    // accounting or reference to give back.
    if (m_Device == nullptr) return;
    Device* device = m_Device;
    if (m_AccountedBytes != 0) device->AddDefaultPoolBytes(-m_AccountedBytes);
    device->Unregister(this);
    // Must stay last, since this may drop the final reference and destroy the device that the
    // lines above still use.
    if (!m_Internal) device->Release();
}

std::string RecordingObject::Name() const { return std::string(ObjectKindPrefix(m_Kind)) + "#" + std::to_string(m_Serial); }

Result RecordingObject::DeviceOf(IDevice** device) {
    if (device == nullptr) return ERR_INVALIDCALL;
    *device = m_Device;
    // An orphaned object has already stored null in the caller's pointer when it fails here. On
    // success the caller receives a reference of its own and must release it.
    if (m_Device == nullptr) return ERR_INVALIDCALL;
    m_Device->AddRef();
    return S_OK;
}

void RecordingObject::Violate(const char* code, std::string text) { ObjectViolate(*this, code, std::move(text)); }

void RecordingObject::TraceCall(std::string_view op, std::string args) {
    // Calls on an orphaned object are not traced, but still do their work. The lock methods trace
    // before they validate, so rejected calls show up in the trace as well.
    if (m_Device != nullptr) m_Device->TraceCall(op, std::move(args));
}

void RecordingObject::AccountDefaultPool(uint64_t bytes) {
    // Other pools are not counted. The sum is remembered in m_AccountedBytes so that the
    // destructor subtracts exactly what was added here.
    if (m_Pool != POOL_DEFAULT || m_Device == nullptr) return;
    m_AccountedBytes += static_cast<int64_t>(bytes);
    m_Device->AddDefaultPoolBytes(static_cast<int64_t>(bytes));
}

// ---------------------------------------------------------------- storage
SurfaceStorage SurfaceStorage::Make(Format format, uint32_t width, uint32_t height) {
    SurfaceStorage s;
    s.format = format;
    s.width = width;
    s.height = height;
    // Only the layout is computed; Size() is valid from here on, while the pixel memory waits for
    // the first Bytes().
    s.pitch = RowPitch(format, width);
    s.rows = RowCount(format, height);
    return s;
}

std::vector<uint8_t>& SurfaceStorage::Bytes() {
    // Allocation comes before the fill because WritePendingFill indexes straight into the vector.
    // Later calls do not resize it, so a pointer handed out by a lock stays valid across them.
    if (bytes.empty() && Size() > 0) bytes.assign(static_cast<size_t>(Size()), 0);
    if (!m_FillPixel.empty()) WritePendingFill();
    return bytes;
}

void SurfaceStorage::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* pixel, uint32_t pixelBytes) {
    // An empty rectangle changes nothing and must not replace a fill that is still pending.
    if (x0 >= x1 || y0 >= y1) return;
    // A pending fill that this one covers is never seen: it is dropped.
    if (!m_FillPixel.empty() && !(x0 <= m_FillX0 && y0 <= m_FillY0 && x1 >= m_FillX1 && y1 >= m_FillY1)) {
        // Only one fill can be pending, so an older one that would stay partly visible is written
        // out first. With (0,0)-(4,4) pending, a fill of (2,2)-(6,6) forces the write, while
        // (0,0)-(8,8) simply replaces it.
        Bytes();
    }
    m_FillX0 = x0, m_FillY0 = y0, m_FillX1 = x1, m_FillY1 = y1;
    m_FillPixel.assign(pixel, pixel + pixelBytes);
}

void SurfaceStorage::WritePendingFill() {
    // The first row pixel by pixel, the rows below copied from it.
    const size_t pixelBytes = m_FillPixel.size();
    const size_t row = size_t(m_FillX1 - m_FillX0) * pixelBytes;
    // Uses the member directly, since Bytes() would call back into this method while the fill is
    // still pending. With pitch 64, 4-byte pixels and a corner at x = 2, y = 3, the offset is 3 *
    // 64 + 2 * 4 = 200.
    uint8_t* first = &bytes[size_t(m_FillY0) * pitch + size_t(m_FillX0) * pixelBytes];
    for (int32_t x = m_FillX0; x < m_FillX1; ++x) {
        std::memcpy(first + size_t(x - m_FillX0) * pixelBytes, m_FillPixel.data(), pixelBytes);
    }
    for (int32_t y = m_FillY0 + 1; y < m_FillY1; ++y) {
        std::memcpy(&bytes[size_t(y) * pitch + size_t(m_FillX0) * pixelBytes], first, row);
    }
    // An empty pixel means that no fill is pending; without this each later Bytes() would paint
    // over newer contents.
    m_FillPixel.clear();
}

// ---------------------------------------------------------------- buffers
template <class Api>
RecordingBuffer<Api>::RecordingBuffer(Device* device, ObjectKind kind, uint32_t size, uint32_t usage, Pool pool)
    : RecordingObject(device, kind, pool, false), m_Size(size), m_Usage(usage) {
    // The full size is charged at creation, although the memory itself is allocated only on first
    // use.
    AccountDefaultPool(size);
}

template <class Api>
std::vector<uint8_t>& RecordingBuffer<Api>::Bytes() {
    if (m_Bytes.empty() && m_Size > 0) m_Bytes.assign(m_Size, 0);
    return m_Bytes;
}

template <class Api>
Result RecordingBuffer<Api>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    TraceCall("Lock", Name() + "," + std::to_string(offset) + "," + std::to_string(size) + "," + LockFlagsName(flags));
    if (data == nullptr) return ERR_INVALIDCALL;
    *data = nullptr;
    if (m_Locked) {
        Violate("lock.relock", Name() + " is locked already");
        return ERR_INVALIDCALL;
    }
    // Size 0 means "to the end": in a buffer of 100 bytes, offset 40 gives length 60. Offset 100
    // gives length 0 and is accepted.
    const uint64_t length = size == 0 ? (offset <= m_Size ? m_Size - offset : 0) : size;
    // The sum is taken in 64 bits, because a large offset plus size could wrap around in 32 bits
    // and appear to fit.
    if (uint64_t{offset} + length > m_Size || (size == 0 && offset > m_Size)) {
        Violate("lock.range", Name() + ": lock of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                                  " passes its size " + std::to_string(m_Size));
        return ERR_INVALIDCALL;
    }
    // Both flag complaints leave the lock to proceed. The else keeps a call with both flags from
    // being reported a second time for a missing USAGE_DYNAMIC.
    if ((flags & LOCK_DISCARD) != 0 && (flags & LOCK_NOOVERWRITE) != 0) {
        Violate("lock.static", Name() + ": DISCARD together with NOOVERWRITE");
    } else if (ObjectLockFlagsNeedDynamic(flags) && (m_Usage & USAGE_DYNAMIC) == 0) {
        Violate("lock.static", Name() + ": " + LockFlagsName(flags) + " on a buffer without USAGE_DYNAMIC");
    }
    std::vector<uint8_t>& bytes = Bytes();
    // As with textures, the whole buffer is overwritten with the marker, not just the locked
    // range.
    if ((flags & LOCK_DISCARD) != 0 && !bytes.empty()) std::memset(bytes.data(), kDiscardMarker, bytes.size());
    m_Locked = true;
    LockLog().push_back(LockRecord{0, offset, static_cast<uint32_t>(length), flags});
    *data = bytes.empty() ? nullptr : bytes.data() + offset;
    return S_OK;
}

template <class Api>
Result RecordingBuffer<Api>::Unlock() {
    TraceCall("Unlock", Name());
    if (!m_Locked) {
        Violate("lock.unlocked", Name() + " is not locked");
        return ERR_INVALIDCALL;
    }
    m_Locked = false;
    return S_OK;
}

// The member definitions live in this source file, so these instantiations provide the code that
// other files link against. A further interface type needs its own line here.
template class RecordingBuffer<IVertexBuffer>;
template class RecordingBuffer<IIndexBuffer>;

RecordingVertexBuffer::RecordingVertexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t fvf, Pool pool)
    : RecordingBuffer<IVertexBuffer>(device, ObjectKind::VertexBuffer, size, usage, pool), m_Fvf(fvf) {}

Result RecordingVertexBuffer::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_IVertexBuffer});
}

Result RecordingVertexBuffer::GetDesc(VertexBufferDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = VertexBufferDesc{FMT_UNKNOWN, RTYPE_VERTEXBUFFER, Usage(), PoolOf(), Size(), m_Fvf};
    return S_OK;
}

RecordingIndexBuffer::RecordingIndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool)
    : RecordingBuffer<IIndexBuffer>(device, ObjectKind::IndexBuffer, size, usage, pool), m_Format(format) {}

Result RecordingIndexBuffer::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IResource, &IID_IIndexBuffer});
}

Result RecordingIndexBuffer::GetDesc(IndexBufferDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = IndexBufferDesc{m_Format, RTYPE_INDEXBUFFER, Usage(), PoolOf(), Size()};
    return S_OK;
}

// --------------------------------------------------------------- textures
RecordingTexture::RecordingTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                   Format format, Pool pool)
    : RecordingObject(device, ObjectKind::Texture, pool, false), m_Usage(usage) {
    // Sums all levels so that the texture is charged once; surfaces made from its levels add
    // nothing to the account.
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        m_Levels.push_back(SurfaceStorage::Make(format, LevelSize(width, i), LevelSize(height, i)));
        total += m_Levels.back().Size();
    }
    AccountDefaultPool(total);
}

Result RecordingTexture::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(static_cast<ITexture*>(this), id, object, {&IID_IResource, &IID_IBaseTexture, &IID_ITexture});
}

Result RecordingTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
    if (desc == nullptr || level >= m_Levels.size()) return ERR_INVALIDCALL;
    const SurfaceStorage& s = m_Levels[level];
    *desc = SurfaceDesc{s.format, RTYPE_SURFACE, m_Usage, PoolOf(), MULTISAMPLE_NONE, 0, s.width, s.height};
    return S_OK;
}

Result RecordingTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    TraceCall("LockRect", Name() + "," + std::to_string(level) + "," + LockFlagsName(flags));
    if (level >= m_Levels.size()) return ERR_INVALIDCALL;
    // Render targets and depth textures are refused by usage, and depth formats also by format,
    // whatever the usage says.
    const bool lockable = (m_Usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) == 0 &&
                          !IsDepthFormat(m_Levels[level].format);
    return ObjectLockLevel(*this, m_Levels[level], level, m_Usage, lockable, locked, rect, flags, LockLog(),
                           &ObjectViolate);
}

Result RecordingTexture::UnlockRect(uint32_t level) {
    TraceCall("UnlockRect", Name() + "," + std::to_string(level));
    if (level >= m_Levels.size()) return ERR_INVALIDCALL;
    if (!m_Levels[level].locked) {
        Violate("lock.unlocked", Name() + " level " + std::to_string(level) + " is not locked");
        return ERR_INVALIDCALL;
    }
    m_Levels[level].locked = false;
    return S_OK;
}

Result RecordingTexture::GetSurfaceLevel(uint32_t level, ISurface** surface) {
    // Each call makes a new object with its own serial and lock log, so two calls for one level
    // return different pointers to the same pixels. An orphaned texture is refused above because
    // the new surface needs a live device to register with.
    if (surface == nullptr || level >= m_Levels.size() || Owner() == nullptr) return ERR_INVALIDCALL;
    *surface = new RecordingSurface(Owner(), this, level);
    return S_OK;
}

// Also sees locks taken through a surface of this texture, since those set the flag on the same
// level.
bool RecordingTexture::AnyLevelLocked() const {
    for (const SurfaceStorage& s : m_Levels) {
        if (s.locked) return true;
    }
    return false;
}

// --------------------------------------------------------------- surfaces
RecordingSurface::RecordingSurface(Device* device, uint32_t width, uint32_t height, Format format, uint32_t usage,
                                   Pool pool, uint32_t multiSample, bool internal)
    : RecordingObject(device, ObjectKind::Surface, pool, internal),
      m_Own(SurfaceStorage::Make(format, width, height)),
      m_Usage(usage),
      m_MultiSample(multiSample) {
    // Internal surfaces stay out of the default-pool count.
    if (!internal) AccountDefaultPool(m_Own.Size());
}

RecordingSurface::RecordingSurface(Device* device, RecordingTexture* container, uint32_t level)
    : RecordingObject(device, ObjectKind::Surface, container->PoolOf(), false), m_Container(container), m_Level(level) {
    // Storage() reaches into the container, so it has to outlive this surface. The destructor
    // gives the reference back.
    m_Container->AddRef();
}

RecordingSurface::~RecordingSurface() {
    if (m_Container != nullptr) m_Container->Release();
}

Result RecordingSurface::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(static_cast<ISurface*>(this), id, object, {&IID_IResource, &IID_ISurface});
}

// The one place that decides whose pixels are used. Level() does no range check; GetSurfaceLevel
// has checked the index before building the surface.
SurfaceStorage& RecordingSurface::Storage() { return m_Container != nullptr ? m_Container->Level(m_Level) : m_Own; }

uint32_t RecordingSurface::Usage() const { return m_Container != nullptr ? m_Container->Usage() : m_Usage; }

Result RecordingSurface::GetDesc(SurfaceDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    const SurfaceStorage& s = Storage();
    *desc = SurfaceDesc{s.format, RTYPE_SURFACE, Usage(), PoolOf(), m_MultiSample, 0, s.width, s.height};
    return S_OK;
}

Result RecordingSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    TraceCall("LockRect", Name() + "," + LockFlagsName(flags));
    SurfaceStorage& s = Storage();
    // FMT_D16_LOCKABLE is the depth format exempted from the ban on locking.
    const bool depth = IsDepthFormat(s.format) && s.format != FMT_D16_LOCKABLE;
    // A render target can be locked only if it is internal, such as the device's own back buffer;
    // FMT_NULL is refused in either case.
    const bool lockable = !depth && s.format != FMT_NULL && (IsInternal() || (Usage() & USAGE_RENDERTARGET) == 0);
    return ObjectLockLevel(*this, s, m_Level, Usage(), lockable, locked, rect, flags, LockLog(), &ObjectViolate);
}

Result RecordingSurface::UnlockRect() {
    TraceCall("UnlockRect", Name());
    SurfaceStorage& s = Storage();
    if (!s.locked) {
        Violate("lock.unlocked", Name() + " is not locked");
        return ERR_INVALIDCALL;
    }
    // For a texture level this clears the shared flag, so a lock taken through the texture can be
    // ended here and the other way round.
    s.locked = false;
    return S_OK;
}

// ----------------------------------------------------------- declarations
RecordingDeclaration::RecordingDeclaration(Device* device, std::vector<VertexElement> elements)
    : RecordingObject(device, ObjectKind::Declaration, POOL_MANAGED, false),
      m_Elements(std::make_shared<const std::vector<VertexElement>>(std::move(elements))) {}

Result RecordingDeclaration::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IVertexDeclaration});
}

Result RecordingDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) {
    if (count == nullptr) return ERR_INVALIDCALL;
    // The stored list has no end marker; it is appended on output and included in the count. Three
    // elements are reported as 4, and the caller's array needs room for 4. Passing null for the
    // array fetches only the count.
    const uint32_t n = static_cast<uint32_t>(m_Elements->size());
    if (elements != nullptr) {
        for (uint32_t i = 0; i < n; ++i) elements[i] = (*m_Elements)[i];
        elements[n] = DeclEnd();
    }
    *count = n + 1;
    return S_OK;
}

// ---------------------------------------------------------------- shaders
template <class Api>
RecordingShader<Api>::RecordingShader(Device* device, ObjectKind kind, const ShaderSource& source)
    : RecordingObject(device, kind, POOL_MANAGED, false), m_Label(source.label), m_Source(source.source) {}

template <class Api>
Result RecordingShader<Api>::QueryInterface(const InterfaceId& id, void** object) {
    // Both shader types share this template, so the kind given at construction selects the
    // interface id. It has to match the Api argument.
    return AnswerQuery(this, id, object, {Kind() == ObjectKind::VertexShader ? &IID_IVertexShader : &IID_IPixelShader});
}

template class RecordingShader<IVertexShader>;
template class RecordingShader<IPixelShader>;

// ---------------------------------------------------------------- queries
RecordingQuery::RecordingQuery(Device* device, uint32_t type)
    : RecordingObject(device, ObjectKind::Query, POOL_DEFAULT, false), m_Type(type) {}

Result RecordingQuery::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IQuery});
}

uint32_t RecordingQuery::GetDataSize() { return 4; }

Result RecordingQuery::Issue(uint32_t flags) {
    TraceCall("Issue", Name() + "," + std::to_string(flags));
    // Only ISSUE_END restarts the wait; other flags leave the countdown as it is. An orphaned
    // query has no latency to ask for and answers at once.
    if ((flags & ISSUE_END) != 0) m_PendingPolls = Owner() != nullptr ? Owner()->QueryLatency() : 0;
    return S_OK;
}

Result RecordingQuery::GetData(void* data, uint32_t size, uint32_t flags) {
    TraceCall("GetData", Name() + "," + std::to_string(size) + "," + std::to_string(flags));
    // Lost devices and bad arguments are answered before the countdown, so such calls do not use
    // up a poll.
    if (Owner() != nullptr && Owner()->IsLost()) return ERR_DEVICELOST;
    if (size != 0 && (data == nullptr || size < GetDataSize())) return ERR_INVALIDCALL;
    // With a latency of 2, two calls return S_FALSE and the third delivers the value. Calls with
    // size 0 count as polls too. After that, each call gives the same answer until the next
    // ISSUE_END.
    if (m_PendingPolls > 0) {
        --m_PendingPolls;
        return S_FALSE;
    }
    if (data != nullptr && size >= 4) {
        // Events answer TRUE; occlusion counts are 0 (nothing is rasterised).
        const uint32_t value = m_Type == QUERYTYPE_EVENT ? 1u : 0u;
        std::memcpy(data, &value, sizeof(value));
    }
    return S_OK;
}

}  // namespace Platform::Gfx::Recording
