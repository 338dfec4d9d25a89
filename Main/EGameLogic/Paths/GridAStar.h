#pragma once
// EGL::CGridAStar: a general A* over a square grid whose blocked cells are a
// bit set: eight neighbours, Manhattan step costs (1 straight, 2
// diagonal), a Chebyshev estimate, and an open list made of a small heap of
// at most 16 nodes in front of an unsorted overflow.  The goal is taken as
// soon as it is generated, so routes are not always the cheapest.

#include <cstdint>
#include <vector>

namespace EGL {

struct SGridPosition {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const SGridPosition&) const = default;
};

class CGridAStar {
public:
    // Grid side; every cell clear.
    void SetSide(int32_t side);
    int32_t GetSide() const { return m_Side; }
    // Cells outside the grid are ignored.
    void Block(int32_t x, int32_t y);
    // Nodes whose cost reached the limit (above 0) get no neighbours; -1:
    // none.
    void SetCostLimit(int32_t limit) { m_CostLimit = limit; }

    // False when the goal cannot be reached (or start or goal lie outside).
    bool FindPath(SGridPosition start, SGridPosition goal);
    // From start to goal (start and goal for a start equal to the goal);
    // empty when the last search failed.
    void GetWaypoints(std::vector<SGridPosition>& waypoints) const;

    uint32_t GetExpansions() const { return m_Expansions; }
    uint32_t GetPushes() const { return m_Pushes; }

private:
    static constexpr uint32_t kHeapSize = 16;
    static constexpr int32_t kNoParent = -1;

    struct SNode {
        int32_t F = 0;
        int32_t H = 0;
        int32_t Parent = kNoParent;
        int32_t X = 0;
        int32_t Y = 0;
        bool Open = false;
        bool Visited = false;
        bool InHeap = false;
    };

    bool IsBlocked(int32_t x, int32_t y) const;
    SNode& NodeAt(int32_t index);
    int32_t Chebyshev(int32_t x, int32_t y) const;
    bool HeapBefore(int32_t a, int32_t b) const;
    void MakeHeap();
    void Push(int32_t index);
    // The open node of smallest cost; -1 when none is left.
    int32_t Pop();
    void Refill();
    void Flush();
    void CountStatistic(uint32_t& counter);

    int32_t m_Side = 0;
    std::vector<uint64_t> m_Blocked;
    int32_t m_CostLimit = -1;

    std::vector<SNode> m_Nodes;
    std::vector<int32_t> m_Touched;
    std::vector<int32_t> m_Heap;
    std::vector<int32_t> m_Overflow;
    int32_t m_HeapMaxF = 0;
    bool m_FlushRequested = false;
    bool m_RebuildRequested = false;
    SGridPosition m_Start;
    SGridPosition m_Goal;
    int32_t m_GoalIndex = -1;
    bool m_Found = false;
    uint32_t m_Expansions = 0;
    uint32_t m_Pushes = 0;
};

}  // namespace EGL
