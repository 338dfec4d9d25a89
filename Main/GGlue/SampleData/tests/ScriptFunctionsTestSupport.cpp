/*
 * Turns Lua calls into text, so that a test can compare everything a call returns, errors
 * included, with one expected string. ExpectCases empties the log, evaluates the call through
 * Eval, which describes each returned value, and then searches the log written meanwhile for the
 * called function's own prefix. These calls share the Lua state of the running logic, so globals
 * and changed entities carry over from one case to the next. ExpectStates instead builds two
 * states of its own, compares what is registered in them and closes them.
 */
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

#include <cstdio>

#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"

namespace GGlue::SampleData {
namespace {

// The index must be absolute: the table branch pushes each element, which would shift the meaning
// of a negative index. Each element is popped again, so the stack ends as it began.
std::string DescribeValue(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return CScriptFunctionsTest::Number(lua_tonumber(L, index));
    case LUA_TSTRING:
        return "'" + std::string(lua_tostring(L, index)) + "'";
    case LUA_TTABLE: {
        std::string text = "{";
        const int count = static_cast<int>(lua_objlen(L, index));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, index, i);
            text += (i > 1 ? "," : "") + DescribeValue(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        return text + "}";
    }
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

// The name of the Logic function a call names ("Logic.X(...)" gives X).
std::string CalledFunction(const std::string& call) {
    // For "type(Logic.IsKnight(7))" start is 5 and the result "IsKnight". A call without "Logic.",
    // such as a plain global, gives an empty name.
    const size_t start = call.find("Logic.");
    if (start == std::string::npos) return {};
    const size_t end = call.find('(', start);
    return call.substr(start + 6, end - start - 6);
}

}  // namespace

std::string CScriptFunctionsTest::Number(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string CScriptFunctionsTest::Eval(const std::string& expression) {
    lua_State* L = Lua()->GetLua();
    const int base = lua_gettop(L);
    const std::string chunk = "return " + expression;
    // A call that returns nothing gives "", while one that returns nil gives "nil".
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "case") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        // The message is copied before the stack is cut back, as Lua may free a string that is no
        // longer on it.
        std::string error = "error: " + std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?");
        lua_settop(L, base);
        return error;
    }
    std::string text;
    for (int index = base + 1; index <= lua_gettop(L); ++index) {
        text += (index > base + 1 ? "," : "") + DescribeValue(L, index);
    }
    lua_settop(L, base);
    return text;
}

std::string CScriptFunctionsTest::TakeCalls() {
    const std::string calls = Eval("table.concat(Calls, ';')");
    Run("Calls = {}");
    return calls;
}

// A failed ASSERT leaves only this function; the calling test goes on.
void CScriptFunctionsTest::Run(const std::string& chunk) { ASSERT_TRUE(Lua()->RunString(chunk.c_str())) << chunk; }

void CScriptFunctionsTest::ExpectCases(const std::vector<SCase>& cases) {
    for (const SCase& test : cases) {
        TakeLog();
        EXPECT_EQ(Eval(test.Call), test.Results) << test.Call;
        const std::string log = TakeLog();
        const std::string line = "Logic." + CalledFunction(test.Call) + ":";
        // Checked both ways: a missing report fails the case, and so does an unexpected one.
        EXPECT_EQ(log.find(line) != std::string::npos, test.Reports) << test.Call << "\nlog:\n" << log;
    }
}

void CScriptFunctionsTest::ExpectStates(const std::vector<SState>& functions) {
    EScr::CLuaState* global = EScr::CreateLuaState(nullptr, 0);
    EScr::CLuaState* local = EScr::CreateLuaState(nullptr, 0);
    for (EScr::CLuaState* state : {global, local}) {
        EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), state, "Logic");
        EScr::RegisterScriptBindings(EScr::GetScriptTableRegistry(), state, "Logic");
    }
    // Only the global state gets these two lists, which is what sets the two states apart.
    EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), global, "Logic");
    EScr::RegisterScriptBindings(EScr::GetGlobalStateScriptTableRegistry(), global, "Logic");
    const auto registered = [](EScr::CLuaState* state, const char* name) {
        lua_State* L = state->GetLua();
        lua_getglobal(L, "Logic");
        lua_getfield(L, -1, name);
        const bool function = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return function;
    };
    for (const SState& function : functions) {
        EXPECT_TRUE(registered(global, function.Name)) << function.Name;
        EXPECT_EQ(registered(local, function.Name), function.Both) << function.Name;
    }
    EScr::CloseLuaState(global);
    EScr::CloseLuaState(local);
}

}  // namespace GGlue::SampleData
