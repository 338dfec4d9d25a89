#pragma once
// EGL::CLandscapeWalkDistance: the walk-distance service of the entity
// searches over a landscape's coarse paths (EGL::CWalkDistance).  Built
// without a landscape it walks on the game logic's current landscape, and
// answers unreachable while there is none; this is the service the
// searches use when nobody installed another.

#include "EGameLogic/Search/EntitySearchPredicates.h"

namespace EGL {

class CLandscapeBase;

class CLandscapeWalkDistance final : public IWalkDistanceService {
public:
    explicit CLandscapeWalkDistance(const CLandscapeBase* landscape = nullptr) : m_Landscape(landscape) {}
    float GetWalkDistance(int32_t player, int32_t sectorType, const C2DVector& from, const C2DVector& to,
                          float limit, int32_t sizeClass) const override;
    bool FindWalkGoal(int32_t player, int32_t sectorType, const C2DVector& from, const C2DVector& to,
                      int32_t sizeClass, C2DVector& goal) const override;

private:
    const CLandscapeBase* Landscape() const;

    const CLandscapeBase* m_Landscape;
};

}  // namespace EGL
