/*
 * Holds the entity display's class rows, its turn length and the hook for its animation drivers.
 */
#include "EDisplay/Config/EntityDisplaySupport.h"

#include "EDisplay/Config/AnimationSoundProps.h"

namespace ED {
namespace {
const float g_DisplayTurnLength = 0.1f;
AnimationDriverHook g_AnimationDriverHook = nullptr;
}  // namespace

const SEntityDisplayClassRow kEntityDisplayClassRows[] = {
    {"ED::CAnimationSoundProperty", CAnimationSoundProperty::kClassId},
};
// Taken from the array's size, so a new row is counted without further change.
const uint32_t kEntityDisplayClassRowCount = sizeof(kEntityDisplayClassRows) / sizeof(kEntityDisplayClassRows[0]);

float GetDisplayTurnLength() { return g_DisplayTurnLength; }

float GetTurnProgressFraction(float displayTime, uint32_t turn) {
    // At time 1.25 in turn 12 this is (1.25 - 1.2) / 0.1, about 0.5. There is no upper limit: time
    // 1.4 in the same turn gives about 2.
    const float fraction =
        (displayTime - static_cast<float>(turn) * g_DisplayTurnLength) / g_DisplayTurnLength;
    return fraction > 0.0f ? fraction : 0.0f;
}

AnimationDriverHook GetAnimationDriverHook() { return g_AnimationDriverHook; }
void SetAnimationDriverHook(AnimationDriverHook hook) { g_AnimationDriverHook = hook; }

}  // namespace ED
