/*
 * Checks the status kept for each player: diplomacy, explorers, game state, reputation, prestige,
 * knight title and knight, worker limit, start-up values and the saved form. A test adds players
 * through m_Manager, prepares script answers, entities and the turn in m_Services, calls the
 * status and compares its fields with the log the services keep. That log is shared by all calls
 * of a test, so it is cleared where adding players would leave lines in it. The last tests write a
 * status to XML, read it into a new object and check that damaged text is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/TradeManager.h"
#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "TwLib/Errors/Exception.h"

namespace {

using EGL::CPlayerStatus;
using PlayersTest::CPlayersTest;
using TLines = std::vector<std::string>;

// Fixture whose rules have three settler limits, two tax levels and three knight titles. Tests
// that depend on other values call SetRules again, which replaces this set.
class PlayerStatusTest : public CPlayersTest {
protected:
    // The base is set up before the rules are put in, and both happen before a test adds its first
    // player, since a new status takes its defaults from the rules.
    void SetUp() override {
        CPlayersTest::SetUp();
        SetRules(
            "<DefaultTaxLevel>1</DefaultTaxLevel>"
            "<CityReputationAdjustPerSecond>0.5</CityReputationAdjustPerSecond>"
            "<SettlerLimits><SettlerLimit>25</SettlerLimit><SettlerLimit>50</SettlerLimit>"
            "<SettlerLimit>100</SettlerLimit></SettlerLimits>"
            "<TaxLevels><TaxLevel><Factor>0</Factor><Amount>0</Amount></TaxLevel>"
            "<TaxLevel><Factor>1</Factor><Amount>5</Amount></TaxLevel></TaxLevels>"
            "<KnightTitles><PrestigePointsRequired>0</PrestigePointsRequired>"
            "<PrestigePointsRequired>100</PrestigePointsRequired>"
            "<PrestigePointsRequired>400</PrestigePointsRequired></KnightTitles>");
    }
};

TEST_F(PlayerStatusTest, ANewPlayerIsNeutralBothWaysWithEveryPlayer) {
    // Players 1 and 5 are added first and leave their own diplomacy lines. The log is cleared
    // later, so just those of player 3 count.
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(5);
    // Entity 100 of player 1 is made a wall gate by its type, 30.
    m_Services.TypesOfCategory[EGL::CPlayerManager::kCategoryCityWallGate] = {30};
    AddEntity(1, 100, 30);
    m_Services.Log.clear();
    m_Manager->AddPlayer(3);
    // Each change posts its event and lets the wall gates re-check.
    EXPECT_EQ(m_Services.LogOf("diplomacy"),
              (TLines{"diplomacy 3->1 2", "diplomacy 1->3 2", "diplomacy 3->5 2", "diplomacy 5->3 2"}));
    // One gate and four changes make four events. The gate belongs to player 1 but is also told of
    // the two changes between 3 and 5.
    EXPECT_EQ(m_Services.LogOf("event 100 0x2010C").size(), 4u);
    for (int32_t other : {1, 5}) {
        EXPECT_EQ(Status(3).GetDiplomacyData().GetDiplomacyState(other), EGL::DiplomacyStateNeutral);
        EXPECT_EQ(Status(other).GetDiplomacyData().GetDiplomacyState(3), EGL::DiplomacyStateNeutral);
    }
    // None is the answer for the player itself, for player 2 who was not added, and for the
    // numbers 0 and 9 outside the range of players.
    EXPECT_EQ(Status(3).GetDiplomacyData().GetDiplomacyState(3), EGL::DiplomacyStateNone);
    EXPECT_EQ(Status(3).GetDiplomacyData().GetDiplomacyState(2), EGL::DiplomacyStateNone);
    EXPECT_EQ(Status(3).GetDiplomacyData().GetDiplomacyState(0), EGL::DiplomacyStateNone);
    EXPECT_EQ(Status(3).GetDiplomacyData().GetDiplomacyState(9), EGL::DiplomacyStateNone);
}

// Explorers come and go in any order, thousands per player when a state is
// loaded: each is listed once, and a leaving one's place goes to the last
// listed.  A stale identifier may share its slot with a live one.
TEST_F(PlayerStatusTest, ExplorersComingAndGoingInMixedOrderAreListedOnceEach) {
    m_Manager->AddPlayer(1);
    CPlayerStatus& status = Status(1);
    // A plain model of the list: add and remove do the same to it as to the status, using a slow
    // linear search, and the two are compared at the end including their order.
    std::vector<uint32_t> expected;
    const auto add = [&](uint32_t id) {
        status.AddExploringEntity(id);
        if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
    };
    // Taking b out of [a, b, c, d] gives [a, d, c]. When the leaving one is itself the last, it is
    // copied onto itself and then dropped.
    const auto remove = [&](uint32_t id) {
        status.RemoveExploringEntity(id);
        const auto found = std::find(expected.begin(), expected.end(), id);
        if (found == expected.end()) return;
        *found = expected.back();
        expected.pop_back();
    };
    constexpr uint32_t kCount = 3000;
    // Slot in the low 16 bits, counter above them: slot 2 gives 65538 with counter 1 and 131074
    // with counter 2. Slots go up to 3005 here, so the two parts do not overlap.
    const auto id = [](uint32_t slot, uint32_t counter) { return slot | counter << 16; };
    for (uint32_t slot = 1; slot <= kCount; ++slot) add(id(slot, 1));
    for (uint32_t slot = 1; slot <= kCount; slot += 7) add(id(slot, 1));  // listed already
    // Slots 2, 7, 12 and so on now have two identifiers listed at once, so a lookup by slot alone
    // would confuse them.
    for (uint32_t slot = 2; slot <= kCount; slot += 5) add(id(slot, 2));  // a second identifier of the slot
    // Takes out the slots divisible by 3 from the back, which leaves holes across the whole list.
    for (uint32_t slot = kCount; slot >= 3; slot -= 3) remove(id(slot, 1));
    // Most of these were not added with counter 2. Slot 1 is an example: removing its second
    // identifier must leave the first one listed. Slot 17 is one where the removal does take
    // effect.
    for (uint32_t slot = 1; slot <= kCount; slot += 4) remove(id(slot, 2));
    remove(id(kCount + 5, 1));  // never listed
    // These were all removed above and come back at the end of the list, not at their old places.
    for (uint32_t slot = 3; slot <= kCount; slot += 6) add(id(slot, 1));
    EXPECT_EQ(status.GetExploringEntities(), expected);
    // 3000 + 600 - 1000 - 150 + 500 = 2950 remain. The check makes sure that the comparison was
    // made on a long list.
    EXPECT_GT(expected.size(), kCount / 2);
    // Runs over a copy, since remove shrinks the expected list. Going backwards, each one removed
    // is the last listed.
    for (uint32_t listed : std::vector<uint32_t>(expected.rbegin(), expected.rend())) remove(listed);
    EXPECT_TRUE(status.GetExploringEntities().empty());
}

// Adding a player sets both directions, but a later SetDiplomacyState writes one side only. Its
// answer tells whether something was stored.
TEST_F(PlayerStatusTest, DiplomacyChangesOnlyTheOwnersView) {
    m_Manager->AddPlayer(1);
    m_Manager->AddPlayer(2);
    EGL::CPlayerDiplomacyData& one = Status(1).GetDiplomacyData();
    m_Services.Log.clear();
    // Adding player 2 has already made both sides neutral. An unchanged state and a player out of
    // range are both answered with false and leave no log line.
    EXPECT_FALSE(one.SetDiplomacyState(2, EGL::DiplomacyStateNeutral));  // already stored
    EXPECT_FALSE(one.SetDiplomacyState(0, EGL::DiplomacyStateHostile));
    EXPECT_FALSE(one.SetDiplomacyState(9, EGL::DiplomacyStateHostile));
    EXPECT_TRUE(m_Services.Log.empty());
    // Hostile is state 3 in the log. No line "2->1" may follow, and player 2 still sees player 1
    // as neutral.
    EXPECT_TRUE(one.SetDiplomacyState(2, EGL::DiplomacyStateHostile));
    EXPECT_EQ(Status(2).GetDiplomacyData().GetDiplomacyState(1), EGL::DiplomacyStateNeutral);
    EXPECT_EQ(m_Services.Log, TLines{"diplomacy 1->2 3"});
}

TEST_F(PlayerStatusTest, GameStateMachine) {
    // Answer and After are kept apart because a request may be accepted without a change of state.
    struct SCase {
        int32_t From;
        int32_t Request;
        bool Answer;
        int32_t After;
        bool Queued;
    };
    // From 0 the single way leads to 1, and from 1 to 2, 3 or 4. Asking for 4 in state 2 or 3
    // answers true but leaves the state as it is. Queued is set for the moves to 2 and 3, not for
    // those to 1 and 4.
    const SCase cases[] = {
        {0, 1, true, 1, false},  {0, 2, false, 0, false}, {0, 3, false, 0, false}, {0, 4, false, 0, false},
        {1, 2, true, 2, true},   {1, 3, true, 3, true},   {1, 4, true, 4, false},  {1, 1, false, 1, false},
        {2, 4, true, 2, false},  {3, 4, true, 3, false},  {2, 3, false, 2, false}, {4, 1, false, 4, false},
        {1, 0, false, 1, false}, {1, 7, false, 1, false},
    };
    m_Manager->AddPlayer(2);
    CPlayerStatus& status = Status(2);
    for (const SCase& c : cases) {
        // The state is written directly, which lets each row start anywhere without passing
        // through the states before it.
        status.PlayerGameState = c.From;
        // -1 is no turn of the test, so a stored 30 proves that the call wrote it.
        status.PlayerGameStateChangeGameTurn = -1;
        m_Services.Turn = 30;
        m_Services.Log.clear();
        EXPECT_EQ(status.SetPlayerGameState(c.Request), c.Answer) << c.From << " -> " << c.Request;
        EXPECT_EQ(status.GetPlayerGameState(), c.After) << c.From << " -> " << c.Request;
        EXPECT_EQ(status.PlayerGameStateChangeGameTurn, c.After != c.From ? 30 : -1) << c.From << " -> " << c.Request;
        // The queued call carries the player and the new state, as in "(2,3)" for the move from 1
        // to 3.
        EXPECT_EQ(m_Services.LogOf("queue GameCallback_Feedback_PlayerStateChanged"),
                  c.Queued ? TLines{"queue GameCallback_Feedback_PlayerStateChanged(2," + std::to_string(c.Request) +
                                    ")"}
                           : TLines{})
            << c.From << " -> " << c.Request;
    }
}

// Every call moves the reputation one step toward the target. The target itself is recomputed from
// the script's answer plus the buffs when enough turns have passed.
TEST_F(PlayerStatusTest, ReputationStepsToItsTargetAndIsRecomputedEveryTenTurns) {
    SetRules("<CityReputationAdjustPerSecond>0.5</CityReputationAdjustPerSecond>");
    m_Manager->AddPlayer(1);
    CPlayerStatus& status = Status(1);
    // The turn is set by hand so that the distances below count from 0.
    status.LastCityReputationUpdateTurn = 0;
    status.CityReputation = 0.79f;
    status.TargetCityReputation = 0.8f;
    // 0.5 per second comes to 0.05 a turn, so 0.79 would reach 0.84. The step stops exactly at the
    // target, hence the exact comparison.
    status.UpdateCityReputation(5);  // a step of 0.05 would pass the target
    EXPECT_EQ(status.GetCityReputation(), 0.8f);

    // 0.6 from the script and 0.7 from buffs make 1.3, which is cut to 1.
    m_Services.NumberAnswers["GameCallback_GetCityReputation"] = 0.6;
    status.CityReputationBuffs = 0.7f;
    // Exactly ten turns after the last update is still too early; the eleventh asks the script.
    status.UpdateCityReputation(10);
    EXPECT_TRUE(m_Services.LogOf("call GameCallback_GetCityReputation").empty());
    status.UpdateCityReputation(11);
    EXPECT_EQ(m_Services.LogOf("call GameCallback_GetCityReputation"),
              TLines{"call GameCallback_GetCityReputation(1)"});
    EXPECT_EQ(status.GetTargetCityReputation(), 1.0f);  // clamped to [0, 1]
    // The same call also takes its step toward the new target: 0.8 + 0.05.
    EXPECT_FLOAT_EQ(status.GetCityReputation(), 0.85f);
    // Turns 12, 13 and 14 go 0.90, 0.95, 1.0 without asking the script again.
    for (int32_t turn = 12; turn <= 14; ++turn) status.UpdateCityReputation(turn);
    EXPECT_EQ(status.GetCityReputation(), 1.0f);
    m_Services.NumberAnswers["GameCallback_GetCityReputation"] = -3.0;
    status.CityReputationBuffs = 0.0f;
    // Turn 22 is again eleven after the last update. An answer of -3 is cut to 0, and the step now
    // goes down from 1.0 to 0.95.
    status.UpdateCityReputation(22);
    EXPECT_EQ(status.GetTargetCityReputation(), 0.0f);
    EXPECT_FLOAT_EQ(status.GetCityReputation(), 0.95f);  // and down toward it
}

TEST_F(PlayerStatusTest, PrestigePoints) {
    m_Manager->AddPlayer(4);
    CPlayerStatus& status = Status(4);
    status.AddPrestigePoints(3);
    // Taking 5 from 3 is refused as a whole, not cut to 0, so the unsigned count cannot wrap.
    // Taking exactly 3 is allowed.
    status.RemovePrestigePoints(5);
    EXPECT_EQ(status.PrestigePoints, 3u);
    status.RemovePrestigePoints(3);
    EXPECT_EQ(status.PrestigePoints, 0u);
    // Here ten turns are enough, one fewer than for the reputation: turns 10 and 20 call the
    // script, 9 and 19 do not.
    status.UpdatePrestigePoints(9);
    status.UpdatePrestigePoints(10);
    status.UpdatePrestigePoints(19);
    status.UpdatePrestigePoints(20);
    EXPECT_EQ(m_Services.LogOf("call GameCallback_UpdatePrestigePoints"),
              (TLines{"call GameCallback_UpdatePrestigePoints(4)", "call GameCallback_UpdatePrestigePoints(4)"}));
    EXPECT_EQ(status.LastPrestigePointsUpdateTurn, 20);
}

TEST_F(PlayerStatusTest, SavedTurnsNearTheLimitDoNotOverflow) {
    // A save may hold any turn: the next update lies beyond the largest
    // turn, so none comes, and nothing wraps on the way.
    m_Manager->AddPlayer(2);
    CPlayerStatus& status = Status(2);
    // Adding the ten turns to this value in 32 bits would overflow and could make the update look
    // due at once.
    status.LastPrestigePointsUpdateTurn = INT32_MAX;
    // Three below the limit, so the sum overflows here as well although the stored turn is not the
    // largest itself.
    status.LastCityReputationUpdateTurn = INT32_MAX - 3;
    EGL::CStatisticTimeLine timeLine;
    timeLine.LastGatherTurn = INT32_MAX;
    status.UpdatePrestigePoints(INT32_MAX);
    status.UpdateCityReputation(INT32_MAX);
    // The time line has its own stored turn with the same limit, and no amount may be gathered.
    timeLine.Gather(5, INT32_MAX);
    EXPECT_TRUE(m_Services.LogOf("call GameCallback_UpdatePrestigePoints").empty());
    EXPECT_TRUE(m_Services.LogOf("call GameCallback_GetCityReputation").empty());
    EXPECT_TRUE(timeLine.Amounts.empty());
}

// The rules list three titles, so 0 to 2 are valid. Each real change calls one script function at
// once and then queues a second for feedback.
TEST_F(PlayerStatusTest, KnightTitleCallbacksAtOnceAndQueued) {
    m_Manager->AddPlayer(2);
    CPlayerStatus& status = Status(2);
    m_Services.Log.clear();
    status.SetKnightTitle(0);  // the current title
    status.SetKnightTitle(3);  // beyond the three titles
    EXPECT_TRUE(m_Services.Log.empty());
    // Goes from 0 to 2 without passing through 1; a title may also be lowered, as the later change
    // to 1 shows.
    status.SetKnightTitle(2);
    status.PromoteKnightTitle();  // 3 does not exist
    status.SetKnightTitle(1);
    // The arguments are player, new title and old title, so "(2,1,2)" is player 2 going from 2 to
    // 1. The refused promotion leaves no line.
    EXPECT_EQ(m_Services.Log, (TLines{"call GameCallback_KnightTitleChanged(2,2,0)",
                                      "queue GameCallback_Feedback_KnightTitleChanged(2,2,0)",
                                      "call GameCallback_KnightTitleChanged(2,1,2)",
                                      "queue GameCallback_Feedback_KnightTitleChanged(2,1,2)"}));
    EXPECT_EQ(status.KnightTitle, 1u);
}

TEST_F(PlayerStatusTest, PrimaryKnightAndItsType) {
    m_Manager->AddPlayer(3);
    CPlayerStatus& status = Status(3);
    EXPECT_EQ(status.FindPrimaryKnight(), 0);
    // Types are searched in this order, so entity 50 of type 16 is met before entity 51 of type
    // 17, although 51 was added first.
    m_Services.TypesOfCategory[CPlayerStatus::kCategoryHero] = {16, 17};
    AddEntity(3, 51, 17);
    AddEntity(3, 50, 16);
    EXPECT_EQ(status.FindPrimaryKnight(), 0);  // the first hero is no settler
    m_Services.Entities[50].Settler = true;
    EXPECT_EQ(status.FindPrimaryKnight(), 50);
    // An ID without an entity leaves 0, so the status does not keep a knight that cannot be found.
    status.SetPrimaryKnightID(999);  // names no entity
    EXPECT_EQ(status.PrimaryKnightID, 0);
    // A knight set by ID comes before the search: 51 is answered although 50 would be found first.
    status.SetPrimaryKnightID(51);
    EXPECT_EQ(status.FindPrimaryKnight(), 51);
    // Copies the type of the current knight into the status, where the manager reads it.
    status.UpdateKnightType();
    EXPECT_EQ(m_Manager->GetPlayerKnightType(3), 17u);
    // In turn 1 the status finds its knight itself.
    m_Services.Entities.erase(51);
    // The stored knight 51 has just been erased, so the turn has to search anew. It finds 50 and
    // updates the knight type to 16 as well.
    m_Services.Turn = 1;
    status.ExecuteTurn();
    EXPECT_EQ(status.PrimaryKnightID, 50);
    EXPECT_EQ(status.KnightType, 16u);
}

// The first limit is for a player without a cathedral, and upgrade level n takes entry n + 1:
// level 0 gives 50 and level 1 gives 100.
TEST_F(PlayerStatusTest, WorkerLimitFollowsTheCathedralLevel) {
    m_Manager->AddPlayer(1);
    CPlayerStatus& status = Status(1);
    EXPECT_EQ(status.GetMaxNumberOfEmployedWorkers(), 25u);  // no cathedral
    m_Services.Cathedrals[1] = 77;
    m_Services.Entities[77].UpgradeLevel = 0;
    EXPECT_EQ(status.GetMaxNumberOfEmployedWorkers(), 50u);
    m_Services.Entities[77].UpgradeLevel = 1;
    EXPECT_EQ(status.GetMaxNumberOfEmployedWorkers(), 100u);
    // Level 5 would need a seventh limit, and the rules have three.
    m_Services.Entities[77].UpgradeLevel = 5;
    EXPECT_EQ(status.GetMaxNumberOfEmployedWorkers(), 100u);  // the last limit beyond the list
    // Buildings with deceased workers count too: 90 + 9 = 99 is below 100, and one more worker
    // reaches the limit.
    status.Workers = 90;
    status.BuildingWithDeceasedWorkers = 9;
    EXPECT_FALSE(status.IsWorkerLimitReached());
    status.IncreaseNumberOfWorkers();
    EXPECT_TRUE(status.IsWorkerLimitReached());
    // The queued feedback carries the count after the increase.
    EXPECT_EQ(m_Services.LogOf("queue"), TLines{"queue GameCallback_Feedback_NumberOfWorkersIncreased(1,91)"});
    // With no limits in the rules the answer is 0, not a read from an empty list.
    SetRules("");
    EXPECT_EQ(status.GetMaxNumberOfEmployedWorkers(), 0u);
}

TEST_F(PlayerStatusTest, KnightAndResourcesOfTheGameSetup) {
    m_Manager->AddPlayer(6);
    CPlayerStatus& status = Status(6);
    m_Services.Log.clear();
    // -1 stands for no choice and calls nothing.
    status.CreateKnight(-1);
    status.InitMPResources(-1);
    // The setup counts from 0 and the script from 1, so 0 is passed on as 1 and 2 as 3. The player
    // follows as the second argument.
    status.CreateKnight(0);
    status.InitMPResources(2);
    EXPECT_EQ(m_Services.Log, (TLines{"call GameCallback_CreateKnightByTypeOrIndex(1,6)",
                                      "call GameCallback_InitMPResources(3,6)"}));
}

TEST_F(PlayerStatusTest, ANewStatusTakesItsManagersAndDefaultsFromTheRules) {
    // The names used in the rules text are registered first, so the managers built by AddPlayer
    // can be looked up by these IDs.
    Tw::CIDManager& upgrades = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kUpgradeCategories);
    Tw::CIDManager& goods = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kGoods);
    const uint32_t castle = upgrades.RegisterID("StatusTestCastle");
    const uint32_t wood = goods.RegisterID("StatusTestWood");
    // Replaces the fixture's rules. Two tax levels are listed so that the default level 1 exists.
    SetRules(
        "<DefaultTaxLevel>1</DefaultTaxLevel><TaxLevels><TaxLevel/><TaxLevel/></TaxLevels>"
        "<BuildingUpgrades><BuildingUpgrade><Category>StatusTestCastle</Category><NumScholars>4</NumScholars>"
        "</BuildingUpgrade></BuildingUpgrades>"
        "<TradeResources><TradeResource><GoodType>StatusTestWood</GoodType><BasePrice>3</BasePrice>"
        "<Inflation>0.25</Inflation><Deflation>0.5</Deflation></TradeResource></TradeResources>");
    m_Manager->AddPlayer(7);
    CPlayerStatus& status = Status(7);
    EXPECT_EQ(status.GetTaxLevel(), 1u);
    EXPECT_EQ(status.TaxesEvaluationTurn, 7);
    EXPECT_EQ(status.LastCityReputationUpdateTurn, 7);
    ASSERT_NE(status.GetTradeManager(), nullptr);
    // Price and inflation start at the base values of the rules. The pointer is asserted before
    // use because an unknown good gives null.
    const EGL::CTradeManager::STradeData* trade = status.GetTradeManager()->FindTradeData(wood);
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->CurrentPrice, 3.0f);
    EXPECT_EQ(trade->CurrentInflation, 0.25f);
    EXPECT_TRUE(trade->CanBeSold && trade->CanBeBought);
    ASSERT_NE(status.GetBuildingUpgradeManager(), nullptr);
    EXPECT_EQ(status.GetBuildingUpgradeManager()->GetScholarInfo().at(castle).NumberOfScholars, 4);
}

// --- saved form --------------------------------------------------------------------------

std::string WriteStatus(CPlayerStatus& status) {
    // The object name and index must match those ReadStatus asks for.
    return PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { s->WriteObject(&status, "GameStatus", 0); });
}

// The caller owns the object that the reader creates. Null comes back if that object is not a
// player status, and an exception thrown while reading passes through to the caller.
std::unique_ptr<CPlayerStatus> ReadStatus(const std::string& xml) {
    std::unique_ptr<CPlayerStatus> status;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) {
        status.reset(dynamic_cast<CPlayerStatus*>(s->ReadNewObject("GameStatus", 0)));
    });
    return status;
}

// Values that differ from those of a new status are set in many parts of it, so a part that is not
// saved or not loaded shows up.
TEST_F(PlayerStatusTest, SavedStatusReadsBackEqual) {
    PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kGoods).RegisterID("StatusTestStone");
    const uint32_t stone = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kGoods)
                               .GetIDByName("StatusTestStone");
    const uint32_t storehouse = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kEntityCategories)
                                    .RegisterID("StatusTestStorehouse");
    const uint32_t buffType =
        PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kBuffTypes).RegisterID("StatusTestFeast");
    const uint32_t buffCategory = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kBuffCategories)
                                      .RegisterID("StatusTestJoy");
    // Player 2 has to exist, since the status saved below is hostile to it. Adding player 5 has
    // made them neutral first.
    m_Manager->AddPlayer(2);
    m_Manager->AddPlayer(5);
    CPlayerStatus& status = Status(5);
    status.PlayerName = Tw::CWStr("Brunhilde");
    status.TeamId = 3;
    status.PlayerColorIndex = 4;
    status.GetDiplomacyData().SetDiplomacyState(2, EGL::DiplomacyStateHostile);
    status.AddAlarmBuilding(12);
    status.AddAlarmBuilding(9);
    status.ResourceAddedToPlayerStock(stone, 5);
    status.SetGoodLockState(stone, true);
    status.AddSpecialBuildingUpgrade(40);
    status.ResourceReservationPriorities[stone] = {storehouse};
    status.IncreaseProsperBuildingsCount(2);
    status.AddStrikingWorker(3, 61);
    status.AddBuff(EGL::SBuffRecord{buffType, buffCategory, 20, 0.25f});
    status.GetTributes().AddOrUpdateTribute(8, EGL::CGoodAmounts{}, 0, 2, "Offer");
    status.GetQuests().AddOrUpdateQuest(4, 1, "Name", "Description", EGL::C2DVector(1, 2));
    status.GetStatistics().NumberOfUnitsKilled = 6;
    // Kept as the reference for the last check as well.
    const std::string xml = WriteStatus(status);

    std::unique_ptr<CPlayerStatus> read = ReadStatus(xml);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->PlayerID, 5);
    EXPECT_EQ(read->PlayerName, Tw::CWStr("Brunhilde"));
    EXPECT_EQ(read->GetDiplomacyData().GetDiplomacyState(2), EGL::DiplomacyStateHostile);
    EXPECT_EQ(read->GetTotalGoodAmount(stone), 5u);
    EXPECT_TRUE(read->IsGoodLocked(stone));
    EXPECT_TRUE(read->HasAlarmBuilding(9));
    EXPECT_EQ(read->GetReservationOrder(stone), std::vector<uint32_t>{storehouse});
    EXPECT_EQ(read->GetStrikingWorkers(3), std::vector<int32_t>{61});
    ASSERT_EQ(read->GetBuffs().size(), 1u);
    EXPECT_EQ(read->GetBuffs()[0].TurnsLeft, 20u);
    EXPECT_NE(read->GetTributes().FindTribute(8), nullptr);
    EXPECT_EQ(read->GetQuests().GetQuestIDs(), std::vector<int32_t>{4});
    EXPECT_EQ(read->GetStatistics().NumberOfUnitsKilled, 6u);
    ASSERT_NE(read->GetTradeManager(), nullptr);
    ASSERT_NE(read->GetBuildingUpgradeManager(), nullptr);
    // Writing the loaded status again must give the same text. This covers what is not checked one
    // by one, such as the team, the colour and the second alarm building.
    EXPECT_EQ(WriteStatus(*read), xml);
}

// Each case damages one place of a valid saved status and expects an exception whose text names
// the trouble.
TEST_F(PlayerStatusTest, BadSavedStatusesAreRefused) {
    m_Manager->AddPlayer(1);
    const std::string xml = WriteStatus(Status(1));
    // A single stored state. Replacing its first occurrence by two of them turns nine states into
    // ten.
    const std::string nine = "<DiplomacyState>0</DiplomacyState>";
    struct SCase {
        const char* Name;
        std::string Xml;
        const char* Message;
    };
    const SCase cases[] = {
        {"ten diplomacy states", PlayersTest::ReplaceFirst(xml, nine, nine + nine), "10 diplomacy states"},
        {"a state that is none", PlayersTest::ReplaceFirst(xml, nine, "<DiplomacyState>7</DiplomacyState>"),
         "none of 0 to 3"},
        {"a trade manager of another class",
         PlayersTest::ReplaceFirst(xml, "classname=\"EGL::CTradeManager\"", "classname=\"EGL::CPlayerStatus\""),
         "not of the expected class"},
        {"an unknown knight type", PlayersTest::ReplaceFirst(xml, "<KnightType></KnightType>",
                                                             "<KnightType>NoSuchKnight</KnightType>"),
         "NoSuchKnight"},
    };
    for (const SCase& c : cases) {
        // Returning from ReadStatus without an exception is the failure here.
        try {
            ReadStatus(c.Xml);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const Tw::CException& e) {
            // Just a part of the message is compared, so its other wording may change.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
    }
    // Fewer than nine states are read into the first players.
    const std::string three = "<DiplomacyStates><DiplomacyState>0</DiplomacyState><DiplomacyState>3</DiplomacyState>"
                              "<DiplomacyState>1</DiplomacyState></DiplomacyStates>";
    const size_t from = xml.find("<DiplomacyStates>");
    // 18 is the length of the closing tag, so the replaced range includes it.
    const size_t to = xml.find("</DiplomacyStates>") + 18;
    std::string shorter = xml;
    shorter.replace(from, to - from, three);
    std::unique_ptr<CPlayerStatus> read = ReadStatus(shorter);
    // Entry 0 belongs to no player, so the stored 0, 3, 1 make player 1 hostile and player 2
    // friendly. Player 3 has no stored entry and answers none.
    EXPECT_EQ(read->GetDiplomacyData().GetDiplomacyState(1), EGL::DiplomacyStateHostile);
    EXPECT_EQ(read->GetDiplomacyData().GetDiplomacyState(2), EGL::DiplomacyStateFriendly);
    EXPECT_EQ(read->GetDiplomacyData().GetDiplomacyState(3), EGL::DiplomacyStateNone);
}

}  // namespace
