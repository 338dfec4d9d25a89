/*
 * Works through claim requests one at a time: a filled slot is only updated, while an empty one
 * leads from a free army and a popped request to a new claim goal. FormClaimArmy prepares the army
 * between popping the request and starting the goal. The script can hear of a failure from three
 * places: forming the army, starting the goal and a later update.
 */
#include "AI/Tasks/ClaimTask.h"

#include <memory>

#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Goals/ClaimTerritoryGoal.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EAI::CTaskClaim, EAI::CTaskClaim::kClassId);

namespace EAI {

void CTaskClaim::Execute(int32_t turn) {
    if (CGoal* held = CurrentGoal.GetGoal()) {
        const auto* claim = dynamic_cast<const CGoalClaimTerritory*>(held);
        // Copied before Update, which may destroy the goal.
        const int32_t territory = claim != nullptr ? claim->GetClaimData().TerritoryID : 0;
        const int32_t status = CurrentGoal.Update(turn);
        // A goal that had ended before this run was dropped now: it was
        // reported when it ended.
        if (claim == nullptr || CurrentGoal.GetGoal() == nullptr) return;
        if (status == GOAL_STATUS_COMPLETED) CallScriptIfDefined(kClaimCompletedCallback, PlayerID, territory);
        if (status == GOAL_STATUS_FAILED) CallScriptIfDefined(kClaimFailedCallback, PlayerID, territory);
        return;
    }
    CAIPlayer* player = GetAIPlayer();
    if (player == nullptr) return;
    // A request stays queued until an army is free for it.
    const int32_t army = player->General.GetForces().GetFreeArmyIndex();
    if (army < 0) return;
    SClaimData claim;
    if (!player->Director.PopNextClaim(*player, claim)) return;
    if (FormClaimArmy(*player, army) < 0) {
        // The request is gone from the queue: the script learns that it
        // failed instead of never hearing of it again.
        CallScriptIfDefined(kClaimFailedCallback, PlayerID, claim.TerritoryID);
        return;
    }
    // A goal that fails on activation is reported here; the next run finds it already ended, drops
    // it and says nothing, so the script hears once.
    if (StartGoal(std::make_unique<CGoalClaimTerritory>(PlayerID, army, claim)) == GOAL_STATUS_FAILED) {
        CallScriptIfDefined(kClaimFailedCallback, PlayerID, claim.TerritoryID);
    }
}

int32_t CTaskClaim::FormClaimArmy(CAIPlayer& player, int32_t army) {
    CMilitaryForces& forces = player.General.GetForces();
    CMilitaryUnitManager& units = forces.GetUnitManager();
    CMilitaryUnitManager::CUnitList heroes;
    units.GetUnitsOfArmy(heroes, army, UNIT_KIND_HERO, true, false);
    // An army that already holds a hero is used as it stands, with neither knight nor battalion
    // added.
    if (heroes.empty()) {
        const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
        const auto knight = players != nullptr ? static_cast<int32_t>(players->GetPrimaryKnightID(PlayerID)) : 0;
        if (knight == 0 || units.GetUnit(knight) == nullptr || !units.SetArmy(knight, army)) return -1;
        auto* reserve = player.GetFactAs<IIntValueGetter>(FS::MakeFactCode("FMDS"));
        // A missing battalion is no failure: the knight then goes alone.
        if (forces.CountFreeUnits(UNIT_KIND_MELEE, reserve != nullptr ? reserve->GetValue() : 0) > 0) {
            player.General.AddUnitsToArmy(player, army, UNIT_KIND_MELEE, 1, 1, 0, true);
        }
    }
    // Marked last, so that a knight who cannot join leaves the army unmarked.
    forces.MarkArmy(army, true);
    return army;
}

}  // namespace EAI
