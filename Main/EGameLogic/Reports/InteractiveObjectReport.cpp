#include "EGameLogic/Reports/InteractiveObjectReport.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"

namespace EGL {

const IInteractiveObjectReportSource* FindInteractiveObjectReportSource(const CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (const auto* source = dynamic_cast<const IInteractiveObjectReportSource*>(entity.GetBehavior(i))) {
            return source;
        }
    }
    return nullptr;
}

void CEntityReportInteractiveObject::Fill(CEntity* entity) {
    CEntityReport::Fill(entity);
    const IInteractiveObjectReportSource* source =
        entity != nullptr ? FindInteractiveObjectReportSource(*entity) : nullptr;
    if (source == nullptr) return;
    Values = {source->GetReportValue(0), source->GetReportValue(1)};
    HasPlayerData = source->HasPlayerData();
    if (!HasPlayerData) return;
    for (int32_t player = 1; player <= kPlayerCount; ++player) {
        PlayerValues[player - 1] = source->GetPlayerValue(player);
        PlayerStateNot2[player - 1] = source->GetPlayerState(player) != kUnreachedPlayerState;
    }
}

}  // namespace EGL
