#pragma once
// Tw::CPagedStrArray: an array of Tw::CStr whose elements never move.  The
// elements live in pages of 32; a table of pointers gives index access.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CPagedStrArray {
public:
    static constexpr uint32_t kElementsPerPage = 32;

    CPagedStrArray() = default;
    CPagedStrArray(const CPagedStrArray&) = delete;
    CPagedStrArray& operator=(const CPagedStrArray&) = delete;
    ~CPagedStrArray() { Destroy(); }

    void Reserve(uint32_t n);
    void Resize(uint32_t n);
    void Destroy();

    uint32_t GetCount() const { return m_Count; }
    CStr& operator[](uint32_t i) { return *m_Table[i]; }
    const CStr& operator[](uint32_t i) const { return *m_Table[i]; }

private:
    CStr** m_Table = nullptr;
    // Page store.
    CStr** m_Pages = nullptr;
    uint32_t m_PageTableSize = 0;
    uint32_t m_Count = 0;
    uint32_t m_TableCapacity = 0;
};

}  // namespace Tw
