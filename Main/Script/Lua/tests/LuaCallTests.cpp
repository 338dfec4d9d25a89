/*
 * Drives the calls that the host makes into scripts and checks the value that comes back, the
 * report boxes collected in m_Sink and the height of the stack afterwards. Most tests work on the
 * fixture's m_State: Run loads script text that defines functions or globals, a call is made
 * through the state, and Global reads a global back as text. Whether a failing script produces a
 * box depends on the script global g_DisplayScriptErrors, so tests that expect one set it to true
 * first. The file test writes a temporary script for DoFile to load.
 */
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "Script/Lua/tests/LuaTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/FileException.h"

namespace {

using EScrTest::CLuaTest;
using EScrTest::ScriptReportBox;

using LuaCall = CLuaTest;

const char* const kFailing = "function F(a)\n local x = nil; return x + 1 end";

struct SCallCase {
    const char* label;
    std::string script;
    std::function<std::string(EScr::CLuaState*)> call;
    // The result as text, so that int, bool, double and buffer calls fit into one table.
    std::string expected;
    // True demands exactly one report box, false demands none.
    bool reported;
};

std::string Int(int32_t v) { return std::to_string(v); }
std::string Bool(bool v) { return v ? "true" : "false"; }

// Each case runs on a fresh state with two caller slots on the stack, which
// must come back untouched whatever the outcome.
TEST_F(LuaCall, CallFamilyResultsReportsAndStack) {
    // The int and double calls pass 3. A script that returns a * 2 + 0.9 therefore yields 6.9,
    // read as 6, and a / 4 yields 0.75.
    auto intCall = [](EScr::CLuaState* s) { return Int(s->CallGlobalFuncIntPassingInt("F", 3)); };
    auto boolCall = [](EScr::CLuaState* s) { return Bool(s->CallGlobalFuncBool("F")); };
    auto doubleCall = [](EScr::CLuaState* s) { return std::to_string(s->CallGlobalFuncDoublePassingInt("F", 3)); };
    auto textCall = [](EScr::CLuaState* s) {
        // Four bytes hold three characters and the terminator, so 'abcdef' comes back as 'abc'
        // while the call still returns true. The initial "zz" shows that a failed call empties the
        // buffer: the result is then "false:" with nothing after the colon.
        char buffer[4] = "zz";
        const bool ok = s->CallGlobalFuncString("F", buffer, sizeof buffer);
        return Bool(ok) + ":" + buffer;
    };
    // Reports are switched on wherever none is expected, so that a report
    // that should not be made would show.
    const std::string on = "g_DisplayScriptErrors = true\n";
    // A std::string, because the table joins it to literals with +, which does not work on two
    // plain character pointers.
    const std::string failing = kFailing;
    // Only the boolean true switches reports on: nil, false, 1 and the string 'true' keep a
    // failure silent, although Lua counts the last two as true in a condition. A global that is
    // missing or is not a function gives the zero result and is not an error, even with the flag
    // on.
    const SCallCase cases[] = {
        {"missing global", on, intCall, "0", false},
        {"missing global, bool", on, boolCall, "false", false},
        {"missing global, text", on, textCall, "false:", false},
        {"number global", on + "F = 5", intCall, "0", false},
        {"table global", on + "F = {}", boolCall, "false", false},
        {"int truncated", on + "function F(a) return a * 2 + 0.9 end", intCall, "6", false},
        {"negative int truncated", on + "function F(a) return -2.9 end", intCall, "-2", false},
        {"numeric string", on + "function F(a) return '12' end", intCall, "12", false},
        {"int wrong type", on + "function F(a) return {} end", intCall, "0", false},
        {"int no result", on + "function F(a) end", intCall, "0", false},
        {"bool true", on + "function F() return true end", boolCall, "true", false},
        {"bool from 0", on + "function F() return 0 end", boolCall, "true", false},
        {"bool from nothing", on + "function F() end", boolCall, "false", false},
        {"double", on + "function F(a) return a / 4 end", doubleCall, std::to_string(0.75), false},
        {"double wrong type", on + "function F(a) return 'x' end", doubleCall, std::to_string(0.0), false},
        {"text cut", on + "function F() return 'abcdef' end", textCall, "true:abc", false},
        {"text from number", on + "function F() return 12 end", textCall, "true:12", false},
        {"text wrong type", on + "function F() return {} end", textCall, "false:", false},
        {"error, flag nil", failing, intCall, "0", false},
        {"error, flag false", "g_DisplayScriptErrors = false " + failing, intCall, "0", false},
        {"error, flag 1", "g_DisplayScriptErrors = 1 " + failing, intCall, "0", false},
        {"error, flag 'true'", "g_DisplayScriptErrors = 'true' " + failing, intCall, "0", false},
        {"error, flag true", on + failing, intCall, "0", true},
        {"error, flag true, bool", on + failing, boolCall, "false", true},
        {"error, flag true, text", on + failing, textCall, "false:", true},
        {"error, flag true, double", on + failing, doubleCall, std::to_string(0.0), true},
    };
    for (const SCallCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A state for each case keeps F and the flag of one case from leaking into the next.
        EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
        // The sink belongs to the fixture and outlives the states made here, so the boxes of the
        // previous case have to go.
        m_Sink.boxes.clear();
        ASSERT_TRUE(state->RunString(c.script.c_str()));
        lua_pushstring(state->GetLua(), "caller");
        lua_pushnumber(state->GetLua(), 42);

        EXPECT_EQ(c.call(state), c.expected);

        // The function, its arguments, its result and the error handler must all be gone again,
        // after a failure too.
        EXPECT_EQ(state->GetTop(), 2);
        EXPECT_STREQ(lua_tostring(state->GetLua(), 1), "caller");
        EXPECT_EQ(lua_tonumber(state->GetLua(), 2), 42.0);
        if (c.reported) {
            // An ASSERT, because the next line reads the first box.
            ASSERT_EQ(m_Sink.boxes.size(), 1u);
            const std::string& box = m_Sink.boxes[0];
            // The handler added the call stack after the message.
            EXPECT_TRUE(EScrTest::IsReportStartingWith(
                box, "LUA_ERRRUN: [string \"g_DisplayScriptErrors = true...\"]:3: attempt to perform arithmetic on "
                     "local 'x' (a nil value)\nStacklevel: 0 Type: C Function: \"(null)\"\n"
                     "Stacklevel: 1 Type: Lua File: " + c.script + " Function: \"(null)\" Line: 3\n"
                     "Locals:\n\tLocal: 1\tName: a\t"))
                << box;
            EXPECT_NE(box.find("\nCurrent stack:\n"), std::string::npos);
            EXPECT_EQ(box.find("File: (null)"), std::string::npos);
            EXPECT_EQ(box.find("\nLine: "), std::string::npos);  // no file and line
        } else {
            // The streamed part is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(m_Sink.boxes.empty()) << m_Sink.boxes.front();
        }
        EScr::CloseLuaState(state);
    }
}

// Arguments arrive in order and with their types.
TEST_F(LuaCall, ArgumentsArriveInOrder) {
    // F joins its arguments into the global got, so a lost, swapped or surplus argument shows in
    // the text. select('#', ...) counts the arguments, and the inner parentheses cut select(i,
    // ...) down to its first value.
    Run("function F(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
        "got = table.concat(t, ',') return got end");
    // The fractions are sums of powers of two, so they pass from float to Lua's double and print
    // exactly. A value such as 0.1f would print with a tail of further digits.
    const struct {
        std::function<void(EScr::CLuaState*)> call;
        const char* expected;
    } cases[] = {
        {[](EScr::CLuaState* s) { s->CallGlobalFunc("F"); }, ""},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingIntFloatFloat("F", 1, 0.5f, -2.25f); }, "1,0.5,-2.25"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingIntIntIntFloatFloat("F", 1, 2, 3, 4.5f, 5.5f); },
         "1,2,3,4.5,5.5"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingInt8("F", 1, 2, 3, 4, 5, 6, 7, -8); },
         "1,2,3,4,5,6,7,-8"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingInt6Float2("F", 1, 2, 3, 4, 5, 6, 0.25f, 8); },
         "1,2,3,4,5,6,0.25,8"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingIntString("F", 9, "text"); }, "9,text"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncPassingStringIntIntInt("F", "a", 1, 2, 3); }, "a,1,2,3"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncIntPassingStringStringInt("F", "a", "b", 3); }, "a,b,3"},
        {[](EScr::CLuaState* s) { s->CallGlobalFuncBoolPassingIntIntFloatFloat("F", 1, 2, 0.5f, 1.5f); },
         "1,2,0.5,1.5"},
        {[](EScr::CLuaState* s) {
             char out[32];
             s->CallGlobalFuncStringPassingStringStringInt("F", "x", "y", 5, out, sizeof out);
         },
         "x,y,5"},
    };
    for (const auto& c : cases) {
        // Without this, a call that did not reach F would pass on the text of the previous case.
        // Even the call without arguments is told apart: F then leaves an empty text, whereas an F
        // that never ran leaves nil.
        Run("got = nil");
        c.call(m_State);
        EXPECT_EQ(Global("got"), c.expected);
        EXPECT_EQ(m_State->GetTop(), 0);
    }
}

// When the function is missing, CallGlobalFuncStringPassingInt leaves the caller's buffer as it
// was, here "old", while CallGlobalFuncStringPassingStringInt empties it. A caller of the former
// must put a defined text into the buffer beforehand.
TEST_F(LuaCall, TextResultBuffersAreClearedExceptForStringPassingInt) {
    char buffer[8];
    strcpy(buffer, "old");
    m_State->CallGlobalFuncStringPassingStringInt("Missing", "a", 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "old");
    m_State->CallGlobalFuncStringPassingInt("Missing", 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "old");
    Run("function F(a) return 'v' .. a end");
    m_State->CallGlobalFuncStringPassingInt("F", 7, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "v7");
    // A size of 2 leaves room for one character and the terminator. F receives "q", returns "vq",
    // and the buffer gets "v".
    m_State->CallGlobalFuncStringPassingStringIntInt("F", "q", 1, 2, buffer, 2);
    EXPECT_STREQ(buffer, "v");
    // A null function name is treated like a missing function and gives the neutral result.
    EXPECT_FALSE(m_State->CallGlobalFuncString(nullptr, buffer, sizeof buffer));
    EXPECT_EQ(m_State->CallGlobalFuncInt(nullptr), 0);
}

// A script can hang a metatable on its globals; lookups through it run
// protected, so a failing __index neither escapes nor counts as an error.
TEST_F(LuaCall, MetamethodsOnTheGlobalsAreHonouredAndContained) {
    // The handler answers Dyn with a function that returns 5 and fails with an arithmetic error
    // for other absent names. Globals that exist do not reach it.
    Run("setmetatable(_G, {__index = function(t, k) if k == 'Dyn' then return function() return 5 end end "
        "local x = nil; return x + 1 end})");
    EXPECT_EQ(m_State->CallGlobalFuncInt("Dyn"), 5);
    // The error raised by the lookup is swallowed, so the result is the same 0 as for a plain
    // missing global.
    EXPECT_EQ(m_State->CallGlobalFuncInt("Missing"), 0);
    m_State->CallTableFunc("NoTable", "f");
    EXPECT_FALSE(m_State->IsGlobalFunction("Missing"));
    EXPECT_TRUE(m_State->IsGlobalFunction("Dyn"));
    Run("function Fail() local x = nil; return x + 1 end");
    m_State->CallGlobalFunc("Fail");  // g_DisplayScriptErrors fails to read: no report
    EXPECT_TRUE(m_Sink.boxes.empty());
    EXPECT_EQ(m_State->GetTop(), 0);
}

TEST_F(LuaCall, TableFunctions) {
    // f turns an absent argument into 'none', which separates the plain call from the one that
    // passes a string. bad fails when run, and n is a field that cannot be called.
    Run("g_DisplayScriptErrors = true; T = {f = function(s) got = s or 'none' end, "
        "bad = function() local x = nil; return x + 1 end, n = 1}; NotTable = 3");
    lua_pushstring(L(), "caller");
    m_State->CallTableFunc("T", "f");
    EXPECT_EQ(Global("got"), "none");
    m_State->CallTableFuncPassingString("T", "f", "hi");
    EXPECT_EQ(Global("got"), "hi");
    // Six calls that find nothing to run: the table is missing, is a number, or lacks a function
    // under that name, since T.n is a number and T.missing is absent. With the flag on, any report
    // would show.
    for (const char* table : {"Missing", "NotTable", "T"}) {
        m_State->CallTableFunc(table, "n");
        m_State->CallTableFuncPassingString(table, "missing", "x");
    }
    EXPECT_TRUE(m_Sink.boxes.empty());
    m_State->CallTableFuncPassingString("T", "bad", "x");
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    // The chunk is a single long line, so Lua cuts its text in the message and puts dots after it.
    EXPECT_TRUE(EScrTest::IsReportStartingWith(
        m_Sink.boxes[0],
        "LUA_ERRRUN: [string \"g_DisplayScriptErrors = true; T = {f = func...\"]:1: attempt to perform arithmetic"))
        << m_Sink.boxes[0];
    EXPECT_EQ(m_State->GetTop(), 1);
}

TEST_F(LuaCall, DoBufferRunsChunksAndReportsTheirErrors) {
    Run("g_DisplayScriptErrors = true");
    lua_pushstring(L(), "caller");
    // The three results of the chunk must be dropped; the height of 1 at the end counts only the
    // caller's slot.
    m_State->DoString("x = 1 return 1, 2, 3", "Chunk", 0);
    EXPECT_EQ(Global("x"), "1");
    // ChunkNoticeOnly keeps the chunk from running, so x stays 1. A length of zero, an empty text
    // and a null text also run nothing and report nothing.
    m_State->DoString("x = 2", "Chunk", EScr::ChunkNoticeOnly);
    m_State->DoBuffer("x = 3", 0, "Chunk", 0);
    m_State->DoString("", "Chunk", 0);
    m_State->DoString(static_cast<const char*>(nullptr), "Chunk", 0);
    EXPECT_EQ(Global("x"), "1");
    m_State->DoBuffer("x = 4; y = 5", 5, "Chunk", 0);  // only the given length
    EXPECT_EQ(Global("x"), "4");
    EXPECT_EQ(Global("y"), "nil");
    EXPECT_TRUE(m_Sink.boxes.empty());

    // A syntax error arises before any code runs, so the box has no call stack and can be compared
    // whole. The runtime error further down passes through the handler, which adds the stack, so
    // only its beginning is compared.
    m_State->DoString("x = = 1", "Global Map Script", 0);
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_EQ(m_Sink.boxes[0],
              ScriptReportBox("LUA_ERRSYNTAX: [string \"Global Map Script\"]:1: unexpected symbol near '='"));
    m_State->DoString("local x = nil; x()", "Global Map Script", 0);
    ASSERT_EQ(m_Sink.boxes.size(), 2u);
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[1], "LUA_ERRRUN: [string \"Global Map Script\"]:1: attempt "
                                                              "to call local 'x' (a nil value)\nStacklevel: 0 Type: C"))
        << m_Sink.boxes[1];
    EXPECT_EQ(m_State->GetTop(), 1);
}

TEST_F(LuaCall, CheckSyntaxCompilesWithoutRunning) {
    // Starts with a text so that the first check shows the message replacing it, not being added
    // to it. A successful compile then empties the string.
    Tw::CStr out("stale");
    EXPECT_FALSE(m_State->CheckSyntax("x = ", out));
    EXPECT_EQ(out, "[string \"x = \"]:1: unexpected symbol near '<eof>'");
    EXPECT_TRUE(m_State->CheckSyntax("x = 1", out));
    EXPECT_EQ(out, "");
    // Had the accepted chunk been run, x would be 1.
    EXPECT_EQ(Global("x"), "nil");
    EXPECT_FALSE(m_State->CheckSyntax(nullptr, out));
    EXPECT_EQ(m_State->GetTop(), 0);
}

TEST_F(LuaCall, ReportWithoutMessageNamesTheChunkAndIsCut) {
    Run("g_DisplayScriptErrors = true");
    // With no message on the stack the text is built from the chunk name, and a null name gives
    // the wording for an unnamed buffer.
    EScr::ReportScriptError(m_State, LUA_ERRRUN, "Chunk");
    EScr::ReportScriptError(m_State, LUA_ERRMEM, nullptr);
    // Status 0 means success and makes no box, so three calls give two boxes.
    EScr::ReportScriptError(m_State, 0, "Chunk");
    ASSERT_EQ(m_Sink.boxes.size(), 2u);
    EXPECT_EQ(m_Sink.boxes[0],
              ScriptReportBox("LUA_ERRRUN: Error while processing \"Chunk\"\nCallstack:\n\nCurrent stack:\n\n"));
    EXPECT_EQ(m_Sink.boxes[1], ScriptReportBox("LUA_ERRMEM: Error while processing unnamed buffer.\nCallstack:\n"
                                               "\nCurrent stack:\n\n"));

    // A string on top of the stack is taken as the message and popped, as the height of 0 below
    // confirms.
    lua_pushstring(L(), std::string(5000, 'm').c_str());
    EScr::ReportScriptError(m_State, 7, nullptr);
    ASSERT_EQ(m_Sink.boxes.size(), 3u);
    const std::string report = "LUA_UNKNOWN: " + std::string(5000, 'm');
    // The report is cut to one character less than kScriptReportSize. The uncut text has 5013
    // characters, 13 of prefix and 5000 of message, so the cut is exercised only while the limit
    // is below that.
    EXPECT_EQ(m_Sink.boxes[2], ScriptReportBox(report.substr(0, EScr::kScriptReportSize - 1)));
    EXPECT_EQ(m_State->GetTop(), 0);

    // Status 1 is Lua's LUA_YIELD, which is no error and has no name of its own here; like -1 it
    // gets the fallback.
    const struct {
        int status;
        const char* name;
    } names[] = {{0, "LUA_OK"},       {1, "LUA_UNKNOWN"}, {2, "LUA_ERRRUN"},  {3, "LUA_ERRSYNTAX"},
                 {4, "LUA_ERRMEM"},   {5, "LUA_ERRERR"},  {6, "LUA_ERRFILE"}, {-1, "LUA_UNKNOWN"}};
    for (const auto& n : names) EXPECT_STREQ(EScr::GetLuaStatusName(n.status), n.name);
}

// Calls made from inside a script function run above the caller's slots
// and leave them intact.
TEST_F(LuaCall, NestedCallsKeepTheCallersSlots) {
    lua_register(L(), "host", [](lua_State* T) -> int {
        EScr::CLuaState* s = EScr::CLuaState::From(T);
        // This is 1, the argument 4. Both nested calls, the failing one included, must bring the
        // height back to it.
        const int before = s->GetTop();
        const int32_t inner = s->CallGlobalFuncIntPassingInt("Inner", s->ToInteger(1));
        s->CallGlobalFunc("Failing");
        // Returning nothing leaves result nil, so a disturbed stack fails the comparison with 40
        // below.
        if (s->GetTop() != before) return 0;
        s->PushInteger(inner);
        return 1;
    });
    // host runs in a coroutine, so the nested calls work on that coroutine's stack and not on the
    // main one. Inner turns 4 into 40.
    Run("function Inner(a) return a * 10 end; function Failing() local x = nil; x() end; "
        "result = coroutine.wrap(function() return host(4) end)()");
    EXPECT_EQ(Global("result"), "40");
}

// A host function that throws ends the script call with a script error
// carrying the exception's text; the process and the state go on, the
// limits are back in force and the caller's stack is as it was.
TEST_F(LuaCall, ExceptionsOfHostFunctionsBecomeScriptErrors) {
    m_State->RegisterFunction("Test", "Throw", [](lua_State* T) -> int {
        const std::string kind = EScr::CLuaState::From(T)->ToString(1);
        if (kind == "host") Tw::ThrowFormattedError("bad %s", "map data");
        if (kind == "std") throw std::length_error("too long");
        // An int carries no text, so only the general wording is expected in its report.
        throw 42;
    }, nullptr);
    // reached is set only if Throw returns normally. Resume catches the error through
    // coroutine.resume, because pcall is replaced in these states and does not run its function.
    Run("g_DisplayScriptErrors = true\n"
        "function Call(kind) Test.Throw(kind) reached = true end\n"
        "function Resume(kind) local ok, message = coroutine.resume(coroutine.create(function() Test.Throw(kind) end))\n"
        "  caught = tostring(ok) .. ': ' .. message end");
    // The caller's slot, which must be the only one left after all the failed calls.
    m_State->PushInteger(7);
    for (const char* kind : {"host", "std", "other"}) {
        m_State->CallGlobalFuncIntPassingString("Call", kind);
    }
    ASSERT_EQ(m_Sink.boxes.size(), 3u);
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[0], "LUA_ERRRUN: host function failed: bad map data"));
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[1], "LUA_ERRRUN: host function failed: too long"));
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[2], "LUA_ERRRUN: host function failed"));
    EXPECT_EQ(Global("reached"), "nil");
    // Caught inside a coroutine like any script error.
    m_State->CallGlobalFuncIntPassingString("Resume", "std");
    EXPECT_EQ(Global("caught"), "false: host function failed: too long");
    EXPECT_EQ(m_State->GetTop(), 1);
    // The limits hold again after the failed body.
    m_State->SetScriptLimits({EScr::kDefaultScriptMemoryLimit, 100000, 0, 0});
    // The budget of 100000 instructions ends the loop and gives false. If the limits were still
    // lifted after the exceptions, this call would not return.
    EXPECT_FALSE(m_State->RunString("while true do end"));
}

}  // namespace

namespace {

using LuaFile = EScrTest::CLuaTest;

TEST_F(LuaFile, DoFileRunsAFileAndTellsAMissingOne) {
    // mkstemp writes the real name over the six X, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/escr-dofile-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::string script = "x = 5";
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    const std::string path = pattern;

    EXPECT_TRUE(m_State->DoFile(path.c_str(), 0));
    EXPECT_EQ(Global("x"), "5");

    const std::string missing = path + "-missing";
    // With ChunkQuietMissingFile a missing file is told by the false result alone; without the
    // flag the same path throws.
    EXPECT_FALSE(m_State->DoFile(missing.c_str(), EScr::ChunkQuietMissingFile));
    EXPECT_THROW(m_State->DoFile(missing.c_str(), 0), Tw::CFileException);

    // An empty file is read but runs nothing.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // x still holds 5 from the first run, so it is cleared to show whether anything is run again.
    Run("x = nil");
    // The true result means that the file was read, not that a chunk was executed.
    EXPECT_TRUE(m_State->DoFile(path.c_str(), 0));
    EXPECT_EQ(Global("x"), "nil");
    unlink(path.c_str());
    EXPECT_EQ(m_State->GetTop(), 0);
}

}  // namespace
