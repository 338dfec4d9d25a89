/*
 * Runs an A* inside a 64 x 64 window laid around the middle between start and goal. Search lets
 * Prepare install the rules, places the window, seeds the start and calls OnStart, then takes the
 * open node with the lowest key and asks TestCell and StepCost about its neighbours. Nodes store
 * only the direction they were reached by, and the path comes from following these back from the
 * goal. The tables are one static set shared by all instances, so a hook must not start another
 * search.
 */
#include "Pathfinding/Search/AStar64.h"

#include <cstdlib>
#include <cstring>

#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"
#include "Pathfinding/Search/IndexedHeap.h"

namespace EPath {
namespace {

// Window positions are x + 128 * y (x, y 0 to 63): bit 6 and the bits above
// 12 are clear exactly for positions inside the window.
constexpr uint32_t kPositions = 8192;
// A step over a side always sets a refused bit. From x 0 in row 2 (position 256) a step left gives
// 255, which is x 127 in row 1 with bit 6 set; a step above row 0 goes negative and sets the high
// bits.
constexpr uint32_t kInsideMask = 0x1FBF;
constexpr uint8_t kStartDirection = 8;
constexpr uint8_t kClosed = 0x80;
// Odd directions are straight and even ones diagonal. Directions d and d + 4 are opposite, so
// subtracting an offset walks a move back.
constexpr int32_t kWindowOffsets[8] = {127, 128, 129, 1, -127, -128, -129, -1};
constexpr int32_t kTurnCosts[8] = {0, 2, 3, 4, 5, 4, 3, 2};

// The process-wide search tables.
struct SWindowTables {
    uint8_t Directions[kPositions];  // the arrival direction, 8 at the start; bit 7 closed
    int32_t Costs[kPositions];       // g: cost * 8 plus the steps (up to 7)
    uint64_t Seen[kPositions / 64];
    int16_t HeapSlot[kPositions];    // where an open node sits in the heap
    uint64_t HeapKeys[kPositions + 1];
    uint16_t HeapPositions[kPositions + 1];
    uint32_t HeapCount;
};

SWindowTables& WindowTables() {
    static SWindowTables tables;
    return tables;
}

bool IsSeen(const SWindowTables& t, uint32_t p) { return (t.Seen[p >> 6] >> (p & 63)) & 1u; }

// In the same eighths as g, a straight step counts 48 (6 * 8) and a diagonal one 64 (8 * 8), below
// the 10 and 14 of the normal rules. For offsets 3 and 5 this gives 16 * 3 + 48 * 5 = 288, against
// at least 62 * 8 = 496 for those steps.
int32_t Heuristic(uint32_t a, uint32_t b) {
    const int32_t dx = std::abs(static_cast<int32_t>(a & 127u) - static_cast<int32_t>(b & 127u));
    const int32_t dy = std::abs(static_cast<int32_t>(a >> 7) - static_cast<int32_t>(b >> 7));
    const int32_t small = dx < dy ? dx : dy;
    const int32_t large = dx < dy ? dy : dx;
    return 16 * small + 48 * large;
}

using CWindowHeap = TIndexedHeap<uint16_t, int16_t, -1>;

CWindowHeap Heap(SWindowTables& t) { return {t.HeapKeys, t.HeapPositions, t.HeapSlot, t.HeapCount}; }

void HeapPush(SWindowTables& t, uint64_t key, uint16_t p) { Heap(t).Push(key, p); }

void HeapRemove(SWindowTables& t, uint32_t slot) { Heap(t).Remove(slot); }

// Keys order by g + h, then by position (the search stays deterministic).
uint64_t Key(int32_t g, int32_t h, uint32_t p) { return (static_cast<uint64_t>(g + h) << 13) | p; }

}  // namespace

int32_t CAStar64::TurnCost(int32_t from, int32_t to) { return kTurnCosts[(to - from) & 7]; }

int32_t CAStar64::HistoryTurnCost(uint32_t from, int32_t direction) const {
    // The heading changes along the last m_TurnHistory moves ending with
    // this one; the unit's initial heading stands for the move before the
    // start.
    const SWindowTables& t = WindowTables();
    int32_t sum = 0;
    int32_t examined = 1;
    int32_t later = direction;
    uint32_t p = from;
    while (examined < m_TurnHistory) {
        const uint8_t d = t.Directions[p] & 0x7Fu;
        const int32_t earlier = d == kStartDirection ? m_InitialDirection : d;
        const int32_t turn = (later - earlier) & 7;
        // Folds left and right turns together: a difference of 7 counts as one step of 45 degrees,
        // like 1.
        sum += turn <= 4 ? turn : 8 - turn;
        ++examined;
        if (d == kStartDirection) break;
        later = d;
        p = static_cast<uint32_t>(static_cast<int32_t>(p) - kWindowOffsets[d]);
    }
    // One 45 degree turn within a full history is free. If the start cut the walk short it is
    // priced: with a history of 4, turning once on the first move costs 4 * 1 * 120 = 480.
    if (sum == 0 || (sum == 1 && examined == m_TurnHistory)) return 0;
    return m_TurnHistory * sum * 120;
}

bool CAStar64::Search(uint32_t startCell, uint32_t goalCell, SAStar64Path& result, const CGrid& grid,
                      const CGridMaxUnitSizes& maxUnitSizes, int32_t initialDirection, int32_t unitSize,
                      int32_t turnHistory) {
    result.Reset();
    m_Expansions = 0;
    m_Grid = &grid;
    m_MaxUnitSizes = &maxUnitSizes;
    m_UnitSize = unitSize;
    m_InitialDirection = initialDirection & 7;
    m_TurnHistory = turnHistory > 0 ? turnHistory : 0;
    if (!Prepare()) return false;
    const int32_t sx = CellX(startCell);
    const int32_t sy = CellY(startCell);
    const int32_t gx = CellX(goalCell);
    const int32_t gy = CellY(goalCell);
    if (!grid.IsInside(sx, sy) || !grid.IsInside(gx, gy) || maxUnitSizes.GetSide() != grid.GetSide()) return false;
    const int32_t dx = std::abs(gx - sx);
    const int32_t dy = std::abs(gy - sy);
    if (dx > kMaxDistance || dy > kMaxDistance) return false;
    if (dx == 0 && dy == 0) return true;  // found: no moves
    m_OriginX = (sx < gx ? sx : gx) + dx / 2 - 32;
    m_OriginY = (sy < gy ? sy : gy) + dy / 2 - 32;
    // With the origin at 0 or above, positions inside the window cannot lie before the grid, so
    // the loop checks only the far edges.
    if (m_OriginX < 0) m_OriginX = 0;
    if (m_OriginY < 0) m_OriginY = 0;
    const uint32_t start = static_cast<uint32_t>((sx - m_OriginX) + 128 * (sy - m_OriginY));
    const uint32_t goal = static_cast<uint32_t>((gx - m_OriginX) + 128 * (gy - m_OriginY));

    SWindowTables& t = WindowTables();
    // Only the seen bits are cleared; the other tables keep values of earlier searches and may be
    // read only for seen positions.
    std::memset(t.Seen, 0, sizeof(t.Seen));
    t.HeapCount = 0;
    t.Directions[start] = kStartDirection;
    t.Costs[start] = 0;
    t.Seen[start >> 6] |= uint64_t{1} << (start & 63);
    HeapPush(t, Key(0, Heuristic(start, goal), start), static_cast<uint16_t>(start));
    OnStart(sx, sy);

    const int32_t side = grid.GetSide();
    bool found = false;
    while (t.HeapCount > 0 && !found) {
        const uint32_t p = t.HeapPositions[1];
        HeapRemove(t, 1);
        ++m_Expansions;
        t.Directions[p] |= kClosed;
        const int32_t g = t.Costs[p];
        const int32_t steps = g & 7;
        const uint8_t arrival = t.Directions[p] & 0x7Fu;
        const bool first = arrival == kStartDirection;
        const int32_t previous = first ? m_InitialDirection : arrival;
        // Adding 6 is subtracting 2 modulo 8: after arrival 1 the directions are 7, 0, 1, 2 and 3.
        const int32_t firstDirection = first ? 0 : arrival + 6;
        const int32_t directions = first ? 8 : 5;
        for (int32_t i = 0; i < directions; ++i) {
            const int32_t d = (firstDirection + i) & 7;
            const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(p) + kWindowOffsets[d]);
            if ((n & ~kInsideMask) != 0) continue;
            const int32_t x = m_OriginX + static_cast<int32_t>(n & 127u);
            const int32_t y = m_OriginY + static_cast<int32_t>(n >> 7);
            // Cells beyond the grid's far edges are refused.
            if (x >= side || y >= side) continue;
            // The search stops at the first expanded node that touches the goal, without pricing
            // the last step or comparing other ways in.
            if (n == goal) {
                t.Directions[n] = static_cast<uint8_t>(d);
                found = true;
                break;
            }
            const int32_t index = x + y * side;
            if (!TestCell(x, y, index)) continue;
            const int32_t turn = m_TurnHistory == 0 ? TurnCost(previous, d) : HistoryTurnCost(p, d);
            // A first straight step without a turn gives (0 + 10) * 8 + 1 = 81: cost 10, one step.
            // At 7 steps nothing is added, since a carry would spill into the cost.
            const int32_t cost = g + (turn + StepCost(x, y, index, d, steps)) * 8 + (steps < 7 ? 1 : 0);
            if (IsSeen(t, n)) {
                if (cost >= t.Costs[n]) continue;
                if ((t.Directions[n] & kClosed) != 0) {
                    // A closed cell already gave its children directions
                    // within 90 degrees of its own: it is reopened only when
                    // reached the same way again, so every path keeps that.
                    if (static_cast<int32_t>(t.Directions[n] & 0x7Fu) != d) continue;
                } else {
                    // The queued entry has the old key, so it must leave the heap before the cell
                    // is pushed again.
                    HeapRemove(t, static_cast<uint32_t>(t.HeapSlot[n]));
                }
            }
            // Writing the plain direction also drops the closed bit, which reopens a closed cell.
            t.Directions[n] = static_cast<uint8_t>(d);
            t.Costs[n] = cost;
            t.Seen[n >> 6] |= uint64_t{1} << (n & 63);
            HeapPush(t, Key(cost, Heuristic(n, goal), n), static_cast<uint16_t>(n));
        }
    }
    if (!found) return false;

    // From the goal back to the start; the ring keeps the moves nearest to
    // the start.
    uint32_t p = goal;
    for (uint32_t guard = 0; guard < kPositions; ++guard) {
        const uint8_t d = t.Directions[p] & 0x7Fu;
        if (d == kStartDirection) break;
        // Index starts at 31, so the first write goes to slot 0. With 40 moves the last write, the
        // unit's first move, lands in slot 39 & 31 = 7, and the eight moves nearest the goal have
        // been overwritten.
        result.Index = static_cast<uint8_t>((result.Index + 1) & 31);
        result.Moves[result.Index] = d;
        if (result.Count < 32) ++result.Count;
        p = static_cast<uint32_t>(static_cast<int32_t>(p) - kWindowOffsets[d]);
    }
    return true;
}

bool CAStar64Normal::TestCell(int32_t x, int32_t y, int32_t) const {
    return m_MaxUnitSizes->Get(x, y) >= m_UnitSize;
}

int32_t CAStar64Normal::StepCost(int32_t, int32_t, int32_t, int32_t direction, int32_t) const {
    return (direction & 1) != 0 ? 10 : 14;
}

}  // namespace EPath
