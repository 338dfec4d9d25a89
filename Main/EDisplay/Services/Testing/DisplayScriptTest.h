#pragma once
// Test fixture: a script-host state with the display's binding list
// registered under "Display", and display globals the case fills.

#include <gtest/gtest.h>

#include <string>

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"

namespace EDTest {

class CDisplayScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_State = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_State, nullptr);
        EScr::RegisterScriptBindings(ED::GetDisplayScriptBindingList(), m_State, ED::kDisplayScriptTable);
        ED::SetDisplayGlobals(&m_Globals);
    }
    void TearDown() override {
        ED::SetDisplayGlobals(nullptr);
        EScr::CloseLuaState(m_State);
    }
    void Run(const std::string& code) { ASSERT_TRUE(m_State->RunString(code.c_str())) << code; }
    // The number of results the last Display call returned.
    int CountResults(const std::string& call) {
        const int before = lua_gettop(m_State->GetLua());
        EXPECT_EQ(luaL_dostring(m_State->GetLua(), ("return " + call).c_str()), 0) << call;
        const int count = lua_gettop(m_State->GetLua()) - before;
        lua_settop(m_State->GetLua(), before);
        return count;
    }

    EScr::CLuaState* m_State = nullptr;
    ED::SDisplayGlobals m_Globals;
};

}  // namespace EDTest
