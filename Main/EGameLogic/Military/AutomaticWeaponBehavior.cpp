/*
 * Ties a weapon standing in a building's slot to that building by means of entity events. On
 * attachment a behavior registers its handlers on the entity; the installed weapon runs the base
 * registration first, so it reacts to a release just as a slot construction does, and then adds
 * its own handlers. The height is kept in the entity's HeightOffset and not in the behavior, so
 * the height query, the height setter and the release all work on the same value. The query and
 * setter handlers cast the event to the value class they expect and leave an event of another
 * class untouched.
 */
#include "EGameLogic/Military/AutomaticWeaponBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CAutomaticWeaponBehaviorProps, CAutomaticWeaponBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAutomaticWeaponBuildingSiteBehavior, CAutomaticWeaponBuildingSiteBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CAutomaticWeaponBehavior, CAutomaticWeaponBehavior::kClassId);

void CAutomaticWeaponBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // A function static: built on the first call and shared by all later ones.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAutomaticWeaponBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, IsInvulnerable), "IsInvulnerable",
                               Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// --- slot construction ---------------------------------------------------------------------------

void CAutomaticWeaponBuildingSiteBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    // An unknown ID is still stored, but no handler is registered for it.
    if (CEntity* entity = GetEntityIfValid(entityId)) {
        entity->AddEventHandler(kEventReleasedByBuilding,
                                NewHandler<Tw::CEvent>(this, &CAutomaticWeaponBuildingSiteBehavior::HandleEventReleased));
    }
}

void CAutomaticWeaponBuildingSiteBehavior::HandleEventReleased(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // An entity already marked as removed is not deleted a second time.
    if (entity == nullptr || entity->IsRemoved()) return;
    entity->HeightOffset = 0.0f;
    // The deletion is queued: the entity stays readable until the turn ends.
    entity->Delete(false);
}

// --- installed weapon -------------------------------------------------------------------------------

void CAutomaticWeaponBehavior::AttachToEntity(uint32_t entityId) {
    // Stores the entity ID and registers the release handler; without this call the weapon would
    // ignore being let go by its building.
    CAutomaticWeaponBuildingSiteBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using A = CAutomaticWeaponBehavior;
    entity->AddEventHandler(kQuerySlotBuilding, NewHandler<Tw::CEvent>(this, &A::HandleQuerySlotBuilding));
    entity->AddEventHandler(kQueryHeightOffset, NewHandler<Tw::CEvent>(this, &A::HandleQueryHeightOffset));
    entity->AddEventHandler(kEventSetHeightOffset, NewHandler<Tw::CEvent>(this, &A::HandleEventSetHeightOffset));
    entity->AddEventHandler(kEventWorkerLeft, NewHandler<Tw::CEvent>(this, &A::HandleEventWorkerLeft));
}

void CAutomaticWeaponBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const CAutomaticWeaponBehaviorProps* weapon = GetWeaponProps();
    CEntity* entity = GetEntity();
    // The flag is only ever set here: properties without IsInvulnerable leave it as the entity had
    // it.
    if (weapon != nullptr && entity != nullptr && weapon->IsInvulnerable) entity->EntityFlags |= CEntity::kFlagInvulnerable;
}

const CAutomaticWeaponBehaviorProps* CAutomaticWeaponBehavior::GetWeaponProps() const {
    return dynamic_cast<const CAutomaticWeaponBehaviorProps*>(m_Props);
}

CEntity* CAutomaticWeaponBehavior::GetSlotBuilding() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    // The link as a finished weapon wins over the link as a construction, and 0 means no link.
    // With no weapon link and a construction link to entity 57, the answer is entity 57, provided
    // it is still valid.
    uint32_t building = entity->GetAttachedEntityOfType(ATTACHMENT_SLOT_WEAPON);
    if (building == 0) building = entity->GetAttachedEntityOfType(ATTACHMENT_SLOT_CONSTRUCTION);
    return building != 0 ? GetEntityIfValid(building) : nullptr;
}

void CAutomaticWeaponBehavior::HandleQuerySlotBuilding(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueInt*>(&event);
    if (query == nullptr) return;
    const CEntity* building = GetSlotBuilding();
    // A linked building that is no longer valid answers 0, the same as no building.
    query->Result = building != nullptr ? static_cast<int32_t>(building->GetID()) : 0;
}

void CAutomaticWeaponBehavior::HandleQueryHeightOffset(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueFloat*>(&event);
    if (query == nullptr) return;
    const CEntity* entity = GetEntity();
    query->Result = entity != nullptr ? entity->HeightOffset : 0.0f;
}

void CAutomaticWeaponBehavior::HandleEventSetHeightOffset(Tw::CEvent& event) {
    auto* value = dynamic_cast<CEventValueFloat*>(&event);
    CEntity* entity = GetEntity();
    if (value != nullptr && entity != nullptr) entity->HeightOffset = value->Value;
}

void CAutomaticWeaponBehavior::HandleEventWorkerLeft(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // Unlike a release, this leaves the height offset as it is.
    if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
}

}  // namespace EGL
