#pragma once
// Fixtures of the script host's tests: a state per test and a recording
// message sink, which receives every error report the reporter shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/UserNotify.h"

namespace EScrTest {

struct SRecordingSink : Tw::IUserNotifySink {
    std::vector<std::string> boxes;
    void ShowMessageBox(const char*, const char* text, uint32_t) override { boxes.emplace_back(text); }
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

// The box text of a script error report: non-fatal without the debug bit
// ("Assertion failed"), the expression "Lua Error", no file and line.
inline std::string ScriptReportBox(const std::string& report) {
    return "Assertion failed!\n\nExpression: Lua Error\nError: " + report + "\n";
}
// True when the box is a script error report whose text starts so.
inline bool IsReportStartingWith(const std::string& box, const std::string& start) {
    return box.rfind("Assertion failed!\n\nExpression: Lua Error\nError: " + start, 0) == 0;
}

class CLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousSink = Tw::SetUserNotifySink(&m_Sink);
        m_State = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_State, nullptr);
    }
    void TearDown() override {
        EScr::CloseLuaState(m_State);
        Tw::SetUserNotifySink(m_PreviousSink);
    }

    lua_State* L() { return m_State->GetLua(); }
    void Run(const std::string& code) { ASSERT_TRUE(m_State->RunString(code.c_str())) << code; }
    // A global as text ("nil" for nil), read raw.
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        std::string text = lua_isnil(L(), -1) ? "nil"
                           : lua_isboolean(L(), -1) ? (lua_toboolean(L(), -1) ? "true" : "false")
                           : lua_isstring(L(), -1) ? lua_tostring(L(), -1)
                                                     : lua_typename(L(), lua_type(L(), -1));
        lua_pop(L(), 1);
        return text;
    }

    SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    EScr::CLuaState* m_State = nullptr;
};

}  // namespace EScrTest
