// The game logic with its real script parts (trigger system and scripting
// object) over two script states or the editor's one: turn and second
// events, entity events read by triggers, deferred calls and texts for the
// local state, the table bridge and its clearing, and scripts that outlive
// the logic.

#include <memory>
#include <string>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Scripting/Scripting.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Triggers/ScriptTriggerSystem.h"

namespace GameLogicTest {
namespace {

// The logged parts, but the script trigger system and the scripting object
// as the logic makes them by default.
class CScriptingParts final : public EGL::CGameLogicParts {};

class CGameLogicScripting : public CGameLogicTest {
protected:
    void SetUp() override {
        CGameLogicTest::SetUp();
        EGL::SetGameLogicParts(&m_ScriptingParts);
    }
    void TearDown() override {
        CGameLogicTest::TearDown();
        if (m_LocalLua != nullptr) EScr::CloseLuaState(m_LocalLua);
    }

    // A logic over a global and a separate local state.
    void CreateWithTwoStates() {
        MakeLuaState();
        m_LocalLua = EScr::CreateLuaState(nullptr, 0);
        EGL::SGameLogicInit init = MakeInit();
        init.LocalScriptState = m_LocalLua;
        Create(init);
    }
    void RunLocal(const std::string& code) { ASSERT_TRUE(m_LocalLua->RunString(code.c_str())) << code; }
    std::string LocalGlobal(const char* name) {
        lua_State* L = m_LocalLua->GetLua();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return value;
    }
    void Turns(int count) {
        for (int i = 0; i < count; ++i) m_Logic->ExecuteTurn();
    }

    CScriptingParts m_ScriptingParts;
    EScr::CLuaState* m_LocalLua = nullptr;
};

constexpr const char* kRecordTurnEvents =
    "turns = '' seconds = '' "
    "function OnTurn() turns = turns .. Logic.GetCurrentTurn() .. ',' end "
    "function OnSecond() seconds = seconds .. Logic.GetCurrentTurn() .. ',' end "
    "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'OnTurn', 1) "
    "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, 'OnSecond', 1)";

TEST_F(CGameLogicScripting, TheTurnAndSecondEventsReachTheTriggersOfBothStates) {
    CreateWithTwoStates();
    ASSERT_NE(dynamic_cast<EGL::CScripting*>(m_Logic->GetScripting()), nullptr);
    Run(kRecordTurnEvents);
    RunLocal(kRecordTurnEvents);
    Turns(31);
    EXPECT_EQ(Global("seconds"), "1,10,20,30,");
    EXPECT_EQ(LocalGlobal("seconds"), "1,10,20,30,");
    std::string everyTurn;
    for (int turn = 1; turn <= 31; ++turn) everyTurn += std::to_string(turn) + ",";
    EXPECT_EQ(Global("turns"), everyTurn);
}

// After a loaded game the second timer restarts at the next full second.
TEST_F(CGameLogicScripting, AfterTheSecondTimerIsResetTheNextSecondIsTheNextFullOne) {
    MakeLuaState();
    Create();
    Run("seconds = '' function OnSecond() seconds = seconds .. Logic.GetTimeMs() .. ',' end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, 'OnSecond', 1)");
    EGL::CTurnClock* clock = m_Logic->GetTurnClock();
    clock->MillisecondsPerTurn = 5;
    clock->CurrentTurn = 2469;  // 12,345 ms
    m_Logic->GetScripting()->ResetSecondTimer();
    EXPECT_EQ(static_cast<EGL::CScripting*>(m_Logic->GetScripting())->GetNextSecondTime(), 13000);
    Turns(130);  // up to 12,995 ms
    EXPECT_EQ(Global("seconds"), "");
    Turns(1);
    EXPECT_EQ(Global("seconds"), "13000,");
    Turns(200);
    EXPECT_EQ(Global("seconds"), "13000,14000,");
}

TEST_F(CGameLogicScripting, AnEntityCreatedTriggerReadsTheNewEntity) {
    MakeLuaState();
    Create();
    Run("function OnCreated() created = Event.GetEntityID() player = Event.GetPlayerID() end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_ENTITY_CREATED, nil, 'OnCreated', 1) "
        "function OnDestroyed() destroyed = Event.GetEntityID() end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_ENTITY_DESTROYED, nil, 'OnDestroyed', 1)");
    EGL::CEntityCreator creator;
    creator.EntityType = kLoggedType;
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
    entity->RunScriptCommandLine();
    EXPECT_EQ(Global("created"), std::to_string(id));
    EXPECT_EQ(Global("player"), "0");
    EXPECT_EQ(Global("destroyed"), "nil");
    entity->Delete(false);
    EXPECT_EQ(Global("destroyed"), std::to_string(id));
    // Outside a dispatch every accessor reads 0.
    Run("outside = Event.GetEntityID() + Event.GetPlayerID() + Event.GetEntityID1()");
    EXPECT_EQ(Global("outside"), "0");
}

// Deferred callbacks and texts given by the global state run in the local
// state at the end of the turn, in queue order.
TEST_F(CGameLogicScripting, DeferredCallsAndTextsRunInTheLocalState) {
    CreateWithTwoStates();
    const char* recorder = "log = '' function Feedback(...) log = log .. 'F' .. table.concat({...}, ' ') .. ';' end";
    Run(recorder);
    RunLocal(recorder);
    RunLocal("function Chat(text, a, b, c) log = log .. 'C' .. text .. a .. b .. c .. ';' end");
    Run("Logic.ExecuteInLuaLocalState(\"log = log .. 'T;'\") Logic.ExecuteInLuaLocalState('') "
        "Logic.ExecuteInLuaLocalState(12)");
    m_Logic->QueueScriptCall("Feedback", 1, 2);
    m_Logic->QueueScriptCall("");
    m_Logic->QueueScriptCallWithText("Chat", "hi", 1, 2, 3);
    m_Logic->QueueScriptCallWithFloats("Feedback", 4, 5, 6, 0.5f, 1.5f);
    EXPECT_EQ(m_Logic->GetDeferredScriptCalls().GetCount(), 5u);
    m_Logic->ExecuteTurn();
    EXPECT_EQ(LocalGlobal("log"), "T;F1 2 0 0 0 0 0 0;Chi123;F4 5 6 0.5 1.5;");
    EXPECT_EQ(Global("log"), "");
    EXPECT_EQ(m_Logic->GetDeferredScriptCalls().GetCount(), 0u);
    EXPECT_EQ(LocalGlobal("Logic"), "table");
    RunLocal("missing = Logic.ExecuteInLuaLocalState");
    EXPECT_EQ(LocalGlobal("missing"), "nil");
}

// Proxies of the global state's tables in the local state, through the
// logic's "Logic" functions; the logic's refresh command clears the
// resolved paths once per turn and the proxies follow replaced tables.
TEST_F(CGameLogicScripting, TheLocalStateReadsGlobalTablesAcrossTheClearing) {
    CreateWithTwoStates();
    Run("Quest = {state = 'open', goals = {10, 20, 30}}");
    RunLocal("LocalToGlobalLuaStateTableAccessRedirector = "
             "Logic.DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState "
             "quest = Logic.CreateReferenceToTableInGlobaLuaState('Quest') goals = quest.goals "
             "function Read() seen = quest.state .. goals[3] end Read()");
    EXPECT_EQ(LocalGlobal("seen"), "open30");
    Run("Quest = {state = 'done', goals = {1, 2, 3}}");
    RunLocal("Read()");
    EXPECT_EQ(LocalGlobal("seen"), "open30");  // the paths resolved before still lead to the old tables
    m_Logic->ExecuteTurn();
    EGL::CNetEvent refresh(EGL::COMMAND_REFRESH, 1);
    m_Logic->PostEvent(refresh);
    RunLocal("Read()");
    EXPECT_EQ(LocalGlobal("seen"), "done3");
    // The global state's functions do not make proxies.
    Run("p = Logic.CreateReferenceToTableInGlobaLuaState('Quest')");
    EXPECT_EQ(Global("p"), "nil");
}

TEST_F(CGameLogicScripting, InTheEditorsOneStateEverythingRunsInThatState) {
    MakeLuaState();
    Create();
    Run(kRecordTurnEvents);
    Run("Shared = {v = 4} LocalToGlobalLuaStateTableAccessRedirector = "
        "Logic.DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState "
        "p = Logic.CreateReferenceToTableInGlobaLuaState('Shared') "
        "Logic.ExecuteInLuaLocalState('flushed = p.v')");
    Turns(10);
    EXPECT_EQ(Global("seconds"), "1,10,");
    EXPECT_EQ(Global("flushed"), "4");
    EXPECT_EQ(EScr::GetScriptTriggerSystem()->GetStateSystemCount(), 2u);
}

// The logic goes while its states stay (the editor closes them later):
// the trigger system goes with the logic, and the states' functions of
// "Trigger", "Event" and the bridge then do nothing.
TEST_F(CGameLogicScripting, ScriptsOutlivingTheLogicCallNothingThatIsGone) {
    CreateWithTwoStates();
    Run("function Act() end id = Trigger.RequestTrigger(5, nil, 'Act', 1) Shared = {}");
    Destroy();
    EXPECT_EQ(EScr::GetScriptTriggerSystem(), nullptr);
    Run("after = Trigger.RequestTrigger(5, nil, 'Act', 1) value = Event.GetEntityID() "
        "Trigger.EnableTrigger(id) enabled = Trigger.IsTriggerEnabled(id) "
        "Logic.ExecuteInLuaLocalState('x = 1')");
    EXPECT_EQ(Global("after"), "nil");
    EXPECT_EQ(Global("value"), "0");
    EXPECT_EQ(Global("enabled"), "0");
    RunLocal("p = Logic.CreateReferenceToTableInGlobaLuaState('Shared')");
    EXPECT_EQ(LocalGlobal("p"), "nil");
    // A new logic over the same states serves them again.
    Create(MakeInit());
    EXPECT_NE(EScr::GetScriptTriggerSystem(), nullptr);
}

}  // namespace
}  // namespace GameLogicTest
