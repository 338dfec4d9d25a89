#pragma once
// EGL::TGLEItemManager: the fixed slot table of the logic's live objects
// (entities, effects, roads, military formations).  An identifier holds the
// slot index in bits 0-15 and the slot's reuse counter in bits 16-29; a slot's
// stored value also carries bit 30 while the slot is free and bit 31 while its
// item is not updated each turn.  The table does not own its items.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

constexpr uint32_t kItemSlotMask = 0xFFFFu;
constexpr uint32_t kItemCounterMask = 0x3FFF0000u;
constexpr uint32_t kItemCounterStep = 0x10000u;
constexpr uint32_t kItemSlotFree = 0x40000000u;
constexpr uint32_t kItemSlotNotExecuted = 0x80000000u;
constexpr uint32_t kItemIDMask = 0x7FFFFFFFu;

template <class T, int32_t HighestSlot>
class TGLEItemManager {
public:
    static_assert(HighestSlot >= 1 && HighestSlot <= 0xFFFF, "slot indices are 16 bits");
    static constexpr int32_t kHighestSlot = HighestSlot;
    static constexpr int32_t kSlotCount = HighestSlot + 1;

    struct SItemSlot {
        uint32_t ID;
        T* Item;
    };
    static_assert(std::is_trivial_v<SItemSlot>, "slots are zeroed memory");

    // The table comes zeroed from calloc: a large one is fresh memory the
    // system hands out zeroed, so only the slots used are ever touched.
    TGLEItemManager() : m_Slots(static_cast<SItemSlot*>(std::calloc(kSlotCount, sizeof(SItemSlot)))) {
        if (m_Slots == nullptr) throw std::bad_alloc();
    }
    TGLEItemManager(const TGLEItemManager&) = delete;
    TGLEItemManager& operator=(const TGLEItemManager&) = delete;
    virtual ~TGLEItemManager() = default;

    // The generic per-turn update: every item whose slot is not marked,
    // re-reading the highest used slot at every step.
    virtual void ExecuteTurn() {
        for (int32_t i = 1; i <= m_HighestUsedSlot; ++i) {
            const SItemSlot& slot = m_Slots[i];
            if ((slot.ID & kItemSlotNotExecuted) == 0 && slot.Item != nullptr) slot.Item->ExecuteTurn();
        }
    }

    // Takes a slot for a newly constructed item; 0 when the table is full.
    // While a saved table is read back, hands out the identifier stored for
    // the slot being restored and writes nothing.
    uint32_t AllocateItemSlot(T* item) {
        if (m_Restoring) return AllocateRestoredSlot();
        if (m_NextReusedID < m_ReusedIDs.size()) {
            const uint32_t wanted = m_ReusedIDs[m_NextReusedID++];
            if (TakeReusedSlot(wanted, item)) return wanted;
        }
        const int32_t index = m_FreeSlot;
        if (index > HighestSlot) return 0;
        SItemSlot& slot = m_Slots[index];
        slot.Item = item;
        uint32_t counter = slot.ID & kItemCounterMask;
        if (!m_HighestCounters.empty()) counter = std::max(counter, uint32_t{m_HighestCounters[index]} << 16);
        slot.ID = static_cast<uint32_t>(index) | ((counter + kItemCounterStep) & kItemCounterMask);
        if (!m_HighestCounters.empty()) m_HighestCounters[index] = static_cast<uint16_t>(slot.ID >> 16);
        ++m_NumberOfItems;
        if (index > m_HighestUsedSlot) m_HighestUsedSlot = index;
        while (m_FreeSlot <= HighestSlot && m_Slots[m_FreeSlot].Item != nullptr) ++m_FreeSlot;
        return slot.ID & kItemIDMask;
    }

    // Gives a slot back; nothing for an identifier that does not hold its slot.
    void FreeItemSlot(uint32_t id) {
        const uint32_t index = id & kItemSlotMask;
        if (index == 0 || index > static_cast<uint32_t>(HighestSlot)) return;
        SItemSlot& slot = m_Slots[index];
        if (slot.Item == nullptr || (slot.ID & kItemIDMask) != id) return;
        slot.Item = nullptr;
        slot.ID |= kItemSlotFree | kItemSlotNotExecuted;
        --m_NumberOfItems;
        if (static_cast<int32_t>(index) < m_FreeSlot) m_FreeSlot = static_cast<int32_t>(index);
        if (static_cast<int32_t>(index) == m_HighestUsedSlot) {
            while (m_HighestUsedSlot > 0 && m_Slots[m_HighestUsedSlot].Item == nullptr) --m_HighestUsedSlot;
        }
    }

    // The item of an identifier; null for 0, stale, foreign and out-of-range
    // identifiers (a table with fewer than 65,536 slots checks the index).
    T* LookupEntityByID(uint32_t id) const {
        const uint32_t index = id & kItemSlotMask;
        if constexpr (HighestSlot < 0xFFFF) {
            if (index > static_cast<uint32_t>(HighestSlot)) return nullptr;
        }
        const SItemSlot& slot = m_Slots[index];
        return (slot.ID & kItemIDMask) == id ? slot.Item : nullptr;
    }

    // A handed-out identifier never has bit 30, so a free slot's value never
    // counts as used.
    bool IsUsedID(uint32_t id) const {
        if (id == 0 || (id & kItemSlotFree) != 0) return false;
        const uint32_t index = id & kItemSlotMask;
        if (index > static_cast<uint32_t>(HighestSlot)) return false;
        return (m_Slots[index].ID & kItemIDMask) == id;
    }

    // Bit 31 of a held slot: its item is skipped by the per-turn update.
    void SetNotExecuted(uint32_t id, bool notExecuted) {
        const uint32_t index = id & kItemSlotMask;
        if (index == 0 || index > static_cast<uint32_t>(HighestSlot)) return;
        SItemSlot& slot = m_Slots[index];
        if (slot.Item == nullptr || (slot.ID & kItemIDMask) != id) return;
        if (notExecuted) {
            slot.ID |= kItemSlotNotExecuted;
        } else {
            slot.ID &= ~kItemSlotNotExecuted;
        }
    }

    bool IsNotExecuted(uint32_t id) const {
        const uint32_t index = id & kItemSlotMask;
        if (index == 0 || index > static_cast<uint32_t>(HighestSlot)) return false;
        const SItemSlot& slot = m_Slots[index];
        return slot.Item != nullptr && (slot.ID & kItemIDMask) == id && (slot.ID & kItemSlotNotExecuted) != 0;
    }

    // Identifiers to hand out again: while they are set, the n-th allocation
    // takes the n-th of them when its slot is free (and the identifier is
    // one the table handed out before); otherwise, and once the list is used
    // up, allocations go on as usual.  An item made anew after it was deleted
    // (an undone deletion in the editor) so comes back under its old
    // identifier, at its old place in the table.  A new identifier always
    // carries a reuse counter above every one its slot ever had, so that no
    // stale identifier comes to name a new item.
    void SetReusedIDs(std::vector<uint32_t> ids) {
        m_ReusedIDs = std::move(ids);
        m_NextReusedID = 0;
    }
    void ClearReusedIDs() { SetReusedIDs({}); }

    int32_t GetHighestUsedSlot() const { return m_HighestUsedSlot; }
    int32_t GetFreeSlot() const { return m_FreeSlot; }
    int32_t GetNumberOfItems() const { return m_NumberOfItems; }
    const SItemSlot& GetSlot(int32_t index) const { return m_Slots[index]; }

    // Restoring mode: set by the state loader around reading a saved table.
    void SetRestoring(bool restoring) {
        m_Restoring = restoring;
        m_RestoreCursor = 0;
    }
    bool IsRestoring() const { return m_Restoring; }

    // The table's part of the save-game file.  Reading checks every stored
    // value against the table: the counts and indices must fit it, an item
    // must be of the table's class, stand in a slot whose stored identifier
    // names that slot and take exactly that identifier.  On any failure the
    // items read so far are deleted, the table is left empty and the error
    // passes on.
    void SerializeTable(Tw::ISerializer* serializer) {
        if (!serializer->IsReading()) {
            WriteTable(serializer);
            return;
        }
        ReadTable(serializer);
    }

protected:
    struct SFreeSlots {
        void operator()(SItemSlot* slots) const { std::free(slots); }
    };
    std::unique_ptr<SItemSlot[], SFreeSlots> m_Slots;

private:
    bool TakeReusedSlot(uint32_t wanted, T* item) {
        const uint32_t index = wanted & kItemSlotMask;
        if (index == 0 || index > static_cast<uint32_t>(HighestSlot)) return false;
        if ((wanted & ~kItemIDMask) != 0 || (wanted & kItemSlotFree) != 0 || (wanted & kItemCounterMask) == 0) {
            return false;
        }
        SItemSlot& slot = m_Slots[index];
        if (slot.Item != nullptr) return false;
        // From the first reuse on, the table keeps each slot's highest
        // counter, which the slot's own value may fall below from now on.
        if (m_HighestCounters.empty()) {
            m_HighestCounters.resize(kSlotCount);
            for (int32_t i = 0; i < kSlotCount; ++i) m_HighestCounters[i] = static_cast<uint16_t>(m_Slots[i].ID >> 16 & 0x3FFFu);
        }
        if ((wanted >> 16) > m_HighestCounters[index]) return false;
        slot.Item = item;
        slot.ID = wanted;
        ++m_NumberOfItems;
        if (static_cast<int32_t>(index) > m_HighestUsedSlot) m_HighestUsedSlot = static_cast<int32_t>(index);
        while (m_FreeSlot <= HighestSlot && m_Slots[m_FreeSlot].Item != nullptr) ++m_FreeSlot;
        return true;
    }

    uint32_t AllocateRestoredSlot() {
        // The cursor walks the slots in ascending order and skips free ones;
        // it never passes the last slot.
        while (m_RestoreCursor < HighestSlot) {
            ++m_RestoreCursor;
            const uint32_t value = m_Slots[m_RestoreCursor].ID;
            if ((value & kItemSlotFree) == 0) {
                m_LastRestoredID = value & kItemIDMask;
                return m_LastRestoredID;
            }
        }
        m_LastRestoredID = 0;
        return 0;
    }

    void WriteTable(Tw::ISerializer* serializer) {
        serializer->SerializeInt32(m_HighestUsedSlot, "HighestUsedSlot", 0);
        serializer->SerializeInt32(m_FreeSlot, "FreeSlot", 0);
        serializer->SerializeInt32(m_NumberOfItems, "NumberOfItems", 0);
        serializer->BeginOfCollection("ItemSlots", static_cast<uint32_t>(kSlotCount), 0);
        for (int32_t i = 0; i < kSlotCount; ++i) {
            serializer->BeginOfBlock("ItemSlot", 1, 1, 0);
            serializer->SerializeUInt32(m_Slots[i].ID, "ID", 0);
            serializer->WriteObject(m_Slots[i].Item, "Item", 0);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
    }

    void ReadTable(Tw::ISerializer* serializer) {
        if (m_NumberOfItems != 0) {
            throw Tw::CException("An item table can only be read into an empty table", __FILE__, __LINE__);
        }
        const bool wasRestoring = m_Restoring;
        try {
            int32_t highest = 0;
            int32_t freeSlot = 1;
            int32_t number = 0;
            serializer->SerializeInt32(highest, "HighestUsedSlot", 0);
            serializer->SerializeInt32(freeSlot, "FreeSlot", 0);
            serializer->SerializeInt32(number, "NumberOfItems", 0);
            if (highest < 0 || highest > HighestSlot || freeSlot < 1 || freeSlot > kSlotCount || number < 0 ||
                number > HighestSlot) {
                Tw::ThrowFormattedError("Item table counts out of range (%d, %d, %d)", highest, freeSlot, number);
            }
            const uint32_t count = serializer->BeginOfCollection("ItemSlots", 0, 0);
            if (count > static_cast<uint32_t>(kSlotCount)) {
                Tw::ThrowFormattedError("Item table with %u slots, at most %d are allowed", count, kSlotCount);
            }
            m_Restoring = true;
            for (uint32_t i = 0; i < count; ++i) ReadSlot(serializer, static_cast<int32_t>(i));
            serializer->EndOfCollection();
        } catch (...) {
            DeleteReadItems();
            m_Restoring = wasRestoring;
            m_RestoreCursor = 0;
            throw;
        }
        m_Restoring = wasRestoring;
        m_RestoreCursor = 0;
        RecountAfterReading();
    }

    void ReadSlot(Tw::ISerializer* serializer, int32_t index) {
        serializer->BeginOfBlock("ItemSlot", 1, 1, 0);
        uint32_t id = 0;
        serializer->SerializeUInt32(id, "ID", 0);
        const bool holdsItem = id != 0 && (id & kItemSlotFree) == 0;
        if (holdsItem && (id & kItemSlotMask) != static_cast<uint32_t>(index)) {
            Tw::ThrowFormattedError("Item slot %d holds the identifier 0x%08x of another slot", index, id);
        }
        if (index == 0 && id != 0) Tw::ThrowFormattedError("Item slot 0 is never used");
        m_Slots[index].ID = id;
        m_RestoreCursor = index - 1;
        m_LastRestoredID = 0;
        Tw::IObject* object = serializer->ReadNewObject("Item", 0);
        if (object != nullptr) {
            T* item = dynamic_cast<T*>(object);
            if (item == nullptr || !holdsItem || m_LastRestoredID != (id & kItemIDMask)) {
                delete object;
                Tw::ThrowFormattedError("Item slot %d holds an item that does not belong there", index);
            }
            m_Slots[index].Item = item;
        } else if (id != 0) {
            // A used slot without its item is free from now on.
            m_Slots[index].ID |= kItemSlotFree | kItemSlotNotExecuted;
        }
        serializer->EndOfBlock();
    }

    void DeleteReadItems() {
        for (int32_t i = 1; i < kSlotCount; ++i) {
            T* item = m_Slots[i].Item;
            if (item == nullptr) continue;
            // The item gives its slot back when it dies; make sure it is gone
            // in any case.
            delete item;
            m_Slots[i].Item = nullptr;
        }
        for (int32_t i = 0; i < kSlotCount; ++i) m_Slots[i] = SItemSlot{0, nullptr};
        m_HighestCounters.clear();
        m_HighestUsedSlot = 0;
        m_FreeSlot = 1;
        m_NumberOfItems = 0;
    }

    // The counts follow from the slots read; the stored ones are only checked
    // for range, so that a file cannot make the table hand out a used slot.
    void RecountAfterReading() {
        m_HighestCounters.clear();
        m_HighestUsedSlot = 0;
        m_NumberOfItems = 0;
        m_FreeSlot = kSlotCount;
        for (int32_t i = 1; i < kSlotCount; ++i) {
            if (m_Slots[i].Item != nullptr) {
                ++m_NumberOfItems;
                m_HighestUsedSlot = i;
            } else if (m_FreeSlot == kSlotCount) {
                m_FreeSlot = i;
            }
        }
    }

    int32_t m_HighestUsedSlot = 0;
    int32_t m_FreeSlot = 1;
    int32_t m_NumberOfItems = 0;
    int32_t m_RestoreCursor = 0;
    uint32_t m_LastRestoredID = 0;
    bool m_Restoring = false;
    std::vector<uint32_t> m_ReusedIDs;
    size_t m_NextReusedID = 0;
    // Per slot the highest reuse counter handed out; empty until the first
    // reuse (the slots' own counters only grow until then).
    std::vector<uint16_t> m_HighestCounters;
};

// Sets the identifiers a table hands out again for its lifetime (see
// SetReusedIDs); nothing without a table.
template <class Table>
class TReusedIDs {
public:
    TReusedIDs(Table* table, std::vector<uint32_t> ids) : m_Table(table) {
        if (m_Table != nullptr) m_Table->SetReusedIDs(std::move(ids));
    }
    ~TReusedIDs() {
        if (m_Table != nullptr) m_Table->ClearReusedIDs();
    }
    TReusedIDs(const TReusedIDs&) = delete;
    TReusedIDs& operator=(const TReusedIDs&) = delete;

private:
    Table* m_Table;
};

}  // namespace EGL
