#include "MapEditor/Tools/Undo/WallActions.h"

#include <algorithm>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

namespace {

using CReusedEntityIDs = EGL::TReusedIDs<EGL::CEntityManager>;

void DeleteWallPiece(uint32_t id) {
    if (EGL::IEntitiesEditing* entities = EditedEntities()) entities->DeleteEntity(id);
}

void ReplaceIn(std::vector<uint32_t>& ids, uint32_t oldID, uint32_t newID) {
    std::replace(ids.begin(), ids.end(), oldID, newID);
}

// A plan that builds a wall again as it stood.
EGL::CWallPlan AsRebuild(EGL::CWallPlan plan) {
    plan.IgnoreCost = true;
    plan.BuildImmediately = true;
    plan.ForceValid = true;
    return plan;
}

// A piece shorter than a turret's snap radius stood between two turrets
// that were there before it (the plan snapped to both).  When one of them
// went with it, the plan alone would end on the turret it starts from, and
// the builder refuses it: the turrets missing at its ends are put back
// first, standing alone, as the builder would have made them, and the plan
// then joins them.
void PutBackShortPieceTurrets(const EGL::CWallManager& walls, const EGL::CWallPlan& plan,
                              std::vector<uint32_t>& built) {
    if (plan.Points.size() != 2) return;
    const float radius = EGL::CWallManager::GetTurretSnapRadius(plan.TurretType, false);
    if (!(plan.Points[0].GetDistance(plan.Points[1]) < radius)) return;
    const float orientation =
        EGL::CWallManager::GetTurretOrientationForPlanPoint(plan.TurretType, plan.GetOrientation(false));
    for (const EGL::C2DVector& point : plan.Points) {
        if (walls.FindTurretNear(point, 1.0f, plan.SegmentType) != 0) continue;
        EGL::CEntityCreator turret;
        turret.EntityType = plan.TurretType;
        turret.Position = point;
        turret.Orientation = orientation;
        turret.PlayerID = plan.PlayerId;
        if (const uint32_t id = EGL::CWallManager::CreateEntity(turret)) built.push_back(id);
    }
}

// The pieces the plan builds, each asked back under the identifier of the
// same place in the list.
std::vector<uint32_t> RebuildWall(EGL::CWallPlan& plan, const std::vector<uint32_t>& pieces) {
    std::vector<uint32_t> built;
    EGL::CWallManager* walls = EGL::GetWallManager();
    if (walls == nullptr) return built;
    // Built anew at its turrets, not at the pieces it first met there.
    plan.StartTurret = 0;
    plan.EndTurret = 0;
    CReusedEntityIDs reuse(EGL::GetEntityManager(), pieces);
    PutBackShortPieceTurrets(*walls, plan, built);
    const size_t putBack = built.size();
    if (!walls->BuildWallFromPlan(plan, &built) && putBack > 0 && built.size() == putBack) {
        // Nothing joined the turrets put back: they go again.
        for (const uint32_t id : built) DeleteWallPiece(id);
        built.clear();
    }
    return built;
}

}  // namespace

std::vector<uint32_t> GetWallPiecesGoingWith(uint32_t piece) {
    std::vector<uint32_t> pieces;
    if (const EGL::CWallSegmentBase* segment = EGL::CWallManager::GetWallSegmentBaseByID(piece)) {
        for (const uint32_t turretID : {segment->GetFirstTurret(), segment->GetSecondTurret()}) {
            const EGL::CWallTurret* turret = EGL::CWallManager::GetWallTurretByID(turretID);
            if (turret != nullptr && turret->GetSegmentCount() == 1 && turret->GetSegmentID(0) == piece) {
                pieces.push_back(turretID);
            }
        }
    }
    pieces.push_back(piece);
    return pieces;
}

CActionWallAdd::CActionWallAdd(std::vector<uint32_t> pieces, const EGL::CWallPlan& plan)
    : IAction(ActionWallAdd), m_Pieces(std::move(pieces)), m_Plan(AsRebuild(plan)) {}

void CActionWallAdd::Undo() {
    // The turrets go with their last segment.
    for (const uint32_t id : std::vector<uint32_t>(m_Pieces)) {
        if (IsWallSegmentEntity(id)) DeleteWallPiece(id);
    }
}

void CActionWallAdd::Redo() {
    const std::vector<uint32_t> built = RebuildWall(m_Plan, m_Pieces);
    if (built.size() != m_Pieces.size()) {
        // The history deletes this action: nothing may follow.
        ClearUndoHistory();
        return;
    }
    const std::vector<uint32_t> stored = m_Pieces;
    for (size_t i = 0; i < stored.size(); ++i) ReplaceEntityInHistory(stored[i], built[i]);
}

void CActionWallAdd::ReplaceEntity(uint32_t oldID, uint32_t newID) { ReplaceIn(m_Pieces, oldID, newID); }

CActionWallDelete::CActionWallDelete(uint32_t segment, const EGL::CWallPlan& plan, std::vector<uint32_t> pieces)
    : IAction(ActionWallDelete), m_Segment(segment), m_Plan(AsRebuild(plan)), m_Pieces(std::move(pieces)) {}

void CActionWallDelete::Undo() {
    const std::vector<uint32_t> built = RebuildWall(m_Plan, m_Pieces);
    if (built.empty()) {
        // The history deletes this action: nothing may follow.
        ClearUndoHistory();
        return;
    }
    const auto segment = std::find_if(built.begin(), built.end(), [](uint32_t id) { return IsWallSegmentEntity(id); });
    if (segment != built.end()) ReplaceEntityInHistory(m_Segment, *segment);
}

void CActionWallDelete::Redo() {
    m_Pieces = GetWallPiecesGoingWith(m_Segment);
    DeleteWallPiece(m_Segment);
}

void CActionWallDelete::ReplaceEntity(uint32_t oldID, uint32_t newID) {
    if (m_Segment == oldID) m_Segment = newID;
    ReplaceIn(m_Pieces, oldID, newID);
}

CActionWallGate::CActionWallGate(uint32_t type, uint32_t gate, const EGL::CWallGatePlan& plan,
                                 std::vector<uint32_t> pieces)
    : IAction(type), m_Gate(gate), m_Plan(plan), m_Pieces(std::move(pieces)) {
    m_Plan.IgnoreGateCost = true;
    m_Plan.BuildImmediately = true;
}

void CActionWallGate::ReplaceEntity(uint32_t oldID, uint32_t newID) {
    if (m_Gate == oldID) m_Gate = newID;
    ReplaceIn(m_Pieces, oldID, newID);
}

void CActionWallGate::DeleteGate() {
    m_Pieces = GetWallPiecesGoingWith(m_Gate);
    DeleteWallPiece(m_Gate);
}

void CActionWallGate::BuildGate() {
    EGL::CWallManager* walls = EGL::GetWallManager();
    if (walls == nullptr) return;
    uint32_t gate = 0;
    {
        CReusedEntityIDs reuse(EGL::GetEntityManager(), m_Pieces);
        gate = walls->BuildWallGateFromPlan(m_Plan, nullptr, true);
    }
    // A gate that does not come back leaves the history naming the old one.
    if (gate != 0) ReplaceEntityInHistory(m_Gate, gate);
}
