/*
 * Keeps strings at fixed addresses by growing only a table of page pointers, never moving the
 * pages. Reserve enlarges that table, Resize sets the count and empties what is cut off, and
 * Destroy releases pages and table. The pages come from NewPage when the non-const operator[]
 * first touches them.
 */
#include "TwLib/Memory/PagedStrArray.h"

#include <cstring>
#include <new>

#include "TwLib/Memory/Memory.h"

namespace Tw {

const CStr CPagedStrArray::s_Empty;

CStr* CPagedStrArray::NewPage() {
    auto* page = static_cast<CStr*>(CheckedAlloc(kElementsPerPage * sizeof(CStr)));
    for (uint32_t i = 0; i < kElementsPerPage; ++i) new (page + i) CStr();
    return page;
}

void CPagedStrArray::Reserve(uint32_t n) {
    // Rounds up: 33 elements need (33 + 31) / 32 = 2 pages.
    const uint32_t pagesNeeded = static_cast<uint32_t>((uint64_t{n} + kElementsPerPage - 1) / kElementsPerPage);
    if (m_PageTableSize < pagesNeeded) {
        const uint64_t doubled = uint64_t{m_PageTableSize} * 2;
        const uint32_t size = static_cast<uint32_t>(doubled > pagesNeeded ? doubled : pagesNeeded);
        auto** pages = static_cast<CStr**>(CheckedAlloc(size * sizeof(CStr*)));
        if (m_PageTableSize > 0) memcpy(pages, m_Pages, m_PageTableSize * sizeof(CStr*));
        memset(pages + m_PageTableSize, 0, (size - m_PageTableSize) * sizeof(CStr*));
        CheckedFree(m_Pages);
        m_Pages = pages;
        m_PageTableSize = size;
    }
}

void CPagedStrArray::Resize(uint32_t n) {
    Reserve(n);
    for (uint32_t i = n; i < m_Count; ++i) {
        CStr* page = m_Pages[i / kElementsPerPage];
        if (page == nullptr) {
            // Goes to the page's last index, and ++i then enters the next page: 40 becomes 63,
            // then 64.
            i |= kElementsPerPage - 1;  // (the whole page is empty)
            continue;
        }
        CStr& element = page[i % kElementsPerPage];
        element.~CStr();
        // Rebuilt at once, so the slot holds a live string for later growth and for Destroy.
        new (&element) CStr();
    }
    m_Count = n;
}

void CPagedStrArray::Destroy() {
    for (uint32_t p = 0; p < m_PageTableSize; ++p) {
        CStr* page = m_Pages[p];
        if (page == nullptr) continue;
        // NewPage constructed all 32 elements, so all are destroyed whatever the count.
        for (uint32_t i = 0; i < kElementsPerPage; ++i) page[i].~CStr();
        CheckedFree(page);
    }
    CheckedFree(m_Pages);
    m_Pages = nullptr;
    m_PageTableSize = 0;
    m_Count = 0;
}

}  // namespace Tw
