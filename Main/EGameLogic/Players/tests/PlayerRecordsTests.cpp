// The records of the player status kept for other subsystems: technology
// states, tributes, quests, trade and building upgrades.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/TradeManager.h"
#include "EGameLogic/Players/UpgradableBuilding.h"
#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Props/Technologies.h"
#include "TwLib/Errors/Exception.h"

namespace {

using PlayersTest::CPlayersTest;
using TLines = std::vector<std::string>;

// Empty fixture: it gives the tests below their own suite name, while m_Services and SetRules come
// from the base.
class PlayerRecordsTest : public CPlayersTest {};

// Records the researched signal.
struct SResearchLog {
    // Writes player and technology as "player:technology", so technology 2 researched by player 3
    // becomes "3:2".
    void OnResearched(const EGL::CNetEventTechnology& event) {
        Lines.push_back(std::to_string(event.PlayerID) + ":" + std::to_string(event.TechnologyType));
    }
    TLines Lines;
};

// One table goes through the whole test: empty, loaded twice, changed by SetState and last by
// Research. The steps build on each other, so a state set early decides what a later call may do.
TEST_F(PlayerRecordsTest, TechnologyStatesAndTheResearchedSignal) {
    EGL::CTechnologyStateMgr states;
    states.Init(3);  // no technology manager: no technologies
    EXPECT_EQ(states.GetSize(), 0u);
    EXPECT_EQ(states.GetState(5), EGL::TechnologyStateUnlocked);

    // The table takes the size of the stream, longer or shorter.
    const auto read = [&](int count, const char* state) {
        // The stream carries player 3, the number that opens each line of the log further down.
        std::string xml = "<?xml version=\"1.0\"?><root><TechnologyStates><PlayerID>3</PlayerID><TechnologyState>";
        for (int i = 0; i < count; ++i) xml += std::string("<TechnologyStates><State>") + state + "</State></TechnologyStates>";
        xml += "</TechnologyState></TechnologyStates></root>";
        // The block around the table is opened and closed here, because Serialize is called from
        // inside it.
        PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) {
            s->BeginOfBlock("TechnologyStates", 1, 1, 0);
            states.Serialize(s, 1);
            s->EndOfBlock();
        });
    };
    // Both reads go into the same object. Six entries of state 1 are followed by four of state 2,
    // so the second read has to shrink the table and overwrite what is left.
    read(6, "1");
    ASSERT_EQ(states.GetSize(), 6u);
    read(4, "2");
    ASSERT_EQ(states.GetSize(), 4u);
    SResearchLog log;
    // Connected after loading, so the log holds just what SetState and Research report.
    Tw::Connect(states.GetResearchedSignal(), &log, &SResearchLog::OnResearched);
    // Entry 0 also answers for IDs outside the table. Had this call been stored, GetState(99)
    // below would answer researched instead of unlocked.
    states.SetState(0, EGL::TechnologyStateResearched);  // ID 0 is never set
    // Four entries have the IDs 0 to 3, so 4 is the first one outside.
    states.SetState(4, EGL::TechnologyStateResearched);  // beyond the table
    states.SetState(2, 4);                               // no such state
    states.SetState(2, 7);
    EXPECT_EQ(states.GetState(2), EGL::TechnologyStateUnlocked);
    // Of these three calls the first alone sends the signal: it is the one that raises technology
    // 2 to researched. The log therefore ends with the single line "3:2", although the final state
    // is locked.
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
    int payments = 0;
    // Counts a payment only when it succeeds. The total of 1 at the end thus shows that the locked
    // technology, the missing definition and the repeated research took nothing, although the
    // player could pay by then.
    const auto pay = [&](const EGL::CGoodAmounts&) {
        payments += pays ? 1 : 0;
        return pays;
    };
    // The payment is refused here, so technology 3 has to stay unlocked.
    states.Research(3, &definition, pay);
    EXPECT_EQ(states.GetState(3), EGL::TechnologyStateUnlocked);
    pays = true;
    // Technology 2 was lowered to locked above, which rules it out even with a definition and a
    // willing payer.
    states.Research(2, &definition, pay);  // locked
    states.Research(3, nullptr, pay);
    EXPECT_EQ(log.Lines, TLines{"3:2"});
    states.Research(3, &definition, pay);
    EXPECT_EQ(log.Lines, (TLines{"3:2", "3:3"}));
    states.Research(3, &definition, pay);  // researched already: nothing
    EXPECT_EQ(log.Lines.size(), 2u);
    EXPECT_EQ(payments, 1);
}

// The script callback's number decides what a fulfilled tribute does: 0 refuses it, 1 pays and
// removes it, 2 pays it and leaves it open. The answer set last stays in force for later calls.
TEST_F(PlayerRecordsTest, TributesArePaidAsTheScriptDecides) {
    EGL::CPlayerTributeHandler tributes(2);
    tributes.AddOrUpdateTribute(1, {}, 10, 5, "One");
    tributes.AddOrUpdateTribute(2, {}, 11, 0, "Two");
    tributes.AddOrUpdateTribute(3, {}, 12, 6, "Three");
    // A known ID updates its record in place: the list keeps three IDs, and the offering player of
    // tribute 2 changes from 0 to 7.
    tributes.AddOrUpdateTribute(2, {}, 13, 7, "Again");
    EXPECT_EQ(tributes.GetAllTributeIDs(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(tributes.FindTribute(2)->OfferingPlayerID, 7);

    // An unknown ID fails before any answer has been prepared for the script.
    EXPECT_FALSE(tributes.FulfillTribute(9));
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 0;
    EXPECT_FALSE(tributes.FulfillTribute(1));
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 2;
    EXPECT_TRUE(tributes.FulfillTribute(1));
    EXPECT_NE(tributes.FindTribute(1), nullptr);  // paid and left open
    m_Services.NumberAnswers["GameCallback_FulfillTribute"] = 1;
    EXPECT_TRUE(tributes.FulfillTribute(2));
    EXPECT_EQ(tributes.GetAllTributeIDs(), (std::vector<int32_t>{1, 3}));
    // Each line reads payer, receiver, tribute ID. The refused attempt on tribute 1 left no line,
    // and tribute 2 goes to player 7, the one set by the update.
    EXPECT_EQ(m_Services.LogOf("tribute"), (TLines{"tribute 2->5 1", "tribute 2->7 2"}));
    // Paying with answer 1 has removed it already.
    EXPECT_FALSE(tributes.RemoveTribute(2));

    // A script that adds tributes while it pays one (the records move).
    m_Services.WhileScriptRuns = [&](const std::string&) {
        // Forty additions can make the container reallocate while FulfillTribute is still at work,
        // so a reference to the record held across the script call could dangle. The log line
        // checked afterwards must still name player 6 and tribute 3.
        for (int32_t id = 100; id < 140; ++id) tributes.AddOrUpdateTribute(id, {}, 0, 0, "More");
    };
    EXPECT_TRUE(tributes.FulfillTribute(3));
    // The hook would otherwise add the forty tributes again whenever a later script call runs.
    m_Services.WhileScriptRuns = nullptr;
    EXPECT_EQ(m_Services.LogOf("tribute").back(), "tribute 2->6 3");
    // Tribute 3 was paid under answer 1 and is gone. The added ones are cleared and 3 is put back,
    // so that the saved list is {1, 3}.
    for (int32_t id = 100; id < 140; ++id) EXPECT_TRUE(tributes.RemoveTribute(id));
    tributes.AddOrUpdateTribute(3, {}, 12, 6, "Three");

    const std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { tributes.Serialize(s, 1); });
    // Made without a player: the 2 expected below can come only from the stream.
    EGL::CPlayerTributeHandler read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_EQ(read.PlayerID, 2);
    EXPECT_EQ(read.GetAllTributeIDs(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(read.FindTribute(3)->OfferStringTableKey, Tw::CStr("Three"));
}

// Sorting goes by rising type, with type 0 behind the rest. Types 3, 0 and 1 of quests 10, 11 and
// 12 give the order 12, 10, 11.
TEST_F(PlayerRecordsTest, QuestsAreSortedByTypeWithTypeZeroLast) {
    EGL::CPlayerQuestHandler quests(1);
    quests.AddOrUpdateQuest(10, 3, "a", "b", {});
    quests.AddOrUpdateQuest(11, 0, "c", "d", {});
    quests.AddOrUpdateQuest(12, 1, "e", "f", EGL::C2DVector(300, 400));
    EXPECT_EQ(quests.GetQuestIDs(), (std::vector<int32_t>{12, 10, 11}));
    EXPECT_TRUE(quests.SetSubQuestDoneFlag(12, 4, true));
    // The answer tells whether the quest is known, not whether a flag was changed.
    EXPECT_TRUE(quests.SetSubQuestDoneFlag(12, 20, true));  // no such flag, still known
    EXPECT_FALSE(quests.SetSubQuestDoneFlag(99, 1, true));
    // The new type 5 moves quest 12 behind quest 10 of type 3, but still ahead of quest 11 of type
    // 0. An update has to re-sort the list and keep the flags.
    quests.AddOrUpdateQuest(12, 5, "g", "h", {});
    EXPECT_TRUE(quests.FindQuest(12)->SubQuestDoneFlag[4]);  // kept by the update
    EXPECT_EQ(quests.GetQuestIDs(), (std::vector<int32_t>{10, 12, 11}));

    // The saved text is edited in two places before it is read back: the first flag list grows by
    // one entry, and quest 10 gets type 9.
    std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { quests.Serialize(s, 1); });
    // A stored list of more than twenty flags is read without writing past them.
    xml = PlayersTest::ReplaceFirst(xml, "<SubQuestDoneFlag>false</SubQuestDoneFlag>",
                                    "<SubQuestDoneFlag>false</SubQuestDoneFlag><SubQuestDoneFlag>true</SubQuestDoneFlag>");
    // The stored order stays, even when it is not sorted (10 now of type 9).
    xml = PlayersTest::ReplaceFirst(xml, "<QuestType>3</QuestType>", "<QuestType>9</QuestType>");
    EGL::CPlayerQuestHandler read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    // Sorting on load would give 12, 10, 11, since 5 comes before 9. The stored order is expected
    // instead.
    EXPECT_EQ(read.GetQuestIDs(), (std::vector<int32_t>{10, 12, 11}));
    EXPECT_EQ(read.FindQuest(10)->QuestType, 9);
    EXPECT_EQ(read.FindQuest(12)->Position, EGL::C2DVector());  // positions are not saved
    EXPECT_TRUE(read.RemoveQuest(10));
    EXPECT_FALSE(read.RemoveQuest(10));
}

// Records the quest feedback leaving through the net-event signal.
struct SFeedbackLog {
    // Other kinds of event may pass through the same signal, so those the cast does not recognise
    // are dropped.
    void OnEvent(Tw::CEvent& event) {
        auto* quest = dynamic_cast<EGL::CFeedbackEventPlayerIDMapPositionInteger*>(&event);
        if (quest == nullptr) return;
        char text[96];
        // The line holds event ID, player, integer and position, as in "0x2300F p4 7 (100,200)".
        snprintf(text, sizeof text, "0x%X p%d %d (%g,%g)", event.GetEventId(), quest->PlayerID, quest->Integer,
                 quest->Position.X, quest->Position.Y);
        Lines.push_back(text);
    }
    TLines Lines;
};

TEST_F(PlayerRecordsTest, QuestChangesPostTheirFeedbackWhenAsked) {
    SFeedbackLog log;
    // This signal is reached through a free function and is not owned by the test, unlike the one
    // of the technology table, so the log has to be disconnected again at the end.
    Tw::Connect(EGL::GetNetEventSignal(), &log, &SFeedbackLog::OnEvent);
    EGL::CPlayerQuestHandler quests(4);
    quests.AddOrUpdateQuest(7, 2, "n", "d", EGL::C2DVector(100, 200), true);
    quests.AddOrUpdateQuest(8, 2, "n", "d", {}, false);  // no feedback asked
    // Flag 20 does not exist, yet the feedback is posted because the quest is known. This is the
    // second line of the log.
    EXPECT_TRUE(quests.SetSubQuestDoneFlag(7, 20, true, true));
    const auto& flags = quests.FindQuest(7)->SubQuestDoneFlag;
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 0);  // no flag changed
    EXPECT_TRUE(quests.SetQuestPosition(7, EGL::C2DVector(5, 6), true));
    // Type 0 sends quest 7 behind quest 8. The feedback carries the position set one step earlier.
    EXPECT_TRUE(quests.SetQuestType(7, 0, true));
    EXPECT_EQ(quests.GetQuestIDs(), (std::vector<int32_t>{8, 7}));
    EXPECT_FALSE(quests.RemoveQuest(99, true));  // unknown: nothing sent
    EXPECT_FALSE(quests.SetQuestType(99, 1, true));
    // Removal posts 0 and (0,0) instead of the quest's ID and position, as the last line of the
    // log shows.
    EXPECT_TRUE(quests.RemoveQuest(7, true));
    // Five lines for five successful changes with feedback: add, flag, position, type and removal.
    EXPECT_EQ(log.Lines, (TLines{"0x2300F p4 7 (100,200)", "0x2300F p4 7 (100,200)", "0x2300F p4 7 (5,6)",
                                 "0x2300F p4 7 (5,6)", "0x2300F p4 0 (0,0)"}));
    // The log is a local object, so its slot must be gone before the test returns.
    Tw::DisconnectSlotsOf(EGL::GetNetEventSignal(), &log);
}

// Rules give the goods and their starting values, and the saved form gives what changed since. The
// test follows both through a new trade manager, a loaded one and one whose records no longer fit.
TEST_F(PlayerRecordsTest, TradeRecordsFollowTheRulesAndSurviveSaving) {
    Tw::CIDManager& goods = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kGoods);
    Tw::CIDManager& upgrades = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kUpgradeCategories);
    // Names are registered before SetRules, so that the rules text can refer to them.
    const uint32_t wood = goods.RegisterID("RecordsTestWood");
    const uint32_t stone = goods.RegisterID("RecordsTestStone");
    // Iron has an ID but no entry in the rules, which makes it the unknown good of the checks
    // below.
    const uint32_t iron = goods.RegisterID("RecordsTestIron");
    const uint32_t tower = upgrades.RegisterID("RecordsTestTower");
    // Stone is registered after wood but listed before it, so the order of the trade records shows
    // which of the two decides.
    SetRules(
        "<TradeResources>"
        "<TradeResource><GoodType>RecordsTestStone</GoodType><BasePrice>4</BasePrice></TradeResource>"
        "<TradeResource><GoodType>RecordsTestWood</GoodType><BasePrice>2</BasePrice><Inflation>0.5</Inflation>"
        "</TradeResource></TradeResources>"
        "<BuildingUpgrades><BuildingUpgrade><Category>RecordsTestTower</Category><NumScholars>3</NumScholars>"
        "</BuildingUpgrade></BuildingUpgrades>");
    EGL::CTradeManager trade(6, m_Services.GetLogicProperties());
    ASSERT_EQ(trade.GetTradeData().size(), 2u);
    EXPECT_EQ(trade.GetTradeData()[0].GoodType, stone);  // the rules' order
    EXPECT_EQ(trade.GetTradeData()[1].GoodType, wood);
    EXPECT_TRUE(trade.CanBeSold(wood) && trade.CanBeBought(wood));
    EXPECT_FLOAT_EQ(trade.GetCurrentInflation(wood), 0.5f);
    // The ratio is the first price divided by the second: 4 / 2 = 2.
    EXPECT_FLOAT_EQ(trade.GetPriceRatio(stone, wood), 2.0f);

    // Prices of 0 give no ratio, whichever side; unknown goods answer 0.
    trade.SetCurrentPrice(wood, 0.0f);
    EXPECT_EQ(trade.GetPriceRatio(wood, stone), 0.0f);
    EXPECT_EQ(trade.GetPriceRatio(stone, wood), 0.0f);
    EXPECT_EQ(trade.GetPriceRatio(stone, iron), 0.0f);
    // Setting a price must not create a record for a good the rules do not list.
    trade.SetCurrentPrice(iron, 9.0f);  // ignored
    EXPECT_EQ(trade.GetCurrentPrice(iron), 0.0f);
    EXPECT_FALSE(trade.CanBeSold(iron));
    // Both values now differ from the rules (base price 2, buying allowed), so a loaded manager
    // that merely took the rules' values would be noticed.
    trade.SetCurrentPrice(wood, 2.5f);
    trade.SetCanBeBought(wood, false);

    const std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { trade.Serialize(s, 1); });
    EGL::CTradeManager read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.Serialize(s, 1); });
    EXPECT_EQ(read.PlayerID, 6);
    EXPECT_FLOAT_EQ(read.GetCurrentPrice(wood), 2.5f);  // the good types come back from the rules
    EXPECT_FALSE(read.CanBeBought(wood));
    // 4 / 2.5 = 1.6: the price of stone is unchanged and that of wood is the saved one.
    EXPECT_FLOAT_EQ(read.GetPriceRatio(stone, wood), 1.6f);

    // Records that no longer match the rules keep good type 0.
    const std::string one = PlayersTest::ReplaceFirst(xml, "<TradeData>", "<TradeData><Extra/></TradeData><TradeData>");
    EGL::CTradeManager mismatched;
    // Taking the marker out again leaves an empty record ahead of the two saved ones, so three
    // records meet two goods in the rules.
    PlayersTest::ReadXml(PlayersTest::ReplaceFirst(one, "<Extra/>", ""), "root",
                         [&](Tw::ISerializer* s) { mismatched.Serialize(s, 1); });
    ASSERT_EQ(mismatched.GetTradeData().size(), 3u);
    // Wood finds no record at all, rather than one that may belong to another good.
    EXPECT_EQ(mismatched.FindTradeData(wood), nullptr);
    EXPECT_EQ(mismatched.GetTradeData()[2].GoodType, 0u);

    // The scholars of a loaded upgrade manager come from the rules too.
    EGL::CBuildingUpgradeManager upgradesOfPlayer(6, m_Services.GetLogicProperties());
    const std::string upgradeXml =
        PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { upgradesOfPlayer.Serialize(s, 1); });
    EGL::CBuildingUpgradeManager readUpgrades;
    PlayersTest::ReadXml(upgradeXml, "root", [&](Tw::ISerializer* s) { readUpgrades.Serialize(s, 1); });
    // Asserted first because at() throws for a missing key.
    ASSERT_EQ(readUpgrades.GetScholarInfo().count(tower), 1u);
    EXPECT_EQ(readUpgrades.GetScholarInfo().at(tower).NumberOfScholars, 3);

    // A building type's upgrade category; none for other types.
    EGL::CEntitiesProps types;
    EGL::CBuildingProps building;
    building.Upgrade.Category = tower;
    EGL::CEntityProps plain;
    // Type 1 is a building with a category, type 2 a plain entity, and 99 has no properties. The
    // last two must both give null.
    types.SetProps(1, &building);
    types.SetProps(2, &plain);
    m_Services.EntitiesProps = &types;
    ASSERT_NE(EGL::CBuildingUpgradeManager::GetUpgradeCategory(1), nullptr);
    EXPECT_EQ(EGL::CBuildingUpgradeManager::GetUpgradeCategory(1)->Category, tower);
    EXPECT_EQ(EGL::CBuildingUpgradeManager::GetUpgradeCategory(2), nullptr);
    EXPECT_EQ(EGL::CBuildingUpgradeManager::GetUpgradeCategory(99), nullptr);
    // The table is local to this test, so the services must not keep pointing to it.
    m_Services.EntitiesProps = nullptr;
}

// Each upgrade category of the rules starts at level 0 with its first
// building, and its job names that building.
TEST_F(PlayerRecordsTest, UpgradeCategoriesStartWithTheirFirstBuilding) {
    Tw::CIDManager& upgrades = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kUpgradeCategories);
    Tw::CIDManager& types = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kEntityTypes);
    const uint32_t tower = upgrades.RegisterID("RecordsTestTower");
    const uint32_t farm = upgrades.RegisterID("RecordsTestFarm");
    const uint32_t towerType = types.RegisterID("RecordsTestTowerType");
    const uint32_t farmType = types.RegisterID("RecordsTestFarmType");
    SetRules(
        "<BuildingUpgrades>"
        "<BuildingUpgrade><Category>RecordsTestTower</Category><FirstBuilding>RecordsTestTowerType</FirstBuilding>"
        "</BuildingUpgrade>"
        "<BuildingUpgrade><Category>RecordsTestFarm</Category><FirstBuilding>RecordsTestFarmType</FirstBuilding>"
        "</BuildingUpgrade></BuildingUpgrades>");
    EGL::CBuildingUpgradeManager made(4, m_Services.GetLogicProperties());
    // A loaded manager has them again.
    const std::string xml = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { made.Serialize(s, 1); });
    // Made without player or rules, so its contents come from Serialize.
    EGL::CBuildingUpgradeManager loaded;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { loaded.Serialize(s, 1); });
    // The same checks run on the new manager and on the loaded one, which must be alike.
    for (const EGL::CBuildingUpgradeManager* manager : {&made, &loaded}) {
        ASSERT_EQ(manager->GetJobs().size(), 2u);
        ASSERT_EQ(manager->GetCategories().size(), 2u);
        for (const auto& [category, type] : {std::pair{tower, towerType}, std::pair{farm, farmType}}) {
            ASSERT_EQ(manager->GetJobs().count(category), 1u);
            // The job's Category holds the building type, while the key of the map is the upgrade
            // category.
            EXPECT_EQ(manager->GetJobs().at(category).Category, type);
            EXPECT_EQ(manager->GetJobs().at(category).UpgradeProgress, 0.0f);
            // These two lookups are each other's inverse: category to current type, and type back
            // to category.
            EXPECT_EQ(manager->GetCurrentType(category), type);
            EXPECT_EQ(manager->GetCategoryOfType(type), category);
        }
    }
    EXPECT_EQ(loaded.PlayerID, 4);

    // What the game changed since is what a loaded manager has, not the rules.
    made.SetCategory(tower, {1, towerType});
    made.GetJob(farm).UpgradeProgress = 0.5f;
    const std::string changed = PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { made.Serialize(s, 1); });
    EGL::CBuildingUpgradeManager reloaded;
    PlayersTest::ReadXml(changed, "root", [&](Tw::ISerializer* s) { reloaded.Serialize(s, 1); });
    EXPECT_EQ(reloaded.GetCategories().at(tower).CurrentLevel, 1);
    EXPECT_EQ(reloaded.GetJobs().at(farm).UpgradeProgress, 0.5f);
    EXPECT_EQ(reloaded.GetJobs().at(tower).Category, towerType);
}

// An upgradable building that records what the upgrade manager asks of it.
class CFakeUpgradableBuilding final : public EGL::CEntity, public EGL::IUpgradableBuilding {
public:
    // Logs the kind and whether the test was forced, then answers with Ready.
    bool CanStartUpgrade(int32_t kind, bool force) const override {
        Calls.push_back("test " + std::to_string(kind) + (force ? " forced" : ""));
        return Ready;
    }
    void StartUpgrade(int32_t kind) override { Calls.push_back("start " + std::to_string(kind)); }
    bool Ready = false;
    // Mutable because CanStartUpgrade is const and still has to log.
    mutable TLines Calls;
};

TEST_F(PlayerRecordsTest, AnUpgradeStartsOnlyWhenTheBuildingsOwnTestPasses) {
    EGL::CBuildingUpgradeManager upgrades(2, m_Services.GetLogicProperties());
    // The calls go through the base type to show that the start logic is reached there as well.
    EGL::CUpgradeManager& manager = upgrades;  // reached through the base

    CFakeUpgradableBuilding building;
    // Ready is false, so the manager asks once and must not go on to StartUpgrade.
    manager.StartUpgrade(&building);
    EXPECT_EQ(building.Calls, (TLines{"test 0"}));  // not ready, never forced

    building.Calls.clear();
    building.Ready = true;
    // The test comes first and the start second, both with kind 0.
    manager.StartUpgrade(&building);
    EXPECT_EQ(building.Calls, (TLines{"test 0", "start 0"}));

    // Entities that are not upgradable buildings, and none, are ignored.
    EGL::CEntity plain;
    // A plain entity lacks the building interface, so the manager has to find that out at run time
    // before it calls anything.
    manager.StartUpgrade(&plain);
    manager.StartUpgrade(nullptr);
    EXPECT_EQ(building.Calls.size(), 2u);
}

}  // namespace
