/*
 * Registers the fight props with the class factory and lists their fields in one member table,
 * used for both reading and writing. The construction delay alone is changed after a read, so code
 * that uses the props works in turns.
 */
#include "EGameLogic/Military/BaseFightBehaviorProps.h"

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBaseFightBehaviorProps, EGL::CBaseFightBehaviorProps::kClassId);

namespace EGL {

void CBaseFightBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all objects: it holds member offsets, not
    // addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBaseFightBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionType), kGoodsIDManagerKey,
                                   "AmmunitionType", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AmmunitionLimit), "AmmunitionLimit", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ConstructionDelay), "ConstructionDelay", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ConstructionSiteType), kEntityTypesIDManagerKey,
                                   "ConstructionSiteType", kOptional);
    });
    table.Serialize(serializer, this);
    // The file gives milliseconds; whole turns, rounded up, are kept.  A
    // value so large that the rounding would overflow keeps its turns.
    if (serializer->IsReading()) {
        // Adding 99 before the division rounds up: 250 gives 349 / 100 = 3 turns, 200 gives 2, and
        // 0 stays 0.
        ConstructionDelay = ConstructionDelay > INT32_MAX - 99 ? ConstructionDelay / 100 + 1
                                                               : (ConstructionDelay + 99) / 100;
    }
}

}  // namespace EGL
