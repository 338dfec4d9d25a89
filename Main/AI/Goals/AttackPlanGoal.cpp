/*
 * Runs the attack of one army as a machine of three states: approach, battle and retreat. Each
 * turn DoProcess looks up the plan, checks whether the attack has to end, and passes control to
 * the handler of the current state. The approach gathers the army at one hot spot after another
 * along a coarse path; in range, the battle goal held in BattleGoal takes over; an end condition
 * leads to the retreat. Marches and siege work run as sub-goals, and a handler starts the next
 * march only when the slot is empty. A second goal, for armies that steal, takes the units home
 * one by one.
 */
#include "AI/Goals/AttackPlanGoal.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "AI/Core/CoarsePathCosts.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/SiegeGoals.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalArmyProcessAttackPlan, EAI::CGoalArmyProcessAttackPlan::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyStealAndRetire, EAI::CGoalArmyStealAndRetire::kClassId);

namespace EAI {

namespace {

constexpr uint32_t kStealQueryCarriesVictim = 0x200FD;
constexpr uint32_t kStealCommand = 0x200FB;
constexpr uint32_t kAttackPlanQueryMountable = 0x2006F;
constexpr uint32_t kAttackPlanCaptureFact = FS::MakeFactCode("FCOP");
constexpr int32_t kStealRetireTimeOut = CGoalArmyStealAndRetire::kTimeOut;
// Unit sizes for the landscape searches: a hot spot must be free for size 3, while targets, paths
// and sector tests use size 1.
constexpr int32_t kAttackPlanHotSpotSize = 3;
constexpr int32_t kAttackPlanTargetSize = 1;

bool AttackPlanAsk(uint32_t entity, uint32_t query) {
    EGL::CEntity* unit = LiveEntity(entity);
    if (unit == nullptr) return false;
    EGL::CEventGetValueBool ask(query);
    unit->HandleEvent(ask);
    return ask.Result;
}

bool AttackPlanHostile(int32_t owner, int32_t other) {
    // Without the player service nobody counts as hostile, which EvaluateEndCondition reports as a
    // target that is not an enemy.
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    return players != nullptr && players->GetDiplomacyState(owner, other) == EGL::DiplomacyStateHostile;
}

// Counts the army's units per kind class, hidden ones included.
uint32_t AttackPlanCountKinds(const CMilitaryUnitManager::CUnitList& units, uint32_t kinds) {
    uint32_t n = 0;
    for (CMilitaryUnitInfo* unit : units) {
        // One shared bit is enough: with kinds 0xC, units of type 0x4 and of type 0x8 both count,
        // each once.
        if ((unit->GetUnitType() & kinds) != 0) ++n;
    }
    return n;
}

}  // namespace

std::unique_ptr<CGoal> MakeArmyGoalByClass(uint32_t classId, int32_t owner, uint32_t army, uint32_t kindMask) {
    // The first pointer owns the new object through both casts, so each early return destroys it.
    // A kind mask other than 0 is refused as well, because SetupArmy has no way to pass it on.
    std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(classId));
    auto* goal = dynamic_cast<CGoal*>(object.get());
    if (goal == nullptr) return nullptr;
    if (auto* armyGoal = dynamic_cast<CGoalArmyBase*>(goal); armyGoal != nullptr && kindMask == 0) {
        armyGoal->SetupArmy(owner, army);
    } else {
        // A goal that cannot be told its army would act for another one.
        return nullptr;
    }
    // Ownership moves only here, after both casts have succeeded. Without the release two pointers
    // would delete the same object.
    object.release();
    return std::unique_ptr<CGoal>(goal);
}

// --- attack-plan goal
// ---------------------------------------------------------------------------

CGoalArmyProcessAttackPlan::CGoalArmyProcessAttackPlan(int32_t owner, uint32_t army) : CGoalArmyBase(owner, army) {}

CGoalArmyProcessAttackPlan::~CGoalArmyProcessAttackPlan() = default;

CGoalArmyBattleBase* CGoalArmyProcessAttackPlan::GetBattleGoal() const {
    // Null stands both for an empty slot and for a goal that is not a battle goal.
    return dynamic_cast<CGoalArmyBattleBase*>(BattleGoal.GetGoal());
}

SAttackPlan* CGoalArmyProcessAttackPlan::GetPlan() {
    CAIPlayer* player = GetCore();
    return player != nullptr ? FindAttackPlanRecord(*player, static_cast<int32_t>(ArmyID)) : nullptr;
}

std::unique_ptr<CGoal> CGoalArmyProcessAttackPlan::MakeBattleGoal(uint32_t kind) {
    static constexpr uint32_t kBattleClasses[] = {kGoalArmyWipeOutBuildingsClassId, kGoalArmyHuntUnitsClassId,
                                                  kGoalArmyRaidClassId};
    // The kind is the index into the table: 0 wipes out buildings, 1 hunts units, 2 raids. From 3
    // on there is no goal, and EvaluateEndCondition then finds nothing to continue with.
    if (kind >= std::size(kBattleClasses)) return nullptr;
    return MakeArmyGoalByClass(kBattleClasses[kind], OwnerID, ArmyID, 0);
}

std::unique_ptr<CGoal> CGoalArmyProcessAttackPlan::MakeSiegeGoal(uint32_t classId, uint32_t kindMask) {
    // These goals are built directly because the first one needs its kind mask, which
    // MakeArmyGoalByClass does not accept. The mask is ignored for disassembling.
    if (classId == CGoalArmyReadySiegeEngines::kClassId) {
        return std::make_unique<CGoalArmyReadySiegeEngines>(OwnerID, ArmyID, kindMask);
    }
    if (classId == CGoalArmyDisassambleSiegeEngine::kClassId) {
        return std::make_unique<CGoalArmyDisassambleSiegeEngine>(OwnerID, ArmyID);
    }
    return nullptr;
}

int32_t CGoalArmyProcessAttackPlan::CurrentTurn() const { return CurrentLogicTurn(); }

EGL::C2DVector CGoalArmyProcessAttackPlan::HomePosition() {
    CAIPlayer* player = GetCore();
    return player != nullptr ? player->GetHomePosition() : EGL::C2DVector();
}

EGL::C2DVector CGoalArmyProcessAttackPlan::ArmyCentre() {
    const CMilitaryUnitManager::CUnitList units = GetArmyUnits(kArmyAllKinds, false);
    // An army without visible units is taken to be at home, which also avoids dividing by zero
    // below.
    if (units.empty()) return HomePosition();
    EGL::C2DVector sum;
    const float n = static_cast<float>(units.size());
    // A listed unit whose entity is gone adds nothing but still counts.
    for (CMilitaryUnitInfo* unit : units) {
        if (const EGL::CEntity* entity = LiveEntity(static_cast<uint32_t>(unit->GetUnitID()))) {
            sum += EGL::C2DVector(entity->Position.X / n, entity->Position.Y / n);
        }
    }
    return sum;
}

// The direction of the last hot spot change, so the army faces the way it advances. SetHotSpot has
// to run before this is read for a new march.
float CGoalArmyProcessAttackPlan::Orientation() const { return LastHotSpot.GetAngleTo(CurrentHotSpot); }

uint32_t CGoalArmyProcessAttackPlan::SectorOf(const EGL::C2DVector& position) const {
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    // Sector 0 is the answer when nothing can be looked up; two such positions then compare as
    // being in the same sector.
    if (landscape == nullptr || OwnerID < 0) return 0;
    return landscape->GetSectorID(static_cast<uint32_t>(OwnerID), kSectorType, position, kAttackPlanTargetSize);
}

EGL::C2DVector CGoalArmyProcessAttackPlan::FreePositionNear(const EGL::C2DVector& point, int32_t unitSize) const {
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    if (landscape == nullptr || OwnerID < 0) return point;
    EGL::CUnblockedInPlayerSectorTypeWithSizePredicate free(static_cast<uint32_t>(OwnerID), kSectorType, unitSize,
                                                           landscape);
    EGL::C2DVector found;
    // When no free position lies within the radius the point itself comes back, so callers cannot
    // tell a failed search from a point that was already free.
    return landscape->FindNearestPositionWithPredicate(point, kFreePositionRadius, free, found) ? found : point;
}

bool CGoalArmyProcessAttackPlan::SetHotSpot(EGL::C2DVector p) {
    // The position is moved to free ground first, so the tests below judge the place the army
    // would really get. True is returned only when the hot spot has changed; ProcessApproach
    // relies on this to see whether it makes progress.
    p = FreePositionNear(p, kAttackPlanHotSpotSize);
    // A hot spot at the origin counts as not set yet, and the first one is accepted whatever its
    // sector. Later ones must stay in the sector of the current one, otherwise they are refused.
    const bool unset = std::fabs(CurrentHotSpot.X) < 1e-10f && std::fabs(CurrentHotSpot.Y) < 1e-10f;
    if (!unset && SectorOf(CurrentHotSpot) != SectorOf(p)) return false;
    if (p == CurrentHotSpot) return false;
    LastHotSpot = CurrentHotSpot;
    // Only the approach records a place to fall back to. It is the spot before the current one, so
    // it must be taken before CurrentHotSpot is overwritten; ProcessBattle gathers an idle army
    // there.
    if (ProcessState == PROCESS_APPROACH) LastSaveSpot = CurrentHotSpot;
    CurrentHotSpot = p;
    return true;
}

void CGoalArmyProcessAttackPlan::SetProcessState(int32_t state) {
    if (state != ProcessState) {
        // The running sub-goal belongs to the state being left. If it stayed, the handler of the
        // new state would wait for it before starting its own march. Setting the same state again
        // keeps the sub-goal.
        SetSubGoal(nullptr);
        ProcessState = state;
    }
    // This stands outside the test above, so the clock of the time limit restarts at every entry
    // into battle, also after a return to the approach.
    if (state == PROCESS_BATTLE) StartTurn = static_cast<uint32_t>(CurrentTurn());
}

void CGoalArmyProcessAttackPlan::StartRetreat() {
    // The spot moves to the army first. When ProcessRetreat then sets the home position,
    // Orientation points from where the army stood towards home.
    SetHotSpot(ArmyCentre());
    SetProcessState(PROCESS_RETREAT);
}

void CGoalArmyProcessAttackPlan::AbortAttack() {
    // Set first and without a check, so an abort replaces an earlier reason. With a reason noted,
    // DoProcess no longer evaluates end conditions and just carries on the retreat.
    EndCondition = ATTACK_END_SIGNAL_ABORT;
    StartRetreat();
}

bool CGoalArmyProcessAttackPlan::TargetPosition(const SAttackPlan& plan, EGL::C2DVector& out) {
    // A living target comes before the area: a building gives its entrance unchanged, another
    // entity its position moved to free ground. The centre of the area serves only when the target
    // is gone or was never named and the plan allows an area target. False means that there is
    // nowhere to go.
    EGL::CEntity* target = plan.PrimaryTarget > 0 ? LiveEntity(static_cast<uint32_t>(plan.PrimaryTarget)) : nullptr;
    if (target != nullptr) {
        if (EGL::CBuilding* building = target->CastToBuilding()) {
            out = building->GetEntrancePosition();
            return true;
        }
        out = target->Position;
    } else if ((plan.Flags & ATTACK_PLAN_AREA_TARGET) != 0) {
        out = plan.AD.GetCenter();
    } else {
        return false;
    }
    out = FreePositionNear(out, kAttackPlanTargetSize);
    return true;
}

void CGoalArmyProcessAttackPlan::Retarget() {
    SAttackPlan* plan = GetPlan();
    EGL::C2DVector target;
    // SetHotSpot may still refuse the place, for instance in another sector, so ProcessBattle
    // measures the range again afterwards.
    if (plan != nullptr && TargetPosition(*plan, target)) SetHotSpot(target);
}

void CGoalArmyProcessAttackPlan::JudgeRange(const std::vector<EGL::C2DVector>& waypoints,
                                            const std::vector<uint32_t>& sectors, uint32_t hotSpotSector,
                                            int32_t& index, bool& inRange) {
    // The index becomes the last waypoint of the unbroken run that starts in the hot spot's
    // sector. With sectors 5, 5, 5, 7 and the hot spot in 5, the run is 3 and the index 2.
    index = 0;
    size_t run = 0;
    while (run < waypoints.size() && run < sectors.size() && sectors[run] == hotSpotSector) ++run;
    if (run > 0) index = static_cast<int32_t>(run - 1);
    // A single waypoint means that the army is there. A longer path that never leaves the sector
    // is not in range, and neither is an empty one. Otherwise the way up to the index decides: in
    // the example with index 2, the distances from waypoint 0 to 1 and from 1 to 2 together must
    // be below kInRangeDistance.
    if (waypoints.size() == 1) {
        inRange = true;
    } else if (run == waypoints.size()) {
        inRange = false;
    } else {
        float length = 0.0f;
        for (int32_t i = 1; i <= index; ++i) length += waypoints[i - 1].GetDistance(waypoints[i]);
        inRange = length < kInRangeDistance;
    }
}

CGoalArmyProcessAttackPlan::SPathTowardsTarget CGoalArmyProcessAttackPlan::ComputePathTowardsTarget() {
    SPathTowardsTarget result;
    SAttackPlan* plan = GetPlan();
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    EGL::C2DVector target;
    if (plan == nullptr || landscape == nullptr || !TargetPosition(*plan, target)) {
        // Failures are reported through FatalError, not through the result. The member stays set,
        // and the next EvaluateEndCondition turns it into "can't reach", so callers only have to
        // stop for this turn.
        FatalError = true;
        return result;
    }
    EGL::CCoarsePath path(*landscape);
    path.SetPlayer(OwnerID, kSectorType);
    // The path receives the address of this context, so it has to stay alive until Calculate has
    // returned.
    SCoarsePathCostContext costs;
    costs.Player = OwnerID;
    costs.Territories = EGL::GetEntityServices().Territory;
    path.SetTileCost(&AttackRouteTileCost, &costs);
    if (!path.Calculate(CurrentHotSpot, target, false, kAttackPlanTargetSize)) {
        FatalError = true;
        return result;
    }
    path.GetWaypointPositions(result.Waypoints, path.GetWaypoints().GetCacheCount());
    std::vector<uint32_t> sectors;
    sectors.reserve(result.Waypoints.size());
    // One sector for each waypoint in the same order, since JudgeRange reads both lists with one
    // index.
    for (const EGL::C2DVector& at : result.Waypoints) sectors.push_back(SectorOf(at));
    JudgeRange(result.Waypoints, sectors, SectorOf(CurrentHotSpot), result.Index, result.InRange);
    return result;
}

bool CGoalArmyProcessAttackPlan::CheckSiegeEngines(bool readyWanted) {
    // True is returned only when no siege unit is busy and none is in the wrong form. Carts (0xA8)
    // are wrong in battle, deployed engines (0x54) on the march; together the two masks make up
    // 0xFC. Hidden units are included, so the army does not move on without them.
    for (CMilitaryUnitInfo* unit : GetArmyUnits(kArmySiegeKinds, true)) {
        if (IsBusyUnit(static_cast<uint32_t>(unit->GetUnitID()))) return false;
    }
    if (readyWanted) {
        if (GetArmyUnits(kArmySiegeCartKinds, true).empty()) return true;
        // The flag is cleared while the carts are being made ready; DoSubGoalFinished sets it once
        // that sub-goal is over. The branch below does the reverse.
        AttackGoalFlags &= ~kFlagSiegeDeployed;
        SetSubGoal(MakeSiegeGoal(kGoalArmyReadySiegeEnginesClassId, kArmySiegeCartKinds));
        return false;
    }
    if (GetArmyUnits(kArmyDeployedSiegeKinds, true).empty()) return true;
    AttackGoalFlags |= kFlagSiegeDeployed;
    SetSubGoal(MakeSiegeGoal(kGoalArmyDisassambleSiegeEngineClassId, 0));
    return false;
}

bool CGoalArmyProcessAttackPlan::TimeLimitReached(const SAttackPlan& plan) const {
    // A start turn of 0 means that no battle has begun, and a timer of -1 that there is no limit.
    if (StartTurn == 0 || plan.AttackTimer == -1) return false;
    // Ten turns make a second, and the fraction is dropped. With a timer of 60 and a start at turn
    // 1000, turn 1609 still gives 60 and goes on, while turn 1610 gives 61 and ends the attack.
    // The 64-bit values keep the difference from wrapping.
    const int64_t seconds = (static_cast<int64_t>(CurrentTurn()) - static_cast<int64_t>(StartTurn)) / 10;
    return plan.AttackTimer < seconds;
}

bool CGoalArmyProcessAttackPlan::TooWeak() {
    const CMilitaryUnitManager::CUnitList units = GetArmyUnits(kArmyAllKinds, true);
    CAIPlayer* player = GetCore();
    const CArmyData* data =
        player != nullptr ? player->General.GetForces().GetArmyData(static_cast<int32_t>(ArmyID)) : nullptr;
    if (units.empty() || data == nullptr) return true;
    // One class below its minimum is enough. Catapults and towers are counted in both forms, cart
    // and deployed, against the minimum kept under the single bits 0x4 and 0x10. Rams are not
    // checked.
    return AttackPlanCountKinds(units, 0x2) < data->GetMinimum(0x2) ||
           AttackPlanCountKinds(units, 0x1) < data->GetMinimum(0x1) ||
           AttackPlanCountKinds(units, kArmyCatapultKinds) < data->GetMinimum(0x4) ||
           AttackPlanCountKinds(units, kArmyTowerKinds) < data->GetMinimum(0x10);
}

bool CGoalArmyProcessAttackPlan::LowMorale() {
    CAIPlayer* player = GetCore();
    if (player == nullptr) return false;
    CMilitaryForces& forces = player->General.GetForces();
    const CArmyData* data = forces.GetArmyData(static_cast<int32_t>(ArmyID));
    // An army without losses is never low on morale, whatever its strength. Otherwise losses of
    // 120 against a strength of 100 give 1.2 and end the attack, while 100 against 100 does not.
    if (data == nullptr || data->Losses == 0.0f) return false;
    const float strength = forces.GetArmyStrength(static_cast<int32_t>(ArmyID));
    // An army without strength left has lost more than it has.
    return strength <= 0.0f || data->Losses / strength > 1.0f;
}

bool CGoalArmyProcessAttackPlan::IsGivenUp(uint32_t target) const {
    return std::find(GivenUpTargets.begin(), GivenUpTargets.end(), target) != GivenUpTargets.end();
}

// Finds targets that the army attacks without effect. The list of watched targets is rebuilt each
// time from the current attack goals, taking over the old record of a target unless its health has
// fallen. A target whose record has not changed for kNoDamageTurns is given up: its attackers lose
// their goal, and it is not watched again. If it is the primary target, EvaluateEndCondition ends
// the attack.
void CGoalArmyProcessAttackPlan::WatchAttackedTargets() {
    const uint32_t now = static_cast<uint32_t>(CurrentTurn());
    const CMilitaryUnitManager::CUnitList units = GetArmyUnits(kArmyAllKinds, true);
    std::vector<SWatchedTarget> watched;
    for (CMilitaryUnitInfo* unit : units) {
        const auto* attack = dynamic_cast<const CGoalUnitAttack*>(unit->GetGoal());
        const uint32_t target = attack != nullptr ? attack->GetTargetUnitID() : 0;
        const EGL::CEntity* entity = target != 0 ? LiveEntity(target) : nullptr;
        if (entity == nullptr || IsGivenUp(target)) continue;
        // Several units may attack the same target, which still gets a single record.
        if (std::any_of(watched.begin(), watched.end(), [&](const SWatchedTarget& w) { return w.ID == target; })) {
            continue;
        }
        const auto before = std::find_if(WatchedTargets.begin(), WatchedTargets.end(),
                                         [&](const SWatchedTarget& w) { return w.ID == target; });
        // Only a new low restarts the clock. A target recorded with 480 at turn 130 and repaired
        // to 490 keeps its record, so repairs that outweigh the damage do not pass for progress.
        if (before == WatchedTargets.end() || entity->Health < before->Health) {
            watched.push_back({target, entity->Health, now});
        } else {
            watched.push_back(*before);
        }
    }
    // Targets no unit attacks any more are forgotten.
    WatchedTargets = std::move(watched);
    // The test also changes the given-up list and the units' goals. That works because erase_if
    // calls it exactly once for each record.
    std::erase_if(WatchedTargets, [&](const SWatchedTarget& w) {
        if (now - w.Since < kNoDamageTurns) return false;
        GivenUpTargets.push_back(w.ID);
        for (CMilitaryUnitInfo* unit : units) {
            const auto* attack = dynamic_cast<const CGoalUnitAttack*>(unit->GetGoal());
            if (attack != nullptr && attack->GetTargetUnitID() == w.ID) unit->SetGoal(nullptr);
        }
        return true;
    });
    // Given-up targets that are gone are dropped.
    std::erase_if(GivenUpTargets, [](uint32_t id) { return LiveEntity(id) == nullptr; });
}

// The order of the tests decides which reason is reported when several apply, as the first match
// is returned.
uint32_t CGoalArmyProcessAttackPlan::EvaluateEndCondition(const SAttackPlan& plan) {
    if (FatalError) return ATTACK_END_CANT_REACH;
    if (plan.PrimaryTarget > 0 && IsGivenUp(static_cast<uint32_t>(plan.PrimaryTarget))) return ATTACK_END_CANT_REACH;
    EGL::CEntity* target = plan.PrimaryTarget > 0 ? LiveEntity(static_cast<uint32_t>(plan.PrimaryTarget)) : nullptr;
    // With an area target the attack outlives its primary target, which is why the next test asks
    // for null again.
    if (target == nullptr && (plan.Flags & ATTACK_PLAN_AREA_TARGET) == 0) return ATTACK_END_PRIMARY_TARGET;
    if (target != nullptr && !AttackPlanHostile(OwnerID, target->PlayerID)) return ATTACK_END_TARGET_NOT_ENEMY;
    // Idle turns end the attack only when the plan has no time limit; with one, the army may wait
    // until its time is up.
    if ((plan.Flags & ATTACK_PLAN_TIME_LIMIT) == 0 && IdleCounter > kIdleLimit) return ATTACK_END_CANT_REACH;
    if ((plan.Flags & ATTACK_PLAN_TIME_LIMIT) != 0 && TimeLimitReached(plan)) return ATTACK_END_TIMEOUT;
    if (TooWeak()) return ATTACK_END_TOO_WEAK;
    if ((plan.Flags & ATTACK_PLAN_MORALE) != 0 && LowMorale()) return ATTACK_END_LOW_MORAL;
    // Without a battle goal there is nothing to continue with.
    CGoalArmyBattleBase* battle = GetBattleGoal();
    if (battle != nullptr && battle->CanContinue()) return ATTACK_END_NONE;
    return ATTACK_END_NO_AMMO;
}

int32_t CGoalArmyProcessAttackPlan::DoActivate() {
    SAttackPlan* plan = GetPlan();
    if (plan == nullptr) return GOAL_STATUS_FAILED;
    // The handlers test for a running sub-goal themselves, and end conditions must be noticed
    // during a march, so DoProcess has to be called while a sub-goal is active.
    SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
    const EGL::C2DVector start = FreePositionNear(ArmyCentre(), kAttackPlanTargetSize);
    LastHotSpot = start;
    SetHotSpot(start);
    // The battle goal is needed from the first turn, long before the battle: EvaluateEndCondition
    // asks it whether the attack can continue and ends the attack when there is none.
    BattleGoal.SetGoal(MakeBattleGoal(AttackPlanBattleKind(plan->Flags)));
    SetProcessState(PROCESS_APPROACH);
    const bool keep = (plan->Flags & ATTACK_PLAN_KEEP_ARMY) != 0;
    // The plan's wish is copied because DoTerminate has to know it even when the plan can no
    // longer be found.
    AttackGoalFlags = (AttackGoalFlags & ~kFlagKeepArmy) | (keep ? kFlagKeepArmy : 0u);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyProcessAttackPlan::DoProcess(int32_t /*turn*/) {
    SAttackPlan* plan = GetPlan();
    if (plan == nullptr) return GOAL_STATUS_FAILED;
    // The first end condition stays: a retreat that later also meets
    // another condition (no battle left, the target gone) still reports
    // why it began.
    if (EndCondition == ATTACK_END_NONE) {
        if (const uint32_t end = EvaluateEndCondition(*plan); end != ATTACK_END_NONE) {
            EndCondition = end;
            // This changes the state before the switch below, so the retreat is handled in the
            // same turn.
            StartRetreat();
        }
    } else if (ProcessState != PROCESS_RETREAT) {
        // A stored goal that ended but was not retreating.
        StartRetreat();
    }
    switch (ProcessState) {
        case PROCESS_RETREAT:
            return ProcessRetreat(*plan);
        case PROCESS_APPROACH:
            return ProcessApproach();
        case PROCESS_BATTLE:
            return ProcessBattle(*plan);
        default:
            return GOAL_STATUS_ACTIVE;
    }
}

void CGoalArmyProcessAttackPlan::GatherAt(const EGL::C2DVector& position) {
    // The facing is read at this moment, so a new hot spot must be set before the call.
    // ProcessBattle passes LastSaveSpot instead, and the army then falls back while still facing
    // its last advance.
    SetSubGoal(std::make_unique<CGoalArmyGather>(OwnerID, ArmyID, position, Orientation(), false));
}

int32_t CGoalArmyProcessAttackPlan::ProcessRetreat(const SAttackPlan& plan) {
    // Engines have to be packed into carts before the army marches.
    if (!CheckSiegeEngines(false)) return GOAL_STATUS_ACTIVE;
    // A home in another sector is refused, and the army then gathers at the hot spot it already
    // has.
    SetHotSpot(HomePosition());
    if (GetCurrentSubGoal() != nullptr) return GOAL_STATUS_ACTIVE;
    // The march was started in an earlier turn and its sub-goal is gone, so the retreat is over,
    // whether the march succeeded or not.
    if (RetireStarted) return GOAL_STATUS_COMPLETED;
    if ((plan.Flags & ATTACK_PLAN_STEAL_MASK) != 0) {
        SetSubGoal(std::make_unique<CGoalArmyStealAndRetire>(OwnerID, ArmyID, CurrentHotSpot));
    } else {
        GatherAt(CurrentHotSpot);
    }
    RetireStarted = true;
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyProcessAttackPlan::ProcessApproach() {
    // The engines are checked first, so deployed ones are packed even while a march is under way.
    if (!CheckSiegeEngines(false) || GetCurrentSubGoal() != nullptr) return GOAL_STATUS_ACTIVE;
    const SPathTowardsTarget path = ComputePathTowardsTarget();
    if (FatalError) return GOAL_STATUS_ACTIVE;
    if (path.InRange) {
        if (path.Waypoints.empty() || path.Index < 0 || static_cast<size_t>(path.Index) >= path.Waypoints.size()) {
            FatalError = true;
        } else {
            // The army is to fight from the last waypoint inside its own sector, before the path
            // crosses into the next one.
            SetHotSpot(path.Waypoints[static_cast<size_t>(path.Index)]);
            SetProcessState(PROCESS_BATTLE);
        }
        return GOAL_STATUS_ACTIVE;
    }
    bool moved = false;
    // The first waypoint that SetHotSpot accepts becomes the next stop; those that fall on the
    // current spot or in another sector are passed over. The search starts at 1 because the path
    // begins at the current hot spot.
    for (size_t i = 1; i < path.Waypoints.size() && !moved; ++i) moved = SetHotSpot(path.Waypoints[i]);
    if (!moved) {
        // Without a new stop the same search would repeat each turn, so the attack is ended as
        // unreachable.
        FatalError = true;
        return GOAL_STATUS_ACTIVE;
    }
    GatherAt(CurrentHotSpot);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyProcessAttackPlan::ProcessBattle(const SAttackPlan& plan) {
    // The range is measured every turn, as the target may move or vanish. Only the hunt follows
    // its target by moving the hot spot and measuring again; the other battles return to the
    // approach, which packs the engines first.
    if (!ComputePathTowardsTarget().InRange) {
        const bool hunt = BattleGoal.GetGoal() != nullptr &&
                          BattleGoal.GetGoal()->GetClassIdentifier() == kGoalArmyHuntUnitsClassId;
        if (!hunt) {
            SetProcessState(PROCESS_APPROACH);
            return GOAL_STATUS_ACTIVE;
        }
        Retarget();
        if (!ComputePathTowardsTarget().InRange) {
            SetProcessState(PROCESS_APPROACH);
            return GOAL_STATUS_ACTIVE;
        }
    }
    if (!CheckSiegeEngines(true)) return GOAL_STATUS_ACTIVE;
    CAIPlayer* player = GetCore();
    auto* capture = player != nullptr ? player->GetFactAs<IIntValueGetter>(kAttackPlanCaptureFact) : nullptr;
    if (capture != nullptr && capture->GetValue() > 0 &&
        ((plan.Flags & ATTACK_PLAN_CAPTURE) != 0 ||
         AttackPlanAsk(static_cast<uint32_t>(plan.PrimaryTarget), kAttackPlanQueryMountable))) {
        CaptureTarget(plan);
    }
    // This comes before the search for targets, so units that were just taken off a hopeless
    // target have no goal when the battle goal looks for work.
    WatchAttackedTargets();
    CGoalArmyBattleBase* battle = GetBattleGoal();
    if (battle != nullptr && battle->FindTargets(CurrentHotSpot)) {
        BattleGoal.Update(CurrentTurn());
        // The update may have ended and dropped the battle goal.
        battle = GetBattleGoal();
        // A busy battle resets the count. An idle one adds a turn and sends the army back to its
        // save spot, but while that march runs the count stands still. When no target is found at
        // all, every turn counts.
        if (battle != nullptr && !battle->IsIdle()) {
            IdleCounter = 0;
        } else if (GetCurrentSubGoal() == nullptr) {
            ++IdleCounter;
            GatherAt(LastSaveSpot);
        }
    } else {
        ++IdleCounter;
    }
    return GOAL_STATUS_ACTIVE;
}

void CGoalArmyProcessAttackPlan::CaptureTarget(const SAttackPlan& plan) {
    const uint32_t building = static_cast<uint32_t>(plan.PrimaryTarget);
    if (GetValidBuilding(building) == nullptr) return;
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return;
    // The chosen unit is kept for as long as it has a record, and gets the mount goal again if it
    // has lost it. Once the record is gone, another unit is chosen; a result of 0 simply means a
    // new try next turn.
    if (CMilitaryUnitInfo* unit = CaptureUnit != 0 ? manager->GetUnit(static_cast<int32_t>(CaptureUnit)) : nullptr) {
        if (!unit->HasGoalOfClass(CGoalUnitMountBuilding::kClassId)) {
            unit->SetGoal(std::make_unique<CGoalUnitMountBuilding>(OwnerID, CaptureUnit, plan.PrimaryTarget));
        }
        return;
    }
    CaptureUnit = ChooseCaptureUnit(building);
}

uint32_t CGoalArmyProcessAttackPlan::ChooseCaptureUnit(uint32_t building) {
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return 0;
    CPairingTable table;
    // The building is alone in group 0 and the visible units of kind 0x2 form group 1. After the
    // pairing the building's entry holds the ID of its partner, or 0 when it got none.
    AddToPairing(table, building, 0);
    AddUnitsToPairing(table, GetArmyUnits(0x2, false), 1);
    PairEntities(table, true);
    const auto first = table.find(building);
    const uint32_t candidate = first != table.end() ? first->second : 0;
    CMilitaryUnitInfo* unit = candidate != 0 ? manager->GetUnit(static_cast<int32_t>(candidate)) : nullptr;
    if (unit == nullptr) return 0;
    // Only a unit with a fight behaviour is asked whether it can mount now; one without is taken
    // unasked.
    if (unit->GetFightBehavior() != nullptr &&
        !CanMountNow(candidate, UNIT_QUERY_CAN_MOUNT_BUILDING, building)) {
        return 0;
    }
    // Under another army number the unit no longer appears in this army's lists, so marches and
    // battle orders pass it by. CaptureTarget still finds it through CaptureUnit.
    manager->SetArmy(static_cast<int32_t>(candidate), 1);
    unit->SetGoal(std::make_unique<CGoalUnitMountBuilding>(OwnerID, candidate, static_cast<int32_t>(building)));
    return candidate;
}

int32_t CGoalArmyProcessAttackPlan::DoSubGoalFinished(int32_t /*status*/) {
    if (const CGoal* finished = GetCurrentSubGoal()) {
        // The flag follows the kind of sub-goal that finished, whatever its status. It only
        // records the state: CheckSiegeEngines decides by the units themselves and starts the work
        // again if some are left over.
        if (finished->GetClassIdentifier() == kGoalArmyReadySiegeEnginesClassId) AttackGoalFlags |= kFlagSiegeDeployed;
        if (finished->GetClassIdentifier() == kGoalArmyDisassambleSiegeEngineClassId) {
            AttackGoalFlags &= ~kFlagSiegeDeployed;
        }
    }
    // A failed sub-goal never fails the attack: the states retry.
    return GOAL_STATUS_ACTIVE;
}

void CGoalArmyProcessAttackPlan::DoTerminate() {
    BattleGoal.Reset();
    // An army to be kept retains its mark; otherwise the mark is taken off here.
    if ((AttackGoalFlags & kFlagKeepArmy) != 0) return;
    if (CAIPlayer* player = GetCore()) player->General.GetForces().MarkArmy(static_cast<int32_t>(ArmyID), false);
}

namespace {

// A list of numbers as a collection of "Entry" items, read back one entry
// at a time: a forged count ends with the input.
template <typename T>
void SerializeEntries(Tw::ISerializer* serializer, const char* name, std::vector<T>& values) {
    // When writing, the size goes in; when reading, the stored count comes back and drives the
    // loop.
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(values.size()), 1);
    if (serializer->IsReading()) values.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // The old values are read only when writing, since the list is already empty when reading.
        T value = serializer->IsReading() ? 0 : values[i];
        if constexpr (std::is_signed_v<T>) {
            serializer->SerializeInt32(value, "Entry", 0);
        } else {
            serializer->SerializeUInt32(value, "Entry", 0);
        }
        if (serializer->IsReading()) values.push_back(value);
    }
    serializer->EndOfCollection();
}

}  // namespace

void CGoalArmyProcessAttackPlan::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyProcessAttackPlan;
        Tw::InitMemberDescBaseClass<G, CGoalArmyBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, LastSaveSpot), "LastSaveSpot", 1);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, CurrentHotSpot), "CurrentHotSpot",
                                                       1);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, LastHotSpot), "LastHotSpot", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, StartTurn), "StartTurn", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, EndCondition), "EndCondition", 1);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(G, BattleGoal), "BattleGoal", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, CaptureUnit), "CaptureUnit", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, IdleCounter), "IdleCounter", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, RetireStarted), "RetireStarted", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, FatalError), "FatalError", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, AttackGoalFlags), "AttackGoalFlags", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, ProcessState), "ProcessState", 1);
    });
    table.Serialize(serializer, this);
    // The two lists exist in the data from version 2 on. Reading them from version 1 would consume
    // whatever follows.
    if (version >= 2 || !serializer->IsReading()) {
        // Three entries a target: its ID, health and first turn.
        std::vector<int32_t> flat;
        for (const SWatchedTarget& w : WatchedTargets) {
            flat.insert(flat.end(), {static_cast<int32_t>(w.ID), w.Health, static_cast<int32_t>(w.Since)});
        }
        SerializeEntries(serializer, "WatchedTargets", flat);
        if (serializer->IsReading()) {
            WatchedTargets.clear();
            // An incomplete group at the end is dropped: 7 numbers give two targets, and the
            // seventh is ignored.
            for (size_t i = 0; i + 2 < flat.size(); i += 3) {
                WatchedTargets.push_back(
                    {static_cast<uint32_t>(flat[i]), flat[i + 1], static_cast<uint32_t>(flat[i + 2])});
            }
        }
        SerializeEntries(serializer, "GivenUpTargets", GivenUpTargets);
    }
    // A stored battle goal of another kind cannot lead the battle.
    if (serializer->IsReading() && BattleGoal.GetGoal() != nullptr && GetBattleGoal() == nullptr) {
        BattleGoal = CGoalSlot();
    }
}

// --- steal and retire
// ---------------------------------------------------------------------------

bool CGoalArmyStealAndRetire::HasArrived() const {
    // The free function is used because this goal derives directly from CGoal and has no army base
    // to ask.
    const CMilitaryUnitManager::CUnitList units = EAI::GetArmyUnits(OwnerID, ArmyID, kArmyAllKinds, false);
    if (units.empty()) return false;
    size_t arrived = 0;
    for (CMilitaryUnitInfo* unit : units) {
        const EGL::CEntity* entity = LiveEntity(static_cast<uint32_t>(unit->GetUnitID()));
        // A unit whose entity is gone never arrives but still counts in the total, so 3 of 4
        // listed units near the destination give 0.75. An army without visible units has not
        // arrived either; its goal ends by the time-out.
        if (entity != nullptr && entity->Position.GetDistance(Destination) < kArrivalDistance) ++arrived;
    }
    return static_cast<float>(arrived) / static_cast<float>(units.size()) > kArrivedShare;
}

void CGoalArmyStealAndRetire::SendEmptyHandedHome() {
    for (CMilitaryUnitInfo* unit : EAI::GetArmyUnits(OwnerID, ArmyID, kArmyAllKinds, false)) {
        const uint32_t id = static_cast<uint32_t>(unit->GetUnitID());
        // Units that carry a victim are left to the steal command, as a move order would interfere
        // with it. DoProcess repeats this each turn, so a unit that loses its victim is sent home
        // too.
        if (!AttackPlanAsk(id, kStealQueryCarriesVictim)) CommandMove(OwnerID, id, Destination);
    }
}

int32_t CGoalArmyStealAndRetire::DoActivate() {
    for (CMilitaryUnitInfo* unit : EAI::GetArmyUnits(OwnerID, ArmyID, kArmyAllKinds, false)) {
        EGL::CEntity* entity = LiveEntity(static_cast<uint32_t>(unit->GetUnitID()));
        if (entity == nullptr) continue;
        EGL::CEventPositionAndEntity steal(kStealCommand, Destination, 0);
        entity->HandleEvent(steal);
    }
    // The steal command goes out first, so each unit has handled it before it is asked whether it
    // carries anyone.
    SendEmptyHandedHome();
    return HasArrived() ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
}

int32_t CGoalArmyStealAndRetire::DoProcess(int32_t turn) {
    // A start turn of 0 means not yet noted. The first turn only notes it, since DoActivate has
    // just given the orders.
    if (GoalStartTurn == 0) {
        GoalStartTurn = static_cast<uint32_t>(turn);
        return GOAL_STATUS_ACTIVE;
    }
    // The time-out counts as completed, so stragglers cannot hold up the retreat. With a start at
    // turn 100, the first turn beyond 100 plus the time-out ends the goal.
    if (static_cast<int64_t>(GoalStartTurn) + kStealRetireTimeOut < static_cast<int64_t>(turn)) {
        return GOAL_STATUS_COMPLETED;
    }
    SendEmptyHandedHome();
    return HasArrived() ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE;
}

void CGoalArmyStealAndRetire::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyStealAndRetire;
        Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(G, Destination), "Destination", 1);
        // The army number is stored here because the CGoal block does not contain it.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, ArmyID), "ArmyID", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, LastUpdate), "LastUpdate", 1);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, GoalStartTurn), "GoalStartTurn", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
