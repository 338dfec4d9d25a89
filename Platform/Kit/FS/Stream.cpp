/*
 * Reads and writes a sequence of chunks, each a 12-byte header followed by its payload, over
 * caller memory, a growing buffer or a file slot. Read and Write choose the backing by whether
 * m_File is set and advance m_Position, on which the memory bounds and payload offsets depend.
 * Searching goes forward only: FindChunk alternates ReadChunkHeader and Skip until the type
 * matches, leaving the stream at the payload. Streams are created by the two Open functions and
 * end with Close.
 */
#include "Platform/Kit/FS/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Kit/Core/Error.h"

namespace Platform::Kit {

namespace {
uint32_t StreamLE32(const uint8_t* p) {
    // Each byte is widened before the shift; otherwise a top byte of 0x80 or more, shifted by 24,
    // would overflow a signed int. The bytes 00 01 57 54 give 0x54570100.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void StreamPutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
}  // namespace

// For 0x54570102 the upper half matches the marker and the major is 1, so it is accepted whatever
// the minor; 0x54570200 has major 2 and is refused.
bool StreamVersionAccepted(uint32_t version) {
    return (version >> 16) == kStreamMarker && ((version >> 8) & 0xFF) <= kStreamMajor;
}

Stream* Stream::OpenMemory(const void* data, uint32_t size, bool write) {
    // Null with size 0 is allowed and gives an empty stream.
    if (!write && data == nullptr && size > 0) {
        SetError(0, ERR_INVALID_ARGUMENT, "a memory stream needs its bytes");
        return nullptr;
    }
    auto* stream = new Stream;
    stream->m_Write = write;
    if (!write) {
        stream->m_Data = static_cast<const uint8_t*>(data);
        stream->m_Size = size;
    }
    return stream;
}

Stream* Stream::OpenFile(const char* path, bool write) {
    FSFile* file = FS::Open(path, write ? FS_ACCESS_WRITE | FS_ACCESS_CREATE : FS_ACCESS_READ);
    // FS::Open has already set the last error.
    if (file == nullptr) return nullptr;
    auto* stream = new Stream;
    stream->m_Write = write;
    stream->m_File = file;
    return stream;
}

Stream::~Stream() {
    if (m_File != nullptr) FS::Close(m_File);
}

// The pointer is invalid after this call, and so is the reference returned by Memory().
void Stream::Close() { delete this; }

uint32_t Stream::Read(void* buffer, uint32_t bytes) {
    if (m_Write || bytes == 0) return 0;
    uint32_t n = 0;
    if (m_File != nullptr) {
        n = FS::Read(m_File, buffer, bytes);
    } else {
        // m_Position never passes m_Size in a memory stream, so this unsigned subtraction cannot
        // wrap.
        n = std::min(bytes, m_Size - m_Position);
        if (n > 0) std::memcpy(buffer, m_Data + m_Position, n);
    }
    m_Position += n;
    return n;
}

bool Stream::Write(const void* buffer, uint32_t bytes) {
    if (!m_Write) return SetError(0, ERR_INVALID_ARGUMENT, "the stream is not open for writing");
    if (bytes == 0) return true;
    if (m_File != nullptr) {
        // A partly written block counts as failed, and m_Position stays where it was.
        if (FS::Write(m_File, buffer, bytes) != bytes) return SetError(0, ERR_IO, "a stream write failed");
    } else {
        const auto* b = static_cast<const uint8_t*>(buffer);
        m_Buffer.insert(m_Buffer.end(), b, b + bytes);
    }
    m_Position += bytes;
    return true;
}

// For a file, the size is found by seeking to the end and back, so the callbacks must support seek
// and tell; if the seek fails the answer is 0.
uint64_t Stream::Remaining() {
    if (m_Write) return 0;
    if (m_File == nullptr) return m_Size - m_Position;
    const uint32_t here = FS::Tell(m_File);
    if (!FS::Seek(m_File, 0, FS_SEEK_END)) return 0;
    const uint32_t end = FS::Tell(m_File);
    FS::Seek(m_File, static_cast<int32_t>(here), FS_SEEK_BEGIN);
    return end > here ? end - here : 0;
}

bool Stream::Skip(uint32_t bytes) {
    if (m_Write) return SetError(0, ERR_INVALID_ARGUMENT, "cannot skip in a stream open for writing");
    if (bytes == 0) return true;
    if (m_File == nullptr) {
        if (bytes > m_Size - m_Position) {
            // A memory stream is moved to its end on failure, so the next header read reports the
            // end instead of parsing payload bytes.
            m_Position = m_Size;
            return SetError(0, ERR_BAD_DATA, "the stream ends inside a chunk");
        }
        m_Position += bytes;
        return true;
    }
    // Remaining is asked first because a file seek can succeed past the end, which would hide a
    // cut-off chunk.
    if (Remaining() < bytes || !FS::Seek(m_File, static_cast<int32_t>(bytes), FS_SEEK_CURRENT)) {
        return SetError(0, ERR_BAD_DATA, "the stream ends inside a chunk");
    }
    m_Position += bytes;
    return true;
}

bool Stream::ReadChunkHeader(uint32_t* type, uint32_t* size, uint32_t* version) {
    uint8_t header[kChunkHeaderSize];
    // Cleared first, so a failed read does not leave the previous chunk looking current.
    m_LastChunk.valid = false;
    const uint32_t n = Read(header, kChunkHeaderSize);
    // No bytes at all is a normal end between chunks; 1 to 11 bytes mean a damaged header.
    // FindChunk relies on this exact message text to tell the two apart.
    if (n == 0) return SetError(0, ERR_NOT_FOUND, "the stream ends before the chunk");
    if (n != kChunkHeaderSize) return SetError(0, ERR_BAD_DATA, "the stream ends inside a chunk header");
    const uint32_t v = StreamLE32(header + 8);
    if ((v >> 16) != kStreamMarker) {
        char text[64];
        std::snprintf(text, sizeof text, "chunk version word 0x%08X is not ours", v);
        return SetError(0, ERR_BAD_DATA, text);
    }
    // m_Position is already past the header, so a chunk at the start of the stream has
    // payloadStart 12.
    m_LastChunk = ChunkInfo{StreamLE32(header), StreamLE32(header + 4), v, m_Position, true};
    if (type != nullptr) *type = m_LastChunk.type;
    if (size != nullptr) *size = m_LastChunk.size;
    if (version != nullptr) *version = v;
    return true;
}

bool Stream::FindChunk(uint32_t type, uint32_t* size, uint32_t* version) {
    for (;;) {
        uint32_t t = 0, s = 0, v = 0;
        if (!ReadChunkHeader(&t, &s, &v)) {
            if (GetLastErrorMessage() == "the stream ends before the chunk") {
                char text[64];
                std::snprintf(text, sizeof text, "no chunk 0x%X in the stream", type);
                SetError(0, ERR_NOT_FOUND, text);
            }
            return false;
        }
        if (t == type) {
            // Only the wanted chunk is held to the major version. Others with our marker are
            // skipped by size, even if newer.
            if (!StreamVersionAccepted(v)) {
                char text[80];
                std::snprintf(text, sizeof text, "chunk 0x%X has version %u.%u, newer than this reader", type,
                              (v >> 8) & 0xFF, v & 0xFF);
                return SetError(0, ERR_BAD_DATA, text);
            }
            if (size != nullptr) *size = s;
            if (version != nullptr) *version = v;
            return true;
        }
        if (!Skip(s)) return false;
    }
}

// The size must be known beforehand, as nothing goes back to correct it. FindChunk steps over
// payloads by this number, so a wrong one makes it look for the next header in the wrong place.
bool Stream::WriteChunkHeader(uint32_t type, uint32_t size, uint32_t version) {
    uint8_t header[kChunkHeaderSize];
    StreamPutLE32(header, type);
    StreamPutLE32(header + 4, size);
    StreamPutLE32(header + 8, version);
    return Write(header, kChunkHeaderSize);
}

}  // namespace Platform::Kit
