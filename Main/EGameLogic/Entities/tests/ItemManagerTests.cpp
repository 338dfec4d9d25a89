// The slot table: identifiers, reuse counters, restore mode and the range
// checks of a table with fewer slots.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Entities/ItemManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

class CSlotTestItem;
using CSlotTestTable = EGL::TGLEItemManager<CSlotTestItem, 1024>;

// An item that takes its slot when constructed and gives it back when it
// dies, as entities do.
class CSlotTestItem : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x5107E571u;
    static CSlotTestTable* Table;

    CSlotTestItem() : ID(Table != nullptr ? Table->AllocateItemSlot(this) : 0) {}
    ~CSlotTestItem() override {
        if (Table != nullptr) Table->FreeItemSlot(ID);
    }
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t) override { serializer->SerializeInt32(Value, "Value", 0); }
    uint32_t GetSerializationVersion() const override { return 1; }
    void ExecuteTurn() { ++Turns; }

    uint32_t ID;
    int32_t Value = 0;
    int32_t Turns = 0;
};
CSlotTestTable* CSlotTestItem::Table = nullptr;
TW_REGISTER_CLASS(CSlotTestItem, CSlotTestItem::kClassId);

class ItemTable : public ::testing::Test {
protected:
    void SetUp() override { CSlotTestItem::Table = m_Table.get(); }
    void TearDown() override {
        m_Items.clear();
        CSlotTestItem::Table = nullptr;
    }
    CSlotTestItem* New() {
        m_Items.push_back(std::make_unique<CSlotTestItem>());
        return m_Items.back().get();
    }
    void Drop(CSlotTestItem* item) {
        for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
            if (it->get() == item) {
                m_Items.erase(it);
                return;
            }
        }
    }

    std::unique_ptr<CSlotTestTable> m_Table = std::make_unique<CSlotTestTable>();
    std::vector<std::unique_ptr<CSlotTestItem>> m_Items;
};

TEST_F(ItemTable, IdentifiersCountReusesAndStaleOnesResolveToNothing) {
    CSlotTestItem* first = New();
    EXPECT_EQ(first->ID, 0x00010001u);
    EXPECT_EQ(m_Table->LookupEntityByID(0x00010001u), first);
    Drop(first);
    CSlotTestItem* second = New();
    EXPECT_EQ(second->ID, 0x00020001u);
    EXPECT_EQ(m_Table->LookupEntityByID(0x00010001u), nullptr);
    EXPECT_FALSE(m_Table->IsUsedID(0x00010001u));
    EXPECT_EQ(m_Table->LookupEntityByID(0), nullptr);
    EXPECT_FALSE(m_Table->IsUsedID(0));
    // Releasing a stale identifier does nothing.
    m_Table->FreeItemSlot(0x00010001u);
    EXPECT_EQ(m_Table->LookupEntityByID(0x00020001u), second);
    EXPECT_EQ(m_Table->GetNumberOfItems(), 1);
    // A free slot's stored value (bit 30 set) never counts as a used id.
    CSlotTestItem* third = New();
    const uint32_t freed = third->ID;
    Drop(third);
    EXPECT_FALSE(m_Table->IsUsedID(freed | EGL::kItemSlotFree));
}

TEST_F(ItemTable, CounterWrapsAtThe16384thHandOut) {
    uint32_t id = 0;
    for (int i = 1; i <= 16384; ++i) {
        CSlotTestItem* item = New();
        id = item->ID;
        if (i == 16383) {
            EXPECT_EQ(id, 0x3FFF0001u);
        }
        Drop(item);
    }
    EXPECT_EQ(id, 1u);  // counter 0: the bare slot index
    EXPECT_EQ(New()->ID, 0x00010001u);
}

TEST_F(ItemTable, HighestUsedSlotLowersPastEmptySlots) {
    std::vector<CSlotTestItem*> items;
    for (int i = 0; i < 5; ++i) items.push_back(New());
    EXPECT_EQ(m_Table->GetHighestUsedSlot(), 5);
    Drop(items[1]);
    Drop(items[2]);
    Drop(items[3]);
    EXPECT_EQ(m_Table->GetHighestUsedSlot(), 5);
    EXPECT_EQ(m_Table->GetFreeSlot(), 2);
    Drop(items[4]);
    EXPECT_EQ(m_Table->GetHighestUsedSlot(), 1);
    Drop(items[0]);
    EXPECT_EQ(m_Table->GetHighestUsedSlot(), 0);
    EXPECT_EQ(m_Table->GetNumberOfItems(), 0);
    // The lowest free slot is taken first.
    EXPECT_EQ(New()->ID & 0xFFFFu, 1u);
}

TEST_F(ItemTable, NotExecutedSlotsAreSkippedByTheTurnButFound) {
    CSlotTestItem* a = New();
    CSlotTestItem* b = New();
    m_Table->SetNotExecuted(b->ID, true);
    m_Table->ExecuteTurn();
    EXPECT_EQ(a->Turns, 1);
    EXPECT_EQ(b->Turns, 0);
    EXPECT_EQ(m_Table->LookupEntityByID(b->ID), b);
}

TEST_F(ItemTable, ASmallTableRangeChecksIdentifiersAndReportsFull) {
    // Slot 2000 does not exist in a table of 1,025 slots.
    EXPECT_EQ(m_Table->LookupEntityByID(0x000107D0u), nullptr);
    EXPECT_FALSE(m_Table->IsUsedID(0x000107D0u));
    m_Table->FreeItemSlot(0x000107D0u);
    m_Table->SetNotExecuted(0xFFFFFFFFu, true);
    std::vector<CSlotTestItem*> items;
    for (int i = 0; i < 1024; ++i) {
        items.push_back(New());
        ASSERT_NE(items.back()->ID, 0u);
    }
    // The last slot taken, the scan stops one past it: no identifier until
    // a slot is given back, and then that slot.
    EXPECT_EQ(items.back()->ID & 0xFFFFu, 1024u);
    EXPECT_EQ(m_Table->GetFreeSlot(), 1025);
    EXPECT_EQ(New()->ID, 0u);
    EXPECT_EQ(New()->ID, 0u);
    EXPECT_EQ(m_Table->GetNumberOfItems(), 1024);
    const uint32_t released = items[499]->ID;
    Drop(items[499]);
    EXPECT_EQ(New()->ID, (released & 0xFFFFu) | ((released + 0x10000u) & 0x3FFF0000u));
    EXPECT_EQ(New()->ID, 0u);
}

std::unique_ptr<Tw::CMemoryStream> WriteSlotTable(CSlotTestTable& table) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeBinary, stream.get(), false));
    writer->BeginOfBlock("root", 1, 1, 0);
    table.SerializeTable(writer.get());
    writer->EndOfBlock();
    writer->Finish();
    stream->SetPosition(0);
    return stream;
}

void ReadSlotTable(CSlotTestTable& table, Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    table.SerializeTable(reader.get());
    reader->EndOfBlock();
}

TEST_F(ItemTable, RestoringHandsOutTheStoredIdentifiers) {
    std::vector<CSlotTestItem*> items;
    for (int i = 0; i < 4; ++i) items.push_back(New());
    items[2]->Value = 42;
    Drop(items[1]);
    Drop(items[0]);
    CSlotTestItem* reused = New();  // slot 1, counter 2
    ASSERT_EQ(reused->ID, 0x00020001u);
    auto stream = WriteSlotTable(*m_Table);
    const std::vector<uint32_t> ids = {reused->ID, items[2]->ID, items[3]->ID};

    auto restored = std::make_unique<CSlotTestTable>();
    CSlotTestItem::Table = restored.get();
    ReadSlotTable(*restored, *stream);
    EXPECT_FALSE(restored->IsRestoring());
    EXPECT_EQ(restored->GetNumberOfItems(), 3);
    EXPECT_EQ(restored->GetHighestUsedSlot(), 4);
    EXPECT_EQ(restored->GetFreeSlot(), 2);
    for (uint32_t id : ids) {
        CSlotTestItem* item = restored->LookupEntityByID(id);
        ASSERT_NE(item, nullptr) << std::hex << id;
        EXPECT_EQ(item->ID, id);
    }
    EXPECT_EQ(restored->LookupEntityByID(items[2]->ID)->Value, 42);
    // The freed slot 2 keeps its counter: its next identifier is new.
    auto fresh = std::make_unique<CSlotTestItem>();
    EXPECT_EQ(fresh->ID, 0x00020002u);
    fresh.reset();
    for (uint32_t id : ids) delete restored->LookupEntityByID(id);
    CSlotTestItem::Table = m_Table.get();
}

TEST_F(ItemTable, RestoreCursorStopsAtTheLastSlot) {
    // Slots 1 and 3 hold items; every other slot has been used and freed.
    std::vector<CSlotTestItem*> items;
    for (int i = 0; i < 1024; ++i) items.push_back(New());
    const uint32_t first = items[0]->ID;
    const uint32_t third = items[2]->ID;
    for (int i = 0; i < 1024; ++i) {
        if (i != 0 && i != 2) Drop(items[i]);
    }
    // The cursor skips the free slots, hands out the held identifiers in
    // slot order, then walks to the last slot and stops there (the address
    // checker watches the slot array's end).
    m_Table->SetRestoring(true);
    EXPECT_EQ(m_Table->AllocateItemSlot(nullptr), first);
    EXPECT_EQ(m_Table->AllocateItemSlot(nullptr), third);
    EXPECT_EQ(m_Table->AllocateItemSlot(nullptr), 0u);
    EXPECT_EQ(m_Table->AllocateItemSlot(nullptr), 0u);
    m_Table->SetRestoring(false);
    EXPECT_EQ(m_Table->GetNumberOfItems(), 2);
}

// A stored table whose slot count, counts or slot identifiers do not fit is
// refused, and nothing read stays behind.
TEST_F(ItemTable, ReadingRefusesTablesThatDoNotFit) {
    struct SCase {
        const char* what;
        uint32_t slots;
        int32_t highest;
        uint32_t slot3Id;
    };
    const SCase cases[] = {
        {"more slots than the table has", 1026, 3, 0x00010003u},
        {"a highest slot beyond the table", 1025, 5000, 0x00010003u},
        {"an identifier of another slot", 1025, 3, 0x00010004u},
    };
    for (const SCase& c : cases) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(
                Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            int32_t highest = c.highest, free = 1, number = 1;
            writer->SerializeInt32(highest, "HighestUsedSlot", 0);
            writer->SerializeInt32(free, "FreeSlot", 0);
            writer->SerializeInt32(number, "NumberOfItems", 0);
            writer->BeginOfCollection("ItemSlots", c.slots, 0);
            for (uint32_t i = 0; i < c.slots; ++i) {
                uint32_t id = i == 3 ? c.slot3Id : 0;
                writer->BeginOfBlock("ItemSlot", 1, 1, 0);
                writer->SerializeUInt32(id, "ID", 0);
                CSlotTestItem* item = nullptr;
                if (i == 3) {
                    m_Table->SetRestoring(true);  // builds the item without a slot
                    item = new CSlotTestItem();
                    m_Table->SetRestoring(false);
                }
                writer->WriteObject(item, "Item", 0);
                delete item;
                writer->EndOfBlock();
            }
            writer->EndOfCollection();
            writer->EndOfBlock();
            writer->Finish();
        }
        stream.SetPosition(0);
        auto table = std::make_unique<CSlotTestTable>();
        CSlotTestItem::Table = table.get();
        EXPECT_THROW(ReadSlotTable(*table, stream), Tw::CException) << c.what;
        EXPECT_EQ(table->GetNumberOfItems(), 0) << c.what;
        EXPECT_EQ(table->GetHighestUsedSlot(), 0) << c.what;
        EXPECT_FALSE(table->IsRestoring()) << c.what;
        CSlotTestItem::Table = m_Table.get();
    }
}

}  // namespace

namespace {

// An item made anew takes back its old identifier and slot, in the order
// the identifiers are given, also after another item used the slot between;
// a slot held now, or an identifier never handed out, gives a new
// identifier, and new identifiers stay above every one a slot had.
TEST_F(ItemTable, ReusedIdentifiersComeBackWhileTheirSlotIsFree) {
    CSlotTestItem* a = New();
    CSlotTestItem* b = New();
    CSlotTestItem* c = New();
    const uint32_t idA = a->ID, idB = b->ID, idC = c->ID;
    Drop(c);
    Drop(a);
    {
        EGL::TReusedIDs<CSlotTestTable> reuse(m_Table.get(), {idC, idA});
        // The first allocation wants slot 3 although slot 1 is lower.
        EXPECT_EQ(New()->ID, idC);
        EXPECT_EQ(New()->ID, idA);
        // The list is used up.
        EXPECT_EQ(New()->ID, 0x00010004u);
    }
    EXPECT_EQ(m_Table->GetNumberOfItems(), 4);
    EXPECT_EQ(m_Table->GetHighestUsedSlot(), 4);
    EXPECT_EQ(m_Table->GetFreeSlot(), 5);

    // Slot 2 held by another item between: b still comes back as itself.
    Drop(b);
    CSlotTestItem* other = New();
    const uint32_t idOther = other->ID;
    EXPECT_EQ(idOther, 0x00020002u);
    Drop(other);
    {
        EGL::TReusedIDs<CSlotTestTable> reuse(m_Table.get(), {idB, idC, 0x00070005u, 0});
        CSlotTestItem* back = New();
        EXPECT_EQ(back->ID, idB);
        EXPECT_EQ(New()->ID, 0x00010005u);
        EXPECT_EQ(New()->ID, 0x00010006u);
        // The other item's identifier never comes back by itself.
        Drop(back);
    }
    EXPECT_EQ(New()->ID, 0x00030002u);
    EXPECT_EQ(m_Table->LookupEntityByID(idOther), nullptr);
    EXPECT_EQ(m_Table->GetNumberOfItems(), 6);
}

}  // namespace
