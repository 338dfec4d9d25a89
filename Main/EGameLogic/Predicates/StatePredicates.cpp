/*
 * Answers yes-or-no questions about one entity's present state. Visibility, removal and health are
 * read from the entity itself, building and movement states through interfaces that its class may
 * also implement, and spouse and worker needs through behaviors attached to it. An entity without
 * the matching interface or behavior simply fails the test. Apart from CIsMoving, the tests
 * dereference the entity at once, so callers must pass a non-null pointer.
 */
#include "EGameLogic/Predicates/StatePredicates.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Predicates/EntityConditions.h"

namespace EGL {
namespace {

// The cast goes sideways from CEntity to an interface the concrete class may add, and yields null
// for other entities.
const IBuildingConditions* BuildingConditionsOf(const CEntity& entity) {
    return dynamic_cast<const IBuildingConditions*>(&entity);
}

const ISpouseConditions* SpouseConditionsOf(CEntity& entity) {
    return entity.GetSpouseBehavior();
}

}  // namespace

bool CNotRemovedFromLogic::Test(CEntity* entity) const { return !entity->IsRemoved(); }

bool CAlivePredicate::Test(CEntity* entity) const {
    // The qualified call runs the base check directly; an unqualified Test would call this method
    // again without end.
    return CNotRemovedFromLogic::Test(entity) && entity->CurrentEntityState != CEntity::kEntityStateBusyNotAlive &&
           entity->Health > 0;
}

bool CVisiblePredicate::Test(CEntity* entity) const { return entity->IsVisible(); }

bool CAttackablePredicate::Test(CEntity* entity) const { return entity->IsAttackable(); }

bool CDisplayInterfaceFlagsPredicate::Test(CEntity* entity) const {
    // With flags 3 a visible entity fails (3 & 2 is set) and an invisible one passes (3 & 1 is
    // set); flags 0 give the reverse.
    return entity->IsVisible() ? (m_Flags & kHideVisible) == 0 : (m_Flags & kShowInvisible) != 0;
}

bool CIsBurning::Test(CEntity* entity) const {
    const IBuildingConditions* building = BuildingConditionsOf(*entity);
    return building != nullptr && building->GetFireSize() > 0.0f;
}

bool CIsCollapsing::Test(CEntity* entity) const {
    const IBuildingConditions* building = BuildingConditionsOf(*entity);
    return building != nullptr && building->IsCollapsing();
}

bool CIsBeingKnockedDown::Test(CEntity* entity) const {
    const IBuildingConditions* building = BuildingConditionsOf(*entity);
    return building != nullptr && building->IsBeingKnockedDown();
}

bool CIsMoving::Test(CEntity* entity) const {
    const auto* moving = dynamic_cast<const IMovingEntityConditions*>(entity);
    return moving != nullptr && moving->IsMoving();
}

bool CHasSpouse::Test(CEntity* entity) const {
    const ISpouseConditions* spouse = SpouseConditionsOf(*entity);
    return spouse != nullptr && spouse->HasSpouse();
}

bool CHasHusband::Test(CEntity* entity) const {
    const ISpouseConditions* spouse = SpouseConditionsOf(*entity);
    return spouse != nullptr && spouse->HasHusband();
}

bool CIsUnfit::Test(CEntity* entity) const {
    // A failed lookup needs no check of its own, since dynamic_cast turns null into null.
    const auto* needs =
        dynamic_cast<const IWorkerNeedsConditions*>(entity->GetBehaviorByClass(kWorkerNeedsBehaviorClassId));
    return needs != nullptr && needs->IsUnfit();
}

bool CSameSideOfWallPredicate::Test(CEntity* entity) const {
    if (entity->IsOnWallSegment() || m_Reference == nullptr) return false;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Without a landscape there are no walls to ask about, so the entity passes.
    return landscape == nullptr || landscape->IsOnSameSideOfWall(*entity, *m_Reference);
}

}  // namespace EGL
