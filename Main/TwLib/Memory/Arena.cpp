/*
 * Carves small pieces from heap blocks chained in a list and releases the whole list in one pass.
 * A request is served from the current block by moving its used mark forward; when the rest is too
 * small, a new block is linked behind it and becomes current. Room left in earlier blocks is not
 * used again.
 */
#include "TwLib/Memory/Arena.h"

#include <cstdlib>

#include "TwLib/Memory/Memory.h"

namespace Tw {

namespace {
uint32_t BlockSizeFor(uint32_t totalSize) { return totalSize > 16 ? totalSize - 16 : 0; }
uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }
}  // namespace

void CBlockArena::InitArena(uint32_t totalSize) {
    m_BlockSize = BlockSizeFor(totalSize);
    m_First = nullptr;
    m_Current = nullptr;
}

void CBlockArena::SetArenaBlockSize(uint32_t totalSize) { m_BlockSize = BlockSizeFor(totalSize); }

void* CBlockArena::ArenaAlloc(uint32_t n) {
    const uint64_t step = RoundUp4(n);
    // Summed in 64 bits, since used + n could wrap in 32 bits and seem to fit.
    if (m_Current == nullptr || uint64_t{m_Current->capacity} < uint64_t{m_Current->used} + n) {
        const uint64_t capacity = RoundUp4(n > m_BlockSize ? n : m_BlockSize);
        // Rounding can pass 32 bits: 0xFFFFFFFF becomes 0x100000000, which the capacity field
        // can't hold.
        if (capacity > 0xFFFFFFF0u) ThrowOutOfMemory(static_cast<size_t>(capacity));
        auto* block = static_cast<SBlock*>(CheckedAlloc(sizeof(SBlock) + static_cast<size_t>(capacity)));
        block->capacity = static_cast<uint32_t>(capacity);
        block->used = 0;
        block->next = nullptr;
        if (m_Current == nullptr) {
            m_First = block;
        } else {
            m_Current->next = block;
        }
        m_Current = block;
    }
    unsigned char* piece = m_Current->Data() + m_Current->used;
    const uint64_t used = uint64_t{m_Current->used} + step;
    m_Current->used = used > m_Current->capacity ? m_Current->capacity : static_cast<uint32_t>(used);
    return piece;
}

void CBlockArena::ArenaFreeAll() {
    SBlock* block = m_First;
    while (block != nullptr) {
        // The link must be read before the block holding it is freed.
        SBlock* next = block->next;
        CheckedFree(block);
        block = next;
    }
    m_First = nullptr;
    m_Current = nullptr;
}

}  // namespace Tw
