/*
 * Reads and writes the properties of slot and hero ability behaviors, with the same code serving
 * both directions. Each Serialize builds a table of member offsets and names on its first call and
 * applies it to the current object; derived classes put their base class first in that table. What
 * a fixed table cannot express follows by hand: the slot collection and the tribute amounts that
 * depend on the version. The registrations at the end tie each behavior props class to its class
 * id.
 */
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"

#include <algorithm>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

}  // namespace

void SSlotRecord::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static and shared by all records, so it may hold only offsets and names; the
    // object is passed in on each call.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SSlotRecord, Position), "Position",
                                                  kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SSlotRecord, Orientation), "Orientation", kOptional);
    });
    table.Serialize(serializer, this);
}

void CMultipleSlotBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMultipleSlotBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // When writing, the size passed in is what counts; when reading, the returned count comes from
    // the data and decides how many slots are made.
    const uint32_t count = serializer->BeginOfCollection("Slots", static_cast<uint32_t>(Slots.size()), kOptional);
    if (reading) {
        // The limit is checked before the vector is resized, so an excessive count throws with
        // Slots unchanged. Exactly kMaxSlots is still allowed.
        if (count > kMaxSlots) {
            Tw::ThrowFormattedError("%u slots in multiple-slot behavior props, at most %u are allowed", count,
                                    kMaxSlots);
        }
        // Replacing all slots with default records keeps old values from showing through where an
        // optional member is absent from the data.
        Slots.assign(count, SSlotRecord());
    }
    for (SSlotRecord& slot : Slots) {
        // Each slot sits in its own block with its own version, separate from that of the props.
        // Every begin needs its matching end, in both directions.
        const uint32_t slotVersion = serializer->BeginOfBlock("Slot", 1, 1, 0);
        slot.Serialize(serializer, slotVersion);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CHeroAbilityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CHeroAbilityProps, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CHeroAbilityProps, RechargeTimeSeconds),
                                "RechargeTimeSeconds", kOptional);
    });
    table.Serialize(serializer, this);
}

void CKnightGoodAbilityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CKnightGoodAbilityProps;
        // The base here is CHeroAbilityProps, whose own table leads on to CBehaviorProps, so the
        // recharge time is covered without being listed again.
        Tw::InitMemberDescBaseClass<P, CHeroAbilityProps>(b.Next(), nullptr, 0);
        // An ID member is described with the key of its ID table besides its offset and name. The
        // four IDs in this class use four different keys, so a new one needs the key that suits
        // its kind.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TaskList), kTaskListsIDManagerKey, "TaskList",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Animation), kEventAnimationsKey, "Animation",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Effect), kEffectTypesIDManagerKey, "Effect",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AnimationGood), kGoodsIDManagerKey, "AnimationGood",
                                   kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, AnimationGoodAmount), "AnimationGoodAmount", kOptional);
    });
    table.Serialize(serializer, this);
}

void CKnightMiscAbilityProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CKnightMiscAbilityProps;
        Tw::InitMemberDescBaseClass<P, CHeroAbilityProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TaskList), kTaskListsIDManagerKey, "TaskList",
                                   kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SearchRadius), "SearchRadius", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Ability), CStaticHeroAbilityID::kIDManagerKey,
                                   "Ability", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Amount), "Amount", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Effect), kEffectTypesIDManagerKey, "Effect",
                                   kOptional);
    });
    table.Serialize(serializer, this);
    // The tribute amounts belong to the data from version 2 on. XML is read for them whatever its
    // version, because an absent optional element can be passed over by name. Other version 1
    // input skips them and the members keep their values. When writing, the version alone decides.
    const bool xmlReader = serializer->IsReading() && dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
    if (version > 1 || xmlReader) {
        // The stored names differ from the member names and are part of the data format, so
        // renaming a member must leave these strings alone.
        serializer->SerializeUInt32(TributeGoodAmountMin, "VeslinTributeGoodAmountMin", kOptional);
        serializer->SerializeUInt32(TributeGoodAmountMax, "VeslinTributeGoodAmountMax", kOptional);
        serializer->SerializeUInt32(TributeGoldAmountMin, "VeslinTributeGoldAmountMin", kOptional);
        serializer->SerializeUInt32(TributeGoldAmountMax, "VeslinTributeGoldAmountMax", kOptional);
    }
    if (serializer->IsReading()) {
        // A minimum above its maximum is lowered to it: 50 and 20 become 20 and 20. This happens
        // only on reading, so writing does not alter the object.
        TributeGoodAmountMin = std::min(TributeGoodAmountMin, TributeGoodAmountMax);
        TributeGoldAmountMin = std::min(TributeGoldAmountMin, TributeGoldAmountMax);
    }
}

// SSlotRecord has no registration, as the multiple-slot props create their records by value.
TW_REGISTER_CLASS(EGL::CMultipleSlotBehaviorProps, CMultipleSlotBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CHeroAbilityProps, CHeroAbilityProps::kClassId);
TW_REGISTER_CLASS(EGL::CKnightGoodAbilityProps, CKnightGoodAbilityProps::kClassId);
TW_REGISTER_CLASS(EGL::CKnightMiscAbilityProps, CKnightMiscAbilityProps::kClassId);

}  // namespace EGL
