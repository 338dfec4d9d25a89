#pragma once
// The floating-point mode of all game computation: every exception masked,
// rounding to nearest, 24-bit significands in the x87 unit.  The game's
// arithmetic is done in float, which the SSE unit rounds to 24 bits anyway;
// the x87 setting covers the long double and x87 paths.

namespace Tw {

void SetFpuSinglePrecision();
bool IsFpuSinglePrecision();
// Precision control back to 53-bit significands (the C runtime's usual mode
// on Windows); other settings are kept.
void SetFpuDoublePrecision();

}  // namespace Tw
