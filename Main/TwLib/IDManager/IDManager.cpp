/*
 * Gives names numbers and finds them again through two structures kept in step: an array of names
 * indexed by number, and a hash index whose slots point at the characters in that array.
 * RegisterID looks the name up, chooses a number, stores the name and then indexes the stored
 * copy; Serialize sends the names it reads down the same path. A separate process-wide table ties
 * managers to keys, and a key keeps its index there even after its manager is destroyed.
 */
#include "TwLib/IDManager/IDManager.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "TwLib/Memory/Memory.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/AsciiCase.h"
#include "TwLib/Strings/BoundedString.h"

namespace Tw {
namespace {

constexpr uint32_t kInitialEntryCapacity = 64;
constexpr uint32_t kInitialIndexSlots = 64;
// One more than the manager limit, because index 0 means not registered.
constexpr uint32_t kGlobalTableSize = kMaxIDManagers + 1;

struct SGlobalIDManagerTable {
    uint32_t count = 1;  // index 0 is never used
    uint32_t keys[kGlobalTableSize] = {};
    CIDManager* managers[kGlobalTableSize] = {};
};

// The table is built on first use, so managers with static storage can register during start-up
// whatever the order of initialization.
SGlobalIDManagerTable& GlobalTable() {
    static SGlobalIDManagerTable table;
    return table;
}

// GCC takes the format attribute on a declaration but not on a definition, hence the separate
// declaration.
template <class E>
[[noreturn]] void ThrowIDError(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <class E>
void ThrowIDError(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    FormatBoundedV(buffer, sizeof buffer, format, args);
    va_end(args);
    throw E(buffer, nullptr, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hash index

CIDHashIndex::CIDHashIndex(uint32_t slotCount) { Reset(slotCount); }

CIDHashIndex::~CIDHashIndex() { CheckedFree(m_Slots); }

// slotCount must be a power of two, since the mask is slotCount - 1. Zeroed slots read as empty
// because number 0 marks a free slot.
void CIDHashIndex::Reset(uint32_t slotCount) {
    auto* slots = static_cast<SSlot*>(CheckedAlloc(size_t{slotCount} * sizeof(SSlot)));
    memset(slots, 0, size_t{slotCount} * sizeof(SSlot));
    CheckedFree(m_Slots);
    m_Slots = slots;
    m_Mask = slotCount - 1;
    m_Used = 0;
}

// Linear probing with wrap-around and no test for duplicates. The loop ends only because Insert
// keeps at least one slot empty.
void CIDHashIndex::Place(const SSlot& slot) {
    for (uint32_t i = HomeSlot(slot.hash, m_Mask);; i = (i + 1) & m_Mask) {
        if (m_Slots[i].number == 0) {
            m_Slots[i] = slot;
            ++m_Used;
            return;
        }
    }
}

void CIDHashIndex::Insert(uint32_t hash, uint32_t number, const char* name, uint32_t length) {
    // With 64 slots the mask is 63: the 32nd name sees 2 * 31 = 62 and fits, the 33rd sees 64 and
    // doubles the index first.
    if (2 * m_Used >= m_Mask) {
        // Twice the slots; the names move over by the hashes kept.
        SSlot* old = m_Slots;
        const uint32_t oldCount = m_Mask + 1;
        // Detached so that Reset does not free the slots which the loop below still reads.
        m_Slots = nullptr;
        Reset(2 * oldCount);
        for (uint32_t i = 0; i < oldCount; ++i) {
            if (old[i].number != 0) Place(old[i]);
        }
        CheckedFree(old);
    }
    Place(SSlot{hash, number, name, length});
}

// ---------------------------------------------------------------------------
// Manager

CIDManager::CIDManager(uint32_t key, const char* name) : m_Index(kInitialIndexSlots), m_Name(name) {
    m_Entries.Reserve(kInitialEntryCapacity);
    // Entry 0 stays empty; GetName hands it out for numbers out of range.
    m_Entries.Resize(1);
    if (key != 0) m_GlobalIndex = RegisterIDManager(this, key);
}

// A manager that was refused its key has index 0 and must leave the slot to the manager holding
// that key.
CIDManager::~CIDManager() {
    SGlobalIDManagerTable& table = GlobalTable();
    if (m_GlobalIndex != 0 && m_GlobalIndex < kGlobalTableSize && table.managers[m_GlobalIndex] == this) {
        table.managers[m_GlobalIndex] = nullptr;  // the key stays reserved for the index
    }
}

// Once entered, a manager keeps its first index whatever key is passed later; after a refusal the
// call can be repeated.
uint32_t CIDManager::RegisterGlobally(uint32_t key) {
    if (m_GlobalIndex == 0 && key != 0) m_GlobalIndex = RegisterIDManager(this, key);
    return m_GlobalIndex;
}

CIDManager* CreateIDManager() { return new CIDManager(0, nullptr); }

// The length seeds the hash and each step mixes in eight case-folded bytes. A 13-character name is
// taken as bytes 0 to 7 and then 5 to 12. Names and lookups must both go through this function, as
// Find compares the hashes before the characters.
uint32_t CIDManager::TextHash(const char* text, uint32_t length) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = (length + 1) * kMul;
    uint64_t word = 0;
    // Shorter names are gathered byte by byte, since an eight-byte copy would read past their end.
    if (length < 8) {
        for (uint32_t i = 0; i < length; ++i) word |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
        h = (h ^ LowerEightBytes(word)) * kMul;
    } else {
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) {
            memcpy(&word, text + i, 8);
            h = (h ^ LowerEightBytes(word)) * kMul;
        }
        // The last bytes as the last eight, which may overlap the ones hashed.
        if (i != length) {
            memcpy(&word, text + length - 8, 8);
            h = (h ^ LowerEightBytes(word)) * kMul;
        }
    }
    // Multiplication carries bits upward only, so the better mixed upper half is folded into the
    // 32 bits kept.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

const char* CIDManager::DisplayName() const { return m_Name.IsEmpty() ? "<nameless>" : m_Name.c_str(); }

// Walks the same probe sequence as Place. Names are never removed from the index, so the first
// empty slot proves the name absent.
uint32_t CIDManager::Find(const char* name, uint32_t length, uint32_t hash) const {
    const uint32_t mask = m_Index.GetMask();
    for (uint32_t i = CIDHashIndex::HomeSlot(hash, mask), probes = 0; probes <= mask; i = (i + 1) & mask, ++probes) {
        const uint32_t number = m_Index.GetSlot(i);
        if (number == 0) return 0;
        if (m_Index.GetSlotHash(i) != hash) continue;
        if (m_Index.GetSlotNameLength(i) == length && EqualsNoCase(m_Index.GetSlotName(i), name, length)) return number;
    }
    return 0;
}

uint32_t CIDManager::GetIDByName(const CStr& name) const {
    if (name.IsEmpty()) return 0;
    return Find(name.c_str(), name.GetLength(), TextHash(name.c_str(), name.GetLength()));
}

uint32_t CIDManager::GetIDByName(const char* name) const {
    if (name == nullptr || name[0] == '\0') return 0;
    const auto length = static_cast<uint32_t>(strlen(name));
    return Find(name, length, TextHash(name, length));
}

uint32_t CIDManager::RegisterID(const char* name, uint32_t requested) {
    if (name == nullptr || name[0] == '\0') return 0;
    // A name already held, the common case when type files are read, is
    // answered without a copy of it.
    if (requested == 0) {
        const auto length = static_cast<uint32_t>(strlen(name));
        const uint32_t known = Find(name, length, TextHash(name, length));
        if (known != 0) return known;
    }
    return RegisterID(CStr(name), requested);
}

// A known name is answered before the lock is tested, so a locked manager still resolves it. The
// refusals all come before the first change to the entries, the count or the index, so a refused
// call leaves the manager as it was.
uint32_t CIDManager::RegisterID(const CStr& name, uint32_t requested) {
    if (name.IsEmpty()) return 0;
    const uint32_t textHash = TextHash(name.c_str(), name.GetLength());
    const uint32_t known = Find(name.c_str(), name.GetLength(), textHash);
    if (known != 0) {
        if (requested == 0 || requested == known) return known;
        ThrowIDError<CInvalidIDException>("ID \"%s\" already registered (ID manager: \"%s\", 0x%08x)!", name.c_str(),
                                          DisplayName(), m_GlobalIndex);
    }
    if (m_Locked) {
        ThrowIDError<CIDManagerLockedException>(
            "ID \"%s\" can't be registered, because the ID manager is locked (ID manager: \"%s\", 0x%08x)!",
            name.c_str(), DisplayName(), m_GlobalIndex);
    }
    const uint32_t size = m_Entries.GetCount();
    uint32_t number;
    if (requested != 0) {
        if (requested < size && !m_Entries[requested].IsEmpty()) {
            ThrowIDError<CInvalidIDException>(
                "Requested number %u for ID \"%s\" already used (ID manager: \"%s\", 0x%08x)!", requested,
                name.c_str(), DisplayName(), m_GlobalIndex);
        }
        if (requested > kMaxIDNumber) {
            ThrowIDError<CInvalidIDException>(
                "Requested number %u for ID \"%s\" is out of range (ID manager: \"%s\", 0x%08x)!", requested,
                name.c_str(), DisplayName(), m_GlobalIndex);
        }
        number = requested;
    } else {
        // The numbers below the hint are all taken, so the search starts there. Requested numbers
        // do not move it: with 7 requested first, the next names get 1 to 6 and then 8.
        number = m_NextHint;
        while (number < size && !m_Entries[number].IsEmpty()) ++number;
        m_NextHint = number + 1;
    }
    if (number >= size) {
        // Double the capacity, or grow to what is needed when that is more.
        m_Entries.Reserve(number + 1);
        m_Entries.Resize(number + 1);
    }
    ++m_NameCount;
    CStr& entry = m_Entries[number];
    entry = name;
    // The index keeps the pointer it is given, so it must get the stored entry's characters, not
    // those of the caller's string, and only after the assignment.
    m_Index.Insert(textHash, number, entry.c_str(), entry.GetLength());
    return number;
}

const CStr& CIDManager::GetName(uint32_t number) const {
    if (number >= m_Entries.GetCount()) return m_Entries[0];
    return m_Entries[number];
}

bool CIDManager::IsValidID(uint32_t number) const {
    return number < m_Entries.GetCount() && !m_Entries[number].IsEmpty();
}

// When reading, an item without "Value" leaves value at 0 and takes the lowest free number. Item
// order therefore matters: a later item that requests a number already handed out this way makes
// RegisterID throw.
void CIDManager::Serialize(ISerializer* serializer, const char* collectionName, const char* itemName) {
    if (serializer->IsReading()) {
        const uint32_t count = serializer->BeginOfCollection(collectionName, 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            CStr name;
            serializer->BeginOfBlock(itemName, 1, 1, 0);
            serializer->SerializeAttributeUInt32(value, "Value", SerializationFlagOptional);
            serializer->SerializeText(name);
            serializer->EndOfBlock();
            RegisterID(name, value);
        }
        serializer->EndOfCollection();
        return;
    }
    // The count covers names, not entries, to match the loop, which skips unused numbers.
    serializer->BeginOfCollection(collectionName, m_NameCount, 0);
    const uint32_t size = m_Entries.GetCount();
    for (uint32_t number = 1; number < size; ++number) {
        const CStr& entry = std::as_const(m_Entries)[number];
        if (entry.IsEmpty()) continue;
        // Copies, because the same serializer calls write into their arguments when reading.
        uint32_t value = number;
        CStr name = entry;
        serializer->BeginOfBlock(itemName, 1, 1, 0);
        serializer->SerializeAttributeUInt32(value, "Value", 0);
        serializer->SerializeText(name);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// ---------------------------------------------------------------------------
// Global table

uint32_t RegisterIDManager(CIDManager* manager, uint32_t key) {
    SGlobalIDManagerTable& table = GlobalTable();
    for (uint32_t i = 1; i < table.count; ++i) {
        if (table.keys[i] == key) {
            // A key with a live manager is refused; a key whose manager is gone takes the new one
            // at its old index.
            if (table.managers[i] != nullptr) return 0;
            table.managers[i] = manager;
            return i;
        }
    }
    // Destroyed managers still count here, as their keys keep their indices.
    if (table.count >= kGlobalTableSize) return 0;
    const uint32_t index = table.count++;
    table.keys[index] = key;
    table.managers[index] = manager;
    return index;
}

// A key is found even when its manager has been destroyed, so a nonzero index may still lead to a
// null manager.
uint32_t FindIDManagerIndex(uint32_t key) {
    const SGlobalIDManagerTable& table = GlobalTable();
    for (uint32_t i = 1; i < table.count; ++i) {
        if (table.keys[i] == key) return i;
    }
    return 0;
}

CIDManager* GetIDManagerByIndex(uint32_t index) {
    const SGlobalIDManagerTable& table = GlobalTable();
    return index != 0 && index < table.count ? table.managers[index] : nullptr;
}

CIDManager* GetIDManagerByKey(uint32_t key) { return GetIDManagerByIndex(FindIDManagerIndex(key)); }

uint32_t GetIDManagerKeyByIndex(uint32_t index) {
    const SGlobalIDManagerTable& table = GlobalTable();
    return index != 0 && index < table.count ? table.keys[index] : 0;
}

uint32_t GetIDManagerTableCount() { return GlobalTable().count; }

}  // namespace Tw
