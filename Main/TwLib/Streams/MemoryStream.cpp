/*
 * Keeps a stream's bytes in one heap block owned through CheckedAlloc and CheckedFree. Reads and
 * writes copy at the shared position, which stays at or below the size, as the size stays at or
 * below the capacity; the unsigned subtractions rely on that order. Growth by writing goes through
 * Grow, which reserves spare room, while Resize takes just the size asked for. Both end in
 * SetCapacity, which may move the block, so a pointer from GetData does not outlive a growth.
 */
#include "TwLib/Streams/MemoryStream.h"

#include <utility>

#include <algorithm>
#include <cstring>

#include "TwLib/Memory/Memory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/SeekPosition.h"

namespace Tw {

CMemoryStream::~CMemoryStream() { CheckedFree(m_Data); }

// The capacity cannot go below the size, so this call does not cut contents; asking for 0 frees
// the block only when the stream is empty.
void CMemoryStream::SetCapacity(uint32_t capacity) {
    if (capacity < m_Size) capacity = m_Size;
    if (capacity == 0) {
        CheckedFree(m_Data);
        m_Data = nullptr;
        m_Capacity = 0;
        return;
    }
    if (capacity == m_Capacity) return;
    auto* fresh = static_cast<uint8_t*>(CheckedAlloc(capacity));
    if (m_Size > 0) memcpy(fresh, m_Data, m_Size);
    CheckedFree(m_Data);
    m_Data = fresh;
    m_Capacity = capacity;
}

void CMemoryStream::Resize(uint32_t size, bool zeroFill) {
    if (size > m_Size) {
        if (m_Capacity < size) SetCapacity(size);
        if (zeroFill) memset(m_Data + m_Size, 0, size - m_Size);
        m_Size = size;
    } else {
        m_Size = size;
        if (m_Position > size) m_Position = size;
    }
}

// Doubling keeps many small writes from copying the block each time: from empty, 1 byte gives
// 1024, and a size of 1025 then gives 2048. The bytes gained are not zeroed, so the caller must
// fill them.
void CMemoryStream::Grow(uint32_t size) {
    if (size > m_Size) {
        if (m_Capacity < size) {
            const uint64_t doubled = uint64_t{m_Capacity} * 2;
            uint64_t wanted = std::max<uint64_t>({doubled, 1024, size});
            if (wanted > 0xFFFFFFFFu) wanted = 0xFFFFFFFFu;
            SetCapacity(static_cast<uint32_t>(wanted));
        }
        m_Size = size;
    } else {
        Resize(size, false);
    }
}

void CMemoryStream::Swap(CMemoryStream& other) noexcept {
    std::swap(m_Data, other.m_Data);
    std::swap(m_Size, other.m_Size);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_Position, other.m_Position);
    std::swap(m_Name, other.m_Name);
}

void CMemoryStream::Clear() {
    // The size must be 0 first, or SetCapacity would raise the request back to it and keep the
    // block.
    m_Size = 0;
    m_Position = 0;
    SetCapacity(0);
}

uint32_t CMemoryStream::Read(void* buffer, uint32_t count, uint32_t flags) {
    if (buffer == nullptr || count == 0) return 0;
    const uint32_t remaining = m_Size - m_Position;
    if (remaining < count) {
        if ((flags & ReadAllowShort) == 0) ThrowEndOfFile(m_Name);
        if (remaining == 0) return 0;
        count = remaining;
    }
    memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    return count;
}

uint32_t CMemoryStream::Seek(int32_t offset, int32_t origin) {
    m_Position = ComputeSeekPosition(m_Position, m_Size, offset, origin);
    return m_Position;
}

void CMemoryStream::Write(const void* buffer, uint32_t count) {
    if (buffer == nullptr || count == 0) return;
    const uint64_t end = uint64_t{m_Position} + count;
    if (end > 0xFFFFFFFFu) ThrowOutOfMemory(static_cast<size_t>(end));
    // Grow also shrinks, so calling it for a write that ends inside the contents would cut off the
    // tail.
    if (end > m_Size) Grow(static_cast<uint32_t>(end));
    memcpy(m_Data + m_Position, buffer, count);
    m_Position += count;
}

uint32_t CMemoryStream::LoadFromStream(IStream& source, uint32_t extraCapacity) {
    const uint32_t size = source.GetSize();
    m_Name = source.GetName();
    m_Position = 0;
    if (extraCapacity != 0) {
        // Dropping the old contents first saves SetCapacity from copying bytes about to be
        // replaced; Resize then finds the room already there.
        Clear();
        const uint64_t wanted = uint64_t{size} + extraCapacity;
        SetCapacity(wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted));
    }
    Resize(size, false);
    source.SetPosition(0);
    try {
        return source.Read(m_Data, size, 0);
    } catch (...) {
        Resize(0, false);
        throw;
    }
}

void CMemoryStream::AppendFromStream(IStream& source, uint32_t count) {
    if (count == 0) return;
    const uint64_t end = uint64_t{m_Position} + count;
    if (end > 0xFFFFFFFFu) ThrowOutOfMemory(static_cast<size_t>(end));
    if (end > m_Size) Grow(static_cast<uint32_t>(end));
    source.Read(m_Data + m_Position, count, 0);
    m_Position += count;
}

}  // namespace Tw
