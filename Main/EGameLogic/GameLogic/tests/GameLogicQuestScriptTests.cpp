// The quest functions of the script's "Logic" table over the game logic's
// quest loader.

#include <string>

#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Quests/QuestLoader.h"

namespace GameLogicTest {
namespace {

using CQuestScriptTest = CGameLogicTest;

// The functions must stay callable when no quests exist. Listing functions then give an empty
// table, counting ones give 0, and those that return plain values return none at all.
TEST_F(CQuestScriptTest, WithoutAQuestLoaderTheFunctionsAnswerNothing) {
    MakeLuaState();
    Create();
    ASSERT_EQ(m_Logic->GetQuestLoader(), nullptr);
    // select('#', ...) counts the returned values, so it tells "no value" from a returned nil,
    // which would count as 1. The type joined with the length gives "table0" for an empty table.
    Run("local names = Logic.Quest_GetQuestNames() Names = type(names) .. #names "
        "Count = select('#', Logic.Quest_GetQuestParamter('A')) "
        "Behaviors = Logic.Quest_GetQuestNumberOfBehaviors('A') "
        "NameCount = select('#', Logic.Quest_GetQuestBehaviorName('A', 0)) "
        "local p = Logic.Quest_GetQuestBehaviorParameter('A', 0) Parameters = type(p) .. #p");
    EXPECT_EQ(Global("Names"), "table0");
    EXPECT_EQ(Global("Count"), "0");
    EXPECT_EQ(Global("Behaviors"), "0");
    EXPECT_EQ(Global("NameCount"), "0");
    EXPECT_EQ(Global("Parameters"), "table0");
}

TEST_F(CQuestScriptTest, TheFunctionsReadTheMapsQuests) {
    MakeLuaState();
    Create();
    // The logic owns the new loader; the test fills it through the reference.
    EGL::CQuestLoader& loader = m_Logic->ReplaceQuestLoader();
    EGL::CQuest quest;
    quest.QuestGiver = 3;
    quest.QuestReceiver = 4;
    quest.QuestHidden = true;
    quest.QuestTime = 120;
    quest.Description = "Find the tower";
    quest.FailureMessage = "Lost";
    EGL::CQuestBehavior goal("Goal_Find");
    // The empty string in the middle checks that a blank parameter keeps its place: the joined
    // list is "Tower||7" and its length stays 3.
    goal.Parameters = {"Tower", "", "7"};
    quest.Behaviors = {goal, EGL::CQuestBehavior("Reward_None")};
    // The insertion order differs from the sorted order expected below, so the listing cannot pass
    // by merely repeating it.
    loader.InsertQuest("Quest2", quest);
    loader.InsertQuest("Quest10", EGL::CQuest());
    loader.InsertQuest("Alpha", EGL::CQuest());

    // The eight results are unpacked in the order the function returns them. The hidden flag needs
    // tostring because table.concat rejects booleans. The brackets make the two texts left unset
    // visible, and joining them would raise an error if they arrived as nil instead of empty
    // strings.
    Run("Names = table.concat(Logic.Quest_GetQuestNames(), ',') "
        "local g, r, h, t, d, s, f, w = Logic.Quest_GetQuestParamter('Quest2') "
        "Values = table.concat({g, r, tostring(h), t, d, '[' .. s .. ']', f, '[' .. w .. ']'}, ',') "
        "Unknown = select('#', Logic.Quest_GetQuestParamter('Quest3')) "
        "Behaviors = Logic.Quest_GetQuestNumberOfBehaviors('Quest2') .. ',' .. "
        "  Logic.Quest_GetQuestNumberOfBehaviors('Quest10') .. ',' .. Logic.Quest_GetQuestNumberOfBehaviors('X') "
        "Name0 = Logic.Quest_GetQuestBehaviorName('Quest2', 0) "
        "Name1 = Logic.Quest_GetQuestBehaviorName('Quest2', 1) "
        "NameMinus = select('#', Logic.Quest_GetQuestBehaviorName('Quest2', -1)) "
        "NameBeyond = select('#', Logic.Quest_GetQuestBehaviorName('Quest2', 2)) "
        "local p = Logic.Quest_GetQuestBehaviorParameter('Quest2', 0) "
        "Parameters = #p .. ':' .. table.concat(p, '|') "
        "Beyond = #Logic.Quest_GetQuestBehaviorParameter('Quest2', 2) "
        "Minus = #Logic.Quest_GetQuestBehaviorParameter('Quest2', -1)");
    // Byte order: digits before letters, "10" before "2".
    EXPECT_EQ(Global("Names"), "Alpha,Quest10,Quest2");
    EXPECT_EQ(Global("Values"), "3,4,true,120,Find the tower,[],Lost,[]");
    EXPECT_EQ(Global("Unknown"), "0");
    // Quest10 is known but has no behaviors and X is unknown; both count as 0, so the count alone
    // cannot tell whether a quest exists.
    EXPECT_EQ(Global("Behaviors"), "2,0,0");
    EXPECT_EQ(Global("Name0"), "Goal_Find");
    EXPECT_EQ(Global("Name1"), "Reward_None");
    // Behavior indices run from 0 to the count less one. With two behaviors, -1 and 2 are the
    // nearest indices outside: the name function returns no value for them and the parameter
    // function an empty table.
    EXPECT_EQ(Global("NameMinus"), "0");
    EXPECT_EQ(Global("NameBeyond"), "0");
    EXPECT_EQ(Global("Parameters"), "3:Tower||7");
    EXPECT_EQ(Global("Beyond"), "0");
    EXPECT_EQ(Global("Minus"), "0");
}

}  // namespace
}  // namespace GameLogicTest
