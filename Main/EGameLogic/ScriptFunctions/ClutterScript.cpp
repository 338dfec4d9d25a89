// The "Logic" functions of the map's clutter (the grass and small plants of
// the terrain): paint some of a clutter type into a square of the map, or
// wipe all of it.

#include <algorithm>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL::ClutterScript {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

CClutterRegionArray* Regions() {
    CGameLogic* logic = CGameLogic::Get();
    IClutterRegionArray* part = logic != nullptr ? logic->GetClutterRegionArray() : nullptr;
    return part != nullptr ? part->GetRegions() : nullptr;
}

// AddClutter(type, x, y, radius, density): clutter of the type in the
// circle, with the density held within 0 and 1.  A type the data does not
// know, a position or radius that is no finite number, or a negative
// radius paint nothing; the painter keeps to the map's regions.
int AddClutterScript(lua_State* L) {
    CScriptCall call(L, "AddClutter");
    CClutterRegionArray* regions = Regions();
    C2DVector centre;
    float radius = 0.0f;
    float density = 0.0f;
    const auto type = static_cast<uint32_t>(call.Int(1));
    if (regions == nullptr || !call.IsNumber(1) || !IsValidID(Tw::GetIDManagerByKey(kClutterIDManagerKey), type)) {
        call.Fail("no clutter type");
        return 0;
    }
    if (!call.FinitePosition(2, 3, centre) || !call.FiniteNumber(4, radius) || !call.FiniteNumber(5, density)) return 0;
    if (radius < 0.0f) {
        call.Fail("radius %g is below 0", static_cast<double>(radius));
        return 0;
    }
    density = std::clamp(density, 0.0f, 1.0f);
    const C2DVector first(centre.X - radius, centre.Y - radius);
    const C2DVector second(centre.X + radius, centre.Y + radius);
    regions->AddClutterInRect(type, first, second, density, kWhite, CGameLogic::Get()->GetRandom16("AddClutter"));
    return 0;
}

int RemoveAllClutterScript(lua_State* L) {
    CScriptCall call(L, "RemoveAllClutter");
    if (CClutterRegionArray* regions = Regions()) regions->RemoveAllClutter();
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "AddClutter", AddClutterScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "RemoveAllClutter", RemoveAllClutterScript);

}  // namespace

}  // namespace EGL::ClutterScript
