/*
 * Helpers that keep no state of their own: they write only to the matrix or parameters passed in,
 * and a random draw advances the caller's generator by one number.
 */
#include "EDisplay/Services/Trees/WindUtilities.h"

#include "EDisplay/Services/Trees/SpeedWindParams.h"

namespace ED {

void ResetWindMatrix(SWindMatrix& matrix) { matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 1}; }

void MultiplyWindMatrix(const SWindMatrix& a, const SWindMatrix& b, SWindMatrix& out) {
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            float sum = 0.0f;
            // Row i of a times column k of b; with row vectors the product applies a first, then
            // b.
            for (int j = 0; j < 4; ++j) sum += a[4 * i + j] * b[4 * j + k];
            out[4 * i + k] = sum;
        }
    }
}

// The 58 are 6 single numbers, 9 groups of four and 8 pairs; one left out here would keep its old
// value.
void SetWindDefaults(CSpeedWindParams& params) {
    params.NumMatrices = 4;
    params.NumLeafAngles = 6;
    params.MaxBendAngle = 60.0f;
    params.BranchStrengthExponent = 3.0f;
    params.LeafStrengthExponent = 5.0f;
    params.BendLowWind = {3.0f, 0.0f, 0.0f, 0.1f};
    params.BendHighWind = {3.0f, 0.0f, 0.0f, 0.1f};
    params.VibrationLowWind = {1.0f, 0.0f, 0.0f, 0.001f};
    params.VibrationHighWind = {10.0f, 0.0f, 0.0f, 0.1f};
    params.VibrationFrequency = {50.0f, 1000.0f};
    params.VibrationAngles = {4.0f, 3.0f};
    params.GustStrength = {0.05f, 0.45f};
    params.GustDuration = {0.5f, 5.0f};
    params.GustsPerMinute = 15.0f;
    params.GustResponsiveness = {2.0f, 0.0f, 0.0f, 0.001f};
    params.RockLowWind = {0.2f, 0.01f, 0.0f, 0.0f};
    params.RockHighWind = {0.2f, 0.01f, 1.0f, 0.0f};
    params.RustleLowWind = {0.5f, 0.05f, 0.0f, 0.0f};
    params.RustleHighWind = {3.0f, 6.0f, 1.0f, 0.0f};
    params.RockFrequency = {10.0f, 50.0f};
    params.RustleFrequency = {50.0f, 500.0f};
    params.RockAngles = {4.0f, 2.0f};
    params.RustleAngles = {3.0f, 5.0f};
}

float RandomFloatInRange(Platform::Rand15& random, float low, float high) {
    // Both ends can come up: a draw of 0 gives low, 32767 gives high.
    return low + (static_cast<float>(random.Next()) / 32767.0f) * (high - low);
}

}  // namespace ED
