/*
 * Gives idle units of one army goals that tie them to its war machines, choosing who serves whom
 * by distance. The entry points share one path: PairArmyUnits collects the two groups and pairs
 * them, RecordOf turns the paired ids back into records, and a goal is set only when both records
 * exist and the serving unit has no goal yet. Escorting and crewing draw on the same soldiers, so
 * whichever the caller runs first leaves fewer for the other.
 */
#include "AI/Players/GeneralEscorts.h"

#include <memory>
#include <set>

#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EAI {
namespace {

constexpr uint32_t kEscortKinds = UNIT_KIND_MELEE | UNIT_KIND_RANGED;

// The visible units of the army of the served kinds on side 0, of the
// serving kinds on side 1, paired nearest first.
CPairingTable PairArmyUnits(CMilitaryUnitManager& units, int32_t army, uint32_t servedKinds, uint32_t servingKinds) {
    CPairingTable table;
    CMilitaryUnitManager::CUnitList list;
    units.GetUnitsOfArmy(list, army, servedKinds, false, false);
    AddUnitsToPairing(table, list, 0);
    // GetUnitsOfArmy appends, as CGeneral::AddUnitsToArmy relies on, so without this the served
    // units would enter side 1 too.
    list.clear();
    units.GetUnitsOfArmy(list, army, servingKinds, false, false);
    AddUnitsToPairing(table, list, 1);
    PairEntities(table, true);
    return table;
}

// Id 0 gives null without a lookup, so a pair with an empty side falls out at the callers' null
// checks.
CMilitaryUnitInfo* RecordOf(CMilitaryUnitManager& units, uint32_t id) {
    return id != 0 ? units.GetUnit(static_cast<int32_t>(id)) : nullptr;
}

// The engine wants a crew: a plain stationary fight behavior (not a
// battalion's or a tower's) short of its crew, and nobody on the way.
bool WantsCrew(CMilitaryUnitInfo& engine) {
    EGL::CStationaryFightBehavior* fight = engine.GetFightBehavior();
    EGL::CEntity* entity = engine.GetEntity();
    if (fight == nullptr || entity == nullptr || dynamic_cast<EGL::CFightBehavior*>(fight) != nullptr) return false;
    if (fight->HasEnoughWarMachineCrew()) return false;
    return EGL::CEntity::GetAttachedEntityOfType(entity->ObserverEntities,
                                                 EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE) == 0;
}

}  // namespace

void AssignAmmunitionCarts(CMilitaryForces& forces, int32_t army) {
    CMilitaryUnitManager& units = forces.GetUnitManager();
    for (const auto& [catapult, cart] : PairArmyUnits(units, army, UNIT_KIND_CATAPULT, UNIT_KIND_AMMUNITION_CART)) {
        CMilitaryUnitInfo* cartRecord = RecordOf(units, cart);
        // The catapult's record is not used further; the test keeps a cart from being tied to a
        // unit the manager has no record of.
        if (RecordOf(units, catapult) == nullptr || cartRecord == nullptr || cartRecord->GetGoal() != nullptr) continue;
        cartRecord->SetGoal(std::make_unique<CGoalUnitControlAmmoCart>(forces.GetPlayerID(), cart, catapult,
                                                                       kEscortDistance, kEscortDirection));
    }
}

void AssignSiegeEscorts(CMilitaryForces& forces, int32_t army) {
    CMilitaryUnitManager& units = forces.GetUnitManager();
    for (const auto& [engine, soldier] : PairArmyUnits(units, army, kSiegeEngineKinds, kEscortKinds)) {
        // No tally per engine is kept here: if engine 7 is paired with the idle soldiers 31 and
        // 32, both accompany it.
        CMilitaryUnitInfo* soldierRecord = RecordOf(units, soldier);
        if (soldierRecord == nullptr || soldierRecord->GetGoal() != nullptr || RecordOf(units, engine) == nullptr) {
            continue;
        }
        soldierRecord->SetGoal(std::make_unique<CGoalUnitAccompanyUnit>(forces.GetPlayerID(), soldier, engine,
                                                                        kEscortDistance, kEscortDirection));
    }
}

void AssignCatapultCrews(CMilitaryForces& forces, int32_t army) {
    CMilitaryUnitManager& units = forces.GetUnitManager();
    // Engines given a crew in this call. With pairs (7, 31) and (7, 32), soldier 31 is sent and 32
    // gets no goal, whether or not WantsCrew can already see 31 on its way.
    std::set<uint32_t> crewed;
    for (const auto& [engine, soldier] : PairArmyUnits(units, army, kSiegeEngineKinds, kEscortKinds)) {
        CMilitaryUnitInfo* soldierRecord = RecordOf(units, soldier);
        CMilitaryUnitInfo* engineRecord = RecordOf(units, engine);
        if (soldierRecord == nullptr || soldierRecord->GetGoal() != nullptr || engineRecord == nullptr ||
            crewed.count(engine) != 0 || !WantsCrew(*engineRecord)) {
            continue;
        }
        soldierRecord->SetGoal(std::make_unique<CGoalUnitOperateCatapult>(forces.GetPlayerID(), soldier, engine));
        crewed.insert(engine);
    }
}

}  // namespace EAI
