/*
 * Hands out ranges of one index buffer to callers that lock, write, unlock, bind and draw in that
 * order. Positions and counts are in indices and are doubled into bytes only at the device calls.
 * One lock may be open at a time. The buffer exists only from a successful restore to the next
 * loss, so callers must check the result of each Lock.
 */
#include "TwRwExt/Resources/DynamicIB16.h"

#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwRwExt/Engine/Engine.h"

namespace Gfx = Platform::Gfx;

namespace TwRw {

CDynamicIB16::CDynamicIB16(Gfx::IDevice* device, uint32_t capacity)
    : m_Device(device), m_Capacity(capacity) {}

CDynamicIB16::~CDynamicIB16() { OnDeviceLost(); }

bool CDynamicIB16::Lock(uint32_t count, uint16_t** data, uint32_t* firstIndex) {
    *data = nullptr;
    if (m_Buffer.Get() == nullptr || m_Locked || count > m_Capacity) return false;
    uint32_t flags = Gfx::LOCK_NOOVERWRITE;
    // With capacity 100 and position 90, a request for 10 ends exactly at 100 and still fits,
    // while a request for 20 would end at 110 and starts again at 0. The discard lets the driver
    // supply fresh memory while earlier draws still read the old contents.
    if (m_Position + count > m_Capacity) {
        m_Position = 0;
        flags = Gfx::LOCK_DISCARD;
    }
    void* bits = nullptr;
    if (Platform::Failed(m_Buffer->Lock(m_Position * 2, count * 2, &bits, flags)) || bits == nullptr) return false;
    *data = static_cast<uint16_t*>(bits);
    *firstIndex = m_Position;
    m_Position += count;
    m_Locked = true;
    return true;
}

void CDynamicIB16::Unlock() {
    if (!m_Locked) return;
    m_Locked = false;
    if (m_Buffer.Get() != nullptr) m_Buffer->Unlock();
}

void CDynamicIB16::SetIndices() { Platform::Kit::D3D9::SetIndices(m_Buffer.Get()); }

void CDynamicIB16::Release() { delete this; }

void CDynamicIB16::OnDeviceLost() {
    // An open lock is closed first, while there is still a buffer to unlock.
    Unlock();
    // The kit's cache must not keep a released buffer bound.
    if (m_Buffer.Get() != nullptr) Platform::Kit::D3D9::SetIndices(nullptr);
    m_Buffer.Reset();
    m_Position = 0;
}

void CDynamicIB16::OnDeviceRestored() {
    // Dropping the present buffer first lets this run without a loss before it. If creation fails
    // below, the buffer stays null and Lock returns false.
    OnDeviceLost();
    if (m_Device.Get() == nullptr) return;
    Gfx::IIndexBuffer* buffer = nullptr;
    if (Platform::Succeeded(m_Device->CreateIndexBuffer(m_Capacity * 2, Gfx::USAGE_DYNAMIC | Gfx::USAGE_WRITEONLY,
                                                   Gfx::FMT_INDEX16, Gfx::POOL_DEFAULT, &buffer)))
        *m_Buffer.ReleaseAndGetAddressOf() = buffer;
}

IDynamicIB16* CreateDynamicIB16(uint32_t indices) {
    auto* ring = new CDynamicIB16(Platform::Kit::Engine::GetDevice(), indices);
    ring->OnDeviceRestored();
    return ring;
}

IDynamicIB16Ex* GetDynamicIB16() {
    CEngine* engine = GetEngine();
    return engine == nullptr ? nullptr : dynamic_cast<IDynamicIB16Ex*>(engine->m_DynamicIB);
}

}  // namespace TwRw
