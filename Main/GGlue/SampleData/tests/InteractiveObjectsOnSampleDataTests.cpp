// Interactive objects on a running logic over the sample data: the sample
// chest opens to a knight that stays near it, tells the script each second
// and closes again; a player who activates it pays its costs, which carts
// bring from the headquarters and the storehouse, and receives its rewards
// by cart; an object without rewards is replaced.  The "Logic" functions
// read and change every setting of one chest, and a load keeps them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Knights/HeroBehavior.h"
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace GGlue::SampleData {
namespace {

using EGL::CInteractiveObjectBehavior;

// Records the net events posted to the command queue and passes them on.
class CObjectFeedbackRecorder final : public Tw::IPostEvent {
public:
    // Each net event leaves one entry of decimal event id and player, so 0x23007 for player 1 is
    // kept as "143367:1". Events that are not net events fail the cast and pass through
    // unrecorded.
    void PostEvent(Tw::CEvent& event) override {
        if (const auto* net = dynamic_cast<const EGL::CNetEvent*>(&event)) {
            Posted.push_back(std::to_string(event.GetEventId()) + ":" + std::to_string(net->PlayerID));
        }
        // The recorder sits in front of the real queue, so without this call no command posted
        // during a test would reach it. Next is null until SetUp links the two.
        if (Next != nullptr) Next->PostEvent(event);
    }
    std::vector<std::string> Posted;
    Tw::IPostEvent* Next = nullptr;
};

// Every test starts with one chest of player 0 at (3000, 3000), script callbacks that log into the
// Lua table Calls, and the recorder hooked in front of the command queue. Homes and knights are
// left to the tests, because most outcomes depend on which of them exist and how far away they
// stand.
class InteractiveObjectsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Gold = Good("G_Gold");
        m_Wood = Good("G_Wood");
        m_Stone = Good("G_Stone");
        m_Chest = Make("D_X_Chest", 3000.0f, 3000.0f, 0);
        // The tests use Object() without a null check, so a chest without the behavior has to stop
        // here; a fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(Object(), nullptr);
        // The order of the numbers differs between the callbacks and the expected strings depend
        // on it: "open", "close" and "knight" put the player or knight before the object, while
        // "used" and "told" put the object first, then the player, then the replacing entity or 0.
        Run("Calls = {}\n"
            "function GameCallback_NPCInteraction(p, o) table.insert(Calls, 'open ' .. p .. ' ' .. o) end\n"
            "function GameCallback_CloseNPCInteraction(p, o) table.insert(Calls, 'close ' .. p .. ' ' .. o) end\n"
            "function GameCallback_ObjectInteraction(k, o) table.insert(Calls, 'knight ' .. k .. ' ' .. o) end\n"
            "function GameCallback_OnObjectInteraction(o, p, r)\n"
            "  table.insert(Calls, 'used ' .. o .. ' ' .. p .. ' ' .. r) end\n"
            "function GameCallback_Feedback_OnObjectInteraction(o, p, r)\n"
            "  table.insert(Calls, 'told ' .. o .. ' ' .. p .. ' ' .. r) end\n");
        // This is a copy of the services, so the changed queue takes effect only with
        // SetEntityServices below. Starting from the current values keeps the other services as
        // they were.
        EGL::SEntityServices services = EGL::GetEntityServices();
        m_Feedback.Next = services.CommandQueue;
        services.CommandQueue = &m_Feedback;
        EGL::SetEntityServices(services);
    }
    void TearDown() override {
        EGL::SEntityServices services = EGL::GetEntityServices();
        // The queue is put back only if the recorder is really installed. When SetUp stops early
        // at its assertion, Next is still null and would otherwise overwrite the real queue.
        if (services.CommandQueue == &m_Feedback) services.CommandQueue = m_Feedback.Next;
        EGL::SetEntityServices(services);
        // The base is torn down last, after the services have let go of the recorder, which is a
        // member of this fixture and dies with it.
        CScriptFunctionsTest::TearDown();
    }
    // The script answers with the number as text; std::stoul throws if the answer does not start
    // with a number, so a misspelled good ends the test at once.
    uint32_t Good(const char* name) { return static_cast<uint32_t>(std::stoul(Eval(std::string("Goods.") + name))); }
    // Looked up by id on each call instead of being kept, since a replacement removes the chest
    // and Reload loads the entities anew. The result is null once the chest is gone.
    CInteractiveObjectBehavior* Object() const { return EGL::GetInteractiveObjectBehavior(Entity(m_Chest)); }
    std::string Id() const { return std::to_string(m_Chest); }
    // The calls of the next second (ten turns).
    std::string Second() {
        // Calls are handed over once and then forgotten, so each result holds only what happened
        // since the last TakeCalls. A test that wants to ignore a second still has to call this to
        // drop its messages.
        Turns(10);
        return TakeCalls();
    }
    EGL::CPlayerStatus& Status() { return *Logic().GetPlayers()->GetPlayerStatus(1); }
    // Player 1's castle with gold and storehouse with wood.
    void MakeHomes(uint32_t gold, uint32_t wood) {
        // An assertion that fails in this helper leaves only the helper, and the test goes on. It
        // can then see m_Castle or m_StoreHouse still 0.
        m_Castle = Make("B_Castle", 1500.0f, 6500.0f, 1);
        ASSERT_NE(m_Castle, 0u);
        EGL::GetOutStockBehavior(*Entity(m_Castle))->AddGood(EGL::CGoodAmount(m_Gold, gold), true, true, false);
        m_StoreHouse = MakeStoreHouseWith(6500.0f, 1500.0f, {});
        ASSERT_NE(m_StoreHouse, 0u);
        // One stone: the storehouse keeps an entry for the rewarded good.
        for (const EGL::CGoodAmount& goods : {EGL::CGoodAmount(m_Wood, wood), EGL::CGoodAmount(m_Stone, 1)}) {
            // A wood amount of 0 is skipped instead of being handed to AddGood, whose result is
            // asserted below. MakeHomes(0, 0) therefore leaves a storehouse with just the one
            // stone.
            if (goods.Amount == 0) continue;
            ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(m_StoreHouse))->AddGood(goods, true, true, false));
        }
    }
    // Hands the event straight to the chest, without a net command or a knight. The chest handles
    // it within the call, so payment and refusal can be checked on the next line without running a
    // turn.
    void Activate(int32_t player) {
        EGL::CEventPlayerID activate(CInteractiveObjectBehavior::kEventActivate, player);
        Entity(m_Chest)->HandleEvent(activate);
    }
    // What the player keeps of the good: gold in the castle, the rest in
    // the storehouse.
    uint32_t Amount(uint32_t good) {
        // A missing home and an empty one both give 0, so a zero from here says nothing about
        // whether the building exists.
        const EGL::CEntity* home = Entity(good == m_Gold ? m_Castle : m_StoreHouse);
        const EGL::CStockBehavior* stock = home != nullptr ? EGL::GetOutStockBehavior(*home) : nullptr;
        return stock != nullptr ? stock->GetStoredAmount(good) : 0u;
    }

    // Ids of 0 mean that the entity has not been made; the castle and the storehouse stay so until
    // MakeHomes runs.
    uint32_t m_Chest = 0;
    uint32_t m_Castle = 0;
    uint32_t m_StoreHouse = 0;
    uint32_t m_Gold = 0;
    uint32_t m_Wood = 0;
    uint32_t m_Stone = 0;
    // While a test runs, the entity services hold a plain pointer to this member, which is why
    // TearDown must unhook it.
    CObjectFeedbackRecorder m_Feedback;
};

TEST_F(InteractiveObjectsOnSampleDataTest, TheSampleChestReadsItsSettingsAndRewardsExcludeItsReplacement) {
    const auto& props = Object()->Props;
    EXPECT_EQ(props.SecondsToOpen, 3.0f);
    EXPECT_EQ(Object()->GetActivationDistance(), 500.0f);
    // Vector equality compares the order as well: gold comes first, then wood, and the script's
    // cost list below relies on the same order.
    EXPECT_EQ(props.Costs.Amounts, (std::vector<EGL::CGoodAmount>{{m_Gold, 100}, {m_Wood, 20}}));
    EXPECT_EQ(props.Rewards.Amounts, (std::vector<EGL::CGoodAmount>{{m_Gold, 150}, {m_Stone, 10}}));
    EXPECT_EQ(props.ReplacingEntityType, 0u) << "the type's replacement gives way to its rewards";
    EXPECT_EQ(props.CostGoldCartType, TypeOf("U_GoldCart"));
    EXPECT_EQ(props.RewardResourceCartType, TypeOf("U_ResourceMerchant"));
    // The name stays although the type was reset to 0. It is used again as soon as a script clears
    // the rewards and sets a type, as the replacement test does.
    EXPECT_EQ(props.ReplacingEntityName.View(), "OpenedChest");
    EXPECT_TRUE(props.DeactivateAfterUse);
    // An NPC carries the behavior with the type's defaults: the logic's distance.
    const uint32_t npc = Make("H_NPC_Amma", 5000.0f, 5000.0f, 1);
    ASSERT_NE(EGL::GetInteractiveObjectBehavior(Entity(npc)), nullptr);
    EXPECT_EQ(EGL::GetInteractiveObjectBehavior(Entity(npc))->GetActivationDistance(),
              EGL::GetLogicPropertiesOrDefaults().GetObjectInteractionDistance());
}

TEST_F(InteractiveObjectsOnSampleDataTest, AKnightNearOpensTheChestAfterItsSecondsAndItsPlayerIsToldEachSecond) {
    std::string closes;
    // Builds one string of seven calls, 'close 2 ...;close 3 ...;' up to player 8, with the
    // opening quote before the first entry only. Player 1 is left out because its knight stands
    // near.
    for (int player = 2; player <= 8; ++player) {
        closes += std::string(closes.empty() ? "'" : ";") + "close " + std::to_string(player) + " " + Id();
    }
    closes += "'";
    // 300 from the chest, inside its activation distance of 500.
    const uint32_t knight = Make("H_Knight_Wisdom", 3300.0f, 3000.0f, 1);
    ASSERT_NE(knight, 0u);
    // Every far player is told once that the object is closed to it.
    EXPECT_EQ(Second(), closes);
    EXPECT_EQ(Object()->InteractionStates[1], CInteractiveObjectBehavior::InteractionOpening);
    EXPECT_EQ(Second(), "''");
    EXPECT_EQ(Second(), "''");
    // After three seconds the count equals SecondsToOpen and the chest is still closed; the count
    // has to exceed the setting, which first happens at 4.
    EXPECT_EQ(Object()->TimeOpened[1], 3.0f);
    // Four seconds are more than three: open in the fourth.
    const std::string open = "'open 1 " + Id() + "'";
    EXPECT_EQ(Second(), open);
    EXPECT_EQ(Second(), open) << "told again each second while the knight stays";
    // Five seconds have passed but the count stands at 4: it stops rising once the object is open,
    // though the script is still told each second.
    EXPECT_EQ(Object()->GetPlayerValue(1), 4.0f);
    // Sets the knight 3000 away in one step, far beyond the 500. The next second both tells the
    // script and sets the count back to 0, so a returning knight has to wait the full time again.
    Entity(knight)->SetPosition(EGL::C2DVector(6000.0f, 3000.0f));
    EXPECT_EQ(Second(), "'close 1 " + Id() + "'");
    EXPECT_EQ(Object()->TimeOpened[1], 0.0f);
    EXPECT_EQ(Second(), "''") << "closed and told: no further call";
    // A knight knocked out does not count; nor a settler that is no knight.
    Entity(knight)->SetPosition(EGL::C2DVector(3200.0f, 3000.0f));
    Entity(knight)->SetHealth(0);
    ASSERT_NE(Make("U_Spouse", 3100.0f, 3000.0f, 1), 0u);
    EXPECT_EQ(Second(), "''");
}

TEST_F(InteractiveObjectsOnSampleDataTest, KnightsOfTwoPlayersNearOpenTheChestForEachOfThemOnly) {
    // Knights of players 1 and 3 beside the chest, one of player 2 far away.
    ASSERT_NE(Make("H_Knight_Wisdom", 3300.0f, 3000.0f, 1), 0u);
    ASSERT_NE(Make("H_Knight_Wisdom", 3000.0f, 3300.0f, 3), 0u);
    // At 3000 from the chest this knight counts as little as none at all, so player 2 is in the
    // list of closed players together with those who have no knight.
    ASSERT_NE(Make("H_Knight_Wisdom", 6000.0f, 3000.0f, 2), 0u);
    std::string closes;
    // Players 1 and 3 are missing because their knights stand 300 away; they are opening and get
    // no call yet.
    for (int player : {2, 4, 5, 6, 7, 8}) {
        closes += std::string(closes.empty() ? "'" : ";") + "close " + std::to_string(player) + " " + Id();
    }
    EXPECT_EQ(Second(), closes + "'");
    EXPECT_EQ(Object()->InteractionStates[3], CInteractiveObjectBehavior::InteractionOpening);
    // Seconds two and three pass unchecked, but their calls are dropped here. Each player has its
    // own count, and as both started together both pass 3 in the fourth second and are reported in
    // player order.
    Second();
    Second();
    EXPECT_EQ(Second(), "'open 1 " + Id() + ";open 3 " + Id() + "'");
}

TEST_F(InteractiveObjectsOnSampleDataTest, PlayerStatesOpenAndCloseAtOnceAndPlayerNineIsClosed) {
    // Uses up the first round of "close" calls to all the players, so that the later seconds show
    // only what the state changes cause.
    Second();
    // Players run from 1 to 8. Numbers outside that range, 0 and 9, read as 2, the closed state,
    // instead of raising an error.
    EXPECT_EQ(Eval("Logic.InteractiveObjectGetPlayerState(" + Id() + ", 9)"), "2");
    EXPECT_EQ(Eval("Logic.InteractiveObjectGetPlayerState(" + Id() + ", 0)"), "2");
    Run("Logic.InteractiveObjectSetPlayerState(" + Id() + ", 3, 1)");
    EXPECT_EQ(Second(), "'open 3 " + Id() + "'") << "state 1 opens without waiting or a knight";
    // State 2 closes just as directly as state 1 opened: the script is told within the same
    // second, and no knight has to leave.
    Run("Logic.InteractiveObjectSetPlayerState(" + Id() + ", 3, 2)");
    EXPECT_EQ(Second(), "'close 3 " + Id() + "'");
    // A closed player cannot activate the object.
    Run("Logic.InteractiveObjectClearCosts(" + Id() + ")");
    Activate(3);
    EXPECT_EQ(TakeCalls(), "''");
}

TEST_F(InteractiveObjectsOnSampleDataTest, CostsComeByCartsFromHeadquartersAndStoreHouseAndRewardsLeaveByCart) {
    // The gold exceeds the cost of 100, while the wood matches its cost of 20 exactly, so the
    // storehouse must be allowed to give its last piece.
    MakeHomes(500, 20);
    const uint32_t gold = Amount(m_Gold);
    const uint32_t stone = Amount(m_Stone);
    ASSERT_EQ(gold, 500u);
    ASSERT_EQ(Amount(m_Wood), 20u);
    Activate(1);
    // The stock falls inside the activation, before a cart has moved: 500 - 100 = 400 gold. The
    // goods then travel on the carts.
    EXPECT_EQ(Amount(m_Gold), gold - 100);
    EXPECT_EQ(Amount(m_Wood), 0u) << "the twenty wood paid";
    const std::vector<uint32_t> goldCarts = AllOf("U_GoldCart");
    const std::vector<uint32_t> woodCarts = AllOf("U_ResourceMerchant");
    ASSERT_EQ(goldCarts.size(), 1u);
    ASSERT_EQ(woodCarts.size(), 1u);
    // The two homes lie about 7071 apart, so a cart within 1000 of one of them cannot have started
    // at the other.
    EXPECT_LT(Entity(goldCarts[0])->Position.GetDistance(Entity(m_Castle)->Position), 1000.0f) << "gold from the HQ";
    EXPECT_LT(Entity(woodCarts[0])->Position.GetDistance(Entity(m_StoreHouse)->Position), 1000.0f);
    // The carts on their way count: nothing more is owed.
    EXPECT_EQ(Eval("Logic.InteractiveObjectGetEffectiveCosts(" + Id() + ")"), "");
    std::string calls;
    int turns = 0;
    // Calls are taken after every single turn so that the loop stops in the very turn in which the
    // object is used. The limit of 3000 turns, 300 seconds of game time, ends a run in which the
    // carts never arrive.
    while (calls.find("used") == std::string::npos && turns < 3000) {
        Turns(1);
        ++turns;
        calls += TakeCalls();
        // Completion waits for both carts.
        if (calls.find("used") == std::string::npos) continue;
        EXPECT_TRUE(Entity(goldCarts[0]) == nullptr || Entity(woodCarts[0]) == nullptr ||
                    Object()->ArrivedCosts.IsEmpty());
    }
    ASSERT_LT(turns, 3000) << calls;
    // The final 0 stands where the id of a replacing entity would be; an object with rewards has
    // none.
    EXPECT_NE(calls.find("used " + Id() + " 1 0"), std::string::npos) << calls;
    EXPECT_TRUE(Object()->ArrivedCosts.IsEmpty());
    // Deactivated after the use.
    EXPECT_FALSE(Object()->Available);
    // No script has set a state for player 1 here; it reads as closed as a result of the use.
    EXPECT_EQ(Object()->GetPlayerState(1), CInteractiveObjectBehavior::PlayerClosed);
    // The feedback callback may come a turn later than "used", so one more turn is run and both
    // the old and the new calls are searched.
    Turns(1);
    EXPECT_NE((calls + TakeCalls()).find("told " + Id() + " 1 0"), std::string::npos);
    // The rewards: a gold cart and a stone cart go home and unload.
    for (turns = 0; turns < 3000 && (Amount(m_Gold) != gold + 50 || Amount(m_Stone) != stone + 10); ++turns) Turns(1);
    EXPECT_EQ(Amount(m_Gold), gold + 50) << "100 paid, 150 received";
    // The single stone from MakeHomes plus the reward of 10 makes 11.
    EXPECT_EQ(Amount(m_Stone), stone + 10);
    EXPECT_TRUE(Object()->RewardsLeft.IsEmpty());
    // Gives the carts time to disappear after unloading. The checks that follow cover the carts
    // that brought the costs as well as those that took the rewards, as both kinds use the same
    // two types.
    Turns(20);
    EXPECT_TRUE(AllOf("U_GoldCart").empty());
    EXPECT_TRUE(AllOf("U_ResourceMerchant").empty());
    // Used once: a second activation does nothing.
    Activate(1);
    // A second payment would show immediately, since the stock is reduced within Activate: the
    // castle would hold 450 instead of 550.
    EXPECT_EQ(Amount(m_Gold), gold + 50);
}

TEST_F(InteractiveObjectsOnSampleDataTest, APlayerWhoCannotPayIsToldAndNothingLeaves) {
    // The wood suffices and the gold does not, 50 against 100. This shows that all costs are
    // checked before any are taken, because the wood must stay where it is.
    MakeHomes(50, 20);
    // Drops whatever was recorded while the homes were made, so that the comparison below can
    // demand exactly one event.
    m_Feedback.Posted.clear();
    Activate(1);
    // The single posted event is addressed to the activating player, the part after the colon.
    EXPECT_EQ(m_Feedback.Posted, std::vector<std::string>{std::to_string(0x23007) + ":1"});
    EXPECT_EQ(Amount(m_Wood), 20u);
    EXPECT_EQ(Amount(m_Gold), 50u);
    EXPECT_TRUE(AllOf("U_GoldCart").empty());
    EXPECT_TRUE(AllOf("U_ResourceMerchant").empty());
    EXPECT_EQ(TakeCalls(), "''");
}

TEST_F(InteractiveObjectsOnSampleDataTest, AnObjectWithoutRewardsIsReplacedForItsOwnerByHandling) {
    // Without costs no carts are needed and the activation completes within the call. The rewards
    // are cleared before the type is set, because rewards and a replacing type exclude each other.
    Run("Logic.InteractiveObjectClearCosts(" + Id() + ")\n"
        "Logic.InteractiveObjectClearRewards(" + Id() + ")\n"
        "Logic.InteractiveObjectSetReplacingEntityType(" + Id() + ", Entities.H_NPC_Amma)\n");
    // Copied before the activation, as the chest does not outlive its replacement.
    const EGL::C2DVector position = Entity(m_Chest)->Position;
    Activate(1);
    const std::vector<uint32_t> npcs = AllOf("H_NPC_Amma");
    ASSERT_EQ(npcs.size(), 1u);
    const EGL::CEntity* replacing = Entity(npcs[0]);
    EXPECT_EQ(replacing->Position, position);
    EXPECT_EQ(replacing->PlayerID, 1) << "handling 1: the activating player, not the chest's 0";
    EXPECT_EQ(replacing->Name.View(), "OpenedChest");
    // The script receives the id of the new entity as the last number, so it can go on working
    // with it.
    EXPECT_EQ(TakeCalls(), "'used " + Id() + " 1 " + std::to_string(npcs[0]) + "'");
    // The removal of the old chest is given a turn; the new entity could already be found straight
    // after the activation.
    Turns(1);
    EXPECT_EQ(Entity(m_Chest), nullptr);
}

TEST_F(InteractiveObjectsOnSampleDataTest, TheKnightWalksToTheChestAndItsPlayerActivatesIt) {
    // 2500 from the chest, so the knight has to walk about 2000 before it comes within the
    // activation distance.
    const uint32_t knight = Make("H_Knight_Wisdom", 5500.0f, 3000.0f, 1);
    Run("Logic.InteractiveObjectClearCosts(" + Id() + ")");
    // The chest still has its gold and stone rewards, which go to the player's castle and
    // storehouse. Both may be empty, since nothing has to be paid.
    MakeHomes(0, 0);
    EGL::CEvent1Entity go(EGL::CHeroBehavior::kEventInteractWithObject, static_cast<int32_t>(m_Chest));
    Entity(knight)->HandleEvent(go);
    std::string calls;
    // Stops in the turn in which the knight reports, so that the position measured below is the
    // one where it arrived. 600 turns are 60 seconds.
    for (int turns = 0; turns < 600 && calls.find("knight") == std::string::npos; ++turns) {
        Turns(1);
        calls += TakeCalls();
    }
    ASSERT_NE(calls.find("knight " + std::to_string(knight) + " " + Id()), std::string::npos) << calls;
    // The chest's own distance (500), not the logic's (300): the knight
    // stops as soon as it is within it.
    const float distance = Entity(knight)->Position.GetDistance(Entity(m_Chest)->Position);
    EXPECT_LT(distance, Object()->GetActivationDistance());
    EXPECT_GT(distance, EGL::GetLogicPropertiesOrDefaults().GetObjectInteractionDistance());
    // The player's command reaches the object.
    EGL::CNetEventEntityID use(0x21056, 1, static_cast<int32_t>(m_Chest));
    // Goes through the logic as a player's command, unlike Activate, which addresses the chest
    // directly. The effect may take some turns, hence the second loop.
    Logic().PostEvent(use);
    // Forgets the calls of the walk, so that the search for "used" sees only what follows the
    // command.
    calls.clear();
    for (int turns = 0; turns < 600 && calls.find("used") == std::string::npos; ++turns) {
        Turns(1);
        calls += TakeCalls();
    }
    EXPECT_NE(calls.find("used " + Id() + " 1 0"), std::string::npos) << calls;
}

TEST_F(InteractiveObjectsOnSampleDataTest, TheScriptFunctionsReadAndChangeOneObject) {
    // Needed for the questions about space: player 1 has homes with room, while player 2 has none.
    MakeHomes(0, 0);
    const std::string o = Id();
    const std::string gold = std::to_string(m_Gold);
    const std::string wood = std::to_string(m_Wood);
    const std::string stone = std::to_string(m_Stone);
    // An existing entity without the behavior: asked whether it is interactive it gives false, and
    // reading a setting from it gives no value. An id without an entity is refused instead.
    const std::string spouse = std::to_string(Make("U_Spouse", 5000.0f, 5000.0f, 1));
    const std::string stones = std::to_string(TypeOf("D_Stones"));
    const std::string cart = std::to_string(TypeOf("U_GoldCart"));
    const std::string merchant = std::to_string(TypeOf("U_ResourceMerchant"));
    // The expected text when the chest has no distance of its own, which is what setting a
    // negative one leads to.
    const std::string distance = Number(EGL::GetLogicPropertiesOrDefaults().GetObjectInteractionDistance());
    // The rows run in order on the same chest, and later ones depend on earlier ones. Rows with a
    // third field are refused calls and must change nothing: wood goes from 20 to 25, the -500 is
    // refused, and 25 is read afterwards. Adding 0 stone creates no entry. A refused reward of -3
    // leaves the replacing type in place, while a valid one of 7 resets it to 0. A time of -4
    // becomes 0.
    ExpectCases({
        {"Logic.IsInteractiveObject(" + o + ")", "true"},
        {"Logic.IsInteractiveObject(" + spouse + ")", "false"},
        {"Logic.IsInteractiveObject(999999)", "", true},
        {"Logic.InteractiveObjectGetTimeToOpen(" + o + ")", "3"},
        {"Logic.InteractiveObjectSetTimeToOpen(" + o + ", -4)", ""},
        {"Logic.InteractiveObjectGetTimeToOpen(" + o + ")", "0"},
        {"Logic.InteractiveObjectSetTimeToOpen(" + o + ", 2.5)", ""},
        {"Logic.InteractiveObjectGetTimeToOpen(" + o + ")", "2.5"},
        {"Logic.InteractiveObjectGetInteractionDistance(" + o + ")", "500"},
        {"Logic.InteractiveObjectSetInteractionDistance(" + o + ", -1)", ""},
        {"Logic.InteractiveObjectGetInteractionDistance(" + o + ")", distance},
        {"Logic.InteractiveObjectSetInteractionDistance(" + o + ", 700)", ""},
        {"Logic.InteractiveObjectGetInteractionDistance(" + o + ")", "700"},
        {"Logic.InteractiveObjectGetAvailability(" + o + ")", "true"},
        {"Logic.InteractiveObjectSetAvailability(" + o + ", false)", ""},
        {"Logic.InteractiveObjectGetAvailability(" + o + ")", "false"},
        {"Logic.InteractiveObjectSetAvailability(" + o + ", true)", ""},
        {"Logic.InteractiveObjectGetPlayerState(" + o + ", 4)", "0"},
        {"Logic.InteractiveObjectSetPlayerState(" + o + ", 4, 2)", ""},
        {"Logic.InteractiveObjectGetPlayerState(" + o + ", 4)", "2"},
        {"Logic.InteractiveObjectSetPlayerState(" + o + ", 9, 1)", "", true},
        {"Logic.InteractiveObjectGetCosts(" + o + ")", gold + ",100," + wood + ",20"},
        {"Logic.InteractiveObjectGetEffectiveCosts(" + o + ", nil)", gold + ",100," + wood + ",20"},
        {"Logic.InteractiveObjectAddCosts(" + o + ", Goods.G_Wood, 5)", ""},
        {"Logic.InteractiveObjectAddCosts(" + o + ", Goods.G_Wood, -500)", "", true},
        {"Logic.InteractiveObjectAddCosts(" + o + ", Goods.G_Stone, 0)", ""},
        {"Logic.InteractiveObjectGetCosts(" + o + ")", gold + ",100," + wood + ",25"},
        {"Logic.InteractiveObjectClearCosts(" + o + ")", ""},
        {"Logic.InteractiveObjectGetCosts(" + o + ")", ""},
        {"Logic.InteractiveObjectGetRewards(" + o + ")", gold + ",150," + stone + ",10"},
        {"Logic.InteractiveObjectClearRewards(" + o + ")", ""},
        {"Logic.InteractiveObjectGetRewards(" + o + ")", ""},
        {"Logic.InteractiveObjectSetReplacingEntityType(" + o + ", Entities.D_Stones)", ""},
        {"Logic.InteractiveObjectGetReplacingEntityType(" + o + ")", stones},
        {"Logic.InteractiveObjectAddRewards(" + o + ", Goods.G_Stone, -3)", "", true},
        {"Logic.InteractiveObjectGetReplacingEntityType(" + o + ")", stones},
        {"Logic.InteractiveObjectAddRewards(" + o + ", Goods.G_Stone, 7)", ""},
        {"Logic.InteractiveObjectGetRewards(" + o + ")", stone + ",7"},
        {"Logic.InteractiveObjectGetReplacingEntityType(" + o + ")", "0"},
        {"Logic.InteractiveObjectSetReplacingEntityType(" + o + ", 99999)", "", true},
        {"Logic.InteractiveObjectGetReplacingEntityName(" + o + ")", "'OpenedChest'"},
        {"Logic.InteractiveObjectSetReplacingEntityName(" + o + ", 'Ruin')", ""},
        {"Logic.InteractiveObjectGetReplacingEntityName(" + o + ")", "'Ruin'"},
        {"Logic.InteractiveObjectGetPlayerIDHandling(" + o + ")", "1"},
        {"Logic.InteractiveObjectSetPlayerIDHandling(" + o + ", 2)", ""},
        {"Logic.InteractiveObjectGetPlayerIDHandling(" + o + ")", "2"},
        {"Logic.InteractiveObjectGetSpecificPlayerID(" + o + ")", "0"},
        {"Logic.InteractiveObjectSetSpecificPlayerID(" + o + ", 5)", ""},
        {"Logic.InteractiveObjectGetSpecificPlayerID(" + o + ")", "5"},
        {"Logic.InteractiveObjectSetSpecificPlayerID(" + o + ", 12)", "", true},
        {"Logic.InteractiveObjectGetCostGoldCartType(" + o + ")", cart},
        {"Logic.InteractiveObjectSetCostGoldCartType(" + o + ", 0)", ""},
        {"Logic.InteractiveObjectGetCostGoldCartType(" + o + ")", "0"},
        {"Logic.InteractiveObjectGetCostResourceCartType(" + o + ")", merchant},
        {"Logic.InteractiveObjectSetCostResourceCartType(" + o + ", Entities.U_GoldCart)", ""},
        {"Logic.InteractiveObjectGetCostResourceCartType(" + o + ")", cart},
        {"Logic.InteractiveObjectGetRewardGoldCartType(" + o + ")", cart},
        {"Logic.InteractiveObjectSetRewardGoldCartType(" + o + ", Entities.U_ResourceMerchant)", ""},
        {"Logic.InteractiveObjectGetRewardGoldCartType(" + o + ")", merchant},
        {"Logic.InteractiveObjectGetRewardResourceCartType(" + o + ")", merchant},
        {"Logic.InteractiveObjectSetRewardResourceCartType(" + o + ", 0)", ""},
        {"Logic.InteractiveObjectGetRewardResourceCartType(" + o + ")", "0"},
        {"Logic.InteractiveObjectHasPlayerEnoughSpaceForRewards(" + o + ", 1)", "true"},
        {"Logic.InteractiveObjectAddRewards(" + o + ", Goods.G_Stone, 100000)", ""},
        {"Logic.InteractiveObjectHasPlayerEnoughSpaceForRewards(" + o + ", 1)", "false"},
        {"Logic.InteractiveObjectHasPlayerEnoughSpaceForRewards(" + o + ", 2)", ""},
        {"Logic.InteractiveObjectSetDeactivateAfterUse(" + o + ", false)", ""},
        {"Logic.InteractiveObjectAttachDeliveryCart(" + o + ", " + spouse + ")", ""},
        {"Logic.InteractiveObjectGetTimeToOpen(" + spouse + ")", ""},
    });
    // The table only sets this value, so it is read here from the behavior itself.
    EXPECT_FALSE(Object()->Props.DeactivateAfterUse);
    EXPECT_EQ(Object()->GetPlayerState(4), 2);
    // A script name names the object too.
    Entity(m_Chest)->SetName("Chest");
    EXPECT_EQ(Eval("Logic.InteractiveObjectGetTimeToOpen('Chest')"), "2.5");
}

TEST_F(InteractiveObjectsOnSampleDataTest, ALoadKeepsTheObjectsOwnSettingsAndPlayerStates) {
    // Each value differs from what the sample type gives: the flag was true, the name
    // "OpenedChest", and the costs had no stone. Falling back to the type's settings on load would
    // therefore be noticed.
    Run("Logic.InteractiveObjectSetDeactivateAfterUse(" + Id() + ", false)\n"
        "Logic.InteractiveObjectSetReplacingEntityName(" + Id() + ", 'Kept')\n"
        "Logic.InteractiveObjectAddCosts(" + Id() + ", Goods.G_Stone, 3)\n"
        "Logic.InteractiveObjectSetPlayerState(" + Id() + ", 6, 1)\n");
    // Lets the chest tell the script about every player before the save, so that the "told" states
    // are there to be stored.
    Second();
    Reload();
    ASSERT_NE(Object(), nullptr);
    EXPECT_FALSE(Object()->Props.DeactivateAfterUse);
    EXPECT_EQ(Object()->Props.ReplacingEntityName.View(), "Kept");
    EXPECT_EQ(Object()->Props.Costs.GetAmount(m_Stone), 3u);
    EXPECT_EQ(Object()->GetPlayerState(6), 1);
    EXPECT_EQ(Object()->InteractionStates[6], CInteractiveObjectBehavior::InteractionOpenTold);
    // As this state survives the load, a player who was already told that the object is closed is
    // not told again.
    EXPECT_EQ(Object()->InteractionStates[2], CInteractiveObjectBehavior::InteractionClosedTold);
}

TEST_F(InteractiveObjectsOnSampleDataTest, AStoredPerPlayerListOfAnotherLengthIsAFormatError) {
    // Works on a copy, so the chest in the running logic keeps its states.
    CInteractiveObjectBehavior stored = *Object();
    // A value other than the default 0 in the last entry makes that entry easy to find in the text
    // later.
    stored.PlayerStates[8] = 2;
    Tw::CMemoryStream out;
    {
        // XML is chosen because the test removes one list item from the stored text by hand. The
        // writer ends with this scope, before the stream is read.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &out, false));
        // The reader has to open the same block with the same numbers before Serialize can find
        // its data.
        writer->BeginOfBlock("root", 1, 1, 0);
        stored.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    std::string text(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    CInteractiveObjectBehavior back;
    {
        Tw::CMemoryStream in;
        in.Write(text.data(), static_cast<uint32_t>(text.size()));
        // Writing leaves the position at the end of the stream, so it has to go back to the start
        // before a reader is made.
        in.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(in, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        back.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    }
    // The unchanged text loads correctly, which ties the exception below to the missing item and
    // not to the way the stream is built.
    EXPECT_EQ(back.PlayerStates[8], 2);
    const std::string item = "<State>2</State>";
    // Searching from the end finds the entry of player 8. Erasing it leaves a well-formed list
    // that is one item short.
    const size_t at = text.rfind(item);
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at, item.size());
    Tw::CMemoryStream in;
    in.Write(text.data(), static_cast<uint32_t>(text.size()));
    in.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(in, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    CInteractiveObjectBehavior refused;
    // A list that is too short is refused with an exception; the missing state is not filled in
    // with a default.
    EXPECT_THROW(refused.Serialize(reader.get(), 1), Tw::CException);
}

}  // namespace
}  // namespace GGlue::SampleData
