#pragma once
// EGL::CCoarsePath: a unit's route over the tiles of the tiling of its size:
// it knows the unit's player and player-sector kind, moves a start that
// lies in no player sector to the nearest cell that does, replaces an
// unreachable goal by the closest reachable one when asked, and keeps the
// waypoints of the tile search.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "Pathfinding/Search/TileSearch.h"
#include "Pathfinding/Search/Waypoints.h"

namespace Tw {
class ISerializer;
}

namespace EPath {
class ISectorDividingElements;
}

namespace EGL {

class CEntity;
class CLandscapeBase;

class CCoarsePath {
public:
    explicit CCoarsePath(const CLandscapeBase& landscape) : m_Landscape(&landscape) {}
    // Without a landscape nothing is planned until one is set.
    CCoarsePath() : m_Landscape(nullptr) {}
    void SetLandscape(const CLandscapeBase* landscape) { m_Landscape = landscape; }
    virtual ~CCoarsePath() = default;

    void SetPlayer(int32_t player, int32_t playerSectorKind) {
        PlayerID = player;
        PlayerSectorType = playerSectorKind;
    }
    // The entity's player and player-sector kind.
    void SetPlayerFromEntity(const CEntity& entity);
    void SetIgnorePlayerSectors(bool ignore) { IgnorePlayerSectors = ignore; }
    // Keep one waypoint per tile passed instead of thinning them.
    void SetKeepEveryTile(bool keep) { m_KeepEveryTile = keep; }
    void SetTileCost(EPath::TileCostFunction cost, void* context) {
        m_Cost = cost;
        m_CostContext = context;
    }
    void SetTileFilter(EPath::TileFilterFunction filter, void* context) {
        m_Filter = filter;
        m_FilterContext = context;
    }

    // Plans from one world position to another; answers whether a route
    // was written.  With best effort a goal in another player sector is
    // replaced by the reachable cell closest to it; goalUsed (optional)
    // receives the goal cell's world position.
    bool Calculate(const C2DVector& from, const C2DVector& to, bool bestEffort, int32_t unitSize,
                   C2DVector* goalUsed = nullptr);

    // The straight distances from `from` through the cached waypoints.
    float GetLength(const C2DVector& from) const;
    // The world positions of the first n cached waypoints in walking order.
    void GetWaypointPositions(std::vector<C2DVector>& positions, int32_t n) const;
    // The cells of both positions differ by at most the tolerance per axis.
    static bool IsWithinCells(const C2DVector& a, const C2DVector& b, int32_t tolerance);
    static C2DVector CellToWorld(uint32_t cell);

    EPath::CWaypoints& GetWaypoints() { return WayPoints; }
    const EPath::CWaypoints& GetWaypoints() const { return WayPoints; }

    // "WayPoints", "PlayerID", "PlayerSectorType", "IgnorePlayerSectors".
    void Serialize(Tw::ISerializer* serializer);
    // The same, as a member object of a member table.
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Serialize(serializer); }

    EPath::CWaypoints WayPoints;
    int32_t PlayerID = 0;
    int32_t PlayerSectorType = 0;
    bool IgnorePlayerSectors = false;

private:
    static bool FilterTile(uint32_t tile, const EPath::STile& record, void* context);

    const CLandscapeBase* m_Landscape;
    EPath::TileCostFunction m_Cost = nullptr;
    void* m_CostContext = nullptr;
    EPath::TileFilterFunction m_Filter = nullptr;
    void* m_FilterContext = nullptr;
    bool m_KeepEveryTile = false;
    // The owned-land tiles of the search running (for the filter).
    const EPath::ISectorDividingElements* m_SearchElements = nullptr;
};

}  // namespace EGL
