// The animals' script functions of the table "Logic": the territory centre
// of an animal and the debugging list of the animals near a place.

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

constexpr uint32_t kEventSetTerritoryCenter = 0x11002;
// Access categories 4 to 6: animals, herbivores and carnivores.
constexpr uint32_t kAnimalAccessMask = 0x70;
constexpr size_t kMaxNearbyAnimals = 10;

float FloatArgument(EScr::CLuaState* state, int index) {
    return state->IsNumber(index) ? static_cast<float>(state->ToNumber(index)) : 0.0f;
}

// SetAnimalTerritoryCenter(id, x, y): the entity of the ID (a number; no
// script name) receives the position as event 0x11002; an animal takes it
// as its territory's centre.
int SetAnimalTerritoryCenterScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    if (!state->IsNumber(1)) return 0;
    const double id = state->ToNumber(1);
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr || !(id >= 1.0 && id <= 4294967295.0)) return 0;
    CEntity* entity = entities->LookupEntityByID(static_cast<uint32_t>(id));
    if (entity == nullptr) return 0;
    CEventPosition event(kEventSetTerritoryCenter, C2DVector(FloatArgument(state, 2), FloatArgument(state, 3)));
    entity->HandleEvent(event);
    return 0;
}

// DEBUG_GetNearbyAnimals(x, y, range): up to ten animal IDs, nearest first.
int GetNearbyAnimalsScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const C2DVector centre(FloatArgument(state, 1), FloatArgument(state, 2));
    const float range = FloatArgument(state, 3);
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return 0;
    const C2DVector world = landscape->GetWorldSize();
    if (!(centre.X >= 0.0f && centre.X < world.X && centre.Y >= 0.0f && centre.Y < world.Y)) return 0;
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return 0;
    std::vector<uint32_t> found;
    CPickFirst collector;
    collector.SetResults(&found);
    FindNearestEntity(collector, centre, range, kAnimalAccessMask);
    // Nearest first, whatever order the search walked.
    std::stable_sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) {
        CEntity* ea = entities->LookupEntityByID(a);
        CEntity* eb = entities->LookupEntityByID(b);
        return ea != nullptr && eb != nullptr &&
               ea->GetPosition().GetSquaredDistance(centre) < eb->GetPosition().GetSquaredDistance(centre);
    });
    const size_t count = found.size() < kMaxNearbyAnimals ? found.size() : kMaxNearbyAnimals;
    for (size_t i = 0; i < count; ++i) state->PushNumber(static_cast<double>(found[i]));
    return static_cast<int>(count);
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetAnimalTerritoryCenter",
                    SetAnimalTerritoryCenterScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DEBUG_GetNearbyAnimals", GetNearbyAnimalsScript);

}  // namespace
}  // namespace EGL
