/*
 * Saves and loads the loads in a settler's two hands and answers questions about them. Serialize
 * writes each hand as a named block, and the hand writes its current load first and its stack
 * after it. The accessors test the hand index first, so a bad index reads as an empty load and
 * changes neither real hand.
 */
#include "EGameLogic/Settlers/SettlerGoodCarrying.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSettlerGoodCarrying, EGL::CSettlerGoodCarrying::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kCarryingOptional = Tw::SerializationFlagOptional;

}  // namespace

void SCarryingHand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(SCarryingHand, Current), "Current", 0);
    });
    table.Serialize(serializer, this);
    uint32_t count = serializer->BeginOfCollection("Stack", static_cast<uint32_t>(Stack.size()), kCarryingOptional);
    if (serializer->IsReading()) {
        // The count read from the stream is tested before the vector is sized by it. The
        // collection is closed before the throw, so the serializer is not left inside it.
        if (count > kMaxStackedLoads) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A carrying hand holds %u stacked loads; at most %u are allowed.", count,
                                    kMaxStackedLoads);
        }
        Stack.assign(count, CGoodAmount());
    }
    for (CGoodAmount& load : Stack) {
        serializer->BeginOfBlock("Item", 1, 1, 0);
        load.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CSettlerGoodCarrying::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    const char* names[] = {"LeftHand", "RightHand"};
    for (uint32_t i = 0; i < 2; ++i) {
        serializer->BeginOfBlock(names[i], 1, 1, 0);
        Hands[i].Serialize(serializer, version);
        serializer->EndOfBlock();
    }
}

SCarryingHand& CSettlerGoodCarrying::GetHand(uint32_t hand) {
    if (hand < 2) return Hands[hand];
    // Whatever a caller left in it is gone at the next ask.
    static SCarryingHand empty;
    // Out-of-range asks share this one object, so a reference kept from an earlier ask is cleared
    // too.
    empty = SCarryingHand();
    return empty;
}

CGoodAmount CSettlerGoodCarrying::GetCarried(uint32_t hand) { return GetHand(hand).Current; }

void CSettlerGoodCarrying::PushCarried(uint32_t hand) {
    if (hand < 2) Hands[hand].Push();
}

void CSettlerGoodCarrying::PopCarried(uint32_t hand) {
    if (hand < 2) Hands[hand].Pop();
}

uint32_t CSettlerGoodCarrying::GetStackSize(uint32_t hand) {
    return hand < 2 ? static_cast<uint32_t>(Hands[hand].Stack.size()) : 0;
}

CGoodAmount CSettlerGoodCarrying::GetStackEntry(uint32_t hand, uint32_t index) {
    // The hand is tested first because the second test already indexes Hands with it.
    if (hand >= 2 || index >= Hands[hand].Stack.size()) return CGoodAmount();
    return Hands[hand].Stack[index];
}

}  // namespace EGL
