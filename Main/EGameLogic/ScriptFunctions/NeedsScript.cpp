// The "Logic" functions over the needs of the buildings' inhabitants
// (numbers 1 to 8: nutrition, hygiene, entertainment, wealth, security,
// clothes, medicine, prosperity), the workers' starving, illness and
// boredom, the players' striking workers and the settlers' luxury goods.

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

// Gives scripts the needs of a building's inhabitants, the state of single workers, the strikes of
// a player and the luxury goods. Most building functions go through BuildingNeed, which yields the
// inhabitant aspect when both the building and the need number are good, so callers test one
// pointer. PushNeedValue, SetNeedValue and PushNeedTest share the argument handling and receive
// the aspect's method as a member pointer. Worker functions ask a behavior interface, strike
// functions the player's status, and the luxury good state and end turn travel in events.
constexpr uint32_t kEventLuxuryGoodState = 0x20041;
constexpr uint32_t kEventGetLuxuryGoodEndTurn = 0x20046;
// Taken from the aspect's own constant, so both functions that make inhabitants ill follow its
// numbering.
constexpr int32_t kNeedMedicine = CBuildingInhabitantAspect::NeedMedicine;

// A need 1 to 8 at the index; false (reported) otherwise.
bool NeedNumber(CScriptCall& call, int index, int32_t& need) {
    // Written before the test so that the report can name the bad number: 9 gives "9 is no need"
    // and false, 8 passes. After false the output holds the refused value and must not be used.
    need = call.Int(index);
    if (!call.IsNumber(index) || need < 1 || need > 8) return call.Fail("%d is no need", need);
    return true;
}

// The inhabitants of the building entity, null (reported) when it has none.
CBuildingInhabitantAspect* Inhabitants(CScriptCall& call, CEntity* entity) {
    // A null entity is passed over without a report from here, since there is no ID to name.
    if (entity == nullptr) return nullptr;
    auto* building = dynamic_cast<CBuilding*>(entity);
    // An entity that is no building and a building without inhabitants both end as a null aspect
    // and share the one report below.
    CBuildingInhabitantAspect* aspect = building != nullptr ? building->GetInhabitantAspect() : nullptr;
    if (aspect == nullptr) call.Fail("entity %u has no inhabitants", entity->GetID());
    return aspect;
}

// The building ID at 1 and the need at 2.
CBuildingInhabitantAspect* BuildingNeed(CScriptCall& call, int32_t& need) {
    CBuildingInhabitantAspect* aspect = Inhabitants(call, call.EntityByID(1));
    // The need is read after the building has been accepted. When the building fails, the caller's
    // need keeps its start value.
    return aspect != nullptr && NeedNumber(call, 2, need) ? aspect : nullptr;
}

int IsNeedActiveScript(lua_State* L) {
    CScriptCall call(L, "IsNeedActive");
    int32_t need = 0;
    const CBuildingInhabitantAspect* aspect = BuildingNeed(call, need);
    // A bad building or need gives false, the same answer as for a need that is switched off.
    return call.PushBool(aspect != nullptr && aspect->IsNeedActive(need));
}

int SetNeedActiveScript(lua_State* L) {
    CScriptCall call(L, "SetNeedActive");
    int32_t need = 0;
    // The flag is read with NonZero, so a script's 0 switches the need off although Lua itself
    // treats 0 as true.
    if (CBuildingInhabitantAspect* aspect = BuildingNeed(call, need)) aspect->SetNeedActive(need, call.NonZero(3));
    return 0;
}

// SetNeedActiveForAllBuildings(player, need, active)
int SetNeedActiveForAllBuildingsScript(lua_State* L) {
    CScriptCall call(L, "SetNeedActiveForAllBuildings");
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    CEntityManager* entities = GetEntityManager();
    int32_t player = 0;
    int32_t need = 0;
    // Everything is checked before the loop starts, so a bad argument changes no building at all.
    if (players == nullptr || entities == nullptr || !call.ExistingPlayer(1, player) || !NeedNumber(call, 2, need)) {
        return 0;
    }
    const bool active = call.NonZero(3);
    CPlayerEntityTypeIterator buildings(*players, player, 0u, nullptr);
    while (buildings.Next()) {
        // The iterator hands out entity IDs, not buildings. Those that no longer resolve, are no
        // building or have no inhabitants are skipped without a report, since a player normally
        // owns many such entities.
        auto* building = dynamic_cast<CBuilding*>(entities->LookupEntityByID(buildings.GetCurrent()));
        CBuildingInhabitantAspect* aspect = building != nullptr ? building->GetInhabitantAspect() : nullptr;
        if (aspect != nullptr) aspect->SetNeedActive(need, active);
    }
    return 0;
}

// The building's value of the need: 0 when either is bad.
int PushNeedValue(lua_State* L, const char* function, float (CBuildingInhabitantAspect::*get)(int32_t) const) {
    CScriptCall call(L, function);
    int32_t need = 0;
    const CBuildingInhabitantAspect* aspect = BuildingNeed(call, need);
    // The getter is called through its member pointer. The 0 for bad arguments looks to the script
    // like a need that has really dropped to 0.
    return call.PushNumber(aspect != nullptr ? (aspect->*get)(need) : 0.0f);
}

// Wrappers like this one give just the script name and the aspect's method. Another value of the
// same shape takes one more wrapper and a binding line.
int GetNeedStateScript(lua_State* L) {
    return PushNeedValue(L, "GetNeedState", &CBuildingInhabitantAspect::GetNeedState);
}

int GetNeedAttentionThresholdScript(lua_State* L) {
    return PushNeedValue(L, "GetNeedAttentionThreshold", &CBuildingInhabitantAspect::GetNeedAttentionThreshold);
}

int GetNeedCriticalThresholdScript(lua_State* L) {
    return PushNeedValue(L, "GetNeedCriticalThreshold", &CBuildingInhabitantAspect::GetNeedCriticalThreshold);
}

// Sets the building's value of the need to a finite number (the aspect
// clamps it).
int SetNeedValue(lua_State* L, const char* function, void (CBuildingInhabitantAspect::*set)(int32_t, float)) {
    CScriptCall call(L, function);
    int32_t need = 0;
    float value = 0.0f;
    CBuildingInhabitantAspect* aspect = BuildingNeed(call, need);
    // The value is read last, at argument 3, and a number that is not finite leaves the need
    // alone. SetNeedState(id, 7, 0) ends as the aspect's SetNeedState(7, 0.0f).
    if (aspect != nullptr && call.FiniteNumber(3, value)) (aspect->*set)(need, value);
    return 0;
}

int SetNeedStateScript(lua_State* L) {
    return SetNeedValue(L, "SetNeedState", &CBuildingInhabitantAspect::SetNeedState);
}

int SetNeedAttentionThresholdScript(lua_State* L) {
    return SetNeedValue(L, "SetNeedAttentionThreshold", &CBuildingInhabitantAspect::SetNeedAttentionThreshold);
}

int SetNeedCriticalThresholdScript(lua_State* L) {
    return SetNeedValue(L, "SetNeedCriticalThreshold", &CBuildingInhabitantAspect::SetNeedCriticalThreshold);
}

// The yes/no counterpart of PushNeedValue, answering false when the building or the need is bad.
int PushNeedTest(lua_State* L, const char* function, bool (CBuildingInhabitantAspect::*test)(int32_t) const) {
    CScriptCall call(L, function);
    int32_t need = 0;
    const CBuildingInhabitantAspect* aspect = BuildingNeed(call, need);
    return call.PushBool(aspect != nullptr && (aspect->*test)(need));
}

int IsNeedCriticalScript(lua_State* L) {
    return PushNeedTest(L, "IsNeedCritical", &CBuildingInhabitantAspect::IsNeedCritical);
}

int IsNeedAttentionScript(lua_State* L) {
    return PushNeedTest(L, "IsNeedAttention", &CBuildingInhabitantAspect::IsNeedAttention);
}

int GetFoundNoGoodForNeedScript(lua_State* L) {
    // Despite its Get name this answers a yes/no question, so it goes through PushNeedTest and the
    // script receives a boolean.
    return PushNeedTest(L, "GetFoundNoGoodForNeed", &CBuildingInhabitantAspect::GetFoundNoGoodForNeed);
}

// MakeBuildingIll(building): the inhabitants' medicine drops to 0.
int MakeBuildingIllScript(lua_State* L) {
    CScriptCall call(L, "MakeBuildingIll");
    // Illness is not set directly: the medicine need is put to 0 and what follows from that is
    // left to the aspect. The aspect is fetched without BuildingNeed because the need is fixed.
    if (CBuildingInhabitantAspect* aspect = Inhabitants(call, call.Entity(1))) aspect->SetNeedState(kNeedMedicine, 0.0f);
    return 0;
}

// MakeSettlerIll(settler): the same for the building the settler works in.
int MakeSettlerIllScript(lua_State* L) {
    CScriptCall call(L, "MakeSettlerIll");
    CEntity* settler = call.EntityByID(1);
    CEntityManager* entities = GetEntityManager();
    if (settler == nullptr || entities == nullptr) return 0;
    // The workplace is found through the settler's attachment of this type, and an ID of 0 means
    // that there is none.
    const uint32_t workplace = settler->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE);
    CEntity* building = workplace != 0 ? entities->LookupEntityByID(workplace) : nullptr;
    // Covers both a settler without a workplace and a workplace ID that no longer finds an entity;
    // both are reported the same way.
    if (building == nullptr) {
        call.Fail("settler %u has no workplace", settler->GetID());
        return 0;
    }
    // The need belongs to the building's aspect, so the change is not confined to the settler
    // named in the call.
    if (CBuildingInhabitantAspect* aspect = Inhabitants(call, building)) aspect->SetNeedState(kNeedMedicine, 0.0f);
    return 0;
}

// --- workers and players ----------------------------------------------------------------------

template <class T>
const T* WorkerNeeds(CScriptCall& call) {
    // The interface is a template parameter because IsIll asks a different one than IsStarving and
    // IsBored. An entity without the interface gives null with no report here.
    CEntity* entity = call.EntityByID(1);
    return entity != nullptr ? FindBehaviorInterface<T>(*entity) : nullptr;
}

int IsStarvingScript(lua_State* L) {
    CScriptCall call(L, "IsStarving");
    const IWorkerNeedsQueries* needs = WorkerNeeds<IWorkerNeedsQueries>(call);
    // False stands for a worker that is not starving and equally for an entity that is no such
    // worker.
    return call.PushBool(needs != nullptr && needs->IsStarving());
}

int IsIllScript(lua_State* L) {
    CScriptCall call(L, "IsIll");
    const IWorkerNeedsConditions* needs = WorkerNeeds<IWorkerNeedsConditions>(call);
    return call.PushBool(needs != nullptr && needs->IsWorkerIll());
}

int IsBoredScript(lua_State* L) {
    CScriptCall call(L, "IsBored");
    const IWorkerNeedsQueries* needs = WorkerNeeds<IWorkerNeedsQueries>(call);
    return call.PushBool(needs != nullptr && needs->IsBored());
}

// The status of the existing player at 1 and the need at 2.
const CPlayerStatus* StrikeStatus(CScriptCall& call, int32_t& need) {
    // The player is checked before the need, and a null result covers both failures, so the
    // callers below can answer 0 with a single test.
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    return status != nullptr && NeedNumber(call, 2, need) ? status : nullptr;
}

int GetNumberOfStrikingWorkersPerNeedScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfStrikingWorkersPerNeed");
    int32_t need = 0;
    const CPlayerStatus* status = StrikeStatus(call, need);
    // The number is the size of the player's list for that need. The cast to unsigned cannot wrap,
    // as NeedNumber has let through just 1 to 8.
    return call.PushNumber(status != nullptr ? status->GetStrikingWorkers(static_cast<uint32_t>(need)).size() : 0);
}

int GetNumberOfStrikingWorkersPerNeedAtMarketplaceScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfStrikingWorkersPerNeedAtMarketplace");
    int32_t need = 0;
    const CPlayerStatus* status = StrikeStatus(call, need);
    // Here the status delivers the count itself, limited to the marketplace, instead of a list to
    // be measured.
    return call.PushNumber(status != nullptr ? status->GetNumberOfStrikingWorkersAtMarketplace(static_cast<uint32_t>(need))
                                             : 0);
}

// --- luxury goods -------------------------------------------------------------------------------

// GetLuxuryGoodIndex(good): the 0-based index of the good's first entry.
int GetLuxuryGoodIndexScript(lua_State* L) {
    CScriptCall call(L, "GetLuxuryGoodIndex");
    const std::vector<CLogicProperties::SLuxuryGood>& goods = GetPlayerServices().GetLogicProperties().GetLuxuryGoods();
    const int32_t good = call.Int(1);
    // The argument tests stand in the loop condition, so a bad argument skips the loop and gives
    // no result. A good above 0 is needed before the cast to unsigned in the comparison.
    for (size_t i = 0; call.IsNumber(1) && good > 0 && i < goods.size(); ++i) {
        // With entries of types 4, 9, 4 the good 4 gives 0 and the good 9 gives 1, while 5 gives
        // nothing. Since 0 is a valid index, failure has to be no result instead of 0.
        if (goods[i].m_GoodType == static_cast<uint32_t>(good)) return call.PushNumber(static_cast<double>(i));
    }
    return 0;
}

// SetLuxuryGoodState(entity, index, state)
int SetLuxuryGoodStateScript(lua_State* L) {
    CScriptCall call(L, "SetLuxuryGoodState");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // Index and state are packed into the event as read, without a range test here, so the
    // behavior that handles it must judge them.
    CEventLuxuryGoodState event(kEventLuxuryGoodState, call.Int(2), call.Int(3));
    entity->HandleEvent(event);
    return 0;
}

// GetLuxuryGoodEndTurn(entity, index): 0 when nobody answers.
int GetLuxuryGoodEndTurnScript(lua_State* L) {
    CScriptCall call(L, "GetLuxuryGoodEndTurn");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return call.PushNumber(0);
    // Carries the index to the entity's behaviors and brings the answer back in EndTurn, which is
    // read after HandleEvent.
    CEventGetLuxuryGoodEndTurn event(kEventGetLuxuryGoodEndTurn, call.Int(2));
    entity->HandleEvent(event);
    return call.PushNumber(event.EndTurn);
}

// One token makes both the script name and the function name: NEEDS_BOTH(IsIll) binds "IsIll" to
// IsIllScript. A function bound this way therefore has to be called after its script name with
// Script added.
#define NEEDS_BOTH(name) ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", #name, name##Script)
// Builds the names the same way but registers through GetGlobalStateScriptTableRegistry; choosing
// between the two macros decides which registry receives the function.
#define NEEDS_GLOBAL(name) ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", #name, name##Script)

NEEDS_BOTH(IsNeedActive);
NEEDS_GLOBAL(SetNeedActive);
NEEDS_GLOBAL(SetNeedActiveForAllBuildings);
NEEDS_BOTH(GetNeedState);
NEEDS_GLOBAL(SetNeedState);
NEEDS_BOTH(GetNeedAttentionThreshold);
NEEDS_BOTH(GetNeedCriticalThreshold);
NEEDS_GLOBAL(SetNeedAttentionThreshold);
NEEDS_GLOBAL(SetNeedCriticalThreshold);
NEEDS_BOTH(IsNeedCritical);
NEEDS_BOTH(IsNeedAttention);
NEEDS_BOTH(GetFoundNoGoodForNeed);
NEEDS_GLOBAL(MakeBuildingIll);
NEEDS_GLOBAL(MakeSettlerIll);
NEEDS_BOTH(IsStarving);
NEEDS_BOTH(IsIll);
NEEDS_BOTH(IsBored);
NEEDS_BOTH(GetNumberOfStrikingWorkersPerNeed);
NEEDS_BOTH(GetNumberOfStrikingWorkersPerNeedAtMarketplace);
NEEDS_BOTH(GetLuxuryGoodIndex);
NEEDS_BOTH(SetLuxuryGoodState);
NEEDS_BOTH(GetLuxuryGoodEndTurn);

#undef NEEDS_BOTH
#undef NEEDS_GLOBAL

}  // namespace
}  // namespace EGL
