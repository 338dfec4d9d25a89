/*
 * Keeps a foundation and its single top entity linked in both directions and lets neither outlive
 * the other unnoticed. AttachToEntity routes the building's events to the handlers, which create
 * or remove the top entity. Its ID is not stored in the behavior but read back from the
 * foundation's attachment list, so that link is the only record that a top entity exists. Removal
 * therefore dissolves the links first and deletes the entity last.
 */
#include "EGameLogic/Attachments/FoundationBehavior.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CFoundationBehaviorProps, EGL::CFoundationBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CFoundationBehavior, EGL::CFoundationBehavior::kClassId);

namespace EGL {

void CFoundationBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built once, on the first call, and shared by all instances, so the builder must
    // not depend on the object being serialized.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFoundationBehaviorProps;
        const uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TopEntityType), kEntityTypesIDManagerKey,
                                   "TopEntityType", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, XOffset), "XOffset", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, YOffset), "YOffset", o);
    });
    table.Serialize(serializer, this);
}

void CFoundationBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Only the base part is stored. The link to the top entity belongs to the entity's
        // attachment lists, so the behavior has no state of its own to write.
        Tw::InitMemberDescBaseClass<CFoundationBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CFoundationBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CFoundationBehavior;
    // Several events share a handler. Repeated requests to create are harmless because
    // CreateTopEntity returns when a top entity is already attached.
    const std::pair<uint32_t, void (C::*)(Tw::CEvent&)> events[] = {
        {kEventTopEntityGone, &C::HandleTopEntityGone},
        {kEventTopEntityGoneToo, &C::HandleTopEntityGone},
        {EVENT_BUILDING_CONSTRUCTION_COMPLETE, &C::HandleCreateTop},
        {kEventCreateTop, &C::HandleCreateTop},
        {kEventCreateTopAgain, &C::HandleCreateTop},
        {kEventRemoveTop, &C::HandleRemoveTop},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
}

const CFoundationBehaviorProps* CFoundationBehavior::GetFoundationProps() const {
    // Null when the properties are of another class, which CreateTopEntity treats like having no
    // top entity configured.
    return dynamic_cast<const CFoundationBehaviorProps*>(GetProps());
}

// A nonzero result says that a link exists, not that the entity behind it can still be found, so
// RemoveTopEntity looks the ID up as well.
uint32_t CFoundationBehavior::GetTopEntity() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_FOUNDATION_TOP_ENTITY) : 0;
}

void CFoundationBehavior::CreateTopEntity() {
    CEntity* foundation = GetEntity();
    const CFoundationBehaviorProps* props = GetFoundationProps();
    // One top entity: completion and the later building events each ask
    // for it.
    if (foundation == nullptr || props == nullptr || props->TopEntityType == 0 || GetTopEntity() != 0) return;
    CEntityCreator creator;
    creator.EntityType = props->TopEntityType;
    creator.PlayerID = foundation->PlayerID;
    // The offset is added along the world axes and is not turned by the orientation: a foundation
    // at (100, 200) with offsets 5 and -3 puts its top entity at (105, 197).
    creator.Position = C2DVector(foundation->Position.X + props->XOffset, foundation->Position.Y + props->YOffset);
    creator.Orientation = foundation->Orientation;
    CEntity* top = BuildingSupport::LookupEntity(BuildingSupport::CreateEntity(creator));
    if (top == nullptr) return;
    // The third argument is the event the attached-to entity hears when the caller goes, so two
    // links are needed: this one warns the foundation, the next one warns the top entity.
    top->AttachEntity(ATTACHMENT_TOP_ENTITY_FOUNDATION, foundation->GetID(), kEventTopEntityGone, 0);
    foundation->AttachEntity(ATTACHMENT_FOUNDATION_TOP_ENTITY, top->GetID(), kEventFoundationGone, 0);
}

void CFoundationBehavior::RemoveTopEntity() {
    CEntity* foundation = GetEntity();
    const uint32_t id = GetTopEntity();
    CEntity* top = BuildingSupport::LookupEntity(id);
    if (foundation == nullptr || id == 0) return;
    // Both links are dissolved without notification before the top entity is deleted. Were they
    // still in place, the deletion would raise kEventTopEntityGone and HandleTopEntityGone would
    // take the foundation's whole health, although only the top was to be removed.
    foundation->DetachEntity(ATTACHMENT_FOUNDATION_TOP_ENTITY, id, false);
    if (top == nullptr) return;
    top->DetachEntity(ATTACHMENT_TOP_ENTITY_FOUNDATION, foundation->GetID(), false);
    top->Delete(false);
}

void CFoundationBehavior::OnEntityRemoved(bool /*keepEffect*/) { RemoveTopEntity(); }

void CFoundationBehavior::HandleTopEntityGone(Tw::CEvent& /*event*/) {
    CEntity* foundation = GetEntity();
    if (foundation == nullptr) return;
    // With the link gone, a later RemoveTopEntity reads ID 0 and returns, so the departing top
    // entity is not deleted a second time when the foundation falls.
    if (const uint32_t top = GetTopEntity()) foundation->DetachEntity(ATTACHMENT_FOUNDATION_TOP_ENTITY, top, false);
    foundation->Hurt(foundation->Health);
}

void CFoundationBehavior::HandleCreateTop(Tw::CEvent& /*event*/) { CreateTopEntity(); }

void CFoundationBehavior::HandleRemoveTop(Tw::CEvent& /*event*/) { RemoveTopEntity(); }

}  // namespace EGL
