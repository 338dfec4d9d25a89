#pragma once
// Tw::CIDManager: a named table that numbers names from 1 (0 means none),
// compared without regard to ASCII case, and the process-wide table of
// managers registered under fixed 32-bit keys.

#include <cstdint>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Memory/PagedStrArray.h"
#include "TwLib/Strings/Str.h"

namespace Tw {

class ISerializer;

// Open-addressing index from name hashes to numbers; the load stays under
// one half by doubling.  A slot keeps the name's hash beside its number, so
// a probe past another name is decided without reading that name, and the
// name's characters, so that a hit is confirmed by reading them alone (not
// the manager's table of names first).
class CIDHashIndex {
public:
    // The first slot a hash is tried in.  The name hash's low bits depend
    // only on the first characters of a name, so names that differ only at
    // the end would share a handful of home slots; the hash is mixed first so
    // that every bit of it (every character) reaches the slot.
    static uint32_t HomeSlot(uint32_t hash, uint32_t mask) {
        hash ^= hash >> 16;
        hash *= 0x85EBCA6Bu;
        hash ^= hash >> 13;
        hash *= 0xC2B2AE35u;
        hash ^= hash >> 16;
        return hash & mask;
    }

    explicit CIDHashIndex(uint32_t slotCount);
    CIDHashIndex(const CIDHashIndex&) = delete;
    CIDHashIndex& operator=(const CIDHashIndex&) = delete;
    ~CIDHashIndex();

    // Stores number in the first empty slot from HomeSlot(hash) on; when the
    // index is half full it first grows to twice the slots.  name is the
    // number's name as the manager keeps it, which must stay in place,
    // unchanged, for as long as the index.
    void Insert(uint32_t hash, uint32_t number, const char* name, uint32_t length);

    uint32_t GetSlotCount() const { return m_Mask + 1; }
    uint32_t GetUsedCount() const { return m_Used; }
    uint32_t GetMask() const { return m_Mask; }
    uint32_t GetSlot(uint32_t i) const { return m_Slots[i].number; }
    uint32_t GetSlotHash(uint32_t i) const { return m_Slots[i].hash; }
    const char* GetSlotName(uint32_t i) const { return m_Slots[i].name; }
    uint32_t GetSlotNameLength(uint32_t i) const { return m_Slots[i].length; }

private:
    struct SSlot {
        uint32_t hash;
        uint32_t number;  // 0: empty
        const char* name;
        uint32_t length;
    };

    void Reset(uint32_t slotCount);
    void Place(const SSlot& slot);

    SSlot* m_Slots = nullptr;
    uint32_t m_Mask = 0;
    uint32_t m_Used = 0;
};

// The highest number a manager accepts on request or from a saved file; a
// number from a file must not size the tables beyond reason.
constexpr uint32_t kMaxIDNumber = 0x000FFFFFu;

class CIDManager {
public:
    // key != 0 enters the manager into the global table.
    explicit CIDManager(uint32_t key = 0, const char* name = nullptr);
    CIDManager(const CIDManager&) = delete;
    CIDManager& operator=(const CIDManager&) = delete;
    virtual ~CIDManager();

    uint32_t RegisterID(const CStr& name, uint32_t requested = 0);
    uint32_t RegisterID(const char* name, uint32_t requested = 0);
    uint32_t GetIDByName(const CStr& name) const;
    uint32_t GetIDByName(const char* name) const;
    const CStr& GetName(uint32_t number) const;
    uint32_t GetNumberOfIDs() const { return m_Entries.GetCount(); }
    bool IsValidID(uint32_t number) const;
    void Lock() { m_Locked = true; }
    // Enters a manager made without a key into the global table under key
    // (its destructor then clears the slot again); answers the global index,
    // 0 when the key's slot is taken or the table is full.
    uint32_t RegisterGlobally(uint32_t key);
    bool IsLocked() const { return m_Locked; }

    // Reads or writes the names as a collection of blocks with the attribute
    // "Value" and the name as text.
    void Serialize(ISerializer* serializer, const char* collectionName = "IDs", const char* itemName = "ID");

    const CStr& GetManagerName() const { return m_Name; }
    uint32_t GetGlobalIndex() const { return m_GlobalIndex; }
    uint32_t GetNameCount() const { return m_NameCount; }
    const CIDHashIndex& GetHashIndex() const { return m_Index; }
    // The index's hash of a name: equal for names equal but for ASCII case,
    // taken eight bytes a step (the string hash takes one byte a step).
    static uint32_t TextHash(const char* text, uint32_t length);

    // Load-time translation from numbers stored in a saved file to the
    // numbers the same names have now (0: unknown now).
    std::vector<uint32_t>& GetRemapTable() { return m_Remap; }
    const std::vector<uint32_t>& GetRemapTable() const { return m_Remap; }
    uint32_t TranslateStoredID(uint32_t stored) const {
        return stored < m_Remap.size() ? m_Remap[stored] : 0;
    }

private:
    const char* DisplayName() const;
    uint32_t Find(const char* name, uint32_t length, uint32_t hash) const;

    uint32_t m_NextHint = 1;
    uint32_t m_NameCount = 0;
    CPagedStrArray m_Entries;
    // The names by TextHash.
    CIDHashIndex m_Index;
    CStr m_Name;
    uint32_t m_GlobalIndex = 0;
    bool m_Locked = false;
    std::vector<uint32_t> m_Remap;
};

// An unnamed, unregistered manager.
CIDManager* CreateIDManager();

// The global table: at most 63 managers, indices 1 to 63.
constexpr uint32_t kMaxIDManagers = 63;
uint32_t RegisterIDManager(CIDManager* manager, uint32_t key);
uint32_t FindIDManagerIndex(uint32_t key);
CIDManager* GetIDManagerByIndex(uint32_t index);
// The manager registered under key, or null.
CIDManager* GetIDManagerByKey(uint32_t key);
uint32_t GetIDManagerKeyByIndex(uint32_t index);
// Indices in use so far, index 0 included.
uint32_t GetIDManagerTableCount();

}  // namespace Tw
