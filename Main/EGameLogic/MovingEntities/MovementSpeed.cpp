/*
 * Picks the speed in force, marks queued path points and starts fine paths along a direction.
 */
#include "EGameLogic/MovingEntities/MovementSpeed.h"

#include <cmath>

namespace EGL {

// The magnitude is kept: -250 becomes 250.
void CMovementSpeed::SetSpeed(float speed) { DefaultSpeed = std::fabs(speed); }

float CMovementSpeed::GetSpeed() const {
    return HasForcedSpeed() ? GetForcedSpeedWithFactor() : GetSpeedFactor() * DefaultSpeed;
}

void SetPathPointFlags(SPathPoint& point, uint32_t mode) {
    // Mode 1 gives 0x700, mode 2 gives 0x600; earlier flags are overwritten.
    point.Flags = (mode & 1u) != 0 ? (SPathPoint::kFlagsAlways | SPathPoint::kFlagFromCaller) : SPathPoint::kFlagsAlways;
}

bool ComputeFinePathFacing(IFinePathComputation& path, const C2DVector& from, const C2DVector& to,
                           const C2DVector& direction, uintptr_t data) {
    return path.ComputeFinePath(from, to, direction.GetAngle(), data);
}

}  // namespace EGL
