/*
 * Keeps a computer player building, rebuilding what was destroyed, raising alarms for damaged
 * structures and buying troops. The building and buying tasks share one pattern: a held goal is
 * updated on every Execute, and only with an empty slot and after the task's interval is new work
 * looked for. What to do is read from the player's facts by four-letter code, and the work itself
 * is handed to a goal. The repair task starts no goal and posts its commands directly.
 */
#include "AI/Tasks/EconomyTasks.h"

#include <vector>

#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/TroopGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CTaskProcessBuildPhases, EAI::CTaskProcessBuildPhases::kClassId);
TW_REGISTER_CLASS(EAI::CTaskRebuildMisc, EAI::CTaskRebuildMisc::kClassId);
TW_REGISTER_CLASS(EAI::CTaskRepairSpecialStructures, EAI::CTaskRepairSpecialStructures::kClassId);
TW_REGISTER_CLASS(EAI::CTaskBuyTroups, EAI::CTaskBuyTroups::kClassId);
TW_REGISTER_CLASS(EAI::CTaskControlFire, EAI::CTaskControlFire::kClassId);

namespace EAI {

using FS::MakeFactCode;

namespace {

// A number the player's facts hold (0 when the fact is missing).
int32_t EconomyFactValue(const CAIPlayer& player, uint32_t code) {
    // A missing fact and a stored 0 look alike to the callers: without "BPMX" only orders up to
    // phase 0 start, and without "BARB" nothing is rebuilt.
    auto* value = player.GetFactAs<IIntValueGetter>(code);
    return value != nullptr ? value->GetValue() : 0;
}

// The first order of the list that can be built now, among those whose
// phase is at most maxPhase, taken out of the list; null when none.
std::unique_ptr<CBuildOrder> TakeFirstBuildableOrder(CFactListOfOwnDestroyedBuildings& list, int32_t player,
                                                     int64_t maxPhase) {
    for (size_t i = 0;; ++i) {
        // For phases 1, 1 and 3 with maxPhase 2, an unbuildable first order is passed over and the
        // second taken at index 1; if that cannot be built either, phase 3 ends the search.
        CBuildOrder* order = list.PeekOrder(i);
        // The list is in phase order: no later order qualifies.
        if (order == nullptr || static_cast<int64_t>(order->BuildPhase) > maxPhase) return nullptr;
        if (order->CanBeBuilt(player)) return list.TakeOrder(i);
    }
}

// --- buying troops

EGL::CStaticEntityTypeID s_BuySword("U_MilitarySword");
EGL::CStaticEntityTypeID s_BuySwordRedPrince("U_MilitarySword_RedPrince");
EGL::CStaticEntityTypeID s_BuyBow("U_MilitaryBow");
EGL::CStaticEntityTypeID s_BuyBowRedPrince("U_MilitaryBow_RedPrince");
EGL::CStaticEntityTypeID s_BuyAmmunitionCart("U_AmmunitionCart");
EGL::CStaticEntityTypeID s_BuyCatapult("U_CatapultCart");
EGL::CStaticEntityTypeID s_BuyRam("U_BatteringRamCart");
EGL::CStaticEntityTypeID s_BuyTower("U_SiegeTowerCart");
EGL::CStaticEntityTypeID s_BuyBallista("U_MilitaryBallista");
EGL::CStaticEntityTypeID s_BuyTrap("U_MilitaryTrap");

// The unit kinds the task buys, with the facts of their maxima and minima.
enum EBuyKind { BUY_SWORD, BUY_BOW, BUY_CATAPULT, BUY_RAM, BUY_TOWER, BUY_BALLISTA, BUY_TRAP, BUY_CART, BUY_KINDS };
// Kinds is a mask of unit kinds that are counted together; Maximum and Minimum are fact codes, not
// amounts.
struct SBuyKind {
    uint32_t Kinds;
    uint32_t Maximum;
    uint32_t Minimum;
};
// Indexed by EBuyKind, so the rows must keep the order of the enum. Catapults, rams and towers are
// counted together with their carts: the cart is what gets bought, and if it were not counted the
// task would go on buying.
constexpr SBuyKind kBuyKinds[BUY_KINDS] = {
    {UNIT_KIND_MELEE, MakeFactCode("FMSM"), MakeFactCode("FISM")},
    {UNIT_KIND_RANGED, MakeFactCode("FMBM"), MakeFactCode("FIBM")},
    {UNIT_KIND_CATAPULT | UNIT_KIND_CATAPULT_CART, MakeFactCode("FMCA"), MakeFactCode("FICA")},
    {UNIT_KIND_BATTERING_RAM | UNIT_KIND_BATTERING_RAM_CART, MakeFactCode("FMRA"), MakeFactCode("FIRA")},
    {UNIT_KIND_SIEGE_TOWER | UNIT_KIND_SIEGE_TOWER_CART, MakeFactCode("FMST"), MakeFactCode("FIST")},
    {UNIT_KIND_BALLISTA, MakeFactCode("FMBA"), MakeFactCode("FIBA")},
    {UNIT_KIND_TRAP, MakeFactCode("FMTR"), MakeFactCode("FITR")},
    {UNIT_KIND_AMMUNITION_CART, MakeFactCode("FMAC"), MakeFactCode("FIAC")},
};
// The urgency the task asks with: above this a kind below its maximum is
// wanted too.
constexpr int32_t kBuyUrgency = 8;
// With 8 above 6 the maximum test is on, so a minimum matters only where it is greater than the
// maximum.
constexpr int32_t kBuyUrgencyForMaximum = 6;

// A usable slot of the building for the weapon type now, or -1.
int32_t UsableWeaponSlot(uint32_t building, uint32_t type) {
    EGL::CEntity* entity = GetValidEntity(building, true);
    auto* slots = entity != nullptr ? dynamic_cast<EGL::CWeaponSlotBehavior*>(
                                          entity->GetBehavior<EGL::IWeaponSlotBehavior>())
                                    : nullptr;
    if (slots == nullptr) return -1;
    for (int32_t slot = 0; slot < slots->GetSlotCount(); ++slot) {
        if (slots->CanOrderWeapon(type, slot)) return slot;
    }
    return -1;
}

// Tells whether some slot takes the type at all, even if none is usable now; FindBallistaSlot
// needs that difference for the neighbours.
bool AcceptsWeaponType(uint32_t building, uint32_t type) {
    EGL::CEntity* entity = GetValidEntity(building, true);
    auto* slots = entity != nullptr ? entity->GetBehavior<EGL::IWeaponSlotBehavior>() : nullptr;
    if (slots == nullptr) return false;
    std::vector<uint32_t> types;
    for (int32_t slot = 0; slot < slots->GetSlotCount(); ++slot) {
        slots->GetWeaponTypes(slot, types);
        for (uint32_t accepted : types) {
            if (accepted == type) return true;
        }
    }
    return false;
}

// The ballista's turret at the wall segment: its first end, else its
// second; every turret at the far end of a segment attached to it that
// takes ballistas must have a usable slot as well.  False when there is
// none.
bool FindBallistaSlot(uint32_t segmentId, uint32_t type, uint32_t& turret, int32_t& slot) {
    const EGL::CWallSegmentBase* segment = EGL::CWallManager::GetWallSegmentBaseByID(segmentId);
    if (segment == nullptr) return false;
    turret = segment->GetFirstTurret() != 0 ? segment->GetFirstTurret() : segment->GetSecondTurret();
    const EGL::CWallTurret* tower = EGL::CWallManager::GetWallTurretByID(turret);
    if (tower == nullptr) return false;
    slot = UsableWeaponSlot(turret, type);
    if (slot < 0) return false;
    for (uint32_t i = 0; i < tower->GetSegmentCount(); ++i) {
        const EGL::CWallSegmentBase* attached = EGL::CWallManager::GetWallSegmentBaseByID(tower->GetSegmentID(i));
        if (attached == nullptr) continue;
        for (uint32_t end : {attached->GetFirstTurret(), attached->GetSecondTurret()}) {
            // Skips a missing end, the turret itself and neighbours that do not take the type.
            // With segments 10-11 and 10-12 at turret 10, where 11 takes no ballista and 12 does
            // but has no usable slot, 11 is passed over and 12 makes the search fail.
            if (end == 0 || end == turret || !AcceptsWeaponType(end, type)) continue;
            if (UsableWeaponSlot(end, type) < 0) return false;
        }
    }
    return true;
}

// Whether the player can pay for the type at the building, taking what the
// player's treasury lacks from the building's stock when it is the source.
bool CanAffordAt(int32_t player, uint32_t type, uint32_t building, bool source) {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CEntity* entity = GetValidEntity(building, true);
    return logic != nullptr && entity != nullptr &&
           logic->CanAffordEntityType(type, player, entity->Position, source ? building : 0);
}

}  // namespace

// --- the goal slot ----------------------------------------------------------------------------

bool CTaskWithGoal::UpdateHeldGoal(int32_t turn) {
    if (CurrentGoal.GetGoal() == nullptr) return false;
    // The result is true even if this update drops the goal, so the caller starts nothing new
    // until a later Execute.
    CurrentGoal.Update(turn);
    return true;
}

void CTaskWithGoal::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskWithGoal, TS::CTask>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(CTaskWithGoal, CurrentGoal),
                                                  "CurrentGoal", 0);
    });
    table.Serialize(serializer, this);
}

// --- build phases -----------------------------------------------------------------------------

void CTaskProcessBuildPhases::Execute(int32_t turn) {
    // Comes before the interval check, so a held goal is updated on every call while new work
    // waits for its 150 turns.
    if (UpdateHeldGoal(turn)) return;
    if (!IsTimeToRun(kInterval, true)) return;
    CAIPlayer* player = GetAIPlayer();
    auto* list = player != nullptr ? player->GetFactAs<CFactListOfOwnDestroyedBuildings>(MakeFactCode("BLDP")) : nullptr;
    if (list == nullptr) return;
    const int32_t maxPhase = EconomyFactValue(*player, MakeFactCode("BPMX"));
    if (list->IsEmpty()) return;
    std::unique_ptr<CBuildOrder> order = TakeFirstBuildableOrder(*list, PlayerID, maxPhase);
    if (order == nullptr) return;
    // Read before the move below, which leaves order null.
    CurrentPhase = static_cast<int32_t>(order->BuildPhase);
    StartGoal(std::make_unique<CGoalBuildBuilding>(PlayerID, std::move(order), false));
}

void CTaskProcessBuildPhases::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTaskProcessBuildPhases;
        // Starts from TS::CTask and lists CurrentGoal itself instead of going through
        // CTaskWithGoal, so a member added to that class's table must be added here as well.
        Tw::InitMemberDescBaseClass<T, TS::CTask>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(T, CurrentGoal), "CurrentGoal", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, CurrentPhase), "CurrentPhase", 0);
    });
    table.Serialize(serializer, this);
}

// --- rebuilding -------------------------------------------------------------------------------

void CTaskRebuildMisc::Execute(int32_t turn) {
    if (UpdateHeldGoal(turn)) return;
    if (!IsTimeToRun(kInterval, false)) return;
    // Marked before the checks, so a run stopped by the threat or the script, or finding nothing
    // to build, uses up the interval as well.
    MarkRun();
    CAIPlayer* player = GetAIPlayer();
    if (player == nullptr) return;
    auto* threat = player->GetFactAs<CFactDecisionFactor>(MakeFactCode("DFTL"));
    // A level of exactly 8 still allows rebuilding, 9 does not; a missing fact is no hindrance.
    if (threat != nullptr && threat->GetValue() > kMaxThreatLevel) return;
    // Rebuilding is switched off by the script.
    if (EconomyFactValue(*player, MakeFactCode("BARB")) == 0) return;
    // The order of the codes is the priority: gates are tried only when no wall order can be
    // built, and other buildings after both. At most one order is started per run.
    for (const uint32_t code : {MakeFactCode("DEWL"), MakeFactCode("DEWG"), MakeFactCode("DEBL")}) {
        auto* list = player->GetFactAs<CFactListOfOwnDestroyedBuildings>(code);
        if (list == nullptr) continue;
        // INT64_MAX switches the phase limit off, so the whole list is searched.
        std::unique_ptr<CBuildOrder> order = TakeFirstBuildableOrder(*list, PlayerID, INT64_MAX);
        if (order != nullptr) {
            StartGoal(std::make_unique<CGoalBuildBuilding>(PlayerID, std::move(order), false));
            return;
        }
    }
}

// --- repairs ----------------------------------------------------------------------------------

void CTaskRepairSpecialStructures::Execute(int32_t /*turn*/) {
    if (!IsTimeToRun(kInterval, false)) return;
    MarkRun();
    CAIPlayer* player = GetAIPlayer();
    auto* damaged =
        player != nullptr ? player->GetFactAs<CFactListOfRankedEntities>(MakeFactCode("DMSS")) : nullptr;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (damaged == nullptr || logic == nullptr || damaged->IsEmpty()) return;
    // The commands run inside this loop and may change the list: walk a copy.
    const std::vector<CFactListOfRankedEntities::SEntry> entries = damaged->GetEntries();
    for (const CFactListOfRankedEntities::SEntry& entry : entries) {
        const EGL::CBuilding* building = GetValidBuilding(static_cast<uint32_t>(entry.EntityID));
        if (building == nullptr) continue;
        // Fire comes first: a burning building gets only the fire alarm in this run, and the
        // repair alarm in a later one if its fire size is 0 by then and it is still listed.
        const uint32_t command = building->GetFireSize() > 0.0f ? kCommandFireAlarm : kCommandRepairAlarm;
        EGL::CNetEventEntityIDAndBool alarm(command, PlayerID, entry.EntityID, true);
        logic->PostEvent(alarm);
    }
}

// --- buying troops ----------------------------------------------------------------------------

uint32_t FindUnitProducer(CAIPlayer& player, uint32_t unitType, uint32_t goodFact) {
    auto* good = player.GetFactAs<CFactGood>(goodFact);
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (good == nullptr || logic == nullptr || unitType == 0) return 0;
    const EGL::CEntitiesProps* props = logic->GetInitRecord().EntitiesProps;
    const EGL::CEntityProps* unit = props != nullptr ? props->GetProps(unitType) : nullptr;
    if (unit == nullptr) return 0;
    good->Invalidate();
    std::vector<uint32_t> holders;
    // Only the cost in this one good is tested here: for a unit that costs 10 of it, a building
    // with 9 is left out. The full price is checked for each holder below.
    if (!good->CollectBuildings(holders, static_cast<int32_t>(unit->Cost.GetAmount(good->GoodType)))) return 0;
    // The first holder that can make the unit: a storehouse that lists the
    // good but makes no units must not hide the barracks behind it.
    const auto owner = static_cast<int32_t>(player.ControllerID);
    for (const uint32_t building : holders) {
        if (CanAffordAt(owner, unitType, building, true) && CanOrderUnit(owner, building, unitType)) return building;
    }
    return 0;
}

void CTaskBuyTroups::Execute(int32_t turn) {
    if (UpdateHeldGoal(turn)) return;
    if (!IsTimeToRun(kInterval, false)) return;
    MarkRun();
    if (CAIPlayer* player = GetAIPlayer()) BuyNextUnit(*player);
}

// Counts what the player has, marks the kinds that are wanted, then tries the rules in fixed
// order: ammunition cart, produced units, ballista, trap. The first that can be carried out starts
// a goal and ends the call; a wanted kind that cannot be had now does not block those after it.
// The goal slot should be empty on entry, as Execute makes sure.
bool CTaskBuyTroups::BuyNextUnit(CAIPlayer& player) {
    CMilitaryUnitManager& units = player.General.GetForces().GetUnitManager();
    int32_t count[BUY_KINDS] = {};
    bool wanted[BUY_KINDS] = {};
    for (int32_t kind = 0; kind < BUY_KINDS; ++kind) {
        CMilitaryUnitManager::CUnitList list;
        units.GetUnits(list, kBuyKinds[kind].Kinds, true);
        count[kind] = static_cast<int32_t>(list.size());
        // With minimum 2 and maximum 5, a count of 3 is wanted through the maximum and a count of
        // 5 is not. A kind with both facts missing is never wanted, since both then read as 0.
        wanted[kind] = count[kind] < EconomyFactValue(player, kBuyKinds[kind].Minimum) ||
                       (kBuyUrgency > kBuyUrgencyForMaximum &&
                        count[kind] < EconomyFactValue(player, kBuyKinds[kind].Maximum));
    }
    const bool redPrince = EconomyFactValue(player, MakeFactCode("PRPT")) >= 1;
    const auto buy = [this](uint32_t type, uint32_t producer) {
        // The lambda returns true even if the goal fails on activation: the rule then still counts
        // as applied, and no other is tried in this call.
        StartGoal(std::make_unique<CGoalCreateBattalion>(PlayerID, type, static_cast<int32_t>(producer)));
        return true;
    };
    uint32_t producer = 0;
    // Ammunition carts follow the catapults, at most one for each: with 2 catapults and 1 cart
    // another is bought, with 2 carts none, whatever the maximum says. The producer search stands
    // last so that it runs only when a cart is due.
    if (wanted[BUY_CART] && count[BUY_CATAPULT] > 0 && count[BUY_CART] < count[BUY_CATAPULT] &&
        (producer = FindUnitProducer(player, s_BuyAmmunitionCart.GetID(), MakeFactCode("GOST"))) != 0) {
        return buy(s_BuyAmmunitionCart.GetID(), producer);
    }
    // Built on each call because the sword and bow types depend on redPrince. Swords come first,
    // so a bow is bought only when swords are not wanted or have no producer.
    const struct {
        EBuyKind Kind;
        uint32_t Type;
        uint32_t Good;
    } kProduced[] = {
        {BUY_SWORD, redPrince ? s_BuySwordRedPrince.GetID() : s_BuySword.GetID(), MakeFactCode("GOSW")},
        {BUY_BOW, redPrince ? s_BuyBowRedPrince.GetID() : s_BuyBow.GetID(), MakeFactCode("GOBW")},
        {BUY_CATAPULT, s_BuyCatapult.GetID(), MakeFactCode("GOSP")},
        {BUY_RAM, s_BuyRam.GetID(), MakeFactCode("GOSP")},
        {BUY_TOWER, s_BuyTower.GetID(), MakeFactCode("GOSP")},
    };
    for (const auto& rule : kProduced) {
        if (wanted[rule.Kind] && (producer = FindUnitProducer(player, rule.Type, rule.Good)) != 0) {
            return buy(rule.Type, producer);
        }
    }
    const auto fill = [this](uint32_t type, uint32_t building, int32_t slot) {
        StartGoal(std::make_unique<CGoalFillWeaponSlot>(PlayerID, type, static_cast<int32_t>(building), slot));
        return true;
    };
    if (wanted[BUY_BALLISTA]) {
        const uint32_t type = s_BuyBallista.GetID();
        uint32_t turret = 0;
        int32_t slot = -1;
        // "FDWS" gives the wall segment to arm. Unlike the units above, the ballista must be paid
        // for without the turret's own stock, since source is false.
        if (FindBallistaSlot(static_cast<uint32_t>(EconomyFactValue(player, MakeFactCode("FDWS"))), type, turret,
                             slot) &&
            CanAffordAt(PlayerID, type, turret, false)) {
            return fill(type, turret, slot);
        }
    }
    if (wanted[BUY_TRAP]) {
        const uint32_t type = s_BuyTrap.GetID();
        const auto gate = static_cast<uint32_t>(EconomyFactValue(player, MakeFactCode("FDGA")));
        // The gate needs only a usable slot of its own; neighbours are not checked as they are for
        // turrets.
        const int32_t slot = UsableWeaponSlot(gate, type);
        if (slot >= 0 && CanAffordAt(PlayerID, type, gate, false)) return fill(type, gate, slot);
    }
    return false;
}

}  // namespace EAI
