#pragma once
// EGL::CFreeBuildingPosPredicate: the square where a building may be put:
// its blocking areas and its outer (build-blocking) areas placed at the
// square are free for a building and, with the placement check on, the
// ground under the blocking areas' bounding box can be levelled.

#include <memory>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

class CLandscape;

class CFreeBuildingPosPredicate : public EPath::IGridPositionPredicate {
public:
    // Over the logic's landscape (its blocking grid; none while there is no
    // landscape).  The option is the allow-removable flag of both area
    // tests and of the ground test.
    CFreeBuildingPosPredicate(CAreaList blockingAreas, CAreaList outerAreas, float angle, bool placementCheck,
                              bool placementOption);
    // Over the given landscape.
    CFreeBuildingPosPredicate(const CLandscape* landscape, CAreaList blockingAreas, CAreaList outerAreas, float angle,
                              bool placementCheck, bool placementOption);
    CFreeBuildingPosPredicate(const CLandscape& landscape, CAreaList blockingAreas, CAreaList outerAreas, float angle,
                              bool placementCheck, bool placementOption)
        : CFreeBuildingPosPredicate(&landscape, blockingAreas, outerAreas, angle, placementCheck, placementOption) {}

    bool Test(int32_t column, int32_t row) override;
    // Gives both area tests the grid as well.
    void SetGrid(const EPath::CGrid* grid) override;

    const C2DVector& GetBoundsMin() const { return m_BoundsMin; }
    const C2DVector& GetBoundsMax() const { return m_BoundsMax; }

private:
    const CLandscape* m_Landscape;
    std::unique_ptr<CPredicateBuildingAreaFree> m_OuterAreas;
    std::unique_ptr<CPredicateBuildingAreaFree> m_OwnAreas;
    C2DVector m_BoundsMin;
    C2DVector m_BoundsMax;
    float m_Angle;
    bool m_PlacementCheck;
    bool m_PlacementOption;
};

}  // namespace EGL
