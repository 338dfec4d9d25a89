/*
 * Answers two events on a building: whether it can be replaced, and the order to replace it. The
 * order runs Replace, which checks the price, places the new building on the same spot, links it
 * to the old one and then takes the payment. The placement can change the world, so the entity is
 * looked up again afterwards and earlier pointers to it are not used.
 */
#include "EGameLogic/Civil/ReplaceableBuildingBehavior.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CReplaceableBuildingBehaviorProps, EGL::CReplaceableBuildingBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CReplaceableBuildingBehavior, EGL::CReplaceableBuildingBehavior::kClassId);

namespace EGL {

void CReplaceableBuildingBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CReplaceableBuildingBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // Optional: without it ReplacementType stays 0, which Replace takes as no replacement and
        // answers with 0.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ReplacementType), kEntityTypesIDManagerKey,
                                   "ReplacementType", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CReplaceableBuildingBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CReplaceableBuildingBehavior;
    entity->AddEventHandler(kEventIsReplaceable, NewHandler<Tw::CEvent>(this, &C::HandleIsReplaceable));
    entity->AddEventHandler(kEventReplace, NewHandler<Tw::CEvent>(this, &C::HandleReplace));
}

uint32_t CReplaceableBuildingBehavior::Replace() {
    const auto* props = dynamic_cast<const CReplaceableBuildingBehaviorProps*>(GetProps());
    CEntity* building = GetEntity();
    CGameLogic* logic = CGameLogic::Get();
    if (props == nullptr || props->ReplacementType == 0 || building == nullptr || logic == nullptr) return 0;
    // These values are copied out because the payment further down needs them even if the building
    // no longer exists by then.
    const uint32_t type = props->ReplacementType;
    const int32_t owner = building->PlayerID;
    const C2DVector position = building->Position;
    const uint32_t id = building->GetID();
    if (!logic->CanAffordEntityType(type, owner, position, id)) return 0;
    // The building gives way to its own replacement while that is placed;
    // the replacement's site blocks only once its construction starts, and
    // the building goes when that is done.
    if (CBuilding* standing = building->CastToBuilding()) standing->SetBlockingAside(true);
    int32_t result = 0;
    // The flags are -33 as an unsigned value, 0xFFFFFFDF: all bits set but the one worth 32.
    const uint32_t placed = logic->PlaceBuilding(owner, id, type, position, building->Orientation, result,
                                                 kPlacementFlags, true, false, false);
    // The placement may have run scripts; the building may be gone.
    CEntity* still = GetEntity();
    // Undone before the result is looked at, so a failed placement also leaves the building
    // blocking its ground again.
    if (CBuilding* standing = still != nullptr ? still->CastToBuilding() : nullptr) standing->SetBlockingAside(false);
    if (placed == 0) return 0;
    if (still != nullptr) {
        // The old building holds the link and the new one hears kEventReplacementDetached when it
        // ends. It must exist before DeleteReplacedEntity is called below.
        still->AttachEntity(ATTACHMENT_BUILDING_REPLACEMENT, placed, static_cast<int32_t>(kEventReplacementDetached), 0);
    }
    // Paid after the placement has succeeded, so a refused site costs nothing. The payment is due
    // even if the old building vanished meanwhile.
    logic->PayForEntityType(type, owner, position, id);
    // A type built without a site stands complete at once (its completion
    // came before the link): it takes the building's place now.
    CEntityManager* entities = GetEntityManager();
    CEntity* made = entities != nullptr ? entities->LookupEntityByID(placed) : nullptr;
    CBuilding* replacement = made != nullptr ? made->CastToBuilding() : nullptr;
    if (still != nullptr && replacement != nullptr && replacement->IsConstructionComplete()) {
        // This can remove the building that carries this behavior, so nothing but a local value is
        // used from here on.
        replacement->DeleteReplacedEntity();
    }
    return placed;
}

void CReplaceableBuildingBehavior::HandleIsReplaceable(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CReplaceableBuildingBehavior::HandleReplace(Tw::CEvent& event) {
    // The replacement runs inside the type check: an event that cannot carry the new ID back
    // starts nothing.
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = static_cast<int32_t>(Replace());
}

}  // namespace EGL
