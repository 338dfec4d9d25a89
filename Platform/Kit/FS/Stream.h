#pragma once
// Kit streams: sequential reads and writes over memory or over a file of the
// default file system, with the chunk headers of the kit's file formats.
//
// A chunk header is 12 bytes: u32 type, u32 size (payload bytes after the
// header), u32 version.  The version word is 0x5457'0000 | major << 8 |
// minor (0x5457 marks our files); a reader accepts any minor of a major it
// knows and refuses another marker or a newer major.  All numbers are
// little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Kit/FS/FileSystem.h"

namespace Platform::Kit {

inline constexpr uint32_t kStreamMarker = 0x5457;
constexpr uint32_t MakeStreamVersion(uint32_t major, uint32_t minor) {
    return (kStreamMarker << 16) | ((major & 0xFF) << 8) | (minor & 0xFF);
}
inline constexpr uint32_t kStreamMajor = 1;
inline constexpr uint32_t kStreamVersion = MakeStreamVersion(1, 0);
inline constexpr uint32_t kChunkHeaderSize = 12;
// Whether a version word is ours and of a major this kit reads.
bool StreamVersionAccepted(uint32_t version);

class Stream {
public:
    // Reads `size` bytes at `data` (not copied: they must outlive the
    // stream), or, with `write`, an empty growing buffer (data ignored).
    static Stream* OpenMemory(const void* data, uint32_t size, bool write = false);
    // A file of the default file system.
    static Stream* OpenFile(const char* path, bool write);
    // Closes and deletes the stream.
    void Close();

    // Reads chunk headers, skipping chunks, until one of `type`; false (with
    // the last error set) at the end, on a short header, on a header that is
    // not ours or when the chunk found has a newer major version.  `size` and
    // `version` may be null.
    bool FindChunk(uint32_t type, uint32_t* size, uint32_t* version);
    // One header; false at the end, on a short header or a foreign marker.
    bool ReadChunkHeader(uint32_t* type, uint32_t* size, uint32_t* version);
    bool WriteChunkHeader(uint32_t type, uint32_t size, uint32_t version = kStreamVersion);

    // Bytes read (fewer at the end).
    uint32_t Read(void* buffer, uint32_t bytes);
    bool Write(const void* buffer, uint32_t bytes);
    // False when fewer bytes remain.
    bool Skip(uint32_t bytes);
    uint32_t Tell() const { return m_Position; }
    // Bytes left to read.
    uint64_t Remaining();

    // The last chunk header read, and where its payload starts.
    struct ChunkInfo {
        uint32_t type = 0, size = 0, version = 0;
        uint32_t payloadStart = 0;
        bool valid = false;
    };
    const ChunkInfo& LastChunk() const { return m_LastChunk; }

    bool IsWrite() const { return m_Write; }
    // The bytes of a memory stream opened for writing.
    const std::vector<uint8_t>& Memory() const { return m_Buffer; }

private:
    Stream() = default;
    ~Stream();

    bool m_Write = false;
    // memory
    const uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    std::vector<uint8_t> m_Buffer;
    // file
    FSFile* m_File = nullptr;
    uint32_t m_Position = 0;
    ChunkInfo m_LastChunk;
};

}  // namespace Platform::Kit
