#pragma once
// The undo actions of walls and wall gates.  A wall is built from its plan
// by the wall manager (turrets, segments and the end pieces that close a
// turret's gap to blocked ground); a deleted segment or gate takes the
// turrets that are left without a segment along.  Undo and redo build the
// pieces again from the stored plan, as they stood: without the placement
// checks and the cost of a new wall (which the blocking, not yet refreshed
// after an undone landscape change, could refuse).  Every piece is asked
// back under the identifier it had (see EGL::TGLEItemManager::SetReusedIDs),
// in the order the builder makes them, so that a wall put back stands where
// it stood in the entity table.  The identifier a rebuild gives is handed
// to the whole history.  A piece shorter than a turret's snap radius, whose
// plan alone would end on the turret it starts from, gets the turret that
// went with it put back first.  A rebuild that fails never hands on "no
// entity":
//   - a wall that comes back in another number of pieces clears the
//     history (its actions would name the wrong pieces);
//   - a segment or gate that does not come back keeps its old identifier,
//     which names no entity (deleting it does nothing).

#include <cstdint>
#include <utility>
#include <vector>

#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "MapEditor/Tools/Undo/Action.h"

// The identifiers a segment or gate takes along when it is deleted, in the
// order a rebuild from its plan makes them again: its first and its second
// turret when this piece is their only one, then the piece itself.  Just
// the piece when it is no wall piece.
std::vector<uint32_t> GetWallPiecesGoingWith(uint32_t piece);

// A wall built from a plan: Undo deletes its segments (the turrets without
// a segment go with them); Redo builds it again.
class CActionWallAdd final : public IAction {
public:
    CActionWallAdd(std::vector<uint32_t> pieces, const EGL::CWallPlan& plan);
    void Undo() override;
    void Redo() override;
    void ReplaceEntity(uint32_t oldID, uint32_t newID) override;
    const std::vector<uint32_t>& GetPieces() const { return m_Pieces; }

private:
    std::vector<uint32_t> m_Pieces;
    EGL::CWallPlan m_Plan;
};

// A deleted wall segment: Undo builds it again from the plan that describes
// it; Redo deletes it.
class CActionWallDelete final : public IAction {
public:
    CActionWallDelete(uint32_t segment, const EGL::CWallPlan& plan, std::vector<uint32_t> pieces);
    void Undo() override;
    void Redo() override;
    void ReplaceEntity(uint32_t oldID, uint32_t newID) override;
    uint32_t GetSegment() const { return m_Segment; }

private:
    uint32_t m_Segment;
    EGL::CWallPlan m_Plan;
    std::vector<uint32_t> m_Pieces;
};

// A wall gate, placed or deleted.
class CActionWallGate : public IAction {
public:
    void ReplaceEntity(uint32_t oldID, uint32_t newID) override;
    uint32_t GetGate() const { return m_Gate; }

protected:
    CActionWallGate(uint32_t type, uint32_t gate, const EGL::CWallGatePlan& plan, std::vector<uint32_t> pieces);
    void DeleteGate();
    void BuildGate();

private:
    uint32_t m_Gate;
    EGL::CWallGatePlan m_Plan;
    std::vector<uint32_t> m_Pieces;
};

class CActionWallGateAdd final : public CActionWallGate {
public:
    CActionWallGateAdd(uint32_t gate, const EGL::CWallGatePlan& plan, std::vector<uint32_t> pieces)
        : CActionWallGate(ActionWallGateAdd, gate, plan, std::move(pieces)) {}
    void Undo() override { DeleteGate(); }
    void Redo() override { BuildGate(); }
};

class CActionWallGateDelete final : public CActionWallGate {
public:
    CActionWallGateDelete(uint32_t gate, const EGL::CWallGatePlan& plan, std::vector<uint32_t> pieces)
        : CActionWallGate(ActionWallGateDelete, gate, plan, std::move(pieces)) {}
    void Undo() override { BuildGate(); }
    void Redo() override { DeleteGate(); }
};
