/*
 * Plans a unit's route as a tile search between two map cells and answers questions about the
 * stored waypoints. Calculate picks the tiling for the unit size, chooses flags and filter from
 * the player settings, settles start and goal, and then runs the search that fills WayPoints.
 * During that search FilterTile is called back with the path itself as context and reads the state
 * Calculate has just set. The landscape and the player must therefore be set before planning.
 */
#include "EGameLogic/Paths/CoarsePath.h"

#include <cstdlib>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"
#include "Pathfinding/Tiling/Tiling.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// A cell where a unit of the size fits and that lies in a player sector of
// the player and kind.
class CInPlayerSector final : public EPath::IGridPositionPredicate {
public:
    CInPlayerSector(const CLandscapeBase& landscape, int32_t player, int32_t kind, int32_t size)
        : m_Landscape(landscape), m_Player(player), m_Kind(kind), m_Size(size) {}
    bool Test(int32_t column, int32_t row) override {
        return !m_Landscape.IsTooSmallForSize(column, row, m_Size) &&
               m_Landscape.GetPlayerSectorAt(static_cast<uint32_t>(m_Player), static_cast<uint32_t>(m_Kind), column,
                                             row, m_Size) != 0;
    }

private:
    const CLandscapeBase& m_Landscape;
    int32_t m_Player;
    int32_t m_Kind;
    int32_t m_Size;
};

}  // namespace

void CCoarsePath::SetPlayerFromEntity(const CEntity& entity) {
    // Both values are copied, so a later change of the entity's player needs another call.
    SetPlayer(entity.PlayerID, entity.GetPlayerSectorType());
}

C2DVector CCoarsePath::CellToWorld(uint32_t cell) {
    // Cells are 100 world units apart: cell (3, 7) becomes (300, 700).
    return C2DVector(static_cast<float>(EPath::CellX(cell)) * 100.0f, static_cast<float>(EPath::CellY(cell)) * 100.0f);
}

bool CCoarsePath::FilterTile(uint32_t tile, const EPath::STile& record, void* context) {
    const auto* path = static_cast<const CCoarsePath*>(context);
    // Owned land must be passable for this path's player unless sectors are ignored; a tile that
    // gets through still has to satisfy the caller's own filter, if one is set.
    if (!path->IgnorePlayerSectors && record.IsOwnedLand()) {
        if (!EPath::IsSectorElementPassable(path->m_SearchElements, path->PlayerSectorType, tile, path->PlayerID)) {
            return false;
        }
    }
    return path->m_Filter == nullptr || path->m_Filter(tile, record, path->m_FilterContext);
}

bool CCoarsePath::Calculate(const C2DVector& from, const C2DVector& to, bool bestEffort, int32_t unitSize,
                            C2DVector* goalUsed) {
    // The old route goes first, so an early return cannot leave waypoints of an earlier plan
    // behind.
    WayPoints.Reset();
    if (m_Landscape == nullptr) return false;
    const EPath::ITiling* tiling = m_Landscape->GetTiling(unitSize);
    if (tiling == nullptr) return false;
    const EPath::CGrid& grid = m_Landscape->GetGrid();
    const bool ownedLand = PlayerSectorType != 0 || IgnorePlayerSectors;
    const uint32_t flags = (m_KeepEveryTile ? 0u : EPath::TileSearchThinned) |
                           (ownedLand ? EPath::TileSearchLandAndOwnedLand : EPath::TileSearchLandOnly);
    // Filter and context have to change together, because FilterTile casts its context to a path.
    // Without owned land the caller's pair goes to the search directly.
    EPath::TileFilterFunction filter = ownedLand ? FilterTile : m_Filter;
    void* filterContext = ownedLand ? this : m_FilterContext;
    // Has to be set before either search runs, since FilterTile reads it; it belongs to the tiling
    // of this unit size.
    m_SearchElements = dynamic_cast<const EPath::ISectorDividingElements*>(tiling);
    // Without a cost function the context is the landscape's road squares, and a context set along
    // with a null function is not used. The cast is needed because the context is a plain void
    // pointer.
    void* costContext = m_Cost != nullptr ? m_CostContext : const_cast<EPath::CSquareGrid*>(&m_Landscape->GetRoadSquares());

    const auto player = static_cast<uint32_t>(PlayerID);
    const auto kind = static_cast<uint32_t>(PlayerSectorType);
    const CGridPosition goalSquare = CCoordConverter::WorldToGridPos(to);
    const int32_t gx = goalSquare.X;
    const int32_t gy = goalSquare.Y;
    const uint32_t goalSector = m_Landscape->GetPlayerSectorAt(player, kind, gx, gy, unitSize);
    const CGridPosition startSquare = CCoordConverter::WorldToGridPos(from);
    int32_t sx = startSquare.X;
    int32_t sy = startSquare.Y;
    uint32_t startSector = m_Landscape->GetPlayerSectorAt(player, kind, sx, sy, unitSize);
    if (startSector == 0) {
        CInPlayerSector predicate(*m_Landscape, PlayerID, PlayerSectorType, unitSize);
        int32_t x = 0;
        int32_t y = 0;
        // The radius may grow to the whole side of the grid, so this fails only when no cell near
        // or far fits the unit and has a player sector. The sector is then read again for the
        // moved start.
        if (!EPath::FindGridPositionNear(grid, sx, sy, x, y, 0, grid.GetSide(), predicate)) return false;
        sx = x;
        sy = y;
        startSector = m_Landscape->GetPlayerSectorAt(player, kind, sx, sy, unitSize);
    }
    uint32_t goal = EPath::PackCell(gx, gy);
    // The start sector is not 0 by now, so a goal outside all player sectors also counts as
    // unreachable here.
    if (startSector != goalSector && !IgnorePlayerSectors) {
        if (!bestEffort) return false;
        EPath::CWaypoints closest;
        // This first search serves only to learn the closest goal; its waypoints are dropped and
        // the route is planned anew below. If it fails, the original goal is kept and still tried.
        if (EPath::TileSearch(EPath::PackCell(sx, sy), goal, closest, flags | EPath::TileSearchBestEffort, grid,
                              *tiling, m_Cost, costContext, filter, filterContext) != EPath::TileSearchFailed) {
            goal = static_cast<uint32_t>(closest.GetGoal());
        }
    }
    // Written before the final search, so it is set even if that search fails, but left untouched
    // by the returns above.
    if (goalUsed != nullptr) *goalUsed = CellToWorld(goal);
    return EPath::TileSearch(EPath::PackCell(sx, sy), goal, WayPoints, flags, grid, *tiling, m_Cost, costContext,
                             filter, filterContext) != EPath::TileSearchFailed;
}

float CCoarsePath::GetLength(const C2DVector& from) const {
    float length = 0.0f;
    C2DVector last = from;
    // From (0, 0) through cells (3, 0) and (3, 4) this adds 300 and 400 to give 700; with no
    // cached waypoints the length is 0.
    for (int32_t i = 0; i < WayPoints.GetCacheCount(); ++i) {
        const C2DVector next = CellToWorld(WayPoints.GetWaypoint(i));
        length += last.GetDistance(next);
        last = next;
    }
    return length;
}

void CCoarsePath::GetWaypointPositions(std::vector<C2DVector>& positions, int32_t n) const {
    positions.clear();
    // Asking for more than is cached gives what there is, and n of 0 or less gives an empty list.
    for (int32_t i = 0; i < n && i < WayPoints.GetCacheCount(); ++i) {
        positions.push_back(CellToWorld(WayPoints.GetWaypoint(i)));
    }
}

bool CCoarsePath::IsWithinCells(const C2DVector& a, const C2DVector& b, int32_t tolerance) {
    const CGridPosition ca = CCoordConverter::WorldToGridPos(a);
    const CGridPosition cb = CCoordConverter::WorldToGridPos(b);
    // Tolerance 0 asks for the same cell, and 1 also accepts the diagonal neighbours.
    return std::abs(ca.X - cb.X) <= tolerance && std::abs(ca.Y - cb.Y) <= tolerance;
}

// The landscape, the cost and filter callbacks and the keep-every-tile setting are not written, so
// their owner has to set them again after loading.
void CCoarsePath::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("WayPoints", 1, 1, 0);
    WayPoints.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->SerializeInt32(PlayerID, "PlayerID", 0);
    serializer->SerializeInt32(PlayerSectorType, "PlayerSectorType", 0);
    serializer->SerializeBool(IgnorePlayerSectors, "IgnorePlayerSectors", 0);
}

}  // namespace EGL
