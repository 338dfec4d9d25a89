// The global table bridge between a local and a global state (and the
// editor's one state): values copied, never cached; child proxies kept;
// array keys; the clearing; malformed proxies and the bounds.

#include <string>

#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/References/GlobalTableBridge.h"

namespace {

// The states the registered bridge functions work between.
struct SBridgeStates {
    EScr::CLuaState* Local = nullptr;
    EScr::CLuaState* Global = nullptr;
};
SBridgeStates g_BridgeStates;

int BridgeTestCreate(lua_State* L) {
    return EScr::CreateGlobalTableProxy(L, g_BridgeStates.Local, g_BridgeStates.Global);
}
int BridgeTestRead(lua_State* L) {
    return EScr::ReadGlobalTableProxyField(L, g_BridgeStates.Local, g_BridgeStates.Global);
}

void RegisterBridgeFunctions(EScr::CLuaState* state) {
    state->RegisterFunction("Logic", "CreateReferenceToTableInGlobaLuaState", BridgeTestCreate, nullptr);
    state->RegisterFunction("Logic", "DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState", BridgeTestRead,
                            nullptr);
}

// What the local scripts do before they make proxies.
constexpr const char* kRedirect =
    "LocalToGlobalLuaStateTableAccessRedirector = Logic.DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState ";

class GlobalTableBridge : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousSink = Tw::SetUserNotifySink(&m_Sink);
        m_Global = EScr::CreateLuaState(nullptr, 0);
        m_Local = EScr::CreateLuaState(nullptr, 0);
        g_BridgeStates = {m_Local, m_Global};
        // Some cases fill large tables: no time limit on a busy machine.
        for (EScr::CLuaState* state : {m_Global, m_Local}) {
            EScr::SScriptLimits limits;
            limits.m_TimeLimitMs = 0;
            limits.m_TurnBudgetMs = 0;
            state->SetScriptLimits(limits);
        }
        RegisterBridgeFunctions(m_Global);
        RegisterBridgeFunctions(m_Local);
        RunLocal(kRedirect);
    }
    void TearDown() override {
        EScr::CloseLuaState(m_Local);
        EScr::CloseLuaState(m_Global);
        g_BridgeStates = {};
        Tw::SetUserNotifySink(m_PreviousSink);
    }

    void RunGlobal(const std::string& code) { ASSERT_TRUE(m_Global->RunString(code.c_str())) << code; }
    void RunLocal(const std::string& code) { ASSERT_TRUE(m_Local->RunString(code.c_str())) << code; }
    std::string LocalValue(const std::string& expression) { return Value(m_Local, expression); }
    static std::string Value(EScr::CLuaState* state, const std::string& expression) {
        return EScrTest::ExpressionText(state, expression);
    }

    EScrTest::SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    EScr::CLuaState* m_Global = nullptr;
    EScr::CLuaState* m_Local = nullptr;
};

TEST_F(GlobalTableBridge, FieldsAreCopiedAtEveryRead) {
    RunGlobal("Shared = {x = 5, name = 'keep', flag = true, f = function() end, ud = coroutine.create(function() end)}");
    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    EXPECT_EQ(LocalValue("p.x"), "5");
    EXPECT_EQ(LocalValue("p.name"), "keep");
    EXPECT_EQ(LocalValue("p.flag"), "true");
    EXPECT_EQ(LocalValue("p.f"), "nil");
    EXPECT_EQ(LocalValue("p.ud"), "nil");
    EXPECT_EQ(LocalValue("p.missing"), "nil");
    RunGlobal("Shared.x = 6 Shared.name = 'changed\\0with zero'");
    EXPECT_EQ(LocalValue("p.x"), "6");
    EXPECT_EQ(LocalValue("#p.name"), "17");
    // The proxy's own fields and the bookkeeping.
    EXPECT_EQ(LocalValue("rawget(p, '__GRefTable')"), "Shared");
    EXPECT_EQ(LocalValue("rawget(p, '__GRefName')"), "Shared");
    EXPECT_EQ(LocalValue("getmetatable(p) == p"), "true");
    EXPECT_EQ(LocalValue("__GRefCounter"), "2");
    EXPECT_EQ(Value(m_Global, "#__L2GRefs"), "1");
    EXPECT_EQ(lua_gettop(m_Global->GetLua()), 0);
    EXPECT_EQ(lua_gettop(m_Local->GetLua()), 0);
}

TEST_F(GlobalTableBridge, ChildProxiesAreKeptAndArraysAreReadByIndex) {
    RunGlobal("Shared = {sub = {v = 1, deeper = {w = 'deep'}}, list = {10, 20, 30}, ['7'] = 'text seven', [7] = 'int'}");
    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared') a = p.sub b = p.sub");
    EXPECT_EQ(LocalValue("rawequal(a, b)"), "true");
    EXPECT_EQ(LocalValue("rawget(p, 'sub') == a"), "true");
    EXPECT_EQ(LocalValue("a.v"), "1");
    EXPECT_EQ(LocalValue("p.sub.deeper.w"), "deep");
    EXPECT_EQ(LocalValue("rawequal(a.deeper, p.sub.deeper)"), "true");
    // A key is tried as text first, then as the integer of its text.
    EXPECT_EQ(LocalValue("p.list[3]"), "30");
    EXPECT_EQ(LocalValue("p.list['3']"), "30");
    EXPECT_EQ(LocalValue("p.list[4]"), "nil");
    EXPECT_EQ(LocalValue("p[7]"), "text seven");
    EXPECT_EQ(LocalValue("p['x3']"), "nil");
    // A table under an integer index is kept under that index.
    RunGlobal("Shared.rows = {{n = 'first'}}");
    RunLocal("row = p.rows[1]");
    EXPECT_EQ(LocalValue("rawequal(rawget(p.rows, 1), row)"), "true");
    EXPECT_EQ(LocalValue("row.n"), "first");
}

// After the clearing each proxy resolves its path again: proxies follow
// tables the global state replaced; until then they read what they found.
TEST_F(GlobalTableBridge, AfterTheClearingEveryProxyResolvesAgain) {
    RunGlobal("Shared = {sub = {v = 1}}");
    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared') s = p.sub");
    EXPECT_EQ(LocalValue("s.v"), "1");
    RunGlobal("Shared = {sub = {v = 2}}");
    EXPECT_EQ(LocalValue("s.v"), "1");
    EXPECT_EQ(LocalValue("p.sub.v"), "1");
    ASSERT_TRUE(m_Global->RunString("__L2GRefs = nil"));
    ASSERT_TRUE(m_Local->RunString("__L2GRefs = nil"));
    EXPECT_EQ(LocalValue("s.v"), "2");
    EXPECT_EQ(LocalValue("p.sub.v"), "2");
    EXPECT_EQ(LocalValue("rawequal(p.sub, s)"), "true");
    // Only the global side cleared (the global script's own doing): the
    // stale entries are resolved again all the same.
    RunGlobal("Shared = {sub = {v = 3}} __L2GRefs = nil");
    EXPECT_EQ(LocalValue("s.v"), "3");
    // A path that leads nowhere any more reads nil.
    RunGlobal("Shared = nil __L2GRefs = nil");
    RunLocal("__L2GRefs = nil");
    EXPECT_EQ(LocalValue("s.v"), "nil");
    EXPECT_EQ(LocalValue("p.sub"), "table");  // the child kept in p
}

TEST_F(GlobalTableBridge, BadCallsAndBrokenProxiesGiveNothingOrNil) {
    RunGlobal("Shared = {x = 1, sub = {y = 2}} NotATable = 5");
    EXPECT_EQ(LocalValue("Logic.CreateReferenceToTableInGlobaLuaState('NotATable')"), "nil");
    EXPECT_EQ(LocalValue("Logic.CreateReferenceToTableInGlobaLuaState('Missing')"), "nil");
    EXPECT_EQ(LocalValue("Logic.CreateReferenceToTableInGlobaLuaState(12)"), "nil");
    EXPECT_EQ(LocalValue("select('#', Logic.CreateReferenceToTableInGlobaLuaState())"), "0");
    // Called in the global state, both functions answer nothing.
    EXPECT_EQ(Value(m_Global, "select('#', Logic.CreateReferenceToTableInGlobaLuaState('Shared'))"), "0");
    EXPECT_EQ(Value(m_Global, "select('#', Logic.DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState({}, 'x'))"),
              "0");

    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared') "
             "Read = Logic.DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState");
    EXPECT_EQ(LocalValue("select('#', Read(p))"), "0");
    EXPECT_EQ(LocalValue("select('#', Read(p, 'x', 1))"), "0");
    EXPECT_EQ(LocalValue("select('#', Read(p, {}))"), "0");
    EXPECT_EQ(LocalValue("select('#', Read('p', 'x'))"), "0");
    EXPECT_EQ(LocalValue("Read({}, 'x')"), "nil");
    EXPECT_EQ(LocalValue("Read({__GRefID = 'one'}, 'x')"), "nil");
    EXPECT_EQ(LocalValue("Read({__GRefID = 1e12}, 'x')"), "nil");
    EXPECT_EQ(LocalValue("Read({__GRefID = 99}, 'x')"), "nil");  // no entry and no path
    // A proxy whose path a script rewired into a circle, or into nonsense.
    RunLocal("s = p.sub rawset(s, '__Parent', s) __L2GRefs = nil");
    EXPECT_EQ(LocalValue("s.y"), "nil");
    RunLocal("rawset(s, '__Parent', 'text') rawset(p, '__GRefTable', {})");
    EXPECT_EQ(LocalValue("s.y"), "nil");
    EXPECT_EQ(LocalValue("p.x"), "nil");
    RunLocal("__L2GRefs = 'not a table' __GRefCounter = -4 q = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    EXPECT_EQ(LocalValue("q.x"), "1");
    RunGlobal("__L2GRefs = 5");
    RunLocal("q2 = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    EXPECT_EQ(LocalValue("q2.x"), "1");
    EXPECT_EQ(lua_gettop(m_Global->GetLua()), 0);
}

// A table that holds itself gives a chain of proxies as deep as the script
// reads; after the clearing the deepest resolves its whole path without
// recursion, and a chain longer than the bound reads nil.
TEST_F(GlobalTableBridge, DeepPathsResolveWithoutRecursionUpToTheBound) {
    RunGlobal("Loop = {v = 'here'} Loop.next = Loop");
    const std::string walk = "local p = Logic.CreateReferenceToTableInGlobaLuaState('Loop') "
                             "for i = 1, N do p = p.next end return p";
    RunLocal("function Walk(N) " + walk.substr(0, walk.size()) + " end");
    RunLocal("deep = Walk(3000)");
    EXPECT_EQ(LocalValue("deep.v"), "here");
    RunGlobal("__L2GRefs = nil");
    RunLocal("__L2GRefs = nil");
    EXPECT_EQ(LocalValue("deep.v"), "here");
    RunLocal("tooDeep = Walk(" + std::to_string(EScr::kMaxGlobalTableProxyDepth + 5) + ")");
    RunGlobal("__L2GRefs = nil");
    RunLocal("__L2GRefs = nil");
    EXPECT_EQ(LocalValue("tooDeep.v"), "nil");
}

TEST_F(GlobalTableBridge, TheGlobalReferencesAreBounded) {
    RunGlobal("Shared = {sub = {}} __L2GRefs = {} for i = 1, " + std::to_string(EScr::kMaxGlobalTableReferences) +
              " do __L2GRefs[i] = true end");
    EXPECT_EQ(LocalValue("Logic.CreateReferenceToTableInGlobaLuaState('Shared')"), "nil");
    RunGlobal("__L2GRefs = nil");
    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    RunGlobal("for i = 2, " + std::to_string(EScr::kMaxGlobalTableReferences) + " do __L2GRefs[i] = true end");
    EXPECT_EQ(LocalValue("p.sub"), "nil");
}

TEST_F(GlobalTableBridge, ProxiesWorkInsideCoroutines) {
    RunGlobal("Shared = {x = 4, sub = {y = 5}}");
    RunLocal("co = coroutine.create(function() "
             "  local p = Logic.CreateReferenceToTableInGlobaLuaState('Shared') "
             "  coroutine.yield(p.x) "
             "  return p.sub.y end) "
             "ok1, first = coroutine.resume(co) ok2, second = coroutine.resume(co)");
    EXPECT_EQ(LocalValue("tostring(ok1) .. first .. tostring(ok2) .. second"), "true4true5");
}

// The editor's one state: a proxy reads a table of that same state, also
// from a coroutine, and the stacks stay clean.
TEST_F(GlobalTableBridge, InOneStateAProxyReadsThatStatesTables) {
    g_BridgeStates = {m_Global, m_Global};
    RunGlobal(kRedirect);
    RunGlobal("Shared = {x = 8, sub = {y = 'one'}, list = {1, 2, 3}} "
              "p = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    EXPECT_EQ(Value(m_Global, "p.x"), "8");
    EXPECT_EQ(Value(m_Global, "p.sub.y"), "one");
    EXPECT_EQ(Value(m_Global, "p.list[2]"), "2");
    RunGlobal("Shared.x = 9");
    EXPECT_EQ(Value(m_Global, "p.x"), "9");
    RunGlobal("co = coroutine.create(function() return p.sub.y .. p.x end) ok, joined = coroutine.resume(co)");
    EXPECT_EQ(Value(m_Global, "joined"), "one9");
    RunGlobal("__L2GRefs = nil Shared = {x = 10, sub = {y = 'two'}}");
    EXPECT_EQ(Value(m_Global, "p.sub.y .. p.x"), "two10");
    EXPECT_EQ(lua_gettop(m_Global->GetLua()), 0);
}

}  // namespace
