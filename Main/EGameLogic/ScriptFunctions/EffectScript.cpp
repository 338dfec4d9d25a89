// The "Logic" functions over the logic's effects: creating and destroying
// them, the map-wide precipitation (the current rain, EffectRain.h: one rain
// or snow effect at a time, which fades out when stopped) and lightning.

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/EffectRain.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// The live effect of the ID (null for none or one leaving the logic).
CEffect* LiveEffect(uint32_t id) {
    CEffectManager* effects = GetEffectManager();
    CEffect* effect = effects != nullptr && id != 0 ? effects->LookupEntityByID(id) : nullptr;
    return effect != nullptr && !effect->IsRemovedFromLogic() ? effect : nullptr;
}

// The effect ID at the index (0 for what is no ID).
uint32_t ScriptEffectID(CScriptCall& call, int index) {
    const double value = call.IsNumber(index) ? call.Lua().ToNumber(index) : 0.0;
    return value >= 1.0 && value <= 4294967295.0 ? static_cast<uint32_t>(value) : 0u;
}

// The effect made of the type at 1 at (x, y) at 2, 3, with the orientation
// and player; 0 (reported) for bad arguments or without a logic.
uint32_t MakeEffect(CScriptCall& call, int playerIndex, float orientation) {
    CEffectManager* effects = GetEffectManager();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    const int32_t type = call.Int(1);
    C2DVector position;
    int32_t player = 0;
    if (effects == nullptr || CGameLogic::Get() == nullptr) return 0;
    if (!call.IsNumber(1) || type <= 0 || !IsValidID(types, static_cast<uint32_t>(type))) {
        call.Fail("argument 1 is no effect type");
        return 0;
    }
    if (!call.FinitePosition(2, 3, position) || !call.Player(playerIndex, player, true)) return 0;
    CEffectCreator creator;
    creator.Type = static_cast<uint32_t>(type);
    creator.Position = position;
    creator.Orientation = orientation;
    creator.PlayerID = static_cast<uint32_t>(player);
    return effects->CreateEffect(creator);
}

// CreateEffect(type, x, y, player)
int CreateEffectScript(lua_State* L) {
    CScriptCall call(L, "CreateEffect");
    return call.PushNumber(MakeEffect(call, 4, -1.0f));
}

// CreateEffectWithOrientation(type, x, y, orientation, player): radians.
int CreateEffectWithOrientationScript(lua_State* L) {
    CScriptCall call(L, "CreateEffectWithOrientation");
    float orientation = 0.0f;
    if (!call.FiniteNumber(4, orientation)) return call.PushNumber(0);
    return call.PushNumber(MakeEffect(call, 5, orientation));
}

// DestroyEffect(id): at once.
int DestroyEffectScript(lua_State* L) {
    CScriptCall call(L, "DestroyEffect");
    CEffect* effect = LiveEffect(ScriptEffectID(call, 1));
    if (effect == nullptr) {
        call.Fail("no effect %u", ScriptEffectID(call, 1));
        return 0;
    }
    effect->RemoveFromLogic(false);
    delete effect;
    return 0;
}

int IsEffectRegisteredScript(lua_State* L) {
    CScriptCall call(L, "IsEffectRegistered");
    return call.PushBool(CGameLogic::Get() != nullptr && LiveEffect(ScriptEffectID(call, 1)) != nullptr);
}

// --- precipitation ------------------------------------------------------------------------------

uint32_t EffectTypeNamed(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0u;
}

// Starts the precipitation of the named type (EGL::StartPrecipitation).
void StartPrecipitationNamed(CScriptCall& call, const char* name) {
    const uint32_t type = EffectTypeNamed(name);
    if (GetEffectManager() == nullptr || CGameLogic::Get() == nullptr) return;
    if (type == 0) {
        call.Fail("there is no effect type %s", name);
        return;
    }
    StartPrecipitation(type);
}

int StartRainScript(lua_State* L) {
    CScriptCall call(L, "StartRain");
    StartPrecipitationNamed(call, "FXRain");
    return 0;
}

int StartSnowScript(lua_State* L) {
    CScriptCall call(L, "StartSnow");
    StartPrecipitationNamed(call, "FXSnow");
    return 0;
}

// StopPrecipitation(): a running precipitation fades out.
int StopPrecipitationScript(lua_State* L) {
    CScriptCall call(L, "StopPrecipitation");
    StopPrecipitation();
    return 0;
}

// Lightning(x, y): a lightning effect strikes at the point.
int LightningScript(lua_State* L) {
    CScriptCall call(L, "Lightning");
    CEffectManager* effects = GetEffectManager();
    const uint32_t type = EffectTypeNamed("FXLightning");
    C2DVector position;
    if (effects == nullptr || CGameLogic::Get() == nullptr || !call.WorldPosition(1, 2, position)) return 0;
    if (type == 0) {
        call.Fail("there is no effect type FXLightning");
        return 0;
    }
    effects->CreateEffect(type, position, 0);
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "CreateEffect", CreateEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "CreateEffectWithOrientation",
                    CreateEffectWithOrientationScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DestroyEffect", DestroyEffectScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsEffectRegistered", IsEffectRegisteredScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "StartRain", StartRainScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "StartSnow", StartSnowScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "StopPrecipitation", StopPrecipitationScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "Lightning", LightningScript);

}  // namespace

void ResetPrecipitation() { ResetCurrentRain(); }

}  // namespace EGL
