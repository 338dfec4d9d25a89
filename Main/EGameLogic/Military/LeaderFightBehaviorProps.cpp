/*
 * Registers the leader's props class with the class factory under its class ID, maps its fields
 * for the serializer, and looks up a formation by its type.
 */
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CLeaderFightBehaviorProps, EGL::CLeaderFightBehaviorProps::kClassId);

namespace EGL {

void CLeaderFightBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by every later one, so the builder must not depend on one
    // object or on the version.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CLeaderFightBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CFightBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CMilitaryFormations>(b.Next(), TW_MEMBER_OFFSET(P, Formations), "Formations",
                                                            kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DefaultFormation), kFormationTypeIDManagerKey,
                                   "DefaultFormation", kOptional);
    });
    table.Serialize(serializer, this);
}

// The result points into this object's own list, so don't keep it past a change to Formations.
const CMilitaryFormation* CLeaderFightBehaviorProps::FindFormation(uint32_t formationType) const {
    if (formationType == 0) return nullptr;
    for (const CMilitaryFormation& formation : Formations.Formations) {
        if (formation.FormationType == formationType) return &formation;
    }
    return nullptr;
}

}  // namespace EGL
