// The knights' good-handing, plunder, convert, tribute and torch abilities
// on a running logic over the sample data: a use before the charge is full
// does nothing; a use starts the type's task list and effect, fills the
// knight's out-stock and is undone by the end task; plunder, convert and
// tribute report through callbacks queued for the end of the turn.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/EntityAttachments.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Knights/KnightGoodAbility.h"
#include "EGameLogic/Knights/KnightMiscAbility.h"
#include "EGameLogic/Knights/LargestBattalionOnGroundPredicate.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

using EGL::CHeroAbility;
using EGL::CKnightGoodAbility;
using EGL::CKnightMiscAbility;

// Counts the events of one ID an entity hears, and who sent them.
class CKnightReleaseRecorder {
public:
    // A plain event that is no CEvent1Entity is recorded as -1 rather than dropped, so a wrongly
    // typed release event shows up as a failed comparison of the Senders list.
    void Handle(Tw::CEvent& event) {
        const auto* sender = dynamic_cast<const EGL::CEvent1Entity*>(&event);
        Senders.push_back(sender != nullptr ? sender->EntityID : -1);
    }
    std::vector<int32_t> Senders;
};

// Shared fixture of the ability tests. The derived convert and tribute fixtures add their own
// setup on top, so whatever SetUp prepares here is there for them too.
class KnightAbilitiesOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        // The base SetUp must have run first, since this needs the script state. Each recorder
        // appends its name and its arguments joined by blanks, so tests compare whole lines,
        // trailing zeros included. A callback that a test expects must be in this list, or nothing
        // records it. table.concat takes only strings and numbers, so a nil or boolean argument
        // would raise a script error.
        Run("Calls = {}\n"
            "local function record(name) return function(...) table.insert(Calls, "
            "name .. ' ' .. table.concat({...}, ' ')) end end\n"
            "for _, name in ipairs({'KnightHealBegin', 'KnightHealEnd', "
            "'KnightFoodBegin', 'KnightFoodEnd',\n"
            "    'KnightBardBegin', 'KnightBardEnd', "
            "'Feedback_NothingToPlunder_NoBuilding',\n"
            "    'Feedback_NothingToPlunder_NoGold', 'Feedback_GoldPlundered', "
            "'Feedback_NothingToConvert',\n"
            "    'Feedback_SoldiersConverted', "
            "'Feedback_CannotActivateTributeAbility', 'Feedback_TributeCartSent'}) "
            "do\n"
            "  _G['GameCallback_' .. name] = record(name)\n"
            "end\n");
        // Good IDs come from the script's Goods table, so the tests don't depend on the numbers
        // the sample data happens to give them.
        Gold = std::stoul(Eval("Goods.G_Gold"));
        Wood = std::stoul(Eval("Goods.G_Wood"));
        Stone = std::stoul(Eval("Goods.G_Stone"));
    }
    template <class T>
    static T* Ability(uint32_t knight) {
        return BehaviorOf<T>(knight);
    }
    // The event is handled inside this call, so tests may check charge, stock and effect right
    // after it. Only the script callbacks need a turn to pass. The knight must exist, as its
    // pointer is used unchecked.
    static void Send(uint32_t knight, uint32_t event) {
        Tw::CEvent activate(event);
        Entity(knight)->HandleEvent(activate);
    }
    // The query event carries the answer back: the behaviour that knows the ID writes Result while
    // the event is being handled, and it is read here afterwards.
    static int32_t IntQuery(uint32_t knight, uint32_t id) {
        EGL::CEventGetValueInt query(id);
        Entity(knight)->HandleEvent(query);
        return query.Result;
    }
    static EGL::CStockBehavior* Stock(uint32_t entity) { return EGL::GetOutStockBehavior(*Entity(entity)); }
    // A castle whose treasury holds the gold (storing needs its entry).
    uint32_t Castle(float x, float y, int32_t player, uint32_t gold) {
        const uint32_t castle = Make("B_Castle", x, y, player);
        // EXPECT instead of ASSERT, because gtest's fatal assertions can only be used in functions
        // returning void. Hence the separate zero check before the stock is touched.
        EXPECT_NE(castle, 0u);
        if (castle != 0) Stock(castle)->AddGood(EGL::CGoodAmount(Gold, gold), true, true, false);
        return castle;
    }
    // A territory of the player over the squares [x0, x1] x [y0, y1].
    uint32_t Territory(int32_t player, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(player, "Knight", 0xFF00FF00u);
        // Both bounds are inclusive. The squares are assigned first and the territory is
        // recomputed once at the end, when its whole area is known.
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        territories.RecomputeTerritory(id, true);
        return id;
    }

    uint32_t Gold = 0;
    uint32_t Wood = 0;
    uint32_t Stone = 0;
};

// --- heal, food, bard
// ----------------------------------------------------------------------------

struct SGoodKnight {
    const char* Type;
    uint32_t ActivateEvent;
    const char* TaskList;
    const char* Good;
    // Only the common stem: the test appends "Begin" or "End" to it, and both full names must be
    // among the callbacks recorded in SetUp.
    const char* Name;  // of the callbacks
    // True if the end task also detaches entities attached as ATTACHMENT_SETTLER_BARD. Those
    // attached as provider are released for every row.
    bool Bard;
};
constexpr SGoodKnight kGoodKnights[] = {
    {"H_Knight_Healing", EGL::CKnightHealAbility::kEventActivate, "TL_KNIGHT_HEAL", "G_Medicine", "KnightHeal", false},
    {"H_Knight_Chivalry", EGL::CKnightFoodAbility::kEventActivate, "TL_KNIGHT_FOOD", "G_Bread", "KnightFood", false},
    {"H_Knight_Song", EGL::CKnightBardAbility::kEventActivate, "TL_KNIGHT_BARD", "G_Play", "KnightBard", true},
};

// Follows one use from the refused attempt to the end task for each row. The knights of earlier
// rows stay in the world, so effects are counted against a baseline taken in each pass.
TEST_F(KnightAbilitiesOnSampleDataTest, AGoodAbilityHandsOutItsGoodUntilItsEndTaskAndReleasesTheSettlers) {
    for (const SGoodKnight& c : kGoodKnights) {
        SCOPED_TRACE(c.Type);
        const uint32_t knight = Make(c.Type, 3000.0f, 3000.0f, 1);
        const uint32_t visitor = Make("U_MilitarySword", 3300.0f, 3000.0f, 1);
        const uint32_t listener = Make("U_MilitarySword", 3000.0f, 3300.0f, 1);
        ASSERT_NE(knight, 0u);
        ASSERT_NE(visitor, 0u);
        CKnightGoodAbility* ability = Ability<CKnightGoodAbility>(knight);
        ASSERT_NE(ability, nullptr);
        ASSERT_NE(ability->GetGoodProps(), nullptr);
        const uint32_t good = std::stoul(Eval(std::string("Goods.") + c.Good));
        EGL::CStockBehavior* stock = Stock(knight);
        ASSERT_NE(stock, nullptr);
        const int effects = LiveEffects("FX_Confetti");

        // Not charged: nothing at all.
        ability->SecondsCharged = ability->RechargeTime() - 1;
        // The charge is one second short of full, the closest value that must still be refused. A
        // refused use leaves the charge as it was instead of resetting it.
        Send(knight, c.ActivateEvent);
        EXPECT_EQ(ability->SecondsCharged, ability->RechargeTime() - 1);
        EXPECT_EQ(stock->GetAvailableAmount(good), 0u);
        EXPECT_EQ(LiveEffects("FX_Confetti"), effects);
        EXPECT_EQ(ability->EffectID, 0);
        // Callbacks are queued, so an empty record proves nothing until a turn has ended.
        Turns(1);
        EXPECT_EQ(TakeCalls(), "''");

        ability->SecondsCharged = ability->RechargeTime();
        // With a full charge the same event spends all of it, puts 10 units of the good into the
        // out-stock and starts one effect, all before the turn ends.
        Send(knight, c.ActivateEvent);
        EXPECT_EQ(ability->SecondsCharged, 0);
        EXPECT_EQ(stock->GetAvailableAmount(good), 10u);
        EXPECT_EQ(LiveEffects("FX_Confetti"), effects + 1);
        EXPECT_NE(ability->EffectID, 0);
        ASSERT_NE(Entity(knight)->GetCurrentTaskList(), nullptr);
        // The running task list is compared by ID, with the expected name resolved through the
        // task list ID manager.
        EXPECT_EQ(Entity(knight)->GetCurrentTaskListItem()->TaskListID,
                  Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey)->GetIDByName(c.TaskList));
        EXPECT_EQ(TakeCalls(), "''") << "the callback waits for the end of the turn";
        Turns(1);
        EXPECT_EQ(TakeCalls(), std::string("'") + c.Name + "Begin 1 0 0 0 0 0 0 0'");

        // Settlers come for the good; the end sends them away.
        Entity(visitor)->AttachEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, knight, 0, 0);
        Entity(listener)->AttachEntity(EGL::ATTACHMENT_SETTLER_BARD, knight, 0, 0);
        // Listens on the visitor, not on the knight: the release event goes to each attached
        // entity and names the knight as its sender.
        CKnightReleaseRecorder told;
        Entity(visitor)->AddEventHandler(CKnightGoodAbility::kEventProviderReleased,
                                         EGL::NewHandler<Tw::CEvent>(&told, &CKnightReleaseRecorder::Handle));
        // Stops as soon as the end task clears EffectID. The limit of 200 turns turns a missing
        // end task into a failure on the next line instead of an endless loop.
        for (int32_t turn = 0; turn < 200 && ability->EffectID != 0; ++turn) Turns(1);
        EXPECT_EQ(ability->EffectID, 0) << "the end task ran";
        EXPECT_EQ(stock->GetAvailableAmount(good), 0u);
        EXPECT_EQ(LiveEffects("FX_Confetti"), effects);
        EXPECT_FALSE(Entity(visitor)->ObservesEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, knight));
        // Exactly one entry is expected, so a release sent twice would fail as well as one that is
        // not sent.
        EXPECT_EQ(told.Senders, std::vector<int32_t>{static_cast<int32_t>(knight)});
        // For the bard's row the expected value is false, the listener having been let go. For
        // heal and food it is true, as their end task leaves this attachment type alone.
        EXPECT_EQ(Entity(listener)->ObservesEntity(EGL::ATTACHMENT_SETTLER_BARD, knight), !c.Bard)
            << "only the bard lets go of its listeners";
        // The End callback is queued like the Begin one, so another turn is run before reading it.
        Turns(1);
        EXPECT_EQ(TakeCalls(), std::string("'") + c.Name + "End 0 0 0 0 0 0 0 0'");
        // Removes the link that the heal and food knights leave in place, so it doesn't last into
        // the next pass.
        Entity(listener)->DetachEntity(EGL::ATTACHMENT_SETTLER_BARD, knight, false);
    }
}

TEST_F(KnightAbilitiesOnSampleDataTest, EndingAfterTheEffectIsGoneOnlyClearsItsIdentifier) {
    const uint32_t knight = Make("H_Knight_Healing", 3000.0f, 3000.0f, 1);
    CKnightGoodAbility* ability = Ability<CKnightGoodAbility>(knight);
    ASSERT_NE(ability, nullptr);
    // No charge is set beforehand: a newly made knight can use its ability at once, which the next
    // assertion confirms.
    Send(knight, EGL::CKnightHealAbility::kEventActivate);
    ASSERT_NE(ability->EffectID, 0);
    // Removes the effect directly from the logic, so the ability is left holding the ID of an
    // effect that no longer exists.
    Logic().RemoveEffect(static_cast<uint32_t>(ability->EffectID));
    Turns(1);
    // Counted after the removal, so the comparison below shows that the end task neither removes
    // nor adds another effect.
    const int effects = LiveEffects("FX_Confetti");
    // The end task is handed to the knight directly instead of waiting for its task list to reach
    // it.
    EGL::CTaskArgsExecuteOnAbort end;
    end.TaskType = EGL::TASK_END_HEAL_ABILITY;
    Entity(knight)->HandleTask(end);
    EXPECT_EQ(ability->EffectID, 0);
    EXPECT_EQ(LiveEffects("FX_Confetti"), effects);
}

TEST_F(KnightAbilitiesOnSampleDataTest, AGoodAbilityWithPropsOfAnotherClassDeletesItsKnight) {
    const uint32_t knight = Make("H_Knight_Wisdom", 3000.0f, 3000.0f, 1);
    ASSERT_NE(knight, 0u);
    EGL::CKnightMiscAbilityProps wrong;
    // This ability is a local object that was not added to the knight. Only the EntityID set below
    // ties the two together, and it is through this ID that the failed initialisation finds the
    // entity to delete.
    EGL::CKnightFoodAbility ability;
    ability.EntityID = static_cast<int32_t>(knight);
    // A food ability expects good props. Given misc props it deletes its entity within the call,
    // so no turn is needed before the check.
    ability.InitFromProperties(&wrong);
    EXPECT_EQ(Entity(knight), nullptr);
}

// --- plunder
// -------------------------------------------------------------------------------------

TEST_F(KnightAbilitiesOnSampleDataTest, PlunderTakesTheNearestBuildingsGoldWhoeverOwnsIt) {
    const uint32_t castle = Castle(1500.0f, 1500.0f, 1, 10);
    const uint32_t knight = Make("H_Knight_Plunder", 5000.0f, 5000.0f, 1);
    auto* ability = Ability<CKnightMiscAbility>(knight);
    ASSERT_NE(ability, nullptr);
    const std::string id = std::to_string(knight);
    // Refills the charge, uses the ability, lets a turn pass and returns the recorded callbacks.
    // The charge check inside applies to each outcome below, including those that take nothing.
    auto use = [&] {
        ability->SecondsCharged = ability->RechargeTime();
        Send(knight, CKnightMiscAbility::kEventActivatePlunder);
        EXPECT_EQ(ability->SecondsCharged, 0) << "every use spends the charge";
        Turns(1);
        return TakeCalls();
    };
    EXPECT_EQ(Eval("Logic.KnightPlunderIsPossible(" + id + ")"), "0");
    EXPECT_EQ(use(), "'Feedback_NothingToPlunder_NoBuilding 1 " + id + " 0 0 0 0 0 0'");

    // The knight's own bakery is nearest: it is plundered like any other.
    const uint32_t own = Make("B_Bakery", 5000.0f, 6000.0f, 1);
    const uint32_t theirs = Make("B_Bakery", 5000.0f, 3000.0f, 2);
    ASSERT_NE(own, 0u);
    ASSERT_NE(theirs, 0u);
    EntityAs<EGL::CBuilding>(theirs)->SetEarnedGold(30);
    // The farther bakery holds 30 gold, yet plunder isn't possible: the nearest building is chosen
    // first and its gold looked at afterwards, with no fallback to a richer one.
    EXPECT_EQ(Eval("Logic.KnightPlunderIsPossible(" + id + ")"), "0");
    EXPECT_EQ(use(), "'Feedback_NothingToPlunder_NoGold 1 " + id + " 1 " + std::to_string(own) + " 0 0 0 0'");
    EntityAs<EGL::CBuilding>(own)->SetEarnedGold(25);
    EXPECT_EQ(Eval("Logic.KnightPlunderIsPossible(" + id + ")"), "1");
    EXPECT_EQ(use(), "'Feedback_GoldPlundered 1 1 " + std::to_string(own) + " 25 " + id + " 0 0 0'");
    EXPECT_EQ(EntityAs<EGL::CBuilding>(own)->GetEarnedGold(), 0u);
    EXPECT_EQ(EntityAs<EGL::CBuilding>(theirs)->GetEarnedGold(), 30u);
    // 10 gold from the setup plus the 25 plundered. The 30 of the other bakery remain where they
    // were.
    EXPECT_EQ(Stock(castle)->GetAvailableAmount(Gold), 35u);

    // Without a headquarters the charge is spent and the gold stays.
    Entity(castle)->Delete(false);
    Turns(1);
    // At y 3800 the other player's bakery is 800 units away and the own one 2200, so the target is
    // now a building with 30 gold. The lack of a headquarters is then the only thing that stops
    // the plunder.
    Entity(knight)->SetPosition(EGL::C2DVector(5000.0f, 3800.0f));
    // No callback is reported in this case, not even one of the NothingToPlunder kind.
    EXPECT_EQ(use(), "''");
    EXPECT_EQ(EntityAs<EGL::CBuilding>(theirs)->GetEarnedGold(), 30u);
}

// --- convert
// -------------------------------------------------------------------------------------

class KnightConvertOnSampleDataTest : public KnightAbilitiesOnSampleDataTest {
protected:
    // Returns the leader's ID, which stands for the battalion as a whole. The soldiers are reached
    // through the leader's attachments.
    uint32_t Battalion(float x, float y, int32_t player, int32_t soldiers) {
        const uint32_t leader =
            Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(x, y), 0.0f, player, soldiers, false);
        EXPECT_NE(leader, 0u);
        return leader;
    }
    // Only looks for the target and converts nothing, so it can be asked again after each change
    // to the field. 0 means that no battalion qualifies.
    uint32_t Convert(uint32_t knight) {
        auto* ability = Ability<CKnightMiscAbility>(knight);
        return ability != nullptr ? ability->FindConvertTarget() : 0;
    }
};

TEST_F(KnightConvertOnSampleDataTest, TheLargestHostileBattalionThenTheNearestIsTaken) {
    // Only battalions of hostile players are taken, so the relation has to be set before any
    // search is expected to find one.
    MakeHostile(1, 2);
    const uint32_t knight = Make("H_Knight_Trading", 5000.0f, 5000.0f, 1);
    ASSERT_NE(Ability<CKnightMiscAbility>(knight), nullptr);
    const std::string id = std::to_string(knight);
    EXPECT_EQ(Eval("Logic.KnightConvertIsPossible(" + id + ")"), "0");
    Battalion(5000.0f, 5600.0f, 1, 8);  // own: never
    const uint32_t farther = Battalion(5000.0f, 3400.0f, 2, 4);
    const uint32_t nearer = Battalion(6000.0f, 5000.0f, 2, 4);
    // Both have 4 soldiers. The later one is 1000 units away, the earlier one 1600, so the
    // distance decides.
    EXPECT_EQ(Convert(knight), nearer) << "equal battalions: the nearer";
    const uint32_t small = Battalion(4400.0f, 5000.0f, 2, 2);
    // 2 soldiers at 600 units lose to 4 at 1000: the size is compared first, and distance only
    // breaks ties.
    EXPECT_EQ(Convert(knight), nearer) << "a smaller one is passed over however near";
    const uint32_t large = Battalion(5000.0f, 7200.0f, 2, 6);
    // 6 soldiers win even at 2200 units, more than twice the distance of the previous best.
    EXPECT_EQ(Convert(knight), large);
    (void)farther;
    (void)small;

    auto* ability = Ability<CKnightMiscAbility>(knight);
    ability->SecondsCharged = ability->RechargeTime();
    Send(knight, CKnightMiscAbility::kEventActivateConvert);
    EXPECT_EQ(ability->SecondsCharged, 0);
    // An ID kept for a leader is stale once its battalion has been converted. The new one has to
    // be taken from the callback.
    EXPECT_EQ(Entity(large), nullptr) << "the leader is made anew for its new player";
    Turns(1);
    const std::string calls = TakeCalls();
    const std::string prefix = "'Feedback_SoldiersConverted 2 1 ";
    ASSERT_EQ(calls.rfind(prefix, 0), 0u) << calls;
    // stoul stops at the blank after the first number, so this reads the new leader's ID, which
    // directly follows the prefix. The old leader's ID comes later in the line, just before the
    // last four zeros.
    const uint32_t converted = std::stoul(calls.substr(prefix.size()));
    ASSERT_NE(Entity(converted), nullptr);
    EXPECT_EQ(Entity(converted)->PlayerID, 1);
    EXPECT_NE(calls.find(" " + std::to_string(large) + " 0 0 0 0'"), std::string::npos) << calls;
}

// Both exclusions are tested with the bigger and nearer battalion, which would be chosen if the
// rule didn't hold.
TEST_F(KnightConvertOnSampleDataTest, BanditsAndLeadersOnWallsAreNeverConverted) {
    MakeHostile(1, 2);
    MakeHostile(1, 3);
    // The camp makes player 3 a bandit player, while player 2 gets an ordinary storehouse and so
    // remains a valid target.
    ASSERT_NE(Make("B_BanditsCamp", 8000.0f, 8000.0f, 3), 0u);
    ASSERT_NE(Make("B_StoreHouse", 1500.0f, 8000.0f, 2), 0u);
    const uint32_t knight = Make("H_Knight_Trading", 5000.0f, 5000.0f, 1);
    auto* ability = Ability<CKnightMiscAbility>(knight);
    ASSERT_NE(ability, nullptr);
    const uint32_t bandits = Battalion(5600.0f, 5000.0f, 3, 8);
    EXPECT_EQ(Convert(knight), 0u) << "a player whose storehouse is a bandits camp";
    ability->SecondsCharged = ability->RechargeTime();
    Send(knight, CKnightMiscAbility::kEventActivateConvert);
    // A use that finds no target still spends the charge, and it is reported by its own callback.
    EXPECT_EQ(ability->SecondsCharged, 0);
    Turns(1);
    EXPECT_EQ(TakeCalls(), "'Feedback_NothingToConvert " + std::to_string(knight) + " 0 0 0 0 0 0 0'");
    EXPECT_EQ(Entity(bandits)->PlayerID, 3);

    // A leader blocking a wall segment stands on the wall.
    const uint32_t onWall = Battalion(4400.0f, 5000.0f, 2, 8);
    const uint32_t onGround = Battalion(5000.0f, 6500.0f, 2, 3);
    const uint32_t wall = Make("B_StoreHouse", 2000.0f, 2000.0f, 0);
    ASSERT_NE(wall, 0u);
    // Only the attachment type counts, as the entity attached to is a storehouse and not a wall.
    // Without it the 8 soldiers at 600 units would beat the 3 at 1500.
    Entity(onWall)->AttachEntity(EGL::CEntityAttachments::kEntityBlockingWallSegment, wall, 0, 0);
    EXPECT_EQ(Convert(knight), onGround);
}

TEST_F(KnightConvertOnSampleDataTest, OfEqualBattalionsAtEqualDistanceTheFirstOfferedStays) {
    const uint32_t first = Battalion(4000.0f, 5000.0f, 2, 4);
    const uint32_t second = Battalion(6000.0f, 5000.0f, 2, 4);
    // The predicate is tested without a knight. No hostility is set up here and both leaders are
    // accepted, so relations between players have to be checked outside of it.
    EGL::CLargestBattalionOnGroundPredicate largest(EGL::C2DVector(5000.0f, 5000.0f), false);
    std::vector<uint32_t> counted;
    largest.SetResults(&counted);
    EXPECT_FALSE(largest.Consider(nullptr));
    EXPECT_TRUE(largest.Consider(Entity(first)));
    // True means that the entity was counted, not that it became the best: both leaders have 4
    // soldiers at 1000 units, and a full tie keeps the first.
    EXPECT_TRUE(largest.Consider(Entity(second)));
    EXPECT_EQ(largest.GetBestID(), first);
    EXPECT_EQ(largest.GetBestCount(), 4);
    const uint32_t soldier = Entity(first)->GetAttachedEntityOfType(EGL::ATTACHMENT_LEADER_SOLDIER);
    ASSERT_NE(soldier, 0u);
    EXPECT_FALSE(largest.Consider(Entity(soldier))) << "a soldier leads no soldiers";
    // The results list receives each accepted leader, also one that doesn't win, but neither the
    // null entity nor the soldier.
    EXPECT_EQ(counted, (std::vector<uint32_t>{first, second}));
    largest.Reset();
    EXPECT_EQ(largest.GetBestID(), 0u);
    EXPECT_EQ(largest.GetBestCount(), 0);
}

// --- tribute
// -------------------------------------------------------------------------------------

class KnightTributeOnSampleDataTest : public KnightAbilitiesOnSampleDataTest {
protected:
    // Sets up a tribute that lacks only the goods: player 1 can receive, player 2 has a castle
    // without gold and a storehouse, and the knight stands in player 2's territory. Each test then
    // adds what the payer owns.
    void SetUp() override {
        KnightAbilitiesOnSampleDataTest::SetUp();
        Castle(1500.0f, 1500.0f, 1, 10);
        // The knight's player stores wood (its storehouse lists it).
        ASSERT_NE(MakeStoreHouseWith(1500.0f, 3000.0f, {EGL::CGoodAmount(Wood, 1)}), 0u);
        PayerCastle = Castle(7000.0f, 7000.0f, 2, 0);
        PayerStore = Make("B_StoreHouse", 6000.0f, 5000.0f, 2);
        ASSERT_NE(PayerStore, 0u);
        Territory(2, 45, 30, 96, 96);
        Knight = Make("H_Knight_Vuzadu", 5500.0f, 4500.0f, 1);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // Ability() and its props without checking them again.
        ASSERT_NE(Ability(), nullptr);
        ASSERT_NE(Ability()->GetMiscProps(), nullptr);
    }
    // Hides the fixture's template of the same name, which is why that one is called with its
    // class name. The behaviour is looked up on each call instead of being stored.
    CKnightMiscAbility* Ability() const { return KnightAbilitiesOnSampleDataTest::Ability<CKnightMiscAbility>(Knight); }
    std::string Use() {
        Ability()->SecondsCharged = Ability()->RechargeTime();
        Send(Knight, CKnightMiscAbility::kEventActivateTribute);
        EXPECT_EQ(Ability()->SecondsCharged, 0);
        Turns(1);
        return TakeCalls();
    }
    // This script function returns a boolean, unlike the plunder and convert queries, which return
    // 0 or 1.
    bool Possible() { return Eval("Logic.KnightTributeIsPossible(" + std::to_string(Knight) + ")") == "true"; }

    uint32_t PayerCastle = 0;
    uint32_t PayerStore = 0;
    uint32_t Knight = 0;
};

TEST_F(KnightTributeOnSampleDataTest, TheSampleBoundsHaveTheGoldMinimumLoweredToItsMaximum) {
    const EGL::CKnightMiscAbilityProps& props = *Ability()->GetMiscProps();
    EXPECT_EQ(props.TributeGoodAmountMin, 3u);
    EXPECT_EQ(props.TributeGoodAmountMax, 9u);
    // With both gold bounds at 100, a gold tribute is a fixed sum. The treasury test below relies
    // on this.
    EXPECT_EQ(props.TributeGoldAmountMin, 100u);
    EXPECT_EQ(props.TributeGoldAmountMax, 100u);
}

TEST_F(KnightTributeOnSampleDataTest, AGoodOptionNeverAsksForMoreThanThePayerHas) {
    Stock(PayerStore)->AddGood(EGL::CGoodAmount(Wood, 5), true, false, false);
    Stock(PayerStore)->AddGood(EGL::CGoodAmount(Stone, 2), true, false, false);
    CKnightMiscAbility::STributeDemand demand;
    // Of 5 wood the option becomes 3 to 5, the upper bound of 9 being cut to the stock. 2 stone
    // can't cover the minimum of 3, so stone is no option at all.
    ASSERT_TRUE(Ability()->FindTributePayer(demand));
    EXPECT_EQ(demand.Payer, 2);
    ASSERT_EQ(demand.Options.size(), 1u) << "stone below the minimum is skipped";
    EXPECT_EQ(demand.Options[0].GoodType, Wood);
    EXPECT_EQ(demand.Options[0].Minimum, 3u);
    EXPECT_EQ(demand.Options[0].Maximum, 5u) << "capped by the available amount";
    EXPECT_TRUE(Possible());

    const std::string calls = Use();
    const uint32_t left = Stock(PayerStore)->GetAvailableAmount(Wood);
    // The drawn amount lies below the maximum, so from 3 to 5 either 3 or 4 is paid, leaving 2 or
    // 1. The callback must report the very amount missing from the stock.
    ASSERT_GE(left, 1u);
    ASSERT_LE(left, 2u);
    const uint32_t paid = 5 - left;
    EXPECT_EQ(calls, "'Feedback_TributeCartSent 1 " + std::to_string(Knight) + " 2 " + std::to_string(Wood) + " " +
                         std::to_string(paid) + " 0 0 0'");
    const std::vector<uint32_t> carts = AllOf("U_ResourceMerchant");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(Entity(carts[0])->PlayerID, 1) << "a cart belongs to whom it drives for";
}

TEST_F(KnightTributeOnSampleDataTest, WithoutGoodsTheTreasuryPaysTheExactGoldBound) {
    Stock(PayerCastle)->AddGood(EGL::CGoodAmount(Gold, 60), true, true, false);
    // 60 gold are below the bound of 100. The amount isn't reduced to what is there; the use fails
    // and the gold stays.
    EXPECT_FALSE(Possible()) << "less gold than the minimum";
    EXPECT_EQ(Use(), "'Feedback_CannotActivateTributeAbility 1 " + std::to_string(Knight) + " 0 0 0 0 0 0'");
    Stock(PayerCastle)->AddGood(EGL::CGoodAmount(Gold, 90), true, true, false);
    EXPECT_TRUE(Possible());
    EXPECT_EQ(Use(),
              "'Feedback_TributeCartSent 1 " + std::to_string(Knight) + " 2 " + std::to_string(Gold) + " 100 0 0 0'");
    // 60 plus 90 make 150, less the 100 paid. A second deduction, or one made by the refused use,
    // would leave a different sum.
    EXPECT_EQ(Stock(PayerCastle)->GetAvailableAmount(Gold), 50u) << "paid once";
    const std::vector<uint32_t> carts = AllOf("U_GoldCart");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(Entity(carts[0])->PlayerID, 1) << "a cart belongs to whom it drives for";
}

TEST_F(KnightTributeOnSampleDataTest, NoPayerOutsideAForeignTerritoryOrBeyondTheStorehouse) {
    Stock(PayerStore)->AddGood(EGL::CGoodAmount(Wood, 9), true, false, false);
    CKnightMiscAbility::STributeDemand demand;
    // Shows that a payer is found from the starting position, so the failures below are due to
    // where the knight is moved.
    ASSERT_TRUE(Ability()->FindTributePayer(demand));
    struct SCase {
        float X, Y;
        const char* Why;
    };
    Territory(1, 0, 0, 20, 20);
    // Each place breaks a different condition, while the payer's 9 wood stay available throughout.
    for (const SCase& c : {SCase{1000.0f, 1000.0f, "own territory"}, SCase{3000.0f, 8000.0f, "no territory"},
                           SCase{9500.0f, 9500.0f, "storehouse beyond the search radius"}}) {
        Entity(Knight)->SetPosition(EGL::C2DVector(c.X, c.Y));
        EXPECT_FALSE(Ability()->FindTributePayer(demand)) << c.Why;
        EXPECT_FALSE(Possible()) << c.Why;
    }
}

// Runs without the fixture, since DrawTribute is static and works on the demand alone. The maximum
// is exclusive, except that equal bounds give the minimum: 3 to 9 draws 3 up to 8, 3 to 4 only 3,
// and 5 to 5 gives 5.
TEST(KnightTributeDraw, TheDrawnAmountLiesFromTheMinimumBelowTheMaximum) {
    struct SCase {
        uint32_t Minimum, Maximum;
        std::set<uint32_t> Drawn;
    };
    for (const SCase& c : {SCase{3, 9, {3, 4, 5, 6, 7, 8}}, SCase{5, 5, {5}}, SCase{3, 4, {3}}}) {
        CKnightMiscAbility::STributeDemand demand;
        demand.Options.push_back({7, c.Minimum, c.Maximum});
        std::set<uint32_t> drawn;
        // 400 draws for at most six values, so that each possible amount turns up. The sets must
        // match exactly, which catches missing amounts as well as those out of range.
        for (int32_t i = 0; i < 400; ++i) {
            uint32_t good = 0;
            uint32_t amount = 0;
            CKnightMiscAbility::DrawTribute(demand, good, amount);
            EXPECT_EQ(good, 7u);
            drawn.insert(amount);
        }
        EXPECT_EQ(drawn, c.Drawn) << c.Minimum << ".." << c.Maximum;
    }
}

// --- torch
// ---------------------------------------------------------------------------------------

TEST_F(KnightAbilitiesOnSampleDataTest, TheTorchIsEnabledUntilItsEndTaskAndSurvivesALoad) {
    const uint32_t knight = Make("H_Knight_Praphat", 3000.0f, 3000.0f, 1);
    auto* ability = Ability<CKnightMiscAbility>(knight);
    ASSERT_NE(ability, nullptr);
    ability->SecondsCharged = 1;
    Send(knight, CKnightMiscAbility::kEventActivateTorch);
    EXPECT_EQ(IntQuery(knight, CKnightMiscAbility::kQueryEnabled), 0);
    EXPECT_EQ(ability->SecondsCharged, 1);
    // Another ability's activation leaves it alone.
    ability->SecondsCharged = ability->RechargeTime();
    // The charge is full here, so only the kind of event can be the reason for the refusal: a
    // knight reacts to the activation of its own ability and keeps its charge on others.
    Send(knight, CKnightMiscAbility::kEventActivatePlunder);
    EXPECT_EQ(ability->SecondsCharged, ability->RechargeTime());

    Send(knight, CKnightMiscAbility::kEventActivateTorch);
    EXPECT_EQ(IntQuery(knight, CKnightMiscAbility::kQueryEnabled), 1);
    EXPECT_NE(ability->EffectID, 0);
    const int32_t effect = ability->EffectID;
    // Some turns pass before the reload, so that the state is saved while the torch is in use and
    // not right at its start.
    Turns(5);
    Reload();
    // The reload replaces the entities, so the earlier pointer must not be used any more. The
    // knight's ID remains valid and leads to the loaded behaviour.
    ability = Ability<CKnightMiscAbility>(knight);
    ASSERT_NE(ability, nullptr);
    ASSERT_NE(ability->GetMiscProps(), nullptr);
    EXPECT_TRUE(ability->Enabled);
    // The effect keeps its ID across the load, so the end task can still find and remove it.
    EXPECT_EQ(ability->EffectID, effect);
    // The loaded task list has to continue to its end task by itself. The limit keeps the test
    // from hanging if it doesn't.
    for (int32_t turn = 0; turn < 200 && ability->Enabled; ++turn) Turns(1);
    EXPECT_EQ(IntQuery(knight, CKnightMiscAbility::kQueryEnabled), 0);
    EXPECT_EQ(ability->EffectID, 0);
    EXPECT_EQ(LiveEffects("FX_Confetti"), 0);
}

}  // namespace
}  // namespace GGlue::SampleData
