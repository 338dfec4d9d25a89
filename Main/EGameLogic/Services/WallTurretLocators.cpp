/*
 * Decides square by square where a wall end can snap. Both predicates rest on one test of the
 * grid's blocking bits. The second puts an end of its own plan copy on the square, asks the plan
 * checks, and then walks the turret's blocked cells for a connection beside them.
 */
#include "EGameLogic/Services/WallTurretLocators.h"

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

namespace {

// The bounds test must come before GetCell, because the neighbours asked for can lie off the grid.
bool IsConnectionSquare(const EPath::CGrid* grid, int32_t column, int32_t row) {
    return grid != nullptr && grid->IsInside(column, row) && (grid->GetCell(column, row) & kTurretConnectionBits) != 0;
}

}  // namespace

bool CLocateConnectionPointForTurret::Test(int32_t column, int32_t row) {
    return IsConnectionSquare(m_Grid, column, row);
}

// Looks at the four side neighbours; a diagonal contact does not count.
bool CLocateBestWallTurretPosition::HasConnectionNeighbour(int32_t column, int32_t row) const {
    return IsConnectionSquare(m_Grid, column - 1, row) || IsConnectionSquare(m_Grid, column + 1, row) ||
           IsConnectionSquare(m_Grid, column, row - 1) || IsConnectionSquare(m_Grid, column, row + 1);
}

// The angle is taken before Test moves an end, so the turret keeps one orientation for the whole
// search.
CLocateBestWallTurretPosition::CLocateBestWallTurretPosition(const CWallPlan& plan, bool start,
                                                             IWallPlanChecks& checks)
    : m_Plan(plan),
      m_Start(start),
      m_Checks(checks),
      m_Orientation(plan.Points.empty() ? 0.0f : (plan.Points.back() - plan.Points.front()).GetAngle()) {}

bool CLocateBestWallTurretPosition::Test(int32_t column, int32_t row) {
    if (m_Plan.Points.empty()) return false;
    // Squares are 100 world units wide: column 12 becomes X 1200.
    const C2DVector point(static_cast<float>(column * 100), static_cast<float>(row * 100));
    if (m_Start) {
        m_Plan.Points.front() = point;
        if (!m_Checks.IsStartValid(m_Plan)) return false;
    } else {
        m_Plan.Points.back() = point;
        if (!m_Checks.IsValid(m_Plan)) return false;
    }
    const CEntityProps* turret = GetPlacementTypeProps(m_Plan.TurretType);
    if (turret == nullptr) return false;
    bool found = false;
    for (const CBlockingRect& area : turret->GetBlockingAreas()) {
        ForEachCellOfAreaWalk(point, area.Blocked1, area.Blocked2, m_Orientation, [&](int32_t x, int32_t y) {
            if (!found && HasConnectionNeighbour(x, y)) found = true;
        });
        if (found) return true;
    }
    return false;
}

}  // namespace EGL
