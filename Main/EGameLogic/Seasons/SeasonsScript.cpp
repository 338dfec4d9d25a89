// The script function that starts the seasons of the map ("Logic" table
// of the global state); the weather's functions are among the script
// functions of the logic.

#include <cstdint>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

CSeasonsHandler* ScriptSeasons() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

// PreInitClimateZone(): reads the map's climate zone (the first zone for
// a map that names none) and starts its weather; a zone that cannot be read
// is reported in the log.
int PreInitClimateZoneScript(lua_State*) {
    CSeasonsHandler* seasons = ScriptSeasons();
    const CGameLogic* logic = CGameLogic::Get();
    if (seasons == nullptr) return 0;
    const uint32_t zone = logic->GetClimateZone() != 0 ? logic->GetClimateZone() : 1u;
    try {
        seasons->LoadClimateZone(zone);
    } catch (const Tw::CException& error) {
        Tw::LogPrintf("The climate zone could not be loaded: %s\n", error.GetMessage().c_str());
    }
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "PreInitClimateZone", PreInitClimateZoneScript);

}  // namespace
}  // namespace EGL
