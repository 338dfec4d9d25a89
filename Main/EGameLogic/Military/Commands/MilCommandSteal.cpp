/*
 * Gives a thief's walk its stealing part: which building may still be entered, what is done inside
 * and how the command is saved. The base walk asks GetValidTarget again on each step of the
 * approach, so a target lost on the way ends the command. Once the thief is inside the base no
 * longer asks, and Work passes on the stored id alone.
 */
#include "EGameLogic/Military/Commands/MilCommandSteal.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandSteal, EGL::CMilCommandSteal::kClassId);

namespace EGL {

using namespace MountSupport;

CMilCommandSteal::CMilCommandSteal(CBaseFightBehavior* owner, uint32_t buildingId)
    : TargetID(static_cast<int32_t>(buildingId)) {
    SetOwner(owner);
}

void CMilCommandSteal::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSteal;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SubState), "SubState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, EnterWayPointCount), "EnterWayPointCount", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentWayPointIdx), "CurrentWayPointIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, StealTurn), "StealTurn", 0);
    });
    table.Serialize(serializer, this);
    // Must come after the table: on reading, the index check in SerializeWayPoints uses the
    // EnterWayPointCount and CurrentWayPointIdx that the table has just loaded.
    SerializeWayPoints(serializer);
}

CEntity* CMilCommandSteal::GetValidTarget() const {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    const CEntity* thief = GetEntity();
    if (target == nullptr || thief == nullptr || target->IsRemoved() || target->CastToBuilding() == nullptr) {
        return nullptr;
    }
    // A building that now belongs to the thief's player gives null like a destroyed one, so
    // callers need a single test.
    return target->Health > 0 && target->PlayerID != thief->PlayerID ? target : nullptr;
}

void CMilCommandSteal::Work(CThiefBehavior& thief) { thief.StealFromBuilding(static_cast<uint32_t>(TargetID)); }

}  // namespace EGL
