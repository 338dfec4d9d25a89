// The "Logic" functions over walls (segments, turrets, gates and the
// battalions on them), the defender places of buildings and the weapon slots
// and traps buildings carry.  Most ask by event: the behavior that owns the
// answer writes it into the event, and an event nobody answers keeps its
// start value.

#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::WallScript {
namespace {

// The ID tells the behaviors what is being asked, since one event class serves several questions:
// the two defender queries differ only in this number, and so do the valid slot and the delivered
// weapon queries.
constexpr uint32_t kEventGetMaxDefenders = 0x18007;
constexpr uint32_t kEventGetFreeDefenderSlots = 0x18008;
constexpr uint32_t kEventHasWeaponSlot = 0x2007E;
constexpr uint32_t kEventIsValidWeaponSlot = 0x2007F;
constexpr uint32_t kEventGetSlotWeapon = 0x20081;
constexpr uint32_t kEventIsWeaponDelivered = 0x20085;
constexpr uint32_t kEventIsTrap = 0x200DF;
// The trap slots are found by this class ID and not by their interface; see GetTrap.
constexpr uint32_t kTrapSlotBehaviorClassId = 0x7983E665u;

// A null entity stays null through the cast, so the callers pass the result of a lookup directly
// and test once.
CWallGate* AsGate(CEntity* entity) { return dynamic_cast<CWallGate*>(entity); }
CWallSegmentBase* AsSegment(CEntity* entity) { return dynamic_cast<CWallSegmentBase*>(entity); }

// --- segments, turrets and gates ----------------------------------------------------------

int IsWallSegmentScript(lua_State* L) {
    CScriptCall call(L, "IsWallSegment");
    // An unknown ID answers false, just like an entity of another kind.
    return call.PushBool(AsSegment(call.EntityByID(1)) != nullptr);
}

int IsGateScript(lua_State* L) {
    CScriptCall call(L, "IsGate");
    return call.PushBool(AsGate(call.EntityByID(1)) != nullptr);
}

int IsGateOpenScript(lua_State* L) {
    CScriptCall call(L, "IsGateOpen");
    const CWallGate* gate = AsGate(call.Entity(1));
    // Every state but closed counts as open, so a gate in automatic mode answers true here and in
    // IsGateInAutomaticMode as well.
    return call.PushBool(gate != nullptr && gate->GetGateState() != CWallGate::GateClosed);
}

int IsGateInAutomaticModeScript(lua_State* L) {
    CScriptCall call(L, "IsGateInAutomaticMode");
    const CWallGate* gate = AsGate(call.EntityByID(1));
    return call.PushBool(gate != nullptr && gate->GetGateState() == CWallGate::GateAutomatic);
}

int DebugForceGateToThinkEnemiesAreNearScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_ForceGateToThinkEnemiesAreNear");
    // The second argument is passed through, so the same function both sets and clears the forced
    // state. Anything that is no gate is left alone.
    if (CWallGate* gate = AsGate(call.EntityByID(1))) gate->SetDbgForcedHasEnemiesNear(call.Bool(2));
    return 0;
}

int GetSegmentIDsFromTurretScript(lua_State* L) {
    CScriptCall call(L, "GetSegmentIDsFromTurret");
    const CWallTurret* turret = dynamic_cast<CWallTurret*>(call.EntityByID(1));
    // An entity that is no turret gives no results.
    if (turret == nullptr) return 0;
    std::vector<uint32_t> segments;
    // The IDs keep the turret's own order of its segments.
    for (uint32_t i = 0; i < turret->GetSegmentCount(); ++i) segments.push_back(turret->GetSegmentID(i));
    return call.PushIDs(segments);
}

int GetTurretIDsFromSegmentScript(lua_State* L) {
    CScriptCall call(L, "GetTurretIDsFromSegment");
    const CWallSegmentBase* segment = AsSegment(call.EntityByID(1));
    if (segment == nullptr) return 0;
    // Both IDs are pushed without a test, so a segment always gives two results and the second
    // turret keeps its place. A double holds any 32-bit ID exactly.
    return call.PushNumbers({static_cast<double>(segment->GetFirstTurret()),
                             static_cast<double>(segment->GetSecondTurret())});
}

int IsWallMountedByBattalionScript(lua_State* L) {
    CScriptCall call(L, "IsWallMountedByBattalion");
    CWallSegmentBase* segment = AsSegment(call.Entity(1));
    // The segment's observers are searched for the entity attached as its blocker; 0 means there
    // is none or the argument was no wall segment.
    const uint32_t blocking = segment != nullptr ? CAttachablePart::GetAttachedEntityOfType(
                                                       segment->ObserverEntities, ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT)
                                                 : 0u;
    // Despite the name, the answer is the ID of the blocking entity. With none, nothing is pushed,
    // and a Lua condition takes the missing value as false.
    return blocking != 0 ? call.PushNumber(blocking) : 0;
}

// The unit standing on the segment before the one blocking it.
int IsWallDefendedByBattalionScript(lua_State* L) {
    CScriptCall call(L, "IsWallDefendedByBattalion");
    // The entity is not cast to a segment here, so any entity is searched for the two attachments.
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    uint32_t defender = CAttachablePart::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_ENTITY_ON_WALLSEGMENT);
    // The blocking entity is only a fallback: with both attached, the one standing on the segment
    // is answered.
    if (defender == 0) {
        defender = CAttachablePart::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT);
    }
    return defender != 0 ? call.PushNumber(defender) : 0;
}

// --- defenders ----------------------------------------------------------------------------------

int PushDefenderQuery(lua_State* L, const char* name, uint32_t eventId) {
    CScriptCall call(L, name);
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // The query names the attachment type as well as the question, so it asks about the defender
    // places and not about other attachments of the entity.
    CEventAttachmentTypeGetInteger query(eventId, ATTACHMENT_DEFENDER_BUILDING);
    entity->HandleEvent(query);
    // The result is read straight after the event returns, so a behavior has to write its answer
    // while it handles the event.
    return call.PushNumber(query.Result);
}

int GetMaxDefendersScript(lua_State* L) { return PushDefenderQuery(L, "GetMaxDefenders", kEventGetMaxDefenders); }
int GetDefendersSlotsAvailableScript(lua_State* L) {
    return PushDefenderQuery(L, "GetDefendersSlotsAvailable", kEventGetFreeDefenderSlots);
}

// --- weapon slots -------------------------------------------------------------------------

bool AskSlotBool(CEntity& entity, uint32_t eventId, int32_t slot) {
    // Carries the slot along with the question; the caller picks the question by the ID.
    CEventWeaponSlotGetBool query(eventId, slot);
    entity.HandleEvent(query);
    return query.Value;
}

// An answer of 0 means no weapon in the slot, which is how HasSlotAutomaticWeapon reads it.
int32_t AskSlotWeapon(CEntity& entity, int32_t slot) {
    CEventWeaponSlotGetInt query(kEventGetSlotWeapon, slot);
    entity.HandleEvent(query);
    return query.Value;
}

// The entity of the first argument and the slot of the second when the
// entity's slot query accepts it; null otherwise.
CEntity* EntityWithValidSlot(CScriptCall& call, int32_t& slot) {
    CEntity* entity = call.Entity(1);
    // The slot is stored before anything is tested, so it holds a value even when null is
    // returned. The callers use it only with a non-null entity.
    slot = call.Int(2);
    if (entity == nullptr) return nullptr;
    if (!call.IsNumber(2)) return call.Fail("argument 2 is no slot"), nullptr;
    // No range is tested here: the entity decides which slots it has, and an entity that does not
    // accept the slot is treated like a missing one.
    return AskSlotBool(*entity, kEventIsValidWeaponSlot, slot) ? entity : nullptr;
}

// The second way to the slots: the functions that list or count weapons call this interface
// directly, while those for a single slot mostly send events.
IWeaponSlotBehavior* SlotsOf(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<IWeaponSlotBehavior>() : nullptr;
}

int HasWeaponSlotScript(lua_State* L) {
    CScriptCall call(L, "HasWeaponSlot");
    CEntity* entity = call.Entity(1);
    // A missing entity gives no result, while an entity without slots still gets a boolean.
    if (entity == nullptr) return 0;
    CEventGetValueBool query(kEventHasWeaponSlot);
    entity->HandleEvent(query);
    return call.PushBool(query.Result);
}

int ValidateWeaponSlotIdxScript(lua_State* L) {
    CScriptCall call(L, "ValidateWeaponSlotIdx");
    int32_t slot = 0;
    // A missing entity, a bad argument and a slot the entity rejects all answer false, so this
    // function always pushes one value. The slot number itself is not needed.
    return call.PushBool(EntityWithValidSlot(call, slot) != nullptr);
}

int GetAutomaticWeaponScript(lua_State* L) {
    CScriptCall call(L, "GetAutomaticWeapon");
    int32_t slot = 0;
    CEntity* entity = EntityWithValidSlot(call, slot);
    // A valid but empty slot answers the number 0; an invalid one gives no result at all.
    return entity != nullptr ? call.PushNumber(AskSlotWeapon(*entity, slot)) : 0;
}

int HasSlotAutomaticWeaponScript(lua_State* L) {
    CScriptCall call(L, "HasSlotAutomaticWeapon");
    int32_t slot = 0;
    CEntity* entity = EntityWithValidSlot(call, slot);
    return entity != nullptr ? call.PushBool(AskSlotWeapon(*entity, slot) != 0) : 0;
}

int IsWeaponCurrentlyDeliveredScript(lua_State* L) {
    CScriptCall call(L, "IsWeaponCurrentlyDelivered");
    int32_t slot = 0;
    CEntity* entity = EntityWithValidSlot(call, slot);
    // The slot is validated by one event and the delivery is asked by a second one, so the second
    // is sent only for a slot the entity has accepted.
    return entity != nullptr ? call.PushBool(AskSlotBool(*entity, kEventIsWeaponDelivered, slot)) : 0;
}

int GetWeaponSlotCountScript(lua_State* L) {
    CScriptCall call(L, "GetWeaponSlotCount");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    const IWeaponSlotBehavior* slots = SlotsOf(entity);
    // An existing entity without a slot behavior counts as having 0 slots; only a missing entity
    // gives no result.
    return call.PushNumber(slots != nullptr ? slots->GetSlotCount() : 0);
}

std::vector<uint32_t> WeaponsOf(const IWeaponSlotBehavior& slots) {
    std::vector<uint32_t> weapons;
    for (int32_t slot = 0; slot < slots.GetSlotCount(); ++slot) {
        // Empty slots are skipped, so a place in the list is not a slot number: slots holding 7, 0
        // and 9 give the list 7, 9.
        if (const uint32_t weapon = slots.GetWeapon(slot); weapon != 0) weapons.push_back(weapon);
    }
    return weapons;
}

int GetAutomaticWeaponListScript(lua_State* L) {
    CScriptCall call(L, "GetAutomaticWeaponList");
    const IWeaponSlotBehavior* slots = SlotsOf(call.Entity(1));
    // Without a slot behavior nothing is pushed.
    return slots != nullptr ? call.PushIDs(WeaponsOf(*slots)) : 0;
}

int HasAutomaticWeaponScript(lua_State* L) {
    CScriptCall call(L, "HasAutomaticWeapon");
    const IWeaponSlotBehavior* slots = SlotsOf(call.Entity(1));
    // Uses the same list as GetAutomaticWeaponList, so the two agree: true means at least one slot
    // holds a weapon ID other than 0.
    return slots != nullptr ? call.PushBool(!WeaponsOf(*slots).empty()) : 0;
}

int GetWeaponTypeListScript(lua_State* L) {
    CScriptCall call(L, "GetWeaponTypeList");
    const IWeaponSlotBehavior* slots = SlotsOf(call.Entity(1));
    const int32_t slot = call.Int(2);
    // This function calls the interface directly, without the valid slot event, so it checks the
    // range itself: with 2 slots, 0 and 1 pass and 2 gives no results. The null test must stay
    // first, because the slot count is read through the pointer.
    if (slots == nullptr || !call.IsNumber(2) || slot < 0 || slot >= slots->GetSlotCount()) return 0;
    std::vector<uint32_t> types;
    slots->GetWeaponTypes(slot, types);
    return call.PushIDs(types);
}

// GetTrap(building): the weapon in the first slot of its trap slots when
// that weapon is a trap; 0 otherwise.
int GetTrapScript(lua_State* L) {
    CScriptCall call(L, "GetTrap");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // Looked up by class ID, because the interface alone would not tell the trap slots from other
    // weapon slots on the same building. A building without them gives null, which ends as the
    // answer 0.
    const auto* traps = dynamic_cast<const IWeaponSlotBehavior*>(entity->GetBehaviorByClass(kTrapSlotBehaviorClassId));
    const uint32_t weapon = traps != nullptr ? traps->GetWeapon(0) : 0u;
    // The slot holds only an ID, so the weapon has to be looked up, and an ID that no longer leads
    // to an entity is answered with 0.
    CEntity* trap = weapon != 0 && GetEntityManager() != nullptr ? GetEntityManager()->LookupEntityByID(weapon) : nullptr;
    if (trap == nullptr) return call.PushNumber(0);
    CEventGetValueBool query(kEventIsTrap);
    // The question goes to the weapon itself and not to the building that carries it.
    trap->HandleEvent(query);
    return call.PushNumber(query.Result ? weapon : 0u);
}

// Used only for the debug function, the one function here that changes an entity.
#define WALL_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
// Used for the queries, whose events and calls ask an entity for a value.
#define WALL_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The name given here is the one scripts call. The functions built on a shared helper or a script
// call repeat it there, so both places have to be kept the same.
WALL_BOTH("IsWallSegment", IsWallSegmentScript);
WALL_BOTH("IsGate", IsGateScript);
WALL_BOTH("IsGateOpen", IsGateOpenScript);
WALL_BOTH("IsGateInAutomaticMode", IsGateInAutomaticModeScript);
WALL_GLOBAL("DEBUG_ForceGateToThinkEnemiesAreNear", DebugForceGateToThinkEnemiesAreNearScript);
WALL_BOTH("GetSegmentIDsFromTurret", GetSegmentIDsFromTurretScript);
WALL_BOTH("GetTurretIDsFromSegment", GetTurretIDsFromSegmentScript);
WALL_BOTH("IsWallMountedByBattalion", IsWallMountedByBattalionScript);
WALL_BOTH("IsWallDefendedByBattalion", IsWallDefendedByBattalionScript);
WALL_BOTH("GetMaxDefenders", GetMaxDefendersScript);
WALL_BOTH("GetDefendersSlotsAvailable", GetDefendersSlotsAvailableScript);
WALL_BOTH("HasWeaponSlot", HasWeaponSlotScript);
WALL_BOTH("ValidateWeaponSlotIdx", ValidateWeaponSlotIdxScript);
WALL_BOTH("GetAutomaticWeapon", GetAutomaticWeaponScript);
WALL_BOTH("HasSlotAutomaticWeapon", HasSlotAutomaticWeaponScript);
WALL_BOTH("IsWeaponCurrentlyDelivered", IsWeaponCurrentlyDeliveredScript);
WALL_BOTH("GetWeaponSlotCount", GetWeaponSlotCountScript);
WALL_BOTH("GetAutomaticWeaponList", GetAutomaticWeaponListScript);
WALL_BOTH("HasAutomaticWeapon", HasAutomaticWeaponScript);
WALL_BOTH("GetWeaponTypeList", GetWeaponTypeListScript);
WALL_BOTH("GetTrap", GetTrapScript);

}  // namespace
}  // namespace EGL::WallScript
