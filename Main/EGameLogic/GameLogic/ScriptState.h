#pragma once
// EGL::IScriptState: a script state as the game logic calls into it: run a
// text chunk, call a global function with the argument lists the logic
// uses.  A missing function is skipped; script errors are reported by the
// script host and never reach the caller.
//
// EGL::CLuaScriptState is the one over a Lua state of the script host.

#include <cstdint>

#include "EGameLogic/Entities/Services/GlobalScriptState.h"

namespace EScr {
class CLuaState;
}

namespace EGL {

class IScriptState : public IGlobalScriptState {
public:
    virtual void CallGlobalFunc(const char* name) = 0;
    virtual void CallGlobalFuncPassingInt(const char* name, int32_t a) = 0;
    virtual void CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b) = 0;
    virtual void CallGlobalFuncPassingInt8(const char* name, const int32_t (&values)[8]) = 0;
    virtual void CallGlobalFuncPassingStringIntIntInt(const char* name, const char* text, int32_t a, int32_t b,
                                                      int32_t c) = 0;
    virtual void CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c, float d,
                                                          float e) = 0;
    virtual void CallGlobalFuncPassingInt6Float2(const char* name, const int32_t (&values)[6], float a, float b) = 0;
    // The calls of the players; states that do not run them answer 0.
    virtual void CallGlobalFuncPassingIntIntInt(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    // The function's number result (0 for none).
    virtual double CallGlobalFuncDoublePassingInt(const char* /*name*/, int32_t /*a*/) { return 0.0; }
    virtual int32_t CallGlobalFuncIntPassingIntInt(const char* /*name*/, int32_t /*a*/, int32_t /*b*/) { return 0; }
    // The calls of the player commands; states that do not run them answer
    // false.
    virtual void CallGlobalFuncPassingIntFloat(const char* /*name*/, int32_t /*a*/, float /*b*/) {}
    virtual bool CallGlobalFuncBoolPassingIntInt(const char* /*name*/, int32_t /*a*/, int32_t /*b*/) { return false; }
    // The placement callbacks: whether the state has the function, and its
    // boolean result.
    virtual bool HasGlobalFunc(const char* /*name*/) { return false; }
    virtual bool CallGlobalFuncBoolPassingIntIntFloatFloat(const char* /*name*/, int32_t /*a*/, int32_t /*b*/,
                                                           float /*c*/, float /*d*/) {
        return false;
    }
    // The truth of the function's one result; false when it is missing or
    // fails (and for states that do not run it).
    virtual bool CallGlobalFuncBool(const char* /*name*/) { return false; }
    // A turn of the calls into the state: all calls between the two share
    // the state's time budget per turn.  Turns may nest (the inner one
    // joins the outer); every BeginTurn is matched by one EndTurn.
    virtual void BeginTurn() {}
    virtual void EndTurn() {}
};

// Begins a turn of the state (none for null) and ends it when left.
class CScriptTurn {
public:
    explicit CScriptTurn(IScriptState* state) : m_State(state) {
        if (m_State != nullptr) m_State->BeginTurn();
    }
    CScriptTurn(const CScriptTurn&) = delete;
    CScriptTurn& operator=(const CScriptTurn&) = delete;
    ~CScriptTurn() {
        if (m_State != nullptr) m_State->EndTurn();
    }

private:
    IScriptState* m_State;
};

class CLuaScriptState final : public IScriptState {
public:
    explicit CLuaScriptState(EScr::CLuaState* state) : m_State(state) {}

    EScr::CLuaState* GetLuaState() const { return m_State; }

    void DoString(const char* text, const char* chunkName) override;
    void CallGlobalFunc(const char* name) override;
    void CallGlobalFuncPassingInt(const char* name, int32_t a) override;
    void CallGlobalFuncPassingIntInt(const char* name, int32_t a, int32_t b) override;
    void CallGlobalFuncPassingInt8(const char* name, const int32_t (&values)[8]) override;
    void CallGlobalFuncPassingStringIntIntInt(const char* name, const char* text, int32_t a, int32_t b,
                                              int32_t c) override;
    void CallGlobalFuncPassingIntIntIntFloatFloat(const char* name, int32_t a, int32_t b, int32_t c, float d,
                                                  float e) override;
    void CallGlobalFuncPassingInt6Float2(const char* name, const int32_t (&values)[6], float a, float b) override;
    void CallGlobalFuncPassingIntIntInt(const char* name, int32_t a, int32_t b, int32_t c) override;
    double CallGlobalFuncDoublePassingInt(const char* name, int32_t a) override;
    int32_t CallGlobalFuncIntPassingIntInt(const char* name, int32_t a, int32_t b) override;
    bool HasGlobalFunc(const char* name) override;
    bool CallGlobalFuncBoolPassingIntIntFloatFloat(const char* name, int32_t a, int32_t b, float c, float d) override;
    bool CallGlobalFuncBool(const char* name) override;
    void CallGlobalFuncPassingIntFloat(const char* name, int32_t a, float b) override;
    bool CallGlobalFuncBoolPassingIntInt(const char* name, int32_t a, int32_t b) override;
    void BeginTurn() override;
    void EndTurn() override;

private:
    EScr::CLuaState* m_State;
};

}  // namespace EGL
