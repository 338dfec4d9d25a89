#pragma once
// The cost check of placing an entity type: what the placers (the player's
// commands, the AI, scripts) ask before they put a building down.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CGameLogic;

// Whether the player can pay the type's costs at the position (with the
// territory price for types that acquire their territory), each amount
// from the player's stock or else from the out-stock of the building (0:
// none; one that is no entity of the player fails).  When it can and pay is
// set, the costs are paid.
bool TryAffordEntityType(const CGameLogic& logic, uint32_t type, int32_t player, const C2DVector& position, bool pay,
                         uint32_t building);

}  // namespace EGL
