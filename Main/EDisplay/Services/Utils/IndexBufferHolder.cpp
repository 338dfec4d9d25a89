/*
 * Owns a 16-bit index buffer sized in triangles and tracks its locked range. Create comes first,
 * then each fill runs from Lock to Unlock; Create drops any earlier buffer, even when it then
 * fails.
 */
#include "EDisplay/Services/Utils/IndexBufferHolder.h"

namespace ED {

namespace Gfx = Platform::Gfx;

bool CIndexBufferHolder::Create(uint32_t triangles) {
    Release();
    // A triangle takes 6 bytes, so this limit keeps the byte size within 31 bits; 100 triangles
    // give 300 indices and 600 bytes.
    if (m_Device == nullptr || triangles == 0 || triangles > 0x7FFFFFFFu / 6u) return false;
    m_Capacity = 3 * triangles;
    if (Platform::Failed(m_Device->CreateIndexBuffer(2 * m_Capacity, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16,
                                                     Gfx::POOL_MANAGED, &m_Buffer))) {
        m_Buffer = nullptr;
        m_Capacity = 0;
        return false;
    }
    return true;
}

bool CIndexBufferHolder::Lock(uint32_t indices) {
    void* data = nullptr;
    if (m_Buffer == nullptr || m_Locked != nullptr || indices > m_Capacity ||
        Platform::Failed(m_Buffer->Lock(0, 2 * indices, &data, 0)) || data == nullptr) {
        m_Locked = nullptr;
        m_Count = 0;
        return false;
    }
    m_Locked = static_cast<uint16_t*>(data);
    m_Start = 0;
    m_Count = indices;
    return true;
}

void CIndexBufferHolder::Unlock() {
    if (m_Buffer != nullptr && m_Locked != nullptr) m_Buffer->Unlock();
    m_Locked = nullptr;
    m_Count = 0;
}

void CIndexBufferHolder::Release() {
    // Unlocking needs the buffer, so it must come before the reference is given up.
    Unlock();
    if (m_Buffer != nullptr) m_Buffer->Release();
    m_Buffer = nullptr;
    m_Capacity = 0;
}

}  // namespace ED
