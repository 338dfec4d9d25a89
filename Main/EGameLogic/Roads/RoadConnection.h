#pragma once
// The road connection search: whether two map positions are joined by roads
// and how long the way along them is.  Each question builds a small
// waypoint graph from the roads (their ends, and where the two positions
// meet nearby roads), joins waypoints that lie close together, and runs a
// best-first search with the exact cost so far and the straight-line
// estimate.  Nothing is kept between questions.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

struct SRoadConnectionQuery {
    C2DVector Start;
    C2DVector End;
    bool RoadsOnly = false;
    float Radius = 1000.0f;
    float MaxLength = -1.0f;  // negative: no limit
};

enum ERoadConnectionCode : int32_t {
    RoadConnectionInvalid = 0,
    RoadConnectionConnected = 1,
    RoadConnectionNotConnected = 2,
};

struct SRoadConnectionResult {
    float Length = 0.0f;
    int32_t Code = RoadConnectionInvalid;
};

SRoadConnectionResult DoesRoadConnectionExist(const SRoadConnectionQuery& query);

struct SWaypointNode {
    std::vector<C2DVector> Neighbours;
    C2DVector Position;
    int32_t Index = -1;
};

// The waypoint graph of one question.  Nodes are appended while the graph
// is built and sorted by position (x, then y) when it is finished.
class CRoadWaypointGraph {
public:
    CRoadWaypointGraph(float nearDistance, float joinDistance, float maxPathLength);

    void AddRoadsNear(const C2DVector& position, float radius, bool roadsOnly);
    void AddRoadsOfSector(uint32_t sector, bool roadsOnly);
    // False when the edge was there already.
    bool AddEdge(const C2DVector& a, const C2DVector& b);
    void AddPoint(const C2DVector& position);
    void Finalize();
    // The node indices of start and goal; both 0 when they lie within the
    // near distance of each other (nothing is built then).
    void Prepare(const C2DVector& start, const C2DVector& goal, int32_t& startIndex, int32_t& goalIndex);

    // -1 when there is no node at the position.
    int32_t FindNode(const C2DVector& position) const;
    const std::vector<SWaypointNode>& GetNodes() const { return m_Nodes; }
    float GetMaxPathLength() const { return m_MaxPathLength; }
    // Whole-number cost of the way from a to b (the length truncated).
    int64_t Cost(const C2DVector& a, const C2DVector& b) const;

private:
    int32_t FindOrAddNode(const C2DVector& position);
    static void AddNeighbour(SWaypointNode& node, const C2DVector& position, bool& added);

    std::vector<SWaypointNode> m_Nodes;
    std::unordered_map<uint64_t, int32_t> m_Lookup;  // while building
    bool m_Sorted = false;
    float m_NearDistance;
    float m_JoinDistance;
    float m_MaxPathLength;
};

// The best-first search over a finished graph.
class CRoadConnectionSearch {
public:
    static constexpr size_t kHeapSize = 16;

    explicit CRoadConnectionSearch(CRoadWaypointGraph& graph) : m_Graph(graph) {}
    bool FindPath(const C2DVector& start, const C2DVector& goal);
    // The positions from start to goal after a found path.
    std::vector<C2DVector> ReconstructPath() const;
    uint32_t GetExpansions() const { return m_Expansions; }

private:
    struct SRecord {
        int64_t G = 0;
        int64_t H = 0;
        int64_t F = 0;
        int32_t Parent = -1;
        bool Seen = false;
        bool Open = false;
        bool InHeap = false;
    };

    void Open(int32_t index, bool& refill);
    int32_t TakeBest();
    void Refill();
    void ReorderHeap();
    void GetNeighbours(int32_t current, std::vector<int32_t>& out) const;

    CRoadWaypointGraph& m_Graph;
    std::vector<SRecord> m_Records;
    std::vector<int32_t> m_Heap;
    std::vector<int32_t> m_Overflow;
    int64_t m_HeapLargestF = 0;
    int32_t m_Start = 0;
    int32_t m_Goal = 0;
    uint32_t m_Expansions = 0;
    uint32_t m_Insertions = 0;
    C2DVector m_StartPosition;
    C2DVector m_GoalPosition;
};

}  // namespace EGL
