/*
 * Drives the fighting part of an attack in three forms: razing buildings, hunting units and
 * raiding an area. In each, FindTargets tells whether a hot spot offers anything to fight, and
 * DoProcess then hands attack goals to the army's units and records in HaveTarget whether that
 * worked, which the next FindTargets takes as its answer. Plan, hot spot and given-up targets are
 * read afresh through the attack plan goal. Candidates are collected, filtered, paired with units
 * through a pairing table and turned into unit goals. Razing has to settle the way flags first,
 * because they decide which siege engines work.
 */
#include "AI/Goals/BattleGoals.h"

#include <algorithm>
#include <memory>
#include <set>

#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Military/GatesOnPath.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

// The attack plan goal makes its battle goals by class identifier through the factory, so a class
// without its registration here would yield no battle goal.
TW_REGISTER_CLASS(EAI::CGoalArmyWipeOutBuildings, EAI::CGoalArmyWipeOutBuildings::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyHuntUnits, EAI::CGoalArmyHuntUnits::kClassId);
TW_REGISTER_CLASS(EAI::CGoalArmyRaid, EAI::CGoalArmyRaid::kClassId);

namespace EAI {

namespace {

EGL::CStaticEntityTypeID g_BattleRamType("U_MilitaryBatteringRam");
EGL::CStaticEntityTypeID g_BattleTowerType("U_MilitarySiegeTower");
EGL::CStaticEntityTypeID g_BattleCatapultType("U_MilitaryCatapult");
EGL::CStaticEntityCategoryID g_BattleWallSegmentCategory("CityWallSegment");

// Each kind is a single bit of a unit's type, so kinds can be joined with | and tested with &. The
// mask 0xFFF covers all of the bits named here, up to 0x200.
constexpr uint32_t kBattleRams = 0x40;
constexpr uint32_t kBattleTowers = 0x10;
constexpr uint32_t kBattleCatapults = 0x4;
constexpr uint32_t kBattleAmmunitionCarts = 0x200;
constexpr uint32_t kBattleMelee = 0x1;
constexpr uint32_t kBattleRanged = 0x2;
constexpr uint32_t kBattleEveryKind = 0xFFF;
constexpr uint32_t kAllTargetClasses = 0xFFFFFFFFu;
// What the soldiers leave alone when only they found targets, and when
// siege engines are at work.
constexpr uint32_t kSoldiersOnlyBlocked = 0x300000;
constexpr uint32_t kBehindSiegeEnginesBlocked = 0x1078000;
// The same bit as ATTACK_PLAN_KEEP_AMMO_CARTS in the plan's Flags; the two must stay equal.
constexpr uint32_t kKeepAmmunitionCarts = 0x1;
// The size a siege engine needs on its way. The checks for a way open to anyone use size 1
// instead.
constexpr int32_t kGateSize = 3;

// The entity type a siege class searches with (0 for none).
uint32_t SearchTypeOf(uint32_t unitKind) {
    // Compares against one exact bit, not a mask: 0x40 gives the ram type, but 0x40 | 0x200 =
    // 0x240 falls through to 0. Callers therefore pass the bare engine kind, not the kind joined
    // with its carts.
    switch (unitKind) {
        case kBattleRams:
            return g_BattleRamType.GetID();
        case kBattleTowers:
            return g_BattleTowerType.GetID();
        case kBattleCatapults:
            return g_BattleCatapultType.GetID();
        default:
            return 0;
    }
}

// The building's entrance, any other entity's position.
EGL::C2DVector BattleTargetPoint(EGL::CEntity& entity) {
    // Walking distance to a building counts to its door, so the path checks must end at the
    // entrance and not at the middle of the footprint.
    if (EGL::CBuilding* building = entity.CastToBuilding()) return building->GetEntrancePosition();
    return entity.GetPosition();
}

// A siege tower whose battalion on board exists.
bool IsMannedTower(EGL::CStationaryFightBehavior& fight) {
    const auto* tower = dynamic_cast<const EGL::CSiegeTowerBehavior*>(&fight);
    // The leader's ID can outlast the battalion, so a nonzero ID alone does not prove that
    // somebody is on board.
    return tower != nullptr && tower->LeaderID != 0 && LiveEntity(static_cast<uint32_t>(tower->LeaderID)) != nullptr;
}

template <class T>
bool HasGoalOf(const CMilitaryUnitInfo& unit) {
    // A unit without a goal gives false, since dynamic_cast of a null pointer is null. Goals
    // derived from T count as well.
    return dynamic_cast<const T*>(unit.GetGoal()) != nullptr;
}

// The fight behavior of a unit whose entity exists, or null.
EGL::CStationaryFightBehavior* FighterOf(CMilitaryUnitInfo& unit) {
    return unit.GetEntity() != nullptr ? unit.GetFightBehavior() : nullptr;
}

// A target that exists and that the fighter cannot attack.
bool RefusesTarget(EGL::CStationaryFightBehavior& fight, uint32_t target) {
    EGL::CEntity* entity = LiveEntity(target);
    // False also for a target that no longer exists, so false does not mean that the target can be
    // attacked. Callers that need a living target test for it themselves.
    return entity != nullptr && !CanFightBehaviorAttack(fight, *entity);
}

}  // namespace

// --- shared
// ---------------------------------------------------------------------------------

CGeneral* CGoalArmyBattleGoal::FindGeneral() {
    CAIPlayer* player = GetCore();
    return player != nullptr ? &player->General : nullptr;
}

// The attack's hot spot wins over the one handed to FindTargets, because it can move between two
// calls, for instance through Retarget. m_HotSpot serves only when there is no attack plan goal.
EGL::C2DVector CGoalArmyBattleGoal::CurrentHotSpot() {
    if (const CGoalArmyProcessAttackPlan* attack = GetAttackPlanGoal()) return attack->GetCurrentHotSpot();
    return m_HotSpot;
}

// Gives 0 when there is no plan, which the callers treat as no target.
uint32_t CGoalArmyBattleGoal::PrimaryTarget() {
    const SAttackPlan* plan = GetAttackPlanRecord();
    return plan != nullptr ? static_cast<uint32_t>(plan->PrimaryTarget) : 0;
}

// The list of given-up targets belongs to the attack plan goal; without that goal no target counts
// as given up.
bool CGoalArmyBattleGoal::IsGivenUp(uint32_t target) {
    const CGoalArmyProcessAttackPlan* attack = GetAttackPlanGoal();
    return attack != nullptr && attack->IsGivenUp(target);
}

// Must run before a list is tested for being empty, or a target already given up would keep the
// battle going. The remaining candidates keep their order, which matters where only the first one
// is used.
void CGoalArmyBattleGoal::DropGivenUpTargets(CTargetList& list) {
    const CGoalArmyProcessAttackPlan* attack = GetAttackPlanGoal();
    if (attack == nullptr || attack->GetGivenUpTargets().empty()) return;
    std::erase_if(list, [attack](const STargetCandidate& c) { return attack->IsGivenUp(c.EntityID); });
}

// A unit that already attacks keeps its goal even when the target passed here is another one.
// Otherwise every update would restart the attack and the unit would waver between targets. A new
// target is taken up only after the old attack goal is gone.
void CGoalArmyBattleGoal::KeepAttacking(CMilitaryUnitInfo& unit, uint32_t target, bool explicitAttack) {
    if (HasGoalOf<CGoalUnitAttack>(unit)) return;
    unit.SetGoal(std::make_unique<CGoalUnitAttack>(OwnerID, static_cast<uint32_t>(unit.GetUnitID()), target,
                                                   explicitAttack));
}

// --- wipe out
// -------------------------------------------------------------------------------

void CGoalArmyWipeOutBuildings::GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t unitKind,
                                               uint32_t blocked) {
    STargetMasks masks;
    // The qualifier is needed, as the member of the same name hides the free function. Without a
    // result both outputs stay untouched, so the caller has to set them beforehand.
    if (EAI::GetTargetMasks(masks, BATTLE_KIND_WIPE_OUT_BUILDINGS, unitKind, blocked, m_Way)) {
        preferred = masks.Preferred;
        other = masks.Other;
    }
}

// Works out whether siege engines (size 3) and whether anyone (size 1) can get from the hot spot
// to the primary target. A way for size 3 implies one for size 1, so the second search runs only
// when the first fails. Without a general or a living target both flags become false, and the
// target counts as closed off.
void CGoalArmyWipeOutBuildings::UpdateWayFlags() {
    bool clear = false;
    bool clearForAnyone = false;
    CGeneral* general = FindGeneral();
    EGL::CEntity* target = LiveEntity(PrimaryTarget());
    if (general != nullptr && target != nullptr) {
        const EGL::C2DVector from = CurrentHotSpot();
        const EGL::C2DVector to = BattleTargetPoint(*target);
        std::vector<SGateOnPath> gates;
        clear = general->FindGatesOnPath(gates, from, to, kGateSize) && IsWayClear(gates);
        clearForAnyone = clear || (general->FindGatesOnPath(gates, from, to, 1) && IsWayClear(gates));
    }
    // Once the way opens the attack aims its hot spot at the target anew.
    if (clear && !m_Way.WayClearForSiegeEngines) {
        // Runs only on the change from closed to open, which is why the old flag is compared
        // before it is overwritten. Calling it while the way stays open would reset the hot spot
        // in every update.
        if (CGoalArmyProcessAttackPlan* attack = GetAttackPlanGoal()) attack->Retarget();
    }
    m_Way.WayClearForSiegeEngines = clear;
    m_Way.WayClearForAnyone = clearForAnyone;
}

// Looks for work for the siege engines first and for the soldiers only when no engine has any. The
// answer of the last DoProcess is reused while it had a target, which saves the searches.
// SiegeEngineMask is rebuilt on the way and holds a bit for every engine class that found a
// target.
bool CGoalArmyWipeOutBuildings::FindTargets(const EGL::C2DVector& asked) {
    m_HotSpot = asked;
    if (HaveTarget) return true;
    CGeneral* general = FindGeneral();
    const SAttackPlan* plan = GetAttackPlanRecord();
    if (general == nullptr || plan == nullptr) return false;
    UpdateWayFlags();
    // Read after the way flags: an opened way may have moved it.
    const EGL::C2DVector hotSpot = CurrentHotSpot();
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    // Sector 0 means that a unit of size 3 has no room at the hot spot; the narrow radius is then
    // used. A missing landscape is treated the same way.
    const bool open = landscape != nullptr && landscape->GetSectorAtPositionForSize(hotSpot, kGateSize) != 0;
    m_LastSearchRadius = open ? kOpenSearchRadius : kNarrowSearchRadius;
    const uint32_t blocked = static_cast<uint32_t>(plan->BlockedTargetTypes);
    const uint32_t primary = static_cast<uint32_t>(plan->PrimaryTarget);

    SiegeEngineMask = 0;
    struct SSiegeClass {
        uint32_t Kind;
        uint32_t WithCarts;
    };
    const SSiegeClass classes[] = {
        {kBattleRams, kArmyRamKinds}, {kBattleTowers, kArmyTowerKinds}, {kBattleCatapults, kArmyCatapultKinds}};
    for (const SSiegeClass& siege : classes) {
        // The class counts as present when any unit of the wider mask is there, while the search
        // below uses the bare engine kind.
        if (GetArmyUnits(siege.WithCarts, true).empty()) continue;
        const STargetMasks masks = TargetMasksFor(siege.Kind, blocked);
        CTargetList list;
        if (!general->FindBuildingTargets(list, hotSpot, m_LastSearchRadius, SearchTypeOf(siege.Kind),
                                          kAccessMaskBuilding, primary, masks.Preferred, masks.Other)) {
            continue;
        }
        FilterTargetsForClass(list, siege.Kind);
        DropGivenUpTargets(list);
        // Set only after both filters, so a class whose every candidate was filtered out or given
        // up does not count as having work.
        if (!list.empty()) SiegeEngineMask |= siege.Kind;
    }
    if (SiegeEngineMask != 0) return true;

    const STargetMasks masks = TargetMasksFor(kArmySoldierKinds, blocked);
    CTargetList list;
    general->FindBuildingTargets(list, hotSpot, m_LastSearchRadius, 0, kAccessMaskBuildingAndSoldier, primary,
                                 masks.Preferred, masks.Other);
    FilterTargetsForClass(list, kArmySoldierKinds);
    DropGivenUpTargets(list);
    return !list.empty();
}

// Keeps running attacks that are still valid, then pairs the free engines with targets. With
// allTargets every candidate enters the pairing, otherwise just the first; with eachTargetOnce a
// target gets one new attacker at most per call. Returns true when at least one engine is busy, be
// it with an old attack, a new one or a battalion on board a tower.
bool CGoalArmyWipeOutBuildings::SiegeEnginesAttack(CGeneral& general, uint32_t unitKind, const STargetMasks& masks,
                                                   bool allTargets, bool eachTargetOnce, bool explicitAttack) {
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return false;
    CMilitaryUnitManager::CUnitList units = GetArmyUnits(unitKind);
    CTargetList targets;
    general.FindBuildingTargets(targets, CurrentHotSpot(), kSiegeAttackRadius, SearchTypeOf(unitKind),
                                kAccessMaskBuildingAndAttackableSettler, PrimaryTarget(), masks.Preferred, masks.Other);
    FilterTargetsForClass(targets, unitKind);
    DropGivenUpTargets(targets);
    // Noted before targets under attack are taken out of the list below. Otherwise a lone tower at
    // work on the only target would clear the list, and its kind would look idle to
    // SendIdleSiegeEnginesBack.
    if (!targets.empty()) SiegeEngineMask |= unitKind;

    // Running attacks on targets still valid go on; the others stop.
    bool engaged = false;
    const uint32_t firstKind = units.empty() ? 0 : units.front()->GetUnitType();
    // The predicate also acts: an engine whose target became invalid loses its goal but stays in
    // the list, so it can get a new target in this same call. Engines with a valid target leave
    // the list and are not paired again.
    std::erase_if(units, [&](CMilitaryUnitInfo* unit) {
        const auto* attack = dynamic_cast<const CGoalUnitAttack*>(unit->GetGoal());
        if (attack == nullptr) return false;
        const uint32_t target = attack->GetTargetUnitID();
        if (!IsValidTargetForUnit(firstKind, target, *unit)) {
            unit->SetGoal(nullptr);
            return false;
        }
        engaged = true;
        // Spreads the engines out: with targets A and B and one tower already at A, only B is left
        // for the next tower.
        if (allTargets) std::erase_if(targets, [&](const STargetCandidate& c) { return c.EntityID == target; });
        return true;
    });
    if (units.empty() || targets.empty()) return engaged;

    CPairingTable table;
    for (const STargetCandidate& candidate : targets) {
        AddToPairing(table, candidate.EntityID, 0);
        if (!allTargets) break;
    }
    AddUnitsToPairing(table, units, 1);
    PairEntities(table, true);
    std::set<uint32_t> served;
    for (const auto& [target, unitId] : table) {
        if (unitId == 0) break;
        CMilitaryUnitInfo* unit = manager->GetUnit(static_cast<int32_t>(unitId));
        if (unit == nullptr || (eachTargetOnce && served.count(target) != 0)) continue;
        EGL::CStationaryFightBehavior* fight = FighterOf(*unit);
        if (fight == nullptr) continue;
        // A tower with its battalion on board counts as engaged but gets no attack goal, so its
        // present action is not disturbed.
        if (IsMannedTower(*fight)) {
            engaged = true;
            continue;
        }
        EGL::CEntity* entity = LiveEntity(target);
        if (target == 0 || entity == nullptr || !CanFightBehaviorAttack(*fight, *entity)) continue;
        // Only a goal that starts as active counts. When it does not start, the target stays out
        // of the served set and a later engine in the table may still take it.
        if (unit->SetGoal(std::make_unique<CGoalUnitAttack>(OwnerID, unitId, target, explicitAttack)) ==
            GOAL_STATUS_ACTIVE) {
            engaged = true;
            served.insert(target);
        }
    }
    return engaged;
}

// Returns true as soon as there are targets, even if no soldier could be sent. A false result
// means that the filtered search came back empty.
bool CGoalArmyWipeOutBuildings::SoldiersAttack(CGeneral& general, const STargetMasks& masks) {
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return false;
    const CMilitaryUnitManager::CUnitList soldiers = GetArmyUnits(kArmySoldierKinds);
    CTargetList targets;
    general.FindBuildingTargets(targets, CurrentHotSpot(), kSoldierAttackRadius, 0, kAccessMaskBuildingAndSoldier,
                                PrimaryTarget(), masks.Preferred, masks.Other);
    FilterTargetsForClass(targets, kArmySoldierKinds);
    DropGivenUpTargets(targets);
    if (targets.empty()) return false;

    CPairingTable table;
    for (const STargetCandidate& candidate : targets) {
        AddToPairing(table, candidate.EntityID, 0);
        // Without siege engines at work the soldiers concentrate on the first candidate. DoProcess
        // must therefore set SoldiersOnly before calling this.
        if (m_Way.SoldiersOnly) break;
    }
    AddUnitsToPairing(table, soldiers, 1);
    PairEntities(table, true);
    for (const auto& [target, unitId] : table) {
        CMilitaryUnitInfo* unit = unitId != 0 ? manager->GetUnit(static_cast<int32_t>(unitId)) : nullptr;
        EGL::CStationaryFightBehavior* fight = unit != nullptr ? FighterOf(*unit) : nullptr;
        // Battalions attached to a war machine are left out, since an attack goal would draw them
        // away from it.
        if (fight == nullptr || IsAttachedToWarMachine(unitId) || RefusesTarget(*fight, target)) continue;
        KeepAttacking(*unit, target, true);
    }
    return true;
}

// Gives the towers enough riders without ever having more mounting battalions than towers. With
// three towers and one battalion already on its way, at most two more are picked.
void CGoalArmyWipeOutBuildings::MountSiegeTowers() {
    CMilitaryUnitManager* manager = GetUnitManager();
    const CMilitaryUnitManager::CUnitList towers = GetArmyUnits(kBattleTowers);
    if (manager == nullptr || towers.empty()) return;
    const CMilitaryUnitManager::CUnitList soldiers = GetArmyUnits(kArmySoldierKinds, true);
    size_t riders = static_cast<size_t>(
        std::count_if(soldiers.begin(), soldiers.end(),
                      [](CMilitaryUnitInfo* unit) { return HasGoalOf<CGoalUnitMountSiegeTower>(*unit); }));
    if (riders >= towers.size()) return;
    CMilitaryUnitManager::CUnitList candidates = GetArmyUnits(kBattleMelee, true);
    const CMilitaryUnitManager::CUnitList ranged = GetArmyUnits(kBattleRanged, true);
    candidates.insert(candidates.end(), ranged.begin(), ranged.end());
    CMilitaryUnitManager::CUnitList newRiders;
    // Walked from the back, and ranged units were appended after melee ones, so ranged battalions
    // are taken first. Only units with no goal or merely accompanying another qualify; a battalion
    // in a fight is not pulled out.
    for (auto it = candidates.rbegin(); it != candidates.rend() && riders < towers.size(); ++it) {
        if ((*it)->GetGoal() == nullptr || HasGoalOf<CGoalUnitAccompanyUnit>(**it)) {
            newRiders.push_back(*it);
            ++riders;
        }
    }
    CPairingTable table;
    AddUnitsToPairing(table, towers, 0);
    AddUnitsToPairing(table, newRiders, 1);
    PairEntities(table, true);
    for (const auto& [tower, rider] : table) {
        CMilitaryUnitInfo* riderUnit = rider != 0 ? manager->GetUnit(static_cast<int32_t>(rider)) : nullptr;
        // Skips rows that have no rider or whose tower the unit manager no longer knows.
        if (riderUnit == nullptr || manager->GetUnit(static_cast<int32_t>(tower)) == nullptr) continue;
        riderUnit->SetGoal(std::make_unique<CGoalUnitMountSiegeTower>(OwnerID, rider, static_cast<int32_t>(tower)));
    }
}

// Brings ammunition carts over from the owner's army 0 when this army has fewer carts than
// catapults. An army with neither gets past the first test, but the loop then stops at once
// because moved = 0 already reaches catapults = 0.
void CGoalArmyWipeOutBuildings::BalanceAmmunition() {
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return;
    const size_t catapults = GetArmyUnits(kArmyCatapultKinds).size();
    const size_t carts = GetArmyUnits(kBattleAmmunitionCarts, true).size();
    if (carts >= catapults && carts != 0) return;
    size_t moved = 0;
    // The free function is named explicitly because it takes owner and army, here army 0, while
    // the member of that name looks only at this army.
    for (CMilitaryUnitInfo* cart : EAI::GetArmyUnits(OwnerID, 0, kBattleAmmunitionCarts, false)) {
        if (moved >= catapults) break;
        if (manager->SetArmy(cart->GetUnitID(), static_cast<int32_t>(ArmyID))) ++moved;
    }
}

// One update of the siege, in an order that matters: way flags, rams, towers, catapults, soldiers,
// then supply and escorts. Each step depends on results of the earlier ones. Without a general or
// a plan it stays active with HaveTarget false, so the goal does not fail by itself.
int32_t CGoalArmyWipeOutBuildings::DoProcess(int32_t /*turn*/) {
    HaveTarget = false;
    m_Way.SoldiersOnly = false;
    UpdateWayFlags();
    CGeneral* general = FindGeneral();
    const SAttackPlan* plan = GetAttackPlanRecord();
    if (general == nullptr || plan == nullptr) return GOAL_STATUS_ACTIVE;
    const uint32_t blocked = static_cast<uint32_t>(plan->BlockedTargetTypes);
    const uint32_t flags = plan->Flags;
    // Starts with the catapult bit set, so deployed catapults are not sent back even when they
    // find no target. Rams and towers earn their bits in SiegeEnginesAttack.
    SiegeEngineMask = kBattleCatapults;

    bool rams = false;
    bool towers = false;
    // Rams are needed only while something bars the way for size 3; behind an open gate they get
    // no new orders here.
    if (!m_Way.WayClearForSiegeEngines) {
        rams = SiegeEnginesAttack(*general, kBattleRams, TargetMasksFor(kBattleRams, blocked), false, false, true);
    }
    if (m_Way.WayClearForAnyone) {
        // With a way open even for size 1 nobody has to climb a wall, so battalions heading for a
        // tower are released. They become free for the soldiers' attack further down.
        for (CMilitaryUnitInfo* soldier : GetArmyUnits(kArmySoldierKinds, true)) {
            if (HasGoalOf<CGoalUnitMountSiegeTower>(*soldier)) soldier->SetGoal(nullptr);
        }
    } else {
        // Riders are sent before the towers get their targets, so boarding starts in the same
        // update as the advance.
        MountSiegeTowers();
        towers = SiegeEnginesAttack(*general, kBattleTowers, TargetMasksFor(kBattleTowers, blocked), true, true, false);
    }
    // Comes after the rams because the catapults' blocked targets depend on whether rams are at
    // work.
    const bool catapults =
        SiegeEnginesAttack(*general, kBattleCatapults,
                           TargetMasksFor(kBattleCatapults, CatapultBlockedTargets(blocked, rams)), false, false, true);
    const bool engines = rams || towers || catapults;
    m_Way.SoldiersOnly = !engines;
    // Added to the plan's own blocked types, not put in their place: soldiers leave more or other
    // classes alone depending on whether engines are at work.
    const uint32_t leftAlone = engines ? kBehindSiegeEnginesBlocked : kSoldiersOnlyBlocked;
    const bool soldiers = SoldiersAttack(*general, TargetMasksFor(kBattleEveryKind, blocked | leftAlone));
    // Since SoldiersOnly is the opposite of engines, this comes to engines or soldiers having
    // found something.
    HaveTarget = engines || (m_Way.SoldiersOnly && soldiers);

    if ((flags & kKeepAmmunitionCarts) != 0) BalanceAmmunition();
    // The assignments come last, when the attack goals of this update are already given out.
    general->AssignAmmunitionCarts(static_cast<int32_t>(ArmyID));
    general->AssignSiegeEscorts(static_cast<int32_t>(ArmyID));
    general->AssignCatapultCrews(static_cast<int32_t>(ArmyID));
    SendIdleSiegeEnginesBack();
    return GOAL_STATUS_ACTIVE;
}

// Draws engines without work back to the last save spot, facing the way the army faces. A kind
// whose bit is in SiegeEngineMask stays: with 0x44 neither rams nor catapults move. Engines that
// still have a goal are left alone too.
void CGoalArmyWipeOutBuildings::SendIdleSiegeEnginesBack() {
    const CGoalArmyProcessAttackPlan* attack = GetAttackPlanGoal();
    const uint32_t idleKinds = kArmyDeployedSiegeKinds & ~SiegeEngineMask;
    if (attack == nullptr || idleKinds == 0) return;
    CMilitaryUnitManager::CUnitList engines = GetArmyUnits(idleKinds);
    std::erase_if(engines, [](CMilitaryUnitInfo* engine) { return engine->GetGoal() != nullptr; });
    MoveAsMetaFormation(OwnerID, engines, attack->GetLastSaveSpot(), attack->GetOrientation());
}

// Idle means that the last update engaged nothing and no unit has a goal other than accompanying
// another. Escorts are ignored because they would otherwise keep a finished battle alive. An army
// without units is idle.
bool CGoalArmyWipeOutBuildings::IsIdle() {
    if (HaveTarget) return false;
    const CMilitaryUnitManager::CUnitList units = GetArmyUnits(kArmyAllKinds);
    return std::none_of(units.begin(), units.end(), [](CMilitaryUnitInfo* unit) {
        return unit->GetGoal() != nullptr && !HasGoalOf<CGoalUnitAccompanyUnit>(*unit);
    });
}

void CGoalArmyWipeOutBuildings::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built once, at the first call, and serves for reading and writing alike. The
    // way flags and the engine mask are not in it; DoProcess sets them anew at its start.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyWipeOutBuildings;
        Tw::InitMemberDescBaseClass<G, CGoalArmyBattleBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, IsAttackingTargets), "IsAttackingTargets", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, HaveTarget), "HaveTarget", 1);
    });
    table.Serialize(serializer, this);
}

// --- hunt
// -----------------------------------------------------------------------------------

bool CGoalArmyHuntUnits::FindTargets(const EGL::C2DVector& hotSpot) {
    m_HotSpot = hotSpot;
    if (HaveTarget) return true;
    CGeneral* general = FindGeneral();
    const uint32_t primary = PrimaryTarget();
    if (general == nullptr || primary == 0) return false;
    CTargetList list;
    general->FindUnitTargets(hotSpot, 1.0f, primary, list, kAllTargetClasses, 0);
    return std::any_of(list.begin(), list.end(), [&](const STargetCandidate& c) { return c.EntityID == primary; });
}

// Every free soldier gets the first target that can be had: the living primary target, else one
// shared find around the hot spot, else the best one near the soldier itself. A target that is
// given up or refused leaves the soldier without a new order in this update; no further choice is
// tried.
int32_t CGoalArmyHuntUnits::DoProcess(int32_t /*turn*/) {
    // The flag tells what this update engaged: a hunt that finds nobody any
    // more becomes idle.
    HaveTarget = false;
    ReleaseSupportUnits();
    CGeneral* general = FindGeneral();
    const uint32_t primary = PrimaryTarget();
    bool searched = false;
    uint32_t found = 0;
    for (CMilitaryUnitInfo* soldier : GetArmyUnits(kArmySoldierKinds)) {
        EGL::CStationaryFightBehavior* fight = FighterOf(*soldier);
        const auto unitId = static_cast<uint32_t>(soldier->GetUnitID());
        if (fight == nullptr || IsAttachedToWarMachine(unitId)) continue;
        uint32_t target = LiveEntity(primary) != nullptr ? primary : 0;
        if (target == 0) {
            // Searched at most once per update, and an empty result is remembered too, so a large
            // army does not repeat the same search for each soldier.
            if (!searched && general != nullptr) {
                CTargetList list;
                if (general->FindUnitTargets(CurrentHotSpot(), 1.0f, primary, list, kAllTargetClasses, 0)) {
                    found = list.front().EntityID;
                }
                searched = true;
            }
            target = found;
        }
        if (target == 0) {
            EGL::SAttackChoice choice;
            target = fight->FindBestTarget(soldier->GetEntity()->GetPosition(), kOwnSearchRadius, choice);
        }
        if (target == 0 || IsGivenUp(target) || RefusesTarget(*fight, target)) continue;
        // Set also when the soldier merely goes on with an attack it already has, so a running
        // fight does not look idle.
        HaveTarget = true;
        KeepAttacking(*soldier, target, false);
    }
    return GOAL_STATUS_ACTIVE;
}

void CGoalArmyHuntUnits::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyHuntUnits;
        Tw::InitMemberDescBaseClass<G, CGoalArmyBattleBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, HaveTarget), "HaveTarget", 1);
    });
    table.Serialize(serializer, this);
}

// --- raid
// -----------------------------------------------------------------------------------

void CGoalArmyRaid::GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t unitKind, uint32_t blocked) {
    SBattleTargetState state;
    if (const SAttackPlan* plan = GetAttackPlanRecord()) {
        state.PreferedTargets = static_cast<uint32_t>(plan->PreferedTargets);
        state.BlockedTargetTypes = static_cast<uint32_t>(plan->BlockedTargetTypes);
    }
    STargetMasks masks;
    EAI::GetTargetMasks(masks, BATTLE_KIND_RAID, unitKind, blocked, state);
    preferred = masks.Preferred;
    other = masks.Other;
}

// Fails at once without a plan or valid spots in its area. Otherwise it gathers the owner's own
// wall segments within the area's radius; a radius of zero or less leaves the list empty, but the
// raid still starts.
int32_t CGoalArmyRaid::DoActivate() {
    const SAttackPlan* plan = GetAttackPlanRecord();
    if (plan == nullptr || !plan->AD.HasValidSpots()) return GOAL_STATUS_FAILED;
    Walls.clear();
    const float radius = plan->AD.GetRadius();
    if (radius <= 0.0f) return GOAL_STATUS_ACTIVE;
    for (uint32_t id : FindEntitiesAround(plan->AD.GetCenter(), radius, kAccessMaskBuilding)) {
        const EGL::CEntity* entity = LiveEntity(id);
        const EGL::CEntityProps* props = entity != nullptr ? entity->GetTypeProps() : nullptr;
        if (props != nullptr && entity->PlayerID == OwnerID &&
            props->HasCategory(g_BattleWallSegmentCategory.GetID())) {
            Walls.push_back(static_cast<int32_t>(id));
        }
    }
    return GOAL_STATUS_ACTIVE;
}

// The plan can vanish or change while the raid runs, so the condition from the activation is
// tested again.
bool CGoalArmyRaid::CanContinue() {
    const SAttackPlan* plan = GetAttackPlanRecord();
    return plan != nullptr && plan->AD.HasValidSpots();
}

// Joins the types of the soldiers present, so that targets are filtered for what this army really
// has. An army with only melee units gives 0x1, with ranged ones as well 0x3, and without soldiers
// 0.
uint32_t CGoalArmyRaid::SoldierKinds() {
    uint32_t kinds = 0;
    for (CMilitaryUnitInfo* soldier : GetArmyUnits(kArmySoldierKinds)) kinds |= soldier->GetUnitType();
    return kinds & kArmySoldierKinds;
}

bool CGoalArmyRaid::FindTargets(const EGL::C2DVector& hotSpot) {
    m_HotSpot = hotSpot;
    if (HaveTarget) return true;
    const SAttackPlan* plan = GetAttackPlanRecord();
    // A hot spot outside the raid's area never has targets, however close the enemy is.
    if (plan == nullptr || !plan->AD.Contains(hotSpot)) return false;
    const STargetMasks masks = TargetMasksFor(kArmySoldierKinds, 0);
    CTargetList list;
    plan->AD.CollectTargets(OwnerID, hotSpot, list, masks.Preferred, masks.Other);
    FilterTargetsForClass(list, SoldierKinds());
    DropGivenUpTargets(list);
    return !list.empty();
}

// Collects targets within the plan's area and pairs them with all soldiers, including those
// already fighting. KeepAttacking leaves the latter at their present target, yet their pairing
// still sets HaveTarget.
int32_t CGoalArmyRaid::DoProcess(int32_t /*turn*/) {
    ReleaseSupportUnits();
    HaveTarget = false;
    const SAttackPlan* plan = GetAttackPlanRecord();
    CGeneral* general = FindGeneral();
    CMilitaryUnitManager* manager = GetUnitManager();
    if (plan == nullptr || general == nullptr || manager == nullptr) return GOAL_STATUS_ACTIVE;
    STargetMasks masks = TargetMasksFor(kArmySoldierKinds, 0);
    // Behind gates (or with no way in) only the gates are worth the effort.
    const EGL::C2DVector hotSpot = CurrentHotSpot();
    std::vector<SGateOnPath> gates;
    // The search has to run first, as it fills the list tested after it. In the closed case only
    // the Other mask is carried over and the preferred one is dropped.
    if (!general->FindGatesOnPath(gates, hotSpot, plan->AD.GetCenter(), 1) || !gates.empty()) {
        masks = STargetMasks{masks.Other, 0};
    }
    CTargetList targets;
    if (!plan->AD.CollectTargets(OwnerID, hotSpot, targets, masks.Preferred, masks.Other)) {
        // HaveTarget stays false here, while attacks already running are not stopped.
        return GOAL_STATUS_ACTIVE;
    }
    FilterTargetsForClass(targets, SoldierKinds());
    DropGivenUpTargets(targets);

    CPairingTable table;
    for (const STargetCandidate& candidate : targets) AddToPairing(table, candidate.EntityID, 0);
    AddUnitsToPairing(table, GetArmyUnits(kArmySoldierKinds), 1);
    PairEntities(table, true);
    for (const auto& [target, unitId] : table) {
        CMilitaryUnitInfo* unit = unitId != 0 ? manager->GetUnit(static_cast<int32_t>(unitId)) : nullptr;
        EGL::CStationaryFightBehavior* fight = unit != nullptr ? FighterOf(*unit) : nullptr;
        // RefusesTarget lets a missing target pass, so a row without a target has to be sorted out
        // separately.
        if (target == 0 || fight == nullptr || RefusesTarget(*fight, target)) continue;
        HaveTarget = true;
        KeepAttacking(*unit, target, true);
    }
    return GOAL_STATUS_ACTIVE;
}

void CGoalArmyRaid::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyRaid;
        Tw::InitMemberDescBaseClass<G, CGoalArmyBattleBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(G, HaveTarget), "HaveTarget", 1);
    });
    table.Serialize(serializer, this);
    // The wall list follows the member table as a counted collection. Reading and writing must
    // keep this same order, and when reading, the count comes from the input and not from the
    // present size.
    const uint32_t count = serializer->BeginOfCollection("Walls", static_cast<uint32_t>(Walls.size()), 1);
    if (serializer->IsReading()) {
        // Grown one entry at a time: a forged count ends with the input.
        Walls.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            serializer->SerializeInt32(id, "Entry", 0);
            Walls.push_back(id);
        }
    } else {
        for (int32_t& id : Walls) serializer->SerializeInt32(id, "Entry", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
