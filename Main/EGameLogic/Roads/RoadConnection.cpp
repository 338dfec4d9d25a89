/*
 * Answers whether two points are linked by roads, and how long the link is.
 * DoesRoadConnectionExist settles the simple cases first, then fills a waypoint graph with the
 * roads around both points and those of their common sector. FindPath adds the two points, freezes
 * the graph and runs an A* search over it, and ReconstructPath follows the parent records back
 * from the goal. Roads must therefore go in before FindPath, since a sorted graph takes no new
 * nodes. Nodes name their neighbours by position, while the search works with node indices, which
 * hold once the nodes are sorted.
 */
#include "EGameLogic/Roads/RoadConnection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Roads/RoadWorld.h"

namespace EGL {
namespace {

// Waypoints up to this far apart are linked in Finalize even when no road runs between them, so
// small gaps do not break a connection.
constexpr float kJoinDistance = 800.0f;
// Added to the query radius when AddRoadsNear decides whether a road end or the nearest point on a
// road is close enough.
constexpr float kNearEndExtra = 400.0f;
constexpr float kSectorWalkStep = 100.0f;
constexpr uint32_t kCounterLimit = 0x7FFFFFFEu;

bool IsSameWaypoint(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, 1e-10f); }

float WaySquaredLength(const C2DVector& v) { return v.X * v.X + v.Y * v.Y; }

uint64_t PositionKey(const C2DVector& p) {
    // Adding zero folds -0 into 0, so the key compares as the floats do.
    const float x = p.X + 0.0f;
    const float y = p.Y + 0.0f;
    uint32_t bx = 0;
    uint32_t by = 0;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    return (static_cast<uint64_t>(bx) << 32) | by;
}

bool PositionLess(const C2DVector& a, const C2DVector& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }

uint32_t SectorOf(const C2DVector& p) { return GetRoadWorld().GetRoadSector(p); }

// Walks from the end towards the other end in steps of 100 for a point in
// the sector; the end itself when it lies there.  False for none.
bool EndInSector(const C2DVector& end, const C2DVector& other, uint32_t sector, C2DVector& out) {
    // Sector 0 means that the point lies in no sector. Only such an end is walked inwards; an end
    // in a different real sector rules the road out at once.
    const uint32_t own = SectorOf(end);
    if (own == sector) {
        out = end;
        return true;
    }
    if (own != 0) return false;
    const C2DVector d = other - end;
    const float length = d.GetLength();
    // An infinite length would make the step below useless, so such a road counts as not found.
    if (!std::isfinite(length)) return false;
    // The count is rounded and must exceed 3, so roads shorter than 350 are not walked. A length
    // of 1000 gives n = 10 and samples at 100 to 900, leaving out both ends.
    const double n = std::round(static_cast<double>(length) * 0.01);
    if (n <= 3.0) return false;
    const C2DVector step = d * (kSectorWalkStep / length);
    // Only the points over the map can lie in a sector.
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return false;
    const CRoadRegionArray& regions = manager->GetRegions();
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (!ClipRayToBox(end, d * (1.0f / length), length, C2DVector(0, 0),
                      C2DVector(regions.GetMapWidth(), regions.GetMapHeight()), t0, t1)) {
        return false;
    }
    // The clip gives distances along the road, turned here into step numbers: t0 = 250 starts at
    // step 3. This bounds the loop by the size of the map and not by the length of the road.
    const double first = std::max(1.0, std::ceil(static_cast<double>(t0) / kSectorWalkStep));
    const double last = std::min(n - 1.0, std::floor(static_cast<double>(t1) / kSectorWalkStep));
    for (double i = first; i <= last; i += 1.0) {
        const C2DVector p = end + step * static_cast<float>(i);
        if (SectorOf(p) == sector) {
            out = p;
            return true;
        }
    }
    return false;
}

// Without an index set this goes through all regions. A road listed in several regions is visited
// once for each, so visitors must bear repeats; the ones here do, because AddEdge ignores links
// that exist already.
template <class F>
void ForEachRoadOfRegions(const std::set<int32_t>* indices, F&& visit) {
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    const CRoadRegionArray& regions = manager->GetRegions();
    if (indices != nullptr) {
        for (const int32_t index : *indices) {
            for (const CRoad* road : regions.GetRegion(index)->RoadVector) visit(*road);
        }
        return;
    }
    for (int32_t index = 0; index < regions.GetRegionCount(); ++index) {
        for (const CRoad* road : regions.GetRegion(index)->RoadVector) visit(*road);
    }
}

}  // namespace

// ---- graph ----------------------------------------------------------------------

CRoadWaypointGraph::CRoadWaypointGraph(float nearDistance, float joinDistance, float maxPathLength)
    : m_NearDistance(nearDistance), m_JoinDistance(joinDistance), m_MaxPathLength(maxPathLength) {}

// Distances are cut to whole units, so 141.4 costs 141. Path costs and the length limit are
// compared in these units, while the reported length is summed from the uncut distances.
int64_t CRoadWaypointGraph::Cost(const C2DVector& a, const C2DVector& b) const {
    // Stored roads may lie so far apart that their distance overflows to
    // infinity; such a step costs the most any step can, so sums of steps
    // still fit.
    constexpr float kMaxStepCost = 1.0e12f;
    const float distance = a.GetDistance(b);
    // The negated test also catches a distance that is not a number, which could not be cast to an
    // integer.
    if (!(distance < kMaxStepCost)) return static_cast<int64_t>(kMaxStepCost);
    return static_cast<int64_t>(distance);
}

// Uses the hash lookup while the graph is being filled and a binary search once Finalize has
// sorted the nodes and cleared the lookup. Returns -1 for an unknown position.
int32_t CRoadWaypointGraph::FindNode(const C2DVector& position) const {
    if (!m_Sorted) {
        const auto it = m_Lookup.find(PositionKey(position));
        return it != m_Lookup.end() ? it->second : -1;
    }
    const auto it = std::lower_bound(m_Nodes.begin(), m_Nodes.end(), position,
                                     [](const SWaypointNode& node, const C2DVector& p) {
                                         return PositionLess(node.Position, p);
                                     });
    return it != m_Nodes.end() && it->Position == position ? static_cast<int32_t>(it - m_Nodes.begin()) : -1;
}

int32_t CRoadWaypointGraph::FindOrAddNode(const C2DVector& position) {
    const int32_t found = FindNode(position);
    // Once sorted, an unknown position gives -1 and is not added, as a node appended at the back
    // would break the order that the binary search relies on.
    if (found >= 0 || m_Sorted) return found;
    const int32_t index = static_cast<int32_t>(m_Nodes.size());
    SWaypointNode node;
    node.Position = position;
    m_Nodes.push_back(node);
    m_Lookup.emplace(PositionKey(position), index);
    return index;
}

void CRoadWaypointGraph::AddNeighbour(SWaypointNode& node, const C2DVector& position, bool& added) {
    if (std::find(node.Neighbours.begin(), node.Neighbours.end(), position) != node.Neighbours.end()) return;
    // Neighbours are kept as positions because sorting moves the nodes, which would make stored
    // indices point at the wrong ones.
    node.Neighbours.push_back(position);
    added = true;
}

bool CRoadWaypointGraph::AddEdge(const C2DVector& a, const C2DVector& b) {
    // Both nodes are looked up as indices before either is touched: adding the second can move the
    // whole vector, and a reference to the first would then dangle.
    const int32_t ia = FindOrAddNode(a);
    const int32_t ib = FindOrAddNode(b);
    if (ia < 0 || ib < 0) return false;
    bool added = false;
    AddNeighbour(m_Nodes[static_cast<size_t>(ia)], b, added);
    AddNeighbour(m_Nodes[static_cast<size_t>(ib)], a, added);
    return added;
}

void CRoadWaypointGraph::AddPoint(const C2DVector& position) {
    FindOrAddNode(position);
    // With no near distance the point becomes a node without links of its own, and only earlier
    // edges or the joining in Finalize can connect it.
    if (!(m_NearDistance > 0.0f)) return;
    const float nearSquared = m_NearDistance * m_NearDistance;
    std::vector<C2DVector> near;
    for (const SWaypointNode& node : m_Nodes) {
        if (node.Position != position && WaySquaredLength(node.Position - position) <= nearSquared) {
            near.push_back(node.Position);
        }
    }
    for (const C2DVector& other : near) AddEdge(position, other);
}

void CRoadWaypointGraph::Finalize() {
    // Sorting by x and then y serves both the binary search in FindNode and the early break in the
    // joining loop. From here on the set of nodes and their indices are fixed.
    std::stable_sort(m_Nodes.begin(), m_Nodes.end(), [](const SWaypointNode& a, const SWaypointNode& b) {
        return PositionLess(a.Position, b.Position);
    });
    for (size_t i = 0; i < m_Nodes.size(); ++i) m_Nodes[i].Index = static_cast<int32_t>(i);
    m_Sorted = true;
    m_Lookup.clear();
    if (!(m_JoinDistance > 0.0f)) return;
    const float joinSquared = m_JoinDistance * m_JoinDistance;
    // Sorted by x: only the following nodes up to the join distance along x
    // can be near.
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        for (size_t j = i + 1; j < m_Nodes.size(); ++j) {
            const C2DVector a = m_Nodes[i].Position;
            const C2DVector b = m_Nodes[j].Position;
            // With nodes at x = 0, 500 and 900, the first is compared with the second, and the
            // third ends its inner loop because 900 is past the join distance of 800.
            if (b.X - a.X > m_JoinDistance) break;
            if (a != b && WaySquaredLength(b - a) <= joinSquared) AddEdge(a, b);
        }
    }
}

void CRoadWaypointGraph::Prepare(const C2DVector& start, const C2DVector& goal, int32_t& startIndex,
                                 int32_t& goalIndex) {
    // Points this close need no graph. Equal indices tell FindPath to succeed at once, even when
    // the graph has no nodes at all.
    if (WaySquaredLength(goal - start) <= m_NearDistance * m_NearDistance) {
        startIndex = 0;
        goalIndex = 0;
        return;
    }
    // Both points must be in before Finalize, which links them to waypoints within the join
    // distance and closes the graph to new nodes.
    AddPoint(start);
    AddPoint(goal);
    Finalize();
    startIndex = FindNode(start);
    goalIndex = FindNode(goal);
}

void CRoadWaypointGraph::AddRoadsNear(const C2DVector& p, float radius, bool roadsOnly) {
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    const float reach = radius + kNearEndExtra;
    const float reachSquared = reach * reach;
    const uint32_t sector = SectorOf(p);
    std::set<int32_t> indices;
    // The set holds each region index once, so a region is not scanned twice for the same point.
    manager->GetRegions().CollectRegionsOfRect(p.X - radius, p.Y - radius, p.X + radius, p.Y + radius, indices);
    ForEachRoadOfRegions(&indices, [&](const CRoad& road) {
        if (roadsOnly && road.IsTrail) return;
        const C2DVector a = road.RoadPoints.First;
        const C2DVector b = road.RoadPoints.Second;
        if (IsSameWaypoint(a, b)) return;
        const bool aIn = SectorOf(a) == sector;
        const bool bIn = SectorOf(b) == sector;
        if (!aIn && !bIn) return;
        bool joined = false;
        for (const auto& [end, in] : {std::pair<C2DVector, bool>(a, aIn), std::pair<C2DVector, bool>(b, bIn)}) {
            // An end within reach is linked straight to p. It also counts as joined when p lies on
            // it, which needs no edge and makes the projection below unnecessary.
            if (in && WaySquaredLength(end - p) <= reachSquared) {
                if (!IsSameWaypoint(p, end)) AddEdge(p, end);
                joined = true;
            }
        }
        if (joined) return;
        const C2DVector d = b - a;
        const float length = d.GetLength();
        const C2DVector unit = d * (1.0f / length);
        // Projects p onto the road for roads whose ends are too far off. With reach 1000, a road
        // from (0, 0) to (5000, 0) and p at (2500, 300), t is 2500 and the foot (2500, 0) is 300
        // away, so p is linked although both ends are over 2500 away.
        const float t = (p - a).X * unit.X + (p - a).Y * unit.Y;
        if (t < 0.0f || t > length) return;
        const C2DVector foot = a + unit * t;
        if (WaySquaredLength(foot - p) > reachSquared) return;
        if (aIn && !IsSameWaypoint(a, p)) AddEdge(p, a);
        if (bIn && !IsSameWaypoint(b, p)) AddEdge(p, b);
        // The direct links to the ends stay even when the foot is of no use as a waypoint, because
        // it coincides with p or lies in another sector.
        if (IsSameWaypoint(foot, p) || SectorOf(foot) != sector) return;
        AddEdge(p, foot);
        if (!IsSameWaypoint(a, foot)) AddEdge(foot, a);
        if (!IsSameWaypoint(b, foot)) AddEdge(foot, b);
    });
}

void CRoadWaypointGraph::AddRoadsOfSector(uint32_t sector, bool roadsOnly) {
    ForEachRoadOfRegions(nullptr, [&](const CRoad& road) {
        if (roadsOnly && road.IsTrail) return;
        const C2DVector a = road.RoadPoints.First;
        const C2DVector b = road.RoadPoints.Second;
        if (IsSameWaypoint(a, b)) return;
        C2DVector from;
        C2DVector to;
        // An end outside every sector is replaced by the first sampled point inside this one, so a
        // road that overhangs the sector still counts with its inner part. If either end finds
        // none, the road is left out.
        if (!EndInSector(a, b, sector, from) || !EndInSector(b, a, sector, to)) return;
        if (!IsSameWaypoint(from, to)) AddEdge(from, to);
    });
}

// ---- search ---------------------------------------------------------------------

void CRoadConnectionSearch::Open(int32_t index, bool& refill) {
    // The heap holds at most kHeapSize records and the rest wait unsorted in the overflow. A
    // record that goes there with a lower F than the largest noted for the heap asks for a refill,
    // so that it does not wait behind dearer ones.
    SRecord& record = m_Records[static_cast<size_t>(index)];
    record.Open = true;
    ++m_Insertions;
    if (m_Heap.size() < kHeapSize) {
        record.InHeap = true;
        m_Heap.push_back(index);
        std::push_heap(m_Heap.begin(), m_Heap.end(),
                       [this](int32_t a, int32_t b) { return m_Records[a].F > m_Records[b].F; });
        m_HeapLargestF = std::max(m_HeapLargestF, record.F);
        return;
    }
    m_Overflow.push_back(index);
    if (record.F < m_HeapLargestF) refill = true;
}

void CRoadConnectionSearch::ReorderHeap() {
    std::make_heap(m_Heap.begin(), m_Heap.end(),
                   [this](int32_t a, int32_t b) { return m_Records[a].F > m_Records[b].F; });
}

void CRoadConnectionSearch::Refill() {
    for (const int32_t index : m_Heap) {
        m_Records[static_cast<size_t>(index)].InHeap = false;
        m_Overflow.push_back(index);
    }
    m_Heap.clear();
    const auto byF = [this](int32_t a, int32_t b) { return m_Records[a].F < m_Records[b].F; };
    size_t take = m_Overflow.size();
    if (m_Overflow.size() >= kHeapSize) {
        // The average number of records opened per expansion, up to 15, is left free in the heap
        // for coming neighbours. With 60 insertions over 10 expansions, 6 places stay empty.
        const uint32_t ratio = m_Insertions / std::max<uint32_t>(1, m_Expansions);
        take = kHeapSize - std::min<uint32_t>(15, ratio);
        // Brings the cheapest records to the front without sorting them fully; the one at take - 1
        // is then the largest F that goes into the heap.
        std::nth_element(m_Overflow.begin(), m_Overflow.begin() + static_cast<ptrdiff_t>(take - 1), m_Overflow.end(),
                         byF);
        m_HeapLargestF = m_Records[static_cast<size_t>(m_Overflow[take - 1])].F;
    } else {
        m_HeapLargestF = 0;
        for (const int32_t index : m_Overflow) m_HeapLargestF = std::max(m_HeapLargestF, m_Records[index].F);
    }
    m_Heap.assign(m_Overflow.begin(), m_Overflow.begin() + static_cast<ptrdiff_t>(take));
    m_Overflow.erase(m_Overflow.begin(), m_Overflow.begin() + static_cast<ptrdiff_t>(take));
    for (const int32_t index : m_Heap) m_Records[static_cast<size_t>(index)].InHeap = true;
    ReorderHeap();
}

int32_t CRoadConnectionSearch::TakeBest() {
    if (m_Heap.empty()) {
        if (m_Overflow.empty()) return -1;
        Refill();
    }
    std::pop_heap(m_Heap.begin(), m_Heap.end(),
                  [this](int32_t a, int32_t b) { return m_Records[a].F > m_Records[b].F; });
    const int32_t best = m_Heap.back();
    m_Heap.pop_back();
    SRecord& record = m_Records[static_cast<size_t>(best)];
    // Clearing both flags marks the record as expanded, which lets FindPath open it again if a
    // cheaper way to it turns up.
    record.Open = false;
    record.InHeap = false;
    if (m_Heap.empty()) m_HeapLargestF = 0;
    return best;
}

void CRoadConnectionSearch::GetNeighbours(int32_t current, std::vector<int32_t>& out) const {
    const std::vector<SWaypointNode>& nodes = m_Graph.GetNodes();
    const SWaypointNode& node = nodes[static_cast<size_t>(current)];
    const float limit = m_Graph.GetMaxPathLength();
    const int64_t g = m_Records[static_cast<size_t>(current)].G;
    for (const C2DVector& position : node.Neighbours) {
        const int32_t index = m_Graph.FindNode(position);
        if (index < 0) continue;
        // A negative limit means none. With a limit of 1000 and 700 already spent, a step of 301
        // is dropped and one of 300 is kept.
        if (limit >= 0.0f && g + m_Graph.Cost(node.Position, position) > static_cast<int64_t>(limit)) continue;
        if (index == m_Goal) {
            // A goal within the limit displaces all other neighbours, since FindPath ends as soon
            // as it meets it.
            out.assign(1, index);
            return;
        }
        out.push_back(index);
    }
}

bool CRoadConnectionSearch::FindPath(const C2DVector& start, const C2DVector& goal) {
    m_Heap.clear();
    m_Overflow.clear();
    m_HeapLargestF = 0;
    m_Expansions = 0;
    m_Insertions = 0;
    m_StartPosition = start;
    m_GoalPosition = goal;
    m_Graph.Prepare(start, goal, m_Start, m_Goal);
    // At least one record is kept because Prepare may return index 0 for a graph without nodes.
    m_Records.assign(std::max<size_t>(1, m_Graph.GetNodes().size()), SRecord{});
    if (m_Start < 0 || m_Goal < 0) return false;
    SRecord& goalRecord = m_Records[static_cast<size_t>(m_Goal)];
    goalRecord.Seen = true;
    // A goal without a parent makes ReconstructPath return the straight pair of points, which is
    // the right answer when start and goal coincide.
    goalRecord.Parent = -1;
    if (m_Start == m_Goal) return true;

    // The reference stays good for the whole search, as the graph is closed and no node can be
    // added or moved.
    const std::vector<SWaypointNode>& nodes = m_Graph.GetNodes();
    SRecord& first = m_Records[static_cast<size_t>(m_Start)];
    first.Seen = true;
    first.G = 0;
    first.H = m_Graph.Cost(start, goal);
    first.F = first.H;
    bool refill = false;
    Open(m_Start, refill);

    std::vector<int32_t> neighbours;
    for (;;) {
        const int32_t current = TakeBest();
        if (current < 0) return false;
        ++m_Expansions;
        neighbours.clear();
        GetNeighbours(current, neighbours);
        const C2DVector here = nodes[static_cast<size_t>(current)].Position;
        const int64_t g = m_Records[static_cast<size_t>(current)].G;
        bool reorder = false;
        refill = false;
        for (auto it = neighbours.rbegin(); it != neighbours.rend(); ++it) {
            const int32_t next = *it;
            const int64_t cost = g + m_Graph.Cost(here, nodes[static_cast<size_t>(next)].Position);
            SRecord& record = m_Records[static_cast<size_t>(next)];
            // The last step costs the same as the H of the current record, so the finished path
            // costs exactly the F for which that record was taken.
            if (next == m_Goal) {
                record.G = cost;
                record.F = cost;
                record.Parent = current;
                return true;
            }
            if (record.Seen) {
                if (cost >= record.G) continue;
                record.G = cost;
                record.F = cost + record.H;
                record.Parent = current;
                // F has changed in place, so the heap order no longer holds. It is restored once
                // after the loop, before TakeBest pops again.
                if (record.InHeap) {
                    reorder = true;
                } else if (!record.Open) {
                    Open(next, refill);
                } else if (record.F < m_HeapLargestF) {
                    refill = true;
                }
                continue;
            }
            record.Seen = true;
            record.G = cost;
            record.H = m_Graph.Cost(nodes[static_cast<size_t>(next)].Position, goal);
            record.F = cost + record.H;
            record.Parent = current;
            Open(next, refill);
        }
        // Only the ratio of the two counters matters to Refill, so halving both keeps them in
        // range and leaves it nearly unchanged.
        if (m_Expansions > kCounterLimit || m_Insertions > kCounterLimit) {
            m_Expansions /= 2;
            m_Insertions /= 2;
        }
        // Refill rebuilds the heap order itself, so a pending reorder needs no separate call.
        if (refill) {
            Refill();
        } else if (reorder) {
            ReorderHeap();
        }
    }
}

std::vector<C2DVector> CRoadConnectionSearch::ReconstructPath() const {
    const SRecord& goal = m_Records[static_cast<size_t>(std::max(0, m_Goal))];
    // This is also the outcome after a failed search, so the path means something only when
    // FindPath returned true.
    if (goal.Parent < 0) return {m_StartPosition, m_GoalPosition};
    const std::vector<SWaypointNode>& nodes = m_Graph.GetNodes();
    std::vector<C2DVector> path{nodes[static_cast<size_t>(m_Goal)].Position};
    int32_t index = m_Goal;
    // The step count bounds the walk by the number of records, so it ends even if the parents
    // never led back to the start.
    for (size_t steps = 0; index != m_Start && steps < m_Records.size(); ++steps) {
        index = m_Records[static_cast<size_t>(index)].Parent;
        if (index < 0) break;
        path.push_back(nodes[static_cast<size_t>(index)].Position);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// ---- the question ------------------------------------------------------------------

SRoadConnectionResult DoesRoadConnectionExist(const SRoadConnectionQuery& query) {
    SRoadConnectionResult result;
    const IRoadWorld& world = GetRoadWorld();
    const C2DVector& s = query.Start;
    const C2DVector& e = query.End;
    // Invalid input returns the default result, apart from the not connected code set further
    // down. The negated test also turns away a radius that is not a number.
    if (!world.IsPositionInWorld(s) || !world.IsPositionInWorld(e) || !(query.Radius >= 0.0f)) return result;
    const uint32_t sector = world.GetRoadSector(s);
    const uint32_t endSector = world.GetRoadSector(e);
    if (sector == 0 || endSector == 0) return result;
    result.Code = RoadConnectionNotConnected;
    if (sector != endSector) return result;
    const float limit = query.MaxLength < 0.0f ? FLT_MAX : query.MaxLength;
    // A limit of 0 leaves no length to travel, so only coinciding points are connected.
    if (limit == 0.0f) {
        if (IsSameWaypoint(s, e)) result.Code = RoadConnectionConnected;
        return result;
    }
    // The near distance is capped by the limit: with radius 500 and limit 200, points 300 apart do
    // not pass this shortcut. When it does apply, Length keeps its initial value.
    const float near = std::min(query.Radius, limit);
    if (near > 0.0f && s.GetDistance(e) <= near) {
        result.Code = RoadConnectionConnected;
        return result;
    }
    CRoadWaypointGraph graph(near, kJoinDistance, query.MaxLength >= 0.0f ? query.MaxLength : -1.0f);
    graph.AddRoadsNear(s, query.Radius, query.RoadsOnly);
    graph.AddRoadsNear(e, query.Radius, query.RoadsOnly);
    graph.AddRoadsOfSector(sector, query.RoadsOnly);
    CRoadConnectionSearch search(graph);
    if (!search.FindPath(s, e)) return result;
    const std::vector<C2DVector> path = search.ReconstructPath();
    // Every step counts, including links across gaps where no road runs.
    for (size_t i = 1; i < path.size(); ++i) result.Length += path[i - 1].GetDistance(path[i]);
    result.Code = RoadConnectionConnected;
    return result;
}

}  // namespace EGL
