/*
 * Describes an icon's fields to the serializer in one table of names and member offsets, and
 * registers the class so that a loader can create icons from the class name written in a type
 * file. Serialize passes the object to that table, which handles its members in place.
 */
#include "GGlue/OnScreenIcons/OnScreenIconProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace GGUI {
namespace {

Tw::CMemberTable& IconMemberTable() {
    // Built on the first call and shared by all icons afterwards.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // An element left out of the file leaves the member's default, so an icon without U2 and
        // V2 keeps 1.0 for both.
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_IconName), "IconName", kOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_TextureName), "TextureName",
                                    kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_U), "U", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_V), "V", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_U2), "U2", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_V2), "V2", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_Size), "Size", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_Row), "Row", kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(COnScreenIconProps, m_Col), "Col", kOptional);
    });
    return table;
}

}  // namespace

void COnScreenIconProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    IconMemberTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(COnScreenIconProps, COnScreenIconProps::kClassId);

}  // namespace GGUI
