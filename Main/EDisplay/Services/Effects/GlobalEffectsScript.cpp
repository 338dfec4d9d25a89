// The "Display" script functions that write the rain and snow status
// records per graphics set.  Each does nothing while no display exists.

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"

namespace ED {
namespace {

// Null when there is no display or it has no global effects; the script functions then skip
// reading their arguments.
CGlobalEffect* Effect(bool snow) {
    CDisplay* display = GetDisplay();
    CGlobalEffects* effects = display != nullptr ? display->GetGlobalEffects() : nullptr;
    if (effects == nullptr) return nullptr;
    return snow ? &effects->Snow() : &effects->Rain();
}

// The template parameter picks the effect, so each instance keeps the plain signature Lua calls.
template <bool Snow>
int SetStatus(lua_State* L) {
    if (CGlobalEffect* effect = Effect(Snow)) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        // Arguments are set, start fraction, end fraction and on value: (3, 0.25, 0.75, 1) writes
        // {0.25, 0.75, 1} to set 3.
        effect->Status().Set(state->ToInteger(1), {state->ToFloat(2), state->ToFloat(3), state->ToFloat(4)});
    }
    return 0;
}

template <bool Snow>
int CloneStatus(lua_State* L) {
    if (CGlobalEffect* effect = Effect(Snow)) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        // The destination comes first: (4, 2) copies set 2 over set 4.
        effect->Status().Clone(state->ToInteger(1), state->ToInteger(2));
    }
    // Zero tells Lua that no results were pushed.
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("GfxSetSetRainEffectStatus", SetStatus<false>);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetCloneRainEffectStatus", CloneStatus<false>);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetSetSnowEffectStatus", SetStatus<true>);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetCloneSnowEffectStatus", CloneStatus<true>);

}  // namespace
}  // namespace ED
