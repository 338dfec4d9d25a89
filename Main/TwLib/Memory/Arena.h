#pragma once
// Tw::CBlockArena: hands out many small pieces of memory and frees them all
// at once.  Pieces are 4-byte aligned in blocks of a fixed usable size; a
// request larger than that gets a block of its own.

#include <cstdint>

namespace Tw {

class CBlockArena {
public:
    CBlockArena() = default;
    explicit CBlockArena(uint32_t totalSize) { InitArena(totalSize); }
    CBlockArena(const CBlockArena&) = delete;
    CBlockArena& operator=(const CBlockArena&) = delete;
    ~CBlockArena() { ArenaFreeAll(); }

    // The usable block size becomes totalSize - 16 (0 for 16 or less).
    // InitArena also forgets the block list without freeing it; call it
    // only on a fresh or emptied arena.
    void InitArena(uint32_t totalSize);
    void SetArenaBlockSize(uint32_t totalSize);
    void* ArenaAlloc(uint32_t n);
    void ArenaFreeAll();

    uint32_t GetBlockSize() const { return m_BlockSize; }

private:
    struct SBlock {
        uint32_t capacity;
        uint32_t used;
        SBlock* next;
        unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
    };

    uint32_t m_BlockSize = 0;
    SBlock* m_First = nullptr;
    SBlock* m_Current = nullptr;
};

}  // namespace Tw
