/*
 * Shares a fixed set of vertex buffers among many allocations, each holding a byte range in one
 * bucket. Allocate locks a range again when its size is unchanged; otherwise it searches the
 * buckets and evicts other allocations if there is no room. Frame numbers set through
 * SetFrameNumber decide which allocations count as idle. An allocation and its bucket point at
 * each other, and FreeAllocation breaks that link. An owner whose range was taken finds Bucket
 * null and Refill set, and must allocate and write its data again.
 */
#include "TwRwExt/Resources/VBPool.h"

#include <algorithm>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwRwExt/Engine/Engine.h"

namespace Gfx = Platform::Gfx;

namespace TwRw {
namespace {
uint32_t g_FrameNumber = 0;

// At frame 10 the stamps 10 and 9 are recent and 8 is not. Unsigned wrap keeps this right when the
// counter overflows: stamp 0xFFFFFFFF is recent at frame 0.
bool UsedRecently(uint32_t stamp) {
    const uint32_t now = g_FrameNumber;
    return stamp == now || stamp + 1 == now;
}
}  // namespace

uint32_t GetFrameNumber() { return g_FrameNumber; }
void SetFrameNumber(uint32_t frame) { g_FrameNumber = frame; }

// ---- free list

void CVBFreeList::Reset(uint32_t size) {
    m_Ranges.clear();
    m_Ranges.push_back({0, size});
    m_Total = size;
}

void CVBFreeList::Clear() {
    m_Ranges.clear();
    m_Total = 0;
}

// First fit: the lowest range that is large enough gives up its front part. Enough bytes in total
// is no guarantee, since two separate ranges of 100 cannot serve a request for 150.
bool CVBFreeList::Take(uint32_t size, uint32_t* offset) {
    if (size > m_Total) return false;
    for (auto it = m_Ranges.begin(); it != m_Ranges.end(); ++it) {
        if (it->Size < size) continue;
        *offset = it->Offset;
        if (it->Size == size) {
            m_Ranges.erase(it);
        } else {
            it->Offset += size;
            it->Size -= size;
        }
        m_Total -= size;
        return true;
    }
    return false;
}

// Keeps the ranges sorted by offset and merged where they touch, which the binary search and Take
// rely on. With {0, 100} and {200, 50} free, returning 100 bytes at offset 100 touches both and
// leaves the single range {0, 250}.
void CVBFreeList::Free(uint32_t offset, uint32_t size) {
    if (size == 0) return;
    const uint64_t end = uint64_t(offset) + size;
    const auto next = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), offset,
                                       [](const SRange& r, uint32_t at) { return r.Offset < at; });
    const bool hasNext = next != m_Ranges.end();
    const bool hasPrev = next != m_Ranges.begin();
    // A range that overlaps free space, such as one freed twice, is ignored, so its bytes are not
    // counted again. The 64-bit sums cannot wrap near the top of the range.
    if (hasNext && end > next->Offset) return;
    if (hasPrev && uint64_t(std::prev(next)->Offset) + std::prev(next)->Size > offset) return;
    m_Total += size;
    const bool joinsNext = hasNext && end == next->Offset;
    const bool joinsPrev = hasPrev && std::prev(next)->Offset + std::prev(next)->Size == offset;
    if (joinsPrev && joinsNext) {
        std::prev(next)->Size += size + next->Size;
        m_Ranges.erase(next);
    } else if (joinsPrev) {
        std::prev(next)->Size += size;
    } else if (joinsNext) {
        next->Offset = offset;
        next->Size += size;
    } else {
        m_Ranges.insert(next, SRange{offset, size});
    }
}

// ---- allocations

CVBAllocation::~CVBAllocation() { FreeAllocation(this); }

void UnlockAllocation(CVBAllocation* allocation) {
    if (allocation == nullptr || allocation->Locked == 0) return;
    allocation->Locked = 0;
    allocation->Refill = 0;
    if (allocation->Bucket != nullptr && allocation->Bucket->Buffer() != nullptr)
        allocation->Bucket->Buffer()->Unlock();
}

void FreeAllocation(CVBAllocation* allocation) {
    CVBBucket* bucket = allocation == nullptr ? nullptr : allocation->Bucket;
    if (bucket == nullptr) return;
    UnlockAllocation(allocation);
    bucket->FreeRange(allocation->Offset, allocation->Size);
    // The last allocation takes the freed one's place in the list.
    auto& list = bucket->m_Allocations;
    // Slot is the allocation's index in the list, so removal needs no search. With A, B and C in
    // slots 0 to 2, freeing A moves C to slot 0 and leaves C, B.
    if (allocation->Slot < list.size() && list[allocation->Slot] == allocation) {
        list[allocation->Slot] = list.back();
        list[allocation->Slot]->Slot = allocation->Slot;
        list.pop_back();
    }
    allocation->Bucket = nullptr;
    allocation->Offset = 0;
    allocation->Size = 0;
    // Has to follow UnlockAllocation, which clears this mark for an allocation that was still
    // locked.
    allocation->Refill = 1;
}

// ---- buckets

CVBBucket::CVBBucket(CVBPool* pool, uint32_t capacity) : m_Capacity(capacity), m_Pool(pool) {}

CVBBucket::~CVBBucket() {
    FreeAll();
    ReleaseBuffer();
}

bool CVBBucket::LockAllocation(CVBAllocation* allocation, uint32_t size, void** data) {
    *data = nullptr;
    if (m_Buffer.Get() == nullptr) return false;
    // A range of the same size in this bucket skips this block, so it keeps its offset and its
    // Refill mark.
    if (allocation->Bucket != this || allocation->Size != size) {
        FreeAllocation(allocation);
        uint32_t offset = 0;
        if (!m_FreeList.Take(size, &offset)) return false;
        allocation->Offset = offset;
        allocation->Size = size;
        allocation->Bucket = this;
        allocation->Refill = 1;
        allocation->Slot = static_cast<uint32_t>(m_Allocations.size());
        m_Allocations.push_back(allocation);
    }
    allocation->Frame = GetFrameNumber();
    m_Frame = GetFrameNumber();
    // An allocation still locked from an earlier call is unlocked first, so that locks and unlocks
    // of the buffer stay paired.
    if (allocation->Locked != 0) {
        allocation->Locked = 0;
        m_Buffer->Unlock();
    }
    void* bits = nullptr;
    // On failure the allocation keeps its range here; the next bucket that is tried frees it
    // before taking one of its own.
    if (Platform::Failed(m_Buffer->Lock(allocation->Offset, size, &bits, 0)) || bits == nullptr) return false;
    allocation->Locked = 1;
    *data = bits;
    return true;
}

void CVBBucket::FreeIdle() {
    // Freeing reorders m_Allocations, so the idle ones are collected first and freed in a second
    // loop.
    std::vector<CVBAllocation*> idle;
    for (CVBAllocation* a : m_Allocations)
        if (!UsedRecently(a->Frame)) idle.push_back(a);
    for (CVBAllocation* a : idle) FreeAllocation(a);
}

void CVBBucket::FreeAll() {
    // Works on a copy, because each free removes an entry from the member list.
    const std::vector<CVBAllocation*> all = m_Allocations;
    for (CVBAllocation* a : all) FreeAllocation(a);
}

void CVBBucket::CreateBuffer() {
    ReleaseBuffer();
    const SVBPoolDesc& desc = m_Pool->Desc();
    if (desc.Device == nullptr) return;
    // The product is taken in 64 bits, as 32 bytes times 200 million vertices would wrap in 32. A
    // zero or too large size leaves the bucket without a buffer, and locking in it fails.
    const uint64_t bytes = uint64_t(desc.Stride) * m_Capacity;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return;
    Gfx::IVertexBuffer* buffer = nullptr;
    if (Platform::Failed(desc.Device->CreateVertexBuffer(static_cast<uint32_t>(bytes), Gfx::USAGE_WRITEONLY, desc.FVF,
                                                         Gfx::POOL_DEFAULT, &buffer)))
        return;
    *m_Buffer.ReleaseAndGetAddressOf() = buffer;
    // The free list counts bytes, not vertices: 1000 vertices of 32 bytes start as one range of
    // 32000.
    m_FreeList.Reset(static_cast<uint32_t>(bytes));
}

void CVBBucket::ReleaseBuffer() {
    m_Buffer.Reset();
    m_FreeList.Clear();
}

// ---- pools

CVBPool::CVBPool(const SVBPoolDesc& desc) : m_Desc(desc), m_Device(desc.Device) {
    // The stride must be settled before the first CreateBuffer, which reads it through Desc() to
    // size the buffer.
    if (m_Desc.Stride == 0) m_Desc.Stride = Gfx::FvfVertexSize(m_Desc.FVF);
    for (uint32_t i = 0; i < m_Desc.Buckets; ++i)
        m_Buckets.push_back(std::make_unique<CVBBucket>(this, m_Desc.VerticesPerBucket));
    if (CEngine* engine = GetEngine()) {
        m_Lost = &engine->m_DeviceLost;
        m_Restored = &engine->m_DeviceRestored;
        Tw::Connect(*m_Lost, this, &CVBPool::OnDeviceLost);
        Tw::Connect(*m_Restored, this, &CVBPool::OnDeviceRestored);
    }
    // The first bucket now, the others when they are first needed (a pool
    // sized for the largest maps seldom fills them all).
    if (!m_Buckets.empty()) m_Buckets.front()->CreateBuffer();
}

CVBPool::~CVBPool() {
    // Frees every range first, so an allocation that outlives the pool holds a null Bucket and not
    // a pointer to a destroyed one.
    OnDeviceLost();
    m_Buckets.clear();
    // The signals are members of the engine, so they are touched only while one exists.
    if (m_Lost != nullptr && GetEngine() != nullptr) {
        Tw::DisconnectSlotsOf(*m_Lost, this);
        Tw::DisconnectSlotsOf(*m_Restored, this);
    }
}

// At frame 10, pass 0 takes buckets stamped 10 or empty, pass 1 those stamped 8 or older, and pass
// 2 what is left, normally those stamped 9. Buffers that the previous frame's draws may still be
// using are thus locked last.
bool CVBPool::TryBuckets(CVBAllocation* allocation, uint32_t size, void** data) {
    const uint32_t now = GetFrameNumber();
    // Each bucket is tried once, in the first pass that takes it (the marks
    // of the first 64 in a word: no allocation on this path).
    const size_t count = m_Buckets.size();
    uint64_t triedFirst = 0;
    std::vector<bool> triedRest(count > 64 ? count - 64 : 0, false);
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            if (i < 64 ? ((triedFirst >> i) & 1u) != 0 : triedRest[i - 64]) continue;
            CVBBucket* bucket = m_Buckets[i].get();
            const bool take = pass == 0   ? (bucket->Frame() == now || bucket->IsEmpty())
                              : pass == 1 ? !UsedRecently(bucket->Frame())
                                          : true;
            if (!take) continue;
            if (i < 64) {
                triedFirst |= uint64_t{1} << i;
            } else {
                triedRest[i - 64] = true;
            }
            // A bucket's buffer is made when it is first needed.
            if (bucket->Buffer() == nullptr && !m_DeviceLost) bucket->CreateBuffer();
            if (bucket->LockAllocation(allocation, size, data)) return true;
        }
    }
    return false;
}

bool CVBPool::Allocate(CVBAllocation* allocation, uint32_t size, void** data) {
    *data = nullptr;
    if (allocation == nullptr || size == 0) return false;
    if (allocation->Bucket != nullptr) {
        if (allocation->Size == size) return allocation->Bucket->LockAllocation(allocation, size, data);
        FreeAllocation(allocation);
    }
    if (TryBuckets(allocation, size, data)) return true;
    // Eviction goes in two steps: first allocations not used in this frame or the one before, then
    // all of them. The second step can take ranges handed out earlier in the same frame, so owners
    // must check their allocation again before drawing from it.
    for (auto& bucket : m_Buckets) bucket->FreeIdle();
    if (TryBuckets(allocation, size, data)) return true;
    for (auto& bucket : m_Buckets) bucket->FreeAll();
    return TryBuckets(allocation, size, data);
}

void CVBPool::OnDeviceLost() {
    for (auto& bucket : m_Buckets) {
        // The allocations go first, while there is a buffer to unlock. Freed after ReleaseBuffer,
        // they would put their ranges back into a list that was already cleared.
        bucket->FreeAll();
        bucket->ReleaseBuffer();
    }
    // Keeps TryBuckets from creating buffers until the restore, so Allocate fails in the meantime.
    m_DeviceLost = true;
}

void CVBPool::OnDeviceRestored() {
    OnDeviceLost();
    m_DeviceLost = false;
    if (!m_Buckets.empty()) m_Buckets.front()->CreateBuffer();
}

CVBPool* CreateVBPool(const SVBPoolDesc& desc) { return new CVBPool(desc); }

}  // namespace TwRw
