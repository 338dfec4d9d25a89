/*
 * Registers the actor behavior under its class identifier and serializes it through a table, built
 * on first use, whose one entry is the civil-unit base.
 */
#include "EGameLogic/Settlers/ActorBehavior.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CActorBehavior, EGL::CActorBehavior::kClassId);

namespace EGL {

void CActorBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CActorBehavior, CCivilUnitBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
