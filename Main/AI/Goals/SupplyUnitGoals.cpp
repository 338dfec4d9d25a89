/*
 * Sends units to be resupplied and decides when they have had enough. The soldier and ammunition
 * goals read candidate building IDs from the owner's facts on activation, choose the one with the
 * nearest entrance and set the walk there as sub-goal; their DoProcess then compares the unit's
 * strength or ammunition with its limit. The cart goal uses no facts: it searches the owner's unit
 * records and follows a ballista through a sub-goal, searching again once that sub-goal is gone.
 * The goals hold no state of their own, so what they chose lives in the sub-goal.
 */
#include "AI/Goals/SupplyUnitGoals.h"

#include <memory>

#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"

// The ID registered here must be the one GetClassIdentifier returns, since the class factory finds
// the class by it.
TW_REGISTER_CLASS(EAI::CGoalUnitRefill, EAI::CGoalUnitRefill::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitRefillAmmunition, EAI::CGoalUnitRefillAmmunition::kClassId);
TW_REGISTER_CLASS(EAI::CGoalUnitRefillBallistas, EAI::CGoalUnitRefillBallistas::kClassId);

namespace EAI {

namespace {

const uint32_t kFactSwordStock = FS::MakeFactCode("GOSW");
const uint32_t kFactBowStock = FS::MakeFactCode("GOBW");
const uint32_t kFactAmmunitionFillers = FS::MakeFactCode("BHTA");

// A missing fight behavior counts as not lacking, so callers need no null test of their own. With
// a limit of 20, an amount of 19 lacks ammunition and 20 does not.
bool LacksAmmunition(const EGL::CStationaryFightBehavior* fight) {
    return fight != nullptr && fight->GetAmmunitionAmount() < fight->GetAmmunitionLimit();
}

}  // namespace

// --- nearest supply building
// --------------------------------------------------------------

uint32_t CGoalUnitSupplyBase::FindNearestSupplyBuilding(const std::vector<uint32_t>& candidates) const {
    const EGL::CEntity* unit = GetUnitEntity();
    if (unit == nullptr) return 0;
    // A nearest of 0 means nothing was found yet. It lets the first valid building in at whatever
    // distance, which the starting best of 0 would otherwise keep out. With distances 900, 400 and
    // 400 the second building wins, because the third is not strictly nearer.
    uint32_t nearest = 0;
    float best = 0.0f;
    for (uint32_t id : candidates) {
        const EGL::CBuilding* building = GetValidBuilding(id);
        // The IDs come from a fact and may name something that no longer exists or is no building;
        // such entries are passed over and do not fail the search.
        if (building == nullptr) continue;
        const float distance = building->GetEntrancePosition().GetDistance(unit->Position);
        if (nearest == 0 || distance < best) {
            nearest = id;
            best = distance;
        }
    }
    return nearest;
}

int32_t CGoalUnitSupplyBase::MoveToNearestSupplyBuilding(const std::vector<uint32_t>& candidates) {
    const uint32_t nearest = FindNearestSupplyBuilding(candidates);
    const EGL::CBuilding* building = nearest != 0 ? GetValidBuilding(nearest) : nullptr;
    if (building == nullptr) return GOAL_STATUS_FAILED;
    // The entrance position is read once, here, and handed to the walk as a fixed point.
    SetSubGoal(std::make_unique<CGoalUnitMoveTo>(OwnerID, UnitID, 0, building->GetEntrancePosition(), 0.0f));
    return GOAL_STATUS_ACTIVE;
}

// --- soldiers
// -----------------------------------------------------------------------------

uint32_t CGoalUnitRefill::GetWeaponFactCode(uint32_t unitKind) {
    // The kind is compared as a whole value, not tested bit by bit, so a value with further bits
    // set matches neither line and gives 0.
    if (unitKind == UNIT_KIND_RANGED) return kFactBowStock;
    if (unitKind == UNIT_KIND_MELEE) return kFactSwordStock;
    return 0;
}

// The sub-goal is set in the last step only, so an activation that fails on the way leaves no walk
// behind. A missing player and a missing fact end in the same failure.
int32_t CGoalUnitRefill::DoActivate() {
    const uint32_t code = GetWeaponFactCode(GetUnitTypeFlags());
    if (code == 0) return GOAL_STATUS_FAILED;
    CAIPlayer* player = GetCore();
    auto* stock = player != nullptr ? player->GetFactAs<CFactGood>(code) : nullptr;
    if (stock == nullptr) return GOAL_STATUS_FAILED;
    std::vector<uint32_t> candidates;
    if (!stock->CollectBuildings(candidates, 1)) return GOAL_STATUS_FAILED;
    return MoveToNearestSupplyBuilding(candidates);
}

int32_t CGoalUnitRefill::DoProcess(int32_t /*turn*/) {
    EGL::CEntity* leader = GetUnitEntity();
    // The call for a refiller below is addressed to the leader's fight behavior, so a leader
    // without one could never gain soldiers and the goal fails.
    if (leader == nullptr || leader->GetBehavior<EGL::CLeaderFightBehavior>() == nullptr) return GOAL_STATUS_FAILED;
    // The soldier ratio is the record's; a unit that lost its record has no
    // one to report its strength to.
    CMilitaryUnitInfo* record = GetUnitInfo();
    if (record == nullptr) return GOAL_STATUS_FAILED;
    // Fullness is tested before the call goes out, so a full battalion asks for nobody: a ratio of
    // 0.9 sends one more call, 1.0 completes.
    if (record->GetSoldierRatio() >= 1.0f) return GOAL_STATUS_COMPLETED;
    // The nearest refiller linked to the leader makes the next soldier.
    Tw::CEvent refill(EGL::CLeaderFightBehavior::kEventCallRefiller);
    // The outcome of the call is not read. Whether a soldier was made shows in the ratio on a
    // later turn.
    leader->HandleEvent(refill);
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitRefill::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CGoalUnitRefill, CGoalUnitBase>(serializer, this);
}

// --- ammunition
// ---------------------------------------------------------------------------

int32_t CGoalUnitRefillAmmunition::DoActivate() {
    CAIPlayer* player = GetCore();
    auto* fillers = player != nullptr ? player->GetFactAs<CFactBehavior>(kFactAmmunitionFillers) : nullptr;
    if (fillers == nullptr) return GOAL_STATUS_FAILED;
    // The fact is evaluated before its list is read, so that the choice rests on the present
    // buildings and not on an earlier result.
    fillers->Evaluate();
    const std::vector<uint32_t> candidates = fillers->GetEntities();
    if (candidates.empty()) return GOAL_STATUS_FAILED;
    return MoveToNearestSupplyBuilding(candidates);
}

int32_t CGoalUnitRefillAmmunition::DoProcess(int32_t /*turn*/) {
    // A unit without a fight behavior also ends as completed, not failed, because LacksAmmunition
    // answers false for it.
    return LacksAmmunition(GetUnitFightBehavior()) ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED;
}

void CGoalUnitRefillAmmunition::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CGoalUnitRefillAmmunition, CGoalUnitBase>(serializer, this);
}

// --- ballistas
// ----------------------------------------------------------------------------

int32_t CGoalUnitRefillBallistas::DoActivate() {
    // The flag goes with the sub-goal test at the top of DoProcess, which expects to be called
    // while the follow sub-goal is still set. Reserve is paired with the Release in DoTerminate.
    SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
    Reserve();
    return GOAL_STATUS_ACTIVE;
}

uint32_t CGoalUnitRefillBallistas::FindBallistaInNeed() const {
    IAIHost* host = GetAIHost();
    CMilitaryUnitManager* units = host != nullptr ? host->FindUnitManager(OwnerID) : nullptr;
    // Without a unit manager the answer is 0, which DoProcess takes as no ballista in need, so the
    // goal completes.
    if (units == nullptr) return 0;
    CMilitaryUnitManager::CUnitList ballistas;
    units->GetUnits(ballistas, UNIT_KIND_BALLISTA, true);
    // Walking backwards lets the first hit be the answer. If the first and second of three records
    // lack ammunition and the third is full, the second is returned.
    for (auto it = ballistas.rbegin(); it != ballistas.rend(); ++it) {
        if (LacksAmmunition((*it)->GetFightBehavior())) return static_cast<uint32_t>((*it)->GetUnitID());
    }
    return 0;
}

int32_t CGoalUnitRefillBallistas::DoProcess(int32_t /*turn*/) {
    // While a sub-goal is set the choice stands, even if another ballista has run short in the
    // meantime.
    if (GetCurrentSubGoal() != nullptr) return GOAL_STATUS_ACTIVE;
    const uint32_t ballista = FindBallistaInNeed();
    if (ballista == 0) return GOAL_STATUS_COMPLETED;
    SetSubGoal(std::make_unique<CGoalUnitControlAmmoCart>(OwnerID, UnitID, ballista, kFollowDistance,
                                                          kFollowDirection));
    return GOAL_STATUS_ACTIVE;
}

void CGoalUnitRefillBallistas::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CGoalUnitRefillBallistas, CGoalUnitBase>(serializer, this);
}

}  // namespace EAI
