#pragma once
// EGL::CWalkDistance: how far a unit would walk between two positions along
// its coarse path: the straight lines through the cached waypoints, then on
// to the target.  FLT_MAX when the target cannot be reached (or lies beyond
// the maximum).  Behaviors use it to compare candidates on foot.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "Pathfinding/Search/TileSearch.h"

namespace EGL {

class CLandscapeBase;

class CWalkDistance {
public:
    CWalkDistance(const CLandscapeBase& landscape, const C2DVector& from, const C2DVector& to, int32_t unitSize);
    CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                  const C2DVector& to, int32_t unitSize);
    // Skipping the sector check plans with best effort; goalUsed (optional)
    // receives the goal the path ended at.
    CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                  const C2DVector& to, bool skipSectorCheck, int32_t unitSize, C2DVector* goalUsed);
    // A maximum of 0 or less means none.
    CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                  const C2DVector& to, float maximum, int32_t unitSize);

    void SetFrom(const C2DVector& from) { m_From = from, m_Dirty = true; }
    void SetTo(const C2DVector& to) { m_To = to, m_Dirty = true; }
    void SetUnitSize(int32_t size) { m_UnitSize = size, m_Dirty = true; }
    void SetPlayer(int32_t player) { m_Player = player, m_Dirty = true; }
    void SetPlayerSectorKind(int32_t kind) { m_Kind = kind, m_Dirty = true; }
    void SetTileCost(EPath::TileCostFunction cost, void* context) {
        m_Cost = cost;
        m_CostContext = context;
        m_Dirty = true;
    }

    float GetWalkDistance();
    bool IsWalkDistanceReachable() { return GetWalkDistance() != kUnreachable; }

    static constexpr float kUnreachable = 3.40282347e+38f;

private:
    float Compute() const;

    const CLandscapeBase* m_Landscape;
    C2DVector m_From;
    C2DVector m_To;
    int32_t m_Player = 0;
    int32_t m_UnitSize = 1;
    int32_t m_Kind = 0;
    C2DVector* m_GoalUsed = nullptr;
    EPath::TileCostFunction m_Cost = nullptr;
    void* m_CostContext = nullptr;
    float m_Distance = kUnreachable;
    float m_Maximum = kUnreachable;
    bool m_SkipSectorCheck = false;
    bool m_Dirty = true;
};

}  // namespace EGL
