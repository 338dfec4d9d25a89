/*
 * Serializes the season limits of an entity after the entity props it builds on.
 */
#include "EDisplay/Props/SeasonEntityProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {

CSeasonEntityProps::CSeasonEntityProps() = default;
CSeasonEntityProps::~CSeasonEntityProps() = default;

void CSeasonEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The base members go through a direct call that passes the version on, not through a
    // base-class entry, so the table below lists just the four members of this class.
    CEntityProps::Serialize(serializer, version);
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    // The table is built on the first call and reused by later ones. The lambda can use kOptional
    // without capturing it because it is a constant.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonEntityProps, FromMonth), "FromMonth", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonEntityProps, ToMonth), "ToMonth", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonEntityProps, FadeTimeSec), "FadeTimeSec", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CSeasonEntityProps, MonsoonDependent), "MonsoonDependent",
                               kOptional);
    });
    table.Serialize(serializer, this);
}

TW_REGISTER_CLASS(ED::CSeasonEntityProps, CSeasonEntityProps::kClassId);

}  // namespace ED
