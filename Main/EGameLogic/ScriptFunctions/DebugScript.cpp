// The "Logic" functions map makers test a map with: the debug switches,
// entity debugging (positions, hits, fire, blocking, the movement's and the
// stock's debug flags), the first add-on's wells and mines, and the
// avalanche.

#include <algorithm>
#include <vector>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Movement/DefaultMovement.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// Lets Lua scripts test and steer a running map. Every function wraps the Lua state in a
// CScriptCall, takes its arguments from it and returns the number of results it pushed, so 0 means
// the script gets nothing back. Entities are changed directly (position, deletion, behavior flags,
// stock) or through an event given to HandleEvent. The nearby test and the avalanche share one
// search that first gathers IDs and then looks each one up again. The well and mine functions
// depend on the add-on constants and do nothing while these are null. The bindings at the end tie
// the functions to their script names.
constexpr uint32_t kEventSetOnFire = 0x2002D;
// Goes out in a CEventPosition, which carries the point to walk to; DEBUG_GoToTheRight sends it
// once the target has passed the world check.
constexpr uint32_t kEventGoTo = 0x20003;
// Goes out in a CEvent1Entity, whose one entity is the attacker's ID, or 0 when the script names
// none.
constexpr uint32_t kEventHit = 0x14005;
// Key of the ID manager that DEBUG_GetTasklist uses to turn a task list ID into its name.
constexpr uint32_t kDebugTaskListsKey = 0x044356DDu;
// Soldiers, settlers, animals, buildings and resource doodads (1 to 8).
constexpr uint32_t kNearbyTestAccessMask = 510;
// Distance from the entity within which DEBUG_TestNearbyEntityIterator deletes; a larger value
// widens the damage to the map, not just the search.
constexpr float kNearbyTestRadius = 2500.0f;
// Soldiers, attackable settlers and settlers.
constexpr uint32_t kAvalancheAccessMask = 14;
constexpr int32_t kDebugRemovableBlocking = 2;

// Unsigned, so sums wrap round instead of overflowing. A negative count therefore lowers it: -1 is
// added as 4294967295, which turns 10 into 9.
uint32_t g_VTuneLogicTurns = 0;

int ToggleDebugModeScript(lua_State* L) {
    CScriptCall call(L, "ToggleDebugMode");
    // Writes back the opposite of the current state, so a second call undoes the first. Scripts
    // can't ask for a fixed state here and aren't told the new one.
    SetLogicDebugMode(!IsLogicDebugMode());
    return 0;
}

// VTuneLogicTurns(n): a profiling count only.
int VTuneLogicTurnsScript(lua_State* L) {
    CScriptCall call(L, "VTuneLogicTurns");
    g_VTuneLogicTurns += static_cast<uint32_t>(call.Int(1));
    return 0;
}

int DebugDumpSettlersToAttractScript(lua_State* L) {
    CScriptCall call(L, "DebugDumpSettlersToAttract");
    static_cast<void>(call.Int(1));
    return 0;
}

// The IDs a search around a centre finds.
std::vector<uint32_t> DebugEntitiesAround(const C2DVector& centre, float radius, uint32_t accessMask) {
    std::vector<uint32_t> found;
    // Despite its name, the collector is handed a vector, and both callers treat that vector as
    // the list of all matches. It holds a pointer to found, so found has to be declared first and
    // outlive the search.
    CPickFirst collector;
    collector.SetResults(&found);
    FindEntitiesInRange(collector, centre, radius, accessMask);
    return found;
}

// DEBUG_TestNearbyEntityIterator(id): deletes what the nearby search finds
// around the entity (the entity itself excepted).
int TestNearbyEntityIteratorScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_TestNearbyEntityIterator");
    const CEntity* entity = call.EntityByID(1);
    CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return 0;
    // Kept as a plain number, so the loop can compare IDs without touching the entity again while
    // others are being deleted.
    const uint32_t self = entity->GetID();
    // The range expression runs once, before the first pass: the ID list is complete by the time
    // anything is deleted, and no search is under way over entities that vanish.
    for (uint32_t id : DebugEntitiesAround(entity->GetPosition(), kNearbyTestRadius, kNearbyTestAccessMask)) {
        if (id == self) continue;
        // The ID is looked up at the moment of use. An entity that went away with an earlier
        // deletion gives null here and is skipped, where a stored pointer would dangle.
        if (CEntity* other = entities->LookupEntityByID(id)) other->Delete(false);
    }
    return 0;
}

int EnablePrunedCoarseWaypointFavoringScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_EnablePrunedCoarseWaypointFavoring");
    // A static of the movement class, so the switch takes no entity argument and isn't bound to
    // one unit, unlike the smoothing and straightening switches below.
    CBehaviorDefaultMovement::SetPrunedCoarseWaypointFavoring(call.NonZero(1));
    return 0;
}

// DEBUG_SetBuildingOnFire(entity, size)
int SetBuildingOnFireScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetBuildingOnFire");
    CEntity* entity = call.Entity(1);
    float size = 0.0f;
    // The size is read only for an existing entity, and one that is no finite number sends no
    // event at all.
    if (entity == nullptr || !call.FiniteNumber(2, size)) return 0;
    CEventSetOnFire event(kEventSetOnFire, size, -1.0f);
    entity->HandleEvent(event);
    return 0;
}

// DEBUG_DoesPathExist(player, kind, x1, y1, x2, y2 [, size]): whether the
// player's civil (kind 0) or military (kind 1) units of the size (1 to 4,
// else 1) get from the first position to the second.  False for positions
// outside the world and for a player outside 0 to 8 (a negative one would
// reach past the player-sector tables).
int DoesPathExistScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_DoesPathExist");
    const int32_t player = call.Int(1);
    const int32_t kind = call.Int(2);
    C2DVector from;
    C2DVector to;
    // The chain stops at the first coordinate that is no finite number. That is harmless, because
    // numbers is then false and neither vector is used for an answer.
    const bool numbers = call.FiniteNumber(3, from.X) && call.FiniteNumber(4, from.Y) &&
                         call.FiniteNumber(5, to.X) && call.FiniteNumber(6, to.Y);
    // An absent size means 1, and so does one out of range: 7 becomes 1, not the nearest allowed
    // 4.
    int32_t size = call.IsAbsent(7) ? 1 : call.Int(7);
    if (size < 1 || size > 4) size = 1;
    const CLandscape* landscape = GetScriptLandscape();
    // The order matters: the landscape is tested for null before its world checks are called, and
    // player is known to be 0 to 8 before the cast to unsigned below.
    if (!numbers || landscape == nullptr || player < 0 || player > 8 || (kind != 0 && kind != 1) ||
        !landscape->IsPositionInWorld(from) || !landscape->IsPositionInWorld(to)) {
        return call.PushBool(false);
    }
    // Translates the script's kind to the landscape's own numbering: 0 (civil) becomes 1 and 1
    // (military) becomes 2. Other kinds have been turned away above.
    const uint32_t type = kind == 0 ? 1u : 2u;
    return call.PushBool(
        landscape->ArePositionsConnected(static_cast<uint32_t>(player), type, from, to, size));
}

// DEBUG_GoToTheRight(id, distance): walks to the nearest free square the
// distance to its right.
int GoToTheRightScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_GoToTheRight");
    CEntity* entity = call.EntityByID(1);
    float distance = 0.0f;
    const CLandscape* landscape = GetScriptLandscape();
    if (entity == nullptr || !call.FiniteNumber(2, distance) || landscape == nullptr) return 0;
    // Right is the facing direction less a quarter circle (1.5707964 is half of pi). An entity
    // with Orientation 1.5707964 gets the angle 0, so right stays (1, 0); from (1000, 2000) a
    // distance of 300 then aims at (1300, 2000).
    const C2DVector right = C2DVector(1.0f, 0.0f).GetRotated(entity->Orientation - 1.5707964f);
    const C2DVector point = entity->GetPosition() + right * distance;
    // Starts as the wanted point, so target holds a defined position whatever the search writes to
    // it.
    C2DVector target = point;
    // A negative distance is allowed and aims to the left. The search still needs a positive
    // range, hence the absolute value.
    landscape->FindNearestUnblockedPosition(target, point, std::fabs(distance), WorldToGridNearest, 0.0f,
                                            WorldToGridNearest);
    // Checked after the search, since the target it settles on is what the entity is sent to, not
    // the point first computed.
    if (!landscape->IsPositionInWorld(target)) {
        call.Fail("(%.1f, %.1f) lies outside the world", target.X, target.Y);
        return 0;
    }
    CEventPosition event(kEventGoTo, target);
    entity->HandleEvent(event);
    return 0;
}

// DEBUG_SetPosition(id, x, y): only to a point in the world.
int SetPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetPosition");
    CEntity* entity = call.EntityByID(1);
    C2DVector position;
    // The position is read only when the entity exists, and SetPosition runs only when it lies in
    // the world. The entity is put there at once; no walking event is sent as in
    // DEBUG_GoToTheRight.
    if (entity != nullptr && call.WorldPosition(2, 3, position)) entity->SetPosition(position);
    return 0;
}

// DEBUG_Hit(id [, attacker])
int HitScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_Hit");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // An absent attacker becomes 0, so the hit event is sent in either case. The ID is not looked
    // up here.
    const int32_t attacker = call.IsAbsent(2) ? 0 : call.Int(2);
    CEvent1Entity event(kEventHit, attacker);
    entity->HandleEvent(event);
    return 0;
}

// DEBUG_GetTasklist(id): the top task list's name, "none" without one.
int GetTasklistScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_GetTasklist");
    CEntity* entity = call.EntityByID(1);
    const STaskListItem* item = entity != nullptr ? entity->GetCurrentTaskListItem() : nullptr;
    const Tw::CIDManager* lists = Tw::GetIDManagerByKey(kDebugTaskListsKey);
    // An entity that wasn't found, one without a task list item, a task list ID of 0 and an ID the
    // manager doesn't know all end in "none", so the script gets a string in each case and
    // GetIDName sees only valid IDs.
    if (item == nullptr || item->TaskListID == 0 || !IsValidID(lists, item->TaskListID)) return call.PushString("none");
    return call.PushString(GetIDName(lists, item->TaskListID));
}

// DEBUG_BlockSquareUnderEntity(id, size): removable blocking on size x size
// squares (sizes beyond the grid cover it).
int BlockSquareUnderEntityScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_BlockSquareUnderEntity");
    const CEntity* entity = call.EntityByID(1);
    CLandscape* landscape = GetScriptLandscape();
    const int32_t size = call.Int(2);
    if (entity == nullptr || landscape == nullptr) return 0;
    // IsNumber is asked as well, so that an argument that is no number is refused on its own
    // account and not for whatever value Int made of it.
    if (!call.IsNumber(2) || size <= 0) {
        call.Fail("the size %d is not positive", size);
        return 0;
    }
    // The blocking is laid around the entity's position, so that position must be on the map
    // before BlockSquare gets it.
    if (!landscape->IsPositionInWorld(entity->GetPosition())) {
        call.Fail("entity %u stands outside the world", entity->GetID());
        return 0;
    }
    // A square this wide covers the grid from any spot on it. For a grid of 500 x 400 it is 2 *
    // 500 + 1 = 1001, which reaches 500 squares to either side; a requested size of 5000 is cut to
    // 1001, which blocks no less and keeps the work bounded.
    const int32_t widest = 2 * std::max(landscape->GetSizeX(), landscape->GetSizeY()) + 1;
    landscape->BlockSquare(entity->GetPosition(), std::min(size, widest), kDebugRemovableBlocking);
    return 0;
}

// Finds the default movement of the entity whose ID is argument 1, which is why the callers' own
// values start at argument 2. Null means there is nothing to change, and callers must test for it.
// The message is given only for an existing entity that lacks the behavior.
CBehaviorDefaultMovement* DefaultMovementOf(CScriptCall& call) {
    CEntity* entity = call.EntityByID(1);
    CBehaviorDefaultMovement* movement = entity != nullptr ? entity->GetBehavior<CBehaviorDefaultMovement>() : nullptr;
    if (entity != nullptr && movement == nullptr) call.Fail("entity %u has no default movement", entity->GetID());
    return movement;
}

int DisplayPathingWaypointsScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_DisplayPathingWaypoints");
    CEntity* entity = call.EntityByID(1);
    // Asks for the base behavior and not, like the functions below, for the default movement,
    // because DbgPrintPaths is reached through the base. Entities with another kind of movement
    // can be switched too.
    CMovementBehaviorBase* movement = entity != nullptr ? entity->GetBehavior<CMovementBehaviorBase>() : nullptr;
    if (movement != nullptr) {
        movement->DbgPrintPaths = call.NonZero(2);
    } else if (entity != nullptr) {
        call.Fail("entity %u has no movement", entity->GetID());
    }
    return 0;
}

int EnablePathSmoothingScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_EnablePathSmoothing");
    // The flag belongs to this one entity's movement and is written directly; other units keep
    // theirs.
    if (CBehaviorDefaultMovement* movement = DefaultMovementOf(call)) movement->SmoothPath = call.NonZero(2);
    return 0;
}

int EnablePathStraighteningScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_EnablePathStraightening");
    // Straightening goes through a setter, while smoothing is a plain field.
    if (CBehaviorDefaultMovement* movement = DefaultMovementOf(call)) movement->SetStraighten(call.NonZero(2));
    return 0;
}

// DEBUG_SetTurnRadius(id, radius 0 to the movement's largest)
int SetTurnRadiusScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetTurnRadius");
    CBehaviorDefaultMovement* movement = DefaultMovementOf(call);
    const int32_t radius = call.Int(2);
    if (movement == nullptr) return 0;
    // Both ends are allowed: 0 and kMaxTurnRadius itself pass. The test for negative values has to
    // come before the cast below, which would turn -1 into a huge unsigned radius.
    if (!call.IsNumber(2) || radius < 0 || radius > static_cast<int32_t>(CBehaviorDefaultMovementProps::kMaxTurnRadius)) {
        call.Fail("%d is no turn radius", radius);
        return 0;
    }
    movement->SetPathParameter(static_cast<uint32_t>(radius));
    return 0;
}

// The counterpart of DefaultMovementOf for stocks: it takes the entity from argument 1, returns
// null when there is no entity or no stock, and reports only the entity that exists without one.
CStockBehavior* DebugStockOf(CScriptCall& call) {
    CEntity* entity = call.EntityByID(1);
    CStockBehavior* stock = entity != nullptr ? entity->GetBehavior<CStockBehavior>() : nullptr;
    if (entity != nullptr && stock == nullptr) call.Fail("entity %u has no stock", entity->GetID());
    return stock;
}

int DisplayGoodReservationsScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_DisplayGoodReservations");
    if (CStockBehavior* stock = DebugStockOf(call)) stock->DbgShowReservations = call.NonZero(2);
    return 0;
}

// One ID per reservation, in record order.
int GetEntitiesHoldingReservationsScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_GetEntitiesHoldingReservations");
    const CStockBehavior* stock = DebugStockOf(call);
    if (stock == nullptr) return 0;
    std::vector<int32_t> ids;
    stock->CollectReserverIDs(ids);
    // Room on the Lua stack is asked for before the first push, as the number of reservations has
    // no fixed limit. Without room the script gets no result rather than part of the list.
    if (!call.RoomFor(static_cast<int>(ids.size()))) return 0;
    for (int32_t id : ids) call.PushNumber(id);
    // The return value must equal the number of pushes, or Lua would take the wrong stack slots as
    // results. A stock without reservations returns 0.
    return static_cast<int>(ids.size());
}

// --- the first add-on ------------------------------------------------------------------------------------------

const CLogicConstantsEx1* AddOnConstants() { return GetLogicConstantsEx1(); }

int GetVeliraTradeModifierScript(lua_State* L) {
    CScriptCall call(L, "Extra1_GetVeliraTradeModifier");
    const CLogicConstantsEx1* constants = AddOnConstants();
    // Without the add-on's constants the script gets no result at all, which reads as nil, not as
    // a modifier of 0.
    return constants != nullptr ? call.PushNumber(constants->DeredoDadezEvidevar) : 0;
}

// The refillable well behavior of the entity argument (a cistern).
IRefillableWellBehavior* RefillableWell(CEntity& entity) {
    const CLogicConstantsEx1* constants = AddOnConstants();
    // Type 0 is refused by itself: if CisternEntityType were 0 too, the comparison alone would
    // accept an entity of type 0 as a cistern.
    if (constants == nullptr || entity.EntityType == 0 || entity.EntityType != constants->CisternEntityType) {
        return nullptr;
    }
    return FindBehaviorInterface<IRefillableWellBehavior>(entity);
}

// Extra1_SetResourceAmount(entity, amount): a refillable mine's remaining
// amount or a refillable well's water, at most its maximum.
int SetResourceAmountScript(lua_State* L) {
    CScriptCall call(L, "Extra1_SetResourceAmount");
    if (AddOnConstants() == nullptr) return 0;
    CEntity* entity = call.Entity(1);
    const int32_t amount = call.Int(2);
    if (entity == nullptr) return 0;
    if (!call.IsNumber(2) || amount < 0) {
        call.Fail("the amount %d is negative", amount);
        return 0;
    }
    auto* doodad = dynamic_cast<CResourceDoodad*>(entity);
    // Both must hold. A doodad of another type isn't refused here but falls through to the well
    // test and ends in the message below.
    if (doodad != nullptr && IsGeologistRefillType(*entity)) {
        // The amount is known to be 0 or more, so the cast keeps its value. With a capacity of
        // 250, a request for 500 stores 250.
        doodad->SetAmount(std::min(static_cast<uint32_t>(amount), doodad->GetRefillCapacity()));
        return 0;
    }
    const IRefillableWellBehavior* well = RefillableWell(*entity);
    // The out stock is looked up only for a refillable well, so a null stock stands for both "no
    // well" and "no stock", and one check covers them.
    CStockBehavior* stock = well != nullptr ? GetOutStockBehavior(*entity) : nullptr;
    if (stock == nullptr) {
        call.Fail("entity %u is neither a refillable mine nor a refillable well", entity->GetID());
        return 0;
    }
    const uint32_t good = well->GetWellGoodType();
    // The stock changes by the difference, never by overwriting. With a maximum of 10 and 7
    // stored, a request for 25 wants 10 and adds 3, while a request for 2 removes 5. Comparing
    // first also keeps the unsigned subtractions from wrapping; equal amounts change nothing.
    const uint32_t wanted = std::min(static_cast<uint32_t>(amount), stock->GetMaxAmountOfGood(good));
    const uint32_t stored = stock->GetStoredAmount(good);
    if (stored > wanted) {
        stock->RemoveGood(CGoodAmount(good, stored - wanted), true);
    } else if (stored < wanted) {
        stock->AddGood(CGoodAmount(good, wanted - stored), true, false, true);
    }
    return 0;
}

// Extra1_BreakWell(entity) and Extra1_RepairWell(entity)
int SwitchWell(lua_State* L, const char* function, bool broken) {
    CScriptCall call(L, function);
    if (AddOnConstants() == nullptr) return 0;
    CEntity* entity = call.Entity(1);
    IRefillableWellBehavior* well = entity != nullptr ? RefillableWell(*entity) : nullptr;
    // A non-null well implies a non-null entity, which is what allows the dereference further
    // down.
    if (well == nullptr) {
        if (entity != nullptr) call.Fail("entity %u is no refillable well", entity->GetID());
        return 0;
    }
    well->SetBroken(broken);
    // Repairing ends here and gives back no water; Extra1_SetResourceAmount can fill the well
    // afterwards.
    if (!broken) return 0;
    if (CStockBehavior* stock = GetOutStockBehavior(*entity)) {
        // Breaking also drains the well: the whole stored amount of its good is taken out, so
        // nothing is left to draw when it is repaired.
        const uint32_t good = well->GetWellGoodType();
        stock->RemoveGood(CGoodAmount(good, stock->GetStoredAmount(good)), true);
    }
    return 0;
}

int BreakWellScript(lua_State* L) { return SwitchWell(L, "Extra1_BreakWell", true); }

int RepairWellScript(lua_State* L) { return SwitchWell(L, "Extra1_RepairWell", false); }

// --- the avalanche ---------------------------------------------------------------------------------------------

// OnAvalancheLaunched(type, x, y, orientation, player, target x, target y):
// the avalanche entity; settlers and soldiers that its blocking buries are
// moved to the target.  Its ID, or no result.
int OnAvalancheLaunchedScript(lua_State* L) {
    CScriptCall call(L, "OnAvalancheLaunched");
    uint32_t type = 0;
    const CEntityProps* props = nullptr;
    C2DVector position;
    C2DVector target;
    float degrees = 0.0f;
    int32_t player = 0;
    const CLandscape* landscape = GetScriptLandscape();
    CEntityManager* entities = GetEntityManager();
    // Everything, the target included, is checked before the avalanche is created, so a bad
    // argument leaves no half-finished avalanche on the map. The orientation alone may be missing
    // and then stays 0; if it is given, it must be a finite number.
    if (!call.EntityType(1, type, &props) || !call.WorldPosition(2, 3, position) ||
        (!call.IsAbsent(4) && !call.FiniteNumber(4, degrees)) || !call.Player(5, player, true) ||
        !call.WorldPosition(6, 7, target) || landscape == nullptr || entities == nullptr) {
        return 0;
    }
    // Scripts give the orientation in degrees, the entity takes radians: 90 becomes about 1.5708.
    const uint32_t id = CreateScriptEntity(type, position, static_cast<float>(degrees * kScriptDegreesToRadians), player);
    // A valid ID isn't enough, since the entity could already be gone again after its creation;
    // then nobody is moved and no ID is returned.
    if (id == 0 || entities->LookupEntityByID(id) == nullptr) return 0;
    C2DVector lower;
    C2DVector upper;
    props->GetBlockingAreaBounds(lower, upper);
    // Half the diagonal of the blocking bounds, so the circle encloses a rectangle of that size
    // around its centre however it is turned. Bounds from (-300, -400) to (300, 400) have a
    // diagonal of 1000 and give 500.
    const float radius = (upper - lower).GetLength() * 0.5f;
    // Has to come after the creation, because the blocking test below looks for the blocking the
    // new avalanche brings.
    for (uint32_t buried : DebugEntitiesAround(position, radius, kAvalancheAccessMask)) {
        CEntity* entity = entities->LookupEntityByID(buried);
        // The circle is only a first choice and is wider than the blocking itself. Those in it
        // whose position is still free for their block size stay where they are.
        if (entity != nullptr && landscape->IsPositionBlockedForSize(entity->GetPosition(), entity->GetBlockSize())) {
            entity->SetPosition(target);
        }
    }
    return call.PushNumber(id);
}

// The name in a binding is the one scripts call, and it matches the name the function hands to its
// CScriptCall; change both together.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "ToggleDebugMode", ToggleDebugModeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DEBUG_DoesPathExist", DoesPathExistScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "VTuneLogicTurns", VTuneLogicTurnsScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DebugDumpSettlersToAttract",
                    DebugDumpSettlersToAttractScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DEBUG_TestNearbyEntityIterator",
                    TestNearbyEntityIteratorScript);
// What is bound through the global-state registry here sets a value, changes an entity or the
// landscape, or sends an event. Plain queries such as DEBUG_DoesPathExist and DEBUG_GetTasklist
// use the other registry.
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_EnablePrunedCoarseWaypointFavoring",
                    EnablePrunedCoarseWaypointFavoringScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_SetBuildingOnFire",
                    SetBuildingOnFireScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_GoToTheRight", GoToTheRightScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_SetPosition", SetPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_Hit", HitScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DEBUG_GetTasklist", GetTasklistScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_BlockSquareUnderEntity",
                    BlockSquareUnderEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_DisplayPathingWaypoints",
                    DisplayPathingWaypointsScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_EnablePathSmoothing",
                    EnablePathSmoothingScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_EnablePathStraightening",
                    EnablePathStraighteningScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_SetTurnRadius", SetTurnRadiusScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DEBUG_DisplayGoodReservations",
                    DisplayGoodReservationsScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DEBUG_GetEntitiesHoldingReservations",
                    GetEntitiesHoldingReservationsScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "Extra1_GetVeliraTradeModifier",
                    GetVeliraTradeModifierScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "Extra1_SetResourceAmount",
                    SetResourceAmountScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "Extra1_BreakWell", BreakWellScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "Extra1_RepairWell", RepairWellScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "OnAvalancheLaunched",
                    OnAvalancheLaunchedScript);

}  // namespace
}  // namespace EGL
