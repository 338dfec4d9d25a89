/*
 * Decides whether a building fits at a grid square by running checks in sequence and stopping at
 * the first failure: grid bounds, the building's own areas, its outer areas, then optionally the
 * ground. The constructor prepares the two area predicates and one bounding box, which every later
 * test reuses. The grid is held by this object and by both predicates, so it has to be changed
 * through SetGrid to keep them in step.
 */
#include "EGameLogic/Landscape/FreeBuildingPosPredicate.h"

#include <algorithm>

#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

// The landscape is looked up once, here; the object keeps that pointer for its later tests.
CFreeBuildingPosPredicate::CFreeBuildingPosPredicate(CAreaList blockingAreas, CAreaList outerAreas, float angle,
                                                     bool placementCheck, bool placementOption)
    : CFreeBuildingPosPredicate(GetLogicLandscape(), blockingAreas, outerAreas, angle, placementCheck,
                                placementOption) {}

CFreeBuildingPosPredicate::CFreeBuildingPosPredicate(const CLandscape* landscape, CAreaList blockingAreas,
                                                     CAreaList outerAreas, float angle, bool placementCheck,
                                                     bool placementOption)
    : m_Landscape(landscape),
      m_OuterAreas(std::make_unique<CPredicateBuildingAreaFree>(outerAreas, angle, placementOption)),
      m_OwnAreas(std::make_unique<CPredicateBuildingAreaFree>(blockingAreas, angle, placementOption)),
      m_Angle(angle),
      m_PlacementCheck(placementCheck),
      m_PlacementOption(placementOption) {
    // The first corner seeds both bounds, so their default values never enter the box. Both
    // corners of each area are compared, so their order does not matter: (200, -100) and (-200,
    // 300) give (-200, -100) to (200, 300). The box is not turned; the angle goes to the ground
    // test separately.
    bool first = true;
    for (const CBlockingRect& area : blockingAreas) {
        for (const C2DVector& corner : {area.Blocked1, area.Blocked2}) {
            m_BoundsMin = first ? corner : C2DVector(std::min(m_BoundsMin.X, corner.X), std::min(m_BoundsMin.Y, corner.Y));
            m_BoundsMax = first ? corner : C2DVector(std::max(m_BoundsMax.X, corner.X), std::max(m_BoundsMax.Y, corner.Y));
            first = false;
        }
    }
    // Must follow the creation of both area predicates, since SetGrid dereferences them.
    SetGrid(m_Landscape != nullptr ? &m_Landscape->GetGrid() : nullptr);
}

void CFreeBuildingPosPredicate::SetGrid(const EPath::CGrid* grid) {
    IGridPositionPredicate::SetGrid(grid);
    m_OuterAreas->SetGrid(grid);
    m_OwnAreas->SetGrid(grid);
}

bool CFreeBuildingPosPredicate::Test(int32_t column, int32_t row) {
    if (m_Grid != nullptr && !m_Grid->IsInside(column, row)) return false;
    if (!m_OwnAreas->Test(column, row) || !m_OuterAreas->Test(column, row)) return false;
    // Without a landscape the ground test is skipped and the area results alone decide.
    if (!m_PlacementCheck || m_Landscape == nullptr) return true;
    const C2DVector position(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
    // Only a result of 0 accepts the square.
    return TestBoxPlacement(*m_Landscape, m_BoundsMin, m_BoundsMax, position, m_Angle, m_PlacementOption) == 0;
}

}  // namespace EGL
