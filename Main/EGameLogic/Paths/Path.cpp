/*
 * Turns a start and a goal into a short list of world positions. FindFinePath maps positions to
 * cells, lets FindPath do the search, then swaps the cell positions at the ends for the exact
 * ones. FindPath first brings both cells into one player sector, then runs the search object from
 * PrepareSearch and replays its moves as waypoints. CSettlerPath changes only which search object
 * that is. The search objects are static and shared between paths, so each search has to set them
 * up again.
 */
#include "EGameLogic/Paths/Path.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Paths/PositionList.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/AStar64PlayerSector.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CPath, EGL::CPath::kClassId);
TW_REGISTER_CLASS(EGL::CSettlerPath, EGL::CSettlerPath::kClassId);

namespace EGL {

namespace {

// Column and row steps of the search directions 0 to 7.
constexpr int32_t kStepX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Read together with kStepX: direction 0 is (-1, 1), direction 3 is (1, 0), and the even
// directions are diagonal.
constexpr int32_t kStepY[8] = {1, 1, 1, 0, -1, -1, -1, 0};

// One cell is 100 world units wide, so cell (3, 4) becomes (300, 400).
C2DVector CellToWorld(int32_t x, int32_t y) {
    return C2DVector(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f);
}

uint32_t CellOf(const C2DVector& position) {
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    // Each coordinate has to fit 16 bits; 0xFFFFFFFF stands for a position without a cell.
    if (square.X < 0 || square.Y < 0 || square.X > 0xFFFF || square.Y > 0xFFFF) return 0xFFFFFFFFu;
    return EPath::PackCell(square.X, square.Y);
}

}  // namespace

void CPath::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    serializer->SerializeInt32(PlayerID, "PlayerID", 0);
    serializer->SerializeInt32(PlayerSectorType, "PlayerSectorType", 0);
    serializer->SerializeInt32(UnitSize, "UnitSize", 0);
    SerializePositionList(serializer, WayPoints, "WayPoint", "WayPoints", 0);
    serializer->SerializeUInt32(TurnRadius, "TurnRadius", 0);
    // The landscape and the preferred tiles are not serialized; they are pointers set from
    // outside.
    if (serializer->IsReading()) {
        // Outside input: a unit size the searches do not know reads as 1.
        if (UnitSize < 1 || UnitSize > 4) UnitSize = 1;
        if (PlayerSectorType < 0 || PlayerSectorType > 4) PlayerSectorType = 0;
        // As the movement props hold it: a larger radius overflows the searches' turn costs.
        TurnRadius = std::min(TurnRadius, CMovementBehaviorProps::kMaxTurnRadius);
    }
}

// Leaves the waypoints and the landscape as they are.
void CPath::Reset() {
    PlayerID = 0;
    PlayerSectorType = 0;
    UnitSize = 1;
    TurnRadius = 0;
    m_PreferredTiles = nullptr;
}

void CPath::InitFromEntity(const CEntity& entity) {
    PlayerID = entity.PlayerID;
    PlayerSectorType = entity.GetPlayerSectorType();
    UnitSize = entity.GetBlockSize();
}

void CPath::InitFromEntityID(uint32_t entityId) {
    // Comes first so that an invalid id leaves the defaults. It also drops the preferred tiles, so
    // those have to be set after this call.
    Reset();
    if (const CEntity* entity = CBehavior::GetEntityIfValid(entityId)) InitFromEntity(*entity);
}

const CLandscapeBase* CPath::GetLandscape() const {
    return m_Landscape != nullptr ? m_Landscape : GetLogicLandscape();
}

int32_t CPath::DirectionOfOrientation(float radians) {
    const float wrapped = WrapAngleToFullTurn(radians);
    // Rounds to the nearest eighth of a turn; & 7 folds a value just below a full turn back to 0.
    const int32_t eighth = static_cast<int32_t>(std::floor(wrapped / 0.78539819f + 0.5f)) & 7;
    // Direction numbers fall as the angle grows: angle 0 gives 3, step (1, 0), and a quarter turn
    // (eighth 2) gives 1, step (0, 1). Adding 8 keeps the value positive: eighth 7 gives 3 - 7 + 8
    // = 4.
    return (3 - eighth + 8) & 7;
}

CAStar64PlayerSector& CPath::PrepareSearch() {
    // One object for all paths that use this method, so two such searches must not overlap.
    static CAStar64PlayerSector search;
    return search;
}

CAStar64PlayerSector& CSettlerPath::PrepareSearch() {
    static CAStarSettler search;
    if (m_PreferredTiles != nullptr && !m_PreferredTiles->empty()) {
        search.SetPreferredTiles(std::span<const uint16_t>(m_PreferredTiles->data(), m_PreferredTiles->size()));
    } else {
        // Needed because the search is shared: without it the tiles of the previous settler would
        // still be preferred.
        search.SetPreferredTiles({});
    }
    return search;
}

void CPath::FindPath(uint32_t startCell, uint32_t goalCell, int32_t direction, int32_t unitSize) {
    UnitSize = unitSize;
    const CLandscapeBase* landscape = GetLandscape();
    // The checks for negative values have to come before the casts to unsigned below.
    if (landscape == nullptr || unitSize < 1 || unitSize > 4 || PlayerID < 0 || PlayerSectorType < 0) return;
    const auto player = static_cast<uint32_t>(PlayerID);
    const auto kind = static_cast<uint32_t>(PlayerSectorType);
    const EPath::CGrid& grid = landscape->GetGrid();
    int32_t gx = EPath::CellX(goalCell);
    int32_t gy = EPath::CellY(goalCell);
    int32_t sx = EPath::CellX(startCell);
    int32_t sy = EPath::CellY(startCell);
    if (!grid.IsInside(gx, gy) || !grid.IsInside(sx, sy)) return;

    // The goal is settled before the start, because the start is then moved into the goal's
    // sector. Sector 0 counts as no sector here; a replacement goal is looked for with a limit of
    // unitSize * 20, which is 40 for size 2.
    uint32_t goalSector = landscape->GetPlayerSectorAt(player, kind, gx, gy, unitSize);
    if (goalSector == 0) {
        CUnblockedInPlayerSectorTypeWithSizePredicate anySector(player, kind, unitSize, landscape);
        if (!EPath::FindGridPositionNear(grid, gx, gy, gx, gy, 0, unitSize * 20, anySector)) return;
        goalSector = landscape->GetPlayerSectorAt(player, kind, gx, gy, unitSize);
    }
    // May move the start as well, so the first waypoint need not lie in the cell asked for;
    // FindFinePath allows for that.
    if (landscape->GetPlayerSectorAt(player, kind, sx, sy, unitSize) != goalSector) {
        CUnblockedInPlayerSectorWithSizePredicate inGoalSector(player, kind, goalSector, unitSize, landscape);
        if (!EPath::FindGridPositionNear(grid, sx, sy, sx, sy, 0, grid.GetSide(), inGoalSector)) return;
    }

    CAStar64PlayerSector& search = PrepareSearch();
    search.SetPlayer(player, kind, landscape->GetTiling(unitSize));
    EPath::SAStar64Path moves;
    const bool found = search.Search(EPath::PackCell(sx, sy), EPath::PackCell(gx, gy), moves, grid,
                                     landscape->GetMaxUnitSizes(), direction & 7, unitSize,
                                     static_cast<int32_t>(TurnRadius));
    // Cleared only now, so the early returns above keep the old waypoints.
    WayPoints.clear();
    if (!found) return;
    WayPoints.push_back(CellToWorld(sx, sy));
    // The start plus one waypoint per move, 33 at most. From cell (10, 10), moves 3 and 2 lead to
    // (11, 10) and (12, 11).
    for (uint32_t i = 0; i < moves.Count && i < kMaxMoves; ++i) {
        const uint8_t move = moves.GetMove(i) & 7;
        sx += kStepX[move];
        sy += kStepY[move];
        WayPoints.push_back(CellToWorld(sx, sy));
    }
}

void CPath::FindFinePath(const C2DVector& from, const C2DVector& to, float orientation, int32_t unitSize) {
    // FindPath can return without touching the list, so it has to be empty beforehand for the
    // empty test below to mean failure.
    WayPoints.clear();
    const uint32_t fromCell = CellOf(from);
    const uint32_t toCell = CellOf(to);
    if (fromCell == toCell) {
        WayPoints.push_back(from);
        return;
    }
    if (fromCell == 0xFFFFFFFFu || toCell == 0xFFFFFFFFu) return;
    FindPath(fromCell, toCell, DirectionOfOrientation(orientation), unitSize);
    if (WayPoints.empty()) return;

    while (WayPoints.size() > 2 && CellOf(WayPoints.front()) == fromCell) WayPoints.pop_front();
    // If the first waypoint still lies in the start cell, it gives way to the exact position;
    // otherwise the position goes in front. Waypoints in cells A, B, C with from in A become from,
    // B, C.
    if (CellOf(WayPoints.front()) == fromCell) {
        WayPoints.front() = from;
    } else {
        WayPoints.push_front(from);
    }
    // Tells a path that reached the goal cell from one that ended elsewhere. The list from, B, C
    // with to in C loses C and gets to in its place; a path that stopped short keeps its last
    // waypoint and does not get to.
    bool dropped = false;
    while (WayPoints.size() > 2 && CellOf(WayPoints.back()) == toCell) {
        WayPoints.pop_back();
        dropped = true;
    }
    if (CellOf(WayPoints.back()) == toCell) {
        WayPoints.back() = to;
    } else if (dropped) {
        WayPoints.push_back(to);
    }
}

}  // namespace EGL
