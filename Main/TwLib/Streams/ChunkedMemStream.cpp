/*
 * Keeps the stream's bytes in separately allocated chunks, with byte p at offset p % kChunkSize of
 * chunk p / kChunkSize. The size is held as a pair, chunks in use and bytes in the last one, and
 * GetSize computes it. Growing follows a fixed order: get the chunks, zero any gap, then set the
 * new pair. The position may lie beyond the size, and Read, Seek and Write each deal with that
 * case.
 */
#include "TwLib/Streams/ChunkedMemStream.h"

#include <algorithm>
#include <cstring>

#include "TwLib/Memory/Memory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/SeekPosition.h"

namespace Tw {

CChunkedMemStream::CChunkedMemStream(const char* name) : m_Name(name) { SetSize(0); }

CChunkedMemStream::~CChunkedMemStream() {
    for (uint8_t* chunk : m_Chunks) CheckedFree(chunk);
}

// An exact 1 MiB is held as 2 chunks with 0 bytes in the last: 0x200000 + 0 - 0x100000. With 4096
// chunks the product wraps to 0, and the unsigned subtraction wraps it back to the right size.
uint32_t CChunkedMemStream::GetSize() const { return m_ChunksInUse * kChunkSize + m_BytesInLast - kChunkSize; }

void CChunkedMemStream::EnsureChunks(uint64_t size) {
    if (size > 0xFFFFFFFFu) ThrowOutOfMemory(static_cast<size_t>(size));
    // One chunk more than the full ones, so size 0 already has a chunk and a full chunk is
    // followed by an empty one.
    const uint64_t needed = size / kChunkSize + 1;
    while (m_Chunks.size() < needed) m_Chunks.push_back(static_cast<uint8_t*>(CheckedAlloc(kChunkSize)));
}

void CChunkedMemStream::ZeroRange(uint32_t from, uint32_t to) {
    while (from < to) {
        const uint32_t offset = from % kChunkSize;
        const uint32_t piece = std::min(kChunkSize - offset, to - from);
        memset(m_Chunks[from / kChunkSize] + offset, 0, piece);
        from += piece;
    }
}

void CChunkedMemStream::SetSize(uint32_t size) {
    EnsureChunks(size);
    // Chunks are kept when the stream shrinks: the bytes it grows over
    // again are zero, never what was there before (or never written).
    const uint32_t oldSize = GetSize();
    // In the constructor both counters are still 0 and GetSize wraps to 0xFFF00000, so SetSize(0)
    // zeroes nothing.
    if (size > oldSize) ZeroRange(oldSize, size);
    m_ChunksInUse = size / kChunkSize + 1;
    m_BytesInLast = size % kChunkSize;
    if (m_Position > size) m_Position = size;
}

uint32_t CChunkedMemStream::Read(void* buffer, uint32_t count, uint32_t flags) {
    if (buffer == nullptr || count == 0) return 0;
    const uint32_t size = GetSize();
    // A position placed beyond the end leaves nothing to read.
    const uint32_t remaining = m_Position < size ? size - m_Position : 0;
    if (remaining < count) {
        // Thrown before any copying, so the buffer and the position are unchanged.
        if ((flags & ReadAllowShort) == 0) ThrowEndOfFile(m_Name);
        count = remaining;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t chunk = m_Position / kChunkSize;
        const uint32_t offset = m_Position % kChunkSize;
        uint32_t piece = kChunkSize - offset;
        if (piece > count - done) piece = count - done;
        memcpy(out + done, m_Chunks[chunk] + offset, piece);
        done += piece;
        m_Position += piece;
    }
    return count;
}

uint32_t CChunkedMemStream::Seek(int32_t offset, int32_t origin) {
    // A position set beyond the size counts from the size.
    const uint32_t size = GetSize();
    m_Position = ComputeSeekPosition(m_Position < size ? m_Position : size, size, offset, origin);
    return m_Position;
}

void CChunkedMemStream::Write(const void* buffer, uint32_t count) {
    if (buffer == nullptr || count == 0) return;
    const uint32_t size = GetSize();
    // Summed in 64 bits, so a write that passes 4 GiB is refused by EnsureChunks instead of
    // wrapping.
    const uint64_t end = uint64_t{m_Position} + count;
    const uint64_t newSize = end > size ? end : size;
    // Must come before the zeroing and copying, which index m_Chunks directly.
    EnsureChunks(newSize);
    // A write placed beyond the end leaves zero bytes between.
    if (m_Position > size) ZeroRange(size, m_Position);
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t chunk = m_Position / kChunkSize;
        const uint32_t offset = m_Position % kChunkSize;
        uint32_t piece = kChunkSize - offset;
        if (piece > count - done) piece = count - done;
        memcpy(m_Chunks[chunk] + offset, in + done, piece);
        done += piece;
        m_Position += piece;
    }
    m_ChunksInUse = static_cast<uint32_t>(newSize / kChunkSize + 1);
    m_BytesInLast = static_cast<uint32_t>(newSize % kChunkSize);
}

}  // namespace Tw
