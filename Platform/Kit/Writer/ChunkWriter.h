#pragma once
// Writes kit streams in memory: nested chunks whose sizes are filled in when
// they end, and the little-endian values and strings inside them.  The model
// writer and tests (which also build unusual or broken files with it) share
// it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Kit/FS/Stream.h"

namespace Platform::Kit::Writer {

class ChunkWriter {
public:
    // Starts a chunk; its size is written by the matching End.
    ChunkWriter& Begin(uint32_t type, uint32_t version = kStreamVersion);
    ChunkWriter& End();
    // A whole chunk around `payload`.
    ChunkWriter& Chunk(uint32_t type, const std::vector<uint8_t>& payload, uint32_t version = kStreamVersion);

    ChunkWriter& U8(uint8_t v);
    ChunkWriter& U16(uint16_t v);
    ChunkWriter& U32(uint32_t v);
    ChunkWriter& I32(int32_t v);
    ChunkWriter& F32(float v);
    ChunkWriter& Vec3(const float v[3]);
    ChunkWriter& String(std::string_view s);
    ChunkWriter& Bytes(const void* data, size_t size);

    size_t Size() const { return m_Bytes.size(); }
    int OpenChunks() const { return static_cast<int>(m_Open.size()); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<size_t> m_Open;  // offsets of the headers of open chunks
};

}  // namespace Platform::Kit::Writer
