/*
 * Describes the growth settings to the serializer, which fills them in for CGrowFoodBehavior to
 * read.
 */
#include "EGameLogic/Civil/GrowFoodBehaviorProps.h"

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CGrowFoodBehaviorProps, EGL::CGrowFoodBehaviorProps::kClassId);

namespace EGL {

// Only GoodType and GrowthRate lack the optional flag. A GoodType of 0 is not refused here;
// CGrowFoodBehavior deletes the entity that receives such props.
void CGrowFoodBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CGrowFoodBehaviorProps;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // IDs are described together with the key of their ID manager, here the goods and below
        // the models, unlike the plain numbers.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, GoodType), kGoodsIDManagerKey, "GoodType", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, GrowthRate), "GrowthRate", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, GrowthStopped), "GrowthStopped", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, CheckForFertileSoil), "CheckForFertileSoil", optional);
        // Any unsigned value passes here; LeaveSoil limits it to INT32_MAX when it searches.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, SearchIterationsForFertileSoil),
                                 "SearchIterationsForFertileSoil", optional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FertileModel), kModelsIDManagerKey, "FertileModel",
                                   optional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SemiFertileModel), kModelsIDManagerKey,
                                   "SemiFertileModel", optional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
