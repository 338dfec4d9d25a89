/*
 * Lists the gates a coarse path between two points runs into, and judges from such a list whether
 * the way is clear. The search runs with its own tile costs, then its waypoints are walked in
 * order and those on owned land are matched to the nearest gate. A false result means no
 * landscape, tiling or path was available; true with an empty list means a path was found but no
 * gate was matched on it.
 */
#include "AI/Military/GatesOnPath.h"

#include <algorithm>
#include <cfloat>

#include "AI/Core/CoarsePathCosts.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/TargetSearch.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Walls/WallGate.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EAI {

namespace {

// In world units, at 100 to a map square: the goal may shift by one square, and gates are sought
// up to 16 squares away.
constexpr float kGatePathGoalRadius = 100.0f;
constexpr float kGateSearchRadius = 1600.0f;

// The gate nearest to the position within the search radius (the lower ID
// of equally near ones), or null.
EGL::CWallGate* NearestGate(const EGL::C2DVector& position) {
    EGL::CWallGate* nearest = nullptr;
    float best = FLT_MAX;
    for (uint32_t id : FindEntitiesAround(position, kGateSearchRadius, kAccessMaskBuilding)) {
        auto* gate = dynamic_cast<EGL::CWallGate*>(LiveEntity(id));
        if (gate == nullptr) continue;
        // Squared distances order the gates just as real ones do, without a square root.
        const float distance = gate->GetPosition().GetSquaredDistance(position);
        // Being strict, this keeps the earlier gate on a tie, so the lower-ID rule rests on the
        // search listing IDs in ascending order.
        if (distance < best) {
            best = distance;
            nearest = gate;
        }
    }
    return nearest;
}

}  // namespace

bool FindGatesOnPath(int32_t player, std::vector<SGateOnPath>& gates, const EGL::C2DVector& from,
                     const EGL::C2DVector& to, int32_t unitSize) {
    // Emptied before the early returns, so a failed search leaves no gates from a previous call.
    gates.clear();
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    const EPath::ITiling* tiling = landscape != nullptr ? landscape->GetTiling(unitSize) : nullptr;
    // A null landscape also ends here, since it leaves the tiling null; the code below may use
    // both.
    if (tiling == nullptr) return false;
    const EGL::C2DVector goal = landscape->FindFreePositionWithSize(to, 0, unitSize, kGatePathGoalRadius);

    SCoarsePathCostContext costs;
    costs.Player = player;
    costs.Territories = EGL::GetEntityServices().Territory;
    costs.MarkedSquares = &landscape->GetRoadSquares();
    costs.Tiling3 = landscape->GetTiling(3);
    costs.GridSide = landscape->GetGrid().GetSide();
    EGL::CCoarsePath path(*landscape);
    path.SetPlayer(player, 0);
    // Gates mark their squares as their owner's land: a search over land
    // alone would walk around every gate.
    path.SetIgnorePlayerSectors(true);
    // The loop below tests the tile under each waypoint, so a thinned-out path could miss the one
    // at a gate.
    path.SetKeepEveryTile(true);
    // The path gets the address of the local costs, which must stay alive and filled in until
    // Calculate returns.
    path.SetTileCost(&GatesOnPathTileCost, &costs);
    if (!path.Calculate(from, goal, false, unitSize)) return false;

    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    const EPath::CWaypoints& waypoints = path.GetWaypoints();
    const int32_t side = landscape->GetGrid().GetSide();
    for (int32_t i = 0; i < waypoints.GetCacheCount(); ++i) {
        const uint32_t cell = waypoints.GetWaypoint(i);
        // Tiles are looked up by cell index, row by row: with a side of 512, X = 10 and Y = 3 give
        // 10 + 3 * 512 = 1546.
        const EPath::STile* tile = tiling->GetTile(tiling->GetTileAt(EPath::CellX(cell) + EPath::CellY(cell) * side));
        if (tile == nullptr || (tile->Flags & EPath::STile::kClassOwnedLand) == 0) continue;
        // Entries are made per waypoint, not per gate: neighbouring waypoints on owned land can
        // record the same gate several times, each with its own index.
        EGL::CWallGate* gate = NearestGate(EGL::CCoarsePath::CellToWorld(cell));
        if (gate == nullptr) continue;
        SGateOnPath found;
        found.WaypointIndex = i;
        found.Orientation = gate->Orientation;
        found.GateID = gate->GetID();
        found.Position = gate->GetPosition();
        // Without the players service the gate is still listed, just not marked hostile.
        if (players != nullptr && players->GetDiplomacyState(player, gate->PlayerID) == EGL::DiplomacyStateHostile) {
            found.Flags |= GATE_ON_PATH_HOSTILE;
        }
        if (gate->GetGateState() == EGL::CWallGate::GateGuarded) found.Flags |= GATE_ON_PATH_GUARDED;
        gates.push_back(found);
    }
    return true;
}

// An empty list counts as clear, and a failed FindGatesOnPath leaves one too, so its return value
// has to be checked separately.
bool IsWayClear(const std::vector<SGateOnPath>& gates) {
    return std::none_of(gates.begin(), gates.end(), [](const SGateOnPath& gate) { return gate.BlocksTheWay(); });
}

}  // namespace EAI
