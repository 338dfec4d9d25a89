/*
 * Moves animals along paths with the default movement, fixing its path options at setup and
 * scaling its speed by a stored factor.
 */
#include "EGameLogic/Animals/AnimalMovementBehavior.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CAnimalMovementBehavior, EGL::CAnimalMovementBehavior::kClassId);

namespace EGL {

void CAnimalMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using A = CAnimalMovementBehavior;
        Tw::InitMemberDescBaseClass<A, CBehaviorDefaultMovement>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(A, FlockingSpeedModifier), "FlockingSpeedModifier",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CAnimalMovementBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehaviorDefaultMovement::InitFromProperties(props);
    // The default setup can leave the entity invalid, and then nothing more is set.
    if (IsEntityInvalid()) return;
    // Set after the default setup, so these values replace whatever it chose.
    SmoothPath = true;
    SetStraighten(true);
    SplinePathEnds = true;
}

float CAnimalMovementBehavior::GetSpeedModifier() {
    // The factors multiply: a default modifier of 1.5 with a flocking factor of 0.8 gives 1.2.
    return CBehaviorDefaultMovement::GetSpeedModifier() * FlockingSpeedModifier;
}

}  // namespace EGL
