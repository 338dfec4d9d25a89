/*
 * Reads and writes the tunable values of movement behaviors through one Serialize method per
 * class. The three classes form a chain: each table starts with an entry for its direct base and
 * then adds its own members, so the default movement's props also carry the path and speed values.
 * Two values need work outside the tables: the rotation speed, held in radians but stored in
 * degrees, and the turn radius, which is capped after reading.
 */
#include "EGameLogic/Movement/MovementBehaviorProps.h"

#include <algorithm>

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMovementBehaviorBaseProps, EGL::CMovementBehaviorBaseProps::kClassId);
TW_REGISTER_CLASS(EGL::CMovementBehaviorProps, EGL::CMovementBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CBehaviorDefaultMovementProps, EGL::CBehaviorDefaultMovementProps::kClassId);

namespace EGL {

namespace {
constexpr uint32_t kMovePropsOptional = Tw::SerializationFlagOptional;
// This is 180 divided by pi as rounded to a float, so it differs from the exact ratio from the
// seventh decimal on.
constexpr double kMovePropsDegreesPerRadian = 57.29577791868205;
}

void CMovementBehaviorBaseProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all instances, so it may hold only offsets, nothing
    // taken from one object. The order of entries matters to forms read in order.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CMovementBehaviorBaseProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Speed), "Speed", kMovePropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, RotationSpeed), "RotationSpeed", kMovePropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, StraightenPath), "StraightenPath", kMovePropsOptional);
    });
    // The file gives the rotation speed in degrees: the formatted entry after
    // the member table is the one that counts when reading.  Written, both
    // entries carry degrees, so that a form read by name (where both reads
    // find the first entry) reads back what a form read in order does.
    const bool writing = !serializer->IsReading();
    const float radians = RotationSpeed;
    // The member itself is changed because the table reads it by offset: 1.5707964 radians goes
    // out as 90.
    if (writing) RotationSpeed = static_cast<float>(radians * kMovePropsDegreesPerRadian);
    table.Serialize(serializer, this);
    // Puts back the saved value rather than converting back, so writing leaves no rounding in the
    // object, and the formatted entry below starts from radians.
    if (writing) RotationSpeed = radians;
    serializer->SerializeFormatted(&RotationSpeed, GetPlainAngleSerializer(), "RotationSpeed", kMovePropsOptional);
}

void CMovementBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CMovementBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CMovementBehaviorBaseProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SpeedFactorRoad), "SpeedFactorRoad", kMovePropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MoveTaskList), kTaskListsIDManagerKey,
                                   "MoveTaskList", kMovePropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, TurnRadius), "TurnRadius", kMovePropsOptional);
    });
    table.Serialize(serializer, this);
    // Must follow the table, which fills the member. Smaller radii pass unchanged, and writing
    // does not cap.
    if (serializer->IsReading()) TurnRadius = std::min(TurnRadius, kMaxTurnRadius);
}

void CBehaviorDefaultMovementProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CBehaviorDefaultMovementProps;
        Tw::InitMemberDescBaseClass<P, CMovementBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, InfiniteRotationSpeed), "InfiniteRotationSpeed",
                               kMovePropsOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
