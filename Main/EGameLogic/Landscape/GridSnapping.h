#pragma once
// Where a new entity of a type with blocked points stands: on the grid of
// 100-unit squares (a square's centre for an even number of blocked points,
// a grid corner for an odd one), or within the type's snap tolerance of it.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

// Even count: each coordinate to the centre of its square; odd: to the
// nearest multiple of 100 (halves upwards).
C2DVector SnapPositionToGrid(int32_t numBlockedPoints, const C2DVector& position);
// Each coordinate clamped to the snapped one plus or minus the tolerance (a
// negative or no-number tolerance counts as 0).
C2DVector ClampToSnappedPosition(int32_t numBlockedPoints, const C2DVector& position, float tolerance);

}  // namespace EGL
