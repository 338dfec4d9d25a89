#include "TwRwExt/Engine/Gamma.h"

#include <algorithm>
#include <cmath>

#include "Platform/Kit/Core/Engine.h"

namespace TwRw {

Platform::Gfx::GammaRamp BuildGammaRamp(double offset, double contrast, double gamma) {
    // NaN stays out of the clamps' way by failing every comparison: treat it
    // as the neutral value.
    offset = std::isnan(offset) ? 1.0 : std::clamp(offset, -1.0, 3.0);
    contrast = std::isnan(contrast) ? 1.0 : std::clamp(contrast, 0.0, 5.0);
    gamma = std::isnan(gamma) ? 1.0 : std::clamp(gamma, 0.1, 5.0);
    offset -= 1.0;
    Platform::Gfx::GammaRamp ramp{};
    for (int i = 0; i < 256; ++i) {
        const double x = (i / 255.0 - 0.5) * contrast + 0.5;
        const double y = std::pow(x, 1.0 / gamma) + offset;
        // A negative base has no real power: that entry is black.
        const double value = std::isfinite(y) ? std::clamp(y * 65535.0, 0.0, 65535.0) : 0.0;
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(value);
    }
    return ramp;
}

void SetDisplayGamma(double offset, double contrast, double gamma, bool calibrate) {
    Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device == nullptr) return;
    device->SetGammaRamp(0, calibrate ? Platform::Gfx::SGR_CALIBRATE : Platform::Gfx::SGR_NO_CALIBRATION,
                         BuildGammaRamp(offset, contrast, gamma));
}

void SetDisplayGammaFromSettings(int32_t brightness, int32_t contrast) {
    SetDisplayGamma(brightness * 0.01 + 0.5, contrast * 0.02 + 0.5, 1.0, true);
}

}  // namespace TwRw
