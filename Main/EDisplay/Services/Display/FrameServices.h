#pragma once
// Small services of the display frame that the "Display" script functions
// and the water display call: the effect options by name, the duration of
// a facial animation, and the Fresnel term of the water's Fresnel texture.

#include <cstdint>

namespace ED {

// Sets (value > 0), clears (0) or toggles (< 0) the named effect option of
// the display's effect system; nothing while the display globals, their
// effect system or its options are missing.
void SetEffectOption(const char* name, int32_t value);

// The duration in seconds of a facial animation of an entity type (the
// animation name is compared lower-cased); -1 when it is not known or no
// display globals exist.
float GetFaceFxDuration(int32_t entityType, const char* group, const char* animation);

// base raised to exponent, in double precision, rounded to float.
float FresnelPower(float base, float exponent);
// The grey level of texel i (0 .. 255) of the Fresnel texture:
// trunc(150 x (0.25 + 0.75 x FresnelPower(1 - i / 255, 15))).
uint8_t FresnelTexel(int32_t i);

}  // namespace ED
