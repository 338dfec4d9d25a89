/*
 * Reads and writes a game setup with its player slots, and looks slots up by 1-based index. Plain
 * members go through two member tables, one per class, while the slot list is handled by hand as a
 * collection. One Serialize routine serves both directions, so the order of its steps is the
 * stored order.
 */
#include "EGameLogic/GameSetup/GameSetup.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// Built on the first call and shared by all slots; the offsets are valid only for a CPlayerSlot
// object.
Tw::CMemberTable& PlayerSlotTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, Name), "Name", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, ID), "ID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, TeamID), "TeamID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, Status), "Status", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, ColorIndex), "ColorIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, LogoIndex), "LogoIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, PatternIndex), "PatternIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, KnightIndex), "KnightIndex", 0);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CPlayerSlot, TraitorTypeName), "TraitorTypeName", 0);
    });
    return table;
}

// SpecialWellType has no entry, so loading leaves its value as it was.
Tw::CMemberTable& GameSetupTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameSetup, Slotcount), "Slotcount", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGameSetup, RandomSeed), "RandomSeed", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameSetup, VictoryConditionIndex), "VictoryConditionIndex",
                                0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CGameSetup, ResourceModificatorIndex),
                                "ResourceModificatorIndex", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CGameSetup, IsNetworkGame), "IsNetworkGame", 0);
    });
    return table;
}

}  // namespace

void CPlayerSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    PlayerSlotTable().Serialize(serializer, this);
}

CGameSetup::CGameSetup(uint32_t slotCount) : Slots(slotCount), Slotcount(static_cast<int32_t>(slotCount)) {}

// With three slots, 3 gives Slots[2], while 0 and 4 give null. Loading rebuilds the vector, so
// pointers obtained earlier must not be kept across it.
CPlayerSlot* CGameSetup::FindSlot(int32_t slot) {
    return slot >= 1 && static_cast<uint32_t>(slot) <= Slots.size() ? &Slots[static_cast<size_t>(slot - 1)] : nullptr;
}

// The fallback is static so that the returned reference stays valid; its status is closed.
const CPlayerSlot& CGameSetup::GetSlot(int32_t slot) const {
    static const CPlayerSlot defaultSlot;
    return slot >= 1 && static_cast<uint32_t>(slot) <= Slots.size() ? Slots[static_cast<size_t>(slot - 1)]
                                                                      : defaultSlot;
}

void CGameSetup::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection("Slots", static_cast<uint32_t>(Slots.size()), 0);
    if (serializer->IsReading()) {
        // Clearing first makes resize build every slot anew, so no old values survive a load.
        Slots.clear();
        Slots.resize(count);
    }
    for (CPlayerSlot& slot : Slots) {
        const uint32_t version = serializer->BeginOfBlock("Slot", 1, 1, 0);
        slot.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    // Slotcount is read here separately from the collection's count, so the two can differ after
    // loading.
    GameSetupTable().Serialize(serializer, this);
}

}  // namespace EGL
