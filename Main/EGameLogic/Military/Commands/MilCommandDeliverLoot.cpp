/*
 * Supplies what the inherited thief walk needs to bring loot home: the building to enter, the work
 * done inside and the turn counter for it. The walk itself runs in the base class, which calls
 * GetWalkBuilding, Work and WorkTurn.
 */
#include "EGameLogic/Military/Commands/MilCommandDeliverLoot.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandDeliverLoot, EGL::CMilCommandDeliverLoot::kClassId);

namespace EGL {

using namespace MountSupport;

CMilCommandDeliverLoot::CMilCommandDeliverLoot(CBaseFightBehavior* owner) { SetOwner(owner); }

void CMilCommandDeliverLoot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDeliverLoot;
        // The table names CMilCommand as base, not the thief walk, so the walk's own fields are
        // listed here one by one.
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, SubState), "SubState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, EnterWayPointCount), "EnterWayPointCount", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentWayPointIdx), "CurrentWayPointIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, DeliverTurn), "DeliverTurn", 0);
    });
    table.Serialize(serializer, this);
    // The way points follow the table both in writing and in reading; this order is part of the
    // saved format.
    SerializeWayPoints(serializer);
}

// Looked up on each call, so a headquarters lost on the way is noticed. An entity that is removed
// or is no building counts as none.
CEntity* CMilCommandDeliverLoot::GetHeadquarters() const {
    const CEntity* thief = GetEntity();
    CEntityManager* entities = GetEntityManager();
    if (thief == nullptr || entities == nullptr) return nullptr;
    CEntity* headquarters = CBehavior::GetEntityIfValid(entities->GetHeadquartersID(thief->PlayerID));
    return headquarters != nullptr && !headquarters->IsRemoved() && headquarters->CastToBuilding() != nullptr
               ? headquarters
               : nullptr;
}

void CMilCommandDeliverLoot::Work(CThiefBehavior& thief) { thief.DeliverLoot(); }

}  // namespace EGL
