/*
 * Moves waypoints onto straight lines between chosen fixed points, without changing their number.
 * A line is accepted only if its new points lie in the given player sector. StraightenIfValid is
 * the guarded way in. Without RoadMode, Straighten treats the path as one range; with it,
 * CollectRoadIndices picks the points on roads and along a road edge, Reduce thins them out, and
 * StraightenBetween straightens from each remaining point to the next.
 */
#include "EGameLogic/Paths/PathStraightener.h"

#include <algorithm>

#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

namespace {

// Either bit is enough for a square to count as road.
constexpr uint32_t kRoadFlags = 0x20000u | 0x40000u;
constexpr float kHalfPi = 1.5707964f;

}  // namespace

CPathStraightener::CPathStraightener(std::vector<C2DVector>& waypoints, int32_t player, int32_t sectorType,
                                     uint32_t sector, int32_t unitSize, const CLandscapeBase* landscape)
    : m_Waypoints(waypoints),
      m_Count(static_cast<uint32_t>(waypoints.size())),
      m_Player(player),
      m_Sector(sector),
      m_UnitSize(unitSize),
      m_SectorType(sectorType),
      m_Valid(sector >= 1 && unitSize >= 1 && unitSize <= 4 && sectorType >= 0 && sectorType <= 4 && player >= 0),
      m_Landscape(landscape != nullptr ? landscape : GetLogicLandscape()) {}

// Straighten and its helpers use m_Landscape without a null check, so the test has to be made
// here. True means that straightening was tried, not that a point moved.
bool CPathStraightener::StraightenIfValid() {
    if (!m_Valid || m_Landscape == nullptr) return false;
    Straighten();
    return true;
}

bool CPathStraightener::InSector(const C2DVector& position) const {
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    // Keeps the sector lookup to squares of the grid; a point outside counts as out of the sector.
    if (!m_Landscape->IsInsideSquareGrid(square.X, square.Y)) return false;
    return m_Landscape->GetPlayerSectorAt(static_cast<uint32_t>(m_Player), static_cast<uint32_t>(m_SectorType),
                                          square.X, square.Y, m_UnitSize) == m_Sector;
}

bool CPathStraightener::StraightenRange(uint32_t s, uint32_t e) {
    const auto size = static_cast<uint32_t>(m_Waypoints.size());
    // The kMaxRange test also keeps h inside the line array below.
    if (s >= size || e >= size || s >= e || e - s >= kMaxRange) return false;
    const C2DVector d = m_Waypoints[e] - m_Waypoints[s];
    // Ends that coincide give no direction, and the division by length would fail.
    if (d.IsNearlyZero(1e-10f)) return false;
    const float length = d.GetLength();
    const C2DVector unit = d / length;
    // Spreads the points evenly: a length of 400 from index 2 to 6 gives a step of 100 and new
    // points at 100, 200 and 300.
    const float step = length / static_cast<float>(e - s);
    C2DVector line[kMaxRange];
    for (uint32_t h = 1; h < e - s; ++h) {
        line[h] = m_Waypoints[s] + unit * (step * static_cast<float>(h));
        if (!InSector(line[h])) return false;
    }
    // Written only after every point has passed, so a refused range stays exactly as it was.
    for (uint32_t h = 1; h < e - s; ++h) m_Waypoints[s + h] = line[h];
    return true;
}

void CPathStraightener::StraightenRangeOrHalves(uint32_t s, uint32_t e) {
    const auto size = static_cast<uint32_t>(m_Waypoints.size());
    if (s >= size || e >= size || e < s || e - s <= 1) return;
    if (StraightenRange(s, e)) return;
    // Tried once, without further splitting: 0 to 9 becomes 0 to 4 and 4 to 9. Each half stands or
    // falls alone, and the middle point keeps its place.
    const uint32_t m = s + (e - s) / 2;
    StraightenRange(s, m);
    StraightenRange(m, e);
}

// Outside the grid, blocking is left unwritten, so callers have to look at inside first.
bool CPathStraightener::HasRoadFlag(const C2DVector& position, bool& blocking, bool& inside) const {
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    inside = m_Landscape->IsInsideSquareGrid(square.X, square.Y);
    if (!inside) return false;
    const uint32_t word = m_Landscape->GetGrid().GetCell(square.X, square.Y);
    blocking = EPath::IsBlockingCell(word, false);
    return (word & kRoadFlags) != 0;
}

void CPathStraightener::CollectRoadIndices(uint32_t n, std::vector<uint32_t>& road,
                                           std::vector<uint32_t>& edge) const {
    // Straighten passes the same static lists each time, so the old indices have to go.
    road.clear();
    edge.clear();
    // The last point has no next one to give a heading, so its index never enters either list.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const float a = m_Waypoints[i].GetAngleTo(m_Waypoints[i + 1]);
        bool blocking = false;
        bool inside = false;
        const bool onRoad = HasRoadFlag(m_Waypoints[i], blocking, inside);
        if (onRoad) road.push_back(i);
        // Looks one cell width to the side: a point on the road a quarter turn one way, a point
        // off it the other way. Both thus find the same edge of the road, from within or from just
        // outside.
        const C2DVector side = m_Waypoints[i] + C2DVector(100.0f, 0.0f).GetRotated(onRoad ? a - kHalfPi : a + kHalfPi);
        const bool sideRoad = HasRoadFlag(side, blocking, inside);
        if (!inside) continue;
        const bool isEdge = onRoad ? (!sideRoad || blocking) : sideRoad;
        if (isEdge) edge.push_back(i);
    }
}

// Returns the largest position up to j for which the points in between stay within
// kReduceTolerance of the line from i. It needs j >= i, as the values are unsigned, and ends at i
// + 1 at the latest.
uint32_t CPathStraightener::FurthestWithin(const std::vector<uint32_t>& indices, uint32_t i, uint32_t j) const {
    while (true) {
        if (j - i <= 1) return j;
        const C2DVector& a = m_Waypoints[indices[i]];
        const C2DVector& b = m_Waypoints[indices[j]];
        if (a.IsNearlyEqual(b, 1e-10f)) return j;
        const C2DVector u = (b - a).GetNormalized();
        bool far = false;
        for (uint32_t k = i + 1; k < j && !far; ++k) {
            const C2DVector p = m_Waypoints[indices[k]] - a;
            const float along = p.X * u.X + p.Y * u.Y;
            // What is left after taking off the part along the line is the sideways distance. From
            // (0, 0) towards (400, 0), point (200, 30) leaves (0, 30), and 900 is compared with
            // the squared tolerance.
            const C2DVector off = p - u * along;
            far = off.X * off.X + off.Y * off.Y > kReduceTolerance * kReduceTolerance;
        }
        if (!far) return j;
        --j;
    }
}

void CPathStraightener::ReduceRange(std::vector<uint32_t>& indices, uint32_t i, uint32_t j) const {
    while (j - i > 1) {
        const uint32_t k = FurthestWithin(indices, i, j);
        // Skipped entries become copies of the start instead of being erased, so positions stay
        // valid during the loop. {2, 3, 5, 8} with k = 2 becomes {2, 2, 5, 8}, which Reduce cuts
        // to {2, 5, 8}.
        for (uint32_t h = i + 1; h < k; ++h) indices[h] = indices[i];
        if (j - k <= 1) return;
        i = k;
    }
}

void CPathStraightener::Reduce(std::vector<uint32_t>& indices) const {
    if (indices.size() < 3) return;
    ReduceRange(indices, 0, static_cast<uint32_t>(indices.size() - 1));
    // std::unique drops only neighbouring duplicates, which is enough because the copies directly
    // follow their original.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

void CPathStraightener::StraightenBetween(const std::vector<uint32_t>& indices) {
    for (size_t k = 0; k + 1 < indices.size(); ++k) {
        if (indices[k] < indices[k + 1]) StraightenRangeOrHalves(indices[k], indices[k + 1]);
    }
}

void CPathStraightener::Straighten() {
    const uint32_t n = std::min(m_Count, static_cast<uint32_t>(m_Waypoints.size()));
    if (n < 3) return;
    if (!RoadMode) {
        StraightenRangeOrHalves(0, n - 1);
        return;
    }
    // The road mode's scratch lists, kept with their capacity for every
    // straightening.
    static std::vector<uint32_t> road;
    static std::vector<uint32_t> edge;
    CollectRoadIndices(n, road, edge);
    // One edge point bounds no range, so the road points serve instead; the path before the first
    // and after the last of them is left alone.
    if (edge.size() < 2) {
        Reduce(road);
        StraightenBetween(road);
        return;
    }
    // Has to run before Reduce and the straightening, so that it gets all edge points at their
    // unmoved positions.
    if (MarkOutput != nullptr) {
        for (uint32_t i : edge) MarkOutput->push_back(m_Waypoints[i]);
    }
    Reduce(edge);
    StraightenBetween(edge);
    if (FinishEnds) {
        // Joins the outermost edge points to the two ends of the whole path.
        if (edge.front() != 0) StraightenRangeOrHalves(0, edge.front());
        if (edge.back() != n - 1) StraightenRangeOrHalves(edge.back(), n - 1);
    } else if (!road.empty()) {
        // Goes only as far as the outermost road points, leaving the stretches beyond them as they
        // are. The order tests make sure that each range runs forward.
        if (edge.front() != 0 && road.front() < edge.front()) StraightenRangeOrHalves(road.front(), edge.front());
        if (edge.back() != n - 1 && edge.back() < road.back()) StraightenRangeOrHalves(edge.back(), road.back());
    }
}

}  // namespace EGL
