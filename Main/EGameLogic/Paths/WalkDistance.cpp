/*
 * Measures the length of a coarse path between two positions and keeps the result until a setter
 * marks it dirty. A query meets the cheap refusals first, the straight-line limit and the
 * comparison of sectors, and a path is planned only when neither applies.
 */
#include "EGameLogic/Paths/WalkDistance.h"

#include <cmath>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Paths/CoarsePath.h"

namespace EGL {

CWalkDistance::CWalkDistance(const CLandscapeBase& landscape, const C2DVector& from, const C2DVector& to,
                             int32_t unitSize)
    : m_Landscape(&landscape), m_From(from), m_To(to), m_UnitSize(unitSize) {}

CWalkDistance::CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                             const C2DVector& to, int32_t unitSize)
    : m_Landscape(&landscape), m_From(from), m_To(to), m_Player(player), m_UnitSize(unitSize), m_Kind(kind) {}

CWalkDistance::CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                             const C2DVector& to, bool skipSectorCheck, int32_t unitSize, C2DVector* goalUsed)
    : m_Landscape(&landscape),
      m_From(from),
      m_To(to),
      m_Player(player),
      m_UnitSize(unitSize),
      m_Kind(kind),
      m_GoalUsed(goalUsed),
      m_SkipSectorCheck(skipSectorCheck) {}

CWalkDistance::CWalkDistance(const CLandscapeBase& landscape, int32_t player, int32_t kind, const C2DVector& from,
                             const C2DVector& to, float maximum, int32_t unitSize)
    : m_Landscape(&landscape),
      m_From(from),
      m_To(to),
      m_Player(player),
      m_UnitSize(unitSize),
      m_Kind(kind),
      m_Maximum(maximum) {}

float CWalkDistance::GetWalkDistance() {
    // The landscape itself is not watched: after a change to the map, a kept object goes on
    // returning the distance it worked out before.
    if (m_Dirty) {
        m_Distance = Compute();
        m_Dirty = false;
    }
    return m_Distance;
}

float CWalkDistance::Compute() const {
    // A maximum of 0 or less and the default kUnreachable both mean no limit. With the default,
    // the square below overflows to infinity, but it is read only when limited is true.
    const bool limited = m_Maximum > 0.0f && m_Maximum != kUnreachable;
    const float dx = m_To.X - m_From.X;
    const float dy = m_To.Y - m_From.Y;
    // Equal positions give 0 before the sectors are looked at, so this holds on blocked ground
    // too.
    if (std::fabs(dx) <= 1e-10f && std::fabs(dy) <= 1e-10f) return 0.0f;
    const float squaredMaximum = m_Maximum * m_Maximum;
    if (limited && dx * dx + dy * dy > squaredMaximum) return kUnreachable;
    if (!m_SkipSectorCheck) {
        const auto player = static_cast<uint32_t>(m_Player);
        const auto kind = static_cast<uint32_t>(m_Kind);
        if (m_Landscape->GetSectorID(player, kind, m_From, m_UnitSize) !=
            m_Landscape->GetSectorID(player, kind, m_To, m_UnitSize)) {
            return kUnreachable;
        }
    }
    CCoarsePath path(*m_Landscape);
    path.SetPlayer(m_Player, m_Kind);
    path.SetTileCost(m_Cost, m_CostContext);
    if (!path.Calculate(m_From, m_To, m_SkipSectorCheck, m_UnitSize, m_GoalUsed)) return kUnreachable;
    float distance = 0.0f;
    C2DVector last = m_From;
    const EPath::CWaypoints& waypoints = path.GetWaypoints();
    for (int32_t i = 0; i < waypoints.GetCacheCount(); ++i) {
        const C2DVector next = CCoarsePath::CellToWorld(waypoints.GetWaypoint(i));
        // The limit bounds each waypoint's straight distance from the start, not the length
        // walked, so a path that winds within that circle can still return more than the maximum.
        if (limited && m_From.GetSquaredDistance(next) > squaredMaximum) return kUnreachable;
        distance += last.GetDistance(next);
        last = next;
    }
    // When the cached waypoints end short of the target, the rest counts as one straight line.
    return distance + last.GetDistance(m_To);
}

}  // namespace EGL
