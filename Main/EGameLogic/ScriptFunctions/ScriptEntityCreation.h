#pragma once
// The creation step the script functions share: an entity of a type at a
// position for a player, made and set up from its type's properties as the
// map load makes it.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

// Degrees from scripts to radians and back (single-precision pi / 180).
constexpr double kScriptDegreesToRadians = 0.017453293005625408;
constexpr double kScriptRadiansToDegrees = 57.29577791868205;

// The square of the position (each coordinate * 0.01, halves up) lies in
// the landscape's blocking grid.
bool IsScriptPositionOnGrid(const C2DVector& position);
// The new entity's ID, 0 when none was made.
uint32_t CreateScriptEntity(uint32_t type, const C2DVector& position, float radians, int32_t player);

}  // namespace EGL
