/*
 * Turns game events into AI state: it finds the AI player that owns an entity, then updates that
 * player's unit records, goals, facts and rebuild orders. Many handlers start with OwnerAI, stop
 * when it gives null, and go on through the General's unit manager. ExecuteTurn drives a turn and
 * refreshes the facts before the players act. Saving and loading share SerializeCore, which also
 * covers the process-wide territory manager. GetAICore makes the one core that is registered as AI
 * host; loading reads into a temporary core that is not.
 */
#include "AI/Core/Core.h"

#include <cstring>
#include <memory>
#include <vector>

#include "AI/BuildOrders/BuildOrderMaking.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Script/AIScriptTables.h"
#include "AI/Tasks/Task.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/TrapBehavior.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallGate.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EAI {

using FS::MakeFactCode;

namespace {

// Category numbers of the logic's built-in categories.
constexpr uint32_t kCategoryOutpost = 7;
constexpr uint32_t kCategoryWall = 10;
constexpr uint32_t kCategorySpecialBuilding = 24;

constexpr uint32_t kFactDamagedSpecialStructures = MakeFactCode("DMSS");
constexpr uint32_t kFactBurningBuildings = MakeFactCode("BRNB");
constexpr uint32_t kFactClaimableTerritories = MakeFactCode("CTER");
constexpr uint32_t kFactThreatLevel = MakeFactCode("DFTL");
constexpr uint32_t kFactRebuildBuildings = MakeFactCode("DEBL");
constexpr uint32_t kFactRebuildWalls = MakeFactCode("DEWL");
constexpr uint32_t kFactRebuildGates = MakeFactCode("DEWG");

// The goal of a unit crewing a war machine; a guard order does not replace it.
constexpr uint32_t kOperateCatapultGoalClassId = CGoalUnitOperateCatapult::kClassId;
// The kinds a war machine that a battalion crews is recorded as.
constexpr uint32_t kWarMachineKinds = 84;

// Made by GetAICore and deleted by DestroyAICore, which sets it back to null so that a later
// GetAICore builds a new one.
CCore* g_Core = nullptr;

// The AI player's record of the unit, or null.
CMilitaryUnitInfo* UnitRecord(CAIPlayer* ai, uint32_t unitId) {
    // Accepts a null AI, so callers can pass the result of OwnerAI straight in.
    return ai != nullptr ? ai->General.GetForces().GetUnitManager().GetUnit(static_cast<int32_t>(unitId)) : nullptr;
}

// A unit ordered onto a building or a wall segment keeps it mounted, unless
// its goal already keeps it there.
template <class TKeeping>
void GiveMountGoal(CAIPlayer* ai, uint32_t buildingId, uint32_t unitId, int32_t (TKeeping::*target)() const) {
    // Both callers pass the AI that owns the building, so a unit which that player has no record
    // of is left alone.
    CMilitaryUnitInfo* unit = UnitRecord(ai, unitId);
    if (unit == nullptr) return;
    const auto* keeping = dynamic_cast<const TKeeping*>(unit->GetGoal());
    if (keeping != nullptr && (keeping->*target)() == static_cast<int32_t>(buildingId)) return;
    // TKeeping only decides which current goal counts as already mounted. The new goal is a
    // CGoalUnitMountBuilding for wall segments too.
    unit->SetGoal(std::make_unique<CGoalUnitMountBuilding>(static_cast<int32_t>(ai->ControllerID), unitId,
                                                           static_cast<int32_t>(buildingId)));
}

bool HasCategory(const EGL::CEntity& entity, uint32_t category) {
    // An entity without type props belongs to no category.
    const EGL::CEntityProps* props = entity.GetTypeProps();
    return props != nullptr && props->HasCategory(category);
}

bool IsBuilding(const EGL::CEntity& entity) { return dynamic_cast<const EGL::CBuilding*>(&entity) != nullptr; }

// A building the logic tears down: a claim gave its territory to another
// player (the flag is set before the building is hurt), or its owner
// knocks it down.  Its damage and loss are no threat and nothing to
// rebuild.
bool IsTornDown(const EGL::CEntity& entity) {
    // The cast gives null for anything but a building, and the answer is then false, so callers
    // may pass units as well.
    const auto* building = dynamic_cast<const EGL::CBuilding*>(&entity);
    return building != nullptr && building->WaitingForKnockDown;
}

void InvalidateFact(const CAIPlayer& ai, uint32_t code) {
    // A player that lacks the fact is skipped, here and in the three helpers below.
    if (FS::CFact* fact = ai.GetFact(code)) fact->Invalidate();
}

// Lists the entity in a ranked fact (DMSS, BRNB).
void AddToRankedFact(const CAIPlayer& ai, uint32_t code, uint32_t entityId) {
    if (auto* list = ai.GetFactAs<CFactListOfRankedEntities>(code)) list->AddPending(static_cast<int32_t>(entityId));
}

void AddRebuildOrder(const CAIPlayer& ai, uint32_t code, std::unique_ptr<CBuildOrder> order) {
    // The list takes ownership of the order. Without a list the order is destroyed on return.
    if (auto* list = ai.GetFactAs<CFactListOfOwnDestroyedBuildings>(code)) list->AddOrder(std::move(order));
}

void SetThreatLevel(const CAIPlayer& ai, int32_t level) {
    if (auto* threat = ai.GetFactAs<CFactDecisionFactor>(kFactThreatLevel)) threat->SetValue(level);
}

uint32_t CoreIDByName(uint32_t managerKey, const char* name) {
    Tw::CIDManager* ids = Tw::GetIDManagerByKey(managerKey);
    return ids != nullptr ? ids->GetIDByName(name) : 0;
}

// Both arrays run in parallel, ids[i] belonging to names[i], and FindName relies on the same
// order. The shared N makes the compiler reject arrays of different lengths.
template <size_t N>
void ResolveNames(std::array<uint32_t, N>& ids, const char* const (&names)[N], uint32_t managerKey) {
    for (size_t i = 0; i < N; ++i) ids[i] = CoreIDByName(managerKey, names[i]);
}

template <size_t N>
bool FindName(const std::array<uint32_t, N>& ids, const char* const (&names)[N], const char* name, uint32_t& id) {
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(names[i], name) == 0) {
            id = ids[i];
            return true;
        }
    }
    return false;
}

}  // namespace

// --- shared names -----------------------------------------------------------------------------

uint32_t SSharedIDs::Get(const char* name) const {
    uint32_t id = 0;
    // The first table that holds the name ends the search, even if the id stored there is 0. Goods
    // come before entity types, and those before categories. A name found in no table also gives
    // 0.
    if (FindName(Goods, kGoodNames, name, id) || FindName(EntityTypes, kEntityTypeNames, name, id) ||
        FindName(Categories, kCategoryNames, name, id)) {
        return id;
    }
    return 0;
}

// Get only reads the stored arrays, so this has to run before its answers mean anything.
// OnMapStarted and LoadAIFrom both call it.
void SSharedIDs::Resolve() {
    ResolveNames(Goods, kGoodNames, EGL::kGoodsIDManagerKey);
    ResolveNames(EntityTypes, kEntityTypeNames, EGL::kEntityTypesIDManagerKey);
    ResolveNames(Categories, kCategoryNames, EGL::kEntityCategoriesIDManagerKey);
}

// --- the core ---------------------------------------------------------------------------------

CCore::CCore() {
    FS::BuildFactDefinitions();
    FS::AddDefinedFacts(m_Facts, 0);
}

// Inactive AI players count as well; null means there is no AI player for this number.
CMilitaryUnitManager* CCore::FindUnitManager(int32_t player) {
    CAIPlayer* ai = m_Players.GetAIPlayer(player, false);
    return ai != nullptr ? &ai->General.GetForces().GetUnitManager() : nullptr;
}

CCore::~CCore() {
    // The test matters for the temporary core in LoadAIFrom: its end must not unhook the
    // process-wide host.
    if (GetAIHost() == this) SetAIHost(nullptr);
}

void CCore::ExecuteTurn(uint32_t turn) {
    // A paused core skips the clean-up below too, so area definitions outlive paused turns.
    if (IsPaused()) return;
    const auto logicTurn = static_cast<int32_t>(turn);
    // Facts are updated and checked for age before the players run, so that decisions rest on this
    // turn's values.
    m_Players.UpdateFacts(logicTurn);
    m_Facts.CheckAges(logicTurn);
    m_Players.ExecuteTurn(logicTurn);
    // Definitions nobody took during the turn are dropped. The running number is not reset here,
    // so a number kept from an earlier turn finds nothing instead of a newer definition.
    m_AreaDefinitions.clear();
    m_Flags &= ~FlagFresh;
}

// A non-null result means the entity is valid, so callers that got an AI may use *entity untested.
// The reverse does not hold: with a null result *entity can still be set, for an entity whose
// player has no matching AI.
CAIPlayer* CCore::OwnerAI(uint32_t entityId, bool activeOnly, EGL::CEntity** entity) const {
    EGL::CEntity* found = EGL::CBehavior::GetEntityIfValid(entityId);
    if (entity != nullptr) *entity = found;
    return found != nullptr ? m_Players.GetAIPlayer(found->PlayerID, activeOnly) : nullptr;
}

void CCore::OnEntityCreated(uint32_t entityId) {
    EGL::CEntity* entity = nullptr;
    // Inactive players are let through here; the branches below ask for an active one where they
    // need it.
    CAIPlayer* ai = OwnerAI(entityId, false, &entity);
    if (ai == nullptr) return;
    // An active player's traps are armed from the start.
    if (ai->IsActive() && entity->GetBehavior<EGL::CTrapBehavior>() != nullptr) {
        EGL::CQueuedEvent defend(EGL::CTrapBehavior::ORDER_TRAP_DEFEND);
        entity->HandleEvent(defend);
    }
    // Settlers go to the General's unit manager, which keeps the units of
    // created players as well: a leader whose soldiers are not known yet
    // waits in the spawned-unit queue.  Buildings count only for active
    // players.
    if (dynamic_cast<EGL::CSettler*>(entity) != nullptr) {
        // A settler of kind 0 is not recorded. The last argument of RegisterUnit is true only for
        // an unknown leader, the case that has to wait for its soldiers.
        const uint32_t kind = ClassifyUnit(entityId, kAllMilitaryKindsAndUnknownLeaders);
        if (kind != 0) ai->General.GetForces().RegisterUnit(static_cast<int32_t>(entityId), kind, kind == UNIT_KIND_UNKNOWN_LEADER);
        return;
    }
    if (ai->IsActive() && IsBuilding(*entity)) ai->RegisterBuilding(entityId);
}

// The owner is read from the entity itself, so this must run while the entity is still valid;
// otherwise the record stays.
void CCore::OnEntityRemoved(uint32_t entityId) {
    // The unit's record leaves the General's unit manager (its goal first).
    if (CAIPlayer* ai = OwnerAI(entityId, false)) {
        ai->General.GetForces().GetUnitManager().RemoveUnit(static_cast<int32_t>(entityId));
    }
}

void CCore::OnEntityHurt(uint32_t entityId, int32_t /*damage*/) {
    EGL::CEntity* entity = nullptr;
    CAIPlayer* ai = OwnerAI(entityId, true, &entity);
    if (ai == nullptr || IsTornDown(*entity)) return;
    // A wall is listed as damaged but leaves the threat level alone. Any other building sets it to
    // 10, and a special building is listed as well. What is not a building falls through to the
    // last line and also sets 10.
    if (IsBuilding(*entity)) {
        if (HasCategory(*entity, kCategoryWall)) {
            AddToRankedFact(*ai, kFactDamagedSpecialStructures, entityId);
            return;
        }
        SetThreatLevel(*ai, 10);
        if (HasCategory(*entity, kCategorySpecialBuilding)) {
            AddToRankedFact(*ai, kFactDamagedSpecialStructures, entityId);
        }
        return;
    }
    SetThreatLevel(*ai, 10);
}

// Both facts are invalidated as a whole instead of losing one entry, so it does not matter which
// building is gone.
void CCore::ForgetBuilding(CAIPlayer& ai, EGL::CEntity& /*building*/) {
    InvalidateFact(ai, kFactBurningBuildings);
    InvalidateFact(ai, kFactDamagedSpecialStructures);
}

void CCore::OnEntityDestroyed(uint32_t entityId) {
    EGL::CEntity* entity = nullptr;
    CAIPlayer* ai = OwnerAI(entityId, false, &entity);
    // The lookup lets inactive players through because their units are recorded too; the loop at
    // the end keeps building losses to active ones. A construction site that is itself destroyed
    // stops here and yields no rebuild order.
    if (ai == nullptr || dynamic_cast<EGL::CConstructionSite*>(entity) != nullptr) return;
    std::vector<EGL::CEntity*> buildings;
    if (dynamic_cast<EGL::CSettler*>(entity) != nullptr) {
        // A lost unit counts against its army; its record goes.  The sites
        // a lost worker was on its way to build are lost with it.
        ai->General.GetForces().OnUnitDestroyed(static_cast<int32_t>(entityId));
        // The worker's attachments lead to its sites. Ids that are no longer valid, or that do not
        // name a building, are passed over.
        for (const EGL::SAttachmentEntry& entry : entity->ObservedEntities.GetEntries()) {
            if (entry.AttachmentType != EGL::ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE) continue;
            for (const EGL::SAttachmentPair& pair : entry.Pairs) {
                EGL::CEntity* site = EGL::CBehavior::GetEntityIfValid(static_cast<uint32_t>(pair.ID));
                if (site != nullptr && IsBuilding(*site)) buildings.push_back(site);
            }
        }
    } else if (IsBuilding(*entity)) {
        buildings.push_back(entity);
    }
    for (EGL::CEntity* building : buildings) {
        if (!ai->IsActive()) break;
        if (!IsTornDown(*building)) LoseBuilding(*ai, *building);
    }
}

void CCore::LoseBuilding(CAIPlayer& ai, EGL::CEntity& building) {
    // Walls take a path of their own: the burning fact stays as it is, and gates and other wall
    // pieces go to separate rebuild facts.
    if (HasCategory(building, kCategoryWall)) {
        InvalidateFact(ai, kFactDamagedSpecialStructures);
        const bool gate = dynamic_cast<const EGL::CWallGate*>(&building) != nullptr;
        AddRebuildOrder(ai, gate ? kFactRebuildGates : kFactRebuildWalls,
                        MakeBuildOrderFor(building, 0, building.PlayerID, m_LuaState));
        return;
    }
    ForgetBuilding(ai, building);
    // The loss of an outpost still invalidates the facts above, but no order to rebuild it is
    // made.
    if (!HasCategory(building, kCategoryOutpost)) {
        AddRebuildOrder(ai, kFactRebuildBuildings, MakeBuildingOrder(building, 0, building.PlayerID, m_LuaState));
    }
}

void CCore::OnUpgradeLevelCollapsed(uint32_t buildingId) {
    EGL::CEntity* building = nullptr;
    CAIPlayer* ai = OwnerAI(buildingId, true, &building);
    if (ai != nullptr && !IsTornDown(*building)) {
        InvalidateFact(*ai, kFactDamagedSpecialStructures);
        // The order covers the upgrade and not a whole new building. Unlike in LoseBuilding, the
        // burning fact is left as it is.
        AddRebuildOrder(*ai, kFactRebuildBuildings, MakeUpgradeOrder(buildingId));
    }
}

// Answers true only when the battalion was given a goal to step back. Battalions are recorded
// under their leader, so the struck soldier's LeaderID leads to the record. A victim that is no
// soldier, an attacker that is no longer valid or a leader without a record gives false.
bool CCore::OnEntityAttacked(uint32_t victimId, uint32_t attackerId) {
    EGL::CEntity* victim = nullptr;
    CAIPlayer* ai = OwnerAI(victimId, true, &victim);
    auto* soldier = dynamic_cast<EGL::CMilitarySoldier*>(victim);
    EGL::CEntity* attacker = EGL::CBehavior::GetEntityIfValid(attackerId);
    if (ai == nullptr || soldier == nullptr || attacker == nullptr) return false;
    CMilitaryUnitInfo* leader = ai->General.GetForces().GetUnitManager().GetUnit(soldier->LeaderID);
    if (leader == nullptr) return false;
    // A goal that does not give way keeps the battalion where it is.
    if (CGoal* goal = leader->GetGoal()) {
        // A goal that is not a CGoalUnitBase cannot be asked whether it gives way, so it counts as
        // one that does not. A battalion without a goal is free to move.
        const auto* unitGoal = dynamic_cast<const CGoalUnitBase*>(goal);
        if (unitGoal == nullptr || !unitGoal->IsInterruptible()) return false;
    }
    // A battalion that can hit back stays; one that cannot steps back past
    // the struck soldier, a quarter of the way to the attacker.
    EGL::CStationaryFightBehavior* fight = leader->GetFightBehavior();
    if (fight == nullptr) return false;
    const int32_t test = fight->TestAttackFeasibility(*attacker, EGL::CStationaryFightBehavior::kKindAutomatic);
    // The battalion stays when the result is non-zero and its low three bits are clear: 8 stays,
    // while 0 and 9 lead on to the retreat.
    if (test != 0 && (test & 0x7) == 0) return false;
    // On one axis, with the victim at 100 and the attacker at 140, the target is 100 - 40 * 0.25 =
    // 90.
    const EGL::C2DVector away = victim->Position - (attacker->Position - victim->Position) * 0.25f;
    leader->SetGoal(std::make_unique<CGoalUnitMoveTo>(static_cast<int32_t>(ai->ControllerID),
                                                      static_cast<uint32_t>(soldier->LeaderID), 0, away));
    return true;
}

void CCore::OnBuildingBurning(uint32_t buildingId) {
    EGL::CEntity* entity = nullptr;
    CAIPlayer* ai = OwnerAI(buildingId, true, &entity);
    if (ai == nullptr) return;
    AddToRankedFact(*ai, kFactBurningBuildings, buildingId);
    // These are the categories that OnEntityHurt lists as damaged, so a fire reaches that fact
    // without waiting for a hurt event.
    if (HasCategory(*entity, kCategorySpecialBuilding) || HasCategory(*entity, kCategoryWall)) {
        AddToRankedFact(*ai, kFactDamagedSpecialStructures, buildingId);
    }
}

void CCore::OnUnitAttachedToWarMachine(uint32_t unitId, int32_t player) {
    // The AI is found through the player passed in, not through the owner of the unit.
    CAIPlayer* ai = m_Players.GetAIPlayer(player, true);
    EGL::CEntity* unit = EGL::CBehavior::GetEntityIfValid(unitId);
    if (ai == nullptr || unit == nullptr) return;
    CMilitaryForces& forces = ai->General.GetForces();
    CMilitaryUnitManager& units = forces.GetUnitManager();
    CMilitaryUnitInfo* crew = units.GetUnit(static_cast<int32_t>(unitId));
    // The machine is read from the unit's attachment, which must therefore be in place before this
    // call.
    const uint32_t machine = unit->GetAttachedEntityOfType(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE);
    if (crew == nullptr || machine == 0) return;
    const auto machineId = static_cast<int32_t>(machine);
    // The machine gets a record before SetArmy puts it into the army of its crew. A machine
    // recorded earlier keeps the record it has.
    if (units.GetUnit(machineId) == nullptr) {
        forces.RegisterUnit(machineId, ClassifyUnit(machine, kWarMachineKinds), false);
    }
    units.SetArmy(machineId, crew->GetArmyID());
    // A crew that already operates a machine keeps its goal, so a repeated event does not start it
    // over.
    if (!crew->HasGoalOfClass(kOperateCatapultGoalClassId)) {
        crew->SetGoal(
            std::make_unique<CGoalUnitOperateCatapult>(static_cast<int32_t>(ai->ControllerID), unitId, machine));
    }
}

void CCore::OnUnitReplaced(uint32_t oldUnitId, uint32_t newUnitId) { JoinReplacedUnit(oldUnitId, newUnitId); }

void CCore::OnUnitLeftSiegeTower(uint32_t oldUnitId, uint32_t newUnitId) {
    // OnUnitEnteredCity makes a unit visible again.
    if (CMilitaryUnitInfo* unit = JoinReplacedUnit(oldUnitId, newUnitId)) unit->SetVisible(false);
}

// Call it while the old unit is still a valid entity with a record, because owner and army are
// read from there. A null result means that no army was changed.
CMilitaryUnitInfo* CCore::JoinReplacedUnit(uint32_t oldUnitId, uint32_t newUnitId) {
    CAIPlayer* ai = OwnerAI(oldUnitId, true);
    if (ai == nullptr) return nullptr;
    CMilitaryForces& forces = ai->General.GetForces();
    // The new unit may still wait in the spawned-unit queue, so the queue is worked off before the
    // records are looked up.
    forces.RegisterSpawnedUnits();
    CMilitaryUnitManager& units = forces.GetUnitManager();
    const CMilitaryUnitInfo* old = units.GetUnit(static_cast<int32_t>(oldUnitId));
    CMilitaryUnitInfo* replacement = units.GetUnit(static_cast<int32_t>(newUnitId));
    if (old == nullptr || replacement == nullptr) return nullptr;
    units.SetArmy(static_cast<int32_t>(newUnitId), old->GetArmyID());
    return replacement;
}

void CCore::OnUnitEnteredCity(uint32_t unitId) {
    CAIPlayer* ai = OwnerAI(unitId, true);
    CMilitaryUnitInfo* unit = UnitRecord(ai, unitId);
    if (unit == nullptr) return;
    unit->SetVisible(true);
    unit->SetGoal(std::make_unique<CGoalUnitInvadeCity>(static_cast<int32_t>(ai->ControllerID), unitId));
}

void CCore::OnTerritoryOwnershipChanged(int32_t territory, int32_t player) {
    bool any = false;
    // Not only the players involved but every active AI has its list of claimable territories
    // invalidated. Slot 0 is left out.
    for (int32_t slot = 1; slot < CAIPlayerHandler::kSlotCount; ++slot) {
        if (CAIPlayer* ai = m_Players.GetAIPlayer(slot, true)) {
            InvalidateFact(*ai, kFactClaimableTerritories);
            any = true;
        }
    }
    // The script is called once per change, not once per AI, and only if some AI is active. It
    // gets the player before the territory, the reverse of this method's parameters.
    if (any && m_LuaState != nullptr) {
        m_LuaState->CallGlobalFuncPassingIntInt("GameCallback_AIOnTerritoryOwnershipChanged", player, territory);
    }
}

void CCore::SetLuaState(EScr::CLuaState* state) {
    // The state is borrowed, not owned: LoseBuilding hands it to the build orders and
    // OnTerritoryOwnershipChanged calls into it after a null test. Whoever closes the state has to
    // replace this pointer first.
    m_LuaState = state;
    RegisterAIScriptTables(state);
}

void CCore::CreateAIPlayer(int32_t player) { m_Players.CreateAIPlayer(player); }

void CCore::RemoveAIPlayer(int32_t player) { m_Players.RemoveAIPlayer(player); }

void CCore::OnUnitMountingWall(uint32_t segmentId, uint32_t unitId) {
    GiveMountGoal(OwnerAI(segmentId, true), segmentId, unitId, &CGoalUnitMountWall::GetWallSegmentID);
}

void CCore::OnUnitMountingBuilding(uint32_t buildingId, uint32_t unitId) {
    GiveMountGoal(OwnerAI(buildingId, true), buildingId, unitId, &CGoalUnitMountBuilding::GetBuildingID);
}

void CCore::OnGuardStarted(int32_t /*unused*/, uint32_t guardedId, uint32_t guardId) {
    // The AI is the owner of the guarded entity, and the guard has to be recorded with that same
    // player.
    CAIPlayer* ai = OwnerAI(guardedId, true);
    if (ai == nullptr) return;
    CMilitaryUnitManager& units = ai->General.GetForces().GetUnitManager();
    CMilitaryUnitInfo* guard = units.GetUnit(static_cast<int32_t>(guardId));
    if (guard == nullptr) return;
    // A guard already guarding (or crewing a war machine) keeps its goal.
    if (guard->HasGoalOfClass(CGoalUnitGuardEntity::kClassId) || guard->HasGoalOfClass(kOperateCatapultGoalClassId)) {
        return;
    }
    guard->SetGoal(std::make_unique<CGoalUnitGuardEntity>(static_cast<int32_t>(ai->ControllerID), guardId, guardedId));
    // A guarded unit joins the army of its guard. An entity without a unit record, and a guard
    // that kept its goal above, change no army.
    if (units.GetUnit(static_cast<int32_t>(guardedId)) != nullptr) {
        units.SetArmy(static_cast<int32_t>(guardedId), guard->GetArmyID());
    }
}

void CCore::OnMapStarted() {
    // Names and the territory map are set up first, so that both are ready when the AI players are
    // created below.
    m_SharedIDs.Resolve();
    if (const EGL::CGameLogic* logic = EGL::CGameLogic::Get(); logic != nullptr && logic->GetTerritories() != nullptr) {
        GetAITerritoryManager().BuildTerritoryMap(*logic->GetTerritories());
    }
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    for (int32_t player = 1; player < CAIPlayerHandler::kSlotCount; ++player) {
        // A headquarters is the only condition tested here; slots without one get no AI player.
        if (entities->GetHeadquartersID(player) != 0) CreateAIPlayer(player);
    }
}

// --- area definitions -------------------------------------------------------------------------

uint32_t CCore::CreateAreaDefinition() {
    // The caller keeps the number and uses it to fill the definition and later take it. The
    // definition waits in the map until then, or until ExecuteTurn clears the map.
    const uint32_t number = m_NextAreaDefinition++;
    m_AreaDefinitions[number] = CAreaDefinition();
    return number;
}

void CCore::AddTerritoryToAreaDefinition(uint32_t number, int32_t territory) {
    const auto found = m_AreaDefinitions.find(number);
    // An unknown number, such as one already taken, is ignored.
    if (found != m_AreaDefinitions.end()) found->second.AddTerritory(territory);
}

void CCore::AddEntityToAreaDefinition(uint32_t number, int32_t entity, float radiusInSquares) {
    const auto found = m_AreaDefinitions.find(number);
    if (found != m_AreaDefinitions.end()) found->second.AddEntity(entity, radiusInSquares);
}

CAreaDefinition CCore::TakeAreaDefinition(uint32_t number) {
    const auto found = m_AreaDefinitions.find(number);
    if (found == m_AreaDefinitions.end()) return CAreaDefinition();
    // The copy has to come before the erase, which destroys the stored definition. Taking the same
    // number again gives an empty one.
    CAreaDefinition taken = found->second;
    m_AreaDefinitions.erase(found);
    return taken;
}

// --- the save file ----------------------------------------------------------------------------

void CCore::SerializeCore(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock("Core", 1, 1, 0);
    {
        const uint32_t version = serializer->BeginOfBlock("Facts", 1, 1, 0);
        m_Facts.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    {
        const uint32_t version = serializer->BeginOfBlock("AiPlayerHandler", 1, 1, 0);
        m_Players.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    // This manager is process-wide and not a member, so reading into a temporary core still fills
    // the shared one. LoadAIFrom has to allow for that.
    GetAITerritoryManager().Serialize(serializer);
    serializer->EndOfBlock();
}

void CCore::SaveAI(EGL::IAISaveContainer& container, bool binary) {
    Tw::CMemoryStream stream;
    {
        // The inner scope finishes and destroys the writer before the stream is used again.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(
            binary ? Tw::SerializationModeBinary : Tw::SerializationModeXml, &stream, true));
        SerializeCore(writer.get());
        writer->Finish();
    }
    // Writing leaves the stream at its end, so it is rewound before the container gets it.
    stream.SetPosition(0);
    container.AddFile(kSaveFileName, stream);
}

void CCore::LoadAI() {
    if (Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr()) LoadAIFrom(*files);
}

void CCore::LoadAIFrom(Tw::IFileSystem& fileSystem) {
    const Tw::SFileInfo info = fileSystem.GetFileInfo(kSaveFileName, 0, nullptr);
    // Without a save file, or when no reader can be made, the AI keeps its state and only the two
    // closing steps run.
    if (info.Exists && !info.IsDirectory) {
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReaderFromFile(fileSystem, kSaveFileName, true, true));
        if (reader != nullptr) {
            // Read into a fresh core part by part; the AI changes only when
            // the whole file was read.
            CCore loaded;
            auto territories = std::make_unique<CTerritoryManager>();
            // Sets the live territories aside and leaves a new manager in their place for
            // SerializeCore to fill. If reading throws, the second swap brings them back; if it
            // succeeds, the old ones are destroyed with this pointer.
            territories->Swap(GetAITerritoryManager());
            try {
                loaded.SerializeCore(reader.get());
            } catch (...) {
                territories->Swap(GetAITerritoryManager());
                throw;
            }
            // After these swaps the old facts and players sit in the temporary core and are
            // destroyed with it at the end of the block.
            m_Facts.Swap(loaded.m_Facts);
            m_Players.Swap(loaded.m_Players);
        }
    }
    // The shared ids are not part of the save and are looked up by name again. The bookkeeping
    // comes last because it works on the players just swapped in.
    m_SharedIDs.Resolve();
    m_Players.RebuildBuildingBookkeeping();
}

// --- the process-wide core --------------------------------------------------------------------

CCore* GetAICore() {
    // Only the process-wide core is the AI's host; a core made to read a
    // save into never is.
    if (g_Core == nullptr) {
        // The core is made on first use, and its constructor runs to the end before it becomes the
        // host.
        g_Core = new CCore();
        SetAIHost(g_Core);
    }
    return g_Core;
}

EGL::IAIInterface* GetAIInterface() { return GetAICore(); }

void DestroyAICore() {
    if (g_Core == nullptr) return;
    // Entities must not tell a core that is gone.
    if (EGL::GetEntityServices().AI == g_Core) {
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.AI = nullptr;
        EGL::SetEntityServices(services);
    }
    FS::FreeFactDefinitions();
    // The destructor takes the core out as AI host, so no separate call is needed here.
    delete g_Core;
    g_Core = nullptr;
}

}  // namespace EAI
