/*
 * Hands out slots from a list of freed ones first and from the untouched tail of the newest block
 * otherwise; the links live in the free slots themselves, so Give overwrites a slot's first bytes.
 */
#include "Platform/Kit/Scene/SlotPool.h"

#include <algorithm>
#include <new>

namespace Platform::Kit {

CSlotPool::CSlotPool(size_t slotSize, size_t alignment, size_t slotsPerBlock)
    : m_Alignment(std::max(alignment, alignof(void*))), m_SlotsPerBlock(std::max<size_t>(slotsPerBlock, 1)) {
    // A free slot holds the link to the next free one.
    const size_t size = std::max(slotSize, sizeof(void*));
    // Rounded up so that each slot in a block starts aligned: 20 bytes at alignment 8 give (20 +
    // 7) / 8 * 8 = 24.
    m_SlotSize = (size + m_Alignment - 1) / m_Alignment * m_Alignment;
}

CSlotPool::~CSlotPool() {
    for (char* block : m_Blocks) ::operator delete(block, std::align_val_t{m_Alignment});
}

void* CSlotPool::Take() {
    if (m_Free != nullptr) {
        void* slot = m_Free;
        m_Free = *static_cast<void**>(slot);
        return slot;
    }
    if (m_Next == m_End) {
        const size_t bytes = m_SlotsPerBlock * m_SlotSize;
        auto* block = static_cast<char*>(::operator new(bytes, std::align_val_t{m_Alignment}));
        m_Blocks.push_back(block);
        m_Next = block;
        m_End = block + bytes;
    }
    void* slot = m_Next;
    m_Next += m_SlotSize;
    return slot;
}

void CSlotPool::Give(void* slot) {
    if (slot == nullptr) return;
    *static_cast<void**>(slot) = m_Free;
    m_Free = slot;
}

}  // namespace Platform::Kit
