#include "TwLib/Memory/PagedStrArray.h"

#include <cstring>
#include <new>

#include "TwLib/Memory/Memory.h"

namespace Tw {

void CPagedStrArray::Reserve(uint32_t n) {
    if (m_TableCapacity < n) {
        const uint64_t doubled = uint64_t{m_TableCapacity} * 2;
        const uint64_t capacity = doubled > n ? doubled : n;
        auto** table = static_cast<CStr**>(CheckedAlloc(static_cast<size_t>(capacity) * sizeof(CStr*)));
        if (m_Count > 0) memcpy(table, m_Table, m_Count * sizeof(CStr*));
        CheckedFree(m_Table);
        m_Table = table;
        m_TableCapacity = static_cast<uint32_t>(capacity);
    }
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
    for (uint32_t i = m_Count; i < n; ++i) {
        CStr*& page = m_Pages[i / kElementsPerPage];
        if (page == nullptr) page = static_cast<CStr*>(CheckedAlloc(kElementsPerPage * sizeof(CStr)));
        m_Table[i] = new (page + i % kElementsPerPage) CStr();
    }
    for (uint32_t i = n; i < m_Count; ++i) m_Table[i]->~CStr();
    m_Count = n;
}

void CPagedStrArray::Destroy() {
    Resize(0);
    CheckedFree(m_Table);
    m_Table = nullptr;
    m_TableCapacity = 0;
    for (uint32_t i = 0; i < m_PageTableSize; ++i) CheckedFree(m_Pages[i]);
    CheckedFree(m_Pages);
    m_Pages = nullptr;
    m_PageTableSize = 0;
}

}  // namespace Tw
