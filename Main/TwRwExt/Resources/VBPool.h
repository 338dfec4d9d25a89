#pragma once
// Pools of vertex buffers from which users allocate vertex ranges frame by
// frame.  Each pool has buckets (one buffer each, made when the bucket is
// first needed) with a sorted free list;
// allocations and buckets are stamped with the frame they were last used
// in, so that ranges in use stay where they are and idle ones give way when
// room runs out.  A pool follows device loss by itself: every allocation is
// freed (its owner sees the refill flag) and the buffers are made again on
// restore.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwLib/Events/Signal.h"

namespace TwRw {

// The display's frame counter (raised once per rendered frame).
uint32_t GetFrameNumber();
void SetFrameNumber(uint32_t frame);

// A bucket's free ranges, sorted by offset, in bytes.
class CVBFreeList {
public:
    struct SRange {
        uint32_t Offset;
        uint32_t Size;
    };
    void Reset(uint32_t size);
    void Clear();
    // The start of the first range of at least `size` bytes (taken from its
    // start), or false.
    bool Take(uint32_t size, uint32_t* offset);
    // Returns a range; merged with the neighbours it touches, ignored when it
    // overlaps one.
    void Free(uint32_t offset, uint32_t size);
    uint32_t Total() const { return m_Total; }
    const std::vector<SRange>& Ranges() const { return m_Ranges; }

private:
    uint32_t m_Total = 0;
    std::vector<SRange> m_Ranges;
};

class CVBBucket;

// Held by its user.
struct CVBAllocation {
    void* Owner = nullptr;
    CVBBucket* Bucket = nullptr;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    uint32_t Frame = 0;
    uint32_t Slot = 0;  // its place in its bucket's list of allocations
    uint8_t Refill = 1;
    uint8_t Locked = 0;

    CVBAllocation() = default;
    CVBAllocation(const CVBAllocation&) = delete;
    CVBAllocation& operator=(const CVBAllocation&) = delete;
    ~CVBAllocation();
};

struct SVBPoolDesc {
    Platform::Gfx::IDevice* Device = nullptr;
    uint32_t VerticesPerBucket = 0x4000;
    uint32_t Buckets = 1;
    uint32_t Stride = 0;  // 0: the size of the vertex format
    uint32_t FVF = 0;
};

class CVBPool;

class CVBBucket {
public:
    CVBBucket(CVBPool* pool, uint32_t capacity);
    ~CVBBucket();
    // Places `allocation` here (freeing it elsewhere first) and locks its
    // range; false when there is no room or the lock fails.
    bool LockAllocation(CVBAllocation* allocation, uint32_t size, void** data);
    void FreeRange(uint32_t offset, uint32_t size) { m_FreeList.Free(offset, size); }

    // Frees every allocation not used in the current or the previous frame.
    void FreeIdle();
    void FreeAll();
    void CreateBuffer();
    void ReleaseBuffer();

    Platform::Gfx::IVertexBuffer* Buffer() const { return m_Buffer.Get(); }
    const CVBFreeList& FreeList() const { return m_FreeList; }
    uint32_t Frame() const { return m_Frame; }
    bool IsEmpty() const { return m_Allocations.empty(); }

private:
    friend void UnlockAllocation(CVBAllocation*);
    friend void FreeAllocation(CVBAllocation*);
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Buffer;
    uint32_t m_Capacity;
    CVBPool* m_Pool;
    CVBFreeList m_FreeList;
    std::vector<CVBAllocation*> m_Allocations;
    uint32_t m_Frame = 0;
};

class CVBPool {
public:
    explicit CVBPool(const SVBPoolDesc& desc);
    ~CVBPool();
    CVBPool(const CVBPool&) = delete;
    CVBPool& operator=(const CVBPool&) = delete;

    void Release() { delete this; }
    // Places `allocation` (`size` bytes) and locks its vertices for writing.
    bool Allocate(CVBAllocation* allocation, uint32_t size, void** data);

    void OnDeviceLost();
    void OnDeviceRestored();

    const SVBPoolDesc& Desc() const { return m_Desc; }
    int BucketCount() const { return static_cast<int>(m_Buckets.size()); }
    CVBBucket* Bucket(int index) const { return m_Buckets[index].get(); }

private:
    bool TryBuckets(CVBAllocation* allocation, uint32_t size, void** data);

    SVBPoolDesc m_Desc;
    Platform::ComPtr<Platform::Gfx::IDevice> m_Device;
    std::vector<std::unique_ptr<CVBBucket>> m_Buckets;
    Tw::CSignal0* m_Lost = nullptr;
    Tw::CSignal0* m_Restored = nullptr;
    bool m_DeviceLost = false;  // no buffers are made until the device is back
};

CVBPool* CreateVBPool(const SVBPoolDesc& desc);
// When locked: clears the locked and refill flags and unlocks the buffer.
void UnlockAllocation(CVBAllocation* allocation);
// Returns the range to its bucket.
void FreeAllocation(CVBAllocation* allocation);

}  // namespace TwRw
