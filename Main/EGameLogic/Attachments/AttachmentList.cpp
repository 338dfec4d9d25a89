/*
 * Stores links grouped by type in a vector that orders itself by use: entries stand by falling use
 * counter, and a lookup through FindEntry raises a counter and may move entries. A pointer to an
 * entry therefore must not be kept across another lookup, Add or Remove. Add and Remove keep
 * m_Total in step with the pairs, while Normalize recounts it. Serialize normalises before
 * writing, and again after reading to bring the loaded entries into order.
 */
#include "EGameLogic/Attachments/AttachmentList.h"

#include <algorithm>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// A stored count, refused when the input cannot hold that many elements or
// it exceeds the limit.
uint32_t CheckedAttachmentCount(Tw::ISerializer* serializer, uint32_t count, uint32_t limit, const char* what) {
    // Checked before the loops that add elements, so a short input cannot ask for a huge list: a
    // count of 1000 with 12 bytes left is refused although it is below both limits.
    if (count > limit || count > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("An attachment list holds %u %s, more than it can (at most %u)", count, what, limit);
    }
    return count;
}

}  // namespace

// Counts the use, then moves the entry past neighbours with a strictly smaller counter, so ties
// keep their order. With counters 5, 3, 3, looking up the third raises it to 4 and gives 5, 4, 3.
SAttachmentEntry* CAttachmentList::FindEntry(int32_t type) {
    const size_t count = m_Entries.size();
    size_t index = 0;
    while (index < count && m_Entries[index].AttachmentType != type) ++index;
    if (index == count) return nullptr;
    ++m_Entries[index].UseCounter;
    while (index > 0 && m_Entries[index - 1].UseCounter < m_Entries[index].UseCounter) {
        std::swap(m_Entries[index - 1], m_Entries[index]);
        --index;
    }
    // The top bit is set once a counter reaches 2^31. Halving all counters, that one to 2^30,
    // leaves their falling order intact and keeps them from wrapping to 0.
    if (static_cast<int32_t>(m_Entries[index].UseCounter) < 0) {
        for (SAttachmentEntry& entry : m_Entries) entry.UseCounter /= 2;
    }
    return &m_Entries[index];
}

void CAttachmentList::Add(int32_t type, int32_t id, int32_t eventId) {
    SAttachmentEntry* entry = FindEntry(type);
    if (entry == nullptr) {
        // A new entry starts with counter 0, so the back is its right place. The pointer is taken
        // after emplace_back, which may move the whole vector.
        m_Entries.emplace_back();
        entry = &m_Entries.back();
        entry->AttachmentType = type;
    }
    entry->Pairs.push_back({id, eventId});
    ++m_Total;
}

bool CAttachmentList::Remove(int32_t type, int32_t id, SAttachmentPair* removed) {
    if (m_Entries.empty()) return false;
    SAttachmentEntry* entry = FindEntry(type);
    if (entry == nullptr) return false;
    std::vector<SAttachmentPair>& pairs = entry->Pairs;
    size_t found = pairs.size();
    while (found > 0 && pairs[found - 1].ID != id) --found;
    if (found == 0) return false;
    if (removed != nullptr) *removed = pairs[found - 1];
    // The last pair fills the gap, so the order changes: taking 4 out of {4, 5, 6} leaves {6, 5},
    // and GetLast then gives 5 instead of 6.
    pairs[found - 1] = pairs.back();
    pairs.pop_back();
    --m_Total;
    if (!pairs.empty()) return true;

    const size_t index = static_cast<size_t>(entry - m_Entries.data());
    if (index + 1 < m_Entries.size()) {
        // The last entry fills the gap, and just the tail from there is sorted again. With
        // counters 9, 5, 3, 1, removing the second gives 9, 1, 3 and then 9, 3, 1.
        m_Entries[index] = std::move(m_Entries.back());
        m_Entries.pop_back();
        std::stable_sort(
            m_Entries.begin() + static_cast<std::ptrdiff_t>(index), m_Entries.end(),
            [](const SAttachmentEntry& a, const SAttachmentEntry& b) { return a.UseCounter > b.UseCounter; });
    } else {
        m_Entries.pop_back();
    }
    return true;
}

bool CAttachmentList::Contains(int32_t type, int32_t id) {
    const SAttachmentEntry* entry = FindEntry(type);
    if (entry == nullptr) return false;
    return std::any_of(entry->Pairs.begin(), entry->Pairs.end(), [id](const SAttachmentPair& p) { return p.ID == id; });
}

uint32_t CAttachmentList::Count(int32_t type) {
    if (m_Entries.empty()) return 0;
    const SAttachmentEntry* entry = FindEntry(type);
    return entry != nullptr ? static_cast<uint32_t>(entry->Pairs.size()) : 0;
}

uint32_t CAttachmentList::CountWithoutUse(int32_t type) const {
    for (const SAttachmentEntry& entry : m_Entries) {
        if (entry.AttachmentType == type) return static_cast<uint32_t>(entry.Pairs.size());
    }
    return 0;
}

int32_t CAttachmentList::GetLast(int32_t type) {
    const SAttachmentEntry* entry = FindEntry(type);
    return entry != nullptr && !entry->Pairs.empty() ? entry->Pairs.back().ID : 0;
}

// Entries are ordered by use, not type, so all are looked at. The pair is copied out, so it stays
// valid after Remove; on false both outputs keep their values.
bool CAttachmentList::PeekSmallest(int32_t& type, SAttachmentPair& pair) const {
    const SAttachmentEntry* smallest = nullptr;
    for (const SAttachmentEntry& entry : m_Entries) {
        if (entry.Pairs.empty()) continue;
        if (smallest == nullptr || entry.AttachmentType < smallest->AttachmentType) smallest = &entry;
    }
    if (smallest == nullptr) return false;
    type = smallest->AttachmentType;
    pair = smallest->Pairs.back();
    return true;
}

void CAttachmentList::Clear() {
    m_Entries.clear();
    m_Total = 0;
}

void CAttachmentList::Normalize() {
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [](const SAttachmentEntry& entry) { return entry.Pairs.empty(); }),
                    m_Entries.end());
    // With all counters equal, sorting by type does not break the falling counter order that
    // FindEntry builds on.
    for (SAttachmentEntry& entry : m_Entries) entry.UseCounter = 0;
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const SAttachmentEntry& a, const SAttachmentEntry& b) {
        return a.AttachmentType < b.AttachmentType;
    });
    int64_t total = 0;
    for (const SAttachmentEntry& entry : m_Entries) total += static_cast<int64_t>(entry.Pairs.size());
    m_Total = static_cast<int32_t>(total);
}

void CAttachmentList::Serialize(Tw::ISerializer* serializer, const char* name) {
    const bool reading = serializer->IsReading();
    // Comes before the total and the entry count are written, as it can change both.
    if (!reading) Normalize();
    serializer->BeginOfBlock(name, 1, 1, Tw::SerializationFlagOptional);
    uint32_t size = static_cast<uint32_t>(m_Total);
    serializer->SerializeUInt32(size, "Size", Tw::SerializationFlagOptional);

    if (!reading) {
        serializer->BeginOfCollection("Items", static_cast<uint32_t>(m_Entries.size()), 0);
        for (SAttachmentEntry& entry : m_Entries) {
            serializer->BeginOfBlock("Item", 1, 1, 0);
            serializer->SerializeInt32(entry.AttachmentType, "AttachmentType", 0);
            serializer->BeginOfCollection("Infos", static_cast<uint32_t>(entry.Pairs.size()), 0);
            for (SAttachmentPair& pair : entry.Pairs) {
                serializer->BeginOfBlock("Info", 1, 1, 0);
                serializer->SerializeInt32(pair.ID, "ID", 0);
                serializer->SerializeInt32(pair.EventID, "EventID", 0);
                serializer->EndOfBlock();
            }
            serializer->EndOfCollection();
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        return;
    }

    // The stored size is not trusted: the total follows from the pairs.
    Clear();
    const uint32_t items = CheckedAttachmentCount(
        serializer, serializer->BeginOfCollection("Items", 0, Tw::SerializationFlagOptional), kMaxStoredEntries,
        "attachment types");
    for (uint32_t i = 0; i < items; ++i) {
        serializer->BeginOfBlock("Item", 1, 1, 0);
        int32_t type = 0;
        serializer->SerializeInt32(type, "AttachmentType", 0);
        const uint32_t infos = CheckedAttachmentCount(serializer, serializer->BeginOfCollection("Infos", 0, 0),
                                                      kMaxStoredPairs, "links of one type");
        SAttachmentEntry* entry = nullptr;
        for (SAttachmentEntry& existing : m_Entries) {
            if (existing.AttachmentType == type) entry = &existing;
        }
        if (entry == nullptr) {
            m_Entries.emplace_back();
            entry = &m_Entries.back();
            entry->AttachmentType = type;
        }
        // The limit holds for the merged entry, not just for one item: two items of 600000 links
        // each pass the check above, but together they exceed 1048576.
        if (entry->Pairs.size() + infos > kMaxStoredPairs) {
            Tw::ThrowFormattedError("An attachment list holds more than %u links of type %d", kMaxStoredPairs, type);
        }
        for (uint32_t k = 0; k < infos; ++k) {
            SAttachmentPair pair{0, 0};
            serializer->BeginOfBlock("Info", 1, 1, 0);
            serializer->SerializeInt32(pair.ID, "ID", 0);
            serializer->SerializeInt32(pair.EventID, "EventID", 0);
            serializer->EndOfBlock();
            entry->Pairs.push_back(pair);
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
    // The loop added pairs without raising m_Total, and items without links left empty entries;
    // both are settled here.
    Normalize();
}

}  // namespace EGL
