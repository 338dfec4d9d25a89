#pragma once
// Tw::CPagedStrArray: an array of Tw::CStr whose elements never move.  The
// elements live in pages of 32, made when an element of the page is first
// written to: a large array that is mostly empty (an ID manager with a few
// high numbers) costs only its page table.  Reading an element of a page not
// made yet gives an empty string.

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
    // Elements past the old count are empty; elements cut off are emptied.
    void Resize(uint32_t n);
    void Destroy();

    uint32_t GetCount() const { return m_Count; }
    CStr& operator[](uint32_t i) {
        CStr*& page = m_Pages[i / kElementsPerPage];
        if (page == nullptr) page = NewPage();
        return page[i % kElementsPerPage];
    }
    // Whether the page holding element i has been made (a page not made
    // holds only empty strings).
    bool IsPageMade(uint32_t i) const { return i < m_Count && m_Pages[i / kElementsPerPage] != nullptr; }
    const CStr& operator[](uint32_t i) const {
        const CStr* page = m_Pages[i / kElementsPerPage];
        return page != nullptr ? page[i % kElementsPerPage] : s_Empty;
    }

private:
    static CStr* NewPage();
    static const CStr s_Empty;

    // The pages; null for a page not made yet.  Every element at or past
    // the count is empty.
    CStr** m_Pages = nullptr;
    uint32_t m_PageTableSize = 0;
    uint32_t m_Count = 0;
};

}  // namespace Tw
