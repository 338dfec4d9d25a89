#pragma once
// The fertility of the ground as the growing fields and animals read it:
// per square from the blocking grid's two soil bits (outside the grid is
// barren), over a building's blocked area by a vote of its squares, and
// the ring search for the nearest square that is good enough to grow on.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

class CEntity;
class ILandscapeForEntities;

enum ESoilFertility : int32_t { SoilBarren = 0, SoilSemiFertile = 1, SoilFertile = 2 };

ESoilFertility GetSoilFertilityOfWord(uint32_t word);
ESoilFertility GetSoilFertilityAt(const ILandscapeForEntities& landscape, int32_t column, int32_t row);
// The ground under a building's blocked area (the bounds of its blocking
// rectangles, placed and turned with it): fertile when fewer of its squares
// are barren than fertile, else barren; semi-fertile squares do not vote.
ESoilFertility GetBuildingGroundFertility(const ILandscapeForEntities& landscape, const CEntity& building);

// Accepts an unblocked square that is fertile, or semi-fertile as well
// while semi-fertile soil is not what is being left.
class CLocateNonBarrenLand final : public EPath::IGridPositionPredicate {
public:
    CLocateNonBarrenLand(const ILandscapeForEntities& landscape, bool leavingSemiFertile)
        : m_Landscape(landscape), m_LeavingSemiFertile(leavingSemiFertile) {}
    bool Test(int32_t column, int32_t row) override;

private:
    const ILandscapeForEntities& m_Landscape;
    bool m_LeavingSemiFertile;
};

}  // namespace EGL
