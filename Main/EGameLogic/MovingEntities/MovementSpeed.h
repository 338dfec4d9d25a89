#pragma once
// The speed rule of the movement behaviors and the flags of the points of
// their paths.
//
// EGL::CMovementSpeed keeps a behavior's speeds: the normal speed, a factor
// applied to whichever speed is in force, and a speed imposed from outside
// that is in force while above 0.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CMovementSpeed {
public:
    // Stores the absolute value.
    void SetSpeed(float speed);
    bool HasForcedSpeed() const { return ForcedSpeed > 0.0f; }
    float GetForcedSpeedWithFactor() const { return GetSpeedFactor() * ForcedSpeed; }
    float GetSpeed() const;
    float GetSpeedFactor() const { return SpeedFactor; }
    void SetSpeedFactor(float factor) { SpeedFactor = factor; }

    float DefaultSpeed = 0.0f;
    float SpeedFactor = 1.0f;
    float ForcedSpeed = 0.0f;
};

// A point of a queued path; bits 0x200 and 0x400 are set for every point,
// 0x100 when the caller's mode has bit 0.
struct SPathPoint {
    static constexpr uint32_t kFlagFromCaller = 0x100;
    static constexpr uint32_t kFlagsAlways = 0x600;

    C2DVector Pos;
    uint32_t Flags = kFlagsAlways;
};

void SetPathPointFlags(SPathPoint& point, uint32_t mode);

// The fine-path computation of a unit's path: from, to, the orientation the
// unit starts with (radians) and the caller's data, handed through.
class IFinePathComputation {
public:
    virtual bool ComputeFinePath(const C2DVector& from, const C2DVector& to, float startOrientation,
                                 uintptr_t data) = 0;

protected:
    ~IFinePathComputation() = default;
};

// The fine path starting along a direction (its angle; 0 for a zero vector).
bool ComputeFinePathFacing(IFinePathComputation& path, const C2DVector& from, const C2DVector& to,
                           const C2DVector& direction, uintptr_t data);

}  // namespace EGL
