/*
 * Turns buff properties into a running record and maps that record to its saved form through one
 * shared member table. The duration is converted to turns once, at creation, so the record does
 * not need the properties afterwards.
 */
#include "EGameLogic/Players/PlayerBuffs.h"

#include "EGameLogic/Props/BuffProperties.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& BuffRecordTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuffRecord, BuffType), kBuffTypeIDManagerKey,
                                   "BuffType", Tw::SerializationFlagIDMustExist);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SBuffRecord, BuffCategory), kBuffCategoryIDManagerKey,
                                   "BuffCategory", Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SBuffRecord, TurnsLeft), "TurnsLeft", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SBuffRecord, CityReputationModifier),
                                "CityReputationModifier", 0);
    });
    return table;
}

}  // namespace

void SBuffRecord::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BuffRecordTable().Serialize(serializer, this);
}

SBuffRecord MakeBuffRecord(uint32_t buffType, const CBuffProperties& properties) {
    SBuffRecord record;
    record.BuffType = buffType;
    record.BuffCategory = properties.BuffCategory;
    // Ten turns make a second, so 2.55 s gives 25.5 and is stored as 25. The negated test below
    // sends zero, negative and NaN durations alike to 0. The cap is the largest float below 2^32,
    // because converting a larger one to uint32_t would be undefined.
    const float turns = properties.DurationInSeconds * 10.0f;
    // Truncated toward zero; a duration that is no number gives none, one
    // beyond what a turn count holds runs as long as it can.
    record.TurnsLeft = !(turns > 0.0f) ? 0u : turns >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(turns);
    record.CityReputationModifier = properties.CityReputationModifier;
    return record;
}

}  // namespace EGL
