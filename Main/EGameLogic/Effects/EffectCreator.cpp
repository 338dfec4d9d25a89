/*
 * Describes the stored fields of the effect creators to the serializer. Each class has one member
 * table, built on first use and shared by all its objects, and its Serialize only passes the
 * object to that table. The flying creator's table begins with the base creator as a block and
 * adds the flight.
 */
#include "EGameLogic/Effects/EffectCreator.h"

#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

// Orientation and the impact sound fields are left out, so a creator read into a fresh object
// keeps -1 and no impact sound. CEffect::InitFromCreator then copies those defaults into the
// effect.
Tw::CMemberTable& EffectCreatorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectCreator, Type), kEffectTypesIDManagerKey, "Type",
                                   o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffectCreator, Flags), "Flags", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEffectCreator, PlayerID), "PlayerID", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEffectCreator, Position), "Position", o);
    });
    return table;
}

Tw::CMemberTable& FlyingEffectCreatorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        // Takes in the base creator's fields as one block, so they are not listed again here.
        Tw::InitMemberDescBaseClass<CFlyingEffectCreator, CEffectCreator>(b.Next(), nullptr, o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectCreator, StartHeight), "StartHeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectCreator, StartHeightOffset),
                                "StartHeightOffset", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectCreator, EndHeightOffset), "EndHeightOffset",
                                o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectCreator, StartPos),
                                                  "StartPos", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectCreator, TargetPos),
                                                  "TargetPos", o);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CEffectCreator, CEffectCreator::kClassId);
TW_REGISTER_CLASS(EGL::CFlyingEffectCreator, CFlyingEffectCreator::kClassId);

void CEffectCreator::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EffectCreatorMemberTable().Serialize(serializer, this);
}

// The version is ignored, and the class inherits the base creator's version number of 1.
void CFlyingEffectCreator::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    FlyingEffectCreatorMemberTable().Serialize(serializer, this);
}

}  // namespace EGL
