#pragma once
// Angles in radians wrapped into [0, 2 pi), in single precision.

namespace EGL {

// A value at or beyond 2 pi is reduced modulo 2 pi; a negative value is
// reduced modulo 2 pi, then 2 pi is added and the sum reduced again (so a
// tiny negative angle becomes 0, not 2 pi).
float WrapAngleToFullTurn(float angle);

}  // namespace EGL
