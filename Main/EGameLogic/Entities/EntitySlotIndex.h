#pragma once
// EGL::CEntitySlotIndex: finds an identifier in lists of entity identifiers
// without walking them.  The lists stay plain vectors (their order is what
// callers see and save); the index remembers, per entity slot, which list
// (a caller's key) and which position holds the identifier of that slot.
//
// A list may hold two identifiers of one slot (a stale identifier beside the
// slot's current entity, or made-up ones): the index then holds only one of
// them and counts the others, and while any are counted a miss falls back
// to walking the list.  So every answer is the walk's answer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/ItemManager.h"

namespace EGL {

class CEntitySlotIndex {
public:
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // The position of the identifier in the list the key names, or kNotFound.
    size_t Find(uint32_t key, const std::vector<uint32_t>& list, uint32_t id) const {
        const uint32_t slot = id & kItemSlotMask;
        if (slot < m_Entries.size()) {
            const SEntry& entry = m_Entries[slot];
            if (entry.Position != 0 && entry.Key == key && entry.Position <= list.size() &&
                list[entry.Position - 1] == id) {
                return entry.Position - 1;
            }
        }
        if (m_Unindexed == 0) return kNotFound;
        const auto found = std::find(list.begin(), list.end(), id);
        return found != list.end() ? static_cast<size_t>(found - list.begin()) : kNotFound;
    }

    // Appends the identifier unless the list holds it; true when appended.
    bool Insert(uint32_t key, std::vector<uint32_t>& list, uint32_t id) {
        if (Find(key, list, id) != kNotFound) return false;
        list.push_back(id);
        const uint32_t slot = id & kItemSlotMask;
        if (slot >= m_Entries.size()) m_Entries.resize(slot + 1);
        SEntry& entry = m_Entries[slot];
        if (entry.Position == 0) {
            entry.Key = key;
            entry.Position = static_cast<uint32_t>(list.size());
        } else {
            ++m_Unindexed;
        }
        return true;
    }

    // Removes the identifier; the list's last identifier takes its place.
    // False when the list does not hold it.
    bool Erase(uint32_t key, std::vector<uint32_t>& list, uint32_t id) {
        const size_t at = Find(key, list, id);
        if (at == kNotFound) return false;
        if (IsIndexed(key, id, at)) {
            m_Entries[id & kItemSlotMask].Position = 0;
        } else {
            --m_Unindexed;
        }
        const size_t last = list.size() - 1;
        if (at != last) {
            const uint32_t moved = list[last];
            list[at] = moved;
            if (IsIndexed(key, moved, last)) m_Entries[moved & kItemSlotMask].Position = static_cast<uint32_t>(at + 1);
        }
        list.pop_back();
        return true;
    }

    void Clear() {
        m_Entries.clear();
        m_Unindexed = 0;
    }

private:
    struct SEntry {
        uint32_t Key = 0;
        uint32_t Position = 0;  // one past the position; 0: none
    };

    bool IsIndexed(uint32_t key, uint32_t id, size_t at) const {
        const SEntry& entry = m_Entries[id & kItemSlotMask];
        return entry.Position == at + 1 && entry.Key == key;
    }

    std::vector<SEntry> m_Entries;
    uint32_t m_Unindexed = 0;
};

}  // namespace EGL
