// The "Logic" functions that create and delete entities and tell their
// identity: type, owner, script name, categories, the names behind type and
// good numbers, and the three integers scripts keep on an entity.

#include <cmath>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"
#include "Script/Bindings/ScriptArguments.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// The arguments type, x, y, orientation (degrees), player of the creation
// functions, from index 1.
struct SEntityCreationArgs {
    // Zero until ReadEntityCreationArgs succeeds; the creation functions touch these fields only
    // after it returned true.
    uint32_t Type = 0;
    C2DVector Position;
    // Already converted from the script's degrees; stays 0 when the orientation argument is
    // absent.
    float Radians = 0.0f;
    int32_t Player = 0;
    // Set by the same call that reads Type. CreateEntityOnUnblockedLand dereferences it for the
    // block size without a null test, so it relies on being filled whenever the read succeeds.
    const CEntityProps* Props = nullptr;
};

// Reads the arguments left to right and stops at the first bad one, so after false the struct may
// be half filled and must not be used. Only the orientation may be left out; it then counts as 0
// degrees, while one that is present but no finite number fails the whole read. The position is
// checked for being finite here, and the callers test it against the grid themselves.
bool ReadEntityCreationArgs(CScriptCall& call, SEntityCreationArgs& args) {
    float degrees = 0.0f;
    if (!call.EntityType(1, args.Type, &args.Props) || !call.FinitePosition(2, 3, args.Position) ||
        (!call.IsAbsent(4) && !call.FiniteNumber(4, degrees)) || !call.Player(5, args.Player, true)) {
        return false;
    }
    // Scripts give degrees and CreateScriptEntity gets radians: 90 becomes about 1.571.
    args.Radians = static_cast<float>(degrees * kScriptDegreesToRadians);
    return true;
}

// CreateEntity(type, x, y, orientation, player): the new ID; no result off
// the landscape's grid or when nothing was made.
int CreateEntityScript(lua_State* L) {
    CScriptCall call(L, "CreateEntity");
    SEntityCreationArgs args;
    if (!ReadEntityCreationArgs(call, args)) return 0;
    // This test has to come before the creation, because reading the arguments accepts finite
    // coordinates far off the map.
    if (!IsScriptPositionOnGrid(args.Position)) {
        call.Fail("(%.1f, %.1f) lies outside the map", args.Position.X, args.Position.Y);
        return 0;
    }
    const uint32_t id = CreateScriptEntity(args.Type, args.Position, args.Radians, args.Player);
    // An ID of 0 means nothing was made. The script then gets no result at all, whereas
    // CreateEntityAtBuilding pushes the 0.
    return id != 0 ? call.PushNumber(id) : 0;
}

// CreateEntityOnUnblockedLand(type, x, y, orientation, player): a blocked
// position moves to the nearest square free for the type's size within ten
// times its block size.
int CreateEntityOnUnblockedLandScript(lua_State* L) {
    CScriptCall call(L, "CreateEntityOnUnblockedLand");
    SEntityCreationArgs args;
    const CLandscape* landscape = GetScriptLandscape();
    // The arguments are read first, so bad ones are handled before the landscape is looked at.
    // Either problem ends without a result.
    if (!ReadEntityCreationArgs(call, args) || landscape == nullptr) return 0;
    // Starts as a copy of the requested point. It is both the output of the search below and the
    // value used unchanged when the point is free.
    C2DVector position = args.Position;
    const int32_t size = args.Props->BlockSize;
    if (landscape->IsPositionBlockedForSize(args.Position, size)) {
        // The search radius grows with the type: a block size of 3 gives 3 * 100 * 10 = 3000 world
        // units. The requested point is passed separately from the output, so it stays available
        // for the comparison that follows.
        landscape->FindUnblockedPositionForSizeInTorus(position, args.Position, args.Position, size,
                                                       static_cast<float>(size) * 100.0f * 10.0f, 0.0f);
        // An unmoved position is taken as the sign that the search found nothing. Both coordinates
        // have to be unchanged, so a shift along X alone counts as a found place. The tolerance is
        // far below the spacing of floats at usual map coordinates, which makes this in effect a
        // test for equality.
        if (std::fabs(position.X - args.Position.X) < 1e-10f && std::fabs(position.Y - args.Position.Y) < 1e-10f) {
            call.Fail("no free place near (%.1f, %.1f)", args.Position.X, args.Position.Y);
            return 0;
        }
    }
    // Tests the final position, so it covers both a point the search moved and a free one taken as
    // given.
    if (!IsScriptPositionOnGrid(position)) {
        call.Fail("(%.1f, %.1f) lies outside the map", position.X, position.Y);
        return 0;
    }
    const uint32_t id = CreateScriptEntity(args.Type, position, args.Radians, args.Player);
    return id != 0 ? call.PushNumber(id) : 0;
}

// CreateEntityAtBuilding(type, building, orientation, player): at the
// building's entrance; 0 when the entity is no building or nothing was made.
int CreateEntityAtBuildingScript(lua_State* L) {
    // The argument order differs from the other creation functions (a building replaces x and y),
    // so the arguments are read here and not by ReadEntityCreationArgs. Each way out pushes a
    // number, and a script can compare the result with 0 without first testing for nil.
    CScriptCall call(L, "CreateEntityAtBuilding");
    uint32_t type = 0;
    int32_t player = 0;
    float degrees = 0.0f;
    if (!call.EntityType(1, type)) return call.PushNumber(0);
    // One null test serves for whatever keeps argument 2 from yielding a building.
    CBuilding* building = CEntity::CastEntityToBuilding(call.Entity(2));
    if (building == nullptr) {
        call.Fail("argument 2 is no building");
        return call.PushNumber(0);
    }
    if ((!call.IsAbsent(3) && !call.FiniteNumber(3, degrees)) || !call.Player(4, player, true)) {
        return call.PushNumber(0);
    }
    // The entrance is used as it is: no test for blocked land and no search for a free square,
    // unlike CreateEntityOnUnblockedLand.
    const C2DVector position = building->GetEntrancePosition();
    if (!IsScriptPositionOnGrid(position)) {
        call.Fail("the entrance (%.1f, %.1f) lies outside the map", position.X, position.Y);
        return call.PushNumber(0);
    }
    return call.PushNumber(
        CreateScriptEntity(type, position, static_cast<float>(degrees * kScriptDegreesToRadians), player));
}

// Deletes the entity with the ID at 1 and gives no result. When the lookup yields null, nothing is
// deleted.
int DestroyEntityScript(lua_State* L) {
    CScriptCall call(L, "DestroyEntity");
    if (CEntity* entity = call.EntityByID(1)) entity->Delete(false);
    return 0;
}

// ChangeEntityPlayerID(id, player): the entity's ID afterwards (a new one
// when it was re-created for the player); 0 for no entity.
int ChangeEntityPlayerIDScript(lua_State* L) {
    // The result tells three cases apart: 0 without an entity or a logic, the unchanged ID when
    // the player argument is bad and nothing was done, and otherwise what the reassignment
    // returns. Scripts must go on with the returned ID, since the one they passed may no longer
    // name the entity.
    CScriptCall call(L, "ChangeEntityPlayerID");
    CEntity* entity = call.EntityByID(1);
    CGameLogic* logic = CGameLogic::Get();
    if (entity == nullptr || logic == nullptr) return call.PushNumber(0);
    int32_t player = 0;
    if (!call.Player(2, player)) return call.PushNumber(entity->GetID());
    // The entity pointer must not be used after this call, as the entity may have been re-created
    // under another ID.
    return call.PushNumber(logic->ReassignEntityToPlayer(entity->GetID(), player));
}

// Bound below under two names, so that scripts calling either of them run on without an error. It
// reads no arguments, changes nothing and returns no results.
int DoNothingEntityScript(lua_State*) { return 0; }

// --- identity and names --------------------------------------------------------------------------

int GetEntityTypeScript(lua_State* L) {
    // Pushes 0 when there is no entity, so the script gets a number either way.
    CScriptCall call(L, "GetEntityType");
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->EntityType : 0);
}

// Pushes 0 for a missing entity. An entity whose PlayerID is 0 gives the same answer, so 0 alone
// does not prove that the entity is gone.
int EntityGetPlayerScript(lua_State* L) {
    CScriptCall call(L, "EntityGetPlayer");
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->PlayerID : 0);
}

// A missing entity and one without a name both give "", so this cannot serve as a test for
// existence.
int GetEntityNameScript(lua_State* L) {
    CScriptCall call(L, "GetEntityName");
    const CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return call.PushString("");
    call.Lua().PushString(entity->Name);
    return 1;
}

// SetEntityName(id, name): nil or "" only unregisters the old name.
int SetEntityNameScript(lua_State* L) {
    CScriptCall call(L, "SetEntityName");
    CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return 0;
    // Stays empty when argument 2 is absent, and SetName then receives the empty name. An argument
    // that is present but has no text, such as a table, is reported and leaves the old name in
    // place.
    Tw::CStr name;
    if (call.Text(2) != nullptr) {
        call.Lua().ToCStr(2, name);
    } else if (!call.IsAbsent(2)) {
        call.Fail("argument 2 is no name");
        return 0;
    }
    entity->SetName(name);
    return 0;
}

// The ID registered under a name (a number is looked up as its text).
uint32_t EntityIDOfName(CScriptCall& call, int index) {
    const char* name = call.Text(index);
    const CEntityManager* entities = GetEntityManager();
    // 0 stands for no text, no entity manager or an unknown name alike.
    return name != nullptr && entities != nullptr ? entities->GetEntityIDByScriptName(name) : 0;
}

// Since the argument is taken as text, the number 12 asks for an entity named "12", not for the
// entity with ID 12.
int GetEntityIDByNameScript(lua_State* L) {
    CScriptCall call(L, "GetEntityIDByName");
    return call.PushNumber(EntityIDOfName(call, 1));
}

// The live entity an ID or a name names; null for any other argument.
CEntity* EntityOfIDOrName(CScriptCall& call, int index) {
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return nullptr;
    // Numbers are handled first and always mean an ID here; without this branch 12 would be looked
    // up as the name "12", as GetEntityIDByName does.
    if (call.IsNumber(index)) {
        const double id = call.Lua().ToNumber(index);
        // The range is tested before the cast because converting a double outside the range of
        // uint32_t is undefined in C++. NaN fails both comparisons and gives null as well.
        // Fractions are cut off: 7.9 looks up ID 7.
        return id >= 1.0 && id <= 4294967295.0 ? entities->LookupEntityByID(static_cast<uint32_t>(id)) : nullptr;
    }
    const uint32_t id = EntityIDOfName(call, index);
    return id != 0 ? entities->LookupEntityByID(id) : nullptr;
}

// True whenever no entity is found, which includes names that were never registered and arguments
// that are neither ID nor name. The lookup goes through EntityOfIDOrName, where a missing entity
// is an ordinary answer and not reported with Fail.
int IsEntityDestroyedScript(lua_State* L) {
    CScriptCall call(L, "IsEntityDestroyed");
    return call.PushBool(EntityOfIDOrName(call, 1) == nullptr);
}

// Asks for more than existence: an entity still found with a Health of 0 is neither alive here nor
// destroyed for IsEntityDestroyed. The two functions are therefore not opposites.
int IsEntityAliveScript(lua_State* L) {
    CScriptCall call(L, "IsEntityAlive");
    const CEntity* entity = EntityOfIDOrName(call, 1);
    return call.PushBool(entity != nullptr && entity->Health > 0);
}

// The script value index 1 to 3 at the index, as 0 to 2.
bool ScriptingValueIndex(CScriptCall& call, int index, int32_t& slot) {
    // Scripts count from 1 and the array from 0: 3 becomes slot 2, while 0 becomes -1 and 4
    // becomes 3, which are both refused. The callers index ScriptingValues without a further
    // check, so these bounds must fit that array. The message adds the 1 again to show the
    // script's own number.
    slot = call.Int(index) - 1;
    if (!call.IsNumber(index) || slot < 0 || slot > 2) return call.Fail("%d is no script value index", slot + 1);
    return true;
}

// Stores the integer at 3 in the slot chosen by 2. The entity is tested first, so without one the
// index is not examined; in both failing cases nothing is written.
int SetEntityScriptingValueScript(lua_State* L) {
    CScriptCall call(L, "SetEntityScriptingValue");
    CEntity* entity = call.EntityByID(1);
    int32_t slot = 0;
    if (entity != nullptr && ScriptingValueIndex(call, 2, slot)) entity->ScriptingValues[slot] = call.Int(3);
    return 0;
}

// Gives no result, rather than 0, for a missing entity or a bad index, because 0 is also a value
// that a script may have stored.
int GetEntityScriptingValueScript(lua_State* L) {
    CScriptCall call(L, "GetEntityScriptingValue");
    const CEntity* entity = call.EntityByID(1);
    int32_t slot = 0;
    if (entity == nullptr || !ScriptingValueIndex(call, 2, slot)) return 0;
    return call.PushNumber(entity->ScriptingValues[slot]);
}

// --- types, goods and categories ----------------------------------------------------------------

// The name of an ID: nil for 0, "" beyond the manager's last ID.
int PushIDName(CScriptCall& call, const Tw::CIDManager* manager) {
    const double value = call.Lua().ToNumber(1);
    if (value == 0.0) return call.PushNil();
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    // Negative numbers and fractions below 1 such as 0.5 also end here and are reported; 2.7
    // passes and is cut to 2.
    if (!(value >= 1.0 && value < 4294967296.0)) {
        call.Fail("%g is no type", value);
        return call.PushString("");
    }
    return call.PushString(GetIDName(manager, static_cast<uint32_t>(value)));
}

// The ID of a name, 0 when unknown.
int PushNameID(CScriptCall& call, const Tw::CIDManager* manager) {
    const char* name = call.Text(1);
    // Missing text, an empty name and a missing manager are answered with 0 before the manager is
    // asked.
    if (name == nullptr || name[0] == '\0' || manager == nullptr) return call.PushNumber(0);
    return call.PushNumber(manager->GetIDByName(name));
}

// Shares PushIDName with GetGoodTypeName; the two differ only in the ID manager they pass, so a
// change to the helper affects both.
int GetEntityTypeNameScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypeName");
    return PushIDName(call, GetEntityTypeIDs());
}

// The reverse of GetEntityTypeName. An unknown name quietly gives 0, which that function in turn
// answers with nil.
int GetEntityTypeIDScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypeID");
    return PushNameID(call, GetEntityTypeIDs());
}

int GetGoodTypeNameScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTypeName");
    return PushIDName(call, GetGoodIDs());
}

int GetGoodTypeIDScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTypeID");
    return PushNameID(call, GetGoodIDs());
}

// A valid entity category at the index.
bool EntityCategory(CScriptCall& call, int index, uint32_t& category) {
    // The sign is tested before the cast, since -1 would otherwise turn into 4294967295. Whatever
    // is no positive number becomes 0 and is left to IsValidID to judge.
    category = call.IsNumber(index) && call.Int(index) > 0 ? static_cast<uint32_t>(call.Int(index)) : 0u;
    if (!IsValidID(GetEntityCategoryIDs(), category)) return call.Fail("argument %d is no entity category", index);
    return true;
}

// An invalid category is reported and gives no result, unlike the type and good names, which
// answer with nil or "".
int GetEntityCategoryNameScript(lua_State* L) {
    CScriptCall call(L, "GetEntityCategoryName");
    uint32_t category = 0;
    if (!EntityCategory(call, 1, category)) return 0;
    return call.PushString(GetIDName(GetEntityCategoryIDs(), category));
}

// Every type of the category, ascending, as separate results.
int GetEntityTypesInCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypesInCategory");
    uint32_t category = 0;
    const Tw::CIDManager* types = GetEntityTypeIDs();
    if (!EntityCategory(call, 1, category) || types == nullptr) return 0;
    int pushed = 0;
    // Counts from 1, as 0 stands for no type, and GetNumberOfIDs() is the exclusive end. Going
    // upwards is what makes the results ascending.
    for (uint32_t type = 1; type < types->GetNumberOfIDs(); ++type) {
        const CEntityProps* props = GetEntityTypeProps(type);
        if (props == nullptr || !props->HasCategory(category)) continue;
        // A C function has only a limited number of free Lua stack slots, so room is asked for
        // before each push. When there is none, the list ends early and the script gets the types
        // pushed so far.
        if (!call.RoomFor(1)) break;
        call.PushNumber(type);
        ++pushed;
    }
    return pushed;
}

// 1 or 0 (numbers).
int IsEntityTypeInCategoryScript(lua_State* L) {
    CScriptCall call(L, "IsEntityTypeInCategory");
    uint32_t type = 0;
    uint32_t category = 0;
    const CEntityProps* props = nullptr;
    // props is dereferenced below without a test, which relies on EntityType setting it whenever
    // it returns true. Bad arguments give 0, the same answer as for a type outside the category.
    if (!call.EntityType(1, type, &props) || !EntityCategory(call, 2, category)) return call.PushNumber(0);
    return call.PushNumber(props->HasCategory(category) ? 1 : 0);
}

// Like IsEntityTypeInCategory, but the type comes from a live entity and its props are looked up
// here, so they are tested for null and count as not in the category when missing.
int IsEntityInCategoryScript(lua_State* L) {
    CScriptCall call(L, "IsEntityInCategory");
    const CEntity* entity = call.EntityByID(1);
    uint32_t category = 0;
    if (entity == nullptr || !EntityCategory(call, 2, category)) return call.PushNumber(0);
    const CEntityProps* props = GetEntityTypeProps(entity->EntityType);
    return call.PushNumber(props != nullptr && props->HasCategory(category) ? 1 : 0);
}

// Bad arguments give no result, while a valid good that the type does not cost gives 0. With a
// cost list of 50 of good 2 and 20 of good 5, asking for good 5 gives 20 and asking for good 7
// gives 0.
int GetEntityTypeCostOfGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypeCostOfGoodType");
    uint32_t type = 0;
    uint32_t good = 0;
    const CEntityProps* props = nullptr;
    if (!call.EntityType(1, type, &props) || !call.GoodType(2, good)) return 0;
    uint32_t amount = 0;
    for (const CGoodAmount& entry : props->Cost.Amounts) {
        if (entry.GoodType == good) {
            amount = entry.Amount;
            // The first entry of a good decides; a second entry of the same good would not be
            // added.
            break;
        }
    }
    return call.PushNumber(amount);
}

// Good and amount of every entry of the type's cost list.
int GetEntityTypeFullCostScript(lua_State* L) {
    CScriptCall call(L, "GetEntityTypeFullCost");
    uint32_t type = 0;
    const CEntityProps* props = nullptr;
    if (!call.EntityType(1, type, &props)) return 0;
    int pushed = 0;
    for (const CGoodAmount& entry : props->Cost.Amounts) {
        // Room is asked for a whole pair, so a list cut short never ends with a good that lacks
        // its amount. A list of 50 of good 2 and 20 of good 5 returns the four numbers 2, 50, 5,
        // 20.
        if (!call.RoomFor(2)) break;
        pushed += call.PushNumbers({static_cast<double>(entry.GoodType), static_cast<double>(entry.Amount)});
    }
    return pushed;
}

// Functions that create, delete or change entities are registered through the Global list, and the
// queries through the other one. GetEntityScriptingValue is the one reader that sits in the Global
// list, beside its setter.
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "CreateEntity", CreateEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "CreateEntityOnUnblockedLand",
                    CreateEntityOnUnblockedLandScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "CreateEntityAtBuilding",
                    CreateEntityAtBuildingScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DestroyEntity", DestroyEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ChangeEntityPlayerID",
                    ChangeEntityPlayerIDScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SuspendAllEntities", DoNothingEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ResumeAllEntities", DoNothingEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityType", GetEntityTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "EntityGetPlayer", EntityGetPlayerScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityName", GetEntityNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityName", SetEntityNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityIDByName", GetEntityIDByNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "IsEntityDestroyed", IsEntityDestroyedScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "IsEntityAlive", IsEntityAliveScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetEntityScriptingValue",
                    SetEntityScriptingValueScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "GetEntityScriptingValue",
                    GetEntityScriptingValueScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityTypeName", GetEntityTypeNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityTypeID", GetEntityTypeIDScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetGoodTypeName", GetGoodTypeNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetGoodTypeID", GetGoodTypeIDScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityCategoryName", GetEntityCategoryNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityTypesInCategory",
                    GetEntityTypesInCategoryScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "IsEntityTypeInCategory",
                    IsEntityTypeInCategoryScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "IsEntityInCategory", IsEntityInCategoryScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityTypeCostOfGoodType",
                    GetEntityTypeCostOfGoodTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetEntityTypeFullCost",
                    GetEntityTypeFullCostScript);

}  // namespace
}  // namespace EGL
