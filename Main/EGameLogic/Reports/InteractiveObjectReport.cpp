/*
 * Adds the behavior's values to the base report, copying per-player data only when the behavior
 * says it has some.
 */
#include "EGameLogic/Reports/InteractiveObjectReport.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"

namespace EGL {

void CEntityReportInteractiveObject::Fill(CEntity* entity) {
    CEntityReport::Fill(entity);
    const IInteractiveObjectReportSource* source =
        GUISupport::FindBehaviorPart<const IInteractiveObjectReportSource>(entity);
    // Without this source the values stay 0 and HasPlayerData stays false.
    if (source == nullptr) return;
    Values = {source->GetReportValue(0), source->GetReportValue(1)};
    HasPlayerData = source->HasPlayerData();
    if (!HasPlayerData) return;
    for (int32_t player = 1; player <= kPlayerCount; ++player) {
        // Players count from 1 and slots from 0, so player 8 lands in slot 7.
        PlayerValues[player - 1] = source->GetPlayerValue(player);
        PlayerStateNot2[player - 1] = source->GetPlayerState(player) != kUnreachedPlayerState;
    }
}

}  // namespace EGL
