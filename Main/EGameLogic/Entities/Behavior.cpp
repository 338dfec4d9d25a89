/*
 * Saves a behavior's slot and entity identifier through one shared member table, and turns the
 * stored identifier back into an entity on each call. No entity pointer is kept between calls, so
 * callers have to check the result for null each time.
 */
#include "EGameLogic/Entities/Behavior.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

Tw::CMemberTable& BehaviorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBehavior, SlotIndex), "SlotIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CBehavior, EntityID), "EntityID", 0);
    });
    return table;
}

}  // namespace

void CBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BehaviorMemberTable().Serialize(serializer, this);
}

CEntity* CBehavior::GetEntity() const {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? manager->LookupEntityByID(static_cast<uint32_t>(EntityID)) : nullptr;
}

CEntity* CBehavior::GetEntityIfValid(uint32_t entityId) {
    return IsValidEntityId(entityId) ? GetEntityManager()->LookupEntityByID(entityId) : nullptr;
}

bool CBehavior::IsEntityInvalid() const {
    if (EntityID == 0) return false;
    CEntity* entity = GetEntityIfValid(static_cast<uint32_t>(EntityID));
    // A lookup can still find an entity that has already left the world, so a non-null result
    // alone does not make it valid.
    return entity == nullptr || entity->IsRemoved();
}

}  // namespace EGL
