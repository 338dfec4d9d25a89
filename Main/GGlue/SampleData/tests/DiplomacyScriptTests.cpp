// The "Logic" functions over diplomacy, tributes and quests on a running
// logic over the sample data; the quest feedback is read where it leaves
// the logic, at the net-event signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/QuestHandler.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Runs script calls given as text through ExpectCases and compares what each returns, then looks
// into the player's status for details the returned lists leave out. The cases of one list build
// on what earlier ones left behind, so moving a line changes later results. Quest calls also raise
// net events, which the fixture picks up from SetUp on and strings together in Feedback for one
// comparison at the end.
class DiplomacyScriptTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        Tw::Connect(EGL::GetNetEventSignal(), this, &DiplomacyScriptTest::OnEvent);
    }
    void OnEvent(Tw::CEvent& event) {
        auto* quest = dynamic_cast<EGL::CFeedbackEventPlayerIDMapPositionInteger*>(&event);
        // Events of another type fail the cast and leave no trace in Feedback.
        if (quest == nullptr) return;
        char text[96];
        // %g drops needless decimals, so 500.0 reads as 500 in the expected text.
        snprintf(text, sizeof text, "p%d q%d (%g,%g)", quest->PlayerID, quest->Integer, quest->Position.X,
                 quest->Position.Y);
        // The std::string is needed because two char pointers cannot be added; the space goes only
        // between entries.
        Feedback += (Feedback.empty() ? "" : " ") + std::string(text);
    }
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }

    std::string Feedback;
};

TEST_F(DiplomacyScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"GetDiplomacyState", true},
                  {"SetDiplomacyState", false},
                  {"AddTribute", false},
                  {"RemoveTribute", false},
                  {"GetTributeCosts", true},
                  {"GetAllTributes", true},
                  {"AddQuest", false},
                  {"AddQuestEx", false},
                  {"SetQuestType", false},
                  {"SetQuestPosition", false},
                  {"SetSubQuestDoneFlag", false},
                  {"RemoveQuest", false},
                  {"GetAllQuests", true}});
}

// State 3, set for 1 towards 2, is read from both sides and must still be 3 after the calls with 7
// and -1: a refused value leaves the old one in place.
TEST_F(DiplomacyScriptTest, DiplomacyIsSetBothWaysAndOnlyToKnownStates) {
    ExpectCases({
        {"Logic.SetDiplomacyState(1, 2, 3)", ""},
        {"Logic.GetDiplomacyState(1, 2)", "3"},
        {"Logic.GetDiplomacyState(2, 1)", "3"},
        // The state both already have changes nothing.
        {"Logic.SetDiplomacyState(2, 1, 3)", ""},
        // A saved game holds only the states 0 to 3.
        {"Logic.SetDiplomacyState(1, 2, 7)", "", true},
        {"Logic.SetDiplomacyState(1, 2, -1)", "", true},
        {"Logic.GetDiplomacyState(1, 2)", "3"},
        {"Logic.SetDiplomacyState(1, 9, 1)", "", true},
        {"Logic.GetDiplomacyState(1, 9)", "0", true},
        {"Logic.GetDiplomacyState(9, 1)", "0", true},
    });
}

// A list reads as its count followed by the IDs: adding 7 and then 3 gives 2,7,3, and removing 7
// leaves 1,3.
TEST_F(DiplomacyScriptTest, TributesAreListedInTheirOrder) {
    ExpectCases({
        {"Logic.GetAllTributes(1)", "0"},
        {"Logic.AddTribute(1, 7, 0, 2, 'Tribute_Seven')", ""},
        {"Logic.AddTribute(1, 3, 0, 2, 'Tribute_Three')", ""},
        {"Logic.AddTribute(1, 7, 0, 4, {})", ""},  // replaced in its place
        {"Logic.GetAllTributes(1)", "2,7,3"},
        {"Logic.GetTributeCosts(1, 7)", ""},
        {"Logic.GetTributeCosts(1, 8)", "", true},
        {"Logic.RemoveTribute(1, 7)", ""},
        {"Logic.RemoveTribute(1, 99)", ""},
        {"Logic.GetAllTributes(1)", "1,3"},
        {"Logic.GetAllTributes(9)", "0", true},
        {"Logic.AddTribute(1, 'x', 0, 2, 't')", "", true},
    });
    EXPECT_EQ(Status(1).Tributes.FindTribute(3)->OfferStringTableKey, "Tribute_Three");
}

// Types 3, 0 and 1 for quests 10, 11 and 12 list them as 12, 10, 11; type 2 then moves 11 ahead of
// 10.
TEST_F(DiplomacyScriptTest, QuestsAreSortedByTypeWithTypeZeroLast) {
    ExpectCases({
        {"Logic.AddQuest(1, 10, 3, 'Name10', 'Text10')", ""},
        {"Logic.AddQuest(1, 11, 0, 'Name11', 'Text11', 1)", ""},
        {"Logic.AddQuestEx(1, 12, 1, 'Name12', 'Text12', 500, 600, '1')", ""},
        {"Logic.GetAllQuests(1)", "3,12,10,11"},
        {"Logic.SetQuestType(1, 11, 2, true)", ""},  // a boolean asks no feedback
        {"Logic.GetAllQuests(1)", "3,12,11,10"},
        {"Logic.SetQuestPosition(1, 10, 70, 80, 1)", ""},
        {"Logic.SetSubQuestDoneFlag(1, 10, 2, 1)", ""},
        {"Logic.SetSubQuestDoneFlag(1, 10, 20, 1, 1)", ""},
        {"Logic.SetSubQuestDoneFlag(1, 10, -1, 1, 1)", "", true},
        {"Logic.SetQuestType(1, 99, 2, 1)", ""},  // no such quest: no feedback
        {"Logic.RemoveQuest(1, 12, 1)", ""},
        {"Logic.GetAllQuests(1)", "2,11,10"},
        {"Logic.AddQuestEx(1, 13, 1, 'n', 'd', 0/0, 0)", "", true},
        {"Logic.AddQuest(9, 13, 1, 'n', 'd')", "", true},
        {"Logic.GetAllQuests(9)", "0", true},
    });
    const EGL::CPlayerQuestHandler::SQuest* quest = Status(1).Quests.FindQuest(10);
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->SubQuestDoneFlag[2]);
    // Only flag 2 may be set: the call with index 20 changes no flag, though it still gives
    // feedback.
    EXPECT_EQ(std::count(quest->SubQuestDoneFlag.begin(), quest->SubQuestDoneFlag.end(), true), 1);
    // The entries come from adding 11 and 12, then from the position and two sub-quest calls for
    // 10, and last from the removal, which reports quest 0 at (0,0) and not 12.
    EXPECT_EQ(Feedback, "p1 q11 (0,0) p1 q12 (500,600) p1 q10 (70,80) p1 q10 (70,80) p1 q10 (70,80) p1 q0 (0,0)");
}

}  // namespace
}  // namespace GGlue::SampleData
