#pragma once
// Platform::Kit::CSlotPool: fixed-size slots carved from blocks that are
// kept for the pool's life.  A freed slot is handed out again before any
// new one, the most recently freed first.  Not thread-safe.

#include <cstddef>
#include <vector>

namespace Platform::Kit {

class CSlotPool {
public:
    // Slots of at least slotSize bytes, each aligned to alignment (a power
    // of two), slotsPerBlock to a block.
    CSlotPool(size_t slotSize, size_t alignment, size_t slotsPerBlock);
    CSlotPool(const CSlotPool&) = delete;
    CSlotPool& operator=(const CSlotPool&) = delete;
    ~CSlotPool();

    void* Take();
    void Give(void* slot);

    size_t GetSlotSize() const { return m_SlotSize; }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    size_t m_SlotSize;
    size_t m_Alignment;
    size_t m_SlotsPerBlock;
    void* m_Free = nullptr;
    char* m_Next = nullptr;
    char* m_End = nullptr;
    std::vector<char*> m_Blocks;
};

}  // namespace Platform::Kit
