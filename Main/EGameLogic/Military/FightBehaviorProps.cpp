/*
 * Registers the props class under its ID and streams its members through one member table, those
 * of the base class first, with a check on the float that was read.
 */
#include "EGameLogic/Military/FightBehaviorProps.h"

#include <cmath>

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CFightBehaviorProps, EGL::CFightBehaviorProps::kClassId);

namespace EGL {

void CFightBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all props objects afterwards; it holds
    // member offsets, not values, so one copy serves them all.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFightBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CStationaryFightBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, WalkTaskList), kTaskListsIDManagerKey,
                                   "WalkTaskList", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MoveTaskList), kTaskListsIDManagerKey,
                                   "MoveTaskList", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AttackRunTaskList), kTaskListsIDManagerKey,
                                   "AttackRunTaskList", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, AttackMoveRange), "AttackMoveRange", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CartEntityType), kEntityTypesIDManagerKey,
                                   "CartEntityType", kOptional);
    });
    table.Serialize(serializer, this);
    // Runs after the table has filled the member, and only on reading. NaN and both infinities
    // fail isfinite, so the load ends in an exception; a NaN range would make each later distance
    // comparison false.
    if (serializer->IsReading() && !std::isfinite(AttackMoveRange)) {
        Tw::ThrowFormattedError("A fight behavior's AttackMoveRange is no number");
    }
}

}  // namespace EGL
