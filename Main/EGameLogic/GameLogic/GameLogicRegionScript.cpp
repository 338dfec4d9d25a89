// The debug listings of the entity region grid for scripts: every region's
// lists, and the entities the display would draw in one region.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

// Writes two debug views of the global entity region grid to the log, one counting list entries
// across the whole grid and one walking a single region entity by entity. Both functions are bound
// for scripts at the end and fetch the game logic anew on each call, doing nothing when there is
// none. They return 0, so a script gets no values back, and they only read the grid.
int LogicScriptOutputRegionArray(lua_State* /*L*/) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    const CEntityRegionArray& grid = logic->GetEntityRegionGrids().GetGlobal();
    Tw::LogPrintf("Entity region array: %d x %d regions\n", grid.GetColumns(), grid.GetRows());
    for (int32_t row = 0; row < grid.GetRows(); ++row) {
        for (int32_t column = 0; column < grid.GetColumns(); ++column) {
            const CEntityRegion* region = grid.GetRegion(column, row);
            for (uint32_t category = 0; category < CEntityRegion::kListCount; ++category) {
                const size_t count = region->GetList(category).size();
                if (count == 0) continue;
                Tw::LogPrintf("Region (%d, %d) category %u: %u entities\n", column, row, category,
                              static_cast<uint32_t>(count));
            }
        }
    }
    Tw::LogPrintf("Entities outside the world: %u\n", static_cast<uint32_t>(grid.GetOutsideEntities().size()));
    return 0;
}

// Arguments: column, row, access-category mask.  A region outside the grid
// is reported and walks nothing.
int LogicScriptOutputRegionIteration(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return 0;
    // Set before any position is read or formatted, so the float work below does not depend on the
    // mode the calling script left behind.
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const int32_t column = state->ToInteger(1);
    const int32_t row = state->ToInteger(2);
    const uint32_t mask = static_cast<uint32_t>(state->ToInteger(3));
    const CEntityRegionArray& grid = logic->GetEntityRegionGrids().GetGlobal();
    // Tested before the iterator is built, so the walk only starts with coordinates the grid
    // knows. With 4 x 4 regions, column 4 is already outside, as columns run from 0 to 3.
    if (grid.GetRegion(column, row) == nullptr) {
        Tw::LogPrintf("Region (%d, %d) lies outside the region array of %d x %d regions\n", column, row,
                      grid.GetColumns(), grid.GetRows());
        return 0;
    }
    Tw::LogPrintf("Entities of region (%d, %d), categories 0x%08x:\n", column, row, mask);
    // The flag lets invisible entities through as well, which is why each line below can end in "
    // invisible".
    CEntityDisplayIterator entities(column, row, mask, CDisplayInterfaceFlagsPredicate::kShowInvisible);
    // Next() has to succeed before Current() is used, for the first entity too.
    while (entities.Next()) {
        const auto* entity = static_cast<const CEntity*>(entities.Current());
        const C2DVector position = entity->GetPosition();
        Tw::LogPrintf("  entity %u type %u player %d at (%.1f, %.1f)%s\n", entity->GetID(), entity->EntityType,
                      entity->PlayerID, static_cast<double>(position.X), static_cast<double>(position.Y),
                      entity->IsVisible() ? "" : " invisible");
    }
    return 0;
}

}  // namespace

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DEBUG_OutputRegionArray", LogicScriptOutputRegionArray);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DEBUG_OutputRegionIteration",
                    LogicScriptOutputRegionIteration);

}  // namespace EGL
