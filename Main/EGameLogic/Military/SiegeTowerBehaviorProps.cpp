/*
 * Reads and writes the siege tower's props through one member table and refuses numbers that are
 * not finite. The table is a static local, so the first call builds it and later calls share it.
 * The base class's members come first in it, so they travel in the same call as the tower's own.
 * The check runs after the table, when the members already hold what was read.
 */
#include "EGameLogic/Military/SiegeTowerBehaviorProps.h"

#include <cmath>

#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSiegeTowerBehaviorProps, EGL::CSiegeTowerBehaviorProps::kClassId);

namespace EGL {

void CSiegeTowerBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSiegeTowerBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CFightBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, OpenDoorAnimID), CLogicProperties::kAnimationsKey,
                                   "OpenDoorAnimID", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CloseDoorAnimID), CLogicProperties::kAnimationsKey,
                                   "CloseDoorAnimID", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, PlatformHeight), "PlatformHeight", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, PlatformFormation), kFormationTypeIDManagerKey,
                                   "PlatformFormation", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, OpenDoorHeight), "OpenDoorHeight", kOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, ApproachPosition), "ApproachPosition",
                                                  kOptional);
    });
    table.Serialize(serializer, this);
    // Only reading is checked; writing passes the values on as they stand. Infinity is refused as
    // well as NaN, in both heights and both coordinates, while zero and negative values pass.
    if (serializer->IsReading() &&
        (!std::isfinite(PlatformHeight) || !std::isfinite(OpenDoorHeight) || !std::isfinite(ApproachPosition.X) ||
         !std::isfinite(ApproachPosition.Y))) {
        Tw::ThrowFormattedError("A siege tower's platform, door height or approach position is no number");
    }
}

}  // namespace EGL
