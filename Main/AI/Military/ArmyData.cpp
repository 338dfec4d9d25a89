/*
 * Packs each minimum into one word with its kind mask; adding and querying both find that word
 * through FindEntry. A fresh record has all words zero and matches no kind, so ResetArmy or a load
 * must supply the masks before minimums can be kept.
 */
#include "AI/Military/ArmyData.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

void CArmyData::ResetArmy() {
    Losses = 0.0f;
    Flags = (Flags | kFlagReserved) & ~kFlagInUse;
    MinData = {0x1, 0x2, 0xC, 0xC0, 0x30, 0x200};
}

// Entries are tried in order, so after ResetArmy a kind of 0x6 finds entry 1 (mask 0x2) before
// entry 2 (mask 0xC).
int32_t CArmyData::FindEntry(uint32_t kind) const {
    for (int32_t i = 0; i < kMinimumEntries; ++i) {
        if ((MinData[i] & 0xFFFFu & kind) != 0) return i;
    }
    return -1;
}

void CArmyData::AddToMinimum(uint32_t kind, uint32_t n) {
    const int32_t entry = FindEntry(kind);
    if (entry < 0) return;
    // Adding 2 to 0x0003000C gives 0x0005000C; a sum past 65535 wraps around.
    const uint32_t minimum = ((MinData[entry] >> 16) + n) & 0xFFFFu;
    MinData[entry] = (MinData[entry] & 0xFFFFu) | (minimum << 16);
}

uint32_t CArmyData::GetMinimum(uint32_t kind) const {
    const int32_t entry = FindEntry(kind);
    return entry < 0 ? 0 : MinData[entry] >> 16;
}

void CArmyData::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CArmyData, Flags), "Flags", 1);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CArmyData, Losses), "Losses", 1);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("MinData", kMinimumEntries, 1);
    // The record has room for six; values beyond are read and dropped.
    const uint32_t used = serializer->IsReading() ? count : static_cast<uint32_t>(kMinimumEntries);
    // A shorter stored collection leaves the remaining entries as they were.
    for (uint32_t i = 0; i < used; ++i) {
        uint32_t spare = 0;
        serializer->SerializeUInt32(i < static_cast<uint32_t>(kMinimumEntries) ? MinData[i] : spare, "MinType", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
