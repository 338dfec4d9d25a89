/*
 * Appends little-endian values to one growing byte buffer and wraps them in nested chunks. Begin
 * writes a header with a size of 0 and remembers where it starts; End fills in the size of the
 * innermost open chunk, so each Begin needs its End.
 */
#include "Platform/Kit/Writer/ChunkWriter.h"

#include <cstring>

namespace Platform::Kit::Writer {

namespace {
void ChunkPut32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    bytes[at + 2] = static_cast<uint8_t>(v >> 16);
    bytes[at + 3] = static_cast<uint8_t>(v >> 24);
}
}  // namespace

ChunkWriter& ChunkWriter::Begin(uint32_t type, uint32_t version) {
    m_Open.push_back(m_Bytes.size());
    U32(type);
    U32(0);
    U32(version);
    return *this;
}

ChunkWriter& ChunkWriter::End() {
    if (m_Open.empty()) return *this;
    const size_t header = m_Open.back();
    m_Open.pop_back();
    // The size leaves out the chunk's own header but counts the headers of nested chunks. A chunk
    // holding only an empty child gets the size of one header.
    ChunkPut32(m_Bytes, header + 4, static_cast<uint32_t>(m_Bytes.size() - header - kChunkHeaderSize));
    return *this;
}

ChunkWriter& ChunkWriter::Chunk(uint32_t type, const std::vector<uint8_t>& payload, uint32_t version) {
    Begin(type, version);
    Bytes(payload.data(), payload.size());
    return End();
}

ChunkWriter& ChunkWriter::U8(uint8_t v) {
    m_Bytes.push_back(v);
    return *this;
}

ChunkWriter& ChunkWriter::U16(uint16_t v) {
    m_Bytes.push_back(static_cast<uint8_t>(v));
    m_Bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ChunkWriter& ChunkWriter::U32(uint32_t v) {
    // The four bytes must exist before ChunkPut32 writes by index.
    m_Bytes.resize(m_Bytes.size() + 4);
    ChunkPut32(m_Bytes, m_Bytes.size() - 4, v);
    return *this;
}

ChunkWriter& ChunkWriter::I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }

ChunkWriter& ChunkWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Vec3(const float v[3]) { return F32(v[0]).F32(v[1]).F32(v[2]); }

// The length comes first, with no terminator or padding after the text.
ChunkWriter& ChunkWriter::String(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    return Bytes(s.data(), s.size());
}

ChunkWriter& ChunkWriter::Bytes(const void* data, size_t size) {
    // Returning early keeps a null pointer from an empty vector out of the arithmetic.
    if (size == 0) return *this;
    const auto* b = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), b, b + size);
    return *this;
}

}  // namespace Platform::Kit::Writer
