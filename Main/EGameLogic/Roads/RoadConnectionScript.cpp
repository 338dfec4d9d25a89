// The script function of the road connection search:
// Logic.DoesRoadConnectionExist(x1, y1, x2, y2, roadsOnly [, radius [, limit]])
// answers whether the two positions are joined by roads, and the length of
// the way (radius 1000 and no limit when left out or nil).

#include "EGameLogic/Roads/RoadConnection.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

int DoesRoadConnectionExistScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    SRoadConnectionQuery query;
    query.Start = C2DVector(static_cast<float>(state->ToNumber(1)), static_cast<float>(state->ToNumber(2)));
    query.End = C2DVector(static_cast<float>(state->ToNumber(3)), static_cast<float>(state->ToNumber(4)));
    query.RoadsOnly = state->ToBoolean(5) != 0;
    query.Radius = state->IsNoneOrNil(6) ? 1000.0f : static_cast<float>(state->ToNumber(6));
    query.MaxLength = state->IsNoneOrNil(7) ? -1.0f : static_cast<float>(state->ToNumber(7));
    const SRoadConnectionResult result = DoesRoadConnectionExist(query);
    state->PushBoolean(result.Code == RoadConnectionConnected ? 1 : 0);
    state->PushNumber(result.Length);
    return 2;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DoesRoadConnectionExist",
                    DoesRoadConnectionExistScript);

}  // namespace
}  // namespace EGL
