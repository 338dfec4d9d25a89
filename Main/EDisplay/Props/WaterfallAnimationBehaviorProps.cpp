/*
 * Serializes the three layer speeds of the waterfall animation together with the inherited
 * behavior props, through one member table built on first use, and registers the class under its
 * id.
 */
#include "EDisplay/Props/WaterfallAnimationBehaviorProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

Tw::CMemberTable& WaterfallAnimationPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWaterfallAnimationBehaviorProps;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        // Brings in the members of CBehaviorProps; without this entry only the three speeds would
        // be handled. It carries no optional flag, while each speed does.
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Layer01Speed), "Layer01Speed", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Layer02Speed), "Layer02Speed", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, Layer03Speed), "Layer03Speed", optional);
    });
    return table;
}

}  // namespace

void CWaterfallAnimationBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    WaterfallAnimationPropsTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(ED::CWaterfallAnimationBehaviorProps, CWaterfallAnimationBehaviorProps::kClassId);

}  // namespace ED
