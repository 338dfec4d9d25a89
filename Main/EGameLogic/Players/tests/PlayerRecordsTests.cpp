// The parts of the player status kept for other subsystems: technology
// states, tributes and quests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Props/Technologies.h"

namespace {

using PlayersTest::CPlayersTest;
using TLines = std::vector<std::string>;

class PlayerRecordsTest : public CPlayersTest {};

// Records the researched signal.
struct SResearchLog {
    void OnResearched(const EGL::CNetEventTechnology& event) {
        Lines.push_back(std::to_string(event.PlayerID) + ":" + std::to_string(event.TechnologyType));
    }
    TLines Lines;
};

TEST_F(PlayerRecordsTest, TechnologyStatesAndTheResearchedSignal) {
    EGL::CTechnologyStateMgr states;
    states.Init(3);  // no technology manager: no technologies
    EXPECT_EQ(states.GetSize(), 0u);
    EXPECT_EQ(states.GetState(5), EGL::TechnologyStateUnlocked);

    std::string xml = "<?xml version=\"1.0\"?><root><TechnologyStates><PlayerID>3</PlayerID><TechnologyState>";
    for (int i = 0; i < 4; ++i) xml += "<TechnologyStates><State>2</State></TechnologyStates>";
    xml += "</TechnologyState></TechnologyStates></root>";
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) {
        s->BeginOfBlock("TechnologyStates", 1, 1, 0);
        states.Serialize(s, 1);
        s->EndOfBlock();
    });
    ASSERT_EQ(states.GetSize(), 4u);
    SResearchLog log;
    Tw::Connect(states.GetResearchedSignal(), &log, &SResearchLog::OnResearched);
    states.SetState(0, EGL::TechnologyStateResearched);  // ID 0 is never set
    states.SetState(4, EGL::TechnologyStateResearched);  // beyond the table
    states.SetState(2, 4);                               // no such state
    EXPECT_EQ(states.GetState(2), EGL::TechnologyStateUnlocked);
    states.SetState(2, EGL::TechnologyStateResearched);
    states.SetState(2, EGL::TechnologyStateResearched);  // already researched
    states.SetState(2, EGL::TechnologyStateLocked);      // lowered without notice
    EXPECT_EQ(log.Lines, TLines{"3:2"});
    EXPECT_EQ(states.GetState(2), EGL::TechnologyStateLocked);
    EXPECT_EQ(states.GetState(99), EGL::TechnologyStateUnlocked);  // reads entry 0

    // Research pays first and needs an unlocked technology with a definition.
    EGL::STechnologyEntry definition;
    definition.Defined = true;
    bool pays = false;
    const auto pay = [&](const EGL::CGoodAmounts&) { return pays; };
    states.Research(3, &definition, pay);
    EXPECT_EQ(states.GetState(3), EGL::TechnologyStateUnlocked);
    pays = true;
    states.Research(2, &definition, pay);  // locked
    states.Research(3, nullptr, pay);
    EXPECT_EQ(log.Lines, TLines{"3:2"});
    states.Research(3, &definition, pay);
    EXPECT_EQ(log.Lines, (TLines{"3:2", "3:3"}));
}

TEST_F(PlayerRecordsTest, TributesArePaidAsTheScriptDecides) {
    EGL::CPlayerTributeHandler tributes(2);
    tributes.AddOrUpdateTribute(1, {}, 10, 5, "One");
    tributes.AddOrUpdateTribute(2, {}, 11, 0, "Two");
    tributes.AddOrUpdateTribute(3, {}, 12, 6, "Three");
    tributes.AddOrUpdateTribute(2, {}, 13, 7, "Again");
    EXPECT_EQ(tributes.GetAllTributeIDs(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(tributes.FindTribute(2)->OfferingPlayerID, 7);

    EXPECT_FALSE(tributes.FulfillTribute(9));
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 0;
    EXPECT_FALSE(tributes.FulfillTribute(1));
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 2;
    EXPECT_TRUE(tributes.FulfillTribute(1));
    EXPECT_NE(tributes.FindTribute(1), nullptr);  // paid and left open
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 1;
    EXPECT_TRUE(tributes.FulfillTribute(2));
    EXPECT_EQ(tributes.GetAllTributeIDs(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(m_Services.LogOf("tribute"), (TLines{"tribute 2->5 1", "tribute 2->7 2"}));
    EXPECT_FALSE(tributes.RemoveTribute(2));

    const std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { tributes.Serialize(s, 1); });
    EGL::CPlayerTributeHandler read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_EQ(read.PlayerID, 2);
    EXPECT_EQ(read.GetAllTributeIDs(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(read.FindTribute(3)->OfferStringTableKey, Tw::CStr("Three"));
}

TEST_F(PlayerRecordsTest, QuestsAreSortedByTypeWithTypeZeroLast) {
    EGL::CPlayerQuestHandler quests(1);
    quests.AddOrUpdateQuest(10, 3, "a", "b", {});
    quests.AddOrUpdateQuest(11, 0, "c", "d", {});
    quests.AddOrUpdateQuest(12, 1, "e", "f", EGL::C2DVector(300, 400));
    EXPECT_EQ(quests.GetQuestIDs(), (std::vector<int32_t>{12, 10, 11}));
    EXPECT_TRUE(quests.SetSubQuestDoneFlag(12, 4, true));
    EXPECT_TRUE(quests.SetSubQuestDoneFlag(12, 20, true));  // no such flag, still known
    EXPECT_FALSE(quests.SetSubQuestDoneFlag(99, 1, true));
    quests.AddOrUpdateQuest(12, 5, "g", "h", {});
    EXPECT_TRUE(quests.FindQuest(12)->SubQuestDoneFlag[4]);  // kept by the update
    EXPECT_EQ(quests.GetQuestIDs(), (std::vector<int32_t>{10, 12, 11}));

    std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { quests.Serialize(s, 1); });
    // A stored list of more than twenty flags is read without writing past them.
    xml = PlayersTest::ReplaceFirst(xml, "<SubQuestDoneFlag>false</SubQuestDoneFlag>",
                                    "<SubQuestDoneFlag>false</SubQuestDoneFlag><SubQuestDoneFlag>true</SubQuestDoneFlag>");
    EGL::CPlayerQuestHandler read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_EQ(read.GetQuestIDs(), (std::vector<int32_t>{10, 12, 11}));
    EXPECT_EQ(read.FindQuest(12)->Position, EGL::C2DVector());  // positions are not saved
    EXPECT_TRUE(read.RemoveQuest(10));
    EXPECT_FALSE(read.RemoveQuest(10));
}

}  // namespace
