#pragma once
// EGL::CWallPlanChecks: the wall-plan checks and end setters of the logic's
// wall planner, as the GUI interface's wall snapping asks them.

#include "EGameLogic/Services/GUIInterface.h"

namespace EGL {

class CWallPlanChecks final : public IWallPlanChecks {
public:
    bool IsStartValid(CWallPlan& plan) override;
    bool IsValid(CWallPlan& plan) override;
    bool CanAfford(CWallPlan& plan) override;
    void SetStartPosition(CWallPlan& plan, const C2DVector& position) override;
    void SetEndPosition(CWallPlan& plan, const C2DVector& position) override;
    // The turret type's snap radius of the wall manager.
    float GetTurretSnapValue(uint32_t turretType) override;
};

}  // namespace EGL
