// The game logic's deferred script calls and its time and random script
// functions of the table "Logic".

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

// The count selects how many of the integers are passed: one or less passes a alone, two passes a
// and b, and anything higher passes all three. The deferred flag changes the receiver as well as
// the moment, because an immediate call goes to the global script state while the queue is flushed
// into the local one.
void CGameLogic::CallScriptCallback(const char* name, int32_t count, int32_t a, int32_t b, int32_t c,
                                    bool deferred) {
    if (deferred) {
        // Arguments beyond the count are zeroed before queueing, so a count of 2 with 7, 8 and 9
        // queues 7, 8 and 0.
        QueueScriptCall(name, a, count > 1 ? b : 0, count > 2 ? c : 0);
        return;
    }
    IScriptState* state = GetGlobalScript();
    // Without a global script state an immediate call is dropped, and the caller is not told.
    if (state == nullptr) return;
    if (count <= 1) {
        state->CallGlobalFuncPassingInt(name, a);
    } else if (count == 2) {
        state->CallGlobalFuncPassingIntInt(name, a, b);
    } else {
        state->CallGlobalFuncPassingIntIntInt(name, a, b, c);
    }
}

// The script function receives a fifth argument of 0 on the deferred path too, since this only
// forwards.
void CGameLogic::CallScriptCallback4(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, bool deferred) {
    CallScriptCallback5(name, a, b, c, d, 0, deferred);
}

void CGameLogic::CallScriptCallback5(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                     bool deferred) {
    if (deferred) {
        QueueScriptCall(name, a, b, c, d, e);
        return;
    }
    // The immediate form fills the list up to eight integers with zeros, so the script function
    // gets eight arguments whatever the caller supplied.
    if (IScriptState* state = GetGlobalScript()) state->CallGlobalFuncPassingInt8(name, {a, b, c, d, e, 0, 0, 0});
}

void CGameLogic::QueueScriptCall(const char* name, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5,
                                 int32_t i6, int32_t i7, int32_t i8) {
    const int32_t integers[8] = {i1, i2, i3, i4, i5, i6, i7, i8};
    m_ScriptCalls.Queue(name, integers);
}

void CGameLogic::QueueScriptCallWithText(const char* name, const char* text, int32_t i1, int32_t i2, int32_t i3) {
    m_ScriptCalls.QueueWithText(name, text, i1, i2, i3);
}

void CGameLogic::QueueScriptCallWithFloats(const char* name, int32_t i1, int32_t i2, int32_t i3, float f1,
                                           float f2) {
    m_ScriptCalls.QueueWithFloats(name, i1, i2, i3, f1, f2);
}

void CGameLogic::QueueScriptCallSixWithFloats(const char* name, const int32_t (&integers)[6], float f1, float f2) {
    m_ScriptCalls.QueueSixWithFloats(name, integers, f1, f2);
}

void CGameLogic::QueueScriptText(const char* text) { m_ScriptCalls.QueueText(text); }

// ExecuteTurn calls this after its subsystems have run and before it deletes the queued objects,
// so a callback runs while objects queued for deletion in that turn still exist.
void CGameLogic::FlushScriptCalls() { m_ScriptCalls.Flush(m_LocalScript.get()); }

namespace {

// The caller text of the script function's draws.
const char* const kGetRandomCaller = "int __cdecl EGL::CGameLogic::LuaSingletonMethod_GetRandom(struct lua_State *)";

int LogicScriptGetTime(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    // Returning 0 tells Lua that there are no results, which differs from pushing the number zero.
    if (logic == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState::From(L)->PushNumber(logic->GetTime());
    return 1;
}

int LogicScriptGetTimeMs(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState::From(L)->PushInteger(logic->GetTimeMs());
    return 1;
}

int LogicScriptGetCurrentTurn(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState::From(L)->PushNumber(static_cast<double>(logic->GetCurrentTurn()));
    return 1;
}

// A draw modulo the argument, only for a positive argument and only in the
// global state; 0 otherwise, without stepping the generator.
int LogicScriptGetRandom(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const int32_t range = state->ToInteger(1);
    // The main state is compared, not the calling one, so a coroutine started by the global script
    // still counts as global. A draw from another state would step the generator that the game
    // logic shares.
    const EScr::CLuaState* global = logic->GetInitRecord().GlobalScriptState;
    uint32_t value = 0;
    if (range > 0 && global != nullptr && state->GetMainState() == global) {
        value = logic->GetRandom16(kGetRandomCaller).Random(static_cast<uint32_t>(range));
    }
    state->PushNumber(static_cast<double>(value));
    return 1;
}

}  // namespace

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetTime", LogicScriptGetTime);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetTimeMs", LogicScriptGetTimeMs);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetCurrentTurn", LogicScriptGetCurrentTurn);
// GetRandom is registered in the global binding list, unlike the three functions above, and the
// function still checks the calling state itself.
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "GetRandom", LogicScriptGetRandom);

}  // namespace EGL
