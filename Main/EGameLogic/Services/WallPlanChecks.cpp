/*
 * Passes the wall-plan questions and end setters on to the plan it is given and takes the turret
 * snap radius from the wall manager; it keeps no state, so the setters change the caller's plan
 * itself.
 */
#include "EGameLogic/Services/WallPlanChecks.h"

#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EGL {

bool CWallPlanChecks::IsStartValid(CWallPlan& plan) { return plan.IsStartValid(); }

bool CWallPlanChecks::IsValid(CWallPlan& plan) { return plan.IsValid(); }

bool CWallPlanChecks::CanAfford(CWallPlan& plan) { return plan.CanAfford(); }

void CWallPlanChecks::SetStartPosition(CWallPlan& plan, const C2DVector& position) { plan.SetStartPosition(position); }

void CWallPlanChecks::SetEndPosition(CWallPlan& plan, const C2DVector& position) { plan.SetEndPosition(position); }

float CWallPlanChecks::GetTurretSnapValue(uint32_t turretType) {
    return CWallManager::GetTurretSnapRadius(turretType, false);
}

}  // namespace EGL
