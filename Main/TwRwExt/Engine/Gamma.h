#pragma once
// The display's gamma ramp from the user's brightness and contrast.

#include "Platform/Gfx/Caps.h"

namespace TwRw {

// Offset is clamped to [-1, 3], contrast to [0, 5], gamma to [0.1, 5]; red,
// green and blue get the same ramp.
Platform::Gfx::GammaRamp BuildGammaRamp(double offset, double contrast, double gamma);
// Sets the ramp on the kit's device (swap chain 0); nothing without one.
void SetDisplayGamma(double offset, double contrast, double gamma, bool calibrate);
// The ramp of the user's settings: offset brightness x 0.01 + 0.5, contrast
// contrast x 0.02 + 0.5, gamma 1, calibrated.
void SetDisplayGammaFromSettings(int32_t brightness, int32_t contrast);

}  // namespace TwRw
