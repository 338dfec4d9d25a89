/*
 * Hands the logic's script calls on to a Lua state of the script host, one method to one host
 * call. The state is borrowed and used without a test, so it must not be null and must outlive
 * this object. Calls that are to share one time budget go between BeginTurn and EndTurn, most
 * simply by way of CScriptTurn.
 */
#include "EGameLogic/GameLogic/ScriptState.h"

#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"

namespace EGL {

// No turn count is kept here: the host is given the raw Lua state, and pairing the two calls is up
// to the caller.
void CLuaScriptState::BeginTurn() { EScr::BeginScriptTurn(m_State->GetLua()); }
void CLuaScriptState::EndTurn() { EScr::EndScriptTurn(m_State->GetLua()); }

void CLuaScriptState::DoString(const char* text, const char* chunkName) { m_State->DoString(text, chunkName, 0); }

void CLuaScriptState::CallGlobalFunc(const char* name) { m_State->CallGlobalFunc(name); }

void CLuaScriptState::CallGlobalFuncPassingInt(const char* name, int32_t a) {
    m_State->CallGlobalFuncPassingInt(name, a);
}

void CLuaScriptState::CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b) {
    m_State->CallGlobalFuncPassingIntInt(name, a, b);
}

// The parameter is a reference to an array of exactly eight, so an array of another length does
// not compile and v[7] is in range. The host takes the values singly, in index order.
void CLuaScriptState::CallGlobalFuncPassingInt8(const char* name, const int32_t (&v)[8]) {
    m_State->CallGlobalFuncPassingInt8(name, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void CLuaScriptState::CallGlobalFuncPassingStringIntIntInt(const char* name, const char* text, int32_t a, int32_t b,
                                                           int32_t c) {
    m_State->CallGlobalFuncPassingStringIntIntInt(name, text, a, b, c);
}

void CLuaScriptState::CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c,
                                                               float d, float e) {
    m_State->CallGlobalFuncPassingIntIntIntFloatFloat(name, a, b, c, d, e);
}

// The six integers go first and the two floats after them, whatever their meaning to the script.
void CLuaScriptState::CallGlobalFuncPassingInt6Float2(const char* name, const int32_t (&v)[6], float a, float b) {
    m_State->CallGlobalFuncPassingInt6Float2(name, v[0], v[1], v[2], v[3], v[4], v[5], a, b);
}

void CLuaScriptState::CallGlobalFuncPassingIntIntInt(const char* name, int32_t a, int32_t b, int32_t c) {
    m_State->CallGlobalFuncPassingIntIntInt(name, a, b, c);
}

double CLuaScriptState::CallGlobalFuncDoublePassingInt(const char* name, int32_t a) {
    return m_State->CallGlobalFuncDoublePassingInt(name, a);
}

int32_t CLuaScriptState::CallGlobalFuncIntPassingIntInt(const char* name, int32_t a, int32_t b) {
    return m_State->CallGlobalFuncIntPassingIntInt(name, a, b);
}

void CLuaScriptState::CallGlobalFuncPassingIntFloat(const char* name, int32_t a, float b) {
    m_State->CallGlobalFuncPassingIntFloat(name, a, b);
}

bool CLuaScriptState::CallGlobalFuncBoolPassingIntInt(const char* name, int32_t a, int32_t b) {
    return m_State->CallGlobalFuncBoolPassingIntInt(name, a, b);
}

// A null name answers false without touching the state; the other forwarders pass the name on
// untested. Asking here first lets a caller tell a missing function from one that returned false.
bool CLuaScriptState::HasGlobalFunc(const char* name) { return name != nullptr && m_State->IsGlobalFunction(name); }

bool CLuaScriptState::CallGlobalFuncBoolPassingIntIntFloatFloat(const char* name, int32_t a, int32_t b, float c,
                                                                float d) {
    return m_State->CallGlobalFuncBoolPassingIntIntFloatFloat(name, a, b, c, d);
}

bool CLuaScriptState::CallGlobalFuncBool(const char* name) { return m_State->CallGlobalFuncBool(name); }

}  // namespace EGL
