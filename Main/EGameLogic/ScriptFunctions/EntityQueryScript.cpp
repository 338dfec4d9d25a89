// The "Logic" functions that find entities (by type, by player, around a
// position) and tell where an entity is, how far apart two are, whether an
// entity can walk between two points and what it is linked to.

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptEntityCreation.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Bindings/TableBuilder.h"

namespace EGL {
namespace {

// Answers script questions about entities, mostly by pushing numbers, booleans or ID lists onto
// the Lua stack. Type searches walk either the entity iterator or the player's own lists through a
// visitor that returns false to stop early. Area functions share one argument reader and then ask
// the entity manager or a range search, with predicates narrowing the result. What a bad argument
// or an unknown entity yields differs by function: a zero, a false, an empty list or no result at
// all. Apart from the exploration range setter, the functions leave the entities as they are.
constexpr int32_t kMaxEntitiesOfType = 30;
// This cap is also the size of the result array in PushEntitiesInArea, so the count passed to the
// search can't exceed the array.
constexpr int32_t kMaxEntitiesInArea = 16;
constexpr int32_t kMaxPlayerEntities = 48;
// Soldiers, attackable settlers, settlers and buildings.
constexpr uint32_t kDefaultAreaAccessMask = 142;

const CEntityVectorMap* PlayerEntityLists(int32_t player) {
    const CGameLogic* logic = CGameLogic::Get();
    // Each step passes a null on, so callers have one case to handle: no game logic, no player
    // manager and no lists for the player all come back as nullptr.
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    return players != nullptr ? players->GetEntityVectorMap(player) : nullptr;
}

// The player's entities of the type (0: of every type, types ascending),
// each list in its order.
template <class F>
void ForEachPlayerEntity(int32_t player, uint32_t type, F&& visit) {
    const CEntityVectorMap* lists = PlayerEntityLists(player);
    if (lists == nullptr) return;
    // The list of types is a copy, but the ID lists below are walked in place. A visitor must
    // therefore not create, remove or hand over entities of this player.
    const std::vector<uint32_t> types = type != 0 ? std::vector<uint32_t>{type} : lists->GetTypes();
    for (uint32_t each : types) {
        const std::vector<uint32_t>* ids = lists->GetEntities(each);
        if (ids == nullptr) continue;
        for (uint32_t id : *ids) {
            // A false from the visitor ends the whole walk and not just the current type, which is
            // what lets a count span several types.
            if (!visit(id)) return;
        }
    }
}

// Every live entity of the type in slot order.
template <class F>
void ForEachEntityOfType(uint32_t type, F&& visit) {
    CEntityTypePredicate predicate(type);
    // The iterator is given the address of the predicate, so the predicate has to be declared
    // first and outlive it.
    CEntityIterator entities(&predicate);
    // Next comes before the first read, since it moves the iterator onto an entity and tells
    // whether there was one.
    while (entities.Next()) {
        if (!visit(entities.GetCurrentID())) return;
    }
}

// A count n at the index: at most the cap; 0 (reported) below 1.
int32_t ListCount(CScriptCall& call, int index, int32_t cap) {
    const int32_t n = call.Int(index);
    if (!call.IsNumber(index) || n < 1) {
        call.Fail("the count %d is below 1", n);
        return 0;
    }
    // A count over the cap is cut without a report: with a cap of 30, 100 gives 30 and 5 stays 5.
    return std::min(n, cap);
}

// An entity type at the index: a type with properties, or 0 when allowed.
bool TypeOrAny(CScriptCall& call, int index, uint32_t& type) {
    // IsNumber is tested first so that an argument that is no number is not taken for type 0; it
    // goes on to EntityType and is judged there.
    if (call.IsNumber(index) && call.Int(index) == 0) {
        type = 0;
        return true;
    }
    return call.EntityType(index, type);
}

// Pushes the count and the IDs; answers the result count.
int PushCountAndIDs(CScriptCall& call, const std::vector<uint32_t>& ids) {
    call.PushNumber(static_cast<double>(ids.size()));
    for (uint32_t id : ids) call.PushNumber(id);
    // The count is pushed first and is itself a result, hence the extra 1: three IDs give four
    // results, and an empty list gives the single number 0.
    return static_cast<int>(ids.size()) + 1;
}

// GetEntities(type, n): the count and up to 30 IDs in slot order.
int GetEntitiesScript(lua_State* L) {
    CScriptCall call(L, "GetEntities");
    uint32_t type = 0;
    std::vector<uint32_t> ids;
    if (!call.EntityType(1, type)) return PushCountAndIDs(call, ids);
    // ListCount answers 0 or more, so the conversion to size_t cannot wrap into a huge count.
    const auto n = static_cast<size_t>(ListCount(call, 2, kMaxEntitiesOfType));
    // A count of 0 must skip the walk, because the visitor stores an ID before it compares and
    // would return one entity too many.
    if (n != 0) {
        ForEachEntityOfType(type, [&](uint32_t id) {
            ids.push_back(id);
            // The walk stops as soon as the n-th ID is stored, without looking at further
            // entities.
            return ids.size() < n;
        });
    }
    return PushCountAndIDs(call, ids);
}

// GetEntitiesOfType(type): a table of every ID (empty for type 0).
int GetEntitiesOfTypeScript(lua_State* L) {
    CScriptCall call(L, "GetEntitiesOfType");
    uint32_t type = 0;
    // A bad type returns no result, so the script sees nil here, while type 0 gets a table with
    // nothing in it.
    if (!TypeOrAny(call, 1, type)) return 0;
    EScr::CTableCreator table;
    table.CreateTable(&call.Lua());
    // The new table stays on the Lua stack and is the one result returned below; the visitor only
    // appends to it.
    if (type != 0) {
        ForEachEntityOfType(type, [&](uint32_t id) {
            table.AppendNumber(id);
            return true;
        });
    }
    return 1;
}

int GetNumberOfEntitiesOfTypeScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfEntitiesOfType");
    uint32_t type = 0;
    int32_t count = 0;
    if (call.EntityType(1, type)) {
        // The visitor always returns true, so this count has no cap, unlike the functions that
        // return IDs. A bad type gives 0.
        ForEachEntityOfType(type, [&](uint32_t) {
            ++count;
            return true;
        });
    }
    return call.PushNumber(count);
}

// GetNumberOfEntitiesOfTypeOfPlayer(player, type): type 0 counts every type.
int GetNumberOfEntitiesOfTypeOfPlayerScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfEntitiesOfTypeOfPlayer");
    int32_t player = 0;
    uint32_t type = 0;
    int32_t count = 0;
    if (call.Player(1, player) && TypeOrAny(call, 2, type)) {
        // The count comes from the player's own lists, so only that player's entities are visited
        // instead of all entities of the type.
        ForEachPlayerEntity(player, type, [&](uint32_t) {
            ++count;
            return true;
        });
    }
    return call.PushNumber(count);
}

// Up to n (at most 48) of the player's entities of the type after the first
// skip ones.
std::vector<uint32_t> CollectPlayerEntities(int32_t player, uint32_t type, int32_t n, int32_t skip) {
    std::vector<uint32_t> ids;
    // The visitor stores before it compares, so a count of 0 has to leave here or one ID would be
    // returned.
    if (n <= 0) return ids;
    int32_t skipped = 0;
    ForEachPlayerEntity(player, type, [&](uint32_t id) {
        // The skip runs on across the type lists. With lists of 3 and 4 IDs, a skip of 4 and an n
        // of 2, the whole first list and the first ID of the second are passed over, and the
        // second and third of that list are returned.
        if (skipped < skip) {
            ++skipped;
            return true;
        }
        ids.push_back(id);
        return static_cast<int32_t>(ids.size()) < n;
    });
    return ids;
}

// GetPlayerEntities(player, type, n [, skip])
int GetPlayerEntitiesScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerEntities");
    int32_t player = 0;
    uint32_t type = 0;
    if (!call.Player(1, player) || !TypeOrAny(call, 2, type)) return PushCountAndIDs(call, {});
    // A refused count arrives as 0 and makes CollectPlayerEntities return an empty list, so it
    // needs no branch of its own.
    const int32_t n = ListCount(call, 3, kMaxPlayerEntities);
    // The skip lets a script page past the cap: a skip of 48 starts at the 49th entity. It holds
    // between calls only while the player's lists stay the same.
    const int32_t skip = call.Int(4);
    if (skip < 0) {
        call.Fail("the skip %d is negative", skip);
        return PushCountAndIDs(call, {});
    }
    return PushCountAndIDs(call, CollectPlayerEntities(player, type, n, skip));
}

// GetAllPlayerEntities(player, n)
int GetAllPlayerEntitiesScript(lua_State* L) {
    CScriptCall call(L, "GetAllPlayerEntities");
    int32_t player = 0;
    if (!call.Player(1, player)) return PushCountAndIDs(call, {});
    // Type 0 makes the walk cover all types of the player, and no skip is offered, so a script can
    // reach only the first 48 entities this way.
    return PushCountAndIDs(call, CollectPlayerEntities(player, 0, ListCount(call, 2, kMaxPlayerEntities), 0));
}

// GetNextEntityOfPlayerOfType(id): the next of the same player and type,
// wrapping to the first.
int GetNextEntityOfPlayerOfTypeScript(lua_State* L) {
    CScriptCall call(L, "GetNextEntityOfPlayerOfType");
    const CEntity* entity = call.EntityByID(1);
    if (entity == nullptr) return call.PushNumber(0);
    const CEntityVectorMap* lists = PlayerEntityLists(entity->PlayerID);
    const std::vector<uint32_t>* ids = lists != nullptr ? lists->GetEntities(entity->EntityType) : nullptr;
    // Without a list the entity is its own successor, so a script that cycles through entities
    // still gets a usable ID.
    if (ids == nullptr || ids->empty()) return call.PushNumber(entity->GetID());
    const auto at = std::find(ids->begin(), ids->end(), entity->GetID());
    // The test for end has to come first, since forming end() + 1 is undefined. With the list 7,
    // 9, 12 the entity 9 leads to 12 and 12 leads back to 7; an entity alone in its list leads to
    // itself.
    if (at == ids->end() || at + 1 == ids->end()) return call.PushNumber(ids->front());
    return call.PushNumber(*(at + 1));
}

// --- areas ------------------------------------------------------------------------------------------

// The centre, radius, count and access mask of the area functions from the
// index of x on; false when an argument is bad.
struct SAreaArgs {
    // The count is not kept here; PushEntitiesInArea reads it itself from the index after the
    // radius.
    C2DVector Centre;
    float Radius = 0.0f;
    // The default 142 is 128 + 8 + 4 + 2, so four access bits are set. It stays in force whenever
    // a script gives no mask.
    uint32_t Mask = kDefaultAreaAccessMask;
};

// The mask's index 0: no mask argument.  A centre in the world when asked.
bool ReadArea(CScriptCall& call, int indexX, int indexMask, bool inWorld, SAreaArgs& area) {
    const bool centre = inWorld ? call.WorldPosition(indexX, indexX + 1, area.Centre)
                                : call.FinitePosition(indexX, indexX + 1, area.Centre);
    if (!centre || !call.FiniteNumber(indexX + 2, area.Radius)) return false;
    // A radius of 0 passes; only negative ones are refused. This matters because
    // PushEntitiesInArea squares the radius, which would hide the sign.
    if (area.Radius < 0.0f) return call.Fail("the radius %g is negative", area.Radius);
    if (indexMask != 0 && !call.IsAbsent(indexMask)) {
        // The mask is read as a double because a full 32-bit mask does not fit a signed int:
        // 4294967295 is accepted and 4294967296 refused.
        const double mask = call.Lua().ToNumber(indexMask);
        // The range test is written as a negation so that NaN, which fails both comparisons, is
        // refused too. It must come before the cast, which is undefined for values outside the
        // range.
        if (!call.IsNumber(indexMask) || !(mask >= 0.0 && mask < 4294967296.0)) {
            return call.Fail("argument %d is no access mask", indexMask);
        }
        area.Mask = static_cast<uint32_t>(mask);
    }
    return true;
}

// The nearest entities of the type (or, for type 0, of the mask's access
// categories) within the radius (0: anywhere), of one player or of all.
int PushEntitiesInArea(CScriptCall& call, int32_t player, int indexType) {
    uint32_t type = 0;
    SAreaArgs area;
    // The arguments follow the type in a fixed order: x, y, radius, count, mask. With the type at
    // index 1 the count is at 5 and the mask at 6; with a player in front, each moves up by one.
    if (!TypeOrAny(call, indexType, type) || !ReadArea(call, indexType + 1, indexType + 5, false, area)) {
        return PushCountAndIDs(call, {});
    }
    const auto n = static_cast<uint32_t>(ListCount(call, indexType + 4, kMaxEntitiesInArea));
    const CEntityManager* entities = GetEntityManager();
    if (n == 0 || entities == nullptr) return PushCountAndIDs(call, {});
    CEntityAccessCategoryPredicate access(area.Mask);
    // The mask filters only when no type was given. With a type the mask argument is still
    // checked, but the search gets no predicate.
    const IEntityPredicate* predicate = type == 0 ? &access : nullptr;
    // The manager takes the squared radius, so 10 is passed as 100, while IsPlayerEntityNear hands
    // its search the plain radius.
    const float squared = area.Radius * area.Radius;
    uint32_t found[kMaxEntitiesInArea] = {};
    uint32_t count = 0;
    // Player 0 stands for all players here, which is what GetEntitiesInArea passes.
    if (player == 0) {
        count = entities->GetEntitiesInArea(found, area.Centre, squared, type, n, predicate, false);
    } else {
        std::vector<uint32_t> types;
        if (type != 0) {
            types.push_back(type);
        } else if (const CEntityVectorMap* lists = PlayerEntityLists(player)) {
            // The player search needs its types spelled out, so type 0 is replaced by all types
            // the player's lists hold.
            types = lists->GetTypes();
        }
        count = entities->GetPlayerEntitiesInArea(player, found, area.Centre, squared, types, n, predicate, false);
    }
    // Only the slots that were filled are copied, and the smaller of count and n keeps the end
    // pointer inside the array.
    return PushCountAndIDs(call, std::vector<uint32_t>(found, found + std::min(count, n)));
}

// GetEntitiesInArea(type, x, y, radius, n [, mask])
int GetEntitiesInAreaScript(lua_State* L) {
    CScriptCall call(L, "GetEntitiesInArea");
    return PushEntitiesInArea(call, 0, 1);
}

// GetPlayerEntitiesInArea(player, type, x, y, radius, n [, mask])
int GetPlayerEntitiesInAreaScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerEntitiesInArea");
    int32_t player = 0;
    if (!call.Player(1, player)) return PushCountAndIDs(call, {});
    return PushEntitiesInArea(call, player, 2);
}

// Accepts the player's entities whose types carry one of the categories
// (none given: none).
class CScriptPlayerCategoriesPredicate final : public IEntityPredicate {
public:
    // The categories are kept as a pointer and not owned, so they must live as long as the
    // predicate. A null pointer means that the category is not tested at all.
    CScriptPlayerCategoriesPredicate(int32_t player, const CEntityCategoriesPredicate* categories)
        : m_Player(player), m_Categories(categories) {}
    bool Test(CEntity* entity) const override {
        return entity->PlayerID == m_Player && (m_Categories == nullptr || m_Categories->Test(entity));
    }
    int32_t GetPlayerIDs(uint32_t& players) const override {
        // The player's bit is added and bits already set are kept: player 3 adds 8. The shift
        // needs a player number from 0 to 31.
        players |= 1u << m_Player;
        return PredicateStatesOnly;
    }

private:
    int32_t m_Player;
    const CEntityCategoriesPredicate* m_Categories;
};

// Whether an entity of the player lies within the radius of a centre in
// the world; a radius beyond the nearby regions walks all entities.
bool IsPlayerEntityNear(int32_t player, const SAreaArgs& area, const CEntityCategoriesPredicate* categories) {
    CScriptPlayerCategoriesPredicate predicate(player, categories);
    CPickFirst first;
    // One hit answers the question, so the collector is limited to a single entity.
    first.SetMaximum(1);
    return FindEntitiesInRange(first, area.Centre, area.Radius, area.Mask, &predicate) != 0;
}

// IsPlayerEntityInArea(player, x, y, radius [, mask]): the number 1 or 0.
int IsPlayerEntityInAreaScript(lua_State* L) {
    CScriptCall call(L, "IsPlayerEntityInArea");
    int32_t player = 0;
    SAreaArgs area;
    if (!call.Player(1, player) || !ReadArea(call, 2, 5, true, area)) return call.PushNumber(0);
    // Lua treats the number 0 as true, so a script has to compare this result with 1 and cannot
    // use it directly as a condition.
    return call.PushNumber(IsPlayerEntityNear(player, area, nullptr) ? 1 : 0);
}

// IsPlayerEntityOfCategoryInArea(player, x, y, radius, category ...)
int IsPlayerEntityOfCategoryInAreaScript(lua_State* L) {
    CScriptCall call(L, "IsPlayerEntityOfCategoryInArea");
    int32_t player = 0;
    SAreaArgs area;
    // Mask index 0 tells ReadArea to read no mask, because argument 5 is already the first
    // category. The default mask therefore applies in addition to the categories.
    if (!call.Player(1, player) || !ReadArea(call, 2, 0, true, area)) return call.PushBool(false);
    CEntityCategoriesPredicate categories;
    const Tw::CIDManager* names = GetEntityCategoryIDs();
    const int top = call.Lua().GetTop();
    // The list of categories ends at the first argument that is no number, and anything after it
    // is not read.
    for (int index = 5; index <= top && call.IsNumber(index); ++index) {
        const int32_t category = call.Int(index);
        // An unknown category is dropped without a report, and the others still count.
        if (category > 0 && IsValidID(names, static_cast<uint32_t>(category))) {
            categories.AddCategory(static_cast<uint32_t>(category));
        }
    }
    // With no valid category the answer is false without a search.
    if (categories.GetMask() == 0) return call.PushBool(false);
    return call.PushBool(IsPlayerEntityNear(player, area, &categories));
}

// GetEntityAtPosition(x, y): the first entity in slot order standing
// exactly there, 0 when none.
int GetEntityAtPositionScript(lua_State* L) {
    CScriptCall call(L, "GetEntityAtPosition");
    C2DVector position;
    if (!call.FinitePosition(1, 2, position)) return call.PushNumber(0);
    // Both corners are the same point, so the area shrinks to that single position.
    CEntityAreaIterator entities(position, position);
    return call.PushNumber(entities.Next() ? entities.GetCurrentID() : 0);
}

// --- position, distance, movement ---------------------------------------------------------------------

int GetEntityPositionScript(lua_State* L) {
    CScriptCall call(L, "GetEntityPosition");
    const CEntity* entity = call.EntityByID(1);
    // Two numbers are pushed in either case; without an entity they come from a
    // default-constructed vector.
    const C2DVector position = entity != nullptr ? entity->GetPosition() : C2DVector();
    return call.PushNumbers({position.X, position.Y});
}

int GetEntityOrientationScript(lua_State* L) {
    CScriptCall call(L, "GetEntityOrientation");
    const CEntity* entity = call.Entity(1);
    // Without an entity nothing is returned, so the script gets nil and can tell that from an
    // angle of 0.
    return entity != nullptr ? call.PushNumber(entity->Orientation * kScriptRadiansToDegrees) : 0;
}

int CheckEntitiesDistanceScript(lua_State* L) {
    CScriptCall call(L, "CheckEntitiesDistance");
    const CEntity* first = call.Entity(1);
    const CEntity* second = call.Entity(2);
    float distance = 0.0f;
    if (first == nullptr || second == nullptr || !call.FiniteNumber(3, distance)) return call.PushBool(false);
    // Comparing squares saves the square root, and the border counts as inside: entities at (0, 0)
    // and (3, 4) give 25, which passes for a distance of 5.
    return call.PushBool(first->GetPosition().GetSquaredDistance(second->GetPosition()) <= distance * distance);
}

int GetDistanceBetweenEntitiesScript(lua_State* L) {
    CScriptCall call(L, "GetDistanceBetweenEntities");
    const CEntity* first = call.Entity(1);
    const CEntity* second = call.Entity(2);
    if (first == nullptr || second == nullptr) return call.PushNumber(0);
    // The squared distance needs its root here because the script gets the length itself: 25
    // becomes 5.
    return call.PushNumber(std::sqrt(first->GetPosition().GetSquaredDistance(second->GetPosition())));
}

// CanMoveFromTo(entity, x1, y1, x2, y2): both positions in one connected
// sector for the entity's player, sector type and size.
int CanMoveFromToScript(lua_State* L) {
    CScriptCall call(L, "CanMoveFromTo");
    const CEntity* entity = call.Entity(1);
    C2DVector from;
    C2DVector to;
    const CLandscape* landscape = GetScriptLandscape();
    if (entity == nullptr || !call.FinitePosition(2, 3, from) || !call.FinitePosition(4, 5, to) ||
        landscape == nullptr) {
        return call.PushBool(false);
    }
    // The player number is forced into 0 to 8 before the cast, so -1 becomes 0 and not a huge
    // unsigned number, and 12 becomes 8.
    const auto player = static_cast<uint32_t>(std::clamp(entity->PlayerID, 0, 8));
    const auto type = static_cast<uint32_t>(entity->GetPlayerSectorType());
    const int32_t size = entity->GetBlockSize();
    const uint32_t first = landscape->GetSectorID(player, type, from, size);
    const uint32_t second = landscape->GetSectorID(player, type, to, size);
    // Sector 0 counts as no sector, so two points that both have 0 are not taken as connected even
    // though the numbers match.
    return call.PushBool(first != 0 && first == second);
}

int IsEntityMovingScript(lua_State* L) {
    CScriptCall call(L, "IsEntityMoving");
    CEntity* entity = call.Entity(1);
    // An entity that is no moving entity gives a null pointer here and so counts as standing
    // still.
    const CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    return call.PushBool(moving != nullptr && moving->IsMoving());
}

int GetSectorScript(lua_State* L) {
    CScriptCall call(L, "GetSector");
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->GetSector() : 0);
}

// GetCurrentPlayerSectorType(id) and GetEntityPlayerSectorType(id).
int PushPlayerSectorType(lua_State* L, const char* function) {
    // Both script names read the same value; the name is passed in only so that the call carries
    // the one the script used.
    CScriptCall call(L, function);
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->GetPlayerSectorType() : 0);
}

int GetPlayerSectorTypeScript(lua_State* L) { return PushPlayerSectorType(L, "GetCurrentPlayerSectorType"); }

int GetEntityPlayerSectorTypeScript(lua_State* L) { return PushPlayerSectorType(L, "GetEntityPlayerSectorType"); }

int GetEntityExplorationRangeScript(lua_State* L) {
    CScriptCall call(L, "GetEntityExplorationRange");
    const CEntity* entity = call.EntityByID(1);
    return call.PushNumber(entity != nullptr ? entity->GetExplorationRange() : 0.0f);
}

// SetEntityExplorationRange(id, range): the member only (settlers derive
// theirs from their type).
int SetEntityExplorationRangeScript(lua_State* L) {
    CScriptCall call(L, "SetEntityExplorationRange");
    CEntity* entity = call.EntityByID(1);
    float range = 0.0f;
    if (entity == nullptr || !call.FiniteNumber(2, range)) return 0;
    // A range of 0 is accepted; only negative ones are refused, and the entity then keeps its old
    // range.
    if (range < 0.0f) {
        call.Fail("the range %g is negative", range);
        return 0;
    }
    // The field is written directly, while GetEntityExplorationRange asks the entity's method, so
    // a script need not read back what it set.
    entity->ExplorationRange = range;
    return 0;
}

// --- links -----------------------------------------------------------------------------------------------

int IsEntityOnWallScript(lua_State* L) {
    CScriptCall call(L, "IsEntityOnWall");
    CEntity* entity = call.Entity(1);
    const uint32_t wall = entity != nullptr ? entity->GetBlockedWallSegmentID() : 0;
    // Without a wall nothing is returned, which a Lua condition reads as false; a pushed 0 would
    // read as true.
    return wall != 0 ? call.PushNumber(wall) : 0;
}

int IsEntityDefendingWallScript(lua_State* L) {
    CScriptCall call(L, "IsEntityDefendingWall");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // The attachment for standing on a wall segment is tried first, and the blocking one counts
    // only when there is none.
    uint32_t wall = entity->GetAttachedEntityOfType(ATTACHMENT_ENTITY_ON_WALLSEGMENT);
    if (wall == 0) wall = entity->GetAttachedEntityOfType(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT);
    return wall != 0 ? call.PushNumber(wall) : 0;
}

int GetSpawnerEntityScript(lua_State* L) {
    CScriptCall call(L, "GetSpawnerEntity");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    // The spawner is looked up among the entities that observe this one. GetSpawnedEntities uses
    // the same attachment type on the observed side, so swapping the two maps would reverse the
    // direction of the question.
    return call.PushNumber(CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_SPAWNER_SPAWNED));
}

int GetSpawnedEntitiesScript(lua_State* L) {
    CScriptCall call(L, "GetSpawnedEntities");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return 0;
    std::vector<int32_t> ids;
    CEntity::CollectAttachedIDs(entity->ObservedEntities, ATTACHMENT_SPAWNER_SPAWNED, ids);
    // The number of spawned entities has no cap, so room on the Lua stack is asked for before
    // anything is pushed.
    if (!call.RoomFor(static_cast<int>(ids.size()))) return 0;
    for (int32_t id : ids) call.PushNumber(id);
    // The IDs come without a leading count, unlike in GetEntities; an entity that spawned nothing
    // gives no results.
    return static_cast<int>(ids.size());
}

// The C++ functions sit in an unnamed namespace and can't be named from other source files, so
// their bindings have to stand here.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntities", GetEntitiesScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntitiesOfType", GetEntitiesOfTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetNumberOfEntitiesOfType",
                    GetNumberOfEntitiesOfTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetNumberOfEntitiesOfTypeOfPlayer",
                    GetNumberOfEntitiesOfTypeOfPlayerScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetPlayerEntities", GetPlayerEntitiesScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetAllPlayerEntities", GetAllPlayerEntitiesScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetNextEntityOfPlayerOfType",
                    GetNextEntityOfPlayerOfTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntitiesInArea", GetEntitiesInAreaScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetPlayerEntitiesInArea",
                    GetPlayerEntitiesInAreaScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsPlayerEntityInArea", IsPlayerEntityInAreaScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsPlayerEntityOfCategoryInArea",
                    IsPlayerEntityOfCategoryInAreaScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntityAtPosition", GetEntityAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntityPosition", GetEntityPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntityOrientation", GetEntityOrientationScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "CheckEntitiesDistance", CheckEntitiesDistanceScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetDistanceBetweenEntities",
                    GetDistanceBetweenEntitiesScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "CanMoveFromTo", CanMoveFromToScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsEntityMoving", IsEntityMovingScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetSector", GetSectorScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetCurrentPlayerSectorType", GetPlayerSectorTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntityPlayerSectorType",
                    GetEntityPlayerSectorTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetEntityExplorationRange",
                    GetEntityExplorationRangeScript);
// The one function here that changes an entity goes into the global state registry, apart from the
// queries.
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetEntityExplorationRange",
                    SetEntityExplorationRangeScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsEntityOnWall", IsEntityOnWallScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsEntityDefendingWall", IsEntityDefendingWallScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetSpawnerEntity", GetSpawnerEntityScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetSpawnedEntities", GetSpawnedEntitiesScript);

}  // namespace
}  // namespace EGL
