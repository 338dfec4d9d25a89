/*
 * Serializes three unrelated kinds of behaviour props, each through a member table of its own.
 * Every table starts with the CBehaviorProps block and is built when its class is first
 * serialized, after which all instances share it. The classes have no state in common, so one can
 * change without touching the others.
 */
#include "EDisplay/Props/SmallBehaviorProps.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kSmallBehaviorOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& BannerPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CLimitedAttachmentBannerBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // This ID belongs to the banner groups' manager, not to the models' one used for the
        // camouflage below, so Banner cannot stand in for a model ID.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Banner), kBuildingBannerGroupsIDManagerKey, "Banner",
                                   kSmallBehaviorOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Node), "Node", kSmallBehaviorOptional);
    });
    return table;
}

Tw::CMemberTable& CamouflagePropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCamouflageBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CamouflageModelID), kModelsIDManagerKey,
                                   "CamouflageModelID", kSmallBehaviorOptional);
        // The alpha passes through as a plain unsigned number; no range is checked or clamped
        // here.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, CamouflageAlpha), "CamouflageAlpha",
                                 kSmallBehaviorOptional);
    });
    return table;
}

Tw::CMemberTable& CarryPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCarryBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // Both values are numbers rather than flags, as the header gives them different
        // thresholds. With the defaults 0 and 2, goods do not hang on an only slave but do hang on
        // the second of two.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, WithOneSlaveUse), "WithOneSlaveUse",
                                 kSmallBehaviorOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, WithTwoSlavesUse), "WithTwoSlavesUse",
                                 kSmallBehaviorOptional);
    });
    return table;
}

}  // namespace

// The version is ignored in all three Serialize methods, so the tables alone decide which members
// are handled.
void CLimitedAttachmentBannerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BannerPropsTable().Serialize(serializer, this);
}

void CCamouflageBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CamouflagePropsTable().Serialize(serializer, this);
}

void CCarryBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CarryPropsTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(ED::CLimitedAttachmentBannerBehaviorProps, CLimitedAttachmentBannerBehaviorProps::kClassId);
TW_REGISTER_CLASS(ED::CCamouflageBehaviorProps, CCamouflageBehaviorProps::kClassId);
TW_REGISTER_CLASS(ED::CCarryBehaviorProps, CCarryBehaviorProps::kClassId);

}  // namespace ED
