// The "Logic" functions over settlers (what kind of settler an entity is,
// where it works, what it carries and does), the knights' abilities and
// resurrection, and each player's monthly statistics.  Most answers come
// from the entity's behaviors through query events; an entity without the
// behavior answers 0 or false.

#include <algorithm>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Players/GameStatistics.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// An ID does not tell which event class travels with it; the class is chosen at the call. Plunder,
// for instance, is asked with an int query and tribute with a bool query, so the ID and the class
// at its call have to be changed together.
constexpr uint32_t kEventGetEntityDamage = 0x1400D;
constexpr uint32_t kEventCanTorchBuilding = 0x14013;
constexpr uint32_t kEventIsKnight = 0x17002;
constexpr uint32_t kEventKnightPlunderPossible = 0x15020;
constexpr uint32_t kEventKnightTributePossible = 0x1900C;
constexpr uint32_t kEventKnightResurrectionTime = 0x1500B;
constexpr uint32_t kEventKnightResurrectionProgress = 0x15016;
constexpr uint32_t kEventKnightSortKey = 0x15015;
constexpr uint32_t kEventAbilitySupported = 0x15002;
constexpr uint32_t kEventAbilityChargeSeconds = 0x15008;
constexpr uint32_t kEventAbilityRechargeTime = 0x15009;
constexpr uint32_t kEventSetAbilityChargeSeconds = 0x1500A;
constexpr uint32_t kEventMerchantBuilding = 0x1300C;
constexpr uint32_t kEventCanCreateSpouse = 0x2004C;
constexpr uint32_t kEventCreateSpouse = 0x1300E;
constexpr uint32_t kEventSetAnimSet = 0x12006;
constexpr uint32_t kEventAnimSetChanged = 0x12002;
constexpr uint32_t kEventSpeedFactor = 0x20015;
constexpr uint32_t kEventMoveSettler = 0x30007;
// Serves both as the size of the result array and as the limit given to the search, so the two
// cannot drift apart. Ten results also fit in the 20 free stack slots that Lua guarantees a C
// function.
constexpr uint32_t kMaxNearbySettlers = 10;
// Soldiers, attackable settlers and settlers.
constexpr uint32_t kSettlerAccessMask = 14;

// The answer of the entity to a query event (the query's start value
// when nobody answers).
template <class TQuery, class... TArgs>
auto SettlerQuery(CEntity& entity, uint32_t id, TArgs... args) {
    // The answer travels back inside the event: a behavior writes Result while HandleEvent runs,
    // and it is read straight afterwards. Further arguments follow the ID into the constructor, as
    // the ability number does in the hero queries.
    TQuery query(id, args...);
    entity.HandleEvent(query);
    return query.Result;
}

// An entity category of the logic by name (0 when unknown).
uint32_t SettlerCategory(const char* name) {
    const Tw::CIDManager* categories = GetEntityCategoryIDs();
    // A lacking category manager also gives 0, so callers have just one value to test before they
    // build a predicate.
    return categories != nullptr ? categories->GetIDByName(name) : 0u;
}

bool SettlerHasCategory(CEntity& entity, const char* name) {
    // The 0 of an unknown name is turned away before a predicate is built from it, so such a name
    // matches no entity.
    const uint32_t category = SettlerCategory(name);
    return category != 0 && CEntityCategoryPredicate(category).Test(&entity);
}

// --- kinds of settlers --------------------------------------------------------------------------

int IsSettlerScript(lua_State* L) {
    // The pattern of the bindings: the call object is built first, with the name scripts use, and
    // reads arguments by their index from 1. The int returned to Lua is the number of results
    // pushed, and a push answers 1 for its own value.
    CScriptCall call(L, "IsSettler");
    CEntity* entity = call.EntityByID(1);
    // A cast of null gives null, so a missing entity answers 0 without a test of its own. Lua
    // treats the number 0 as true, so a script has to compare this answer with 1; IsKnight, in
    // contrast, answers a real boolean.
    return call.PushNumber(dynamic_cast<CSettler*>(entity) != nullptr ? 1 : 0);
}

int IsLeaderScript(lua_State* L) {
    CScriptCall call(L, "IsLeader");
    CEntity* entity = call.EntityByID(1);
    // Decided by the C++ class of the entity, whereas IsWorker goes by a category of its type.
    return call.PushNumber(dynamic_cast<CMilitaryLeader*>(entity) != nullptr ? 1 : 0);
}

int IsWorkerScript(lua_State* L) {
    CScriptCall call(L, "IsWorker");
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr && SettlerHasCategory(*entity, "Worker") ? 1 : 0);
}

int IsKnightScript(lua_State* L) {
    CScriptCall call(L, "IsKnight");
    CEntity* entity = call.EntityByID(1);
    return call.PushBool(entity != nullptr && SettlerQuery<CEventGetValueBool>(*entity, kEventIsKnight));
}

int IsEntertainerScript(lua_State* L) {
    CScriptCall call(L, "IsEntertainer");
    CEntity* entity = call.EntityByID(1);
    // Having the behavior is what counts here; neither the entity's class nor a category is looked
    // at.
    return call.PushBool(entity != nullptr && FindBehaviorInterface<IEntertainerBehavior>(*entity) != nullptr);
}

// IsSpouse(id): linked to a worker, and the opposite; false, false for no
// spouse.
int IsSpouseScript(lua_State* L) {
    CScriptCall call(L, "IsSpouse");
    CEntity* entity = call.EntityByID(1);
    // Both paths give two results, hence the + 1 for the value pushed first. A script can tell
    // three cases apart: true, false for a linked spouse, false, true for one without a worker,
    // and false, false for anything else.
    if (entity == nullptr || !SettlerHasCategory(*entity, "Spouse")) {
        call.PushBool(false);
        return call.PushBool(false) + 1;
    }
    const bool linked = entity->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKER) != 0;
    call.PushBool(linked);
    return call.PushBool(!linked) + 1;
}

// GetNumberOfSettlers([type]): settlers in slot order, of the type when it
// is given and not 0.
int GetNumberOfSettlersScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfSettlers");
    // A missing, non-numeric, zero or negative argument becomes 0, which counts settlers of every
    // type. The test for > 0 comes before the cast, since -1 would otherwise turn into 4294967295
    // and be compared as a type.
    const auto type = static_cast<uint32_t>(call.IsNumber(1) && call.Int(1) > 0 ? call.Int(1) : 0);
    uint32_t count = 0;
    CEntityIterator entities;
    while (entities.Next()) {
        CEntity* entity = entities.GetCurrentEntity();
        // The class identifier has to be exactly the settler's. IsSettler uses a cast that also
        // accepts derived classes, so an object with another identifier can be a settler there and
        // still not be counted here. The owner plays no part: settlers of all players are counted.
        if (entity != nullptr && entity->GetClassIdentifier() == CSettler::kClassId &&
            (type == 0 || entity->EntityType == type)) {
            ++count;
        }
    }
    return call.PushNumber(count);
}

// GetNumberOfSpouses(player): the player's spouses with a husband.
int GetNumberOfSpousesScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfSpouses");
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    const uint32_t spouse = SettlerCategory("Spouse");
    int32_t player = 0;
    // The tests run from left to right, and ExistingPlayer stores the number in player only as
    // part of this chain, so player may be used after this line but not before it.
    if (players == nullptr || !call.ExistingPlayer(1, player) || spouse == 0) return call.PushNumber(0);
    const CEntityCategoryPredicate isSpouse(spouse);
    const CHasHusband hasHusband;
    uint32_t count = 0;
    // The type passed is 0, and the category predicate makes the choice. The predicate is handed
    // over by address, so it has to be declared before the iterator and stay alive through the
    // loop.
    CPlayerEntityTypeIterator entities(*players, player, 0u, &isSpouse);
    while (entities.Next()) {
        // The iterator yields IDs, so each one is looked up and may turn out to be gone. An entity
        // already marked as removed is left out even if it still has a husband.
        CEntity* entity = GetEntityManager()->LookupEntityByID(entities.GetCurrent());
        if (entity != nullptr && !entity->IsRemoved() && hasHusband.Test(entity)) ++count;
    }
    return call.PushNumber(count);
}

// --- what a settler does ------------------------------------------------------------------------

// GetCurrentTaskList(id): the name of the task list on top ("" without).
int GetCurrentTaskListScript(lua_State* L) {
    CScriptCall call(L, "GetCurrentTaskList");
    CEntity* entity = call.EntityByID(1);
    // The cast serves only as a test. Returning 0 pushes no result, which a script reads as nil,
    // while a settler that has no task list at the moment gets an empty string.
    if (dynamic_cast<CSettler*>(entity) == nullptr) return 0;
    const STaskListItem* top = entity->GetCurrentTaskListItem();
    return call.PushString(
        top != nullptr ? GetIDName(Tw::GetIDManagerByKey(CTaskListMgr::kTaskListNamesKey), top->TaskListID) : "");
}

// GetSettlersWorkBuilding(id): the workplace, else the construction site
// worked or approached; 0 when none.
int GetSettlersWorkBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetSettlersWorkBuilding");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return call.PushNumber(0);
    // The first match wins: a settler with both a workplace and a construction site answers the
    // workplace. A civil behavior without a workplace falls through to the attachments, as does an
    // entity without that behavior.
    if (const CCivilUnitBehavior* civil = FindBehaviorInterface<CCivilUnitBehavior>(*entity)) {
        if (const CBuilding* workplace = civil->GetWorkplace()) return call.PushNumber(workplace->GetID());
    }
    // The site being worked at is asked for before the one still approached. If neither attachment
    // exists, site stays 0 and is the answer.
    uint32_t site = entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    if (site == 0) site = entity->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    return call.PushNumber(site);
}

int GetMerchantBuildingIdScript(lua_State* L) {
    CScriptCall call(L, "GetMerchantBuildingId");
    CEntity* entity = call.Entity(1);
    return call.PushNumber(entity != nullptr ? SettlerQuery<CEventGetValueInt>(*entity, kEventMerchantBuilding) : 0);
}

int GetEntityDamageScript(lua_State* L) {
    CScriptCall call(L, "GetEntityDamage");
    CEntity* entity = call.EntityByID(1);
    // No entity gives no result at all, while an entity whose behaviors do not answer gives the
    // query's start value.
    return entity != nullptr ? call.PushNumber(SettlerQuery<CEventGetValueInt>(*entity, kEventGetEntityDamage)) : 0;
}

// The civil behavior of the entity argument and the hand the view flag at
// the index picks (default true: the first hand).
const CCivilUnitBehavior* GoodStack(CScriptCall& call, int flagIndex, uint32_t& hand) {
    CEntity* entity = call.Entity(1);
    const CCivilUnitBehavior* civil = entity != nullptr ? FindBehaviorInterface<CCivilUnitBehavior>(*entity) : nullptr;
    // Only the second kind of failure is reported here: an entity that exists but has no civil
    // behavior. The function still runs on to its end and returns null, so callers have to test
    // the result before they use the hand.
    if (entity != nullptr && civil == nullptr) call.Fail("entity %u carries no goods", entity->GetID());
    // A missing flag and a true one both give hand 0; only a flag that is given and false gives
    // hand 1.
    hand = call.IsAbsent(flagIndex) || call.Truth(flagIndex) ? 0u : 1u;
    return civil;
}

int GetSizeOfSettlerGoodStackScript(lua_State* L) {
    CScriptCall call(L, "GetSizeOfSettlerGoodStack");
    uint32_t hand = 0;
    const CCivilUnitBehavior* civil = GoodStack(call, 2, hand);
    return civil != nullptr ? call.PushNumber(civil->GetCarriedStackCount(hand)) : 0;
}

int GetGoodTypeAndAmountOfSettlerGoodStackByIndexScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTypeAndAmountOfSettlerGoodStackByIndex");
    uint32_t hand = 0;
    // The flag stands at 3 because the index of the entry takes place 2; the size function has no
    // index and reads its flag at 2.
    const CCivilUnitBehavior* civil = GoodStack(call, 3, hand);
    if (civil == nullptr) return 0;
    const int32_t index = call.Int(2);
    // The index counts from 0, unlike Lua's own tables: of 3 entries, 0 to 2 are accepted and 3 is
    // refused. The sign is tested before the cast to unsigned. The count is taken for the same
    // hand the item is read from, so the check covers that very read.
    if (!call.IsNumber(2) || index < 0 || static_cast<uint32_t>(index) >= civil->GetCarriedStackCount(hand)) {
        call.Fail("%d is no entry of the stack", index);
        return 0;
    }
    const CGoodAmount item = civil->GetCarriedStackItem(static_cast<uint32_t>(index), hand);
    return call.PushNumbers({static_cast<double>(item.GoodType), static_cast<double>(item.Amount)});
}

// Geologist_GetTargetStateAndCost(geologist, target): whether the geologist
// (0: one still to be bought) can go to refill the target now, and the gold
// the refill costs (0 unless the cost is a single good).  The worker
// behavior's target check decides; a bad argument, a logic without the
// add-on or no check gives false and 0.
int Geologist_GetTargetStateAndCostScript(lua_State* L) {
    CScriptCall call(L, "Geologist_GetTargetStateAndCost");
    SGeologistTarget target;
    bool valid = true;
    // Only the number 0 skips the lookup; Geologist and Player then keep the 0 they start with,
    // and valid stays true. Anything else, a non-number included, has to name a settler.
    if (!call.IsNumber(1) || call.Lua().ToNumber(1) != 0.0) {
        CEntity* geologist = call.EntityByID(1);
        if (geologist != nullptr && dynamic_cast<CSettler*>(geologist) == nullptr) {
            call.Fail("entity %u is no settler", geologist->GetID());
            // Clearing the pointer sends a non-settler down the same path as a missing entity, so
            // valid is decided in one place.
            geologist = nullptr;
        }
        valid = geologist != nullptr;
        if (valid) {
            target.Geologist = geologist->GetID();
            target.Player = geologist->PlayerID;
        }
    }
    // Fetched even when the geologist was refused, so the second argument is looked at on each
    // call; valid then joins both outcomes.
    CEntity* object = call.Entity(2);
    valid = valid && object != nullptr;
    IGeologistTargets* targets = GetGeologistTargets();
    // Each way out pushes two results, so a script can always take a boolean and a number. The
    // object is dereferenced only after this test, which valid guarantees to be non-null.
    if (!valid || GetLogicConstantsEx1() == nullptr || targets == nullptr) {
        call.PushBool(false);
        return 1 + call.PushNumber(0);
    }
    target.Object = object->GetID();
    const bool canGo = targets->CheckTarget(target);
    call.PushBool(canGo);
    // The cost is pushed whatever canGo says, because the check fills it in even for a target that
    // cannot be reached. A cost list with one entry of 50 gives 50; an empty list or one with two
    // goods gives 0.
    return 1 + call.PushNumber(target.Costs.GetCount() == 1 ? target.Costs.GetAt(0).Amount : 0);
}

int TorchBuildingScript(lua_State* L) {
    CScriptCall call(L, "TorchBuilding");
    CEntity* entity = call.Entity(1);
    return call.PushBool(entity != nullptr && SettlerQuery<CEventGetValueBool>(*entity, kEventCanTorchBuilding));
}

int SetOnScreenInformationScript(lua_State* L) {
    CScriptCall call(L, "SetOnScreenInformation");
    if (CEntity* entity = call.EntityByID(1)) entity->SetOnScreenInformation(call.Int(2));
    return 0;
}

// SetModelAndAnimSet(id, model, animation set)
int SetModelAndAnimSetScript(lua_State* L) {
    CScriptCall call(L, "SetModelAndAnimSet");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // Both IDs are tested before anything is sent, so a bad animation set does not leave the
    // entity with a new model, nor a bad model with a new set. The sign test also keeps the later
    // cast of the model to unsigned from wrapping.
    if (!call.IsNumber(2) || !call.IsNumber(3) || call.Int(2) < 0 || call.Int(3) < 0) {
        call.Fail("the model and the animation set are no IDs");
        return 0;
    }
    // The order matters: the new set is delivered first, then the notice that it changed, so
    // whoever reacts to the notice comes after the set has arrived. The model is swapped last.
    CEventValueInt animSet(kEventSetAnimSet, call.Int(3));
    entity->HandleEvent(animSet);
    Tw::CEvent changed(kEventAnimSetChanged);
    entity->HandleEvent(changed);
    entity->SetModel(static_cast<uint32_t>(call.Int(2)));
    return 0;
}

int SetSpeedFactorScript(lua_State* L) {
    CScriptCall call(L, "SetSpeedFactor");
    CEntity* entity = call.EntityByID(1);
    float factor = 0.0f;
    // The entity is tested first and the number second; a factor that is no finite number ends the
    // call, so neither NaN nor infinity reaches the movement.
    if (entity == nullptr || !call.FiniteNumber(2, factor)) return 0;
    CEventValueFloat speed(kEventSpeedFactor, factor);
    entity->HandleEvent(speed);
    return 0;
}

// ChangeSettlerPlayerID(id, player): the same ID for a player that does not
// exist or owns it already, 0 for no entity.
int ChangeSettlerPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "ChangeSettlerPlayerID");
    CEntity* entity = call.EntityByID(1);
    CGameLogic* logic = CGameLogic::Get();
    if (entity == nullptr || logic == nullptr) return call.PushNumber(0);
    int32_t player = 0;
    // Nothing is reassigned in these cases, so the ID the script holds stays good. Otherwise the
    // script should go on with the ID that the reassignment returns and not with the one it passed
    // in.
    if (!call.ExistingPlayer(2, player) || entity->PlayerID == player) return call.PushNumber(entity->GetID());
    return call.PushNumber(logic->ReassignEntityToPlayer(entity->GetID(), player));
}

// MoveSettler(id, x, y): the settler walks to the nearest square within
// 1000 units of the point that lies in its own sector; nothing for a
// settler on blocked ground or without such a square.
int MoveSettlerScript(lua_State* L) {
    CScriptCall call(L, "MoveSettler");
    CEntity* entity = call.EntityByID(1);
    const CLandscape* landscape = GetScriptLandscape();
    C2DVector target;
    if (entity == nullptr || landscape == nullptr || !call.FinitePosition(2, 3, target)) return 0;
    const int32_t size = entity->GetBlockSize();
    // The settler's own sector is the yardstick for the search below, so its present ground is
    // tested first, with the settler's block size as in the later steps.
    if (landscape->IsPositionBlockedForSize(entity->GetPosition(), size)) {
        call.Fail("entity %u stands on blocked ground", entity->GetID());
        return 0;
    }
    // Brings the owner into the range 0 to 8 before the cast to unsigned: -1 becomes 0 and 9
    // becomes 8. Without the clamp, -1 would be passed on as 4294967295.
    const auto player = static_cast<uint32_t>(std::clamp(entity->PlayerID, 0, 8));
    const auto type = static_cast<uint32_t>(entity->GetPlayerSectorType());
    // Accepts a square only if it is free for the settler's size and has the sector ID found under
    // the settler. Sectors depend on player, sector type and size, so the same values have to go
    // into the sector lookup and the predicate; otherwise IDs of different kinds would be
    // compared.
    CUnblockedInPlayerSectorWithSizePredicate sameSector(
        player, type, landscape->GetSectorID(player, type, entity->GetPosition(), size), size, landscape);
    C2DVector square;
    // The search starts from the requested point, not from the settler, and its 1000 units are 10
    // squares of 100. For a point on blocked ground the settler therefore heads for the nearest
    // fitting square around it, and if there is none it gets no order.
    if (!landscape->FindNearestPositionWithPredicate(target, 1000.0f, sameSector, square)) return 0;
    // The order carries the square that was found, not the point the script asked for.
    CQueuedEventMove move(kEventMoveSettler, 0, square, 0.0f, false, true);
    entity->HandleEvent(move);
    return 0;
}

// CheckSettlerPlacement(): every settler that may not stand on blocked
// ground and does is put on the nearest free square in the world.
int CheckSettlerPlacementScript(lua_State* L) {
    CScriptCall call(L, "CheckSettlerPlacement");
    const CLandscape* landscape = GetScriptLandscape();
    if (landscape == nullptr) return 0;
    // Settlers are gathered first and moved after the walk, so no position changes while the
    // iterator is still going through the entities.
    std::vector<CSettler*> misplaced;
    CEntityIterator entities;
    while (entities.Next()) {
        auto* settler = dynamic_cast<CSettler*>(entities.GetCurrentEntity());
        // An entity that is no settler, or whose type has other properties, ends up with null
        // props and is skipped by the test below.
        const auto* props = settler != nullptr ? dynamic_cast<const CSettlerProps*>(settler->GetTypeProps()) : nullptr;
        if (props != nullptr && !props->CanBePlacedOnBlockedGround &&
            landscape->IsPositionBlocked(settler->GetPosition())) {
            misplaced.push_back(settler);
        }
    }
    for (CSettler* settler : misplaced) {
        C2DVector free;
        landscape->FindNearestUnblockedPosition(free, settler->GetPosition(), 10000.0f, WorldToGridFloor, 100.0f,
                                                WorldToGridFloor);
        // The search answers through free alone here, so the point is tested before use. If it
        // lies outside the world or is blocked itself, the settler stays where it is.
        if (landscape->IsPositionInWorld(free) && !landscape->IsPositionBlocked(free)) settler->SetPosition(free);
    }
    return 0;
}

// DEBUG_SetSettlerPosition(id, x, y): the settler stops and stands at a
// point in the world.
int DEBUG_SetSettlerPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetSettlerPosition");
    CEntity* entity = call.EntityByID(1);
    C2DVector position;
    if (entity == nullptr || !call.WorldPosition(2, 3, position)) return 0;
    // The state is reset before the settler is moved, so it does not carry on from the new place
    // with what it was doing at the old one.
    entity->SetCurrentEntityState(0);
    entity->SetPosition(position);
    return 0;
}

int DEBUG_CreateSpouseForWorkerScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_CreateSpouseForWorker");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    SettlerQuery<CEventGetValueBool>(*entity, kEventCanCreateSpouse);
    Tw::CEvent create(kEventCreateSpouse);
    entity->HandleEvent(create);
    return 0;
}

// DEBUG_GetNearbySettlers(x, y, radius): up to ten, nearest first.
int DEBUG_GetNearbySettlersScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_GetNearbySettlers");
    C2DVector centre;
    float radius = 0.0f;
    const CEntityManager* entities = GetEntityManager();
    if (entities == nullptr || !call.WorldPosition(1, 2, centre) || !call.FiniteNumber(3, radius)) return 0;
    // Must be tested before the radius is squared: -5 would become 25 and pass for a good radius.
    if (radius <= 0.0f) {
        call.Fail("the radius %g is not positive", static_cast<double>(radius));
        return 0;
    }
    uint32_t found[kMaxNearbySettlers] = {};
    const CEntityAccessCategoryPredicate settlers(kSettlerAccessMask);
    // The search takes the squared radius, so a radius of 300 goes in as 90000. It writes at most
    // as many IDs as found has room for and returns how many it wrote.
    const uint32_t count =
        entities->GetEntitiesInArea(found, centre, radius * radius, 0, kMaxNearbySettlers, &settlers, false);
    // The IDs go back as separate results, not in a table; when nobody is near, the script gets no
    // value at all.
    for (uint32_t i = 0; i < count; ++i) call.PushNumber(found[i]);
    return static_cast<int>(count);
}

// --- knights ------------------------------------------------------------------------------------

// GetKnights(player, table): the player's knights, sorted by their answer
// to the sort-key query (equal keys keep their order), into table[1..n].
int GetKnightsScript(lua_State* L) {
    CScriptCall call(L, "GetKnights");
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    const uint32_t hero = SettlerCategory("Hero");
    int32_t player = 0;
    if (players == nullptr || !call.Player(1, player) || hero == 0) return 0;
    // Checked before any knight is gathered, because lua_rawseti below writes into the value at 2
    // without testing that it is a table.
    if (!lua_istable(L, 2)) {
        call.Fail("argument 2 is no table");
        return 0;
    }
    const CEntityCategoryPredicate isHero(hero);
    std::vector<std::pair<int32_t, uint32_t>> knights;
    CPlayerEntityTypeIterator entities(*players, player, 0u, &isHero);
    while (entities.Next()) {
        CEntity* entity = GetEntityManager()->LookupEntityByID(entities.GetCurrent());
        // Each knight is asked for its key once, here, and the key is kept beside the ID, so the
        // sort compares plain numbers and sends no events.
        if (entity != nullptr) knights.emplace_back(SettlerQuery<CEventGetValueInt>(*entity, kEventKnightSortKey), entity->GetID());
    }
    // Only the keys are compared, and a stable sort leaves ties in the iterator's order: keys 3,
    // 1, 3 for the IDs 10, 11, 12 give 11, 10, 12.
    std::stable_sort(knights.begin(), knights.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Lua lists begin at 1, hence i + 1. lua_rawseti pops the number just pushed, so the stack
    // does not grow with the number of knights. Entries the table already had beyond n are left
    // alone, so a script should pass an empty table.
    for (size_t i = 0; i < knights.size(); ++i) {
        lua_pushnumber(L, knights[i].second);
        lua_rawseti(L, 2, static_cast<int>(i + 1));
    }
    return 0;
}

int KnightIsAbilitySupportedScript(lua_State* L) {
    CScriptCall call(L, "KnightIsAbilitySupported");
    CEntity* entity = call.Entity(1);
    // The query answers an integer, and only exactly 1 counts as supported; a missing entity gives
    // false.
    return call.PushBool(entity != nullptr &&
                         SettlerQuery<CEventHeroAbilityGetInteger>(*entity, kEventAbilitySupported, call.Int(2)) == 1);
}

// The shared body of the two ability getters, which differ only in the name and the event. The
// ability is argument 2 and travels inside the query. Without an entity there is no result, not a
// 0.
int AbilityValue(lua_State* L, const char* function, uint32_t event) {
    CScriptCall call(L, function);
    CEntity* entity = call.EntityByID(1);
    return entity != nullptr ? call.PushNumber(SettlerQuery<CEventHeroAbilityGetInteger>(*entity, event, call.Int(2))) : 0;
}

int KnightGetAbiltityChargeSecondsScript(lua_State* L) {
    return AbilityValue(L, "KnightGetAbiltityChargeSeconds", kEventAbilityChargeSeconds);
}

int KnightGetAbilityRechargeTimeScript(lua_State* L) {
    return AbilityValue(L, "KnightGetAbilityRechargeTime", kEventAbilityRechargeTime);
}

// KnightSetAbilityChargeSeconds(id, ability, seconds): the value the
// ability leaves in the event.
int KnightSetAbilityChargeSecondsScript(lua_State* L) {
    CScriptCall call(L, "KnightSetAbilityChargeSeconds");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // The event takes the seconds before the ability, the reverse of the script's order, so
    // arguments 3 and 2 are swapped here on purpose.
    CEventHeroAbilityInteger event(kEventSetAbilityChargeSeconds, call.Int(3), call.Int(2));
    entity->HandleEvent(event);
    return call.PushNumber(event.Value);
}

// Plundering and converting ask the entity the same query, so both functions give the same answer
// for a knight; only the name given to the call object differs. Any answer other than 0 becomes 1.
int KnightPlunder(lua_State* L, const char* function) {
    CScriptCall call(L, function);
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(
        entity != nullptr && SettlerQuery<CEventGetValueInt>(*entity, kEventKnightPlunderPossible) != 0 ? 1 : 0);
}

int KnightPlunderIsPossibleScript(lua_State* L) { return KnightPlunder(L, "KnightPlunderIsPossible"); }
int KnightConvertIsPossibleScript(lua_State* L) { return KnightPlunder(L, "KnightConvertIsPossible"); }

int KnightTributeIsPossibleScript(lua_State* L) {
    CScriptCall call(L, "KnightTributeIsPossible");
    CEntity* entity = call.EntityByID(1);
    return call.PushBool(entity != nullptr && SettlerQuery<CEventGetValueBool>(*entity, kEventKnightTributePossible));
}

int KnightGetCurrentResurrectionTimeScript(lua_State* L) {
    CScriptCall call(L, "KnightGetCurrentResurrectionTime");
    CEntity* entity = call.Entity(1);
    return call.PushNumber(entity != nullptr ? SettlerQuery<CEventGetValueInt>(*entity, kEventKnightResurrectionTime) : 0);
}

int KnightGetResurrectionProgressScript(lua_State* L) {
    CScriptCall call(L, "KnightGetResurrectionProgress");
    CEntity* entity = call.Entity(1);
    return call.PushNumber(
        entity != nullptr ? SettlerQuery<CEventGetValueFloat>(*entity, kEventKnightResurrectionProgress) : 0.0f);
}

int KnightGetTotalResurrectionTimeScript(lua_State* L) {
    CScriptCall call(L, "KnightGetTotalResurrectionTime");
    // Reads no argument: the total is a single value from the logic's properties, while the
    // current time and the progress are asked of the knight itself.
    return call.PushNumber(GetPlayerServices().GetLogicProperties().GetHeroResurrectionTime());
}

// --- statistics ---------------------------------------------------------------------------------

// The monthly log of the existing player at 1 (null, reported, for others).
const CMonthlyLog* SettlerMonthlyLog(CScriptCall& call) {
    // The result points into the player's own statistics and is not owned, so it is meant to be
    // used within the same call and not kept.
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    return status != nullptr ? &status->GetStatistics().MonthlyLog : nullptr;
}

int GetFirstMonthInLogScript(lua_State* L) {
    CScriptCall call(L, "GetFirstMonthInLog");
    const CMonthlyLog* log = SettlerMonthlyLog(call);
    return call.PushNumber(log != nullptr ? log->GetFirstMonth() : 0);
}

int GetSizeOfMonthlyLogScript(lua_State* L) {
    CScriptCall call(L, "GetSizeOfMonthlyLog");
    const CMonthlyLog* log = SettlerMonthlyLog(call);
    return call.PushNumber(log != nullptr ? log->GetEntryCount() : 0);
}

// The member pointer picks the getter, so a new total needs only a one-line wrapper and its
// binding. An unknown player gives 0, the same as a total of 0.
int LogTotal(lua_State* L, const char* function, int32_t (CMonthlyLog::*total)() const) {
    CScriptCall call(L, function);
    const CMonthlyLog* log = SettlerMonthlyLog(call);
    return call.PushNumber(log != nullptr ? (log->*total)() : 0);
}

int GetWorkerStatsTotalScript(lua_State* L) {
    // The worker statistics that scripts see are the log's died-in-battle numbers; the monthly
    // variant reads the same series.
    return LogTotal(L, "GetWorkerStatsTotal", &CMonthlyLog::GetDiedInBattleTotal);
}
int GetTaxTotalScript(lua_State* L) { return LogTotal(L, "GetTaxTotal", &CMonthlyLog::GetTaxesTotal); }
int GetCollectTotalScript(lua_State* L) { return LogTotal(L, "GetCollectTotal", &CMonthlyLog::GetCollectTotal); }
int GetTradeIncomeTotalScript(lua_State* L) {
    return LogTotal(L, "GetTradeIncomeTotal", &CMonthlyLog::GetTradeIncomeTotal);
}

// The entry of the month at 2 (from 1); 0 beyond the log or below 1.
int LogByMonth(lua_State* L, const char* function, int32_t (CMonthlyLog::*value)(uint32_t) const) {
    CScriptCall call(L, function);
    const CMonthlyLog* log = SettlerMonthlyLog(call);
    const int32_t month = call.Int(2);
    // An unknown player has been reported already, so the month is not judged as well.
    if (log == nullptr) return call.PushNumber(0);
    if (!call.IsNumber(2) || month < 1) {
        call.Fail("%d is no month of the log", month);
        return call.PushNumber(0);
    }
    // Scripts count months from 1 and the log from 0, so month 1 reads entry 0. With 12 entries,
    // month 12 reads entry 11 and month 13 gives 0 without a report; a month below 1 was refused
    // above, so the subtraction cannot wrap.
    return call.PushNumber(static_cast<uint32_t>(month) <= log->GetEntryCount()
                               ? (log->*value)(static_cast<uint32_t>(month - 1))
                               : 0);
}

int GetWorkerStatsByMonthScript(lua_State* L) {
    return LogByMonth(L, "GetWorkerStatsByMonth", &CMonthlyLog::GetDiedInBattle);
}
int GetTaxesByMonthScript(lua_State* L) { return LogByMonth(L, "GetTaxesByMonth", &CMonthlyLog::GetTaxes); }
int GetCollectByMonthScript(lua_State* L) { return LogByMonth(L, "GetCollectByMonth", &CMonthlyLog::GetCollect); }
int GetTradeIncomeByMonthScript(lua_State* L) {
    return LogByMonth(L, "GetTradeIncomeByMonth", &CMonthlyLog::GetTradeIncome);
}

// GetCathedralID(player): the player's first cathedral, 0 when none.
int GetCathedralIDScript(lua_State* L) {
    CScriptCall call(L, "GetCathedralID");
    CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    const uint32_t cathedrals = SettlerCategory("Cathedrals");
    int32_t player = 0;
    if (players == nullptr || !call.ExistingPlayer(1, player) || cathedrals == 0) return call.PushNumber(0);
    const CEntityCategoryPredicate isCathedral(cathedrals);
    CPlayerEntityTypeIterator entities(*players, player, 0u, &isCathedral);
    // One step of the iterator is enough: the first match in its order is the answer, and further
    // cathedrals are not looked at.
    return call.PushNumber(entities.Next() ? entities.GetCurrent() : 0);
}

// The macro makes the script's name from the bare word and the C++ function from the same word
// with Script added. A function therefore has to be called exactly that, and renaming it changes
// what scripts must call.
#define SETTLER_BOTH(name) ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", #name, name##Script)
// Enters the function in the registry of the global state instead. The functions here that move
// settlers, reassign them or change their model and speed are bound this way.
#define SETTLER_GLOBAL(name) ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", #name, name##Script)

// The functions have internal linkage, so a line in this list is their only way to the scripts; a
// new function needs one too.
SETTLER_BOTH(IsSettler);
SETTLER_BOTH(IsLeader);
SETTLER_BOTH(IsWorker);
SETTLER_BOTH(IsKnight);
SETTLER_BOTH(IsEntertainer);
SETTLER_BOTH(IsSpouse);
SETTLER_BOTH(GetNumberOfSettlers);
SETTLER_BOTH(GetNumberOfSpouses);
SETTLER_BOTH(GetCurrentTaskList);
SETTLER_BOTH(GetSettlersWorkBuilding);
SETTLER_BOTH(GetMerchantBuildingId);
SETTLER_BOTH(GetEntityDamage);
SETTLER_BOTH(GetSizeOfSettlerGoodStack);
SETTLER_BOTH(GetGoodTypeAndAmountOfSettlerGoodStackByIndex);
SETTLER_BOTH(Geologist_GetTargetStateAndCost);
SETTLER_GLOBAL(TorchBuilding);
SETTLER_BOTH(SetOnScreenInformation);
SETTLER_GLOBAL(SetModelAndAnimSet);
SETTLER_GLOBAL(SetSpeedFactor);
SETTLER_GLOBAL(MoveSettler);
SETTLER_GLOBAL(ChangeSettlerPlayerID);
SETTLER_GLOBAL(CheckSettlerPlacement);
SETTLER_GLOBAL(DEBUG_SetSettlerPosition);
SETTLER_GLOBAL(DEBUG_CreateSpouseForWorker);
SETTLER_BOTH(DEBUG_GetNearbySettlers);
SETTLER_BOTH(GetKnights);
SETTLER_BOTH(KnightIsAbilitySupported);
SETTLER_BOTH(KnightGetAbiltityChargeSeconds);
SETTLER_BOTH(KnightGetAbilityRechargeTime);
SETTLER_BOTH(KnightSetAbilityChargeSeconds);
SETTLER_BOTH(KnightPlunderIsPossible);
SETTLER_BOTH(KnightConvertIsPossible);
SETTLER_BOTH(KnightTributeIsPossible);
SETTLER_BOTH(KnightGetCurrentResurrectionTime);
SETTLER_BOTH(KnightGetResurrectionProgress);
SETTLER_BOTH(KnightGetTotalResurrectionTime);
SETTLER_BOTH(GetFirstMonthInLog);
SETTLER_BOTH(GetSizeOfMonthlyLog);
SETTLER_BOTH(GetWorkerStatsTotal);
SETTLER_BOTH(GetTaxTotal);
SETTLER_BOTH(GetCollectTotal);
SETTLER_BOTH(GetTradeIncomeTotal);
SETTLER_BOTH(GetWorkerStatsByMonth);
SETTLER_BOTH(GetTaxesByMonth);
SETTLER_BOTH(GetCollectByMonth);
SETTLER_BOTH(GetTradeIncomeByMonth);
SETTLER_BOTH(GetCathedralID);

#undef SETTLER_BOTH
#undef SETTLER_GLOBAL

}  // namespace
}  // namespace EGL
