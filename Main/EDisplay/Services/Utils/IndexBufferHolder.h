#pragma once
// A 16-bit index buffer for a known number of triangles, locked from its
// start for at most its capacity.

#include <cstdint>

#include "Platform/Gfx/Device.h"

namespace ED {

class CIndexBufferHolder {
public:
    explicit CIndexBufferHolder(Platform::Gfx::IDevice* device) : m_Device(device) {}
    ~CIndexBufferHolder() { Release(); }
    CIndexBufferHolder(const CIndexBufferHolder&) = delete;
    CIndexBufferHolder& operator=(const CIndexBufferHolder&) = delete;

    // Capacity 3n indices; an existing buffer is released first.
    bool Create(uint32_t triangles);
    // Fails above the capacity; on failure pointer and count are cleared.
    bool Lock(uint32_t indices);
    void Unlock();
    void Release();

    Platform::Gfx::IIndexBuffer* GetBuffer() const { return m_Buffer; }
    uint16_t* GetLocked() const { return m_Locked; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetLockedStart() const { return m_Start; }
    uint32_t GetLockedCount() const { return m_Count; }

private:
    Platform::Gfx::IDevice* m_Device;
    Platform::Gfx::IIndexBuffer* m_Buffer = nullptr;
    uint16_t* m_Locked = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Start = 0;
    uint32_t m_Count = 0;
};

}  // namespace ED
