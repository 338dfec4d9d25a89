#pragma once
// The landscape's answers to the ring search of the behaviors: world
// bounds, the blocking test (soft blocks count) and the nearest free
// position for a unit of size 1 with no other entity within 100 units.

#include "EGameLogic/Entities/EntityUtility.h"
#include "EGameLogic/Landscape/Landscape.h"

namespace EGL {

class CLandscapeRingSearch final : public EntityUtility::IRingLandscape {
public:
    explicit CLandscapeRingSearch(const CLandscape& landscape) : m_Landscape(landscape) {}
    bool IsPositionInWorld(const C2DVector& position) const override {
        return m_Landscape.IsPositionInWorld(position);
    }
    bool IsPositionBlocked(const C2DVector& position) const override {
        return m_Landscape.IsPositionBlocked(position);
    }
    C2DVector FindFreePositionNear(const C2DVector& position) const override {
        return m_Landscape.FindFreePositionWithSize(position, 0, 1, 100.0f);
    }

private:
    const CLandscape& m_Landscape;
};

}  // namespace EGL
