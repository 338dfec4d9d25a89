// Whether the leader's battalion may kidnap a settler, and the order that
// sends one of its soldiers to do so.

#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderFollowSoldier.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

// Used by the search, the order and the query alike, so a rule changed here changes all three. The
// settler's own state is tested first, then its attachments, and last whether the battalion can
// reach its sector.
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
    // These are links the settler itself holds, hence ObservedEntities; a single one of any of
    // these types rules it out.
    for (const int32_t type : {ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING,
                               ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE,
                               ATTACHMENT_THIEF_BLOCKING_BUILDING}) {
        if (held.Count(type) != 0) return false;
    }
    // The lock runs the other way, from the soldier to the victim, so it is found among the
    // observers.
    if (victim->ObserverEntities.Count(ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM) != 0) return false;
    return ReachesSectorOf(victim->Position);
}

uint32_t CLeaderFightBehavior::FindKidnapVictim() const {
    const CEntity* leader = GetEntity();
    if (leader == nullptr) return 0;
    // Half the side of the searched box: with 10 squares of 100 units each, reach would be 1000
    // and the box 2000 by 2000 around the leader.
    const float reach = static_cast<float>(kKidnapSearchSquares) * CCoordConverter::GetConstants().GridToWorld;
    CEntityAreaIterator around(leader->Position - C2DVector(reach, reach), leader->Position + C2DVector(reach, reach));
    while (around.Next()) {
        // Takes the first match in the iterator's order, which need not be the nearest.
        if (CanKidnap(around.GetCurrentID())) return around.GetCurrentID();
    }
    return 0;
}

void CLeaderFightBehavior::OrderKidnap(uint32_t victimId, const C2DVector& destination) {
    CEntity* leader = GetEntity();
    if (leader == nullptr || RefusesOrders() || IsHeld()) return;
    // Victim 0 asks for a search around the leader. A search that finds none gives 0 again, which
    // goes on to the CanKidnap test below.
    const uint32_t victim = victimId != 0 ? victimId : FindKidnapVictim();
    C2DVector home = destination;
    // Exactly (0, 0) means no destination was given, and the headquarters' entrance takes its
    // place; (0, 50) is kept as it is.
    if (home.X == 0.0f && home.Y == 0.0f) {
        const CEntityManager* entities = GetEntityManager();
        const CBuilding* headquarters = CEntity::CastEntityToBuilding(
            GetEntityIfValid(entities != nullptr ? entities->GetHeadquartersID(leader->PlayerID) : 0));
        if (headquarters != nullptr) home = headquarters->GetEntrancePosition();
    }
    if (!CanKidnap(victim)) return;
    // Set before the tests below, so an order that they stop has still changed the sector type.
    SetPlayerSectorType(kSectorTypeMilitary);
    if (HasGuardTargetOrWarMachine() || StandsOnStructure()) return;
    CEntity* soldier = FindNonIndependentSoldier();
    if (soldier == nullptr) return;
    // The ID is kept rather than the pointer, because the soldier is looked up afresh after the
    // split.
    const uint32_t soldierId = soldier->GetID();
    // A lone soldier is followed by his own leader; any other is split off
    // under a leader of his own.
    CLeaderFightBehavior* follower = this;
    // With one soldier, follower stays this leader. With six, one is split off and follower
    // becomes the new leader's behavior; if the split yields no such leader, the order ends before
    // the soldier is told anything.
    if (GetSoldierCount() >= 2) {
        ILogicForEntities* logic = GetEntityServices().Logic;
        const uint32_t split = logic != nullptr ? logic->SplitOffSoldiers(*leader, {soldierId}) : 0;
        CEntity* splitLeader = GetEntityIfValid(split);
        follower = splitLeader != nullptr ? splitLeader->GetBehavior<CLeaderFightBehavior>() : nullptr;
        if (follower == nullptr) return;
    }
    CEntity* kidnapper = GetEntityIfValid(soldierId);
    if (kidnapper == nullptr) return;
    CEventPositionAndEntity kidnap(kEventKidnap, home, static_cast<int32_t>(victim));
    kidnapper->HandleEvent(kidnap);
    // Set on the follower, so after a split this leader's own commands are not replaced.
    follower->SetCommand(new CMilCommandLeaderFollowSoldier(follower, soldierId));
}

void CLeaderFightBehavior::HandleEventKidnap(Tw::CEvent& event) {
    if (const auto* order = dynamic_cast<CEventPositionAndEntity*>(&event)) {
        // An event with entity 0 and position (0, 0) thus leaves both the choice of victim and the
        // destination to OrderKidnap.
        OrderKidnap(static_cast<uint32_t>(order->EntityID), order->Position);
    }
}

void CLeaderFightBehavior::HandleQueryCanKidnap(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventEntityGetBool*>(&event)) {
        query->Result = CanKidnap(static_cast<uint32_t>(query->EntityID));
    }
}

}  // namespace EGL
