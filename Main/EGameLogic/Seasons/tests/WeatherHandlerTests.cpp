/*
 * Drives the weather handler turn by turn against a recording world and checks when the weather
 * state, the look and the world's effects change. The plans are built as saved XML blocks and read
 * in through the same reader a saved game's block uses, so loading is exercised on the way. Most
 * tests load a plan, advance or set the period turn, then compare the handler's state with the
 * triggers, speed and frost the world has recorded. The world's turn and the handler's period turn
 * are separate counters, and the helpers move them together. The last tests cover saving in both
 * forms and replaying from a saved state.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "EGameLogic/Seasons/TransitionManager.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Seasons/tests/SeasonsTestWorld.h"

namespace {

using EGL::CWeatherHandler;
using EGL::SWeatherElement;
using SeasonsTest::CRecordingWorld;

// One planned weather element in the order its values are listed in the tests. State is the
// weather itself, while Transition is the look it asks for. The two may differ, as with the snow
// in Plan(), whose state is 3 and whose look is 1.
struct SElement {
    uint32_t ID;
    int32_t Start;
    uint32_t Duration;
    int32_t State;
    int32_t Priority;
    bool Periodic;
    uint32_t ForeRun;
    int32_t Transition;
    uint32_t TransitionDuration;
};

// The ID is written twice, once as the key in the element list and once as the UniqueID inside the
// element, so both agree when the block is read.
std::string ElementXml(const SElement& e) {
    std::ostringstream out;
    out << "<Elements><ID>" << e.ID << "</ID><WeatherElement><StartTime>" << e.Start << "</StartTime><Duration>"
        << e.Duration << "</Duration><WeatherState>" << e.State << "</WeatherState><Priority>" << e.Priority
        << "</Priority><IsPeriodic>" << (e.Periodic ? "true" : "false") << "</IsPeriodic><TransitionForeRun>"
        << e.ForeRun << "</TransitionForeRun><ID><UniqueID>" << e.ID << "</UniqueID></ID><TransitionData><State>"
        << e.Transition << "</State><Duration>" << e.TransitionDuration
        << "</Duration></TransitionData></WeatherElement></Elements>";
    return out.str();
}

// A saved "WeatherHandlerEx" block as the weather's file holds it in XML.
std::string SavedPlan(uint32_t period, const std::vector<SElement>& elements) {
    std::ostringstream out;
    // The block starts at period turn 0 in weather state 1, with element 0 as the current one and
    // no change running. The ElementUniqueID of 5 lies above the IDs Plan() uses, and the
    // round-trip test looks for it again.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WeatherHandlerEx><CurrentWeatherState>1</CurrentWeatherState>"
        << "<NonPeriodicPriority>1</NonPeriodicPriority><WeatherPeriodTurn>0</WeatherPeriodTurn>"
        << "<CurrentWeatherElementID><UniqueID>0</UniqueID></CurrentWeatherElementID>"
        << "<ElementUniqueID><UniqueID>5</UniqueID></ElementUniqueID><WeatherElements><PeriodDuration>" << period
        << "</PeriodDuration><Element>";
    for (const SElement& element : elements) out << ElementXml(element);
    out << "</Element></WeatherElements><WeatherInChange><OldState>0</OldState><TargetState>0</TargetState>"
        << "<SwitchTimeStamp>0</SwitchTimeStamp><State>0</State><TransitionMangager><CurrentState>1</CurrentState>"
        << "<Transition><PrevState>0</PrevState><StartTurn>0</StartTurn><TargetTransition><State>0</State>"
        << "<Duration>0</Duration></TargetTransition></Transition></TransitionMangager>"
        << "<TargetID><UniqueID>1</UniqueID></TargetID></WeatherInChange></WeatherHandlerEx>\n";
    return out.str();
}

// Normal weather all period long; rain with a fore-run of 50 in turns 200
// to 350; a one-off snow in turns 600 to 700.
std::vector<SElement> Plan() {
    // The fore-run comes on top of the duration: the rain's window is 200 + 50 + 100 = 350, and
    // rain itself falls from turn 250. The priorities 0, 5 and 10 let rain and snow each override
    // the normal element.
    return {
        {1, 0, 1000, 1, 0, true, 0, 1, 0},
        {2, 200, 100, 2, 5, true, 50, 2, 80},
        {3, 600, 100, 3, 10, false, 0, 1, 0},
    };
}

class CWeatherHandlerTest : public SeasonsTest::CSeasonsTest {
protected:
    void Load(uint32_t period, const std::vector<SElement>& elements) {
        SeasonsTest::ReadSavedBlock(Handler, SavedPlan(period, elements), "WeatherHandlerEx");
    }
    // Steps the world's turn before each ExecuteTurn, so both counters advance together. The
    // target must lie ahead within the period: one already reached runs nothing, and with an empty
    // plan the period turn stays at 0, so a positive target would loop forever.
    void RunTo(int32_t periodTurn) {
        while (Handler.WeatherPeriodTurn < periodTurn) {
            ++World.Turn;
            Handler.ExecuteTurn();
        }
    }

    // The world belongs to the base fixture and is therefore built before the handler that refers
    // to it and destroyed after it.
    CWeatherHandler Handler{World};
};

TEST(CTransitionManagerTest, ATransitionOfNoLengthHoldsAtOnceAndOthersCompleteAfterTheirLength) {
    EGL::CTransitionManager manager;
    manager.CurrentState = 1;
    // A length of 0 completes inside Start, so no Update is needed before the new state holds.
    manager.Start(10, EGL::CTransitionData{2, 0});
    EXPECT_EQ(manager.CurrentState, 2);
    EXPECT_FALSE(manager.IsPending());
    manager.Start(10, EGL::CTransitionData{3, 5});
    EXPECT_TRUE(manager.IsPending());
    EXPECT_EQ(manager.Transition.PrevState, 2);
    // The elapsed turns must exceed the length: 15 - 10 = 5 is not more than 5, while 16 - 10 = 6
    // is.
    manager.Update(15);
    EXPECT_EQ(manager.CurrentState, 2);
    manager.Update(16);
    EXPECT_EQ(manager.CurrentState, 3);
    EXPECT_FALSE(manager.IsPending());
    // Completing a transition leaves its start turn in place.
    EXPECT_EQ(manager.Transition.StartTurn, 10);
    // A turn before the start counts as far away (unsigned difference).
    manager.Start(100, EGL::CTransitionData{1, 5});
    // As an unsigned value 99 - 100 is 4294967295, far more than the length of 5, so the
    // transition completes at once.
    manager.Update(99);
    EXPECT_EQ(manager.CurrentState, 1);
}

// Without elements the period turn does not advance, -1 stands for no coming period, and the next
// state is simply the current one.
TEST_F(CWeatherHandlerTest, AnEmptyPlanNeverChanges) {
    for (int i = 0; i < 200; ++i) Handler.ExecuteTurn();
    EXPECT_EQ(Handler.WeatherPeriodTurn, 0);
    EXPECT_EQ(Handler.GetWeatherState(), 1);
    EXPECT_EQ(Handler.GetTimeToNextPeriod(), -1);
    EXPECT_EQ(Handler.GetNextWeatherState(), 1);
    EXPECT_TRUE(World.Triggers.empty());
}

TEST_F(CWeatherHandlerTest, TheHigherPriorityWinsAndATieGoesToTheSmallerID) {
    struct SCase {
        int32_t PriorityOf4;
        int32_t PriorityOf7;
        uint32_t Expected;
    };
    // The normal element has priority 0 and takes part as well, so in the last case it beats -1
    // and -2 and element 1 is found.
    for (const SCase& c : {SCase{3, 3, 4}, SCase{3, 4, 7}, SCase{5, 4, 4}, SCase{-1, -2, 1}}) {
        SCOPED_TRACE(c.Expected);
        Load(1000, {{1, 0, 1000, 1, 0, true, 0, 1, 0},
                    {4, 100, 50, 2, c.PriorityOf4, true, 0, 1, 0},
                    {7, 120, 50, 3, c.PriorityOf7, true, 0, 1, 0}});
        // The turn is reduced by the period: 1130 - 1000 = 130. That lies in the windows 100 to
        // 150 and 120 to 170 and in the normal one, so all three elements compete.
        const SWeatherElement* found = Handler.FindElementAt(1130);  // 130 within the period
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->ID.UniqueID, c.Expected);
    }
}

TEST_F(CWeatherHandlerTest, RainComesAfterItsForeRunWithTheRainSpeed) {
    // The rain's change runs from turn 200. The weather switches after the fore-run at 250, but
    // the look's transition of 80 turns goes on beyond that, and only its end makes the rain the
    // current element.
    Load(1000, Plan());
    RunTo(199);
    EXPECT_EQ(Handler.CurrentWeatherElementID.UniqueID, 1u);
    // The normal element's window is the whole period.
    EXPECT_EQ(Handler.GetTimeToNextPeriod(), 801);
    EXPECT_EQ(Handler.GetNextWeatherState(), 1);
    // Forgets what was recorded up to turn 199, so the later check of the triggers covers the rain
    // alone. NetValues is not cleared and so covers the whole run.
    World.Triggers.clear();
    RunTo(200);  // the change starts
    EXPECT_TRUE(Handler.IsWeatherChangeActive());
    EGL::SWeatherTransitionInfo info;
    Handler.GetTransitionInfo(info);
    // This is the look being changed to, not the weather state, which stays 1 until turn 250.
    EXPECT_EQ(info.State, 2);
    EXPECT_EQ(info.PrevState, 1);
    EXPECT_EQ(info.StartTurn, World.Turn);
    EXPECT_EQ(info.Duration, 80u);
    RunTo(249);
    EXPECT_EQ(Handler.GetWeatherState(), 1);
    EXPECT_FLOAT_EQ(World.MoveSpeed, 1.0f);
    RunTo(250);
    EXPECT_EQ(Handler.GetWeatherState(), 2);
    EXPECT_FLOAT_EQ(World.MoveSpeed, 0.75f);
    EXPECT_EQ(World.Triggers, std::vector<std::string>{"1->2"});
    EXPECT_EQ(World.NetValues, std::vector<int32_t>{2});
    // The transition began at turn 200 with a length of 80. At turn 280 exactly 80 turns have
    // passed, which is not yet more than the length, so 281 is the first turn without a change.
    RunTo(281);  // the transition is over
    EXPECT_FALSE(Handler.IsWeatherChangeActive());
    EXPECT_EQ(Handler.CurrentWeatherElementID.UniqueID, 2u);
    Handler.GetTransitionInfo(info);
    EXPECT_EQ(info.State, 2);
    // With no change running the info reports a start turn of 0 instead of that of the finished
    // transition.
    EXPECT_EQ(info.StartTurn, 0);
}

// Rain with a fore-run of 50 falls at turn 250 whatever its transition's
// length: a transition shorter than the fore-run keeps the change running
// until the switch; a longer one ends the change after itself.
TEST_F(CWeatherHandlerTest, PlannedRainFallsAfterItsForeRunWhateverTheTransitionsLength) {
    struct SCase {
        uint32_t TransitionDuration;
        int32_t ChangeEnds;
    };
    // The change ends at the later of the switch and the transition's end. A length of 80 gives
    // 200 + 80 + 1 = 281 and 50 gives 251, while 20 would be over at 221 and so waits for the
    // switch at 250.
    for (const SCase& c : {SCase{80, 281}, SCase{50, 251}, SCase{20, 250}, SCase{0, 250}}) {
        SCOPED_TRACE(c.TransitionDuration);
        // A fresh world and handler for each case keep the triggers and the period turn of one
        // case out of the next.
        CRecordingWorld world;
        CWeatherHandler handler(world);
        SeasonsTest::ReadSavedBlock(
            handler,
            SavedPlan(1000, {{1, 0, 1000, 1, 0, true, 0, 1, 0}, {2, 200, 100, 2, 5, true, 50, 2, c.TransitionDuration}}),
            "WeatherHandlerEx");
        const auto runTo = [&](int32_t periodTurn) {
            while (handler.WeatherPeriodTurn < periodTurn) {
                ++world.Turn;
                handler.ExecuteTurn();
            }
        };
        runTo(249);
        EXPECT_EQ(handler.GetWeatherState(), 1);
        // The rain is not the current element while the change is still running, even once its
        // weather has begun.
        EXPECT_NE(handler.CurrentWeatherElementID.UniqueID, 2u);
        runTo(250);
        EXPECT_EQ(handler.GetWeatherState(), 2);
        EXPECT_FLOAT_EQ(world.MoveSpeed, 0.75f);
        runTo(c.ChangeEnds - 1);
        // When the change ends at 250, the run to ChangeEnds - 1 does nothing because turn 250 is
        // already reached, and the rain is current by then. The check would fail there, hence the
        // condition.
        if (c.ChangeEnds > 250) EXPECT_NE(handler.CurrentWeatherElementID.UniqueID, 2u);
        runTo(c.ChangeEnds);
        EXPECT_EQ(handler.CurrentWeatherElementID.UniqueID, 2u);
        EXPECT_EQ(handler.GetWeatherState(), 2);
        // The window's end brings the normal weather back.
        runTo(360);
        EXPECT_EQ(handler.GetWeatherState(), 1);
        EXPECT_EQ(world.Triggers, (std::vector<std::string>{"1->2", "2->1"}));
    }

    // After the period turn was set back before the rain's switch, snow that
    // keeps the normal look still falls on the next turn.
    Load(1000, {{1, 0, 1000, 1, 0, true, 0, 1, 0},
                {2, 200, 100, 2, 5, true, 50, 2, 80},
                {4, 10, 50, 3, 7, true, 0, 1, 0}});
    // Turn 300 lies after the end of the rain's change at 281, so the rain is fully in force when
    // the period turn jumps back to 5. The snow's window opens at turn 10, and its weather is due
    // on turn 11.
    RunTo(300);
    Handler.SetPeriodTurn(5);
    RunTo(10);
    RunTo(11);
    EXPECT_EQ(Handler.GetWeatherState(), 3);
}

TEST_F(CWeatherHandlerTest, WithEqualTransitionStatesTheSwitchComesTheNextTurn) {
    Load(1000, Plan());
    // The run passes the rain's window on its way, which is why the triggers at the end begin with
    // the rain coming and going.
    RunTo(600);  // the snow element asks for the same look as the normal one
    EXPECT_EQ(Handler.GetWeatherState(), 1);
    EXPECT_FALSE(Handler.IsWeatherChangeActive());
    // Snow and normal weather share look 1, so there is no transition to show and no change counts
    // as active. The weather still waits one turn after the window opens at 600.
    RunTo(601);
    EXPECT_EQ(Handler.GetWeatherState(), 3);
    EXPECT_TRUE(World.Frozen);
    EXPECT_FLOAT_EQ(World.MoveSpeed, 0.5f);
    // Leaving the one-off snow thaws the water and drops the element.
    RunTo(702);
    EXPECT_EQ(Handler.GetWeatherState(), 1);
    EXPECT_FALSE(World.Frozen);
    // Only an element that is not periodic is dropped after its window. Periodic ones must stay in
    // the plan for the next period.
    EXPECT_EQ(Handler.WeatherElements.Find(3), nullptr);
    EXPECT_EQ(World.Triggers, (std::vector<std::string>{"1->2", "2->1", "1->3", "3->1"}));
}

TEST_F(CWeatherHandlerTest, SettingThePeriodTurnWrapsAndSwitchesAtOnce) {
    Load(1000, Plan());
    // 3250 wraps to 250 within the period of 1000. Weather, current element and look all jump to
    // the rain without a running change, and 350 - 250 leaves 100 turns.
    Handler.SetPeriodTurn(3250);
    EXPECT_EQ(Handler.WeatherPeriodTurn, 250);
    EXPECT_EQ(Handler.GetWeatherState(), 2);
    EXPECT_EQ(Handler.CurrentWeatherElementID.UniqueID, 2u);
    EXPECT_EQ(Handler.WeatherInChange.TransitionMangager.CurrentState, 2);
    EXPECT_FALSE(Handler.IsWeatherChangeActive());
    EXPECT_EQ(Handler.GetTimeToNextPeriod(), 100);
    // A negative turn is ignored rather than wrapped to 995, so the period turn stays and no
    // further trigger fires.
    Handler.SetPeriodTurn(-5);
    EXPECT_EQ(Handler.WeatherPeriodTurn, 250);
    EXPECT_EQ(World.Triggers, std::vector<std::string>{"1->2"});
}

TEST_F(CWeatherHandlerTest, AOneOffWindowEndsThePeriodOnlyWhenATransitionFollowsIt) {
    struct SCase {
        uint32_t FollowerTransitionDuration;
        int32_t Expected;
    };
    // A transition of its own after the one-off snow ends the period at the
    // window's end; without one the period runs on to the normal element's.
    for (const SCase& c : {SCase{20, 50}, SCase{0, 350}}) {
        SCOPED_TRACE(c.Expected);
        Load(1000, {{1, 0, 1000, 1, 0, true, 0, 1, c.FollowerTransitionDuration},
                    {3, 600, 100, 3, 10, false, 0, 3, 0}});
        Handler.SetPeriodTurn(650);
        // The expected times hold only while the snow is the current element, so the case stops
        // here otherwise.
        ASSERT_EQ(Handler.CurrentWeatherElementID.UniqueID, 3u);
        EXPECT_EQ(Handler.GetTimeToNextPeriod(), c.Expected);
        EXPECT_EQ(Handler.GetNextWeatherState(), 1);
    }
}

TEST_F(CWeatherHandlerTest, APlanWithoutPeriodOrFallbackElementDoesNothingHarmful) {
    // A period of 0: the periodic elements never hold, the one-off one does.
    Load(0, Plan());
    // With a period of 0 there is nothing to wrap by, so 650 is kept as it is and falls into the
    // snow's window of 600 to 700.
    Handler.SetPeriodTurn(650);
    EXPECT_EQ(Handler.WeatherPeriodTurn, 650);
    EXPECT_EQ(Handler.GetWeatherState(), 3);
    // After it comes the periodic fallback, which has no period to end in.
    EXPECT_EQ(Handler.GetTimeToNextPeriod(), -1);
    EXPECT_EQ(Handler.GetNextWeatherState(), 3);
    for (int i = 0; i < 600; ++i) Handler.ExecuteTurn();
    // Turn 200 lies in the rain's window, yet element 1 is found: without a period the rain cannot
    // hold, and element 1 serves as the fallback.
    EXPECT_EQ(Handler.FindElementAt(200), Handler.WeatherElements.Find(1));

    // No element 1: outside every window nothing is in force.
    CWeatherHandler lone(World);
    SeasonsTest::ReadSavedBlock(lone, SavedPlan(1000, {{2, 200, 100, 2, 5, true, 0, 2, 0}}), "WeatherHandlerEx");
    EXPECT_EQ(lone.FindElementAt(50), nullptr);
    // The run goes past the rain's window of 200 to 300. With no element to follow, the last
    // weather stays in force instead of returning to state 1.
    for (int i = 0; i < 400; ++i) lone.ExecuteTurn();
    EXPECT_EQ(lone.GetWeatherState(), 2);
    for (int i = 0; i < 400; ++i) lone.ExecuteTurn();
    EXPECT_EQ(lone.GetWeatherState(), 2);
    EXPECT_EQ(lone.GetNextWeatherState(), 2);
}

TEST_F(CWeatherHandlerTest, TheSavedBlockRoundTripsInBothForms) {
    Load(1000, Plan());
    // Turn 230 lies between the start of the rain's change at 200 and its switch at 200 + 50 =
    // 250, so the block holds a running change.
    RunTo(230);  // in the middle of a change
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeLeanBinary}) {
        SCOPED_TRACE(mode);
        const std::string saved = SeasonsTest::WriteSavedBlock(Handler, mode, "WeatherHandlerEx");
        CWeatherHandler read(World);
        SeasonsTest::ReadSavedBlock(read, saved, "WeatherHandlerEx");
        // Writing the read handler again must give the same bytes. The values below are checked on
        // their own because a field missing from both writing and reading would pass this
        // comparison.
        EXPECT_EQ(SeasonsTest::WriteSavedBlock(read, mode, "WeatherHandlerEx"), saved);
        EXPECT_EQ(read.WeatherElements.Elements.size(), 3u);
        EXPECT_EQ(read.WeatherInChange.State, 1);
        EXPECT_EQ(read.WeatherInChange.SwitchTimeStamp, 250);
        EXPECT_EQ(read.ElementUniqueID.UniqueID, 5u);
    }
}

TEST_F(CWeatherHandlerTest, FiveThousandTurnsFromASavedStateReplayTheSame) {
    Load(1000, Plan());
    // Turn 420 lies between the rain's window and the snow's, so each weather that comes during
    // the run also goes within it.
    RunTo(420);
    const std::string saved =
        SeasonsTest::WriteSavedBlock(Handler, Tw::SerializationModeLeanBinary, "WeatherHandlerEx");
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        CRecordingWorld world;
        // Start turns are kept in the world's turns, so both runs must continue from the turn at
        // which the state was saved.
        world.Turn = World.Turn;
        CWeatherHandler handler(world);
        SeasonsTest::ReadSavedBlock(handler, saved, "WeatherHandlerEx");
        for (int i = 0; i < 5000; ++i) {
            ++world.Turn;
            handler.ExecuteTurn();
            EGL::SWeatherTransitionInfo info;
            handler.GetTransitionInfo(info);
            // One line for each turn holds the weather, the look, the start turn and the frost, so
            // a difference between the runs shows the turn at which it arose.
            run.push_back(std::to_string(handler.GetWeatherState()) + "/" + std::to_string(info.State) + "/" +
                          std::to_string(info.StartTurn) + "/" + (world.Frozen ? "F" : "-"));
        }
        // Rain in and out in each of five periods, and the one-off snow.
        EXPECT_EQ(world.Triggers.size(), 2u * 5u + 2u);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
