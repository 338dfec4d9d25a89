// The "AICore" table: how a map script creates and steers its computer
// players.  Every function reads its arguments by position and answers as
// for a missing AI player when the player number names none.

#include <cstring>
#include <iterator>
#include <vector>

#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Script/AIScriptTables.h"
#include "AI/Script/ScriptAccess.h"
#include "AI/Tasks/AttackTask.h"
#include "AI/Tasks/MilitaryTasks.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EAI {
// The functions' own names, kept apart from those of the other files built
// with this one.
namespace AICoreTable {
namespace {

using namespace ScriptAccess;

constexpr uint32_t kEventKnightAbility = 0x21022;
// All 32 bits are set, so a query with this mask filters no unit out by its kind.
constexpr uint32_t kAllKinds = 0xFFFFFFFF;
// The two battalion kinds joined into one mask. GetNumberOfLeaders and CanAttack use it, so siege
// engines and ammunition carts neither count as leaders nor make an army fit to attack.
constexpr uint32_t kBattalionKinds = UNIT_KIND_MELEE | UNIT_KIND_RANGED;
// How the AI's troops walk: the military player sectors, size class 2.
// Buildings' entrances lie in the sectors of the smallest size class, so
// the way from home to an outpost is measured in those.
constexpr int32_t kTroopSectorType = 2;
constexpr int32_t kTroopSizeClass = 2;
constexpr int32_t kEntranceSizeClass = 1;

EGL::CStaticEntityCategoryID s_ScriptOutpostCategory("Outpost");

CMilitaryForces& ForcesOf(CAIPlayer& ai) { return ai.General.GetForces(); }
CMilitaryUnitManager& UnitsOf(CAIPlayer& ai) { return ForcesOf(ai).GetUnitManager(); }

// Where a unit walks to or from an entity: a building's entrance, else its
// position.
EGL::C2DVector WalkPositionOf(const EGL::CEntity& entity) {
    if (const auto* building = dynamic_cast<const EGL::CBuilding*>(&entity)) return building->GetEntrancePosition();
    return entity.GetPosition();
}

// The sector type is fixed here, while the caller picks the size class: FindClosestOutpost passes
// the entrance class, GetPlayerTroopWalkDistance the troop class. Both compare the result with
// kUnreachable.
float TroopWalkDistance(int32_t player, const EGL::C2DVector& from, const EGL::C2DVector& to, int32_t sizeClass) {
    return EGL::GetWalkDistanceService()->GetWalkDistance(player, kTroopSectorType, from, to, 0.0f, sizeClass);
}

// A new table {1 = id, 2 = id, ...} of the units' IDs (zero IDs left out
// when asked).
int PushUnitTable(lua_State* L, const CMilitaryUnitManager::CUnitList& units, bool skipZero) {
    // The key advances only for IDs that are stored, so the table has no holes: units with the IDs
    // 5, 0 and 9 give {5, 9} when zeros are skipped and {5, 0, 9} otherwise. An empty list gives
    // an empty table, not nil.
    lua_newtable(L);
    int key = 0;
    for (const CMilitaryUnitInfo* unit : units) {
        if (skipZero && unit->GetUnitID() == 0) continue;
        lua_pushnumber(L, unit->GetUnitID());
        // The number just pushed is on top, so the table is at -2. lua_rawseti pops the number,
        // which leaves the table on top for the next round and for the return.
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

// --- players ------------------------------------------------------------------------------------

int Pause(lua_State*) {
    GetAICore()->TogglePause();
    return 0;
}

// Can be called again for the same number: a player the handler already returns is not created a
// second time, only activated. Nothing is returned, so the script cannot tell a refused number
// from a success.
int CreateAIPlayer(lua_State* L) {
    const int32_t player = Int(L, 1);
    CAIPlayerHandler& players = GetAICore()->GetPlayerHandler();
    // Slot 0 is refused as well, and kSlotCount itself is already out of range. The check has to
    // stand before the handler is asked for the slot.
    if (player < 1 || player >= CAIPlayerHandler::kSlotCount) return 0;
    if (players.GetAIPlayer(player, false) == nullptr) players.CreateAIPlayer(player);
    players.ActivateAIPlayer(player);
    return 0;
}

// Only the territory is filled in. Position, orientation and flags keep their zero defaults until
// the Director puts in the placement it knows. Without an AI player the answer is a plain false
// and the Director, which reports failed claims to the script, is not reached.
int Claim(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return PushBool(L, false);
    SClaimData claim;
    claim.TerritoryID = Int(L, 2);
    return PushBool(L, ai->Director.Claim(*ai, claim));
}

int IsClaimable(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    // A local copy, because IsClaimable writes the territory it picked back into it when given 0.
    // The script gets only the yes or no, not the picked number.
    int32_t territory = Int(L, 2);
    return PushBool(L, ai != nullptr && ai->Director.IsClaimable(*ai, territory));
}

// The attack task that runs the attacks of the plans is not among the
// sections' task kinds yet: without it there is no running attack to cancel.
int CancelAllAttacks(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (CTaskAttackFSM* task = ai != nullptr ? FindAttackTask(*ai) : nullptr) task->CancelAllAttacks();
    return 0;
}
int CancelAttack(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (CTaskAttackFSM* task = ai != nullptr ? FindAttackTask(*ai) : nullptr) task->CancelAttack(Int(L, 2));
    return 0;
}

// The first argument is not looked up as an AI player here, unlike in most functions of the table.
// The three integers go into the event in argument order and are not checked before it is posted.
int StartKnightAbility(lua_State* L) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    if (logic == nullptr) return 0;
    EGL::CNetEventEntityIDAndInteger event(kEventKnightAbility, Int(L, 1), Int(L, 2), Int(L, 3));
    logic->PostEvent(event);
    return 0;
}

// --- area definitions -----------------------------------------------------------------------------

uint32_t AreaDefinitionNumber(lua_State* L, int index) { return static_cast<uint32_t>(Int(L, index)); }

// The number returned is the handle for AD_AddTerritory, AD_AddEntity and the area plans. It stops
// being useful once StartAreaPlan has taken the definition out of the registry.
int CreateAD(lua_State* L) { return PushNumber(L, GetAICore()->CreateAreaDefinition()); }

int AD_AddTerritory(lua_State* L) {
    GetAICore()->AddTerritoryToAreaDefinition(AreaDefinitionNumber(L, 1), Int(L, 2));
    return 0;
}

int AD_AddEntity(lua_State* L) {
    const int32_t entity = Int(L, 2);
    // The sign is tested before the cast, since -1 would turn into the ID 4294967295. An entity
    // that is not alive is passed over silently and the definition stays as it was.
    if (entity > 0 && LiveEntity(static_cast<uint32_t>(entity)) != nullptr)
        GetAICore()->AddEntityToAreaDefinition(AreaDefinitionNumber(L, 1), entity, Float(L, 3));
    return 0;
}

// --- armies and their units -----------------------------------------------------------------------

int CreateArmy(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    // A missing AI player gives -1, which is no valid army index, so the later army functions
    // refuse it.
    return PushNumber(L, ai != nullptr ? ForcesOf(*ai).GetFreeArmyIndex() : -1);
}

// The answer is true even when there is no AI player, so it says nothing about whether an army was
// disbanded.
int DisbandUnusedArmy(lua_State* L) {
    if (CAIPlayer* ai = AIPlayerAt(L, 1)) ForcesOf(*ai).DisbandUnusedArmy(Int(L, 2));
    return PushBool(L, true);
}

int AddEntityToArmy(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return PushBool(L, false);
    // A unit spawned shortly before this call may still be waiting for its record. Registering the
    // pending ones first lets SetArmy find it in the same script step, without waiting for the
    // General's turn.
    ForcesOf(*ai).RegisterSpawnedUnits();
    // The script passes the army second and the entity third, while SetArmy takes the unit first,
    // hence the swapped order.
    return PushBool(L, UnitsOf(*ai).SetArmy(Int(L, 3), Int(L, 2)));
}

// Differs from GetArmyMembers in three ways: pending spawned units are registered first, zero IDs
// stay in the table, and a missing AI player gives no result instead of an empty table.
int ArmyGetEntities(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return 0;
    ForcesOf(*ai).RegisterSpawnedUnits();
    CMilitaryUnitManager::CUnitList units;
    UnitsOf(*ai).GetUnitsOfArmy(units, Int(L, 2), kAllKinds, Flag(L, 3), false);
    return PushUnitTable(L, units, false);
}

int HideEntityFromAI(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return PushBool(L, false);
    ForcesOf(*ai).RegisterSpawnedUnits();
    // Showing a unit again makes it unassigned. The army it belonged to before it was hidden is
    // not remembered, so the script has to add it again.
    return PushBool(L, UnitsOf(*ai).SetArmy(Int(L, 2), Flag(L, 3) ? kArmyHidden : kArmyUnassigned));
}

// Arguments 3, 4 and 5 are the minimum, the maximum and the number to keep. Reserves are on: with
// 5 free melee units and an FMDS of 2, three can be moved, so a minimum of 4 fails. Such a failure
// is not without effect, as it also raises the General's threat level.
int AddUnitsOfKind(lua_State* L, uint32_t kind) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    return PushBool(L, ai != nullptr && ai->General.AddUnitsToArmy(*ai, Int(L, 2), kind, Int(L, 3), Int(L, 4),
                                                                   Int(L, 5), true));
}
int AddSwordsmenToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_MELEE); }
int AddBowmenToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_RANGED); }
// Engine and cart are asked for together, so a catapult is eligible whether or not it is packed
// into its cart. The ram and the tower below work the same way.
int AddCatapultToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_CATAPULT | UNIT_KIND_CATAPULT_CART); }
int AddRamToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_BATTERING_RAM | UNIT_KIND_BATTERING_RAM_CART); }
int AddTowerToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_SIEGE_TOWER | UNIT_KIND_SIEGE_TOWER_CART); }
int AddAmmunitionCartToArmy(lua_State* L) { return AddUnitsOfKind(L, UNIT_KIND_AMMUNITION_CART); }

int GetArmyMembers(lua_State* L) {
    CMilitaryUnitManager::CUnitList units;
    // The list stays empty without an AI player, and the script still gets a table it can loop
    // over.
    if (CAIPlayer* ai = AIPlayerAt(L, 1)) UnitsOf(*ai).GetUnitsOfArmy(units, Int(L, 2), kAllKinds, Flag(L, 3), false);
    return PushUnitTable(L, units, true);
}

int GetNumberOfLeaders(lua_State* L) {
    CMilitaryUnitManager::CUnitList units;
    if (CAIPlayer* ai = AIPlayerAt(L, 1)) UnitsOf(*ai).GetUnitsOfArmy(units, Int(L, 2), kBattalionKinds, false, false);
    return PushNumber(L, static_cast<double>(units.size()));
}

// The units are collected into a separate list first, because SetArmy changes the membership that
// GetUnitsOfArmy reads.
int DisbandDefendArmy(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return 0;
    CMilitaryUnitManager::CUnitList units;
    UnitsOf(*ai).GetUnitsOfArmy(units, kArmyDefend, kAllKinds, false, false);
    for (CMilitaryUnitInfo* unit : units) {
        // The goal goes before the army changes, so the unit does not become unassigned while
        // still following an order from its defend duty.
        unit->DropGoal();
        UnitsOf(*ai).SetArmy(unit->GetUnitID(), kArmyUnassigned);
    }
    return 0;
}

int CheckFreeUnits(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    // A missing AI player counts as having enough units, unlike the false that the functions
    // adding units give.
    if (ai == nullptr) return PushBool(L, true);
    // The array of five characters admits only codes of four letters plus the terminating zero,
    // checked at compile time. A fact that is absent or holds no integer gives a reserve of 0.
    const auto reserveOf = [ai](const char (&code)[5]) {
        auto* fact = ai->GetFactAs<IIntValueGetter>(FS::MakeFactCode(code));
        return fact != nullptr ? fact->GetValue() : 0;
    };
    // The order of the rows is the order of the script's arguments: melee in argument 2, ranged in
    // 3, rams in 4, towers in 5 and catapults in 6. Siege weapons are counted here only as carts,
    // while the functions adding them also accept the unpacked engines.
    const struct {
        uint32_t Kind;
        int32_t Reserve;
    } counts[] = {{UNIT_KIND_MELEE, reserveOf("FMDS")},
                  {UNIT_KIND_RANGED, reserveOf("FMDB")},
                  {UNIT_KIND_BATTERING_RAM_CART, 0},
                  {UNIT_KIND_SIEGE_TOWER_CART, 0},
                  {UNIT_KIND_CATAPULT_CART, 0}};
    int index = 2;
    for (const auto& count : counts) {
        // Having exactly the requested number is enough. The index moves on with each row, and the
        // first shortage ends the check.
        if (ForcesOf(*ai).CountFreeUnits(count.Kind, count.Reserve) < Int(L, index++)) return PushBool(L, false);
    }
    return PushBool(L, true);
}

// --- outposts -------------------------------------------------------------------------------------

// The General sends its nearest free ranged battalion into the outpost.
int MountOutpost(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t outpost = Int(L, 2);
    return PushBool(L, ai != nullptr && outpost > 0 && MountWithFreeRangedUnit(*ai, static_cast<uint32_t>(outpost)));
}

int UnmountOutpost(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t outpost = Int(L, 2);
    // The result is also null without an AI player, so the single test below covers that case too
    // and the later uses of ai are valid.
    EGL::CEntity* building = ai != nullptr && outpost > 0 ? LiveEntity(static_cast<uint32_t>(outpost)) : nullptr;
    if (building == nullptr) return 0;
    const auto unitId =
        static_cast<int32_t>(building->ObserverEntities.GetLast(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING));
    // The lookup goes through this AI player's own records. A unit without a record there, or an
    // outpost nobody occupies, leaves everything unchanged.
    if (CMilitaryUnitInfo* unit = UnitsOf(*ai).GetUnit(unitId)) {
        unit->DropGoal();
        UnitsOf(*ai).SetArmy(unitId, kArmyUnassigned);
    }
    return 0;
}

// The owner in argument 2 may be another player than the AI: only the home position and the
// sectors used for measuring come from the AI player. The script gets no value when no outpost can
// be reached.
int FindClosestOutpost(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t owner = Int(L, 2);
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (ai == nullptr || entities == nullptr) return 0;
    const EGL::C2DVector home = ai->GetHomePosition();
    const auto player = static_cast<int32_t>(ai->ControllerID);
    uint32_t closest = 0;
    // Starting at kUnreachable with a strict comparison means an outpost that cannot be reached is
    // never chosen. Between equal distances the lower slot wins.
    float shortest = EGL::CWalkDistance::kUnreachable;
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        // The cast gives null for an empty slot as well as for an entity that is no building, so
        // one test covers both. The highest used slot is itself included in the loop.
        const auto* outpost = dynamic_cast<const EGL::CBuilding*>(entities->GetSlot(slot).Item);
        if (outpost == nullptr || outpost->IsRemoved() || outpost->PlayerID != owner) continue;
        if (!outpost->IsInCategory(s_ScriptOutpostCategory)) continue;
        const float distance = TroopWalkDistance(player, home, outpost->GetEntrancePosition(), kEntranceSizeClass);
        if (distance < shortest) {
            shortest = distance;
            closest = outpost->GetID();
        }
    }
    return closest != 0 ? PushNumber(L, closest) : 0;
}

// --- attack plans ---------------------------------------------------------------------------------

// The army is one of the 32 and holds a Visible battalion leader.
bool CanAttack(CAIPlayer& ai, int32_t army) {
    // Tested first, so that special army values such as kArmyDefend or kArmyHidden cannot be sent
    // to attack.
    if (!IsArmyIndex(army)) return false;
    CMilitaryUnitManager::CUnitList leaders;
    UnitsOf(ai).GetUnitsOfArmy(leaders, army, kBattalionKinds, false, false);
    return !leaders.empty();
}

// Shared by the plans aimed at one entity. Everything is checked before the plan is built, and the
// answer is false both for a failed check and for a plan the forces do not accept.
int StartTargetPlan(lua_State* L, uint32_t flags, int32_t preferedTargets, bool needsBuilding) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t army = Int(L, 2);
    const int32_t target = Int(L, 3);
    if (ai == nullptr || !CanAttack(*ai, army)) return PushBool(L, false);
    // Only the outpost plans insist on a living building. For the others argument 3 goes into the
    // plan unchecked. The cast of a null entity is null too, so a dead target and one of the wrong
    // type fail together.
    if (needsBuilding) {
        EGL::CEntity* entity = target > 0 ? LiveEntity(static_cast<uint32_t>(target)) : nullptr;
        if (dynamic_cast<EGL::CBuilding*>(entity) == nullptr) return PushBool(L, false);
    }
    SAttackPlan plan;
    plan.Flags = flags;
    plan.ArmyID = army;
    plan.PrimaryTarget = target;
    plan.PreferedTargets = preferedTargets;
    return PushBool(L, ForcesOf(*ai).PushAttackPlan(plan, true));
}

// The plan's area is the registered area definition of the third argument,
// taken out of the registry; false when it has no spots.
int StartAreaPlan(lua_State* L, uint32_t flags, int32_t attackTimer, int32_t preferedTargets) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t army = Int(L, 2);
    // Must come before the definition is taken, since taking removes it from the registry. An army
    // refused here leaves the definition available for another try, but one lost to a later
    // failure has to be created anew.
    if (ai == nullptr || !CanAttack(*ai, army)) return PushBool(L, false);
    SAttackPlan plan;
    plan.AD = GetAICore()->TakeAreaDefinition(AreaDefinitionNumber(L, 3));
    if (plan.AD.IsEmpty()) return PushBool(L, false);
    // Bit 0x2 is added to every plan that carries an area, so callers leave it out: 0x104 from the
    // protect plan is stored as 0x106.
    plan.Flags = flags | 0x2;
    plan.ArmyID = army;
    plan.AttackTimer = attackTimer;
    plan.PreferedTargets = preferedTargets;
    return PushBool(L, ForcesOf(*ai).PushAttackPlan(plan, true));
}

constexpr int32_t kDefaultTargets = SAttackPlan::kDefaultPreferedTargets;
// The twelve lowest bits, 0xFFF. The protect plan can replace it with 0x2FFF, which is the same
// set plus bit 0x2000.
constexpr int32_t kAllTargetClasses = 4095;
constexpr int32_t kOuterRimTargets = 0x300000;

int StartAttackWithPlanDestroyOutpost(lua_State* L) { return StartTargetPlan(L, 0x8, kDefaultTargets, true); }
// Differs from the destroy plan only by the bit 0x10; the target check and the preferred targets
// are the same.
int StartAttackWithPlanCaptureOutpost(lua_State* L) { return StartTargetPlan(L, 0x18, kDefaultTargets, true); }
int StartAttackWithPlanDestroyHomebase(lua_State* L) { return StartTargetPlan(L, 0x9, kDefaultTargets, false); }
int StartAttackWithPlanRaidOuterrimBuilding(lua_State* L) {
    return StartTargetPlan(L, 0x100, kOuterRimTargets, false);
}
int StartAttackWithPlanRaidTradeCart(lua_State* L) { return StartTargetPlan(L, 0x80, kAllTargetClasses, false); }
int StartAttackWithPlanRaidSettlement(lua_State* L) {
    // Four bits are kept and moved to bits 11 to 14. Kind 3 becomes 0x1800, which gives flags of
    // 0x1900, and 0x1902 once StartAreaPlan has added its bit. The mask keeps larger numbers out
    // of the higher flags: 19 acts like 3.
    const auto kind = static_cast<uint32_t>(Int(L, 4)) & 15u;
    return StartAreaPlan(L, 0x100 | (kind << 11), 0, kOuterRimTargets);
}
int StartAttackWithPlanProtectArea(lua_State* L) {
    return StartAreaPlan(L, 0x104, Int(L, 4), Flag(L, 5) ? 0x2FFF : kAllTargetClasses);
}

// --- abilities, home, facts -----------------------------------------------------------------------

int DisableAbility(lua_State* L, CAIPlayer::EAbility ability) {
    if (CAIPlayer* ai = AIPlayerAt(L, 1)) ai->DisableAbility(ability);
    return 0;
}
int DisableAbilityAttack(lua_State* L) { return DisableAbility(L, CAIPlayer::EAbility::Attack); }
int DisableAbilityDefend(lua_State* L) { return DisableAbility(L, CAIPlayer::EAbility::Defend); }
int DisableAbilityAllMilitaryActions(lua_State* L) {
    return DisableAbility(L, CAIPlayer::EAbility::AllMilitaryActions);
}

int GetHomeEntityID(lua_State* L) {
    const CAIPlayer* ai = AIPlayerAt(L, 1);
    return PushNumber(L, ai != nullptr ? ai->AIHomePositionEntityID : 0);
}

int SetHomeEntityID(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t entity = Int(L, 2);
    // An entity that is not alive leaves the previous home in place, and the script is not told.
    if (ai != nullptr && entity > 0 && LiveEntity(static_cast<uint32_t>(entity)) != nullptr)
        ai->AIHomePositionEntityID = entity;
    return 0;
}

// The code is the first four bytes of a string; a shorter string names no
// fact.
int SetNumericalFact(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    // The type is tested before lua_tolstring, which would otherwise accept a number and convert
    // it to a string in place on the stack.
    if (ai == nullptr || lua_type(L, 2) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    // Only a minimum length is required. Characters after the fourth are ignored, so "FMDSx" sets
    // the fact FMDS.
    if (text == nullptr || length < 4) return 0;
    const uint32_t code = FS::MakeFactCode(text[0], text[1], text[2], text[3]);
    const FS::SFactDefinition* definition = FS::FindFactDefinition(code);
    // Facts not marked as settable by scripts are protected here, whatever their type.
    if (definition == nullptr || !definition->ScriptSettable) return 0;
    FS::CFact* fact = ai->Facts.GetFact(code);
    // The type of the stored fact decides how argument 3 is read. A fact the player does not have,
    // or one of another type, matches neither cast and nothing happens.
    if (auto* number = dynamic_cast<CFactSimpleNumericInt*>(fact)) {
        number->SetValue(Int(L, 3));
    } else if (auto* real = dynamic_cast<CFactSimpleNumericFloat*>(fact)) {
        real->SetValue(Float(L, 3));
    }
    return 0;
}

int GetPlayerTroopWalkDistance(lua_State* L) {
    CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t first = Int(L, 2), second = Int(L, 3);
    const EGL::CEntity* a = ai != nullptr && first > 0 ? LiveEntity(static_cast<uint32_t>(first)) : nullptr;
    const EGL::CEntity* b = ai != nullptr && second > 0 ? LiveEntity(static_cast<uint32_t>(second)) : nullptr;
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    if (a == nullptr || b == nullptr || landscape == nullptr) return 0;
    const EGL::C2DVector from = WalkPositionOf(*a), to = WalkPositionOf(*b);
    const uint32_t player = ai->ControllerID;
    // Both ends must lie in a sector the troops can use, with 0 meaning none, before a distance is
    // asked for. Failing this, like an unreachable target, gives the script no value rather than a
    // very large number.
    if (landscape->GetSectorID(player, kTroopSectorType, from, kTroopSizeClass) == 0 ||
        landscape->GetSectorID(player, kTroopSectorType, to, kTroopSizeClass) == 0)
        return 0;
    const float distance = TroopWalkDistance(static_cast<int32_t>(player), from, to, kTroopSizeClass);
    return distance < EGL::CWalkDistance::kUnreachable ? PushNumber(L, distance) : 0;
}

// The script name is made from the C++ name, so renaming a function here also renames it for the
// map scripts that call it.
#define AI_CORE_FUNCTION(name) {#name, &name}
const SFunction kCoreFunctions[] = {
    AI_CORE_FUNCTION(Pause),
    AI_CORE_FUNCTION(CreateAIPlayer),
    AI_CORE_FUNCTION(Claim),
    AI_CORE_FUNCTION(IsClaimable),
    AI_CORE_FUNCTION(CancelAllAttacks),
    AI_CORE_FUNCTION(CancelAttack),
    AI_CORE_FUNCTION(StartKnightAbility),
    AI_CORE_FUNCTION(CreateAD),
    AI_CORE_FUNCTION(AD_AddTerritory),
    AI_CORE_FUNCTION(AD_AddEntity),
    AI_CORE_FUNCTION(CreateArmy),
    AI_CORE_FUNCTION(DisbandUnusedArmy),
    AI_CORE_FUNCTION(AddEntityToArmy),
    AI_CORE_FUNCTION(ArmyGetEntities),
    AI_CORE_FUNCTION(HideEntityFromAI),
    AI_CORE_FUNCTION(AddSwordsmenToArmy),
    AI_CORE_FUNCTION(AddBowmenToArmy),
    AI_CORE_FUNCTION(GetArmyMembers),
    AI_CORE_FUNCTION(GetNumberOfLeaders),
    AI_CORE_FUNCTION(MountOutpost),
    AI_CORE_FUNCTION(UnmountOutpost),
    AI_CORE_FUNCTION(AddCatapultToArmy),
    AI_CORE_FUNCTION(AddRamToArmy),
    AI_CORE_FUNCTION(AddTowerToArmy),
    AI_CORE_FUNCTION(AddAmmunitionCartToArmy),
    AI_CORE_FUNCTION(StartAttackWithPlanDestroyOutpost),
    AI_CORE_FUNCTION(StartAttackWithPlanCaptureOutpost),
    AI_CORE_FUNCTION(StartAttackWithPlanDestroyHomebase),
    AI_CORE_FUNCTION(StartAttackWithPlanRaidOuterrimBuilding),
    AI_CORE_FUNCTION(StartAttackWithPlanRaidSettlement),
    AI_CORE_FUNCTION(StartAttackWithPlanRaidTradeCart),
    AI_CORE_FUNCTION(StartAttackWithPlanProtectArea),
    AI_CORE_FUNCTION(DisableAbilityAttack),
    AI_CORE_FUNCTION(DisableAbilityDefend),
    AI_CORE_FUNCTION(DisableAbilityAllMilitaryActions),
    AI_CORE_FUNCTION(FindClosestOutpost),
    AI_CORE_FUNCTION(GetHomeEntityID),
    AI_CORE_FUNCTION(SetHomeEntityID),
    AI_CORE_FUNCTION(SetNumericalFact),
    AI_CORE_FUNCTION(GetPlayerTroopWalkDistance),
    AI_CORE_FUNCTION(DisbandDefendArmy),
    AI_CORE_FUNCTION(CheckFreeUnits),
};
#undef AI_CORE_FUNCTION
// Guards against an entry lost or added by accident; a deliberate change has to adjust this number
// too.
static_assert(std::size(kCoreFunctions) == 42);

}  // namespace
}  // namespace AICoreTable

// List and nodes are static because the binding list must stay valid after the call. The node
// array takes its size from the function table, so the two cannot drift apart.
EScr::TScriptBindingList& GetAICoreScriptBindingList() {
    static EScr::TScriptBindingList list = nullptr;
    static EScr::SScriptBindingNode nodes[std::size(AICoreTable::kCoreFunctions)];
    return ScriptAccess::BuildBindingList(list, nodes, AICoreTable::kCoreFunctions, "AICore");
}

}  // namespace EAI
