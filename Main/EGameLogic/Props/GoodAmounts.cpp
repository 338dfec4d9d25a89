/*
 * Keeps a list of goods with their amounts, adds to it, sums it and serializes it. Add merges by
 * good type, and AddAll passes another list through it entry by entry. Reading fills the list
 * directly, so the merging applies only to what comes in through Add.
 */
#include "EGameLogic/Props/GoodAmounts.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

Tw::CMemberTable& GoodAmountTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Flags are 0 here, so unlike the festival members these two are not marked optional.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CGoodAmount, GoodType), kGoodsIDManagerKey, "GoodType",
                                   0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoodAmount, Amount), "Amount", 0);
    });
    return table;
}

}  // namespace

void CGoodAmount::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    GoodAmountTable().Serialize(serializer, this);
}

const CGoodAmount& CGoodAmounts::GetAt(uint32_t index) const {
    static const CGoodAmount empty;
    return index < Amounts.size() ? Amounts[index] : empty;
}

// Takes the first entry of the type. The result 0 means either no entry or an entry with amount 0.
uint32_t CGoodAmounts::GetAmount(uint32_t goodType) const {
    for (const CGoodAmount& amount : Amounts) {
        if (amount.GoodType == goodType) return amount.Amount;
    }
    return 0;
}

void CGoodAmounts::Add(const CGoodAmount& amount) {
    for (CGoodAmount& entry : Amounts) {
        if (entry.GoodType == amount.GoodType) {
            entry.Amount += amount.Amount;
            return;
        }
    }
    Amounts.push_back(amount);
}

void CGoodAmounts::AddAll(const CGoodAmounts& other) {
    // Add changes the list while the loop below reads it, so adding a list to itself works from a
    // copy. The copy has another address, which ends the recursion; a single entry of 4 becomes 8.
    if (&other == this) {
        const CGoodAmounts copy(other);
        AddAll(copy);
        return;
    }
    for (const CGoodAmount& amount : other.Amounts) Add(amount);
}

// Sums in 64 bits, as 32-bit amounts can exceed their own range together: two entries of
// 3,000,000,000 give 6,000,000,000.
uint64_t CGoodAmounts::GetTotal() const {
    uint64_t total = 0;
    for (const CGoodAmount& amount : Amounts) total += amount.Amount;
    return total;
}

void CGoodAmounts::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        Amounts.clear();
        const uint32_t count = serializer->BeginOfCollection(nullptr, 0, Tw::SerializationFlagNamelessCollection);
        for (uint32_t i = 0; i < count; ++i) {
            CGoodAmount amount;
            const uint32_t version = serializer->BeginOfBlock("GoodAmount", 1, 1, 0);
            amount.Serialize(serializer, version);
            serializer->EndOfBlock();
            // Appended without Add, so file order and repeated types are kept.
            Amounts.push_back(amount);
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection(nullptr, GetCount(), Tw::SerializationFlagNamelessCollection);
    for (CGoodAmount& amount : Amounts) {
        const uint32_t version = serializer->BeginOfBlock("GoodAmount", 1, 1, 0);
        amount.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
