#pragma once
// EGL::CBehaviorAnimation: the behavior that plays an entity's animations.
// The logic asks it how long the current animation loop is and when the
// animation started; the behavior that plays them fills these in.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"

namespace EGL {

class CBehaviorAnimation : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x2B272BC0u;

    uint32_t GetClassIdentifier() const override { return kClassId; }

    // The current animation's length in turns x 1000 (task time units).
    virtual int32_t GetAnimationLength() const = 0;
    // The turn in which the current animation started.
    virtual int32_t GetAnimationStartTurn() const = 0;
    // The walking speed in world units per second, given by the movement
    // whenever it changes, for animations that pace their walk cycle.
    virtual void SetWalkSpeed(float /*speed*/) {}
};

}  // namespace EGL
