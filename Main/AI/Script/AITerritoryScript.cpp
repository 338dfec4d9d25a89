// The "AITerritory" table and the registration of the AI's script tables.

#include <iterator>

#include "AI/Script/AIScriptTables.h"
#include "AI/Script/ScriptAccess.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EAI {
// The functions' own names, kept apart from those of the other files built
// with this one.
namespace AITerritoryTable {
namespace {

using namespace ScriptAccess;

// Entities of these access categories count as standing in a territory:
// soldiers, attackable settlers and settlers.
constexpr uint32_t kHostileAccessMask = 14;
EGL::CStaticEntityCategoryID s_TerritoryMilitaryCategory("Military");

// Gives 0 when the territory service is missing, which matches no AI player, as their numbers
// start at 1.
int32_t TerritoryOwner(int32_t territory) {
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    return land != nullptr ? land->GetTerritoryOwner(static_cast<uint32_t>(territory)) : 0;
}

// Numbers run from 0 up to, but not including, the side of the neighbour matrix. Testing for
// negatives here keeps the later casts to unsigned from producing huge numbers.
bool IsTerritoryNumber(int32_t territory) {
    return territory >= 0 && territory < static_cast<int32_t>(CTerritoryManager::kMatrixSide);
}

// The IDs come back as separate results, not as a table: a player with three territories returns
// three values, and one with none returns nothing. A script has to collect them itself.
int GetTerritories(lua_State* L) {
    const CAIPlayer* ai = AIPlayerAt(L, 1);
    if (ai == nullptr) return 0;
    const auto player = static_cast<int32_t>(ai->ControllerID);
    int results = 0;
    for (int32_t id : GetAITerritoryManager().GetTerritoriesOfPlayer(player)) {
        if (!lua_checkstack(L, 1)) break;  // as many results as the stack can hold
        lua_pushnumber(L, id);
        ++results;
    }
    return results;
}

int GetHostileEntitiesInTerritory(lua_State* L) {
    const CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t territory = Int(L, 2);
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (ai == nullptr || land == nullptr || entities == nullptr || !IsTerritoryNumber(territory)) return 0;
    const auto player = static_cast<int32_t>(ai->ControllerID);
    int results = 0;
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        // Belonging to any other player number is enough to count as hostile; diplomacy is not
        // consulted.
        if (entity == nullptr || entity->IsRemoved() || entity->PlayerID == player) continue;
        // The mask 14 is 2 + 4 + 8, and one shared bit suffices. The entity must then also be in
        // the "Military" category, so an ordinary settler that passes here is still dropped by the
        // next test.
        if ((entity->GetAccessCategoryMask() & kHostileAccessMask) == 0) continue;
        if (!entity->IsInCategory(s_TerritoryMilitaryCategory)) continue;
        int32_t column = 0, row = 0;
        entity->GetSquare(column, row);
        // The territory is that of the square the entity stands on, looked up on each call, so
        // moving units are found where they are now.
        if (land->GetTerritoryAtSquare(column, row) != static_cast<uint32_t>(territory)) continue;
        if (!lua_checkstack(L, 1)) break;  // as many results as the stack can hold
        lua_pushnumber(L, entity->GetID());
        ++results;
    }
    return results;
}

int IsNeighborOfPlayer(lua_State* L) {
    const CAIPlayer* ai = AIPlayerAt(L, 1);
    const int32_t territory = Int(L, 2);
    if (ai == nullptr || !IsTerritoryNumber(territory)) return PushBool(L, false);
    const auto player = static_cast<int32_t>(ai->ControllerID);
    const CTerritoryManager& manager = GetAITerritoryManager();
    for (int32_t other = 0; other < static_cast<int32_t>(CTerritoryManager::kMatrixSide); ++other) {
        // The owner is looked up only for actual neighbours. The first one owned by the player
        // settles the answer, so the full scan happens only when the result is false.
        if (manager.IsNeighbor(territory, other) && TerritoryOwner(other) == player) return PushBool(L, true);
    }
    return PushBool(L, false);
}

// Takes two territories and no player number, so its arguments start one place earlier than those
// of the other functions here.
int IsNeighbor(lua_State* L) { return PushBool(L, GetAITerritoryManager().IsNeighbor(Int(L, 1), Int(L, 2))); }

#define AI_TERRITORY_FUNCTION(name) {#name, &name}
const SFunction kTerritoryFunctions[] = {
    AI_TERRITORY_FUNCTION(GetTerritories),
    AI_TERRITORY_FUNCTION(GetHostileEntitiesInTerritory),
    AI_TERRITORY_FUNCTION(IsNeighborOfPlayer),
    AI_TERRITORY_FUNCTION(IsNeighbor),
};
#undef AI_TERRITORY_FUNCTION
// Has to be changed together with the table when a function is added or removed.
static_assert(std::size(kTerritoryFunctions) == 4);

}  // namespace
}  // namespace AITerritoryTable

// The values are what scripts compare against, so existing ones must keep their numbers. The fixed
// size matches the declaration in the header, and a tenth entry needs both changed.
const SScriptNumber kEndConditions[9] = {
    {"PrimaryTarget", 1}, {"TargetNotEnemy", 2}, {"SignalAbort", 3}, {"Timeout", 4},  {"TooWeak", 5},
    {"LowMoral", 6},      {"VIPdead", 7},        {"NoAmmo", 8},      {"CantReach", 9},
};

// Static for the same reason as the "AICore" list: the nodes have to outlive this call.
EScr::TScriptBindingList& GetAITerritoryScriptBindingList() {
    static EScr::TScriptBindingList list = nullptr;
    static EScr::SScriptBindingNode nodes[std::size(AITerritoryTable::kTerritoryFunctions)];
    return ScriptAccess::BuildBindingList(list, nodes, AITerritoryTable::kTerritoryFunctions, "AITerritory");
}

// The binding lists are shared, so each state passed in is given the same functions. The end
// conditions are not functions and are therefore registered one by one as number constants.
void RegisterAIScriptTables(EScr::CLuaState* state) {
    if (state == nullptr) return;
    EScr::RegisterScriptBindings(GetAITerritoryScriptBindingList(), state, "AITerritory");
    EScr::RegisterScriptBindings(GetAICoreScriptBindingList(), state, "AICore");
    for (const SScriptNumber& number : kEndConditions)
        state->RegisterNumberConstant("EndConditions", number.Name, number.Value, nullptr);
}

}  // namespace EAI
