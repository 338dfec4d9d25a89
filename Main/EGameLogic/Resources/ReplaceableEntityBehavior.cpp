/*
 * Creates a successor when an entity leaves the world and passes the remembered original type on
 * to it. The original type arrives by event or from the predecessor, and the removal hook then
 * decides whether a successor is made, unless an earlier event has switched replacement off. The
 * properties choose between a fixed type and the remembered one, and say which model is shown.
 * Since the successor may carry the same behavior, stages can follow one another: with original
 * type 50 and a fixed type 70, the new 70 remembers 50, and if it is set to be replaced by its
 * original, its removal brings back a 50.
 */
#include "EGameLogic/Resources/ReplaceableEntityBehavior.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Regions/EntityRegion.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CReplaceableEntityBehaviorProperties, EGL::CReplaceableEntityBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CReplaceableEntityBehavior, EGL::CReplaceableEntityBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kReplaceableOptional = Tw::SerializationFlagOptional;
// Positions are floats and are subtracted as doubles, so the difference is exact; at ordinary
// world coordinates only equal values pass.
constexpr double kSamePlace = 1e-10;

// Whether a static entity of the type already stands exactly there (a stump
// left twice in one place would stay twice).
bool StaticTypeStandsAt(uint32_t entityType, const C2DVector& position, const CEntity& leaving) {
    CEntityRegionGrids* grids = GetEntityRegionGrids();
    // One region is enough: an entity in exactly the same place belongs to the same region as the
    // position.
    CEntityRegion* region = grids != nullptr ? grids->GetGlobal().GetRegionByIndex(grids->GetGlobal().GetRegionIndex(position))
                                             : nullptr;
    if (region == nullptr) return false;
    for (const CEntity* other : region->GetList(AccessCategoryStatic)) {
        // The leaving entity is passed over, since it may still be listed and would otherwise
        // block a successor of its own type.
        if (other == nullptr || other == &leaving || other->IsRemoved() || other->EntityType != entityType) continue;
        const C2DVector there = other->GetPosition();
        if (std::fabs(static_cast<double>(there.X) - position.X) <= kSamePlace &&
            std::fabs(static_cast<double>(there.Y) - position.Y) <= kSamePlace) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CReplaceableEntityBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all later ones; it holds member offsets,
    // not values, so it suits every instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CReplaceableEntityBehaviorProperties;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, EntityType), kEntityTypesIDManagerKey, "EntityType",
                                   kReplaceableOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, CopyModel), "CopyModel", kReplaceableOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, ReplaceByOriginal), "ReplaceByOriginal",
                               kReplaceableOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, UseOriginalModelForCurrent),
                               "UseOriginalModelForCurrent", kReplaceableOptional);
    });
    table.Serialize(serializer, this);
}

void CReplaceableEntityBehaviorProperties::CollectResourceIDs(SPreloadResourceIDs& lists) {
    // Lists only the fixed type. A successor chosen by ReplaceByOriginal depends on the single
    // entity and is not known from the properties.
    if (EntityType != 0) lists.EntityTypes.push_back(EntityType);
}

// ---- the behavior -------------------------------------------------------------

void CReplaceableEntityBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CReplaceableEntityBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        // Both values belong to the single entity: without them a loaded entity would forget that
        // its replacement was switched off and which type its chain began with.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsReplacementActive), "IsReplacementActive",
                               kReplaceableOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, OriginalEntityType), "OriginalEntityType",
                                 kReplaceableOptional);
    });
    table.Serialize(serializer, this);
}

void CReplaceableEntityBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    // Without an entity no handlers are added, though the ID stays stored.
    if (entity == nullptr) return;
    using B = CReplaceableEntityBehavior;
    entity->AddEventHandler(kEventRemovedWithoutReplacement, NewHandler<Tw::CEvent>(this, &B::HandleNoReplacement));
    entity->AddEventHandler(kEventOriginalType, NewHandler<Tw::CEvent>(this, &B::HandleOriginalType));
}

// Only clears the flag; the effect comes when OnEntityRemoved finds it false, so the event has to
// arrive before the removal.
void CReplaceableEntityBehavior::HandleNoReplacement(Tw::CEvent& /*event*/) { IsReplacementActive = false; }

void CReplaceableEntityBehavior::HandleOriginalType(CEventValueInt& event) {
    // Values of 0 and below become 0, no type. A plain cast would turn -1 into 4294967295.
    SetOriginalEntityType(event.Value > 0 ? static_cast<uint32_t>(event.Value) : 0);
}

void CReplaceableEntityBehavior::SetOriginalEntityType(uint32_t entityType) {
    // Stored before the tests below, so the type is remembered for the next stage even when the
    // model stays as it is.
    OriginalEntityType = entityType;
    const auto* props = dynamic_cast<const CReplaceableEntityBehaviorProperties*>(GetProps());
    CEntity* entity = GetEntity();
    if (props == nullptr || !props->UseOriginalModelForCurrent || entity == nullptr) return;
    if (LookupEntityTypeProps(entityType) == nullptr) return;
    // A type without models leaves the entity's own.
    const uint32_t model = GetTypeModelForState(*entity, entityType, 0);
    if (model != 0) entity->SetModel(model);
}

void CReplaceableEntityBehavior::OnEntityRemoved(bool keepEffect) {
    // A removal with keepEffect set makes no successor, whatever the flag says.
    if (keepEffect || !IsReplacementActive) return;
    const auto* props = dynamic_cast<const CReplaceableEntityBehaviorProperties*>(GetProps());
    if (props != nullptr) Replace(*props);
}

uint32_t CReplaceableEntityBehavior::Replace(const CReplaceableEntityBehaviorProperties& props) {
    const CEntity* entity = GetEntity();
    CGameLogic* logic = CGameLogic::Get();
    if (entity == nullptr || logic == nullptr) return 0;
    CEntityCreator creator;
    // A remembered type of 0 or one without properties ends at the lookup below, and the entity
    // leaves without a successor.
    creator.EntityType = props.ReplaceByOriginal ? OriginalEntityType : props.EntityType;
    creator.Position = entity->GetPosition();
    creator.Orientation = entity->Orientation;
    creator.PlayerID = entity->PlayerID;
    const CEntityProps* replacement = LookupEntityTypeProps(creator.EntityType);
    if (replacement == nullptr) return 0;
    // Only static types are checked for a double; others are created even where one of their type
    // stands.
    if (replacement->AccessCategory == AccessCategoryStatic &&
        StaticTypeStandsAt(creator.EntityType, creator.Position, *entity)) {
        return 0;
    }
    // Both values are copied before the creation, so nothing after it has to read the old entity
    // or this behavior's members again.
    const uint32_t model = entity->ModelID;
    const uint32_t original = OriginalEntityType;
    const uint32_t id = logic->CreateEntity(creator, true);
    CEntity* made = GetEntityIfValid(id);
    if (made == nullptr) return 0;
    // The copied model is set first. If the successor shows its original type's model, the call on
    // the next line sets that one over it.
    if (props.CopyModel) made->SetModel(model);
    if (CReplaceableEntityBehavior* next = GetReplaceableEntityBehavior(*made)) next->SetOriginalEntityType(original);
    // Set apart from the replaceable behavior, because the successor may have either behavior
    // without the other; this one takes the type as a plain field.
    if (CRespawnResourceBlockingEntityBehavior* sapling = GetRespawnBlockingBehavior(*made)) {
        sapling->OriginalEntityType = original;
    }
    return id;
}

CReplaceableEntityBehavior* GetReplaceableEntityBehavior(CEntity& entity) {
    return entity.GetBehavior<CReplaceableEntityBehavior>();
}

CRespawnResourceBlockingEntityBehavior* GetRespawnBlockingBehavior(CEntity& entity) {
    return entity.GetBehavior<CRespawnResourceBlockingEntityBehavior>();
}

}  // namespace EGL
