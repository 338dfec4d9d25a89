// The "Logic" functions over the map's territories (owner, name, price,
// the building that acquires them, the entities inside one), over the herds
// of animals (migration and hunger) and over the players' technologies.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// IDs a territory search pushes at once.
constexpr int64_t kTerritorySearchPage = 16;
// Soldiers, attackable settlers, settlers, animals, herbivores, carnivores
// and buildings.
constexpr uint32_t kTerritorySearchAccessMask = 254;

// Null while no game logic exists or while the logic has no territory manager. Handlers that have
// passed TerritoryID call this again and dereference the result unchecked, because TerritoryID
// returns true only when it found the manager; the handlers that do not use TerritoryID test the
// pointer themselves.
CTerritoryManager* ScriptTerritories() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetTerritories() : nullptr;
}

// The territory ID at the index when a territory with that ID exists.
bool TerritoryID(CScriptCall& call, int index, uint32_t& id) {
    // An argument that is no number becomes -1, which the range test below refuses. The value
    // stays a double so that fractions and huge numbers can still be recognised.
    const double value = call.IsNumber(index) ? call.Lua().ToNumber(index) : -1.0;
    const CTerritoryManager* territories = ScriptTerritories();
    // The range is tested before the cast because converting a double outside the range of
    // uint32_t is undefined in C++; such values leave 0 in id. The output is therefore written on
    // failure too, and a caller must go by the return value and not by id.
    id = value >= 0.0 && value < kTerritoryIDCount ? static_cast<uint32_t>(value) : 0u;
    // Whole numbers only: 2.5 has been cut to id 2 above, but differs from its floor 2 and is
    // refused, so it can't silently name territory 2. NaN fails the same comparison, as it is
    // unequal even to itself. HasTerritory comes last and sees only an id made from a value in
    // range.
    if (territories == nullptr || value != std::floor(value) || value < 0.0 ||
        value >= kTerritoryIDCount || !territories->HasTerritory(id)) {
        return call.Fail("%g is no territory", value);
    }
    return true;
}

// Applies the same tests as TerritoryID but answers false without calling Fail, so a script can
// probe an ID with it. The cast sits behind the range and floor tests and runs only for whole
// numbers in range. A change to the tests in one place belongs in the other as well.
int IsValidTerritoryIDScript(lua_State* L) {
    CScriptCall call(L, "IsValidTerritoryID");
    const double value = call.IsNumber(1) ? call.Lua().ToNumber(1) : -1.0;
    const CTerritoryManager* territories = ScriptTerritories();
    return call.PushBool(territories != nullptr && value >= 0.0 && value < kTerritoryIDCount &&
                         value == std::floor(value) && territories->HasTerritory(static_cast<uint32_t>(value)));
}

// GetTerritoryAtPosition(x, y): the territory of the square.
int GetTerritoryAtPositionScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryAtPosition");
    C2DVector position;
    const CTerritoryManager* territories = ScriptTerritories();
    // Without a manager or a usable position the script gets no value, which differs from an
    // answer of territory 0.
    if (territories == nullptr || !call.WorldPosition(1, 2, position)) return 0;
    // World units become square numbers by rounding to the nearest hundred: x = 140 gives
    // floor(1.9) = 1 and x = 160 gives floor(2.1) = 2. Square n is thus centred on n * 100, the
    // same scale PushEntitiesInTerritory uses to turn squares back into world units.
    return call.PushNumber(territories->GetTerritoryIDAt(static_cast<int32_t>(std::floor(position.X * 0.01f + 0.5f)),
                                                         static_cast<int32_t>(std::floor(position.Y * 0.01f + 0.5f))));
}

// An unknown territory gives no result at all, not an empty name.
int GetTerritoryNameScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryName");
    uint32_t id = 0;
    if (!TerritoryID(call, 1, id)) return 0;
    return call.PushString(ScriptTerritories()->GetTerritory(id).Name.c_str());
}

// No result for an unknown territory, so the script can tell this case from any player number.
int GetTerritoryPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryPlayerID");
    uint32_t id = 0;
    if (!TerritoryID(call, 1, id)) return 0;
    return call.PushNumber(ScriptTerritories()->GetTerritoryPlayerID(id));
}

// SetTerritoryPlayerID(territory, player 0 to 8)
int SetTerritoryPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "SetTerritoryPlayerID");
    uint32_t id = 0;
    int32_t player = 0;
    // The territory is checked before the player, and the setter runs only when both hold;
    // otherwise the owner stays as it was.
    if (TerritoryID(call, 1, id) && call.Player(2, player, true)) ScriptTerritories()->SetTerritoryPlayerID(id, player);
    return 0;
}

// Unlike the name and the owner, this pushes a number in any case: 0 stands in for the building
// when the territory is not valid.
int GetTerritoryAcquiringBuildingIDScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryAcquiringBuildingID");
    uint32_t id = 0;
    return call.PushNumber(TerritoryID(call, 1, id) ? ScriptTerritories()->GetTerritoryAcquiringBuildingID(id) : 0);
}

// The price functions take any ID: one without record is of class 1.
uint32_t PriceTerritoryID(CScriptCall& call) {
    // A missing or non-numeric argument counts as ID 0. Numbers that don't fit 32 bits, negative
    // ones and NaN become 0xFFFFFFFF, which keeps the cast defined. Fractions are cut, so 3.7 asks
    // for territory 3, where TerritoryID would refuse it.
    const double value = call.IsNumber(1) ? call.Lua().ToNumber(1) : 0.0;
    return value >= 0.0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0xFFFFFFFFu;
}

// Gives the price class, not an amount; GetTerritoryGoldPriceScript gives the price itself.
// Without a manager the answer is 1, the same class an ID without a record has.
int GetTerritoryPriceScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryPrice");
    const CTerritoryManager* territories = ScriptTerritories();
    return call.PushNumber(territories != nullptr ? territories->GetTerritoryPriceCategory(PriceTerritoryID(call)) : 1);
}

// The ID goes through PriceTerritoryID, so an odd argument still yields a number. Without a
// manager the price is 0.
int GetTerritoryGoldPriceScript(lua_State* L) {
    CScriptCall call(L, "GetTerritoryGoldPrice");
    const CTerritoryManager* territories = ScriptTerritories();
    return call.PushNumber(territories != nullptr ? territories->GetTerritoryPrice(PriceTerritoryID(call)) : 0);
}

// SetTerritoryPrice(territory, class): territories 1 to 255 with a record.
int SetTerritoryPriceScript(lua_State* L) {
    CScriptCall call(L, "SetTerritoryPrice");
    uint32_t id = 0;
    if (!TerritoryID(call, 1, id)) return 0;
    // TerritoryID lets 0 through when the manager has a record for it, so it has to be turned away
    // here separately.
    if (id == 0) {
        call.Fail("territory 0 has no price");
        return 0;
    }
    ScriptTerritories()->SetTerritoryPriceCategory(id, call.Int(2));
    return 0;
}

// Takes no territory: the rebuild is asked of the manager as a whole, and nothing is pushed.
int CalculateTerritoryBorderPinsScript(lua_State* L) {
    CScriptCall call(L, "CalculateTerritoryBorderPins");
    if (CTerritoryManager* territories = ScriptTerritories()) territories->RebuildBorderPins();
    return 0;
}

// The territory search: the entities the predicate accepts in the
// territory (of the player when it is 0 to 8), from the index start on, at
// most a page of them.  A negative start gives nothing.
int PushEntitiesInTerritory(CScriptCall& call, const IEntityPredicate& kind) {
    uint32_t id = 0;
    if (!TerritoryID(call, 1, id)) return 0;
    const double startValue = call.IsNumber(4) ? call.Lua().ToNumber(4) : 0.0;
    // Written as a negated comparison so that NaN is refused along with negative numbers; a plain
    // "less than 0" would let NaN through to the cast below.
    if (!(startValue >= 0.0)) {
        call.Fail("the start %g is negative", startValue);
        return 0;
    }
    // Starts of 2^32 and more are held at 2^32, so the conversion to int64_t and the sum with the
    // page size can't overflow. A fraction is cut.
    const int64_t start = startValue < 4294967296.0 ? static_cast<int64_t>(startValue) : int64_t{4294967296};
    const STerritoryRecord& record = ScriptTerritories()->GetTerritory(id);
    // The record's bounds are squares with both ends included, hence the + 1: MinX 10 and MaxX 13
    // make w = 4. Working in 64 bits keeps the difference of the bounds from overflowing.
    const int64_t w = std::llabs(static_cast<int64_t>(record.MinX) - record.MaxX) + 1;
    const int64_t h = std::llabs(static_cast<int64_t>(record.MinY) - record.MaxY) + 1;
    // Centre and radius in world units, 100 to a square. With X 10 to 13 and Y 20 to 22, w = 4 and
    // h = 3, the centre is ((2 + 10) * 100, (1 + 20) * 100) = (1200, 2100), as h / 2 drops the
    // half, and the radius is 0.5 * sqrt(400 * 400 + 300 * 300) = 250, half the diagonal of the
    // box.
    const C2DVector centre(static_cast<float>((w / 2 + record.MinX) * 100), static_cast<float>((h / 2 + record.MinY) * 100));
    const float radius = 0.5f * std::sqrt(static_cast<float>(w * 100 * w * 100 + h * 100 * h * 100));

    // Anything but a number turns into -1, which lies outside 0 to 8 and so switches the owner
    // test off below.
    const int32_t player = call.IsNumber(2) ? call.Int(2) : -1;
    const CPlayerPredicate ofPlayer(player, CPlayerPredicate::ModeSamePlayer);
    const CTerritoryPredicate inTerritory(id);
    // The conjunction has room for three predicates, the most that are added here; a further
    // condition needs a larger number. It is given addresses, so the predicates are locals that
    // live until the search has returned. The territory test is needed because a circle around the
    // bounding box also takes in neighbouring territories.
    TStaticEntityPredicateConjunction<3> predicate;
    if (player >= 0 && player <= 8) predicate.Add(&ofPlayer);
    predicate.Add(&inTerritory);
    predicate.Add(&kind);

    std::vector<uint32_t> found;
    CPickFirst collect;
    collect.SetResults(&found);
    // The page is cut out of the collected list afterwards, so the search has to gather the
    // skipped entities as well: start 32 asks for 48 and pushes found[32] to found[47]. Each page
    // runs the search anew. The sum is capped to fit the 32-bit maximum.
    collect.SetMaximum(static_cast<uint32_t>(std::min<int64_t>(start + kTerritorySearchPage, 0xFFFFFFFFll)));
    FindEntitiesInRange(collect, centre, radius, kTerritorySearchAccessMask, &predicate);
    // A start at or behind the end gives no values, which is how a script paging in steps of 16
    // notices that it is done.
    if (start >= static_cast<int64_t>(found.size())) return 0;
    const int count = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(found.size()) - start, kTerritorySearchPage));
    // Up to 16 values go onto the Lua stack, so room is asked for before the first push, and
    // without it nothing is pushed.
    if (!call.RoomFor(count)) return 0;
    for (int i = 0; i < count; ++i) call.PushNumber(found[static_cast<size_t>(start + i)]);
    return count;
}

// GetEntitiesOfTypeInTerritory(territory, player, type, start)
int GetEntitiesOfTypeInTerritoryScript(lua_State* L) {
    CScriptCall call(L, "GetEntitiesOfTypeInTerritory");
    uint32_t type = 0;
    // The type is checked first, so a wrong one ends the call before any search. The temporary
    // predicate below lives until PushEntitiesInTerritory has returned, which is long enough as it
    // is used only during that call.
    if (!call.EntityType(3, type)) return 0;
    return PushEntitiesInTerritory(call, CEntityTypePredicate(type));
}

// GetEntitiesOfCategoryInTerritory(territory, player, category, start)
int GetEntitiesOfCategoryInTerritoryScript(lua_State* L) {
    CScriptCall call(L, "GetEntitiesOfCategoryInTerritory");
    const int32_t category = call.Int(3);
    // Zero and negative numbers are refused before the cast, which would turn -1 into 4294967295.
    if (!call.IsNumber(3) || category <= 0 || !IsValidID(GetEntityCategoryIDs(), static_cast<uint32_t>(category))) {
        call.Fail("argument 3 is no entity category");
        return 0;
    }
    return PushEntitiesInTerritory(call, CEntityCategoryPredicate(static_cast<uint32_t>(category)));
}

// --- herds ---------------------------------------------------------------------------------------

uint32_t SpawnerOf(CEntity& entity) {
    // Callers take 0 to mean that the entity has no spawner.
    return CEntity::GetAttachedEntityOfType(entity.ObserverEntities, ATTACHMENT_SPAWNER_SPAWNED);
}

// The herd territory T of the entity: its own, else its spawner's.
template <class T>
T* HerdTerritory(CEntity* entity) {
    if (entity == nullptr) return nullptr;
    // The entity itself comes first, so a spawner passed by a script answers directly and an
    // animal is led to its spawner. Null comes back when neither holds a T, when the attachment is
    // missing or when the spawner's ID no longer finds an entity.
    if (T* own = FindBehaviorInterface<T>(*entity)) return own;
    CEntityManager* entities = GetEntityManager();
    const uint32_t spawnerID = SpawnerOf(*entity);
    CEntity* spawner = entities != nullptr && spawnerID != 0 ? entities->LookupEntityByID(spawnerID) : nullptr;
    return spawner != nullptr ? FindBehaviorInterface<T>(*spawner) : nullptr;
}

int GetAnimalSpawnerScript(lua_State* L) {
    CScriptCall call(L, "GetAnimalSpawner");
    CEntity* entity = call.Entity(1);
    const uint32_t spawner = entity != nullptr ? SpawnerOf(*entity) : 0;
    // The 0 in the last branch is the count of results, not an ID: an entity without spawner gives
    // the script no value.
    return spawner != 0 ? call.PushNumber(spawner) : 0;
}

// DoesAnimalMigrate(animal or spawner): false for meat eaters.
int DoesAnimalMigrateScript(lua_State* L) {
    CScriptCall call(L, "DoesAnimalMigrate");
    CEntity* entity = call.Entity(1);
    // Three outcomes: false for a carnivore territory, the herd's flag for a herbivore one, and no
    // value when the entity belongs to neither or does not exist.
    if (HerdTerritory<ICarnivoreTerritoryBehavior>(entity) != nullptr) return call.PushBool(false);
    if (const auto* herbivores = HerdTerritory<IHerbivoreTerritoryBehavior>(entity)) {
        return call.PushBool(herbivores->GetMigrateFlag());
    }
    return 0;
}

// The flag belongs to the herd territory, so naming one animal without a territory of its own
// changes it for the others of the same spawner too. Carnivores and other entities are left alone
// without a message.
int SetAnimalMigrationScript(lua_State* L) {
    CScriptCall call(L, "SetAnimalMigration");
    if (auto* herbivores = HerdTerritory<IHerbivoreTerritoryBehavior>(call.Entity(1))) {
        herbivores->SetMigrateFlag(call.Truth(2));
    }
    return 0;
}

// Looks at the entity itself only and does not go on to its spawner as HerdTerritory does, so the
// script must pass the entity that holds the territory, not one of its animals.
ICarnivoreTerritoryBehavior* ScriptCarnivorePack(CScriptCall& call) {
    CEntity* entity = call.EntityByID(1);
    ICarnivoreTerritoryBehavior* pack =
        entity != nullptr ? FindBehaviorInterface<ICarnivoreTerritoryBehavior>(*entity) : nullptr;
    if (entity != nullptr && pack == nullptr) call.Fail("entity %u holds no meat eaters", entity->GetID());
    return pack;
}

// MakeCarnivoresHungry(territory entity, aggressive)
int MakeCarnivoresHungryScript(lua_State* L) {
    CScriptCall call(L, "MakeCarnivoresHungry");
    if (ICarnivoreTerritoryBehavior* pack = ScriptCarnivorePack(call)) {
        // The hunger is set exactly to the pack's own threshold for the chosen kind of hunt, so no
        // fixed number is needed here.
        pack->SetHunger(call.Truth(2) ? pack->GetHungerThresholdForAggressiveHunt()
                                      : pack->GetHungerThresholdForHunt());
    }
    return 0;
}

// The counterpart of MakeCarnivoresHungryScript: hunger goes back to 0.
int MakeCarnivoresContentedScript(lua_State* L) {
    CScriptCall call(L, "MakeCarnivoresContented");
    if (ICarnivoreTerritoryBehavior* pack = ScriptCarnivorePack(call)) pack->SetHunger(0.0f);
    return 0;
}

// --- technologies -------------------------------------------------------------------------------

// The technology states of the existing player at 1.
CTechnologyStateMgr* ScriptTechnologyStates(CScriptCall& call) {
    // The states are part of the player's status, so the pointer is borrowed and is used within
    // the one script call.
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    return status != nullptr ? &status->GetTechnologyStates() : nullptr;
}

bool TechnologyID(CScriptCall& call, int index, uint32_t& technology) {
    const int32_t value = call.Int(index);
    // Numbers below 1 become 0 and don't wrap round to a huge ID; IsValidID then decides. The
    // output is set on failure too.
    technology = value > 0 ? static_cast<uint32_t>(value) : 0u;
    if (!call.IsNumber(index) || !IsValidID(GetLogicPointers().Technologies, technology)) {
        return call.Fail("argument %d is no technology", index);
    }
    return true;
}

// Bad arguments also give 0, so a script can't tell them from a technology in state 0.
int TechnologyGetStateScript(lua_State* L) {
    CScriptCall call(L, "TechnologyGetState");
    const CTechnologyStateMgr* states = ScriptTechnologyStates(call);
    uint32_t technology = 0;
    return call.PushNumber(states != nullptr && TechnologyID(call, 2, technology) ? states->GetState(technology) : 0);
}

int TechnologyIsResearchedScript(lua_State* L) {
    CScriptCall call(L, "TechnologyIsResearched");
    const CTechnologyStateMgr* states = ScriptTechnologyStates(call);
    uint32_t technology = 0;
    return call.PushBool(states != nullptr && TechnologyID(call, 2, technology) &&
                         states->GetState(technology) == TechnologyStateResearched);
}

// TechnologySetState(player, technology, state 0 to 3)
int TechnologySetStateScript(lua_State* L) {
    CScriptCall call(L, "TechnologySetState");
    CTechnologyStateMgr* states = ScriptTechnologyStates(call);
    uint32_t technology = 0;
    // The player is resolved before the technology, and the state is looked at last; a failure at
    // any step leaves the stored state untouched.
    if (states == nullptr || !TechnologyID(call, 2, technology)) return 0;
    const int32_t state = call.Int(3);
    if (!call.IsNumber(3) || state < 0 || state > 3) {
        call.Fail("%d is no technology state", state);
        return 0;
    }
    states->SetState(technology, static_cast<uint32_t>(state));
    return 0;
}

// The cost comes from the shared technology table and not from a player, so the technology is
// argument 1 here, where the other technology functions have it at 2. Without a table, or with an
// unknown technology or good, the cost is 0.
int TechnologyGetResearchCostByGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "TechnologyGetResearchCostByGoodType");
    const CGameLogic* logic = CGameLogic::Get();
    const CTechnologyTable* table = logic != nullptr ? logic->GetTechnologyTable() : nullptr;
    uint32_t technology = 0;
    uint32_t good = 0;
    if (table == nullptr || !TechnologyID(call, 1, technology) || !call.GoodType(2, good)) return call.PushNumber(0);
    return call.PushNumber(table->GetEntry(technology).ResearchCost.GetAmount(good));
}

// Functions that set game state are bound through GetGlobalStateScriptTableRegistry, queries and
// the border pin rebuild through GetScriptTableRegistry. The string is the name scripts call, and
// the handler repeats it in its CScriptCall, so both change together.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsValidTerritoryID", IsValidTerritoryIDScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryAtPosition", GetTerritoryAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryName", GetTerritoryNameScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryPlayerID", GetTerritoryPlayerIDScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetTerritoryPlayerID",
                    SetTerritoryPlayerIDScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryAcquiringBuildingID",
                    GetTerritoryAcquiringBuildingIDScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryPrice", GetTerritoryPriceScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetTerritoryGoldPrice", GetTerritoryGoldPriceScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetTerritoryPrice", SetTerritoryPriceScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "CalculateTerritoryBorderPins",
                    CalculateTerritoryBorderPinsScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntitiesOfTypeInTerritory",
                    GetEntitiesOfTypeInTerritoryScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntitiesOfCategoryInTerritory",
                    GetEntitiesOfCategoryInTerritoryScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAnimalSpawner", GetAnimalSpawnerScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "DoesAnimalMigrate", DoesAnimalMigrateScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetAnimalMigration", SetAnimalMigrationScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "MakeCarnivoresHungry",
                    MakeCarnivoresHungryScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "MakeCarnivoresContented",
                    MakeCarnivoresContentedScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TechnologyGetState", TechnologyGetStateScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TechnologyIsResearched", TechnologyIsResearchedScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "TechnologySetState", TechnologySetStateScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "TechnologyGetResearchCostByGoodType",
                    TechnologyGetResearchCostByGoodTypeScript);

}  // namespace
}  // namespace EGL
