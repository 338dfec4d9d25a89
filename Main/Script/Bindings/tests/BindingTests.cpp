/*
 * Exercises the binding layer from C++ and from script: node lists, direct registration, argument
 * readers and table builders. Most tests register C functions into the fixture's state, run a
 * short script that stores its results in globals, and compare those globals as text. The probe
 * functions return different numbers, so a result tells which registration won. Tests that change
 * process-wide state, such as the installed name map or the floating-point mode, put the earlier
 * value back at their end.
 */
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

#include "Script/Bindings/ScriptArguments.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Bindings/TableBuilder.h"
#include "Script/Lua/RegisteredTables.h"
#include "Script/Lua/tests/LuaTestSupport.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/Fpu.h"

namespace {

using EScrTest::CLuaTest;

// The comma expression pushes the value and then yields 1, which is the count of results a Lua C
// function must return, not the value itself.
int ReturnsOne(lua_State* L) { return lua_pushnumber(L, 1), 1; }
int ReturnsTwo(lua_State* L) { return lua_pushnumber(L, 2), 1; }
int ReturnsThree(lua_State* L) { return lua_pushnumber(L, 3), 1; }

// A node declared the way script functions declare theirs.
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "StaticProbe", ReturnsThree);

using ScriptBinding = CLuaTest;

// All three nodes share one table and function name, so the value the script gets back reveals the
// order in which they were registered.
TEST_F(ScriptBinding, NodesRegisterInReverseOrderOfTheirPushes) {
    EScr::SScriptBindingNode a{nullptr, "Own", "F", ReturnsOne, nullptr};
    EScr::SScriptBindingNode b{nullptr, "Own", "F", ReturnsTwo, nullptr};
    EScr::SScriptBindingNode c{nullptr, "Own", "F", ReturnsThree, nullptr};
    EScr::TScriptBindingList list = nullptr;
    // The null node comes last to show that it leaves the head alone: the list must still start at
    // c afterwards.
    for (EScr::SScriptBindingNode* node : {&a, &b, &c, static_cast<EScr::SScriptBindingNode*>(nullptr)}) {
        EScr::PushScriptBindingNode(list, node);
    }
    EXPECT_EQ(list, &c);
    EXPECT_EQ(c.m_Next, &b);
    EXPECT_EQ(b.m_Next, &a);
    EXPECT_EQ(a.m_Next, nullptr);

    // C, B, A: the last registered, A, holds the name.
    EScr::RegisterScriptBindings(list, m_State, "Given");
    Run("given = Given.F()");
    EXPECT_EQ(Global("given"), "1");
    // The given name replaces the nodes' own table name rather than adding to it, so no table Own
    // may exist yet.
    EXPECT_EQ(Global("Own"), "nil");
    // No table name given: each node's own.
    EScr::RegisterScriptBindings(list, m_State, nullptr);
    Run("own = Own.F()");
    EXPECT_EQ(Global("own"), "1");
    EScr::RegisterScriptBindings(list, nullptr, "Given");  // nothing happens
}

TEST_F(ScriptBinding, StaticNodesArePushedBeforeMain) {
    bool found = false;
    // Searches by name instead of checking the head, because other source files linked into the
    // test program may push nodes onto the same list.
    for (const EScr::SScriptBindingNode* n = EScr::GetLogicScriptBindingList(); n != nullptr; n = n->m_Next) {
        found = found || std::string(n->m_FunctionName) == "StaticProbe";
    }
    ASSERT_TRUE(found);
    EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), m_State, "Logic");
    Run("probe = Logic.StaticProbe()");
    EXPECT_EQ(Global("probe"), "3");
}

TEST_F(ScriptBinding, RegistrationMakesTablesAndRecordsHelp) {
    // The global starts as a number, so the registration below has to replace it with a table
    // before it can store F.
    Run("BindTestTable = 5");
    m_State->RegisterFunction("BindTestTable", "F", ReturnsTwo, "Returns two.");
    EXPECT_TRUE(EScr::IsRegisteredTable("BindTestTable"));
    Run("r = BindTestTable.F()");
    EXPECT_EQ(Global("r"), "2");
    m_State->RegisterNumberConstant("BindTestTable", "N", -7, "A number.");
    m_State->RegisterNumberConstant("BindTestTable", "M", 9, nullptr);
    Run("n, m = BindTestTable.N, BindTestTable.M");
    EXPECT_EQ(Global("n"), "-7");
    EXPECT_EQ(Global("m"), "9");

    // The registered closure keeps only the address, so the value is static and stays valid for as
    // long as the function could be called.
    static int s_Value = 77;
    m_State->RegisterFunctionWithUpvalue("BindTestTable", "U", [](lua_State* L) -> int {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        state->PushInteger(*static_cast<int*>(state->ToUserData(EScr::CLuaState::UpvalueIndex(1))));
        return 1;
    }, &s_Value);
    Run("u = BindTestTable.U()");
    EXPECT_EQ(Global("u"), "77");

    // Help is keyed as table::name, or by the one part that is not empty. An empty or null text
    // leaves no entry, which is why neither NoHelp, NullHelp nor the constant M appears in the
    // expected map.
    m_State->RegisterHelpText("OnlyTable", "", "table help");
    m_State->RegisterHelpText("", "OnlyName", "name help");
    m_State->RegisterHelpText("T", "NoHelp", "");
    m_State->RegisterHelpText("T", "NullHelp", nullptr);
    m_State->RegisterFunction("BindTestTable", "F", ReturnsOne, "Returns one.");  // replaces
    const auto& help = m_State->GetUserData()->m_HelpRegistry;
    const std::map<Tw::CStr, std::string> expected = {
        {"BindTestTable::F", "Returns one."},
        {"BindTestTable::N", "A number."},
        {"OnlyName", "name help"},
        {"OnlyTable", "table help"},
    };
    // Copied into an ordered map so that the comparison does not depend on the registry's own
    // container type.
    std::map<Tw::CStr, std::string> actual(help.begin(), help.end());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(m_State->GetTop(), 0);
}

// Registration writes raw: a script's metatable on its globals or on a
// binding table cannot intercept it.
TEST_F(ScriptBinding, RegistrationIgnoresScriptMetatables) {
    // Both metamethods call a nil value, so a registration or lookup that went through them would
    // raise an error instead of passing unnoticed.
    Run("setmetatable(_G, {__newindex = function() local x = nil; x() end, "
        "__index = function() local x = nil; x() end})");
    m_State->RegisterFunction("Guarded", "F", ReturnsTwo, nullptr);
    // The script itself must use rawget and rawset too, since a plain read of a missing global or
    // a plain write of a new one would run the failing metamethods.
    Run("rawset(_G, 'r', rawget(_G, 'Guarded').F())");
    EXPECT_EQ(Global("r"), "2");
}

#if defined(__x86_64__) || defined(__i386__)

// True when the game's floating-point mode is set: 24-bit x87 precision,
// and SSE rounding to nearest with every exception masked.
int ReportsFpuMode(lua_State* L) {
    // In the SSE control register, 0x6000 covers the two rounding bits, both clear for rounding to
    // nearest, and 0x1F80 the six exception masks, which must all be set.
    const unsigned csr = _mm_getcsr();
    lua_pushboolean(L, Tw::IsFpuSinglePrecision() && (csr & 0x6000u) == 0 && (csr & 0x1F80u) == 0x1F80u);
    return 1;
}

// Every way a script function is registered runs it in the game's
// floating-point mode, whatever mode the caller left.
TEST_F(ScriptBinding, ScriptFunctionsRunInTheGamesFloatingPointMode) {
    // Both control words belong to the thread, not to the Lua state, so they are saved here and
    // restored at the end to keep later tests unaffected.
    fpu_control_t savedControl = 0;
    _FPU_GETCW(savedControl);
    const unsigned savedCsr = _mm_getcsr();

    EScr::SScriptBindingNode node{nullptr, "FromList", "Mode", ReportsFpuMode, nullptr};
    EScr::RegisterScriptBindings(&node, m_State, nullptr);
    m_State->RegisterFunction("Plain", "Mode", ReportsFpuMode, nullptr);
    m_State->RegisterFunctionWithUpvalue("WithPointer", "Mode", ReportsFpuMode, &node);
    m_State->SetGlobalFunction("GlobalMode", ReportsFpuMode);
    for (const char* call : {"FromList.Mode()", "Plain.Mode()", "WithPointer.Mode()", "GlobalMode()",
                             "coroutine.wrap(function() return Plain.Mode() end)()"}) {
        // The wrong mode is set again before every call, so that a true result can only come from
        // the registered function's own entry and not from a mode left by the previous round.
        Tw::SetFpuDoublePrecision();
        _mm_setcsr((savedCsr & ~0x6000u) | 0x6000u);  // round toward zero
        Run(std::string("mode = ") + call);
        EXPECT_EQ(Global("mode"), "true") << call;
    }
    // The check itself tells the modes apart.
    Tw::SetFpuDoublePrecision();
    // Pushed directly, the function skips registration and sees the mode set above, so it must
    // answer false; without this check a probe that is always true would go unnoticed.
    lua_pushcfunction(L(), ReportsFpuMode);
    lua_call(L(), 0, 1);
    EXPECT_FALSE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);

    _mm_setcsr(savedCsr);
    _FPU_SETCW(savedControl);
}

#endif

TEST_F(ScriptBinding, IDTablesUseUnderscoresForSlashes) {
    Tw::CIDManager manager;
    manager.RegisterID("a/b");
    manager.RegisterID("c\\d");
    manager.RegisterID("Plain");
    m_State->RegisterIDTable("IDTestTable", &manager);
    Run("ab, cd, plain = IDTestTable.a_b, IDTestTable.c_d, IDTestTable.Plain");
    // Names with either kind of slash are looked up under their original spelling, which shows
    // that only the script-side key changes and the manager's name does not.
    EXPECT_EQ(Global("ab"), std::to_string(manager.GetIDByName("a/b")));
    EXPECT_EQ(Global("cd"), std::to_string(manager.GetIDByName("c\\d")));
    EXPECT_EQ(Global("plain"), std::to_string(manager.GetIDByName("Plain")));
    Run("count = 0 for k, v in pairs(IDTestTable) do count = count + 1 end");
    EXPECT_EQ(Global("count"), "3");  // the invalid ID 0 is left out
    EXPECT_TRUE(EScr::IsRegisteredTable("IDTestTable"));

    // A manager without usable IDs still gets its table name recorded, but no global table is
    // created for it.
    Tw::CIDManager empty;
    m_State->RegisterIDTable("EmptyIDTestTable", &empty);
    EXPECT_TRUE(EScr::IsRegisteredTable("EmptyIDTestTable"));
    EXPECT_EQ(Global("EmptyIDTestTable"), "nil");
    m_State->RegisterIDTable("NullIDTestTable", nullptr);
    m_State->RegisterIDTable("", &manager);
    EXPECT_FALSE(EScr::IsRegisteredTable("NullIDTestTable"));
}

struct SScriptNameMap : EScr::IEntityScriptNames {
    int32_t GetEntityIDByScriptName(const char* name) const override {
        // Building a std::string needs a non-null name; GetIdFromScriptArgument guarantees that by
        // returning 0 for a null or empty text before it asks the map.
        return std::string(name) == "Hero" ? 42 : 0;
    }
};

TEST_F(ScriptBinding, ArgumentReaders) {
    SScriptNameMap names;
    Run("args = {'12', 12.7, 'Hero', 'Unknown', nil, {}, -3, 0, 0.5, '7', true, 1, 'true', -2.9}");
    // Each row gives a slot of args and what the three readers make of it. Slot 9 holds 0.5, which
    // is greater than 0 but truncates to 0; slot 14 holds -2.9, which truncates toward zero to -2;
    // slot 13 holds the string 'true', which is no boolean.
    const struct {
        int slot;
        int32_t id;
        int32_t positive;
        bool boolean;
    } cases[] = {
        {1, 12, 12, false}, {2, 12, 12, false}, {3, 42, 0, false},  {4, 0, 0, false},  {5, 0, 0, false},
        {6, 0, 0, false},   {7, -3, 0, false},  {8, 0, 0, false},   {9, 0, 0, false},  {10, 7, 7, false},
        {11, 0, 0, true},   {12, 1, 1, false},  {13, 0, 0, false},  {14, -2, 0, false},
    };
    const EScr::IEntityScriptNames* previous = EScr::SetEntityScriptNames(&names);
    for (const auto& c : cases) {
        lua_getglobal(L(), "args");
        // The args table lies at index 1 and the tested value above it at 2, so -1 addresses the
        // value.
        lua_rawgeti(L(), -1, c.slot);
        EXPECT_EQ(EScr::GetIdFromScriptArgument(m_State, -1), c.id) << c.slot;
        EXPECT_EQ(EScr::GetPositiveIntFromScriptArgument(m_State, -1), c.positive) << c.slot;
        EXPECT_EQ(EScr::GetBoolFromScriptArgument(m_State, -1, true), c.boolean) << c.slot;
        lua_settop(L(), 0);
    }
    EScr::SetEntityScriptNames(nullptr);
    // The name that gave 42 above must now read as 0, because no map is installed.
    lua_pushstring(L(), "Hero");
    EXPECT_EQ(EScr::GetIdFromScriptArgument(m_State, 1), 0);
    EXPECT_EQ(EScr::GetIdFromScriptArgument(m_State, 5), 0);  // absent
    EScr::SetEntityScriptNames(previous);
}

TEST_F(ScriptBinding, TableBuildersAppendInOrder) {
    lua_register(L(), "build", [](lua_State* T) -> int {
        EScr::CLuaState* state = EScr::CLuaState::From(T);
        const int32_t n = state->ToInteger(1);
        EScr::CTableCreator table;
        table.CreateTable(state);
        for (int32_t i = 1; i <= n; ++i) table.AppendNumber(i);
        // These four calls add nothing, so the array keeps length n and has no holes.
        table.AppendText(nullptr);
        table.AppendText("");
        table.AppendCStr(Tw::CStr());
        table.AppendString(nullptr, 3);
        return 1;
    });
    lua_register(L(), "extend", [](lua_State* T) -> int {
        EScr::CLuaState* state = EScr::CLuaState::From(T);
        // The builder turns -1 into an absolute index on construction; otherwise its own pushes
        // would make -1 mean the pushed value instead of the table.
        EScr::CTableParamManipulator table(state, -1);
        table.AppendText("x");
        table.AppendCStr(Tw::CStr("y"));
        // The explicit length carries the embedded zero byte into Lua, so the script measures 3
        // characters and not 1.
        table.AppendString("z\0w", 3);
        return 0;
    });
    Run("t = build(3); s = table.concat(t, ','); n = #t; e = #build(0)");
    EXPECT_EQ(Global("s"), "1,2,3");
    EXPECT_EQ(Global("n"), "3");
    EXPECT_EQ(Global("e"), "0");
    Run("u = {}; extend(u); s = u[1] .. u[2] .. ',' .. #u[3] .. ',' .. #u");
    EXPECT_EQ(Global("s"), "xy,3,3");
}

}  // namespace
