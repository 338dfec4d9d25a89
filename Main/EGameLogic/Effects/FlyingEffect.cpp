/*
 * Moves an effect over the ground plane one step a turn and prepares the height curve the display
 * draws for it. InitFromCreator fills the flight record and ends with InitFlight, which reads the
 * positions and the speed set before it. ExecuteTurn then steps the position until a step covers
 * the rest of the way and OnTargetReached takes the effect out of the logic. The target is kept
 * twice: the turns steer by TargetPosition, while CopyArgs hands out the record's Target, so both
 * must agree after creation and after loading.
 */
#include "EGameLogic/Effects/FlyingEffect.h"

#include <cmath>

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

// One logic turn lasts 0.1 seconds.
constexpr float kFlyingSecondsPerTurn = 0.1f;

// Ground height under a position; 0 when no landscape service is installed, so the curve then
// rests on the offsets alone.
float FlyingGroundHeight(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(position)) : 0.0f;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CFlyingEffectProps, CFlyingEffectProps::kClassId);
TW_REGISTER_CLASS(EGL::CFlyingEffect, CFlyingEffect::kClassId);

void CFlyingEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CFlyingEffectProps, CEffectProps>(b.Next(), nullptr, o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectProps, Speed), "Speed", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectProps, GravityFactor), "GravityFactor", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectProps, HeightOffsetStart), "HeightOffsetStart",
                                o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectProps, HeightOffsetTarget),
                                "HeightOffsetTarget", o);
    });
    table.Serialize(serializer, this);
}

// Start, target, speed, start turn and curve describe the whole flight, so the current and
// previous positions are not handed over.
void CFlyingEffectFlight::CopyArgs(SSlotArgsFlyingEffect& args) const {
    args.StartTurn = StartTurn;
    args.StartX = StartPosition.X;
    args.StartY = StartPosition.Y;
    args.TargetX = Target.X;
    args.TargetY = Target.Y;
    args.A = Active1;
    args.B = Active2;
    args.C = Active3;
    args.Speed = Speed;
    args.Orientation = Orientation;
}

void CFlyingEffectFlight::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table holds member offsets, not values, so one table built on the first call serves all
    // records.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, StartTurn), "StartTurn", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Active1), "Active1", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Active2), "Active2", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Active3), "Active3", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, StartPosition),
                                                  "StartPosition", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Position),
                                                  "Position", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Orientation), "Orientation", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectFlight, Speed), "Speed", o);
    });
    table.Serialize(serializer, this);
}

void CFlyingEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CFlyingEffect, CEffect>(b.Next(), nullptr, o);
        Tw::InitMemberDescMemberObject<CFlyingEffectFlight>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffect, FlyingEffectSlot),
                                                            "FlyingEffectSlot", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffect, TargetPosition),
                                                  "TargetPosition", o);
    });
    table.Serialize(serializer, this);
    // The check runs only on reading. A position that is no number would spread through the
    // arithmetic of ExecuteTurn, where the comparison with the remaining distance stays false, and
    // the effect would never arrive.
    if (!serializer->IsReading()) return;
    const CFlyingEffectFlight& f = FlyingEffectSlot;
    for (const float value : {f.Active1, f.Active2, f.Active3, f.Speed, f.Orientation, TargetPosition.X,
                              TargetPosition.Y, f.StartPosition.X, f.StartPosition.Y, f.Position.X, f.Position.Y}) {
        if (!std::isfinite(value)) Tw::ThrowFormattedError("A saved flight holds a value that is no finite number");
    }
}

// Null when the type is missing or of another class; the callers then use speed 1 at creation, and
// no gravity and no height offsets in the curve.
const CFlyingEffectProps* CFlyingEffect::GetFlyingProps() const {
    return dynamic_cast<const CFlyingEffectProps*>(GetTypeProps());
}

void CFlyingEffect::InitFromCreator(const CEffectCreator& creator) {
    const auto* flying = dynamic_cast<const CFlyingEffectCreator*>(&creator);
    if (flying == nullptr) return;
    // The base part comes first, because the StartTurn copied into the record below is the base's
    // member.
    CEffect::InitFromCreator(creator);
    const CFlyingEffectProps* props = GetFlyingProps();
    FlyingEffectSlot.Speed = props != nullptr ? props->Speed : 1.0f;
    FlyingEffectSlot.StartTurn = StartTurn;
    FlyingEffectSlot.Position = flying->StartPos;
    FlyingEffectSlot.PreviousPosition = flying->StartPos;
    FlyingEffectSlot.StartPosition = flying->StartPos;
    FlyingEffectSlot.Target = flying->TargetPos;
    SetPosition(flying->StartPos);
    TargetPosition = flying->TargetPos;
    const C2DVector d = flying->TargetPos - flying->StartPos;
    // atan2 answers -pi to pi; negative angles are moved up by a full turn. A direction of (0,
    // -100) gives -1.5708 and is kept as 4.7124. Equal start and target give 0.
    float angle = d.X != 0.0f || d.Y != 0.0f ? std::atan2(d.Y, d.X) : 0.0f;
    if (angle < 0.0f) angle += 6.2831855f;
    Orientation = angle;
    FlyingEffectSlot.Orientation = angle;
    InitFlight(*flying);
}

void CFlyingEffect::InitAfterLoad() {
    CEffect::InitAfterLoad();
    const CFlyingEffectProps* props = GetFlyingProps();
    // The type's current speed wins over the saved one, which stays only when the type has no
    // flying props. The saved curve is not computed again.
    if (props != nullptr) FlyingEffectSlot.Speed = props->Speed;
    // The record's target is not saved: without it the display would draw
    // the arc towards the map's origin.
    FlyingEffectSlot.Target = TargetPosition;
    // The previous position is not saved either; setting it to the current one makes the effect
    // count as standing still until its next turn.
    FlyingEffectSlot.PreviousPosition = FlyingEffectSlot.Position;
}

// B is chosen so that the curve ends at h1 after T seconds. With h0 = 100, h1 = 300, distance
// 1000, speed 500 and gravity 50, T is 2 and B is 200 / 2 + 2 x 50 = 200; at s = 2 the height is
// 100 + 400 - 200 = 300.
void CFlyingEffect::InitFlight(const CFlyingEffectCreator& creator) {
    const CFlyingEffectProps* props = GetFlyingProps();
    const float gravity = props != nullptr ? props->GravityFactor : 0.0f;
    const float h0 = FlyingGroundHeight(Position) + (props != nullptr ? props->HeightOffsetStart : 0.0f) +
                     creator.StartHeightOffset;
    const float h1 = FlyingGroundHeight(TargetPosition) + (props != nullptr ? props->HeightOffsetTarget : 0.0f) +
                     creator.EndHeightOffset;
    const float distance = (TargetPosition - Position).GetLength();
    const float speed = FlyingEffectSlot.Speed;
    // A flight of no length (or no speed) takes no time and has no slope:
    // no division by zero, no infinite number in the record or the save.
    const float t = speed > 0.0f ? distance / speed : 0.0f;
    FlyingEffectSlot.Active1 = gravity;
    FlyingEffectSlot.Active2 = t > 0.0f ? (h1 - h0) / t + t * gravity : 0.0f;
    FlyingEffectSlot.Active3 = h0;
}

void CFlyingEffect::ExecuteTurn() {
    // An effect that has arrived may still be held for a while; without this test it would arrive
    // a second time.
    if (IsRemovedFromLogic()) return;
    CFlyingEffectFlight& flight = FlyingEffectSlot;
    flight.PreviousPosition = flight.Position;
    const C2DVector toTarget = TargetPosition - flight.Position;
    const float remaining = toTarget.GetLength();
    // Speed 500 gives a step of 50: from 120 units away the effect moves to 70, then to 20, and
    // the third turn puts it on the target.
    const float step = flight.Speed * kFlyingSecondsPerTurn;
    // A type without a speed (none, negative, no number) arrives at once.
    if (!(step > 0.0f) || step >= remaining) {
        flight.Position = TargetPosition;
        SetPosition(TargetPosition);
        OnTargetReached();
        return;
    }
    // The remaining distance is greater than a positive step here, so the division is never by
    // zero and the move cannot overshoot.
    flight.Position = flight.Position + toTarget * (step / remaining);
    SetPosition(flight.Position);
}

// Overrides that act on arrival need to end here as well, or the effect stays in the logic and
// arrives again each turn.
void CFlyingEffect::OnTargetReached() { RemoveFromLogic(false); }

}  // namespace EGL
