#pragma once
// Whether a spawned entity of a type fits at a place: its footprint's
// squares are walkable ground (optionally also free of blocking) and no
// unit stands near.  The footprint is the bounding box of the type's
// blocking areas, or a square of its blocked points.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntityProps;

// The cell bits that keep a spawn off a square, whether or not its
// blocking is ignored.
bool IsSquareClosedToSpawns(uint32_t word);

// False for a type without properties.
bool CanPlaceEntityTypeAt(uint32_t entityType, const C2DVector& position, float orientation,
                          bool ignoreBlockedSquares);

}  // namespace EGL
