#include "EGameLogic/Search/LandscapeWalkDistance.h"

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Paths/WalkDistance.h"

namespace EGL {

float CLandscapeWalkDistance::GetWalkDistance(int32_t player, int32_t sectorType, const C2DVector& from,
                                              const C2DVector& to, float limit, int32_t sizeClass) const {
    const CLandscapeBase* landscape = m_Landscape;
    if (landscape == nullptr) landscape = GetLogicLandscape();
    if (landscape == nullptr) return CWalkDistance::kUnreachable;
    CWalkDistance walk(*landscape, player, sectorType, from, to, limit, sizeClass);
    return walk.GetWalkDistance();
}

}  // namespace EGL
