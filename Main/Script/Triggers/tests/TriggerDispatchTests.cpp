// Requesting and dispatching triggers: event types, results of conditions
// and actions, switches, and scripts that change triggers, fail, loop or
// raise further events while their own event is dispatched.

#include "Script/Triggers/tests/TriggerTestSupport.h"

namespace {

using EScrTest::CTriggerTest;
using TriggerDispatch = CTriggerTest;

constexpr uint32_t kTurn = EScr::LOGIC_EVENT_EVERY_TURN;

TEST_F(TriggerDispatch, EventTypeZeroTakesTheNextFreeNewType) {
    MakeSystem();
    Run("function Act() end "
        "a, ta = Trigger.RequestTrigger(0, nil, 'Act', 1) "
        "b, tb = Trigger.RequestTrigger(0, nil, 'Act', 1) "
        "c, tc = Trigger.RequestTrigger(0, nil, 'Act', 0) "
        "d, td = Trigger.RequestTrigger(0, nil, 'Act', 1)");
    EXPECT_EQ(Value("ta"), std::to_string(0x60001));
    EXPECT_EQ(Value("tb"), std::to_string(0x60002));
    // A trigger that starts off takes its type too.
    EXPECT_EQ(Value("tc"), std::to_string(0x60003));
    EXPECT_EQ(Value("td"), std::to_string(0x60004));
    EXPECT_EQ(Value("a .. ',' .. b .. ',' .. c .. ',' .. d"), "1,2,3,4");
    // A given type is kept.
    Run("e, te = Trigger.RequestTrigger(131081, nil, 'Act', 1)");
    EXPECT_EQ(Value("te"), "131081");
}

TEST_F(TriggerDispatch, AnActionAnswering1OrTrueEndsItsTrigger) {
    MakeSystem();
    struct SCase {
        const char* result;
        int runsAfterThreeEvents;
    };
    const SCase cases[] = {{"1", 1}, {"true", 1}, {"1.7", 1}, {"2", 3}, {"nil", 3}, {"false", 3}, {"'1'", 3}};
    for (const SCase& c : cases) {
        Run(std::string("runs = 0 function Act() runs = runs + 1 return ") + c.result + " end "
            "id = Trigger.RequestTrigger(77, nil, 'Act', 1)");
        for (int i = 0; i < 3; ++i) Post(77);
        EXPECT_EQ(Value("runs"), std::to_string(c.runsAfterThreeEvents)) << c.result;
        Run("Trigger.UnrequestTrigger(id)");
        Post(77);  // removes it, if it still stands
    }
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 0u);
    EXPECT_TRUE(GlobalTriggers().GetEventList(77).empty());
}

TEST_F(TriggerDispatch, TheConditionDecidesAndGetsItsParameters) {
    MakeSystem();
    Run("seen = '' allow = false "
        "function Cond(a, b, c) seen = seen .. tostring(a) .. tostring(b) .. tostring(c) .. ';' return allow end "
        "function Act(x, y) acted = (acted or 0) + 1 args = tostring(x) .. tostring(y) end "
        "Trigger.RequestTrigger(5, 'Cond', 'Act', 1, {1.5, 'two', {}, true}, {'only'})");
    Post(5);
    EXPECT_EQ(Value("acted"), "nil");
    // Numbers and texts are passed; other values leave no argument.
    EXPECT_EQ(Value("seen"), "1.5twonil;");
    Run("allow = 1");
    Post(5);
    EXPECT_EQ(Value("acted"), "1");
    EXPECT_EQ(Value("args"), "onlynil");
    Run("allow = true");
    Post(5);
    EXPECT_EQ(Value("acted"), "2");
    // No condition function at all: the condition holds.
    Run("Trigger.RequestTrigger(6, 'NoSuchFunction', 'Act', 1) Trigger.RequestTrigger(6, nil, 'Act', 1)");
    Post(6);
    EXPECT_EQ(Value("acted"), "4");
    // No action function: the trigger is never listed.
    Run("silent = Trigger.RequestTrigger(7, nil, 'NoAction', 1)");
    EXPECT_TRUE(GlobalTriggers().GetEventList(7).empty());
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(silent)"), "1");
}

TEST_F(TriggerDispatch, ATriggerRequestedOffStaysSilentUntilEnabled) {
    MakeSystem();
    Run("runs = 0 function Act() runs = runs + 1 end id = Trigger.RequestTrigger(9, nil, 'Act', 0)");
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(id)"), "0");
    Post(9);
    EXPECT_EQ(Value("runs"), "0");
    Run("Trigger.EnableTrigger(id)");
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(id)"), "1");
    Post(9);
    EXPECT_EQ(Value("runs"), "1");
    // Enabled again: still one place in the list.
    Run("Trigger.EnableTrigger(id)");
    Post(9);
    EXPECT_EQ(Value("runs"), "2");
    EXPECT_EQ(GlobalTriggers().GetEventList(9).size(), 1u);
    Run("Trigger.DisableTrigger(id)");
    Post(9);
    EXPECT_EQ(Value("runs"), "2");
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(id)"), "0");
    // Unknown numbers and odd arguments are ignored.
    Run("Trigger.EnableTrigger(12345) Trigger.DisableTrigger('x') Trigger.UnrequestTrigger(-1) "
        "Trigger.UnrequestTrigger(1.5) Trigger.EnableTrigger()");
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(12345)"), "0");
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled()"), "0");
}

TEST_F(TriggerDispatch, DisablingTheSystemSilencesItsStateAndToggleRestores) {
    MakeSystem();
    Run("runs = 0 function Act() runs = runs + 1 end Trigger.RequestTrigger(9, nil, 'Act', 1)");
    Run("Trigger.DisableTriggerSystem(-1)");
    Post(9);
    EXPECT_EQ(Value("runs"), "0");
    Run("Trigger.DisableTriggerSystem(-1)");
    Post(9);
    EXPECT_EQ(Value("runs"), "1");
    Run("Trigger.DisableTriggerSystem(1)");
    EXPECT_TRUE(GlobalTriggers().IsDisabled());
    Post(9);
    Run("Trigger.DisableTriggerSystem(0)");
    Post(9);
    EXPECT_EQ(Value("runs"), "2");
    // Each state has its own switch.
    Run("localRuns = 0 function Act() localRuns = localRuns + 1 end Trigger.RequestTrigger(9, nil, 'Act', 1) "
        "Trigger.DisableTriggerSystem(1)",
        m_Local);
    Post(9);
    EXPECT_EQ(Value("runs"), "3");
    EXPECT_EQ(Value("localRuns", m_Local), "0");
}

TEST_F(TriggerDispatch, ATriggerRequestedDuringItsEventsDispatchRunsFromTheNextEvent) {
    MakeSystem();
    Run("log = '' "
        "function Spawn() log = log .. 'S' if not spawned then spawned = true "
        "  Trigger.RequestTrigger(11, 'Cond', 'Child', 1) end end "
        "function Cond() return 1 end "
        "function Child() log = log .. 'C' end "
        "Trigger.RequestTrigger(11, nil, 'Spawn', 1)");
    Post(11);
    EXPECT_EQ(Value("log"), "S");
    Post(11);
    EXPECT_EQ(Value("log"), "SSC");
}

// Triggers that unrequest, disable and enable themselves and each other in
// the middle of a dispatch: nothing freed is touched (the sanitizers watch)
// and the table stays consistent.
TEST_F(TriggerDispatch, TriggersChangingTriggersDuringTheDispatchKeepTheTableConsistent) {
    MakeSystem();
    Run("log = '' "
        "function A() log = log .. 'A' if not done then done = true "
        "  Trigger.UnrequestTrigger(b) Trigger.DisableTrigger(c) end end "
        "function B() log = log .. 'B' end "
        "function C() log = log .. 'C' end "
        "function D() log = log .. 'D' Trigger.DisableTrigger(d) Trigger.UnrequestTrigger(d) return 0 end "
        "function E() log = log .. 'E' Trigger.UnrequestTrigger(e) Trigger.DisableTrigger(e) "
        "  Trigger.EnableTrigger(e) end "
        "a = Trigger.RequestTrigger(12, nil, 'A', 1) b = Trigger.RequestTrigger(12, nil, 'B', 1) "
        "c = Trigger.RequestTrigger(12, nil, 'C', 1) d = Trigger.RequestTrigger(12, nil, 'D', 1) "
        "e = Trigger.RequestTrigger(12, nil, 'E', 1)");
    // B, marked, goes and the last (E) takes its place; C, switched off,
    // goes the same way and D takes its place.
    Post(12);
    EXPECT_EQ(Value("log"), "AED");
    EXPECT_EQ(GlobalTriggers().FindTrigger(2), nullptr);
    EXPECT_EQ(Value("Trigger.IsTriggerEnabled(c) .. Trigger.IsTriggerEnabled(d) .. Trigger.IsTriggerEnabled(e)"),
              "001");
    // D and E unrequested themselves while they ran: they go at the next
    // event without running.
    Post(12);
    EXPECT_EQ(Value("log"), "AEDA");
    EXPECT_EQ(GlobalTriggers().FindTrigger(4), nullptr);
    EXPECT_EQ(GlobalTriggers().FindTrigger(5), nullptr);
    EXPECT_EQ(GlobalTriggers().GetEventList(12), std::vector<uint32_t>{1});
    // C enabled again joins; unrequesting it once it is off frees it at once.
    Run("Trigger.EnableTrigger(c)");
    Post(12);
    EXPECT_EQ(Value("log"), "AEDAAC");
    Run("Trigger.DisableTrigger(c) Trigger.UnrequestTrigger(c)");
    EXPECT_EQ(GlobalTriggers().FindTrigger(3), nullptr);
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 1u);
    EXPECT_EQ(GlobalTriggers().GetEventList(12), std::vector<uint32_t>{1});
}

// Failing, endless and self-removing conditions and actions: each counts
// as an answer other than 1, the others still run, the logic goes on.
TEST_F(TriggerDispatch, FailingAndEndlessFunctionsLeaveTheOthersRunning) {
    MakeSystem();
    EScr::SScriptLimits limits;
    limits.m_InstructionBudget = 100000;
    // Only the instruction budget stops the endless ones: a loaded machine
    // must not stop the others by the clock.
    limits.m_TimeLimitMs = 0;
    limits.m_TurnBudgetMs = 0;
    m_Global->SetScriptLimits(limits);
    Run("g_DisplayScriptErrors = true log = '' "
        "function Fails() local t = nil return t.x end "
        "function Loops() while true do end end "
        "function Fine() log = log .. 'F' end "
        "Trigger.RequestTrigger(13, 'Fails', 'Fine', 1) "
        "Trigger.RequestTrigger(13, 'Loops', 'Fine', 1) "
        "Trigger.RequestTrigger(13, nil, 'Fails', 1) "
        "Trigger.RequestTrigger(13, nil, 'Loops', 1) "
        "Trigger.RequestTrigger(13, nil, 'Fine', 1)");
    Post(13);
    Post(13);
    EXPECT_EQ(Value("log"), "FF");
    // The failing ones report at both events; the endless ones were stopped
    // by the limit at the first and are switched off since.
    EXPECT_EQ(m_Sink.boxes.size(), 6u);
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 5u);
    for (uint32_t id = 1; id <= 5; ++id) {
        EXPECT_EQ(GlobalTriggers().IsTriggerEnabled(id), id != 2 && id != 4) << id;
    }
    EXPECT_EQ(lua_gettop(m_Global->GetLua()), 0);
}

// An action that makes the logic post events of its own type: nested
// dispatches see only triggers listed meanwhile, the outer event is read
// again after the nested one, and endless re-posting ends at the depth
// bound.
TEST_F(TriggerDispatch, NestedEventsAreDispatchedAndBounded) {
    MakeSystem();
    WithoutTimeLimit();
    Run("log = '' "
        "function Outer() log = log .. 'O' .. Event.Value() "
        "  if not nested then nested = true Trigger.RequestTrigger(14, nil, 'Inner', 1) Test.Post(14, 2) end "
        "  log = log .. 'o' .. Event.Value() end "
        "function Inner() log = log .. 'I' .. Event.Value() end "
        "Trigger.RequestTrigger(14, nil, 'Outer', 1)");
    Post(14, 1);
    EXPECT_EQ(Value("log"), "O1I2o1");
    EXPECT_EQ(GlobalTriggers().GetEventList(14), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Value("Event.Value()"), "0");

    // Triggers that request another and raise their own event again: one
    // chain ends at the depth bound; with two, the triggers listed by the
    // first chain multiply at every level of the second, until the nested
    // calls are used up.  The system goes on.
    Run("calls = 0 function Again() calls = calls + 1 Trigger.RequestTrigger(15, nil, 'Again', 1) Test.Post(15, 0) end "
        "Trigger.RequestTrigger(15, nil, 'Again', 1)");
    Post(15);
    EXPECT_EQ(Value("calls"), std::to_string(EScr::kMaxTriggerDispatchDepth));
    Run("calls = 0 function Again16() calls = calls + 1 Trigger.RequestTrigger(16, nil, 'Again16', 1) "
        "Test.Post(16, 0) end Trigger.RequestTrigger(16, nil, 'Again16', 1) Trigger.RequestTrigger(16, nil, 'Again16', 1)");
    Post(16);
    EXPECT_EQ(Value("calls"), std::to_string(EScr::kMaxNestedTriggerCalls + 2));
    // The global state is full of triggers now; the local one goes on.
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), EScr::kMaxTriggersPerState);
    Run("function Turn() turned = true end Trigger.RequestTrigger(131081, nil, 'Turn', 1)", m_Local);
    Post(kTurn);
    EXPECT_EQ(Value("turned", m_Local), "true");
}

TEST_F(TriggerDispatch, EventFunctionsReadTheDispatchedEventOnly) {
    MakeSystem();
    EXPECT_EQ(Value("Event.Value()"), "0");
    Run("function Act() got = Event.Value() end Trigger.RequestTrigger(16, nil, 'Act', 1)");
    Post(16, 42);
    EXPECT_EQ(Value("got"), "42");
    // An event that does not answer the interface reads 0.
    Tw::CEvent plain(16);
    m_System->PostEvent(plain);
    EXPECT_EQ(Value("got"), "0");
    EXPECT_EQ(Value("Event.Value()"), "0");
    // Registered into the local state as well, and into states served later.
    EXPECT_EQ(Value("type(Event.Value)", m_Local), "function");
    EScr::CLuaState* third = EScr::CreateLuaState(nullptr, 0);
    m_System->GetStateSystem(third);
    EXPECT_EQ(Value("type(Event.Value) .. type(Trigger.RequestTrigger)", third), "functionfunction");
    // Commands get the first argument with a null context.
    static int32_t s_Told = 0;
    m_System->RegisterEventCommand("Tell", [](void* context, int32_t value) { s_Told = context == nullptr ? value : -1; });
    Run("Event.Tell(7.9)");
    EXPECT_EQ(s_Told, 7);
    EScr::CloseLuaState(third);
}

// The state's own coroutines reach the state's per-state system.
TEST_F(TriggerDispatch, TriggersRequestedInACoroutineBelongToTheState) {
    MakeSystem();
    Run("function Act() runs = (runs or 0) + 1 end "
        "co = coroutine.create(function() id = Trigger.RequestTrigger(17, nil, 'Act', 1) coroutine.yield() end) "
        "coroutine.resume(co) co = nil collectgarbage('collect')");
    EXPECT_EQ(m_System->GetStateSystemCount(), 2u);
    Post(17);
    EXPECT_EQ(Value("runs"), "1");
    EXPECT_EQ(GlobalTriggers().FindTrigger(1)->GetActionFunc().GetLuaState(), m_Global);
}

TEST_F(TriggerDispatch, InTheEditorsOneStateTheFirstSystemServesIt) {
    MakeSystem(true);
    EXPECT_EQ(m_System->GetStateSystemCount(), 2u);
    EXPECT_EQ(m_System->GetStateSystem(m_Global), m_System->GetStateSystemAt(0));
    Run("function Act() runs = (runs or 0) + 1 end Trigger.RequestTrigger(18, nil, 'Act', 1)");
    Post(18);
    EXPECT_EQ(Value("runs"), "1");
    EXPECT_EQ(m_System->GetStateSystemAt(1)->GetTriggerCount(), 0u);
}

TEST_F(TriggerDispatch, AClosedStateLeavesItsTriggersSilent) {
    MakeSystem();
    Run("function Act() end Trigger.RequestTrigger(19, nil, 'Act', 1)", m_Local);
    EScr::CLuaStateSpecificTriggerSystem* local = m_System->GetStateSystemAt(1);
    EScr::CloseLuaState(m_Local);
    m_Local = nullptr;
    EXPECT_EQ(local->GetState(), nullptr);
    Post(19);
    EXPECT_EQ(local->FindTrigger(1)->GetActionFunc().GetLuaState(), nullptr);
    m_System->RegisterEventFunction("Other", EScrTest::ReadFakeValue);  // skips the closed state
}

TEST_F(TriggerDispatch, ParameterListsAndTriggerCountsAreBounded) {
    MakeSystem();
    WithoutTimeLimit();
    Run("function Count(...) counted = select('#', ...) end "
        "local many = {} for i = 1, 1000 do many[i] = i end "
        "Trigger.RequestTrigger(20, nil, 'Count', 1, many, many)");
    Post(20);
    EXPECT_EQ(Value("counted"), std::to_string(EScr::kMaxTriggerParameters));
    Run("for i = 2, " + std::to_string(EScr::kMaxTriggersPerState) +
        " do Trigger.RequestTrigger(21, nil, nil, 0) end "
        "full = Trigger.RequestTrigger(21, nil, nil, 0)");
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), EScr::kMaxTriggersPerState);
    EXPECT_EQ(Value("full"), "nil");
}

// One event with endless triggers lasts at most the turn's budget and one
// call, on a virtual clock: the trigger that was stopped is switched off,
// the ones skipped because the budget was spent stay on and run (and are
// stopped) at later events, one per event.
TEST_F(TriggerDispatch, EndlessTriggersShareTheTurnsBudgetAndAreSwitchedOff) {
    MakeSystem();
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_Global);
    Run("function Loops() while true do end end "
        "for i = 1, 6 do Trigger.RequestTrigger(22, nil, 'Loops', 1) end");
    for (uint32_t event = 1; event <= 6; ++event) {
        const uint64_t start = clock.Milliseconds();
        Post(22);
        const uint64_t used = clock.Milliseconds() - start;
        EXPECT_LE(used, EScr::kDefaultScriptTurnBudgetMs + EScr::kDefaultScriptTimeLimitMs) << event;
        uint32_t on = 0;
        for (uint32_t id = 1; id <= 6; ++id) on += GlobalTriggers().IsTriggerEnabled(id) ? 1 : 0;
        EXPECT_EQ(on, 6 - event) << event;
    }
    EXPECT_TRUE(GlobalTriggers().GetEventList(22).empty());
}

// A trigger that requests itself again in its action at every turn
// doubles its calls each turn; every turn still ends within its budget,
// and the triggers stay within their bound.
TEST_F(TriggerDispatch, SelfRequestingTriggersEndEveryTurnWithinTheBudget) {
    MakeSystem();
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_Global);
    // A budget that lets the triggers reach their bound within the turns.
    EScr::SScriptLimits limits = m_Global->GetScriptLimits();
    limits.m_TurnBudgetMs = 5000;
    m_Global->SetScriptLimits(limits);
    Run("function Again() Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Again', 1) return 0 end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Again', 1)");
    for (int turn = 0; turn < 24; ++turn) {
        const uint64_t start = clock.Milliseconds();
        Post(EScr::LOGIC_EVENT_EVERY_TURN);
        EXPECT_LE(clock.Milliseconds() - start, limits.m_TurnBudgetMs + EScr::kDefaultScriptTimeLimitMs) << turn;
    }
    EXPECT_GT(GlobalTriggers().GetTriggerCount(), 1000u);
    EXPECT_LE(GlobalTriggers().GetTriggerCount(), EScr::kMaxTriggersPerState);
}

// A trigger that requests copies of itself and then loops: the call is
// stopped, the trigger switched off and the copies it requested dropped with
// it, so the next turns cost nothing; copies requested by a call that ends
// well stay.
TEST_F(TriggerDispatch, TriggersRequestedByAStoppedCallAreDroppedWithIt) {
    MakeSystem();
    EScrTest::SVirtualScriptClock clock;
    clock.Attach(m_Global);
    Run("function Breed() "
        "  Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Breed', 1) "
        "  Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Breed', 1) "
        "  while true do end "
        "end "
        "function Calm() Trigger.RequestTrigger(25, nil, 'Calm', 1) return 1 end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Breed', 1) "
        "Trigger.RequestTrigger(24, nil, 'Calm', 1)");
    Post(EScr::LOGIC_EVENT_EVERY_TURN);
    EXPECT_FALSE(GlobalTriggers().IsTriggerEnabled(1));
    for (int turn = 0; turn < 3; ++turn) {
        const uint64_t start = clock.Milliseconds();
        Post(EScr::LOGIC_EVENT_EVERY_TURN);
        EXPECT_LE(clock.Milliseconds() - start, 2u) << turn;
    }
    EXPECT_TRUE(GlobalTriggers().GetEventList(EScr::LOGIC_EVENT_EVERY_TURN).empty());
    Post(24);
    EXPECT_EQ(GlobalTriggers().GetEventList(25).size(), 1u);
}

// What the host copies out of a script for a trigger counts against the
// state's host memory limit before it is copied: a request far past it is
// refused (the resident size shows nothing was copied), smaller ones go on
// working, and an unrequested trigger gives its share back.
TEST_F(TriggerDispatch, TriggerCopiesAreBoundedByTheHostMemoryLimit) {
    MakeSystem();
    WithoutTimeLimit();
    Run("function Act() end huge = string.rep('x', 4 * 2^20) params = {} for i = 1, 256 do params[i] = huge end");
    const uint64_t before = EScrTest::ResidentBytes();
    Run("refused = Trigger.RequestTrigger(23, nil, 'Act', 1, nil, params)");
    const uint64_t after = EScrTest::ResidentBytes();
    EXPECT_EQ(Value("refused"), "nil");
    EXPECT_LT(after, before + (uint64_t{256} << 20));
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 0u);
    // 64 MiB hold 15 of them.
    Run("ids = {} for i = 1, 20 do ids[i] = Trigger.RequestTrigger(23, nil, 'Act', 1, nil, {huge}) or false end");
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 15u);
    Run("for i = 1, 15 do Trigger.UnrequestTrigger(ids[i]) end");
    Post(23);  // unrequested triggers go at their event's next dispatch
    Run("again = Trigger.RequestTrigger(23, nil, 'Act', 1, nil, {huge})");
    EXPECT_NE(Value("again"), "nil");
}

// Requesting, switching off and unrequesting triggers of ever new event
// types leaves no event lists behind; a new type stays taken while its
// trigger lives, also switched off.
TEST_F(TriggerDispatch, EventListsOfTypesNoTriggerUsesAreDropped) {
    MakeSystem();
    WithoutTimeLimit();
    Run("function Act() end");
    EScr::CLuaStateSpecificTriggerSystem& triggers = GlobalTriggers();
    for (uint32_t i = 0; i < 1000000; ++i) {
        EScr::CLuaStateSpecificTriggerSystem::SRequest request;
        request.EventType = i % 2 == 0 ? 0 : static_cast<int32_t>(1000 + i);
        request.Action = "Act";
        request.On = true;
        uint32_t id = 0;
        int32_t type = 0;
        ASSERT_TRUE(triggers.RequestTrigger(request, id, type));
        triggers.DisableTrigger(id);
        if (i == 0) {
            EXPECT_EQ(type, static_cast<int32_t>(EScr::kFirstNewTriggerEventType));
            EXPECT_TRUE(triggers.HasEventList(EScr::kFirstNewTriggerEventType));
        }
        triggers.UnrequestTrigger(id);
    }
    EXPECT_EQ(triggers.GetTriggerCount(), 0u);
    EXPECT_EQ(triggers.GetEventListCount(), 0u);
}

TEST_F(TriggerDispatch, TheTablesCarryTheirConstantsAndHelpTexts) {
    MakeSystem();
    EXPECT_EQ(Value("Events.LOGIC_EVENT_EVERY_SECOND"), "131080");
    EXPECT_EQ(Value("Events.LOGIC_EVENT_EVERY_TURN"), "131081");
    EXPECT_EQ(Value("Events.LOGIC_EVENT_DIPLOMACY_CHANGED"), std::to_string(0x19002));
    EXPECT_EQ(Value("Events.LOGIC_EVENT_ENTITY_HURT_ENTITY"), std::to_string(0x19007));
    const auto& help = m_Global->GetUserData()->m_HelpRegistry;
    ASSERT_EQ(help.count(Tw::CStr("Events::LOGIC_EVENT_PLAYER_DIED")), 1u);
    EXPECT_STREQ(help.at(Tw::CStr("Events::LOGIC_EVENT_PLAYER_DIED")),
                 "\nScript Trigger Event that is send after a player is completely destroyed\n"
                 "   This Event is not implemented yet!\n");
    ASSERT_EQ(help.count(Tw::CStr("Trigger::UnrequestTrigger")), 1u);
    EXPECT_STREQ(help.at(Tw::CStr("Trigger::UnrequestTrigger")), "Destroy trigger\nParam1: Unique ID of Trigger\n");
    EXPECT_EQ(Value("type(Trigger.RequestTrigger)", m_Local), "function");
}

}  // namespace
