#pragma once
// EPath::CAStar64: the fine search of a unit's first moves from one cell to
// a cell nearby: an A* over a 64 x 64 window of the blocking grid with eight
// directions, a step cost and a turning cost.  After the first step a node
// only expands the five directions within 90 degrees of the move that
// reached it, so a path never turns by more than 90 degrees between two
// steps.  Derived classes give the rules: which cells are open and what a
// step costs.
//
// The search tables are process-wide (no allocation per search); searches
// run one at a time on the logic thread.

#include <cstdint>

#include "Pathfinding/Grid/Grid.h"

namespace EPath {

class CGrid;
class CGridMaxUnitSizes;

// Up to 32 moves (directions 0 to 7) nearest to the start.  The moves are
// stored from the goal backwards: reading from Index backwards yields them
// in walking order.
struct SAStar64Path {
    uint8_t Count = 0;
    uint8_t Index = 31;
    uint8_t Moves[32] = {};

    void Reset() {
        Count = 0;
        Index = 31;
    }
    // The i-th move from the start (i below Count).
    uint8_t GetMove(uint32_t i) const { return Moves[(Index - i) & 31u]; }
};

class CAStar64 {
public:
    static constexpr int32_t kWindow = 64;
    // Start and goal further apart than this in either axis fail at once.
    static constexpr int32_t kMaxDistance = 62;

    virtual ~CAStar64() = default;

    // From the start cell to the goal cell (packed).  The goal cell itself
    // is accepted without the cell test.  Start equal to goal is found with
    // no moves.  Initial direction 0 to 7 (the unit's heading); a turn
    // history above 0 prices the heading changes along that many moves.
    bool Search(uint32_t startCell, uint32_t goalCell, SAStar64Path& result, const CGrid& grid,
                const CGridMaxUnitSizes& maxUnitSizes, int32_t initialDirection, int32_t unitSize,
                int32_t turnHistory);

    // Nodes expanded by the last search.
    uint32_t GetExpansions() const { return m_Expansions; }

    // The turn cost between two directions (0 to 7 steps of 45 degrees).
    static int32_t TurnCost(int32_t from, int32_t to);

protected:
    // Installs the rules; false aborts the search.
    virtual bool Prepare() = 0;
    virtual void OnStart(int32_t /*x*/, int32_t /*y*/) {}
    // Whether a unit may enter the grid cell.
    virtual bool TestCell(int32_t x, int32_t y, int32_t cellIndex) const = 0;
    // The cost of entering the cell in the direction after the given
    // number of steps (0 to 7: counting stops at 7).
    virtual int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const = 0;

    const CGrid* m_Grid = nullptr;
    const CGridMaxUnitSizes* m_MaxUnitSizes = nullptr;
    int32_t m_UnitSize = 1;

private:
    int32_t HistoryTurnCost(uint32_t from, int32_t direction) const;

    int32_t m_InitialDirection = 0;
    int32_t m_TurnHistory = 0;
    int32_t m_OriginX = 0;
    int32_t m_OriginY = 0;
    uint32_t m_Expansions = 0;
};

// Open cells are those where the unit fits; 10 a straight step, 14 a
// diagonal one.
class CAStar64Normal : public CAStar64 {
protected:
    bool Prepare() override { return true; }
    bool TestCell(int32_t x, int32_t y, int32_t cellIndex) const override;
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;
};

}  // namespace EPath
