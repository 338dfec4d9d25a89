// The GL device's geometry and resources: buffers, declarations, streams
// (with instancing), the draws, and the creation of textures, surfaces and
// queries.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Log.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Backends/GL/GLDeviceInternal.h"
#include "Platform/Gfx/Formats.h"

namespace Platform::Gfx::GL {
namespace {

// Turns Direct3D 9 style buffer, layout and draw calls into OpenGL calls. The setters only record
// what is bound, with m_StreamStamp and the dirty bits telling the next draw what to rebuild. A
// draw checks scene, primitive type and layout in DrawAllowed, then buffer ranges in
// CheckStreamExtents, and only after that does PrepareDraw bring GL up to date for the call. Draws
// from caller memory go through RingUpload and take the place of stream 0 by way of m_UserStream.
// The Create calls validate their arguments before they build an object.
constexpr uint32_t kGdrRingStart = 1u << 20;

// Fixed attribute locations by element usage and index; -1: not fed.
int GdrLocation(uint32_t usage, uint32_t index) {
    // The results fill locations 0 to 15 without overlap: COLOR 1 gives 3, TEXCOORD 7 gives 11,
    // TANGENT follows at 12. ApplyVertexInput keeps its masks for exactly these 16 slots. Link
    // sets no attribute locations, so the vertex sources have to use the same numbers.
    switch (usage) {
        case DECLUSAGE_POSITION:
        case DECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
        case DECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
        case DECLUSAGE_COLOR: return index < 2 ? 2 + static_cast<int>(index) : -1;
        case DECLUSAGE_TEXCOORD: return index < 8 ? 4 + static_cast<int>(index) : -1;
        case DECLUSAGE_TANGENT: return index == 0 ? 12 : -1;
        case DECLUSAGE_BLENDWEIGHT: return index == 0 ? 13 : -1;
        case DECLUSAGE_BLENDINDICES: return index == 0 ? 14 : -1;
        case DECLUSAGE_PSIZE: return index == 0 ? 15 : -1;
        default: return -1;
    }
}

// The arguments glVertexAttribPointer needs for one declaration type. A size of 0 marks a type
// with no mapping, and ApplyVertexInput skips such elements. The size is a GLint because it may
// also hold the enum GL_BGRA instead of a component count.
struct GdrAttribute {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

GdrAttribute GdrAttributeOf(uint32_t type) {
    switch (type) {
        case DECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
        // B, G, R, A bytes read as normalised R, G, B, A.
        case DECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
        // Both forms arrive in the shader as floats. Unnormalised, a byte of 200 reads as 200.0;
        // the normalised type below makes it 200 / 255, about 0.78.
        case DECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
        case DECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
        case DECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
        case DECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
        case DECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
        case DECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
        case DECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
        case DECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
        // GL accepts the packed 2_10_10_10 types only with four components (or GL_BGRA), so the
        // size is 4 although the type names three; the fourth component comes from the top two
        // bits.
        case DECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
        case DECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
        case DECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
        case DECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
        default: return {0, 0, GL_FALSE};
    }
}

// Only for types PrimitiveVertexCount knows.
GLenum GdrMode(uint32_t type) {
    switch (type) {
        case PT_POINTLIST: return GL_POINTS;
        case PT_LINELIST: return GL_LINES;
        case PT_LINESTRIP: return GL_LINE_STRIP;
        case PT_TRIANGLELIST: return GL_TRIANGLES;
        case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        // A fan is the fallthrough, so an unknown type would be drawn as a fan. DrawAllowed runs
        // before each use and refuses types for which PrimitiveVertexCount gives 0.
        default: return GL_TRIANGLE_FAN;
    }
}

}  // namespace

// ------------------------------------------------------------------ buffers
Result Device::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool, IVertexBuffer** buffer) {
    // The out pointer is cleared before the other checks, so a caller that passes a valid pointer
    // finds null there after any failure.
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = nullptr;
    // With an FVF given, the buffer must hold at least one whole vertex of that format. An fvf of
    // 0 skips this test, for buffers whose layout comes from a declaration instead.
    if (bytes == 0 || pool > POOL_SYSTEMMEM || (fvf != 0 && bytes < FvfVertexSize(fvf))) return ERR_INVALIDCALL;
    // Dynamic usage and the managed pool exclude each other, as in Direct3D 9. CreateIndexBuffer
    // and CreateTexture keep the same rule.
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) return ERR_INVALIDCALL;
    if (FailPoints::Hit("gfx.CreateVertexBuffer")) return ERR_OUTOFVIDEOMEMORY;
    *buffer = new GLVertexBuffer(this, bytes, usage, fvf, pool);
    return S_OK;
}

Result Device::CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool, IIndexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = nullptr;
    // The format fixes the index width that DrawIndexedPrimitive later derives from IndexFormat():
    // 4 bytes for FMT_INDEX32, otherwise 2. Letting in another format would make it read that data
    // as 16-bit indices.
    if (bytes == 0 || pool > POOL_SYSTEMMEM || (format != FMT_INDEX16 && format != FMT_INDEX32)) {
        return ERR_INVALIDCALL;
    }
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) return ERR_INVALIDCALL;
    if (FailPoints::Hit("gfx.CreateIndexBuffer")) return ERR_OUTOFVIDEOMEMORY;
    *buffer = new GLIndexBuffer(this, bytes, usage, format, pool);
    return S_OK;
}

// ------------------------------------------------------------------ layouts and streams
Result Device::CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) {
    if (declaration == nullptr || elements == nullptr) return ERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<VertexElement> list;
    // The element list is parsed into a private copy and checked against the stream count and
    // types this device reports. Any fault refuses the whole declaration, so the draw code can
    // index streams by e.Stream without checking again.
    if (ReadDeclaration(elements, m_Caps.MaxStreams, m_Caps.DeclTypes, list) != DeclarationFault::None) {
        return ERR_INVALIDCALL;
    }
    *declaration = new GLDeclaration(this, std::move(list));
    return S_OK;
}

Result Device::SetVertexDeclaration(IVertexDeclaration* declaration) {
    // A declaration of another class casts to null. Testing the original pointer keeps that case
    // apart from a plain unbind with null, which is allowed.
    auto* ours = dynamic_cast<GLDeclaration*>(declaration);
    if (declaration != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    // Setting null while an FVF is active is still a change, because the FVF has to be cleared
    // below. Only null with no FVF, or the same declaration again, can return early.
    if (m_Declaration == ours && (ours != nullptr || m_Fvf == 0)) return S_OK;
    // A declaration and an FVF are alternatives: setting one drops the other, and CurrentElements
    // looks at the declaration first. The program is marked dirty because the fixed-function key
    // is built from the vertex elements; the stamp makes ApplyVertexInput set up its pointers
    // again.
    m_Declaration = ours;
    m_Fvf = 0;
    m_Dirty |= kGdDirtyProgram;
    ++m_StreamStamp;
    return S_OK;
}

Result Device::GetVertexDeclaration(IVertexDeclaration** declaration) {
    if (declaration == nullptr) return ERR_INVALIDCALL;
    *declaration = m_Declaration;
    // The added reference belongs to the caller, who has to release it. The other getters that
    // return objects do the same.
    if (*declaration != nullptr) (*declaration)->AddRef();
    return S_OK;
}

Result Device::SetFVF(uint32_t fvf) {
    // The FVF alone is not enough to skip: a bound declaration would still take precedence in
    // CurrentElements, so it must be null as well.
    if (m_Fvf == fvf && m_Declaration == nullptr) return S_OK;
    m_Declaration = nullptr;
    m_Fvf = fvf;
    m_Dirty |= kGdDirtyProgram;
    ++m_StreamStamp;
    return S_OK;
}

Result Device::GetFVF(uint32_t* fvf) {
    if (fvf == nullptr) return ERR_INVALIDCALL;
    *fvf = m_Fvf;
    return S_OK;
}

Result Device::SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // The stream must lie within both the device's reported limit and the size of the recorded
    // stream table; m_Streams is indexed right after this.
    if (stream >= m_Caps.MaxStreams || stream >= Recording::kStreamCount) return ERR_INVALIDCALL;
    auto* ours = dynamic_cast<GLVertexBuffer*>(buffer);
    if (buffer != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    Stream& s = m_Streams[stream];
    // Equal settings leave the stamp alone, so repeated identical calls between draws cost no new
    // attribute setup.
    if (s.buffer == ours && s.offset == offset && s.stride == stride) return S_OK;
    s.buffer = ours;
    s.offset = offset;
    s.stride = stride;
    ++m_StreamStamp;
    return S_OK;
}

Result Device::GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) {
    if (buffer == nullptr || stream >= Recording::kStreamCount) return ERR_INVALIDCALL;
    *buffer = m_Streams[stream].buffer;
    if (*buffer != nullptr) (*buffer)->AddRef();
    if (offset != nullptr) *offset = m_Streams[stream].offset;
    if (stride != nullptr) *stride = m_Streams[stream].stride;
    return S_OK;
}

Result Device::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
    if (stream >= m_Caps.MaxStreams || stream >= Recording::kStreamCount) return ERR_INVALIDCALL;
    // The low 30 bits hold a count or divisor and may not be 0. Stream 0 cannot be per-instance,
    // since InstanceCount reads the number of instances from its setting.
    if ((setting & 0x3FFFFFFFu) == 0 || (stream == 0 && (setting & STREAMSOURCE_INSTANCEDATA) != 0)) {
        return ERR_INVALIDCALL;
    }
    if (m_Streams[stream].frequency == setting) return S_OK;
    m_Streams[stream].frequency = setting;
    ++m_StreamStamp;
    return S_OK;
}

Result Device::GetStreamSourceFreq(uint32_t stream, uint32_t* setting) {
    if (setting == nullptr || stream >= Recording::kStreamCount) return ERR_INVALIDCALL;
    *setting = m_Streams[stream].frequency;
    return S_OK;
}

Result Device::SetIndices(IIndexBuffer* buffer) {
    auto* ours = dynamic_cast<GLIndexBuffer*>(buffer);
    if (buffer != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    // No stamp or dirty bit is needed: DrawIndexedPrimitive compares the buffer's name with the
    // one recorded for the bound vertex array and rebinds on a difference.
    m_Indices = ours;
    return S_OK;
}

Result Device::GetIndices(IIndexBuffer** buffer) {
    if (buffer == nullptr) return ERR_INVALIDCALL;
    *buffer = m_Indices;
    if (*buffer != nullptr) (*buffer)->AddRef();
    return S_OK;
}

// Gives the active layout, or null if there is none or the FVF yields no elements. DrawAllowed
// turns null into an error, and the later steps of a draw dereference the result without a test,
// so that check has to come first.
std::shared_ptr<const std::vector<VertexElement>> Device::CurrentElements() {
    if (m_Declaration != nullptr) return m_Declaration->Elements();
    if (m_Fvf == 0) return nullptr;
    auto it = m_FvfLayouts.find(m_Fvf);
    // An FVF is expanded to elements once and then kept. The same map entry also holds the vertex
    // array ApplyVertexInput uses for this FVF.
    if (it == m_FvfLayouts.end()) {
        Layout layout;
        layout.elements = std::make_shared<const std::vector<VertexElement>>(DeclarationFromFvf(m_Fvf));
        it = m_FvfLayouts.emplace(m_Fvf, std::move(layout)).first;
    }
    if (it->second.elements->empty()) return nullptr;
    return it->second.elements;
}

// Only a stream 0 setting with STREAMSOURCE_INDEXEDDATA asks for instancing: that flag combined
// with 50 gives 50 instances, and anything without the flag gives 1. Only DrawIndexedPrimitive
// calls this; the other draws use one instance.
uint32_t Device::InstanceCount() const {
    const uint32_t f = m_Streams[0].frequency;
    if ((f & STREAMSOURCE_INDEXEDDATA) == 0) return 1;
    const uint32_t n = f & 0x3FFFFFFFu;
    return n == 0 ? 1 : n;
}

// Checks that each stream the layout uses has an unlocked buffer large enough for the vertices to
// be fetched. Arithmetic is in 64 bits so that large offsets and strides do not wrap. It needs a
// non-null layout and returns false after logging the first problem.
bool Device::CheckStreamExtents(const char* op, uint64_t firstVertex, uint64_t vertexCount, uint32_t instances) {
    const std::vector<VertexElement>& elements = *CurrentElements();
    for (uint32_t s = 0; s < Recording::kStreamCount; ++s) {
        const uint32_t extent = DeclarationStreamExtent(elements, s);
        // An extent of 0 means no element reads this stream, so whatever is bound there, or
        // nothing, is fine.
        if (extent == 0) continue;
        // User-memory draws supply stream 0 from the ring, so the buffer recorded for it plays no
        // part in the draw.
        if (s == 0 && m_UserStream.active) continue;
        const Stream& stream = m_Streams[s];
        if (stream.buffer == nullptr) {
            Platform::Log(LOG_ERROR, "%s: stream %u is used by the vertex layout but has no buffer", op, s);
            return false;
        }
        if (stream.buffer->IsLocked()) {
            Platform::Log(LOG_ERROR, "%s: the buffer of stream %u is locked", op, s);
            return false;
        }
        uint64_t first = firstVertex, count = vertexCount;
        // Per-instance data is read from element 0 and advances once per divisor instances,
        // whatever the vertex range. The division rounds up: 10 instances with a divisor of 4 read
        // (10 + 3) / 4 = 3 elements.
        if ((stream.frequency & STREAMSOURCE_INSTANCEDATA) != 0) {
            const uint32_t divisor = std::max<uint32_t>(stream.frequency & 0x3FFFFFFFu, 1);
            first = 0;
            count = (uint64_t{instances} + divisor - 1) / divisor;
        }
        if (count == 0) continue;
        // The last vertex needs only its extent, not a whole stride. With offset 16, stride 32,
        // extent 24, first 10 and count 5, the end is 16 + 14 * 32 + 24 = 488, so a buffer of 488
        // bytes just passes.
        const uint64_t end = uint64_t{stream.offset} + (first + count - 1) * stream.stride + extent;
        if (end > stream.buffer->Size()) {
            Platform::Log(LOG_ERROR, "%s: stream %u reads up to byte %llu of a buffer of %u bytes", op, s,
                          static_cast<unsigned long long>(end), stream.buffer->Size());
            return false;
        }
    }
    return true;
}

// Binds the vertex array of the current layout and, if streams changed since it was last filled,
// sets its attributes again. Each declaration and each FVF has its own array with its own stamp,
// so switching between layouts whose arrays are up to date costs one bind.
bool Device::ApplyVertexInput(const char*) {
    VertexArray* array = nullptr;
    if (m_Declaration != nullptr) {
        array = &m_DeclarationArrays[m_Declaration];
    } else {
        array = &m_FvfLayouts[m_Fvf].vao;
    }
    if (array->name == 0) {
        glGenVertexArrays(1, &array->name);
        // A new array gets a stamp that differs from the running counter, so the comparison below
        // cannot mistake it for one already filled.
        array->streamStamp = ~0ull;
    }
    if (m_BoundArray != array) {
        glBindVertexArray(array->name);
        m_BoundArray = array;
    }
    if (array->streamStamp == m_StreamStamp) return true;
    const std::vector<VertexElement>& elements = *CurrentElements();
    uint32_t enabled = 0;
    for (const VertexElement& e : elements) {
        const int location = GdrLocation(e.Usage, e.UsageIndex);
        const GdrAttribute attribute = GdrAttributeOf(e.Type);
        // Elements without a location or a GL type are skipped. If two elements map to one
        // location, as POSITION 0 and POSITIONT 0 do, the first in the declaration wins.
        if (location < 0 || attribute.size == 0 || (enabled & (1u << location)) != 0) continue;
        // The frequency starts at 1, with no instance flag, so user-memory vertices always advance
        // per vertex even if stream 0 carries another setting.
        uint32_t name = 0, offset = 0, stride = 0, frequency = 1;
        if (e.Stream == 0 && m_UserStream.active) {
            name = m_UserStream.name;
            offset = m_UserStream.offset;
            stride = m_UserStream.stride;
        } else {
            const Stream& s = m_Streams[e.Stream];
            if (s.buffer == nullptr) continue;
            name = s.buffer->Name();
            offset = s.offset;
            stride = s.stride;
            frequency = s.frequency;
        }
        const GLuint loc = static_cast<GLuint>(location);
        // glVertexAttribPointer stores the buffer bound to GL_ARRAY_BUFFER at that moment, so this
        // bind must come first. The pointer is a byte offset into that buffer: stream offset 256
        // plus element offset 12 gives 268.
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glVertexAttribPointer(loc, attribute.size, attribute.type, attribute.normalized, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(uintptr_t{offset} + e.Offset));
        glEnableVertexAttribArray(loc);
        // Per-instance streams advance once per instance.
        glVertexAttribDivisor(loc, (frequency & STREAMSOURCE_INSTANCEDATA) != 0
                                       ? std::max<uint32_t>(frequency & 0x3FFFFFFFu, 1)
                                       : 0);
        enabled |= 1u << location;
    }
    // Attributes left on from the last fill but unused now are switched off, or they would go on
    // fetching from old buffers. With 0b0111 before and 0b0101 now, the mask is 0b0010 and
    // location 1 is disabled.
    const uint32_t disable = array->enabled & ~enabled;
    for (GLuint loc = 0; loc < 16; ++loc) {
        if ((disable & (1u << loc)) != 0) glDisableVertexAttribArray(loc);
    }
    array->enabled = enabled;
    array->streamStamp = m_StreamStamp;
    ++m_Stats.stateGroupApplications;
    return true;
}

// ------------------------------------------------------------------ draws
bool Device::PrepareDraw(const char* op, uint32_t primitiveType, bool, uint32_t) {
    // GL calls need the context current, so this comes first. ApplyProgram precedes ApplyTextures
    // because a new program can mark the texture units dirty, and a missing program ends the draw
    // before textures, registers and vertex input are touched.
    MakeCurrent();
    ApplyFramebuffer();
    ApplyRenderStates();
    if (!ApplyProgram(op, primitiveType)) return false;
    ApplyTextures();
    ApplyRegisters();
    return ApplyVertexInput(op);
}

// The checks every draw makes before it touches GL.
bool Device::DrawAllowed(const char* op, uint32_t type) {
    if (!m_InScene) {
        Platform::Log(LOG_ERROR, "%s outside BeginScene/EndScene", op);
        return false;
    }
    // One primitive of a known type needs at least one vertex, so a count of 0 here identifies an
    // unknown type. After this, a count of 0 in a draw can be treated as nothing to draw.
    if (PrimitiveVertexCount(type, 1) == 0) {
        Platform::Log(LOG_ERROR, "%s: unknown primitive type %u", op, type);
        return false;
    }
    if (!CurrentElements()) {
        Platform::Log(LOG_ERROR, "%s without a vertex declaration or FVF", op);
        return false;
    }
    return true;
}

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    const char* op = "DrawPrimitive";
    if (!DrawAllowed(op, type)) return ERR_INVALIDCALL;
    const uint64_t count = PrimitiveVertexCount(type, primitiveCount);
    // An empty draw succeeds without checking buffers or touching GL; pending state stays dirty
    // for the next draw.
    if (count == 0) return S_OK;
    if (!CheckStreamExtents(op, startVertex, count, 1)) return ERR_INVALIDCALL;
    if (!PrepareDraw(op, type, false, 1)) return ERR_INVALIDCALL;
    glDrawArrays(GdrMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    ++m_Stats.draws;
    CheckErrors(op);
    return S_OK;
}

Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t primitiveCount) {
    const char* op = "DrawIndexedPrimitive";
    if (!DrawAllowed(op, type)) return ERR_INVALIDCALL;
    if (m_Indices == nullptr) {
        Platform::Log(LOG_ERROR, "%s without an index buffer", op);
        return ERR_INVALIDCALL;
    }
    const uint64_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return S_OK;
    const uint32_t indexBytes = m_Indices->IndexFormat() == FMT_INDEX32 ? 4 : 2;
    // The end of the index range is computed in 64 bits. Start index 6 with 12 indices of 2 bytes
    // needs (6 + 12) * 2 = 36 bytes.
    if ((uint64_t{startIndex} + count) * indexBytes > m_Indices->Size() || m_Indices->IsLocked()) {
        Platform::Log(LOG_ERROR, "%s reads past the end of its index buffer (or it is locked)", op);
        return ERR_INVALIDCALL;
    }
    // baseVertex may be negative as long as the lowest vertex is not: -4 with minIndex 10 starts
    // at vertex 6, while -4 with minIndex 3 is refused. The cast to unsigned below depends on
    // this.
    if (int64_t{baseVertex} + minIndex < 0) return ERR_INVALIDCALL;
    const uint32_t instances = InstanceCount();
    if (!CheckStreamExtents(op, static_cast<uint64_t>(int64_t{baseVertex} + minIndex), numVertices, instances)) {
        return ERR_INVALIDCALL;
    }
    if (!PrepareDraw(op, type, true, instances)) return ERR_INVALIDCALL;
    // The element buffer binding is part of the vertex array in GL, so it can be set only after
    // PrepareDraw has bound the array, and the name is remembered per array.
    if (m_BoundArray->elementBuffer != m_Indices->Name()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices->Name());
        m_BoundArray->elementBuffer = m_Indices->Name();
    }
    const GLenum indexType = indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* first = reinterpret_cast<const void*>(uintptr_t{startIndex} * indexBytes);
    if (instances > 1) {
        glDrawElementsInstancedBaseVertex(GdrMode(type), static_cast<GLsizei>(count), indexType, first,
                                          static_cast<GLsizei>(instances), baseVertex);
    } else {
        glDrawElementsBaseVertex(GdrMode(type), static_cast<GLsizei>(count), indexType, first, baseVertex);
    }
    ++m_Stats.draws;
    CheckErrors(op);
    return S_OK;
}

// Copies data into the vertex ring (0) or index ring (1), returns the GL buffer and stores the
// byte offset of the copy. The context must be current. The copy-write target is used so that
// neither the array buffer nor the bound vertex array's element buffer changes.
uint32_t Device::RingUpload(bool indices, const void* data, uint32_t bytes, uint32_t* offset) {
    const int r = indices ? 1 : 0;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Ring[r]);
    // Each upload starts at a multiple of 16. With 100 bytes used the next copy starts at 112, and
    // if it has 300 bytes the ring then stands at 412.
    const uint32_t aligned = (m_RingUsed[r] + 15u) & ~15u;
    if (m_RingSize[r] < bytes || aligned + bytes > m_RingSize[r]) {
        // Full: new storage (draws made from the old keep it).
        m_RingSize[r] = std::max({m_RingSize[r], kGdrRingStart, bytes});
        glBufferData(GL_COPY_WRITE_BUFFER, m_RingSize[r], nullptr, GL_STREAM_DRAW);
        m_RingUsed[r] = 0;
    } else {
        m_RingUsed[r] = aligned;
    }
    *offset = m_RingUsed[r];
    glBufferSubData(GL_COPY_WRITE_BUFFER, *offset, bytes, data);
    m_RingUsed[r] += bytes;
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return m_Ring[r];
}

Result Device::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    const char* op = "DrawPrimitiveUP";
    if (vertices == nullptr || stride == 0) return ERR_INVALIDCALL;
    if (!DrawAllowed(op, type)) return ERR_INVALIDCALL;
    const uint64_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return S_OK;
    // RingUpload issues GL calls before PrepareDraw would make the context current, so it has to
    // happen here.
    MakeCurrent();
    uint32_t offset = 0;
    const uint32_t ring = RingUpload(false, vertices, static_cast<uint32_t>(count * stride), &offset);
    // While this is active, CheckStreamExtents passes over stream 0 and ApplyVertexInput takes its
    // pointer from the ring. The stamp is advanced now to pick up the ring offset, and again after
    // the draw so that no later draw keeps using it.
    m_UserStream = UserStream{true, ring, offset, stride};
    ++m_StreamStamp;
    const bool drawn = CheckStreamExtents(op, 0, count, 1) && PrepareDraw(op, type, false, 1);
    if (drawn) {
        glDrawArrays(GdrMode(type), 0, static_cast<GLsizei>(count));
        ++m_Stats.draws;
    }
    m_UserStream = UserStream{};
    // The user's data is gone after the call: stream 0 is unbound.
    m_Streams[0].buffer = nullptr;
    m_Streams[0].offset = m_Streams[0].stride = 0;
    ++m_StreamStamp;
    CheckErrors(op);
    return drawn ? S_OK : ERR_INVALIDCALL;
}

Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                      const void* indices, Format indexFormat, const void* vertices, uint32_t stride) {
    const char* op = "DrawIndexedPrimitiveUP";
    if (indices == nullptr || vertices == nullptr || stride == 0 ||
        (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32)) {
        return ERR_INVALIDCALL;
    }
    if (!DrawAllowed(op, type)) return ERR_INVALIDCALL;
    const uint64_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return S_OK;
    const uint32_t indexBytes = indexFormat == FMT_INDEX32 ? 4 : 2;
    // Indices outside the vertices given would read beyond the user's data.
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        // The copy works for indices at any alignment. Starting from 0 leaves the remaining bytes
        // clear when only two are copied.
        std::memcpy(&index, static_cast<const uint8_t*>(indices) + i * indexBytes, indexBytes);
        if (index < minIndex || uint64_t{index} >= uint64_t{minIndex} + numVertices) {
            Platform::Log(LOG_ERROR, "%s: index %u is outside [%u, %llu)", op, index, minIndex,
                          static_cast<unsigned long long>(uint64_t{minIndex} + numVertices));
            return ERR_INVALIDCALL;
        }
    }
    MakeCurrent();
    uint32_t vertexOffset = 0, indexOffset = 0;
    const uint32_t vertexRing =
        RingUpload(false, vertices, static_cast<uint32_t>((uint64_t{minIndex} + numVertices) * stride), &vertexOffset);
    const uint32_t indexRing = RingUpload(true, indices, static_cast<uint32_t>(count * indexBytes), &indexOffset);
    m_UserStream = UserStream{true, vertexRing, vertexOffset, stride};
    ++m_StreamStamp;
    const bool drawn = CheckStreamExtents(op, 0, count, 1) && PrepareDraw(op, type, true, 1);
    if (drawn) {
        // This has to follow PrepareDraw, which binds the vertex array that stores the element
        // buffer. Recording the name keeps the comparison in DrawIndexedPrimitive right for this
        // array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexRing);
        m_BoundArray->elementBuffer = indexRing;
        glDrawElements(GdrMode(type), static_cast<GLsizei>(count), indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t{indexOffset}));
        ++m_Stats.draws;
    }
    m_UserStream = UserStream{};
    m_Streams[0].buffer = nullptr;
    m_Streams[0].offset = m_Streams[0].stride = 0;
    // The index buffer is unbound along with stream 0, so DrawIndexedPrimitive fails until
    // SetIndices is called again. This happens even when the draw was refused after the upload.
    m_Indices = nullptr;
    ++m_StreamStamp;
    CheckErrors(op);
    return drawn ? S_OK : ERR_INVALIDCALL;
}

// ------------------------------------------------------------------ textures, surfaces, queries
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
    // Zero levels asks for the full mip chain. The upper limit is checked first, so from here on
    // levels lies between 1 and the full count.
    if (levels == 0) levels = full;
    const bool target = (usage & USAGE_RENDERTARGET) != 0, depth = (usage & USAGE_DEPTHSTENCIL) != 0;
    const GLFormat gl = format == FMT_NULL ? GLFormat{} : GLFormatOf(format, m_DecodeDxt);
    if ((target || depth) && pool != POOL_DEFAULT) return ERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) != 0 && pool == POOL_MANAGED) return ERR_INVALIDCALL;
    // Depth usage and a depth format must come together: neither a colour format with
    // USAGE_DEPTHSTENCIL nor a depth format without it is accepted.
    if (depth != gl.depth) return ERR_INVALIDCALL;
    // FMT_NULL has no GL format behind it and is allowed only as a render target. Any other format
    // needs a GL internal format.
    if (format == FMT_NULL ? !target : gl.internalFormat == 0) return ERR_INVALIDCALL;
    if (target && format != FMT_NULL && !gl.renderable) return ERR_INVALIDCALL;
    if (FailPoints::Hit("gfx.CreateTexture")) return ERR_OUTOFVIDEOMEMORY;
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i) bytes += LevelBytes(format, LevelSize(width, i), LevelSize(height, i));
    // Only default-pool textures count against the profile's texture memory. The running total is
    // signed, so it is clamped at 0 before the unsigned sum; otherwise a negative total would turn
    // into a huge number and refuse everything.
    if (pool == POOL_DEFAULT && static_cast<uint64_t>(std::max<int64_t>(m_DefaultPoolBytes, 0)) + bytes >
                                    m_Profile.GetNumber(ProfileKey::TextureMemory, 0)) {
        return ERR_OUTOFVIDEOMEMORY;
    }
    *texture = new GLTexture(this, width, height, levels, usage, format, pool, gl);
    return S_OK;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                         uint32_t multiSampleQuality, ISurface** surface) {
    if (surface == nullptr) return ERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight ||
        !IsDepthFormat(format) || !ProfileSupportsFormat(m_Profile, format) ||
        GLFormatOf(format, false).internalFormat == 0 || multiSample != MULTISAMPLE_NONE || multiSampleQuality > 0) {
        return ERR_INVALIDCALL;
    }
    if (FailPoints::Hit("gfx.CreateDepthStencilSurface")) return ERR_OUTOFVIDEOMEMORY;
    MakeCurrent();
    *surface = new GLSurface(this, width, height, format, USAGE_DEPTHSTENCIL, false);
    return S_OK;
}

Result Device::CreateQuery(uint32_t type, IQuery** query) {
    if (!ProfileSupportsQuery(m_Profile, type) || (type != QUERYTYPE_EVENT && type != QUERYTYPE_OCCLUSION)) {
        return ERR_NOTAVAILABLE;
    }
    // A null pointer asks only whether the query type is supported. That answer is given above, so
    // the type check has to stay ahead of this line.
    if (query == nullptr) return S_OK;
    *query = nullptr;
    if (FailPoints::Hit("gfx.CreateQuery")) return E_OUTOFMEMORY;
    *query = new GLQuery(this, type);
    return S_OK;
}

}  // namespace Platform::Gfx::GL
