/*
 * Lets a thief appear differently to each player: visibility and model both rest on one detection
 * query that the entity sends to its own handlers.
 */
#include "EGameLogic/Settlers/Thief.h"

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CThief, CThief::kClassId);

const CThiefProps* CThief::GetThiefProps() const { return Tw::Downcast<const CThiefProps>(GetTypeProps()); }

int32_t CThief::GetPlayerSectorType() const {
    const CEntityProps* props = GetTypeProps();
    return props != nullptr ? static_cast<int32_t>(props->PlayerSectorType) : PlayerSectorType;
}

// Only the thief behavior knows; without one no other player detects it.
bool CThief::IsDetectedBy(int32_t player) {
    CEventPlayerGetBool query(kQueryDetectedBy, player);
    HandleEvent(query);
    return query.Result;
}

bool CThief::IsVisibleToPlayer(int32_t player) {
    return (EntityFlags & kFlagVisibleToAll) != 0 || IsDetectedBy(player);
}

// The owner is compared first, so no query runs for it. The cast is needed because IsDetectedBy()
// is not const. Without props the entity's plain ModelID serves.
uint32_t CThief::GetModelForPlayer(int32_t player) const {
    const CThiefProps* props = GetThiefProps();
    if (props == nullptr) return ModelID;
    if (player == PlayerID || const_cast<CThief*>(this)->IsDetectedBy(player)) return props->DetectedModel;
    return props->HiddenModel;
}

}  // namespace EGL
