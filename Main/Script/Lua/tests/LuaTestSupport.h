#pragma once
// Fixtures of the script host's tests: a state per test and a recording
// message sink, which receives every error report the reporter shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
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

// Ends the test program, naming the case, when the case has not ended
// within the time given: a script that hangs must fail the run, not stall it.
class CScriptWatchdog {
public:
    CScriptWatchdog(std::string what, std::chrono::seconds limit)
        : m_What(std::move(what)), m_Thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Ended.wait_for(lock, limit, [this] { return m_Done; })) {
                  fprintf(stderr, "Script case still running after %lld s: %s\n",
                          static_cast<long long>(limit.count()), m_What.c_str());
                  std::abort();
              }
          }) {}
    CScriptWatchdog(const CScriptWatchdog&) = delete;
    CScriptWatchdog& operator=(const CScriptWatchdog&) = delete;
    ~CScriptWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Ended.notify_all();
        m_Thread.join();
    }

private:
    std::string m_What;
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_Done = false;
    std::thread m_Thread;
};

// A clock for the script limits that moves only when read: every reading
// is a millisecond later.  Time limits and turn budgets then count limit
// checks, the same on any machine.
struct SVirtualScriptClock {
    uint64_t Now = 1000000000u;
    static uint64_t Read(void* context) {
        auto* clock = static_cast<SVirtualScriptClock*>(context);
        clock->Now += 1000000u;
        return clock->Now;
    }
    void Attach(EScr::CLuaState* state) { EScr::SetScriptClock(state->GetLua(), Read, this); }
    uint64_t Milliseconds() const { return Now / 1000000u; }
};

// The process's resident size in bytes (0 when it cannot be read).
inline uint64_t ResidentBytes() {
    FILE* file = fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    const int read = fscanf(file, "%llu %llu", &pages, &resident);
    fclose(file);
    return read == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The value on top of the stack as text, popped: "nil", "true" or "false",
// a string or number as it stands, else the name of its type.
inline std::string PopValueText(lua_State* L) {
    std::string text = lua_isnil(L, -1)       ? "nil"
                       : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                       : lua_isstring(L, -1)  ? lua_tostring(L, -1)
                                              : lua_typename(L, lua_type(L, -1));
    lua_pop(L, 1);
    return text;
}

// The value of an expression run in the state, as text (see PopValueText).
inline std::string ExpressionText(EScr::CLuaState* state, const std::string& expression) {
    EXPECT_TRUE(state->RunString(("__probe = " + expression).c_str())) << expression;
    lua_getglobal(state->GetLua(), "__probe");
    return PopValueText(state->GetLua());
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
    // A global as text (see PopValueText), read raw.
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        return PopValueText(L());
    }

    SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    EScr::CLuaState* m_State = nullptr;
};

}  // namespace EScrTest
