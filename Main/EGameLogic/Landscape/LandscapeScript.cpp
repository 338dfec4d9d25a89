// The landscape's script functions: the shallow-water flood flag, the
// frozen-water flag and the water-flow save.

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "Script/Bindings/ScriptArguments.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

CLandscape* g_LogicLandscape = nullptr;

// SetShallowWaterFloodFlag(flag): floods (true) or drains every square of
// shallow water.
int SetShallowWaterFloodFlagScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (CLandscape* landscape = GetLogicLandscape()) {
        landscape->SetShallowWaterFlooded(EScr::GetBoolFromScriptArgument(EScr::CLuaState::From(L), 1, true));
    }
    return 0;
}

// DEBUG_SetFrozenWaterFlag(flag): freezes or thaws the water of freezing
// water types.
int SetFrozenWaterFlagScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (CLandscape* landscape = GetLogicLandscape()) {
        landscape->SetWaterFrozen(EScr::GetBoolFromScriptArgument(EScr::CLuaState::From(L), 1, true));
    }
    return 0;
}

// SaveWaterFlow(folder): "WaterFlow.bin.gz" into a folder inside the
// current map's folder.
int SaveWaterFlowScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr || landscape->GetWaterFlow() == nullptr) return 0;
    const char* folder = EScr::CLuaState::From(L)->IsString(1) ? EScr::CLuaState::From(L)->ToString(1) : "";
    SaveWaterFlowToMapFolder(*landscape->GetWaterFlow(), folder);
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetShallowWaterFloodFlag",
                    SetShallowWaterFloodFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DEBUG_SetFrozenWaterFlag",
                    SetFrozenWaterFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SaveWaterFlow", SaveWaterFlowScript);

}  // namespace

CLandscape* GetLogicLandscape() { return g_LogicLandscape; }

CLandscape* SetLogicLandscape(CLandscape* landscape) {
    CLandscape* previous = g_LogicLandscape;
    g_LogicLandscape = landscape;
    return previous;
}

}  // namespace EGL
