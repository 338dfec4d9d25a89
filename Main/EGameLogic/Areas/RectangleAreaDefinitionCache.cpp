/*
 * Shares built rectangle shapes between users through counted handles.
 * LookupRectangleAreaDefinition asks the registered cache, or builds a private entry when there is
 * none. The cache keeps its entries roughly best first and prunes them at the start of a lookup;
 * unreferenced entries pushed out by the size limit wait in a small recycled list, from which a
 * later lookup can take them without rebuilding the runs. An entry's owner mark decides whether
 * its last handle deletes it, so the mark must change whenever ownership does.
 */
#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "EGameLogic/Core/TurnSource.h"

namespace EGL {
namespace {

// Not owned: null simply means that lookups build uncached shapes.
CRectangleAreaDefinitionCache* g_RectangleAreaDefinitionCache = nullptr;

bool RectangleAreaCornersCoincide(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, 1e-10f); }

// Bits are stricter than ==: 0.0 and -0.0 differ here. A corner that differs only in this way
// misses the key, but the later comparison of definitions still finds the entry.
bool SameBits(float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); }

}  // namespace

// ---- handles ---------------------------------------------------------------

CRectangleAreaDefinitionCache::CHandle::CHandle(CEntry* entry) : m_Entry(entry) {
    if (m_Entry != nullptr) ++m_Entry->m_ReferenceCount;
}

CRectangleAreaDefinitionCache::CHandle::CHandle(const CHandle& other) : CHandle(other.m_Entry) {}

// The reference passes from one handle to the other, so the count stays as it is.
CRectangleAreaDefinitionCache::CHandle::CHandle(CHandle&& other) noexcept : m_Entry(other.m_Entry) {
    other.m_Entry = nullptr;
}

CRectangleAreaDefinitionCache::CHandle& CRectangleAreaDefinitionCache::CHandle::operator=(const CHandle& other) {
    if (other.m_Entry != nullptr) ++other.m_Entry->m_ReferenceCount;
    Release();
    m_Entry = other.m_Entry;
    return *this;
}

CRectangleAreaDefinitionCache::CHandle& CRectangleAreaDefinitionCache::CHandle::operator=(CHandle&& other) noexcept {
    // Without this check, moving a handle onto itself would release its entry and leave it empty.
    if (this != &other) {
        Release();
        m_Entry = other.m_Entry;
        other.m_Entry = nullptr;
    }
    return *this;
}

void CRectangleAreaDefinitionCache::CHandle::Release() {
    CEntry* entry = m_Entry;
    if (entry == nullptr) return;
    // Cleared first, so a second Release does nothing. At a count of 0 an entry of the cache stays
    // alive for later lookups; only one owned by its handles is deleted here.
    m_Entry = nullptr;
    --entry->m_ReferenceCount;
    if (entry->m_ReferenceCount == 0 && entry->m_Owner == CEntry::OwnerHandles) delete entry;
}

const CRectangleAreaDefinition& CRectangleAreaDefinitionCache::CHandle::GetDefinition() const {
    // An empty handle reads as a shape without squares, so callers can walk its runs without a
    // null check.
    return m_Entry != nullptr ? m_Entry->m_Definition : SharedEmptyEntry()->m_Definition;
}

bool CRectangleAreaDefinitionCache::CEntry::HasKey(const C2DVector& a, const C2DVector& b, float angle) const {
    return SameBits(m_KeyA.X, a.X) && SameBits(m_KeyA.Y, a.Y) && SameBits(m_KeyB.X, b.X) && SameBits(m_KeyB.Y, b.Y) &&
           SameBits(m_KeyAngle, angle);
}

// ---- the cache -------------------------------------------------------------

CRectangleAreaDefinitionCache::CRectangleAreaDefinitionCache(const ITurnSource& turns) : m_Turns(turns) {}

// Handles may outlive the cache. Entries still referenced are handed to their handles, the last of
// which deletes them; recycled entries have no references and can go at once.
CRectangleAreaDefinitionCache::~CRectangleAreaDefinitionCache() {
    if (g_RectangleAreaDefinitionCache == this) g_RectangleAreaDefinitionCache = nullptr;
    for (CEntry* entry : m_Recycled) delete entry;
    for (CEntry* entry : m_Entries) {
        if (entry->m_ReferenceCount == 0) {
            delete entry;
        } else {
            entry->m_Owner = CEntry::OwnerHandles;
        }
    }
}

CRectangleAreaDefinitionCache::CEntry* CRectangleAreaDefinitionCache::SharedEmptyEntry() {
    // Kept until the process ends, like the handles that may refer to it.
    static CEntry* const empty = [] {
        auto* entry = new CEntry();
        // With this mark Release never deletes the entry, even when its count falls back to 0.
        entry->m_Owner = CEntry::OwnerNobody;
        return entry;
    }();
    return empty;
}

const CRectangleAreaDefinitionCache::CEntry& CRectangleAreaDefinitionCache::GetSharedEmptyEntry() {
    return *SharedEmptyEntry();
}

bool CRectangleAreaDefinitionCache::IsBetter(const CEntry& x, const CEntry& y) {
    // The later turn wins and uses only break ties: turn 10 with 1 use ranks above turn 9 with 50.
    // Equal entries are not better than each other, as the sort requires.
    return x.m_LastUseTurn > y.m_LastUseTurn || (x.m_LastUseTurn == y.m_LastUseTurn && x.m_UseCount > y.m_UseCount);
}

int32_t CRectangleAreaDefinitionCache::GetNow() const { return static_cast<int32_t>(m_Turns.GetCurrentTurn()); }

CRectangleAreaDefinitionCache::CHandle CRectangleAreaDefinitionCache::Lookup(const C2DVector& a, const C2DVector& b,
                                                                             float angle) {
    if (RectangleAreaCornersCoincide(a, b)) return CHandle(SharedEmptyEntry());
    // Pruning comes before the search, as it could otherwise remove the entry about to be
    // returned, which has no handle yet. A new entry may therefore exceed the maximum by one until
    // the next prune.
    Prune();
    // No two entries hold equal definitions, so the entry built from the
    // same corners and angle is the one a comparison of shapes would find.
    size_t index = 0;
    while (index < m_Entries.size() && !m_Entries[index]->HasKey(a, b, angle)) ++index;
    if (index == m_Entries.size()) {
        CEntry* recycled = TakeRecycled(a, b, angle);
        const CRectangleAreaDefinition* key = &m_Scratch;
        if (recycled != nullptr) {
            key = &recycled->m_Definition;
        } else {
            m_Scratch.Set(a, b, angle);
        }
        index = 0;
        while (index < m_Entries.size() && !(m_Entries[index]->m_Definition == *key)) ++index;
        // For example, corners (2, 1) and (-2, -1) given in either order store the same upper and
        // lower corner. The entry keeps its first key, so the other order takes this slower path
        // each time.
        if (index < m_Entries.size()) {
            // Other corners gave the same shape: that entry answers.
            if (recycled != nullptr) Recycle(recycled);
        } else if (recycled != nullptr) {
            m_Entries.push_back(recycled);
        } else {
            auto* entry = new CEntry();
            m_Entries.push_back(entry);
            // The swap hands the built runs over without copying them; the next use of the scratch
            // definition sets it anew.
            entry->m_Definition.Swap(m_Scratch);
            entry->m_KeyA = a;
            entry->m_KeyB = b;
            entry->m_KeyAngle = angle;
        }
    }
    // After a push, index is the place of the new entry, since it equalled the old size.
    CEntry* entry = m_Entries[index];
    ++entry->m_UseCount;
    entry->m_LastUseTurn = GetNow();
    // The used entry climbs past worse neighbours and stops at the first that is as good or
    // better. Only pointers are swapped, so entry stays valid.
    while (index > 0 && IsBetter(*m_Entries[index], *m_Entries[index - 1])) {
        std::swap(m_Entries[index], m_Entries[index - 1]);
        --index;
    }
    return CHandle(entry);
}

CRectangleAreaDefinitionCache::CHandle CRectangleAreaDefinitionCache::BuildUncached(const C2DVector& a,
                                                                                    const C2DVector& b, float angle) {
    if (RectangleAreaCornersCoincide(a, b)) return CHandle(SharedEmptyEntry());
    auto* entry = new CEntry();
    entry->m_Owner = CEntry::OwnerHandles;
    entry->m_Definition.Set(a, b, angle);
    return CHandle(entry);
}

CRectangleAreaDefinitionCache::CHandle CRectangleAreaDefinitionCache::BuildFromCornerSquares(const C2DVector corners[4]) {
    auto* entry = new CEntry();
    // These shapes never enter the cache's list, where their identical stored corners and angle
    // would make them all match each other.
    entry->m_Owner = CEntry::OwnerHandles;
    entry->m_Definition.SetFromCorners(corners);
    return CHandle(entry);
}

void CRectangleAreaDefinitionCache::SetMaxEntries(uint32_t maxEntries) {
    if (maxEntries == m_MaxEntries) return;
    m_MaxEntries = maxEntries;
    Prune();
}

void CRectangleAreaDefinitionCache::SetMaxEntriesFromScript(int64_t size) {
    const auto asUnsigned = static_cast<uint32_t>(size);
    // The round trip rejects values that do not fit: -1 would become 4294967295, and 4294967301
    // would become 5.
    if (static_cast<int64_t>(asUnsigned) != size || asUnsigned > kMaxScriptSize) return;
    SetMaxEntries(asUnsigned);
}

void CRectangleAreaDefinitionCache::Prune() {
    const int32_t now = GetNow();
    // The age pass waits until m_MaxAge turns have passed since the last prune. With an age of 100
    // at turn 250, unreferenced entries last used at turn 150 or earlier are deleted. The sums use
    // 64 bits so that they cannot overflow.
    if (static_cast<int64_t>(now) >= static_cast<int64_t>(m_LastPruneTurn) + m_MaxAge) {
        m_LastPruneTurn = now;
        const int64_t oldest = static_cast<int64_t>(now) - m_MaxAge;
        size_t kept = 0;
        for (CEntry* entry : m_Entries) {
            if (entry->m_ReferenceCount != 0 || entry->m_LastUseTurn > oldest) {
                m_Entries[kept++] = entry;
            } else {
                delete entry;
            }
        }
        m_Entries.resize(kept);
    }
    if (m_Entries.size() > m_MaxEntries) {
        m_LastPruneTurn = now;
        const auto held = [](const CEntry* e) { return e->m_ReferenceCount != 0; };
        const auto better = [](const CEntry* x, const CEntry* y) { return IsBetter(*x, *y); };
        // Lookups keep the entries mostly in order: the stable passes run
        // only when they would move something (on an ordered vector they
        // change nothing).
        auto firstFree = std::find_if_not(m_Entries.begin(), m_Entries.end(), held);
        if (std::find_if(firstFree, m_Entries.end(), held) != m_Entries.end()) {
            firstFree = std::stable_partition(m_Entries.begin(), m_Entries.end(), held);
        }
        // Held entries stay whatever their number; when they alone reach the
        // maximum every unreferenced entry goes, so that a small maximum (0
        // from a script) or many held shapes cannot let the cache grow
        // without bound.
        const size_t referenced = static_cast<size_t>(firstFree - m_Entries.begin());
        // With 5 entries, 3 of them held, a maximum of 2 keeps the 3 held ones, while a maximum of
        // 4 also keeps the best free one. The result never exceeds the current size, so the resize
        // below only shrinks.
        const size_t keep = std::max(referenced, static_cast<size_t>(m_MaxEntries));
        if (!std::is_sorted(firstFree, m_Entries.end(), better)) std::stable_sort(firstFree, m_Entries.end(), better);
        for (size_t i = keep; i < m_Entries.size(); ++i) Recycle(m_Entries[i]);
        m_Entries.resize(keep);
    }
}

void CRectangleAreaDefinitionCache::Recycle(CEntry* entry) {
    // When the list is full, the entry that was put in earliest is deleted to make room.
    if (m_Recycled.size() == kRecycled) {
        delete m_Recycled.front();
        m_Recycled.erase(m_Recycled.begin());
    }
    m_Recycled.push_back(entry);
}

CRectangleAreaDefinitionCache::CEntry* CRectangleAreaDefinitionCache::TakeRecycled(const C2DVector& a,
                                                                                   const C2DVector& b, float angle) {
    for (size_t i = m_Recycled.size(); i-- > 0;) {
        CEntry* entry = m_Recycled[i];
        if (!entry->HasKey(a, b, angle)) continue;
        // The entry leaves the list and now belongs to the caller, which must add it to the cache
        // or recycle it again. Its counters restart so that it ranks like a new one.
        m_Recycled.erase(m_Recycled.begin() + static_cast<std::ptrdiff_t>(i));
        entry->m_UseCount = 0;
        entry->m_LastUseTurn = 0;
        return entry;
    }
    return nullptr;
}

// ---- the logic's cache -----------------------------------------------------

CRectangleAreaDefinitionCache* GetRectangleAreaDefinitionCache() { return g_RectangleAreaDefinitionCache; }

// Neither cache is deleted here; the caller gets the previous one back and can restore it later.
CRectangleAreaDefinitionCache* SetRectangleAreaDefinitionCache(CRectangleAreaDefinitionCache* cache) {
    CRectangleAreaDefinitionCache* previous = g_RectangleAreaDefinitionCache;
    g_RectangleAreaDefinitionCache = cache;
    return previous;
}

CRectangleAreaDefinitionCache::CHandle LookupRectangleAreaDefinition(const C2DVector& a, const C2DVector& b,
                                                                     float angle) {
    if (CRectangleAreaDefinitionCache* cache = GetRectangleAreaDefinitionCache()) return cache->Lookup(a, b, angle);
    return CRectangleAreaDefinitionCache::BuildUncached(a, b, angle);
}

}  // namespace EGL
