#pragma once
// What the display sets up for the entity display: the class-factory rows
// of its classes, the turn length its interpolation uses and the hook its
// animation drivers call.

#include <cstdint>

namespace ED {

struct SEntityDisplayClassRow {
    const char* ClassName;
    uint32_t ClassId;
};

// The entity-display classes registered so far (each is registered by its
// own file through the class factory).
extern const SEntityDisplayClassRow kEntityDisplayClassRows[];
extern const uint32_t kEntityDisplayClassRowCount;

// Seconds per logic turn (0.1), set at start-up.
float GetDisplayTurnLength();

// The fraction of the current turn that has passed at the display time:
// (time - turn x length) / length, 0 when negative.
float GetTurnProgressFraction(float displayTime, uint32_t turn);

// The animation drivers' hook (integer, animation, float); nothing sets it.
using AnimationDriverHook = void (*)(int32_t value, void* animation, float time);
AnimationDriverHook GetAnimationDriverHook();
void SetAnimationDriverHook(AnimationDriverHook hook);

}  // namespace ED
