#pragma once
// Small pieces of the tree wind: the wind matrix's rest state and product,
// the defaults of the 58 wind parameters and a random number in a range
// from the C-run-time-style 15-bit generator.

#include <array>

#include "Platform/Common/Rand15.h"

namespace ED {

class CSpeedWindParams;

using SWindMatrix = std::array<float, 16>;  // row-major, row vectors

// diag(1, 1, 1.1, 1): a tree at rest stands a tenth taller in z.
void ResetWindMatrix(SWindMatrix& matrix);
// out = a x b; out must be a matrix of its own.
void MultiplyWindMatrix(const SWindMatrix& a, const SWindMatrix& b, SWindMatrix& out);
// Every one of the 58 parameters back to its default.
void SetWindDefaults(CSpeedWindParams& params);
// low + (rand() / 32767) x (high - low), in single precision.
float RandomFloatInRange(Platform::Rand15& random, float low, float high);

}  // namespace ED
