/*
 * Builds walls and gates through the wall manager and deletes them through the entity facade, each
 * recorded change in an undo group of its own. Building comes first and is recorded afterwards,
 * because the identifiers of the built pieces are known only then, and a failed build leaves no
 * empty group. Deleting is recorded first, because the plan and the pieces that go along must be
 * read while the entity still stands.
 */
#include "MapEditor/Tools/Editing/WallEditing.h"

#include <vector>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntitiesGivingWay.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/WallActions.h"

namespace {

EGL::CEntity* LiveWallEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && id != 0 ? entities->GetEntity(id) : nullptr;
}

bool DeleteWallEntity(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    return entities != nullptr && entities->DeleteEntity(id);
}

}  // namespace

bool CreateWallWithUndo(EGL::CWallPlan& plan) {
    EGL::CWallManager* walls = EGL::GetWallManager();
    if (walls == nullptr) return false;
    // Must be made before the build, so that RecordGone can find what the new wall displaced.
    const CEntitiesGivingWay givingWay;
    std::vector<uint32_t> built;
    if (!walls->BuildWallFromPlan(plan, &built)) return false;
    if (IsActionRecordingEnabled()) {
        BeginUndoGroup();
        // Goes in before the wall's action: undo runs backwards, taking the wall away and then
        // restoring the entities where it stood.
        givingWay.RecordGone();
        AddUndoAction(new CActionWallAdd(built, plan));
    }
    return true;
}

bool DeleteWallWithUndo(uint32_t segment) {
    if (segment == 0) return false;
    std::vector<EGL::CWallPlan> plans;
    EGL::CWallManager::SegmentToWallPlan(segment, plans);
    // A segment without owner or turrets gives an empty plan, from which
    // nothing can be built again.
    if (IsActionRecordingEnabled() && !plans.empty() && plans.front().SegmentType != 0) {
        BeginUndoGroup();
        // The neighbouring pieces are collected before DeleteWallEntity runs, as they may be gone
        // with the segment afterwards.
        AddUndoAction(new CActionWallDelete(segment, plans.front(), GetWallPiecesGoingWith(segment)));
    }
    return DeleteWallEntity(segment);
}

bool CreateWallGateWithUndo(EGL::CWallGatePlan& plan) {
    EGL::CWallManager* walls = EGL::GetWallManager();
    if (walls == nullptr) return false;
    const CEntitiesGivingWay givingWay;
    std::vector<uint32_t> built;
    const uint32_t gate = walls->BuildWallGateFromPlan(plan, &built, false);
    if (gate == 0) return false;
    if (IsActionRecordingEnabled()) {
        BeginUndoGroup();
        givingWay.RecordGone();
        AddUndoAction(new CActionWallGateAdd(gate, plan, built));
    }
    return true;
}

bool DeleteWallGateWithUndo(uint32_t gate) {
    if (gate == 0) return false;
    std::vector<EGL::CWallGatePlan> plans;
    EGL::CWallManager::GateToGatePlan(gate, plans);
    // A gate without a plan is still deleted below, but leaves neither group nor action.
    if (IsActionRecordingEnabled() && !plans.empty()) {
        BeginUndoGroup();
        AddUndoAction(new CActionWallGateDelete(gate, plans.front(), GetWallPiecesGoingWith(gate)));
    }
    return DeleteWallEntity(gate);
}

bool IsWallSegmentEntity(uint32_t id) { return dynamic_cast<EGL::CWallSegment*>(LiveWallEntity(id)) != nullptr; }

bool IsWallGateEntity(uint32_t id) {
    const EGL::CEntity* entity = LiveWallEntity(id);
    if (entity == nullptr) return false;
    // The class decides first; an entity of another class still counts as a gate when its type's
    // properties are gate properties.
    if (entity->GetClassIdentifier() == EGL::CWallGate::kClassId) return true;
    return dynamic_cast<const EGL::CWallGateProps*>(entity->GetTypeProps()) != nullptr;
}

bool DeleteWallPieceWithUndo(uint32_t id) {
    if (IsWallSegmentEntity(id)) return DeleteWallWithUndo(id);
    if (IsWallGateEntity(id)) return DeleteWallGateWithUndo(id);
    return false;
}
