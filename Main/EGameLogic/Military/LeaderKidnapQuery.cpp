// Whether the leader's battalion may kidnap a settler.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

bool CLeaderFightBehavior::CanKidnap(uint32_t settlerId) const {
    const CEntity* leader = GetEntity();
    CEntity* victim = GetEntityIfValid(settlerId);
    if (leader == nullptr || victim == nullptr || victim->IsRemoved()) return false;
    if (victim->PlayerID == leader->PlayerID || victim->Health <= 0 || !victim->IsInCategory(kSpouseCategory)) {
        return false;
    }
    // Inside, leaving or blocking a building, on or blocking a wall or a
    // mountable building, or locked by a kidnapper.
    CAttachmentList& held = victim->ObservedEntities;
    for (const int32_t type : {ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING,
                               ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE,
                               ATTACHMENT_THIEF_BLOCKING_BUILDING}) {
        if (held.Count(type) != 0) return false;
    }
    if (victim->ObserverEntities.Count(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM) != 0) return false;
    return ReachesSectorOf(victim->Position);
}

void CLeaderFightBehavior::HandleQueryCanKidnap(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventEntityGetBool*>(&event)) {
        query->Result = CanKidnap(static_cast<uint32_t>(query->EntityID));
    }
}

}  // namespace EGL
