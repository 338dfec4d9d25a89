#pragma once
// Tw::CMemoryStream: a growable in-memory stream (size <= capacity,
// position <= size).

#include <cstring>

#include "TwLib/Streams/Stream.h"

namespace Tw {

class CMemoryStream : public IStream {
public:
    CMemoryStream() = default;
    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;
    ~CMemoryStream() override;

    CStr GetName() const override { return m_Name; }
    uint64_t GetTime() const override { return 0; }
    uint32_t GetSize() const override { return m_Size; }
    void SetSize(uint32_t size) override { Resize(size, true); }
    uint32_t GetPosition() const override { return m_Position; }
    void SetPosition(uint32_t position) override { m_Position = position < m_Size ? position : m_Size; }
    uint32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t Seek(int32_t offset, int32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

    // Writing and reading many small pieces without the virtual calls (the
    // binary serializers): WriteInPlace needs count bytes of room at the
    // position (HasRoomFor), ReadDirect takes the common case inline.
    bool HasRoomFor(uint32_t count) const { return count <= m_Capacity - m_Position; }
    void WriteInPlace(const void* buffer, uint32_t count) {
        memcpy(m_Data + m_Position, buffer, count);
        m_Position += count;
        if (m_Position > m_Size) m_Size = m_Position;
    }
    uint32_t ReadDirect(void* buffer, uint32_t count, uint32_t flags) {
        if (count != 0 && buffer != nullptr && count <= m_Size - m_Position) {
            memcpy(buffer, m_Data + m_Position, count);
            m_Position += count;
            return count;
        }
        return CMemoryStream::Read(buffer, count, flags);
    }

    void SetCapacity(uint32_t capacity);
    void Resize(uint32_t size, bool zeroFill);
    void Grow(uint32_t size);
    void Clear();
    // Exchanges contents, name, size, capacity and position with another stream.
    void Swap(CMemoryStream& other) noexcept;
    void SetName(const char* name) { m_Name = name; }
    uint32_t LoadFromStream(IStream& source, uint32_t extraCapacity);
    void AppendFromStream(IStream& source, uint32_t count);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;
    CStr m_Name;
};

}  // namespace Tw
