// Runs every script of HostileScripts.txt in a fresh state under a
// watchdog: each must end with an error report naming what stopped it, the
// state must still run a script afterwards, and it must close cleanly (the
// sanitizers check the rest).

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/Triggers/EventsTable.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Errors/Exception.h"

namespace {

// One case of the table. line is the 1-based line in the file and serves only to name the case in
// failure messages; expected is a piece of text the report must contain, not the whole report.
struct SHostileScript {
    int line;
    std::string expected;
    std::string script;
};

// "Test.Throw(kind)" throws a host, a standard or another exception; the
// trigger system serves the state ("Trigger", "Events").  Released before
// the state closes.
int ThrowFromHost(lua_State* L) {
    const char* kind = EScr::CLuaState::From(L)->ToString(1);
    // A missing argument may give null, which std::string must not be built from. It becomes the
    // empty string, which matches neither kind and so ends at the last throw.
    const std::string text = kind != nullptr ? kind : "";
    if (text == "host") Tw::ThrowFormattedError("bad map data");
    if (text == "std") throw std::length_error("too long");
    // An int does not derive from std::exception, so only a catch-all handler can stop it on its
    // way out to the script.
    throw 1;
}

// Holds the trigger system for as long as the object lives and releases it in the destructor.
// Copying is deleted because two copies would release the same system twice.
class CHostBindings {
public:
    explicit CHostBindings(EScr::CLuaState* state) : m_Triggers(EScr::CreateScriptTriggerSystem(state, nullptr)) {
        state->RegisterFunction("Test", "Throw", ThrowFromHost, nullptr);
        EScr::RegisterEventsTable(state);
    }
    CHostBindings(const CHostBindings&) = delete;
    CHostBindings& operator=(const CHostBindings&) = delete;
    ~CHostBindings() { m_Triggers->Release(); }

private:
    EScr::CScriptTriggerSystem* m_Triggers;
};

std::vector<SHostileScript> ReadHostileScripts() {
    std::vector<SHostileScript> scripts;
    std::ifstream file(TW_SOURCE_DIR "/Main/Script/Sandbox/tests/HostileScripts.txt");
    std::string text;
    // The counter advances in the loop header, so skipped comments, empty lines and malformed
    // lines count too and the number matches what an editor shows.
    for (int line = 1; std::getline(file, text); line++) {
        if (text.empty() || text[0] == '#') continue;
        // The first separator splits the line, so a script may contain " | " itself: "a | b | c"
        // gives expected "a" and script "b | c". The expected text cannot contain it.
        const size_t bar = text.find(" | ");
        if (bar == std::string::npos) {
            ADD_FAILURE() << "HostileScripts.txt:" << line << " has no ' | '";
            continue;
        }
        scripts.push_back({line, text.substr(0, bar), text.substr(bar + 3)});
    }
    return scripts;
}

TEST(HostileScripts, EveryScriptEndsWithAReportAndLeavesTheStateUsable) {
    const std::vector<SHostileScript> scripts = ReadHostileScripts();
    // If the table cannot be opened, the list is empty and the loop below would pass without
    // running anything. The count turns that into a failure.
    ASSERT_GT(scripts.size(), 40u);
    EScrTest::SRecordingSink sink;
    Tw::IUserNotifySink* previous = Tw::SetUserNotifySink(&sink);
    for (const SHostileScript& hostile : scripts) {
        const std::string where = "HostileScripts.txt:" + std::to_string(hostile.line) + ": " + hostile.script;
        // Declared before the state, so it is destroyed after it: the watchdog also covers the
        // time the state takes to close.
        EScrTest::CScriptWatchdog watchdog(where, std::chrono::seconds(60));
        const std::unique_ptr<EScr::CLuaState, void (*)(EScr::CLuaState*)> owner(EScr::CreateLuaState(nullptr, 0),
                                                                                   EScr::CloseLuaState);
        EScr::CLuaState* state = owner.get();
        ASSERT_NE(state, nullptr);
        // Must stay below owner. Locals are destroyed in reverse order, so the trigger system is
        // released before CloseLuaState runs, also when the loop continues early.
        const CHostBindings bindings(state);
        // Scripts that should be stopped get little time; the others end by
        // themselves and must not be stopped first.
        const bool stops = hostile.expected.find("script stopped") != std::string::npos;
        state->SetScriptLimits({size_t{8} * 1024 * 1024, EScr::kDefaultScriptInstructionBudget, stops ? 150u : 20000u, stops ? 150u : 20000u});
        ASSERT_TRUE(state->RunString("g_DisplayScriptErrors = true"));
        // Drops whatever the setup reported, so that the count below belongs to the hostile script
        // alone.
        sink.boxes.clear();

        state->DoString(hostile.script.c_str(), "Hostile", 0);
        EXPECT_EQ(sink.boxes.size(), 1u) << where;
        // EXPECT_EQ does not leave the test, and the lines below read boxes[0]. Going on to the
        // next script still closes this state.
        if (sink.boxes.empty()) continue;
        EXPECT_TRUE(EScrTest::IsReportStartingWith(sink.boxes[0], "LUA_ERR")) << where << "\n" << sink.boxes[0];
        EXPECT_NE(sink.boxes[0].find(hostile.expected), std::string::npos) << where << "\n"
                                                                          << sink.boxes[0].substr(0, 300);

        state->DoString("z = 1", "After", 0);
        // The count is still the one from before, so the second script added no report. Reading z
        // then proves that it really ran and was not silently skipped.
        EXPECT_EQ(sink.boxes.size(), 1u) << where << "\n" << sink.boxes.back().substr(0, 300);
        lua_getglobal(state->GetLua(), "z");
        EXPECT_EQ(lua_tonumber(state->GetLua(), -1), 1.0) << where;
        lua_pop(state->GetLua(), 1);
        EXPECT_EQ(state->GetTop(), 0) << where;
    }
    Tw::SetUserNotifySink(previous);
}

std::string RepeatText(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; i++) result += text;
    return result;
}

// Texts too long for a line of the table: deeply nested code is refused by
// the compiler, and long flat code compiles and runs.
TEST(HostileScripts, DeeplyNestedTextIsRefusedByTheCompiler) {
    // The first ten scripts must fail while compiling. The last three end in an error that only
    // running code can raise, which shows that the long text before it compiled. In the nested
    // function case, 10001 ends close 10000 inner functions and the outer one.
    const struct {
        std::string script;
        const char* expected;
    } cases[] = {
        {"x = " + RepeatText("(", 100000) + "1" + RepeatText(")", 100000), "LUA_ERRSYNTAX"},
        {"x = " + RepeatText("{", 100000) + RepeatText("}", 100000), "LUA_ERRSYNTAX"},
        {"x = " + RepeatText("-", 100000) + "1", "LUA_ERRSYNTAX"},
        {"x = " + RepeatText("not ", 100000) + "1", "LUA_ERRSYNTAX"},
        {"x = 1" + RepeatText(" .. 1", 100000), "LUA_ERRSYNTAX"},
        {RepeatText("do ", 100000) + RepeatText("end ", 100000), "LUA_ERRSYNTAX"},
        {RepeatText("function f() ", 10000) + RepeatText("end ", 10000), "LUA_ERRSYNTAX"},
        {RepeatText("if x then ", 100000), "LUA_ERRSYNTAX"},
        {"x = function() return " + RepeatText("function() return ", 10000) + "1" + RepeatText(" end", 10001),
         "LUA_ERRSYNTAX"},
        {"local a" + RepeatText(", a", 300) + " = 1", "LUA_ERRSYNTAX"},
        {"x = a" + RepeatText(".a", 100000), "attempt to index global 'a'"},
        {"x = {" + RepeatText("1, ", 100000) + "} y = #x + nil", "attempt to perform arithmetic"},
        {"x = 1" + RepeatText(" + 1", 100000) + " + nil", "attempt to perform arithmetic"},
    };
    EScrTest::SRecordingSink sink;
    Tw::IUserNotifySink* previous = Tw::SetUserNotifySink(&sink);
    for (const auto& c : cases) {
        const std::string where = c.script.substr(0, 40);
        EScrTest::CScriptWatchdog watchdog(where, std::chrono::seconds(60));
        const std::unique_ptr<EScr::CLuaState, void (*)(EScr::CLuaState*)> owner(EScr::CreateLuaState(nullptr, 0),
                                                                                   EScr::CloseLuaState);
        EScr::CLuaState* state = owner.get();
        ASSERT_TRUE(state->RunString("g_DisplayScriptErrors = true"));
        sink.boxes.clear();
        state->DoString(c.script.c_str(), "Generated", 0);
        // An ASSERT, because the next line reads boxes[0].
        ASSERT_EQ(sink.boxes.size(), 1u) << where;
        EXPECT_NE(sink.boxes[0].find(c.expected), std::string::npos) << where << "\n" << sink.boxes[0].substr(0, 300);
        EXPECT_TRUE(state->RunString("z = 1")) << where;
    }
    Tw::SetUserNotifySink(previous);
}

}  // namespace
