#pragma once
// The two grid-position predicates of wall-end snapping:
// EGL::CLocateConnectionPointForTurret accepts a square that is not usable
// ground (a square an existing wall or turret stands on);
// EGL::CLocateBestWallTurretPosition accepts a square where the plan's
// start (or end) may stand and where the turret's blocked areas touch such a
// square.

#include <cstdint>

#include "EGameLogic/Walls/WallPlan.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

class IWallPlanChecks;

// The blocking bits of squares that are not usable ground.
constexpr uint32_t kTurretConnectionBits = 0x17000u;

class CLocateConnectionPointForTurret final : public EPath::IGridPositionPredicate {
public:
    bool Test(int32_t column, int32_t row) override;
};

class CLocateBestWallTurretPosition final : public EPath::IGridPositionPredicate {
public:
    // Keeps a copy of the plan; start: the plan's start is placed (else its
    // end).
    CLocateBestWallTurretPosition(const CWallPlan& plan, bool start, IWallPlanChecks& checks);
    bool Test(int32_t column, int32_t row) override;

private:
    bool HasConnectionNeighbour(int32_t column, int32_t row) const;

    CWallPlan m_Plan;
    bool m_Start;
    IWallPlanChecks& m_Checks;
    float m_Orientation;  // of the plan as given
};

}  // namespace EGL
