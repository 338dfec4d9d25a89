// The scripting object over two states and over the editor's one state:
// which tables go where, the map scripts and the start-of-game callbacks.
// (Its turn events run with a game logic: GameLogic/tests.)

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Scripting/Scripting.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Gives each test two fresh Lua states and a sink that records user notices. A test picks the
// states by calling Make, so one that is left out can be checked for staying untouched.
class ScriptingObject : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier sink is kept so that TearDown can put it back. Otherwise later notices would
        // go to m_Sink after the fixture is destroyed.
        m_PreviousSink = Tw::SetUserNotifySink(&m_Sink);
        m_Global = EScr::CreateLuaState(nullptr, 0);
        m_Local = EScr::CreateLuaState(nullptr, 0);
        // The manager is made only when none has this key. If one exists already, m_Goods stays
        // null and its reset in TearDown does nothing.
        if (Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey) == nullptr) {
            m_Goods = std::make_unique<Tw::CIDManager>(EGL::kGoodsIDManagerKey);
            m_Goods->RegisterID("G_Wood", 1);
            // A slash can't be part of a Lua name, so this entry checks that the table offers it
            // as Goods.Two_Words.
            m_Goods->RegisterID("Two/Words", 2);
        }
    }
    void TearDown() override {
        // Teardown runs against the order of creation: the scripting object holds plain pointers
        // to the states and the trigger system works on them, so both go before the states are
        // closed.
        m_Scripting.reset();
        if (EScr::CScriptTriggerSystem* triggers = EScr::GetScriptTriggerSystem()) triggers->Release();
        EScr::CloseLuaState(m_Local);
        EScr::CloseLuaState(m_Global);
        m_Goods.reset();
        Tw::SetUserNotifySink(m_PreviousSink);
    }

    // The trigger system over the states first, as the game logic makes it.
    void Make(EScr::CLuaState* local, EScr::CLuaState* global) {
        // The two calls take the states in opposite orders, global first here and local first
        // below. Both parameters have the same type, so the compiler would not notice a swap.
        EScr::CreateScriptTriggerSystem(global, local);
        m_Scripting = EGL::CScripting::CreateScripting(local, global);
    }
    // Assigns the expression to the global __probe and returns its value as text, so one string
    // comparison serves every type. A number comes back as its digits, nil and booleans as words,
    // and a table or function as its type name.
    static std::string Value(EScr::CLuaState* state, const std::string& expression) {
        lua_State* L = state->GetLua();
        EXPECT_TRUE(state->RunString(("__probe = " + expression).c_str())) << expression;
        lua_getglobal(L, "__probe");
        // lua_isstring is true for numbers too, which is how 2 becomes "2". The text is copied
        // into the std::string before the pop, because Lua's own pointer is only good while the
        // value is on the stack.
        std::string text = lua_isnil(L, -1)       ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                           : lua_isstring(L, -1)  ? lua_tostring(L, -1)
                                                  : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return text;
    }

    EScrTest::SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    EScr::CLuaState* m_Global = nullptr;
    EScr::CLuaState* m_Local = nullptr;
    std::unique_ptr<Tw::CIDManager> m_Goods;
    std::unique_ptr<EGL::CScripting> m_Scripting;
};

// What both states receive, and what only the global state does.
constexpr const char* kSharedTables =
    "type(Logic.GetCurrentTurn) .. type(Logic.CreateReferenceToTableInGlobaLuaState) .. "
    "type(Trigger.RequestTrigger) .. type(Event.GetEntityID) .. type(Event.GetTechnologyType) .. "
    "Events.LOGIC_EVENT_EVERY_TURN .. Diplomacy.Hostile .. TechnologyStates.Researched .. Needs.Prosperity .. "
    "PlayerSectorTypes.Thief .. TradePost.Error_NoSpaceInStoreHouse .. Goods.G_Wood .. Goods.Two_Words";
// Five times "function" for the five type calls, then the constants run together without
// separators. The closing "12" is G_Wood with 1 and Two_Words with 2, as registered in SetUp.
constexpr const char* kSharedTablesSeen = "functionfunctionfunctionfunctionfunction1310813384912";

TEST_F(ScriptingObject, TwoStatesGetTheirTablesAndOnlyTheGlobalStateChangesTheGame) {
    Make(m_Local, m_Global);
    EXPECT_EQ(Value(m_Global, kSharedTables), kSharedTablesSeen);
    EXPECT_EQ(Value(m_Local, kSharedTables), kSharedTablesSeen);
    EXPECT_EQ(Value(m_Global, "type(Logic.ExecuteInLuaLocalState) .. type(Logic.GetRandom)"), "functionfunction");
    // Both functions are missing from the local state, so a local script finds nil there and can't
    // call them.
    EXPECT_EQ(Value(m_Local, "type(Logic.ExecuteInLuaLocalState) .. type(Logic.GetRandom)"), "nilnil");
    // The tables of the logic's own ID managers wait for a game logic.
    EXPECT_EQ(Value(m_Global, "Entities"), "nil");
    // The help texts of the constants are kept per state.
    EXPECT_EQ(m_Local->GetUserData()->m_HelpRegistry.count(Tw::CStr("Events::LOGIC_EVENT_EVERY_SECOND")), 1u);
}

TEST_F(ScriptingObject, InOneStateEveryTableIsInThatState) {
    // The same state serves as both, as in the editor. m_Local still exists but is not passed on,
    // which the last check of this test relies on.
    Make(m_Global, m_Global);
    EXPECT_EQ(Value(m_Global, kSharedTables), kSharedTablesSeen);
    EXPECT_EQ(Value(m_Global, "type(Logic.ExecuteInLuaLocalState)"), "function");
    m_Scripting->SetGlobalMapScript("globalRan = 'global'");
    m_Scripting->SetLocalMapScript("localRan = 'local'");
    // Each script sets a global of its own, and both are visible here because the two scripts ran
    // in one state.
    EXPECT_EQ(Value(m_Global, "globalRan .. localRan"), "globallocal");
    EXPECT_EQ(Value(m_Local, "Logic"), "nil");
}

TEST_F(ScriptingObject, MapScriptsRunInTheirStatesAndTheLastTextIsKept) {
    Make(m_Local, m_Global);
    // Before the first script is set the getter gives null, not an empty string.
    EXPECT_EQ(m_Scripting->GetGlobalMapScript(), nullptr);
    m_Scripting->SetGlobalMapScript("runs = (runs or 0) + 1");
    // The new text replaces the stored one, but the state keeps its globals: the first run takes
    // runs from nil to 1, the second from 1 to 2.
    m_Scripting->SetGlobalMapScript("runs = (runs or 0) + 1 second = true");
    EXPECT_STREQ(m_Scripting->GetGlobalMapScript(), "runs = (runs or 0) + 1 second = true");
    EXPECT_EQ(Value(m_Global, "runs"), "2");
    EXPECT_EQ(Value(m_Local, "runs"), "nil");
    m_Scripting->SetLocalMapScript("localRuns = 1");
    EXPECT_EQ(Value(m_Local, "localRuns"), "1");
    EXPECT_EQ(Value(m_Global, "localRuns"), "nil");
    EXPECT_STREQ(m_Scripting->GetLocalMapScript(), "localRuns = 1");
    // A failing map script is reported under its chunk name; the logic goes on.
    ASSERT_TRUE(m_Global->RunString("g_DisplayScriptErrors = true"));
    // The text compiles and fails only when run, by indexing nil. With the display flag set, that
    // must produce exactly one message box.
    m_Scripting->SetGlobalMapScript("local x = nil; x.y = 1");
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_NE(m_Sink.boxes[0].find("Global Map Script"), std::string::npos) << m_Sink.boxes[0];
}

TEST_F(ScriptingObject, StartOfGameCallbacksRunInTheGlobalStateOnly) {
    Make(m_Local, m_Global);
    // Each callback appends its own letter, so the log shows which ones ran, how often and in what
    // order.
    const char* callbacks = "log = '' function GameCallback_SetDefaultValues() log = log .. 'D' end "
                            "function GameCallback_NewGame() log = log .. 'N' end";
    ASSERT_TRUE(m_Global->RunString(callbacks));
    // The local state gets the same functions, so its empty log means they were not called, not
    // that they were missing.
    ASSERT_TRUE(m_Local->RunString(callbacks));
    m_Scripting->CallSetDefaultValues();
    m_Scripting->CallNewGame();
    EXPECT_EQ(Value(m_Global, "log"), "DN");
    EXPECT_EQ(Value(m_Local, "log"), "");
}

TEST_F(ScriptingObject, WithoutAGlobalStateNothingIsCalled) {
    Make(m_Local, nullptr);
    ASSERT_TRUE(m_Local->RunString("function GameCallback_NewGame() called = true end"));
    m_Scripting->CallNewGame();
    m_Scripting->CallSetDefaultValues();
    m_Scripting->SetGlobalMapScript("x = 1");
    m_Scripting->ExecuteTurn();
    // Without a global state ExecuteTurn leaves the second timer where it started.
    EXPECT_EQ(m_Scripting->GetNextSecondTime(), 0);
    // The local state does define the callback, so nil shows that it is not used as a substitute
    // for the missing global state.
    EXPECT_EQ(Value(m_Local, "called"), "nil");
    // The local state is set up all the same.
    EXPECT_EQ(Value(m_Local, "type(Logic.GetCurrentTurn) .. Diplomacy.Friendly"), "function1");
}

}  // namespace
