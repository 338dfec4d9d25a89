/*
 * Gives the facial-animation props their file form through one shared member table, base members
 * first, and registers both classes with the class factory. The slave class inherits Serialize
 * unchanged, so its blocks carry the same members.
 */
#include "EDisplay/Props/FaceFXBehaviorProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

Tw::CMemberTable& FaceFXPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFaceFXBehaviorProps;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Actor), kFacialActorsIDManagerKey, "Actor", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DefaultAnimGroup), "DefaultAnimGroup", optional);
    });
    return table;
}

}  // namespace

void CFaceFXBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    FaceFXPropsTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(ED::CFaceFXBehaviorProps, CFaceFXBehaviorProps::kClassId);
// Registered separately because its class ID differs, even though its data and its Serialize are
// those of the base.
TW_REGISTER_CLASS(ED::CFaceFXSlaveAnimBehaviorProps, CFaceFXSlaveAnimBehaviorProps::kClassId);

}  // namespace ED
