/*
 * Answers walk-distance questions by picking a landscape and running a fresh CWalkDistance over it
 * for each call. No result is kept between calls; the only state is the optional landscape
 * pointer.
 */
#include "EGameLogic/Search/LandscapeWalkDistance.h"

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Paths/WalkDistance.h"

namespace EGL {

// Resolved anew on each call, so a service built without a landscape follows a change of the
// current one.
const CLandscapeBase* CLandscapeWalkDistance::Landscape() const {
    return m_Landscape != nullptr ? m_Landscape : GetLogicLandscape();
}

float CLandscapeWalkDistance::GetWalkDistance(int32_t player, int32_t sectorType, const C2DVector& from,
                                              const C2DVector& to, float limit, int32_t sizeClass) const {
    const CLandscapeBase* landscape = Landscape();
    if (landscape == nullptr) return CWalkDistance::kUnreachable;
    CWalkDistance walk(*landscape, player, sectorType, from, to, limit, sizeClass);
    return walk.GetWalkDistance();
}

bool CLandscapeWalkDistance::FindWalkGoal(int32_t player, int32_t sectorType, const C2DVector& from,
                                          const C2DVector& to, int32_t sizeClass, C2DVector& goal) const {
    const CLandscapeBase* landscape = Landscape();
    // Written before the null check, so the caller gets the destination itself when there is no
    // landscape.
    goal = to;
    if (landscape == nullptr) return false;
    CWalkDistance walk(*landscape, player, sectorType, from, to, true, sizeClass, &goal);
    return walk.IsWalkDistanceReachable();
}

}  // namespace EGL
