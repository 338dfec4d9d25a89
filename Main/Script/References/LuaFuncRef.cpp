/*
 * Keeps script functions in a Lua state's registry and calls them through an error handler.
 * Setters only raise the dirty flag; the next IsValid or Call reaches Refresh, which frees the old
 * registry entry and stores what the subclass's Resolve returns. Resolve takes the function from a
 * global or compiles a text, and Call then works on the bound state's own stack, where the caller
 * has already pushed the arguments.
 */
#include "Script/References/LuaFuncRef.h"

#include "Script/Lua/LuaInternal.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EScr {

// --- CLuaFuncRef ----------------------------------------------------------------

CLuaFuncRef::CLuaFuncRef(CLuaState* state) { SetLuaState(state); }

// Takes this object out of m_BoundRefs as well, so the set keeps no pointer to it.
CLuaFuncRef::~CLuaFuncRef() { SetLuaState(nullptr); }

void CLuaFuncRef::SetLuaState(CLuaState* state) {
    if (state != nullptr) state = state->GetMainState();
    // Must run while m_State is still the old state: the index means nothing in another registry.
    Release();
    if (m_State != nullptr) {
        if (CLuaStateUserData* record = m_State->GetUserData()) record->m_BoundRefs.erase(this);
        m_State = nullptr;
    }
    if (state != nullptr) {
        if (CLuaStateUserData* record = state->GetUserData()) {
            record->m_BoundRefs.insert(this);
            m_State = state;
        }
    }
    // Only marked, not resolved: the base constructor runs this before the subclass's Resolve can
    // be reached.
    m_Dirty = true;
}

void CLuaFuncRef::Release() {
    if (m_State != nullptr && m_Reference >= 0) luaL_unref(m_State->GetLua(), LUA_REGISTRYINDEX, m_Reference);
    m_Reference = kNoLuaReference;
    m_Dirty = true;
}

void CLuaFuncRef::Refresh() {
    Release();
    if (m_State != nullptr) {
        const int32_t reference = Resolve();
        m_Reference = reference >= 0 ? reference : kNoLuaReference;
    }
    // Cleared even when nothing was found, so a global defined later stays unseen until something
    // marks the reference dirty again.
    m_Dirty = false;
}

bool CLuaFuncRef::IsValid() {
    EnsureResolved();
    return m_Reference >= 0;
}

bool CLuaFuncRef::Call(int arguments, int results) {
    if (m_State == nullptr || arguments < 0 || results < 0) return false;
    lua_State* L = m_State->GetLua();
    // Stack height below the arguments. With 5 values and 2 arguments base is 3: the handler ends
    // at 4, the function at 5, the arguments at 6 and 7.
    const int base = lua_gettop(L) - arguments;
    if (base < 0) return false;
    EnsureResolved();
    if (m_Reference < 0 || lua_checkstack(L, 3 + results) == 0) {
        lua_settop(L, base);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Reference);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        return false;
    }
    m_State->PushErrorHandler();
    lua_insert(L, base + 1);  // the handler below the arguments
    lua_insert(L, base + 2);  // the function above the handler
    const int status = m_State->ProtectedCall(arguments, results, base + 1);
    if (status != 0) {
        ReportScriptError(m_State, status, nullptr);
        lua_settop(L, base);
        return false;
    }
    // Results start just above the handler, so removing it moves them down to base + 1.
    lua_remove(L, base + 1);
    return true;
}

bool CLuaFuncRef::CallWithNumber(double value) {
    if (m_State == nullptr || lua_checkstack(m_State->GetLua(), 1) == 0) return false;
    m_State->PushNumber(value);
    return Call(1, 0);
}

int32_t CLuaFuncRef::CallForInt(int arguments) {
    if (!Call(arguments, 1)) return 0;
    lua_State* L = m_State->GetLua();
    int32_t result = 0;
    // Tests the actual type, so a string such as "12" gives 0 and is not converted.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        result = m_State->ToInteger(-1);
    } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
        result = lua_toboolean(L, -1) != 0 ? 1 : 0;
    }
    lua_pop(L, 1);
    return result;
}

// --- CLuaFuncRefGlobal --------------------------------------------------------------

CLuaFuncRefGlobal::CLuaFuncRefGlobal(CLuaState* state, const char* name) : CLuaFuncRef(state) { SetFuncName(name); }

CLuaFuncRefGlobal::~CLuaFuncRefGlobal() = default;

int32_t CLuaFuncRefGlobal::Resolve() {
    CLuaState* state = GetLuaState();
    if (state == nullptr || m_FuncName.IsEmpty()) return kNoLuaReference;
    lua_State* L = state->GetLua();
    if (lua_checkstack(L, 4) == 0) return kNoLuaReference;
    Internal::PushFieldProtected(L, LUA_GLOBALSINDEX, m_FuncName.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return kNoLuaReference;
    }
    // Pops the function and pins it: reassigning the global later does not change what Call runs.
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void CLuaFuncRefGlobal::SetFuncName(const char* name) {
    m_FuncName = name != nullptr ? name : "";
    MarkDirty();
}

Tw::CMemberTable& CLuaFuncRefGlobal::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CLuaFuncRefGlobal, m_FuncName), "FuncName", 0);
    });
    return table;
}

void CLuaFuncRefGlobal::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Frees the entry of the old name before the member table overwrites it; writing leaves a
    // resolved reference alone.
    if (serializer->IsReading()) Release();
    MemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) MarkDirty();
}

// --- CLuaFuncRefCommand --------------------------------------------------------------

CLuaFuncRefCommand::CLuaFuncRefCommand(CLuaState* state, const char* command, int32_t value)
    : CLuaFuncRef(state), m_Value(value) {
    SetCommand(command);
}

CLuaFuncRefCommand::~CLuaFuncRefCommand() = default;

int32_t CLuaFuncRefCommand::Resolve() {
    CLuaState* state = GetLuaState();
    if (state == nullptr || m_Command.empty()) return kNoLuaReference;
    lua_State* L = state->GetLua();
    if (lua_checkstack(L, 2) == 0) return kNoLuaReference;
    const int status = Internal::LoadScriptText(L, m_Command.data(), m_Command.size(), nullptr);
    if (status != 0) {
        // Reported once per resolution, since Refresh clears the dirty flag after a failure too.
        ReportScriptError(state, status, nullptr);
        return kNoLuaReference;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// The previous chunk stays in the registry until the next Refresh, Release or change of state.
void CLuaFuncRefCommand::SetCommand(const char* command) {
    m_Command = command != nullptr ? command : "";
    MarkDirty();
}

}  // namespace EScr
