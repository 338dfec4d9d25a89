// The "Logic" functions over battalions: creating them, asking leaders and
// soldiers about their group, and giving orders.  Orders reach the units as
// queued events or as net events posted to the game logic; the fight
// behaviors carry them out, and an order nobody handles changes nothing.

#include <cmath>
#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Military/PotentialTarget.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallManager.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::BattalionScript {
namespace {

// Turns degrees from scripts into radians. Both users multiply in double and narrow the product to
// float at the end, so 90 degrees becomes about 1.5708.
constexpr double kDegreesToRadians = 0.017453293005625408;
// An order's id and the event class that carries it belong together: this one goes out in a
// CQueuedEventAttack, kEventAttackMove in a CQueuedEventMove, the two dismounts in a
// CQueuedEventPosition, and guard, operate and both mounts in a CQueuedEventEntityID. Keep the
// pairing when an id is used elsewhere.
constexpr uint32_t kEventAttack = 0x30003;
constexpr uint32_t kEventDefend = 0x30004;
constexpr uint32_t kEventAttackMove = 0x30008;
constexpr uint32_t kEventMountWall = 0x30009;
constexpr uint32_t kEventDismountWall = 0x3000A;
constexpr uint32_t kEventMountBuilding = 0x3000B;
constexpr uint32_t kEventDismountBuilding = 0x3000C;
constexpr uint32_t kEventGuard = 0x3000D;
constexpr uint32_t kEventOperate = 0x3000E;
// Centre and radius of a territory are two events with different payloads, a position and a float.
// LeaderSetTerritory sends them in this order.
constexpr uint32_t kEventTerritoryPoint = 0x11002;
constexpr uint32_t kEventTerritoryRadius = 0x11003;
// This id and the other query ids below travel in events with a result field: the caller builds
// the event, passes it to HandleEvent and reads the field afterwards.
constexpr uint32_t kEventGetSoldierType = 0x1400A;
constexpr uint32_t kEventRangedEffectDuration = 0x1500F;
constexpr uint32_t kEventRangedEffectTimeLeft = 0x15010;
constexpr uint32_t kEventGetMaxAttached = 0x18007;
constexpr uint32_t kEventDie = 0x20010;
constexpr uint32_t kEventIsStationaryDefending = 0x20092;
constexpr uint32_t kEventIsFighting = 0x20093;
constexpr uint32_t kEventCanMountBuilding = 0x20098;
constexpr uint32_t kEventStopGuarding = 0x200B4;
// The two net event ids are posted to CGameLogic instead of being handed to an entity, so their
// events carry the player and the entity ID themselves.
constexpr uint32_t kNetEventChangeFormation = 0x21012;
constexpr uint32_t kNetEventAttachToWarMachine = 0x2102E;
// The search for unblocked land around a blocked battalion position.
constexpr float kUnblockedSearchRadius = 20.0f;
constexpr float kUnblockedSearchInnerRadius = 1.0f;
// Much wider than the creation search, 1000 against 20: an attack move may end well away from the
// requested point, while a new battalion has to appear close to it.
constexpr float kAttackMoveSearchRadius = 1000.0f;

// A dynamic_cast of null gives null, so the result of an entity lookup can go straight in, and one
// null test afterwards covers both a missing entity and one of another class.
CMilitaryLeader* AsLeader(CEntity* entity) { return dynamic_cast<CMilitaryLeader*>(entity); }
CMilitarySoldier* AsSoldier(CEntity* entity) { return dynamic_cast<CMilitarySoldier*>(entity); }

// Follows a link from the observing side: the result is the entity that this one is attached to.
// For ATTACHMENT_LEADER_GUARDTARGET, asking the guard gives the guarded entity.
uint32_t AttachedTo(CEntity& entity, int32_t type) {
    return CAttachablePart::GetAttachedEntityOfType(entity.ObservedEntities, type);
}
// The same link followed the other way: asking the guarded entity gives its guard. Swapping the
// two helpers compiles without complaint but asks the wrong end of the link.
uint32_t AttachedToIt(CEntity& entity, int32_t type) {
    return CAttachablePart::GetAttachedEntityOfType(entity.ObserverEntities, type);
}

// Attachment lookups hand over 0 when there is no link, so 0 is answered with null before the
// manager is asked. Callers need just the one null test.
CEntity* LiveEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    return id != 0 && entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
}

// The leader of a soldier, the leader itself, else 0.
uint32_t LeaderOf(CEntity& entity) {
    // The leader test comes first, so a leader answers with its own ID and scripts may pass either
    // kind of unit.
    if (AsLeader(&entity) != nullptr) return entity.GetID();
    const CMilitarySoldier* soldier = AsSoldier(&entity);
    // LeaderID is signed. Testing it above 0 before the cast keeps a negative value from turning
    // into a huge unsigned ID, as -1 would become 4294967295.
    return soldier != nullptr && soldier->LeaderID > 0 ? static_cast<uint32_t>(soldier->LeaderID) : 0u;
}

// --- creation ---------------------------------------------------------------------------------

// CreateBattalion(player, x, y, degrees, type [, count]): positions outside
// the world are refused (the creation does not test the placement).
int CreateBattalionOn(lua_State* L, const char* name, bool onUnblockedLand) {
    // Shared body of both creation functions. The name is handed to CScriptCall, and
    // onUnblockedLand adds the search for free ground before the battalion is created.
    CScriptCall call(L, name);
    int32_t player = 0;
    C2DVector position;
    float degrees = 0.0f;
    uint32_t type = 0;
    CGameLogic* logic = CGameLogic::Get();
    // The checks run from left to right and stop at the first that fails. The function then
    // returns no results, which a script sees as nil.
    if (logic == nullptr || !call.Player(1, player, true) || !call.WorldPosition(2, 3, position) ||
        !call.FiniteNumber(4, degrees) || !call.EntityType(5, type)) {
        return 0;
    }
    // A missing or non-numeric sixth argument becomes -1, the same value a script may pass openly.
    // A count of 0 is accepted and handed on as 0.
    const int32_t count = call.IsNumber(6) ? call.Int(6) : -1;
    // The comma operator drops the value of Fail and makes the function return 0 results. The same
    // form is used for the other reported failures.
    if (count < -1) return call.Fail("the soldier count %d is negative", count), 0;
    if (onUnblockedLand) {
        const CLandscape* landscape = GetScriptLandscape();
        if (landscape->IsPositionBlocked(position)) {
            // The search writes into found, which starts as the requested position. An unchanged
            // value afterwards therefore means that the search came up with nothing.
            C2DVector found = position;
            landscape->FindNearestUnblockedPosition(found, position, kUnblockedSearchRadius, 0,
                                                    kUnblockedSearchInnerRadius, 0);
            // Both coordinates have to be unchanged for the search to count as failed; a move
            // along one axis is a valid find. At map-sized coordinates the tolerance amounts to
            // exact equality, since neighbouring floats near 1000 lie about 0.00006 apart.
            if (std::fabs(found.X - position.X) <= 1e-10f && std::fabs(found.Y - position.Y) <= 1e-10f) {
                return call.Fail("no unblocked land near (%.1f, %.1f)", position.X, position.Y), 0;
            }
            // From here on the free spot replaces the requested one, so the battalion may stand a
            // little away from the point the script named.
            position = found;
        }
    }
    const auto radians = static_cast<float>(static_cast<double>(degrees) * kDegreesToRadians);
    // The player has passed its check, the type names an entity type, and the position is inside
    // the world. The unblocked-land flag is passed on to the creation as well.
    const uint32_t leader = logic->CreateBattalion(type, position, radians, player, count, onUnblockedLand);
    // A creation that yields 0 returns no result instead of the number 0. In Lua 0 counts as true,
    // so nil is what makes a plain test of the returned ID work.
    return leader != 0 ? call.PushNumber(leader) : 0;
}

// The two wrappers give the shared body the plain lua_State signature that a binding takes; they
// differ in the name and the flag.
int CreateBattalionScript(lua_State* L) { return CreateBattalionOn(L, "CreateBattalion", false); }
int CreateBattalionOnUnblockedLandScript(lua_State* L) {
    return CreateBattalionOn(L, "CreateBattalionOnUnblockedLand", true);
}

// The ID has to be that of the leader. A soldier's ID fails the cast and nothing happens, so
// scripts holding a soldier should go through SoldierGetLeaderEntityID first.
int DestroyGroupByLeaderScript(lua_State* L) {
    CScriptCall call(L, "DestroyGroupByLeader");
    CMilitaryLeader* leader = AsLeader(call.EntityByID(1));
    if (leader != nullptr) {
        Tw::CEvent die(kEventDie);
        // The handling of this event may end the entity's life, so the leader pointer is not
        // touched after the call.
        leader->HandleEvent(die);
    }
    return 0;
}

// --- leaders and soldiers -------------------------------------------------------------------------

// The soldiers linked to the leader.
std::vector<uint32_t> SoldiersOf(CMilitaryLeader& leader) {
    // Returns a list of its own, so callers can count it and push it without the two disagreeing,
    // even if the links change later.
    std::vector<uint32_t> soldiers;
    leader.CollectSoldierIDs(soldiers);
    return soldiers;
}

// Anything but a leader answers 0, the same as a leader who has lost all soldiers. A script that
// must tell the two apart can use GetSoldiersAttachedToLeader.
int LeaderGetNumberOfSoldiersScript(lua_State* L) {
    CScriptCall call(L, "LeaderGetNumberOfSoldiers");
    CMilitaryLeader* leader = AsLeader(call.EntityByID(1));
    return call.PushNumber(leader != nullptr ? static_cast<double>(SoldiersOf(*leader).size()) : 0.0);
}

int GetSoldiersAttachedToLeaderScript(lua_State* L) {
    CScriptCall call(L, "GetSoldiersAttachedToLeader");
    CMilitaryLeader* leader = AsLeader(call.EntityByID(1));
    if (leader == nullptr) return 0;
    const std::vector<uint32_t> soldiers = SoldiersOf(*leader);
    // Room is asked for before the first push, for the IDs and the leading count together, so a
    // refusal returns nothing instead of a broken list.
    if (!call.RoomFor(static_cast<int>(soldiers.size()) + 1)) return 0;
    call.PushNumber(static_cast<double>(soldiers.size()));
    // The return value is the number of Lua results: for three soldiers the script receives 3 and
    // then three IDs, four values in all. A leader without soldiers returns the single value 0,
    // while a non-leader returns nothing.
    return 1 + call.PushIDs(soldiers);
}

// Also accepts a leader and then answers its own ID. A missing entity, one that is neither leader
// nor soldier, and a soldier without a leader all give 0.
int SoldierGetLeaderEntityIDScript(lua_State* L) {
    CScriptCall call(L, "SoldierGetLeaderEntityID");
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? LeaderOf(*entity) : 0u);
}

int LeaderGetMaxNumberOfSoldiersScript(lua_State* L) {
    CScriptCall call(L, "LeaderGetMaxNumberOfSoldiers");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return call.PushNumber(0);
    // The event names the kind of attachment it asks about, here leader to soldier, because an
    // entity can have limits for several kinds.
    CEventAttachmentTypeGetInteger query(kEventGetMaxAttached, ATTACHMENT_LEADER_SOLDIER);
    entity->HandleEvent(query);
    return call.PushNumber(query.Result);
}

// The answer of an integer query; the fallback for an entity not in use.
int PushIntQuery(lua_State* L, const char* name, uint32_t eventId, bool resultWithoutEntity) {
    CScriptCall call(L, name);
    CEntity* entity = call.EntityByID(1);
    // The flag picks the answer for a missing entity: LeaderGetSoldiersType gives 0, while the two
    // ranged effect queries return nothing, so a script can tell a missing entity from a duration
    // of 0.
    if (entity == nullptr) return resultWithoutEntity ? call.PushNumber(0) : 0;
    CEventGetValueInt query(eventId);
    entity->HandleEvent(query);
    return call.PushNumber(query.Result);
}

int LeaderGetSoldiersTypeScript(lua_State* L) {
    return PushIntQuery(L, "LeaderGetSoldiersType", kEventGetSoldierType, true);
}
// Reads the whole length of the effect, whereas GetRangedEffectTimeLeft below reads what remains
// of it. Both return nil for an entity not in use.
int GetRangedEffectDurationScript(lua_State* L) {
    return PushIntQuery(L, "GetRangedEffectDuration", kEventRangedEffectDuration, false);
}
int GetRangedEffectTimeLeftScript(lua_State* L) {
    return PushIntQuery(L, "GetRangedEffectTimeLeft", kEventRangedEffectTimeLeft, false);
}

int LeaderChangeFormationTypeScript(lua_State* L) {
    CScriptCall call(L, "LeaderChangeFormationType");
    CEntity* entity = call.EntityByID(1);
    CGameLogic* logic = CGameLogic::Get();
    if (entity == nullptr || logic == nullptr) return 0;
    // The event carries the entity's own PlayerID, not a player named by the script. The formation
    // number is passed on as given, and no test for a leader is made at this point.
    CNetEventEntityIDAndInteger change(kNetEventChangeFormation, entity->PlayerID, static_cast<int32_t>(entity->GetID()),
                                       call.Int(2));
    logic->PostEvent(change);
    return 0;
}

int LeaderSetTerritoryScript(lua_State* L) {
    CScriptCall call(L, "LeaderSetTerritory");
    CEntity* entity = call.EntityByID(1);
    C2DVector point;
    float radius = 0.0f;
    // All arguments are read before the first event goes out, so a bad radius cannot leave the
    // unit with a new centre and its old radius.
    if (entity == nullptr || !call.FinitePosition(2, 3, point) || !call.FiniteNumber(4, radius)) return 0;
    CEventPosition centre(kEventTerritoryPoint, point);
    entity->HandleEvent(centre);
    // Handling the first event can take the entity out of use. The registration is checked before
    // the second event so that no event is sent to a removed entity.
    if (!entity->IsRegistered()) return 0;
    CEventValueFloat size(kEventTerritoryRadius, radius);
    entity->HandleEvent(size);
    return 0;
}

// The leader is the observing side of the barracks link, so this looks from the leader to its
// barracks. It gives 0 when there is no entity or no link.
int LeaderGetBarrackScript(lua_State* L) {
    CScriptCall call(L, "LeaderGetBarrack");
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? AttachedTo(*entity, ATTACHMENT_FIGHTER_BARRACKS) : 0u);
}

// The reverse of LeaderGetBarrack: the same attachment type, asked from the building, gives the
// leader linked to it or 0.
int GetLeaderTrainingAtBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetLeaderTrainingAtBuilding");
    CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? AttachedToIt(*entity, ATTACHMENT_FIGHTER_BARRACKS) : 0u);
}

// --- orders -----------------------------------------------------------------------------------

// GroupAttackMove(id, x, y, degrees or -1): a move with attack to a free
// place near the point.
int GroupAttackMoveScript(lua_State* L) {
    // The order is given in stages: read the arguments, check that the unit can move and stands on
    // free ground, settle a free target, then send one move event. A failure in any stage leaves
    // the unit's current order alone.
    CScriptCall call(L, "GroupAttackMove");
    CEntity* entity = call.EntityByID(1);
    C2DVector target;
    float degrees = 0.0f;
    const CLandscape* landscape = GetScriptLandscape();
    if (entity == nullptr || landscape == nullptr || !call.WorldPosition(2, 3, target) ||
        !call.FiniteNumber(4, degrees)) {
        return 0;
    }
    // Reported as a script error, unlike the blocked positions below, which end the call silently.
    if (entity->AsMovingEntity() == nullptr) return call.Fail("entity %u does not move", entity->GetID()), 0;
    // One size serves the start, the target and the substitute target, whatever the number of
    // soldiers in the group.
    const int32_t size = 1;
    // A unit whose own position is blocked gets no order at all, even if the target is free.
    if (landscape->IsPositionBlockedForSize(entity->GetPosition(), size)) return 0;
    if (landscape->IsPositionBlockedForSize(target, size)) {
        C2DVector found = target;
        landscape->FindNearestUnblockedPosition(found, target, kAttackMoveSearchRadius, 0, 0.0f, 0);
        // Tests the result again with the size. This also catches a search that found nothing,
        // because found then still holds the blocked target.
        if (landscape->IsPositionBlockedForSize(found, size)) return 0;
        target = found;
    }
    // The value -1 stands for no final heading and is compared exactly, which is sound because a
    // float holds -1 without rounding. A script that really wants a heading of one degree below
    // zero has to pass 359.
    const bool oriented = degrees != -1.0f;
    // Zero radians alone does not say whether a heading was asked for: 0 degrees gives radians 0
    // with oriented true, and -1 gives radians 0 with oriented false. The flag has to travel with
    // the angle.
    const float radians = oriented ? static_cast<float>(static_cast<double>(degrees) * kDegreesToRadians) : 0.0f;
    CQueuedEventMove move(kEventAttackMove, 0, target, radians, oriented, true);
    entity->HandleEvent(move);
    return 0;
}

int GroupAttackScript(lua_State* L) {
    CScriptCall call(L, "GroupAttack");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // Argument 2 is the target's ID and goes into the event as a plain number without a lookup,
    // unlike the orders built by SendEntityOrder. Argument 3 is a flag passed on as 1 or 0.
    CQueuedEventAttack attack(kEventAttack, call.Bool(3) ? 1 : 0, call.Int(2), true);
    entity->HandleEvent(attack);
    return 0;
}

int GroupDefendScript(lua_State* L) {
    CScriptCall call(L, "GroupDefend");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // The optional second argument is the same kind of 1 or 0 flag that GroupAttack takes as its
    // third.
    CQueuedEvent defend(kEventDefend, call.Bool(2) ? 1 : 0);
    entity->HandleEvent(defend);
    return 0;
}

// An order naming a second entity in use.
int SendEntityOrder(lua_State* L, const char* name, uint32_t eventId) {
    CScriptCall call(L, name);
    CEntity* entity = call.EntityByID(1);
    // The second entity is looked up after the first has been found, so a null other covers both
    // failures and one test is enough.
    CEntity* other = entity != nullptr ? call.EntityByID(2) : nullptr;
    if (other == nullptr) return 0;
    // The order holds the other entity's ID and not its pointer. A queued order may be carried out
    // later, when a pointer could already be stale.
    CQueuedEventEntityID order(eventId, 0, static_cast<int32_t>(other->GetID()));
    entity->HandleEvent(order);
    return 0;
}

int GroupGuardScript(lua_State* L) { return SendEntityOrder(L, "GroupGuard", kEventGuard); }
int GroupOperateScript(lua_State* L) { return SendEntityOrder(L, "GroupOperate", kEventOperate); }

// The argument is the guarded entity, not the guard. The guard is found through the link, and the
// stop event goes to it.
int StopGuardEntityScript(lua_State* L) {
    CScriptCall call(L, "StopGuardEntity");
    CEntity* guarded = call.EntityByID(1);
    // LiveEntity turns a missing link, or an ID that no longer resolves, into null, so an
    // unguarded entity is simply left alone.
    CEntity* guard = guarded != nullptr ? LiveEntity(AttachedToIt(*guarded, ATTACHMENT_LEADER_GUARDTARGET)) : nullptr;
    if (guard != nullptr) {
        // The event names the guarded entity, so the guard is told which guarding is to end.
        CEvent1Entity stop(kEventStopGuarding, static_cast<int32_t>(guarded->GetID()));
        guard->HandleEvent(stop);
    }
    return 0;
}

int CommandEntityToMountWallScript(lua_State* L) {
    CScriptCall call(L, "CommandEntityToMountWall");
    CEntity* entity = call.EntityByID(1);
    CEntity* wall = entity != nullptr ? call.EntityByID(2) : nullptr;
    // The segment must be free to mount at the moment of the order. Otherwise the unit keeps what
    // it is doing and the script gets no report from this function.
    if (wall == nullptr || !CWallManager::IsWallSegmentFreeToMount(wall->GetID())) return 0;
    CQueuedEventEntityID mount(kEventMountWall, 0, static_cast<int32_t>(wall->GetID()));
    entity->HandleEvent(mount);
    return 0;
}

// A dismount to the point (x, y); nothing when either is 0.
int SendDismount(lua_State* L, const char* name, uint32_t eventId) {
    CScriptCall call(L, name);
    CEntity* entity = call.EntityByID(1);
    // The coordinates are read as integers, so the event receives whole numbers even when the
    // script passes fractions.
    const int32_t x = call.Int(2);
    const int32_t y = call.Int(3);
    // Because 0 means no point, a target on either axis, such as (0, 500), cannot be ordered.
    if (entity == nullptr || x == 0 || y == 0) return 0;
    CQueuedEventPosition dismount(eventId, 0, C2DVector(static_cast<float>(x), static_cast<float>(y)));
    entity->HandleEvent(dismount);
    return 0;
}

int CommandEntityToDismountWallScript(lua_State* L) {
    return SendDismount(L, "CommandEntityToDismountWall", kEventDismountWall);
}
int CommandEntityToDismountBuildingScript(lua_State* L) {
    return SendDismount(L, "CommandEntityToDismountBuilding", kEventDismountBuilding);
}

int CommandEntityToMountBuildingScript(lua_State* L) {
    CScriptCall call(L, "CommandEntityToMountBuilding");
    CEntity* entity = call.EntityByID(1);
    CEntity* building = entity != nullptr ? call.EntityByID(2) : nullptr;
    // The second entity has to be a building; wall segments are mounted through
    // CommandEntityToMountWall, which makes its own check.
    if (building == nullptr || building->CastToBuilding() == nullptr) return 0;
    // The unit itself is asked first whether it can mount this building, through an event that its
    // behaviors may answer in MountQueryResult.
    CEventMountQuery query(kEventCanMountBuilding, static_cast<int32_t>(building->GetID()));
    entity->HandleEvent(query);
    // The order goes out after a non-zero answer and while the unit is still registered, since
    // handling the query can run code that removes it.
    if (query.MountQueryResult == 0 || !entity->IsRegistered()) return 0;
    CQueuedEventEntityID mount(kEventMountBuilding, 0, static_cast<int32_t>(building->GetID()));
    entity->HandleEvent(mount);
    return 0;
}

int CommandEntityToAttachToWarMachineScript(lua_State* L) {
    CScriptCall call(L, "CommandEntityToAttachToWarMachine");
    CEntity* entity = call.EntityByID(1);
    CEntity* machine = entity != nullptr ? call.EntityByID(2) : nullptr;
    CGameLogic* logic = CGameLogic::Get();
    if (machine == nullptr || logic == nullptr) return 0;
    // Both IDs go into a net event posted to the game logic, as with the formation change, under
    // the player of the unit that is to be attached.
    CNetEventQueuibleTargetID attach(kNetEventAttachToWarMachine, entity->PlayerID, false,
                                     static_cast<int32_t>(entity->GetID()), static_cast<int32_t>(machine->GetID()));
    logic->PostEvent(attach);
    return 0;
}

// --- who stands where -----------------------------------------------------------------------

int GetBattalionOnBuildingScript(lua_State* L) {
    CScriptCall call(L, "GetBattalionOnBuilding");
    CEntity* entity = call.EntityByID(1);
    // A missing entity and one that is no building both answer 0, the same as a building nobody
    // stands on.
    if (entity == nullptr || entity->CastToBuilding() == nullptr) return call.PushNumber(0);
    CEntity* unit = LiveEntity(AttachedToIt(*entity, ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING));
    // The linked unit may be a soldier or the leader, so the ID is mapped through LeaderOf. A unit
    // that is neither gives 0.
    return call.PushNumber(unit != nullptr ? LeaderOf(*unit) : 0u);
}

int GetGuardianEntityIDScript(lua_State* L) {
    CScriptCall call(L, "GetGuardianEntityID");
    CEntity* entity = call.EntityByID(1);
    // Hands out the linked ID without looking it up, where StopGuardEntity resolves it to an
    // entity before use.
    return call.PushNumber(entity != nullptr ? AttachedToIt(*entity, ATTACHMENT_LEADER_GUARDTARGET) : 0u);
}

int GetGuardedEntityIDScript(lua_State* L) {
    CScriptCall call(L, "GetGuardedEntityID");
    CEntity* entity = call.EntityByID(1);
    // A missing entity returns nothing here, while GetGuardianEntityID answers 0 in that case. An
    // entity that guards nobody gives 0 in both.
    return entity != nullptr ? call.PushNumber(AttachedTo(*entity, ATTACHMENT_LEADER_GUARDTARGET)) : 0;
}

// --- fighting ------------------------------------------------------------------------------

int WillAcceptStationaryDefendCommandScript(lua_State* L) {
    CScriptCall call(L, "WillAcceptStationaryDefendCommand");
    CEntity* entity = call.EntityByID(1);
    const CFightBehavior* fight = entity != nullptr ? entity->GetBehavior<CFightBehavior>() : nullptr;
    // An entity without a fight behavior answers false, so a script may ask any entity before it
    // gives the order.
    return call.PushBool(fight != nullptr && !fight->RefusesOrders());
}

int PushBoolQuery(lua_State* L, const char* name, uint32_t eventId) {
    CScriptCall call(L, name);
    // Uses the Entity lookup where most functions above use EntityByID. A missing entity returns
    // nothing, which keeps it distinct from a real false.
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    CEventGetValueBool query(eventId);
    entity->HandleEvent(query);
    return call.PushBool(query.Result);
}

int IsFightingScript(lua_State* L) { return PushBoolQuery(L, "IsFighting", kEventIsFighting); }
int IsStationaryDefendingScript(lua_State* L) {
    return PushBoolQuery(L, "IsStationaryDefending", kEventIsStationaryDefending);
}

// Asks the CStationaryFightBehavior directly, whereas IsFighting sends an event that any behavior
// may answer. The two can therefore differ for the same entity, and one without this behavior
// answers false.
int IsAttackingScript(lua_State* L) {
    CScriptCall call(L, "IsAttacking");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    const CStationaryFightBehavior* fight = entity->GetBehavior<CStationaryFightBehavior>();
    return call.PushBool(fight != nullptr && fight->IsFighting());
}

int GetGlobalInvulnerabilityScript(lua_State* L) {
    CScriptCall call(L, "GetGlobalInvulnerability");
    const CGameLogic* logic = CGameLogic::Get();
    // Scripts get the number 1 or 0, not a boolean. In Lua both count as true, so the caller has
    // to compare the value.
    return call.PushNumber(logic != nullptr && logic->GlobalInvulnerability ? 1 : 0);
}

// The flag lives in CGameLogic and so holds for the whole game, not for one player or entity.
// Without a game logic the call does nothing.
int SetGlobalInvulnerabilityScript(lua_State* L) {
    CScriptCall call(L, "SetGlobalInvulnerability");
    if (CGameLogic* logic = CGameLogic::Get()) logic->GlobalInvulnerability = call.NonZero(1);
    return 0;
}

// DEBUG_IsPotentialTarget(attacker type, target type): by the types alone;
// false for a number that names no entity type.
int DebugIsPotentialTargetScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_IsPotentialTarget");
    uint32_t type = 0;
    const CEntityProps* attacker = nullptr;
    const CEntityProps* target = nullptr;
    // The type variable is scratch space that the second call overwrites; the result lies in the
    // two property pointers. They are dereferenced below, after both calls have succeeded.
    if (!call.EntityType(1, type, &attacker) || !call.EntityType(2, type, &target)) return call.PushBool(false);
    return call.PushBool(IsPotentialTargetType(*attacker, *target));
}

// GetTerritoryBonus(unit): a soldier counts as its leader; a fighter earns
// the bonus on its own player's territory only.
int GetTerritoryBonusScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryBonus");
    CEntity* unit = call.Entity(1);
    if (unit == nullptr) return 0;
    if (AsSoldier(unit) != nullptr) {
        // A soldier whose leader is gone stays the unit in question, so the rest of the function
        // judges it by its own position and player.
        if (CEntity* leader = LiveEntity(LeaderOf(*unit))) unit = leader;
    }
    const float bonus = GetLogicPropertiesOrDefaults().GetTerritoryBonus();
    // A unit without the stationary fight behavior gets the full bonus wherever it stands; the
    // ownership test below is for fighters.
    if (unit->GetBehavior<CStationaryFightBehavior>() == nullptr) return call.PushNumber(bonus);
    CGameLogic* logic = CGameLogic::Get();
    const CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    // Without territories there is no own ground, so a fighter gets no bonus.
    if (territories == nullptr) return call.PushNumber(0);
    const C2DVector position = unit->GetPosition();
    // World units become territory cells of 100 units, rounded to the nearest: X 1240 gives 12.4,
    // plus 0.5 is 12.9, cell 12, while 1260 gives 13.1, cell 13. Plain truncation would shift the
    // borders by half a cell.
    const uint32_t territory = territories->GetTerritoryIDAt(static_cast<int32_t>(std::floor(position.X * 0.01f + 0.5f)),
                                                             static_cast<int32_t>(std::floor(position.Y * 0.01f + 0.5f)));
    // Territory 0 means no territory and is tested first, so no owner is looked up for it. Any
    // other owner than the unit's player gives 0.
    return call.PushNumber(territory != 0 && territories->GetTerritoryPlayerID(territory) == unit->PlayerID ? bonus : 0.0f);
}

// The fight behaviors keep no height factor of their own yet: every unit
// answers the neutral 1.
int GetHeightDamageModifierScript(lua_State* L) {
    CScriptCall call(L, "GetHeightDamageModifier");
    // The lookup still matters: a missing entity returns nothing instead of 1.
    return call.Entity(1) != nullptr ? call.PushNumber(1.0) : 0;
}

int GetShieldFactorScript(lua_State* L) {
    CScriptCall call(L, "GetShieldFactor");
    const CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // The field holds percent: 150 gives 1.5 and 50 gives 0.5. A field of 0 stands for no factor
    // set and gives the neutral 1, so it does not mean full protection or none.
    return call.PushNumber(entity->ShieldFactor != 0 ? static_cast<float>(entity->ShieldFactor) / 100.0f : 1.0f);
}

// The two macros differ in the binding list they add to. In this table the functions that change
// the game go through BATTALION_GLOBAL and the queries through BATTALION_BOTH, with
// GetGlobalInvulnerability as the one query in the global list.
#define BATTALION_GLOBAL(name, function) \
    ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define BATTALION_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// Each script name stands here and again in the function's CScriptCall or in the call to its
// shared body. A rename has to change both, or scripts and reports will use different names.
BATTALION_GLOBAL("CreateBattalion", CreateBattalionScript);
BATTALION_GLOBAL("CreateBattalionOnUnblockedLand", CreateBattalionOnUnblockedLandScript);
BATTALION_GLOBAL("DestroyGroupByLeader", DestroyGroupByLeaderScript);
BATTALION_BOTH("LeaderGetNumberOfSoldiers", LeaderGetNumberOfSoldiersScript);
BATTALION_BOTH("GetSoldiersAttachedToLeader", GetSoldiersAttachedToLeaderScript);
BATTALION_BOTH("SoldierGetLeaderEntityID", SoldierGetLeaderEntityIDScript);
BATTALION_BOTH("LeaderGetMaxNumberOfSoldiers", LeaderGetMaxNumberOfSoldiersScript);
BATTALION_BOTH("LeaderGetSoldiersType", LeaderGetSoldiersTypeScript);
BATTALION_GLOBAL("LeaderChangeFormationType", LeaderChangeFormationTypeScript);
BATTALION_GLOBAL("LeaderSetTerritory", LeaderSetTerritoryScript);
BATTALION_BOTH("LeaderGetBarrack", LeaderGetBarrackScript);
BATTALION_BOTH("GetLeaderTrainingAtBuilding", GetLeaderTrainingAtBuildingScript);
BATTALION_GLOBAL("GroupAttackMove", GroupAttackMoveScript);
BATTALION_GLOBAL("GroupAttack", GroupAttackScript);
BATTALION_GLOBAL("GroupDefend", GroupDefendScript);
BATTALION_GLOBAL("GroupGuard", GroupGuardScript);
BATTALION_GLOBAL("StopGuardEntity", StopGuardEntityScript);
BATTALION_GLOBAL("GroupOperate", GroupOperateScript);
BATTALION_GLOBAL("CommandEntityToMountWall", CommandEntityToMountWallScript);
BATTALION_GLOBAL("CommandEntityToDismountWall", CommandEntityToDismountWallScript);
BATTALION_GLOBAL("CommandEntityToMountBuilding", CommandEntityToMountBuildingScript);
BATTALION_GLOBAL("CommandEntityToDismountBuilding", CommandEntityToDismountBuildingScript);
BATTALION_GLOBAL("CommandEntityToAttachToWarMachine", CommandEntityToAttachToWarMachineScript);
BATTALION_BOTH("GetBattalionOnBuilding", GetBattalionOnBuildingScript);
BATTALION_BOTH("GetGuardianEntityID", GetGuardianEntityIDScript);
BATTALION_BOTH("GetGuardedEntityID", GetGuardedEntityIDScript);
BATTALION_BOTH("WillAcceptStationaryDefendCommand", WillAcceptStationaryDefendCommandScript);
BATTALION_BOTH("IsFighting", IsFightingScript);
BATTALION_BOTH("IsStationaryDefending", IsStationaryDefendingScript);
BATTALION_BOTH("IsAttacking", IsAttackingScript);
BATTALION_BOTH("GetRangedEffectDuration", GetRangedEffectDurationScript);
BATTALION_BOTH("GetRangedEffectTimeLeft", GetRangedEffectTimeLeftScript);
BATTALION_GLOBAL("GetGlobalInvulnerability", GetGlobalInvulnerabilityScript);
BATTALION_GLOBAL("SetGlobalInvulnerability", SetGlobalInvulnerabilityScript);
BATTALION_BOTH("DEBUG_IsPotentialTarget", DebugIsPotentialTargetScript);
BATTALION_BOTH("GetTerritoryBonus", GetTerritoryBonusScript);
BATTALION_BOTH("GetHeightDamageModifier", GetHeightDamageModifierScript);
BATTALION_BOTH("GetShieldFactor", GetShieldFactorScript);

}  // namespace
}  // namespace EGL::BattalionScript
