/*
 * Runs the computer players: one object per player that spreads its work over several turns, and a
 * handler that owns these objects by player number. Creating a player finds its home and registers
 * its units; activating it fills its facts, turns buildings placed on the map into build orders,
 * sets up area defenders and creates the tasks. The handler lets one half of the players act on
 * odd turns and the other on even ones, and drops those without a home. Facts are the state that
 * the parts share, looked up by code and skipped when absent. After a load, the groups and the map
 * from goods to facts are built again on demand.
 */
#include "AI/Players/AIPlayer.h"

#include <algorithm>
#include <cmath>

#include "AI/BuildOrders/BuildOrderMaking.h"
#include "AI/Core/Core.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/AmmunitionFillerBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CAIPlayer, EAI::CAIPlayer::kClassId);

namespace EAI {

using FS::MakeFactCode;

namespace {

// Returns 0 when there is no ID manager for the key. Callers take 0 for an unknown name and skip
// what depends on it.
uint32_t PlayerIDByName(uint32_t managerKey, const char* name) {
    Tw::CIDManager* ids = Tw::GetIDManagerByKey(managerKey);
    return ids != nullptr ? ids->GetIDByName(name) : 0;
}

// Category numbers of the logic's built-in categories.
constexpr uint32_t kPlacedCategoryWall = 10;
constexpr uint32_t kPlacedCategoryFence = 25;

// Optional function of the map script: it gets the player number and returns the phase for walls.
constexpr const char* kWallBuildingOrderCallback = "GameCallback_AIWallBuildingOrder";
// An area defender guards its area definition entity this far around it.
constexpr float kAreaDefenderRadiusInSquares = 1200.0f;
// Area defenders: protect the area (bits 2 and 8), bit 1 with spots.
constexpr uint32_t kAreaDefenderPlanFlags = 0x104;
constexpr uint32_t kAreaDefenderPlanHasSpots = 0x2;
constexpr int32_t kAreaDefenderTargets = 4095;

// Every live entity of the player, in slot order.
template <class F>
void ForEachEntityOfPlayer(int32_t player, F&& visit) {
    // The visitor runs while the slots are being walked. Callers that go on to delete or create
    // entities therefore gather IDs first and act after the walk.
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity != nullptr && entity->PlayerID == player && !entity->IsRemoved()) visit(*entity);
    }
}

// The build phase of a pre-placed building of the player; 0 when it stays
// on the map.  wallPhase is the map script's phase for walls (0: none).
uint32_t PlacedBuildingPhase(const EGL::CEntity& building, int32_t player, int32_t wallPhase, uint32_t homeTerritory) {
    const uint32_t territory = TerritoryAtPosition(building.GetPosition());
    const bool ownLand = TerritoryOwner(territory) == player;
    const EGL::CEntityProps* props = building.GetTypeProps();
    // Walls are decided before the land rules below, so a wall in the home territory does not use
    // its own building order.
    if (props != nullptr && props->HasCategory(kPlacedCategoryWall)) {
        // Gates come first, the segments between them one phase later;
        // other wall parts are not rebuilt.
        const bool gate = dynamic_cast<const EGL::CWallGate*>(&building) != nullptr;
        if (!gate && dynamic_cast<const EGL::CWallSegment*>(&building) == nullptr) return 0;
        // With a script phase of 4, gates get 4 and segments 5, on own land too. Without one,
        // walls on own land stay, and elsewhere gates get 1 and segments 2.
        const uint32_t offset = gate ? 0 : 1;
        if (wallPhase > 0) return static_cast<uint32_t>(wallPhase) + offset;
        return ownLand ? 0 : 1 + offset;
    }
    // The home territory counts even when the player does not own it. Here a building is converted
    // only if the map gave it a positive order, which then is its phase; order 3 gives phase 3,
    // order 0 leaves it standing.
    if (ownLand || territory == homeTerritory) {
        // A negative order from the map counts as none.
        const auto* placed = dynamic_cast<const EGL::CBuilding*>(&building);
        return placed != nullptr && placed->AIBuildingOrder > 0 ? static_cast<uint32_t>(placed->AIBuildingOrder) : 0;
    }
    // Anything else stands outside the player's land and goes into the first phase.
    return 1;
}

}  // namespace

void CAIPlayer::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static and built on the first call; it describes offsets within the class, so
    // all players share it.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAIPlayer;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, ControllerID), "ControllerID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, Flags), "Flags", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, ExecuteTurnCounter), "ExecuteTurnCounter", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AIHomePositionEntityID), "AIHomePositionEntityID", 0);
        Tw::InitMemberDescVersionedMemberObject<CCEO>(b.Next(), TW_MEMBER_OFFSET(P, CEO), "CEO", 0);
        Tw::InitMemberDescVersionedMemberObject<CDirector>(b.Next(), TW_MEMBER_OFFSET(P, Director), "Director", 0);
        Tw::InitMemberDescVersionedMemberObject<CGeneral>(b.Next(), TW_MEMBER_OFFSET(P, General), "General", 0);
        Tw::InitMemberDescMemberObject<FS::CFactCollection>(b.Next(), TW_MEMBER_OFFSET(P, Facts), "Facts", 0);
        Tw::InitMemberDescMemberObject<FS::CFactCollection>(b.Next(), TW_MEMBER_OFFSET(P, DecisionFactors),
                                                            "DecisionFactors", 0);
    });
    table.Serialize(serializer, this);
    // The map from goods to facts holds plain pointers into the fact collections and is not
    // stored. It is emptied after reading, and RegisterBuilding fills it again. General gets its
    // player number from the ControllerID just read.
    if (serializer->IsReading()) {
        m_GoodFacts.clear();
        m_GoodFactsBuilt = false;
        General.SetPlayerID(static_cast<int32_t>(ControllerID));
    }
}

// Prepares a player that is not active yet. ControllerID has to be set first, since finding the
// home and registering the units read it. Only the first group of facts is added here; Activate
// adds the others.
void CAIPlayer::Setup(int32_t player) {
    ControllerID = static_cast<uint32_t>(player);
    FindHomeEntity();
    FS::AddDefinedFacts(Facts, 1);
    Facts.SetPlayer(player);
    General.SetPlayerID(player);
    RegisterExistingUnits();
    Flags &= ~FlagSuspended;
}

void CAIPlayer::RegisterExistingUnits() {
    CMilitaryForces& forces = General.GetForces();
    ForEachEntityOfPlayer(static_cast<int32_t>(ControllerID), [&forces](const EGL::CEntity& entity) {
        // A kind of 0 means that the entity is not a military unit, so buildings and workers fall
        // out here.
        const uint32_t kind = ClassifyUnit(entity.GetID(), kAllMilitaryKinds);
        if (kind != 0) forces.RegisterUnit(static_cast<int32_t>(entity.GetID()), kind, false);
    });
}

// Picks the home: a marker placed on the map first, then the marketplace, the headquarters and the
// storehouse. With none of them the ID stays 0, GetHomePosition answers the origin, and the
// handler takes the player for dead.
void CAIPlayer::FindHomeEntity() {
    const auto player = static_cast<int32_t>(ControllerID);
    AIHomePositionEntityID = 0;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    // The player's first home marker in slot order.
    const uint32_t homeType = PlayerIDByName(EGL::kEntityTypesIDManagerKey, "S_AIHomePosition");
    // An unknown marker type gives homeType 0; the loop then does not start and the search goes on
    // with the buildings.
    for (int32_t slot = 0; homeType != 0 && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* home = entities->GetSlot(slot).Item;
        if (home != nullptr && home->EntityType == homeType && home->PlayerID == player && !home->IsRemoved()) {
            AIHomePositionEntityID = static_cast<int32_t>(home->GetID());
            return;
        }
    }
    for (uint32_t id : {entities->GetMarketplaceID(player), entities->GetHeadquartersID(player),
                        entities->GetStoreHouseID(player)}) {
        if (id != 0) {
            AIHomePositionEntityID = static_cast<int32_t>(id);
            return;
        }
    }
}

// The origin stands for "no home", both when none was found and when the home entity has since
// gone. IsAIPlayerAlive relies on this.
EGL::C2DVector CAIPlayer::GetHomePosition() const {
    const EGL::CEntity* home = EGL::CBehavior::GetEntityIfValid(static_cast<uint32_t>(AIHomePositionEntityID));
    if (home == nullptr || AIHomePositionEntityID <= 0) return EGL::C2DVector(0.0f, 0.0f);
    // For a building the entrance is used in place of its position.
    if (const auto* building = dynamic_cast<const EGL::CBuilding*>(home)) return building->GetEntrancePosition();
    return home->Position;
}

// Runs over both collections whether or not the player is active.
void CAIPlayer::UpdateFacts(int32_t turn) {
    Facts.CheckAges(turn);
    DecisionFactors.CheckAges(turn);
}

// One of the three parts acts per call: CEO at 0, Director at 1, General at 2, then the count
// starts again. A player that is not active keeps the same rhythm, but only its General acts. As
// the handler calls a player every second turn, each part gets one turn in six, for example the
// CEO on turns 1, 7 and 13.
void CAIPlayer::ExecuteTurn(int32_t turn) {
    if (IsSuspended()) return;
    const bool active = IsActive();
    switch (ExecuteTurnCounter) {
    case 0:
        if (active) CEO.ExecuteTurn(*this, turn);
        break;
    case 1:
        if (active) Director.ExecuteTurn(*this, turn);
        break;
    default:
        General.ExecuteTurn(*this, turn);
        // The increment below turns -1 into 0. An unexpected counter value also lands in this
        // branch and so finds its way back into the cycle.
        ExecuteTurnCounter = -1;
        break;
    }
    ++ExecuteTurnCounter;
}

// Suspends first, so ExecuteTurn does nothing from here on. The handler calls this before it
// deletes a player in RemoveAIPlayer and RemoveAll.
void CAIPlayer::Shutdown() {
    Flags |= FlagSuspended;
    CEO.Reset();
    General.Reset();
    Director.Reset();
}

// Asks all three task lists, so the caller need not know which part holds the task.
void CAIPlayer::RemoveTask(const char* name) {
    CEO.GetTasks().RemoveTask(name);
    General.GetTasks().RemoveTask(name);
    Director.GetTasks().RemoveTask(name);
}

// Takes away the tasks behind an ability and lowers the military decision factor. Nothing here
// creates the tasks again.
void CAIPlayer::DisableAbility(EAbility ability) {
    constexpr int32_t kMilitaryFactorReduced = 6;
    if (ability == EAbility::AllMilitaryActions) {
        DisableAbility(EAbility::Attack);
        DisableAbility(EAbility::Defend);
        RemoveTask("CTaskBuyTroups");
        // Has to come after the two inner calls, since each of them sets the factor to 6; forced
        // last, it ends at 0.
        if (auto* military = GetFactAs<CFactDecisionFactor>(MakeFactCode("DFMI"))) military->ForceValue(0);
        return;
    }
    RemoveTask(ability == EAbility::Attack ? "CTaskAttackFSM" : "CTaskDefend");
    if (auto* military = GetFactAs<CFactDecisionFactor>(MakeFactCode("DFMI"))) military->SetValue(kMilitaryFactorReduced);
}

// Facts are searched before the decision factors, so a code present in both finds the one in
// Facts.
FS::CFact* CAIPlayer::GetFact(uint32_t code) const {
    if (FS::CFact* fact = Facts.GetFact(code)) return fact;
    return DecisionFactors.GetFact(code);
}

// Enters a building into the facts that keep lists of buildings. IDs of gone entities and of
// anything but buildings are ignored, which lets RegisterAllBuildings pass every entity of the
// player.
void CAIPlayer::RegisterBuilding(uint32_t entityId) {
    const EGL::CEntity* entity = EGL::CBehavior::GetEntityIfValid(entityId);
    if (entity == nullptr || dynamic_cast<const EGL::CBuilding*>(entity) == nullptr) return;
    if (!m_GoodFactsBuilt) {
        // Links each good to its fact on the first building after a reset. A good or fact that is
        // missing now is left out and not tried again until m_GoodFactsBuilt is cleared, so new
        // facts have to be in place before buildings are registered.
        static const struct {
            const char* Good;
            uint32_t Code;
        } kGoodFacts[] = {{"G_Sword", MakeFactCode("GOSW")},
                          {"G_Bow", MakeFactCode("GOBW")},
                          {"G_SiegeEnginePart", MakeFactCode("GOSP")},
                          {"G_Stone", MakeFactCode("GOST")},
                          {"G_Iron", MakeFactCode("GOIR")}};
        for (const auto& entry : kGoodFacts) {
            auto* fact = GetFactAs<CFactGood>(entry.Code);
            const uint32_t good = PlayerIDByName(EGL::kGoodsIDManagerKey, entry.Good);
            if (fact == nullptr || good == 0) continue;
            fact->SetGoodType(good);
            m_GoodFacts[good] = fact;
        }
        m_GoodFactsBuilt = true;
    }
    // The goods the building can hold in its out-stock.
    if (const EGL::IBuildingOutStock* stock = EGL::GetBuildingOutStock(*entity)) {
        // A building that can hold several of these goods is added to the fact of each; one with
        // no capacity for a good is not.
        for (auto& [good, fact] : m_GoodFacts) {
            if (stock->GetCapacity(good) > 0) fact->AddBuilding(entityId);
        }
    }
    // Independent of the out-stock: a building may fill ammunition, hold goods, or do both.
    if (const_cast<EGL::CEntity*>(entity)->GetBehavior<EGL::CAmmunitionFillerBehavior>() != nullptr) {
        if (auto* fillers = GetFactAs<CFactBehavior>(MakeFactCode("BHTA"))) fillers->AddEntity(entityId);
    }
}

void CAIPlayer::RegisterAllBuildings() {
    ForEachEntityOfPlayer(static_cast<int32_t>(ControllerID),
                          [this](const EGL::CEntity& entity) { RegisterBuilding(entity.GetID()); });
}

// Returns false for a player already active, so the steps run once. Their order matters: InitFacts
// adds the facts, the conversion then looks up the list that takes its build orders, and the tasks
// are created last, when facts, orders and defenders are in place.
bool CAIPlayer::Activate() {
    if (IsActive()) return false;
    Flags |= FlagActive;
    InitFacts();
    ConvertPlacedBuildingsToBuildOrders();
    CreateAreaDefenders();
    const auto player = static_cast<int32_t>(ControllerID);
    CEO.CreateTasks(player);
    General.CreateTasks(player);
    Director.CreateTasks(player);
    return true;
}

// Adds the second group of facts and the decision factors, then writes the starting values. A code
// without a fact of the expected class is passed over.
void CAIPlayer::InitFacts() {
    const auto player = static_cast<int32_t>(ControllerID);
    FS::AddDefinedFacts(Facts, 2);
    FS::AddDefinedFacts(DecisionFactors, 3);
    Facts.SetPlayer(player);
    if (FS::CFact* claimable = GetFact(MakeFactCode("CTER"))) claimable->Evaluate();

    static const struct {
        uint32_t Code;
        int32_t Value;
    } kIntDefaults[] = {
        {MakeFactCode("FMSM"), 99}, {MakeFactCode("FMBM"), 99}, {MakeFactCode("FMCA"), 4}, {MakeFactCode("FMRA"), 1},
        {MakeFactCode("FMST"), 1},  {MakeFactCode("FMBA"), 99}, {MakeFactCode("FMTR"), 99}, {MakeFactCode("FMAC"), 99},
        {MakeFactCode("FISM"), 0},  {MakeFactCode("FIBM"), 0},  {MakeFactCode("FICA"), 1},  {MakeFactCode("FIRA"), 1},
        {MakeFactCode("FIST"), 1},  {MakeFactCode("FIBA"), 0},  {MakeFactCode("FITR"), 0},  {MakeFactCode("FIAC"), 0},
        {MakeFactCode("FMDB"), 0},  {MakeFactCode("FMDS"), 0},  {MakeFactCode("FCOP"), 1},  {MakeFactCode("FMOP"), 0},
        {MakeFactCode("FDAS"), 0},  {MakeFactCode("FDAB"), 0}};
    static const struct {
        uint32_t Code;
        float Value;
    } kFloatDefaults[] = {{MakeFactCode("FEAR"), 1.2f}, {MakeFactCode("FTIA"), 0.0f}};
    // The build-phase limit and the rebuilding switch are added to what the
    // created player holds.
    if (auto* phases = GetFactAs<CFactSimpleNumericInt>(MakeFactCode("BPMX"))) phases->AddValue(0x7FFFFFFF);
    if (auto* rebuild = GetFactAs<CFactSimpleNumericInt>(MakeFactCode("BARB"))) rebuild->AddValue(1);
    if (auto* military = GetFactAs<CFactDecisionFactor>(MakeFactCode("DFMI"))) military->SetValue(6);
    for (const auto& entry : kIntDefaults) {
        if (auto* fact = GetFactAs<CFactSimpleNumericInt>(entry.Code)) fact->SetValue(entry.Value);
    }
    for (const auto& entry : kFloatDefaults) {
        if (auto* fact = GetFactAs<CFactSimpleNumericFloat>(entry.Code)) fact->SetValue(entry.Value);
    }
    // The map may have been filled by a building registered before activation, when the facts of
    // the later groups did not exist yet. Emptying it makes RegisterAllBuildings link the goods
    // anew.
    m_GoodFacts.clear();
    m_GoodFactsBuilt = false;
    RegisterAllBuildings();
}

// Takes buildings that the map placed for the player off the map and queues them as build orders,
// so that the AI erects them in phases. It works in three steps: gather the buildings with a
// phase, sort them by it, then create an order for each and delete the building.
void CAIPlayer::ConvertPlacedBuildingsToBuildOrders() {
    const auto player = static_cast<int32_t>(ControllerID);
    CCore* core = GetAICore();
    EScr::CLuaState* script = core != nullptr ? core->GetLuaState() : nullptr;
    int32_t wallPhase = 0;
    // Without a script or this function wallPhase stays 0, and the land rules of
    // PlacedBuildingPhase decide about walls.
    if (script != nullptr && script->IsGlobalFunction(kWallBuildingOrderCallback)) {
        wallPhase = script->CallGlobalFuncIntPassingInt(kWallBuildingOrderCallback, player);
    }
    // Looked up before the deletions below, as the home may itself be a building of the player.
    const uint32_t homeTerritory = TerritoryAtPosition(GetHomePosition());

    struct SPlaced {
        uint32_t Phase;
        uint32_t ID;
    };
    std::vector<SPlaced> placed;
    ForEachEntityOfPlayer(player, [&](const EGL::CEntity& entity) {
        if (dynamic_cast<const EGL::CBuilding*>(&entity) == nullptr) return;
        const EGL::CEntityProps* props = entity.GetTypeProps();
        // Fences stay on the map whatever their land.
        if (props != nullptr && props->HasCategory(kPlacedCategoryFence)) return;
        const uint32_t phase = PlacedBuildingPhase(entity, player, wallPhase, homeTerritory);
        if (phase != 0) placed.push_back(SPlaced{phase, entity.GetID()});
    });
    // Stable, so buildings of equal phase keep their slot order: phases 2, 1, 2 become 1, 2, 2
    // with the two of phase 2 in their former sequence.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const SPlaced& a, const SPlaced& b) { return a.Phase < b.Phase; });

    auto* orders = GetFactAs<CFactListOfOwnDestroyedBuildings>(MakeFactCode("BLDP"));
    for (const SPlaced& entry : placed) {
        // Checked again because deleting an earlier building may have taken this one with it.
        EGL::CEntity* building = EGL::CBehavior::GetEntityIfValid(entry.ID);
        if (building == nullptr) continue;
        // The order is made from the building itself and therefore has to be complete before
        // Delete.
        std::unique_ptr<CBuildOrder> order = MakeBuildOrderFor(*building, entry.Phase, player, script);
        if (orders != nullptr && order != nullptr) orders->AddOrder(std::move(order));
        building->Delete(false);
    }
}

// Gives each area marker of the player a bow and a sword battalion at its position and, if an army
// is free, an attack plan that has them protect the area.
void CAIPlayer::CreateAreaDefenders() {
    const auto player = static_cast<int32_t>(ControllerID);
    CCore* core = GetAICore();
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const uint32_t areaType = PlayerIDByName(EGL::kEntityTypesIDManagerKey, "S_AIAreaDefinition");
    if (core == nullptr || logic == nullptr || areaType == 0) return;
    const uint32_t defenderTypes[] = {PlayerIDByName(EGL::kEntityTypesIDManagerKey, "U_MilitaryBow"),
                                      PlayerIDByName(EGL::kEntityTypesIDManagerKey, "U_MilitarySword")};
    // Markers are gathered first, since creating battalions adds entities and would disturb a walk
    // over the slots.
    std::vector<uint32_t> areas;
    ForEachEntityOfPlayer(player, [&](const EGL::CEntity& entity) {
        if (entity.EntityType == areaType) areas.push_back(entity.GetID());
    });

    CMilitaryForces& forces = General.GetForces();
    for (uint32_t area : areas) {
        const EGL::CEntity* marker = EGL::CBehavior::GetEntityIfValid(area);
        if (marker == nullptr) continue;
        const uint32_t definition = core->CreateAreaDefinition();
        core->AddEntityToAreaDefinition(definition, static_cast<int32_t>(area), kAreaDefenderRadiusInSquares);
        // Negative when no army is free; the battalions are created all the same and the check
        // comes later.
        const int32_t army = forces.GetFreeArmyIndex();
        const EGL::C2DVector at = marker->GetPosition();
        std::vector<uint32_t> leaders;
        for (uint32_t type : defenderTypes) {
            if (type == 0) continue;
            // The creation can fail and give 0; the army is then formed from the battalions that
            // did come about.
            const uint32_t leader = logic->CreateBattalion(type, at, 0.0f, player, -1, false);
            if (leader != 0) leaders.push_back(leader);
        }
        // Must run before SetArmy, which refuses a unit that has no record in the unit manager.
        forces.RegisterSpawnedUnits();
        SAttackPlan plan;
        // Moves the definition into the plan before the army check, so this is done for markers
        // without an army as well.
        plan.AD = core->TakeAreaDefinition(definition);
        // No free army: the battalions stay free units and no plan names an
        // army that does not exist.
        if (army < 0) continue;
        for (uint32_t leader : leaders) forces.GetUnitManager().SetArmy(static_cast<int32_t>(leader), army);
        plan.ArmyID = army;
        plan.AttackTimer = -1;
        plan.PreferedTargets = kAreaDefenderTargets;
        // With spots in the area the flags are 0x106, without them 0x104.
        plan.Flags = kAreaDefenderPlanFlags | (plan.AD.IsEmpty() ? 0u : kAreaDefenderPlanHasSpots);
        forces.PushAttackPlan(plan, true);
    }
}

// --- the handler ------------------------------------------------------------------------------

CAIPlayerHandler::CAIPlayerHandler() : m_Players(kSlotCount, nullptr) {}

CAIPlayerHandler::~CAIPlayerHandler() { RemoveAll(); }

void CAIPlayerHandler::ExecuteTurn(int32_t turn) {
    // The groups are empty after a load, as Serialize clears them and does not store them.
    if (m_OddGroup.empty() && m_EvenGroup.empty()) Regroup();
    // A copy, because creating or activating a player during the loop calls Regroup, which clears
    // and refills the lists.
    const std::vector<int32_t> group = (turn & 1) != 0 ? m_OddGroup : m_EvenGroup;
    for (int32_t player : group) {
        CAIPlayer* ai = GetAIPlayer(player, false);
        // RemoveAIPlayer leaves the number in its group until the next Regroup, so a number
        // without a player is normal here.
        if (ai == nullptr) continue;
        // Checked right before the player acts: one that has lost its home is removed and gets no
        // further turn.
        if (IsAIPlayerAlive(player)) {
            ai->ExecuteTurn(turn);
        } else {
            RemoveAIPlayer(player);
        }
    }
}

// Valid numbers start at 1; slot 0 stays empty. The handler owns the new player, and one already
// in the slot is deleted. The pointer is stored before Setup, so the player can be found by its
// number while it is set up.
void CAIPlayerHandler::CreateAIPlayer(int32_t player) {
    if (player < 1 || player >= kSlotCount) return;
    auto* ai = new CAIPlayer();
    delete m_Players[size_t(player)];
    m_Players[size_t(player)] = ai;
    ai->Setup(player);
    Regroup();
}

// Shutdown runs while the player can still be found by number; the slot is emptied before the
// deletion, so no lookup returns a deleted player.
void CAIPlayerHandler::RemoveAIPlayer(int32_t player) {
    CAIPlayer* ai = GetAIPlayer(player, false);
    if (ai == nullptr) return;
    ai->Shutdown();
    m_Players[size_t(player)] = nullptr;
    delete ai;
}

// Returns null for numbers out of range and empty slots, and with activeOnly also for players not
// yet activated. The handler keeps ownership.
CAIPlayer* CAIPlayerHandler::GetAIPlayer(int32_t player, bool activeOnly) const {
    if (player < 1 || player >= kSlotCount) return nullptr;
    CAIPlayer* ai = m_Players[size_t(player)];
    if (ai == nullptr || (activeOnly && !ai->IsActive())) return nullptr;
    return ai;
}

bool CAIPlayerHandler::ActivateAIPlayer(int32_t player) {
    CAIPlayer* ai = GetAIPlayer(player, false);
    if (ai == nullptr || !ai->Activate()) return false;
    // Active players are dealt out before the others, so activating one can shift the groups.
    Regroup();
    return true;
}

// A player lives as long as it has a home. GetHomePosition answers the origin for a missing one,
// so one coordinate that differs from 0 by more than the tolerance is enough.
bool CAIPlayerHandler::IsAIPlayerAlive(int32_t player) const {
    const CAIPlayer* ai = GetAIPlayer(player, false);
    if (ai == nullptr) return false;
    const EGL::C2DVector home = ai->GetHomePosition();
    return std::fabs(home.X) > 1e-10 || std::fabs(home.Y) > 1e-10;
}

// Covers all players in one call, independent of the odd and even groups.
void CAIPlayerHandler::UpdateFacts(int32_t turn) {
    for (CAIPlayer* ai : m_Players) {
        if (ai != nullptr) ai->UpdateFacts(turn);
    }
}

void CAIPlayerHandler::RemoveAll() {
    for (int32_t player = 0; player < kSlotCount; ++player) {
        if (CAIPlayer* ai = m_Players[size_t(player)]) {
            ai->Shutdown();
            delete ai;
            m_Players[size_t(player)] = nullptr;
        }
    }
    m_OddGroup.clear();
    m_EvenGroup.clear();
}

// Exchanges the players together with their groups. Ownership moves with the pointers, and no
// player is shut down or copied.
void CAIPlayerHandler::Swap(CAIPlayerHandler& other) {
    m_Players.swap(other.m_Players);
    m_OddGroup.swap(other.m_OddGroup);
    m_EvenGroup.swap(other.m_EvenGroup);
}

// Enters the buildings of the active players into their facts again; the first building registered
// also rebuilds a map of goods that a load has emptied.
void CAIPlayerHandler::RebuildBuildingBookkeeping() {
    for (CAIPlayer* ai : m_Players) {
        if (ai != nullptr && ai->IsActive()) ai->RegisterAllBuildings();
    }
}

// Deals the players out in turn, first the active ones and then the rest, each by ascending
// number. With 2, 5 and 6 active and 1 and 3 not, the odd group gets 2, 6, 3 and the even group 5,
// 1. The active players per group thus differ by at most one, which evens out the load between
// turns.
void CAIPlayerHandler::Regroup() {
    m_OddGroup.clear();
    m_EvenGroup.clear();
    bool odd = true;
    for (bool active : {true, false}) {
        for (int32_t player = 1; player < kSlotCount; ++player) {
            const CAIPlayer* ai = m_Players[size_t(player)];
            if (ai == nullptr || ai->IsActive() != active) continue;
            (odd ? m_OddGroup : m_EvenGroup).push_back(player);
            // Not reset between the two passes, so the inactive players carry on where the active
            // ones stopped.
            odd = !odd;
        }
    }
}

// The position in the collection is the player number. Empty slots are therefore written too;
// leaving them out would shift the players behind them to other numbers.
void CAIPlayerHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        // The present players are shut down and deleted first, since the slots are overwritten
        // below. This also empties the groups, which the next ExecuteTurn builds again.
        RemoveAll();
        const uint32_t count = serializer->BeginOfCollection("AIPlayers", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            Tw::IObject* object = serializer->ReadNewObject("AIPlayer", 0);
            auto* ai = dynamic_cast<CAIPlayer*>(object);
            // Slot 0, slots past the handler's capacity and objects of another
            // class, are read and dropped.
            if (ai == nullptr || i == 0 || i >= static_cast<uint32_t>(kSlotCount)) {
                // Deletes the object as it was read, not the cast pointer, which is null for an
                // object of another class.
                delete object;
                continue;
            }
            m_Players[i] = ai;
        }
    } else {
        serializer->BeginOfCollection("AIPlayers", static_cast<uint32_t>(m_Players.size()), 0);
        for (CAIPlayer* ai : m_Players) serializer->WriteObject(ai, "AIPlayer", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
