/*
 * Checks first and pays second, so a refusal costs the player nothing, and with pay unset nothing
 * is charged at all.
 */
#include "EGameLogic/GameLogic/PlacementCosts.h"

#include "EGameLogic/GameLogic/GameLogic.h"

namespace EGL {

bool TryAffordEntityType(const CGameLogic& logic, uint32_t type, int32_t player, const C2DVector& position, bool pay,
                         uint32_t building) {
    if (!logic.CanAffordEntityType(type, player, position, building)) return false;
    if (pay) logic.PayForEntityType(type, player, position, building);
    return true;
}

}  // namespace EGL
