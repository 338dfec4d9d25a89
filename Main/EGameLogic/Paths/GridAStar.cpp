/*
 * Searches a route between two cells of a square grid and gives it out as one waypoint per cell.
 * SetSide has to come first, since it sizes and clears the blocked bits that Block then sets;
 * FindPath leaves its nodes in place, and GetWaypoints follows their parent links. Cells and nodes
 * share the index x + y * side. Open nodes wait in m_Heap or m_Overflow; while neighbours are
 * handled, flags only note that the order is broken, and FindPath repairs it once after each
 * expanded node.
 */
#include "EGameLogic/Paths/GridAStar.h"

#include <algorithm>
#include <cstdlib>

namespace EGL {
namespace {

constexpr int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kDy[8] = {1, 1, 1, 0, -1, -1, -1, 0};

}  // namespace

void CGridAStar::SetSide(int32_t side) {
    m_Side = side > 0 ? side : 0;
    const uint64_t bits = static_cast<uint64_t>(m_Side) * static_cast<uint64_t>(m_Side);
    // Rounds up to whole 64-bit words: side 10 gives 100 bits, and (100 + 63) / 64 = 2 words.
    m_Blocked.assign(static_cast<size_t>((bits + 63) / 64), 0);
    m_Nodes.clear();
    m_Found = false;
}

void CGridAStar::Block(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= m_Side || y >= m_Side) return;
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * static_cast<uint64_t>(m_Side);
    // With side 10, cell (5, 7) is bit 5 + 7 * 10 = 75, which is bit 11 of word 1.
    m_Blocked[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Has no range check of its own; FindPath tests the bounds earlier in the same condition.
bool CGridAStar::IsBlocked(int32_t x, int32_t y) const {
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * static_cast<uint64_t>(m_Side);
    return (m_Blocked[bit >> 6] >> (bit & 63)) & 1u;
}

// Grows the array up to the index on first use. That can move the nodes in memory, so a reference
// taken earlier may not outlive a call with a higher index.
CGridAStar::SNode& CGridAStar::NodeAt(int32_t index) {
    if (static_cast<size_t>(index) >= m_Nodes.size()) m_Nodes.resize(static_cast<size_t>(index) + 1);
    return m_Nodes[static_cast<size_t>(index)];
}

int32_t CGridAStar::Chebyshev(int32_t x, int32_t y) const {
    return std::max(std::abs(x - m_Goal.X), std::abs(y - m_Goal.Y));
}

// Smaller f first; between equal f the node that got further (larger g).
bool CGridAStar::HeapBefore(int32_t a, int32_t b) const {
    const SNode& na = m_Nodes[static_cast<size_t>(a)];
    const SNode& nb = m_Nodes[static_cast<size_t>(b)];
    if (na.F != nb.F) return na.F < nb.F;
    // g is not stored; F - H gives it back. At F 12, a node with H 3 (g 9) comes before one with H
    // 5 (g 7).
    return na.F - na.H > nb.F - nb.H;
}

void CGridAStar::MakeHeap() {
    // std heaps keep the largest on top: order by "comes later".
    std::make_heap(m_Heap.begin(), m_Heap.end(), [this](int32_t a, int32_t b) { return HeapBefore(b, a); });
    // The front of the heap is its smallest F, so the largest needs a scan. Pop does not lower
    // this value, which can then only cause an early flush.
    m_HeapMaxF = 0;
    for (int32_t i : m_Heap) m_HeapMaxF = std::max(m_HeapMaxF, m_Nodes[static_cast<size_t>(i)].F);
}

// Halves both counters together near 2^31, so that neither wraps and their ratio, which Refill
// uses, stays about the same.
void CGridAStar::CountStatistic(uint32_t& counter) {
    if (++counter > 0x7FFFFFFEu || m_Expansions > 0x7FFFFFFEu || m_Pushes > 0x7FFFFFFEu) {
        m_Expansions /= 2;
        m_Pushes /= 2;
    }
}

void CGridAStar::Push(int32_t index) {
    SNode& node = m_Nodes[static_cast<size_t>(index)];
    node.Open = true;
    CountStatistic(m_Pushes);
    if (m_Heap.size() < kHeapSize) {
        node.InHeap = true;
        m_Heap.push_back(index);
        m_HeapMaxF = std::max(m_HeapMaxF, node.F);
        // The index was appended without sifting, so MakeHeap has to run before the next Pop.
        m_RebuildRequested = true;
        return;
    }
    node.InHeap = false;
    m_Overflow.push_back(index);
    // The full heap may hold a worse node than this one, so the selection has to be made again.
    if (node.F < m_HeapMaxF) m_FlushRequested = true;
}

void CGridAStar::Flush() {
    for (int32_t i : m_Heap) {
        m_Nodes[static_cast<size_t>(i)].InHeap = false;
        m_Overflow.push_back(i);
    }
    m_Heap.clear();
    Refill();
}

void CGridAStar::Refill() {
    if (!m_Heap.empty()) return;
    size_t take = m_Overflow.size();
    if (m_Overflow.size() >= kHeapSize) {
        const uint32_t ratio = m_Expansions == 0 ? 0 : m_Pushes / m_Expansions;
        // Leaves room for the pushes expected per expansion: 40 pushes in 10 expansions give ratio
        // 4, so 12 nodes are taken. The cap of 15 keeps take at 1 or more, which take - 1 below
        // needs.
        take = kHeapSize - std::min<uint32_t>(ratio, 15);
        std::nth_element(m_Overflow.begin(), m_Overflow.begin() + static_cast<std::ptrdiff_t>(take - 1),
                         m_Overflow.end(), [this](int32_t a, int32_t b) { return HeapBefore(a, b); });
    }
    m_Heap.assign(m_Overflow.begin(), m_Overflow.begin() + static_cast<std::ptrdiff_t>(take));
    m_Overflow.erase(m_Overflow.begin(), m_Overflow.begin() + static_cast<std::ptrdiff_t>(take));
    for (int32_t i : m_Heap) m_Nodes[static_cast<size_t>(i)].InHeap = true;
    // The heap's largest f is the selection's boundary.
    MakeHeap();
}

int32_t CGridAStar::Pop() {
    if (m_Heap.empty()) Refill();
    if (m_Heap.empty()) return -1;
    std::pop_heap(m_Heap.begin(), m_Heap.end(), [this](int32_t a, int32_t b) { return HeapBefore(b, a); });
    const int32_t index = m_Heap.back();
    m_Heap.pop_back();
    SNode& node = m_Nodes[static_cast<size_t>(index)];
    node.InHeap = false;
    node.Open = false;
    return index;
}

bool CGridAStar::FindPath(SGridPosition start, SGridPosition goal) {
    m_Nodes.clear();
    m_Heap.clear();
    m_Overflow.clear();
    m_HeapMaxF = 0;
    m_Found = false;
    m_Start = start;
    m_Goal = goal;
    m_Expansions = 0;
    m_Pushes = 0;
    auto inside = [this](SGridPosition p) { return p.X >= 0 && p.Y >= 0 && p.X < m_Side && p.Y < m_Side; };
    if (!inside(start) || !inside(goal)) return false;
    m_GoalIndex = goal.X + goal.Y * m_Side;
    {
        // The goal's node must exist before the loop, which reads it from m_Nodes without NodeAt.
        SNode& g = NodeAt(m_GoalIndex);
        g.X = goal.X;
        g.Y = goal.Y;
    }
    if (start == goal) {
        m_Found = true;
        return true;
    }
    const int32_t startIndex = start.X + start.Y * m_Side;
    SNode& s = NodeAt(startIndex);
    s.X = start.X;
    s.Y = start.Y;
    s.H = Chebyshev(start.X, start.Y);
    s.F = s.H;
    s.Visited = true;
    Push(startIndex);

    for (;;) {
        m_FlushRequested = false;
        m_RebuildRequested = false;
        const int32_t current = Pop();
        if (current < 0) return false;
        CountStatistic(m_Expansions);
        // A copy, because NodeAt below can reallocate m_Nodes.
        const SNode node = m_Nodes[static_cast<size_t>(current)];
        const int32_t g = node.F - node.H;
        if (m_CostLimit > 0 && g >= m_CostLimit) continue;
        for (int32_t d = 0; d < 8; ++d) {
            const int32_t x = node.X + kDx[d];
            const int32_t y = node.Y + kDy[d];
            // A blocked goal is therefore never entered, while the start's own bit is not looked
            // at.
            if (x < 0 || y < 0 || x >= m_Side || y >= m_Side || IsBlocked(x, y)) continue;
            const int32_t next = g + std::abs(kDx[d]) + std::abs(kDy[d]);
            const int32_t index = x + y * m_Side;
            if (index == m_GoalIndex) {
                SNode& goalNode = m_Nodes[static_cast<size_t>(m_GoalIndex)];
                goalNode.F = g;
                goalNode.Parent = current;
                m_Found = true;
                return true;
            }
            SNode& t = NodeAt(index);
            if (t.Visited) {
                // The start has g 0, so it never gets a parent here, and the walk in GetWaypoints
                // ends at it.
                if (next >= t.F - t.H) continue;
                t.F = t.H + next;
                t.Parent = current;
                if (t.InHeap) {
                    m_RebuildRequested = true;
                } else if (!t.Open) {
                    // A closed node reached at a lower cost is opened again, so that its
                    // neighbours get the better cost too.
                    Push(index);
                } else if (t.F < m_HeapMaxF) {
                    m_FlushRequested = true;
                }
                continue;
            }
            t.X = x;
            t.Y = y;
            t.H = Chebyshev(x, y);
            t.F = t.H + next;
            t.Parent = current;
            t.Visited = true;
            Push(index);
        }
        if (m_FlushRequested) {
            // Goes before the rebuild because Refill, called by Flush, makes the heap anew anyway.
            Flush();
        } else if (m_RebuildRequested) {
            MakeHeap();
        }
    }
}

void CGridAStar::GetWaypoints(std::vector<SGridPosition>& waypoints) const {
    waypoints.clear();
    if (!m_Found) return;
    const SNode& goal = m_Nodes[static_cast<size_t>(m_GoalIndex)];
    if (goal.Parent == kNoParent) {
        waypoints = {m_Start, m_Goal};
        return;
    }
    waypoints.push_back(m_Goal);
    for (int32_t i = goal.Parent; i != kNoParent; i = m_Nodes[static_cast<size_t>(i)].Parent) {
        waypoints.push_back({m_Nodes[static_cast<size_t>(i)].X, m_Nodes[static_cast<size_t>(i)].Y});
    }
    std::reverse(waypoints.begin(), waypoints.end());
}

}  // namespace EGL
