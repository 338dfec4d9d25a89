#pragma once
// The shared 16-bit dynamic index buffer, used as a ring: each lock takes
// the next range with no-overwrite while there is room and wraps to the
// start with one discard.  It follows device loss (released) and restore
// (created again, empty, at position 0).

#include <cstdint>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwRwExt/Engine/EngineServices.h"

namespace TwRw {

class IDynamicIB16Ex : public IDynamicIB16 {
public:
    // Room for `count` indices: true with `data` and the range's first
    // index; false with a null pointer when there is no buffer, the count
    // exceeds the capacity or the device refuses the lock.
    virtual bool Lock(uint32_t count, uint16_t** data, uint32_t* firstIndex) = 0;
    virtual void Unlock() = 0;
    // Binds the buffer as the device's indices (through the kit's cache).
    virtual void SetIndices() = 0;
};

class CDynamicIB16 final : public IDynamicIB16Ex {
public:
    CDynamicIB16(Platform::Gfx::IDevice* device, uint32_t capacity);
    ~CDynamicIB16() override;

    bool Lock(uint32_t count, uint16_t** data, uint32_t* firstIndex) override;
    void Unlock() override;
    void SetIndices() override;
    void Release() override;
    void OnDeviceLost() override;
    // Also creates the buffer.
    void OnDeviceRestored() override;

    uint32_t Capacity() const { return m_Capacity; }
    uint32_t Position() const { return m_Position; }
    Platform::Gfx::IIndexBuffer* Buffer() const { return m_Buffer.Get(); }

private:
    Platform::ComPtr<Platform::Gfx::IDevice> m_Device;
    uint32_t m_Capacity;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> m_Buffer;
    uint32_t m_Position = 0;
    bool m_Locked = false;
};

// The engine's maker: a ring of `indices` on the kit's device.
IDynamicIB16* CreateDynamicIB16(uint32_t indices);

// The engine's ring (null while no engine runs or it has none).
IDynamicIB16Ex* GetDynamicIB16();

}  // namespace TwRw
