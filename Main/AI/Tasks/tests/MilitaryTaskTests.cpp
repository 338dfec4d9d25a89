// The military tasks on a running logic over the sample data, in the world
// of AIPlayerWorld.h.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Core/tests/AIPlayerWorld.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/SupplyUnitGoals.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/MilitaryTasks.h"
#include "AI/Tasks/TaskPool.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/Random16.h"

namespace EAI::Testing {
namespace {

using FS::MakeFactCode;

// The seed whose next draw has the given upper 16 bits (and lower bits 0).
uint32_t SeedBefore(uint32_t upper) {
    // Newton's method needs a start value with some low bits already right. For an odd multiplier
    // the multiplier itself will do, since the square of an odd number is 1 modulo 8, which makes
    // the lowest 3 bits of the product correct. An even multiplier has no inverse modulo 2^32, so
    // this helper depends on kMultiplier being odd.
    uint32_t inverse = Tw::CRandom16::kMultiplier;  // Newton's steps for the inverse modulo 2^32
    // Each pass doubles the number of correct low bits: 3, 6, 12, 24, 48. Four passes already
    // cover 32 bits, and the fifth changes nothing. The arithmetic is unsigned, so overflow wraps
    // modulo 2^32 as the method needs.
    for (int i = 0; i < 5; ++i) inverse *= 2u - Tw::CRandom16::kMultiplier * inverse;
    // Undoes one generator step of the form seed * kMultiplier + 1: subtract the 1, then multiply
    // by the inverse. With upper 0x1998 the next state is 0x19980000. With upper 0 the subtraction
    // wraps to 0xFFFFFFFF, which is still the right value modulo 2^32.
    return ((upper << 16) - 1u) * inverse;
}

// Helpers shared by the tests below. Several of them run a fact update as a side effect, so
// reading a factor is not passive: it shows what the facts hold after the update for the coming
// turn.
class MilitaryTaskTest : public CAIPlayerWorld {
protected:
    // The unit must already have a record with the unit manager. A new battalion may need some
    // turns to get one, so a test that makes units late has to wait before calling this.
    CMilitaryUnitInfo& Record(uint32_t unit) {
        CMilitaryUnitInfo* record = Units().GetUnit(static_cast<int32_t>(unit));
        EXPECT_NE(record, nullptr) << unit;
        return *record;
    }
    // The array type takes exactly four characters and the terminator, so a code of another length
    // does not compile. T must be the real class of the fact, or the lookup gives null and the
    // expectation names the code.
    template <class T>
    T* FactOf(CAIPlayer& ai, const char (&code)[5]) {
        auto* fact = ai.GetFactAs<T>(MakeFactCode(code));
        EXPECT_NE(fact, nullptr) << code;
        return fact;
    }
    // A number fact of player 1, as the next fact update leaves it.
    void SetInt(const char (&code)[5], int32_t value) {
        // The value is set on the fact, then an update for the next turn runs, and the last check
        // proves that the update did not overwrite it. A failed ASSERT leaves only this helper,
        // and the calling test goes on.
        FactOf<CFactSimpleNumericInt>(AI(), code)->SetValue(value);
        AI().UpdateFacts(static_cast<int32_t>(Logic().GetCurrentTurn()) + 1);
        ASSERT_EQ(FactOf<CFactSimpleNumericInt>(AI(), code)->GetValue(), value);
    }
    // A decision factor as the next fact update leaves it.
    int32_t Factor(CAIPlayer& ai, const char (&code)[5]) {
        ai.UpdateFacts(static_cast<int32_t>(Logic().GetCurrentTurn()) + 1);
        return FactOf<CFactDecisionFactor>(ai, code)->GetValue();
    }
    // The check goes through Factor, so the value has also survived a fact update before the test
    // relies on it.
    void SetFactor(CAIPlayer& ai, const char (&code)[5], int32_t value) {
        FactOf<CFactDecisionFactor>(ai, code)->SetValue(value);
        ASSERT_EQ(Factor(ai, code), value);
    }
    // The target of the unit's move goal; (-1, -1) without one.
    EGL::C2DVector MoveTarget(uint32_t unit) {
        // A unit without a goal and a unit with another kind of goal both end as a null pointer
        // here. A test that must tell these apart looks at GetGoal itself.
        const auto* move = dynamic_cast<const CGoalUnitMoveTo*>(Record(unit).GetGoal());
        return move != nullptr ? move->GetTargetPosition() : EGL::C2DVector(-1.0f, -1.0f);
    }
    static EGL::C2DVector Entrance(uint32_t building) {
        return dynamic_cast<EGL::CBuilding*>(Entity(building))->GetEntrancePosition();
    }
    // Returned by reference, so a test can plant a seed before a run and compare the state
    // afterwards to count the draws.
    Tw::CRandom16& Random() { return Logic().GetRandom16("test"); }
};

// --- threat analysis -----------------------------------------------------------------------------

// Player 1 has one full sword battalion (strength 0.5), players 2 and 3 one
// and two (with computer players), player 4 three (without).
TEST_F(MilitaryTaskTest, ThreatAnalysisWeighsFriendsFoesAndOthers) {
    Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1);
    Battalion("U_MilitarySword", 2000.0f, 6000.0f, 2);
    for (float x : {6000.0f, 6600.0f}) Battalion("U_MilitarySword", x, 6000.0f, 3);
    for (float x : {8000.0f, 8400.0f, 8800.0f}) Battalion("U_MilitarySword", x, 8000.0f, 4);
    CAIPlayer& ai = AI();
    ActivePlayer(2);
    ActivePlayer(3);
    auto& players = *dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    constexpr int32_t F = EGL::DiplomacyStateFriendly;
    constexpr int32_t N = EGL::DiplomacyStateNeutral;
    constexpr int32_t H = EGL::DiplomacyStateHostile;
    // The score is own strength, plus trusted friends, minus FEAR times foes, minus half of FEAR
    // times others. In the first case that is 0.5 - 1.2 * 0.5 - 0.6 * 1.0 = -0.7. In the cases
    // here a negative score goes with a factor of 8 and a positive one with 6. Player 4's three
    // battalions stay out of the sum even when it is hostile.
    struct SCase {
        const char* Why;
        int32_t Towards2, Towards3, Towards4;
        float Trust;
        float Score;
        int32_t Threat;
    } cases[] = {
        {"a foe as strong as the player, FEAR 1.2", H, N, N, 0.0f, 0.5f - 1.2f * 0.5f - 0.6f * 1.0f, 8},
        {"one foe alone", H, F, N, 0.0f, 0.5f - 0.6f, 8},
        {"FTIA 0: an ally never helps", H, F, F, 0.0f, -0.1f, 8},
        {"FTIA 1: the ally's strength counts", H, F, F, 1.0f, 1.0f + 0.5f - 0.6f, 6},
        {"others count half", N, F, H, 0.0f, 0.5f - 0.6f * 0.5f, 6},
        {"a player without a computer player does not count", F, F, H, 0.0f, 0.5f, 6},
    };
    FactOf<CFactSimpleNumericFloat>(ai, "FEAR")->SetValue(1.2f);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Why);
        players.SetDiplomacyState(1, 2, c.Towards2);
        players.SetDiplomacyState(1, 3, c.Towards3);
        players.SetDiplomacyState(1, 4, c.Towards4);
        FactOf<CFactSimpleNumericFloat>(ai, "FTIA")->SetValue(c.Trust);
        // Plants the value that is not expected, 6 where 8 should come and 8 where 6 should, so a
        // run that writes nothing fails the check.
        SetFactor(ai, "DFTL", c.Threat == 8 ? 6 : 8);
        // A new task for each case, because one that has just run would skip its next execution
        // until the interval is over.
        CTaskThreatAnalysis task(1);
        task.SetCurrentTurn(CTaskThreatAnalysis::kInterval + 1);
        task.Execute(task.GetCurrentTurn());
        EXPECT_NEAR(task.GetLastScore(), c.Score, 1e-5f);
        EXPECT_EQ(Factor(ai, "DFTL"), c.Threat);
    }

    // Once in 60 turns: the next run is due at turn 122.
    CTaskThreatAnalysis task(1);
    // Diplomacy and FTIA are still those of the last case, so a run that takes place writes 6. The
    // 3 planted below marks a run that did not. Turn 121 is exactly 60 turns after the run at 61
    // and is still too early; more than 60 turns must pass.
    task.SetCurrentTurn(61);
    task.Execute(61);
    SetFactor(ai, "DFTL", 3);
    task.SetCurrentTurn(121);
    task.Execute(121);
    EXPECT_EQ(Factor(ai, "DFTL"), 3);
    task.SetCurrentTurn(122);
    task.Execute(122);
    EXPECT_EQ(Factor(ai, "DFTL"), 6);
}

// --- idle troops: the free units ------------------------------------------------------------------

// A full battalion idle at home: after 200 turns it stays and nothing is
// drawn; from 201 turns on one draw decides, and a second draw picks the
// city building whose entrance it walks to.
TEST_F(MilitaryTaskTest, AnIdleLeaderStrollsToARandomCityBuildingAboutOnceInTenRuns) {
    const uint32_t bakery = Make("B_Bakery", 3000.0f, 800.0f, 1);
    const uint32_t smith = Make("B_Blacksmith", 800.0f, 3200.0f, 1);
    Make("B_Bakery", 6000.0f, 2000.0f, 1);  // outside the home territory
    ASSERT_NE(bakery, 0u);
    ASSERT_NE(smith, 0u);
    const uint32_t leader = Battalion("U_MilitarySword", 2500.0f, 3500.0f, 1);
    CAIPlayer& ai = AI();
    ASSERT_FALSE(Record(leader).LacksSoldiers());
    // The order matters: the second draw modulo 3 is an index into this list, so it has to match
    // the order in which the task goes through the city buildings, with the castle first.
    const std::vector<EGL::C2DVector> strolls = {Entrance(m_Castle), Entrance(bakery), Entrance(smith)};
    const int32_t idleSince = Record(leader).GetLastSetGoalGameTurn();
    CTaskIdleTroops task(1);

    // Steps is the number of draws the run may take. The limit is 6553, a tenth of 65536 rounded
    // down: 0x1998 is 6552 and strolls, 0x1999 is 6553 and does not. The first case has a draw of
    // 0 that would win, yet at 200 idle turns the generator must stay untouched.
    struct SCase {
        int32_t Idle;
        uint32_t FirstDraw;  // upper 16 bits
        int32_t Steps;
        bool Strolls;
    } cases[] = {
        {200, 0x0000, 0, false},
        {201, 0x1998, 2, true},
        {201, 0x1999, 1, false},
        {5000, 0x0000, 2, true},
        {5000, 0xFFFF, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Idle << " turns, draw " << c.FirstDraw);
        // The case before may have left a move goal, and the leader has to be without one for the
        // next case to start from the same state.
        Record(leader).DropGoal();
        const uint32_t seed = SeedBefore(c.FirstDraw);
        Random().Seed = seed;
        task.HandleReserveArmy(ai, idleSince + c.Idle);
        // Steps a copy from the same seed and compares the whole state. This catches a draw too
        // many or too few, even where the visible result would be the same.
        Tw::CRandom16 expected{seed};
        for (int32_t i = 0; i < c.Steps; ++i) expected.Step();
        EXPECT_EQ(Random().Seed, expected.Seed);
        if (c.Strolls) {
            // The first step repeats the draw that decided on the stroll, and the second one picks
            // the building.
            Tw::CRandom16 replay{seed};
            replay.Step();
            EXPECT_EQ(MoveTarget(leader), strolls[replay.Step() % strolls.size()]);
        } else {
            EXPECT_EQ(Record(leader).GetGoal(), nullptr);
        }
    }

    // Over many runs about one in ten strolls (6553 of 65536).
    Random().Seed = 12345;
    int32_t strolled = 0;
    std::map<float, int32_t> places;
    for (int32_t run = 0; run < 2000; ++run) {
        Record(leader).DropGoal();
        const uint32_t before = Random().Seed;
        task.HandleReserveArmy(ai, idleSince + 300);
        // One step means that the leader stayed. Any other state means that a second draw chose a
        // building, so strolls can be counted without looking at the goal.
        Tw::CRandom16 once{before};
        once.Step();
        if (Random().Seed != once.Seed) {
            ++strolled;
            // The places are told apart by X alone, which works because the three entrances differ
            // in X. A building added with the same X would make the count below too small.
            ++places[MoveTarget(leader).X];
        }
    }
    // About 200 strolls are expected, 2000 * 6553 / 65536, with a standard deviation of about 13,
    // so the bounds leave more than three deviations on each side. The fixed seed makes the
    // outcome repeatable.
    EXPECT_GT(strolled, 150);
    EXPECT_LT(strolled, 250);
    EXPECT_EQ(places.size(), strolls.size()) << "every building is picked now and then";
}

TEST_F(MilitaryTaskTest, FreeUnitsGoHomeUnlessNearAndEnginesArePacked) {
    const EGL::C2DVector home = Entrance(m_Castle);
    // Knights just inside and just beyond the distance that still counts as
    // arrived; a leader outside the home territory, one at home.
    const uint32_t near = Make("H_Knight_Chivalry", home.X + 1000.0f, home.Y, 1);
    const uint32_t knight = Make("H_Knight_Healing", home.X, home.Y + 1010.0f, 1);
    const uint32_t far = Battalion("U_MilitaryBow", 4600.0f, 1500.0f, 1);
    const uint32_t guard = Battalion("U_MilitarySword", 5500.0f, 3000.0f, 1);
    const uint32_t idle = Battalion("U_MilitarySword", 2500.0f, 3500.0f, 1);
    const uint32_t catapult = Make("U_MilitaryCatapult", 5000.0f, 1000.0f, 1);
    for (uint32_t id : {near, knight, catapult}) ASSERT_NE(id, 0u);
    // The new catapult is busy at first, and the packing checked below needs it idle. The wait is
    // capped at 300 turns, so a unit that stays busy fails the next assertion instead of hanging
    // the test.
    for (int32_t i = 0; i < 300 && IsBusyUnit(catapult); ++i) Turns(1);
    ASSERT_FALSE(IsBusyUnit(catapult));
    CAIPlayer& ai = AI();
    ASSERT_EQ(ai.GetHomePosition(), home);
    // Checks where the knights really stand, not where they were asked to be. The second is only
    // 10 beyond the limit of 1000, so a small shift in placement could turn the case into its
    // opposite.
    ASSERT_LE(Entity(near)->GetPosition().GetDistance(home), 1000.0f);
    ASSERT_GT(Entity(knight)->GetPosition().GetDistance(home), 1000.0f);
    ASSERT_NE(TerritoryAtPosition(Entity(far)->GetPosition()), static_cast<uint32_t>(m_Own));
    for (uint32_t hero : {near, knight}) ASSERT_EQ(Record(hero).GetUnitType(), UNIT_KIND_HERO);
    // The guard gets a goal of its own first, so that the move home checked later proves that an
    // existing goal is replaced and not just a missing one filled.
    Record(guard).SetGoal(std::make_unique<CGoalUnitGuardEntity>(1, guard, m_Castle));
    ASSERT_TRUE(Record(guard).HasGoalOfClass(CGoalUnitGuardEntity::kClassId));

    CTaskIdleTroops task(1);
    // Ten idle turns are well below the more than 200 a stroll needs, so the leader at home gets
    // no goal by chance and the outcome does not depend on the generator.
    task.HandleReserveArmy(ai, Record(idle).GetLastSetGoalGameTurn() + 10);
    EXPECT_EQ(Record(near).GetGoal(), nullptr);
    EXPECT_EQ(MoveTarget(far), home);
    EXPECT_EQ(MoveTarget(guard), home) << "the guard's goal was dropped";
    EXPECT_EQ(Record(idle).GetGoal(), nullptr);
    EXPECT_EQ(MoveTarget(knight), home);
    EXPECT_EQ(Entity(catapult), nullptr) << "packed";
    CMilitaryUnitManager::CUnitList carts;
    // Packing swaps the catapult for another entity, so its old ID finds nothing. The cart has to
    // be looked up by kind, and finding it in kArmyUnassigned shows that it still belongs to the
    // free units.
    Units().GetUnitsOfArmy(carts, kArmyUnassigned, UNIT_KIND_CATAPULT_CART, true, false);
    ASSERT_EQ(carts.size(), 1u);

    // A lacking battalion that finds no barracks to refill at keeps no
    // refill goal.
    const uint32_t lacking = Battalion("U_MilitarySword", 2500.0f, 2500.0f, 1, 3);
    // The battalion's record appears only after some turns. Record must not be called before that,
    // hence the wait of at most 12 turns and the check after it.
    for (int32_t i = 0; i < 12 && Units().GetUnit(static_cast<int32_t>(lacking)) == nullptr; ++i) Turns(1);
    ASSERT_NE(Units().GetUnit(static_cast<int32_t>(lacking)), nullptr);
    ASSERT_TRUE(Record(lacking).LacksSoldiers());
    task.HandleReserveArmy(ai, Record(lacking).GetLastSetGoalGameTurn() + 10);
    EXPECT_EQ(Record(lacking).GetGoal(), nullptr);
}

// --- idle troops: the defend army -----------------------------------------------------------------

TEST_F(MilitaryTaskTest, TheDefendArmyIsFilledFromTheFreeUnitsAndTheScriptHearsWhatIsMissing) {
    const uint32_t swords[] = {Battalion("U_MilitarySword", 2000.0f, 2000.0f, 1),
                               Battalion("U_MilitarySword", 2400.0f, 2000.0f, 1)};
    const uint32_t bow = Battalion("U_MilitaryBow", 2000.0f, 2600.0f, 1);
    CAIPlayer& ai = AI();
    // The script functions append to one string, so a single comparison covers which calls came,
    // in what order and with what numbers. "S1:2 " means that player 1 lacks two sword battalions.
    ASSERT_EQ(Run("Calls = '' "
                     "function GameCallback_AIDefendArmyNeedsSwordmen(p, n) Calls = Calls .. 'S' .. p .. ':' .. n .. ' ' end "
                     "function GameCallback_AIDefendArmyNeedsBowmen(p, n) Calls = Calls .. 'B' .. p .. ':' .. n .. ' ' end"),
              "");
    // Three sword battalions are wanted, two exist and one must stay in reserve, so one joins and
    // two are reported missing. The one bow battalion fills its place, so no call for bowmen is
    // expected.
    SetInt("FDAS", 3);
    SetInt("FDAB", 1);
    SetInt("FMDS", 1);
    CTaskIdleTroops task(1);
    task.HandleDefendArmy(ai, 10);
    EXPECT_EQ(ArmyOf(swords[0]), kArmyDefend);
    EXPECT_EQ(ArmyOf(swords[1]), kArmyUnassigned) << "the reserve";
    EXPECT_EQ(ArmyOf(bow), kArmyDefend);
    EXPECT_EQ(Eval("Calls"), "S1:2 ");
    const auto* gather = dynamic_cast<const CGoalArmyGather*>(task.GetDefendGoalSlot().GetGoal());
    ASSERT_NE(gather, nullptr);
    EXPECT_EQ(gather->GetArmyID(), static_cast<uint32_t>(kArmyDefend));
    EXPECT_EQ(gather->GetGatherPosition(), ai.GetHomePosition());

    // Nothing changed: the same gathering goes on.
    task.HandleDefendArmy(ai, 11);
    // Compares the goal object itself: an equal but newly made goal would start the gathering
    // again on each run.
    EXPECT_EQ(task.GetDefendGoalSlot().GetGoal(), gather);

    // The reserve drops: the army changes, and the gathering starts anew.
    SetInt("FMDS", 0);
    // Emptied so that the next check sees the calls of turn 12 alone. With no reserve both
    // battalions are in the army, which leaves 3 - 2 = 1 missing.
    ASSERT_EQ(Run("Calls = ''"), "");
    task.HandleDefendArmy(ai, 12);
    EXPECT_EQ(ArmyOf(swords[1]), kArmyDefend);
    EXPECT_EQ(Eval("Calls"), "S1:1 ");
    EXPECT_NE(task.GetDefendGoalSlot().GetGoal(), nullptr);
    EXPECT_NE(task.GetDefendGoalSlot().GetGoal(), gather);

    // Removing the task ends its goal.
    task.OnRemoved();
    EXPECT_EQ(task.GetDefendGoalSlot().GetGoal(), nullptr);
}

TEST_F(MilitaryTaskTest, TheDefendArmyGathersAtTheOutpostTowardsTheMostDangerousArmy) {
    const uint32_t nearOutpost = Make("B_Outpost_ME", 5000.0f, 2000.0f, 1);
    const uint32_t farOutpost = Make("B_Outpost_ME", 2000.0f, 3600.0f, 1);
    const uint32_t enemyCastle = Make("B_Castle", 2000.0f, 7000.0f, 2);
    for (uint32_t id : {nearOutpost, farOutpost, enemyCastle}) ASSERT_NE(id, 0u);
    CAIPlayer& ai = AI();
    // Gives player 2 a home to measure from. The case of an army at its own home puts it at (2000,
    // 6000), 1000 away from this castle.
    ActivePlayer(2).AIHomePositionEntityID = static_cast<int32_t>(enemyCastle);
    const EGL::C2DVector home = ai.GetHomePosition();
    auto* ominous = FactOf<CFactListOfOminousArmies>(ai, "OARM");
    const auto army = [](int32_t id, float ranking, float x, float y, bool threatening) {
        SOminousArmy a;
        a.PlayerID = 2;
        a.ArmyID = id;
        a.Ranking = ranking;
        a.Position = EGL::C2DVector(x, y);
        a.Flags = threatening ? SOminousArmy::FlagThreatening : 0;
        return a;
    };
    // The list with two armies names the lower ranking first, so taking the first entry would
    // fail. In the next case the army with 0.5 beats the one with 0.9 just because it threatens.
    // The army at (5600, 2000) is 600 from the outpost at (5000, 2000), the one at (2000, 4800) is
    // 1200 from the other.
    struct SCase {
        const char* Why;
        std::vector<SOminousArmy> Armies;
        EGL::C2DVector Point;
    } cases[] = {
        {"no army", {}, home},
        {"an army east, in the free land", {army(1, 0.5f, 5600.0f, 2000.0f, false)}, Entrance(nearOutpost)},
        {"the highest-ranked of the armies", {army(1, 0.5f, 5600.0f, 2000.0f, false), army(2, 0.9f, 2000.0f, 4800.0f, false)},
         Entrance(farOutpost)},
        {"a threatening army before any other",
         {army(1, 0.5f, 5600.0f, 2000.0f, true), army(2, 0.9f, 2000.0f, 4800.0f, false)}, Entrance(nearOutpost)},
        {"an army at its own home does not count", {army(1, 0.9f, 2000.0f, 6000.0f, true)}, home},
        {"no outpost nearer to the army than the home", {army(1, 0.5f, 300.0f, 300.0f, true)}, home},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // The list is written by hand instead of by a fact update, so the fact has to be marked
        // valid by hand as well. The mark stays set for the gathering checks after the loop.
        ominous->RankedArmyList = c.Armies;
        ominous->FactFlags |= FS::CFact::FlagValid;
        EXPECT_EQ(CTaskIdleTroops::FindGatheringPoint(ai), c.Point);
    }

    // The gathering follows the point.
    CTaskIdleTroops task(1);
    // This test makes no units, so the members of the army cannot change between the two runs. The
    // goal can only be replaced because the gathering point has moved.
    ominous->RankedArmyList = {army(1, 0.5f, 5600.0f, 2000.0f, false)};
    task.HandleDefendArmy(ai, 10);
    const auto* gather = dynamic_cast<const CGoalArmyGather*>(task.GetDefendGoalSlot().GetGoal());
    ASSERT_NE(gather, nullptr);
    EXPECT_EQ(gather->GetGatherPosition(), Entrance(nearOutpost));
    ominous->RankedArmyList.clear();
    task.HandleDefendArmy(ai, 11);
    // Fetched again because the earlier pointer belongs to a goal that the second run may have
    // replaced.
    gather = dynamic_cast<const CGoalArmyGather*>(task.GetDefendGoalSlot().GetGoal());
    ASSERT_NE(gather, nullptr);
    EXPECT_EQ(gather->GetGatherPosition(), home);
}

// --- idle troops: outposts --------------------------------------------------------------------------

TEST_F(MilitaryTaskTest, OutpostsOnTheBorderGetAGarrisonThatLeavesWhenTheBorderIsSafe) {
    // East of the free land lies player 2's.
    EGL::CTerritoryManager& land = *Logic().GetTerritories();
    const auto east = static_cast<uint32_t>(m_Far);
    land.SetTerritoryPlayerID(east, 2);
    const uint32_t border = Make("B_Outpost_ME", 4600.0f, 2000.0f, 1);  // in the free land
    const uint32_t inner = Make("B_Outpost_ME", 2000.0f, 3000.0f, 1);
    const uint32_t bow = Battalion("U_MilitaryBow", 3800.0f, 2400.0f, 1);
    const uint32_t sword = Battalion("U_MilitarySword", 3800.0f, 2000.0f, 1);
    for (uint32_t id : {border, inner}) ASSERT_NE(id, 0u);
    // The free land becomes player 1's, so the border outpost now stands on own ground next to
    // player 2, while the inner one has only own land beside it.
    land.SetTerritoryPlayerID(static_cast<uint32_t>(m_Near), 1);
    CAIPlayer& ai = AI();
    EXPECT_TRUE(CTaskIdleTroops::NeedsGarrison(1, border)) << "next to player 2";
    EXPECT_FALSE(CTaskIdleTroops::NeedsGarrison(1, inner));
    EXPECT_FALSE(CTaskIdleTroops::NeedsGarrison(1, 0));

    CTaskIdleTroops task(1);
    SetInt("FMOP", 0);
    task.HandleOutposts(ai);
    EXPECT_EQ(ArmyOf(bow), kArmyUnassigned) << "FMOP 0 mounts nothing";

    // The sword battalion is nearer to the border outpost, 800 against about 894 for the bowmen,
    // so the choice of the bowmen shows that the kind of unit decides and not the distance.
    SetInt("FMOP", 1);
    task.HandleOutposts(ai);
    EXPECT_EQ(ArmyOf(bow), kArmyStationary);
    EXPECT_EQ(ArmyOf(sword), kArmyUnassigned) << "only bowmen mount outposts";
    const auto* mount = dynamic_cast<const CGoalUnitMountBuilding*>(Record(bow).GetGoal());
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->GetBuildingID(), static_cast<int32_t>(border));
    task.HandleOutposts(ai);
    EXPECT_EQ(Record(bow).GetGoal(), mount) << "an outpost held is not mounted again";

    // Player 2 leaves the east: the border is safe.
    land.SetTerritoryPlayerID(east, 0);
    EXPECT_FALSE(CTaskIdleTroops::NeedsGarrison(1, border));
    // The garrison is released by the same call that sent it: the unit loses its goal and goes
    // back to the unassigned army, free for other tasks.
    task.HandleOutposts(ai);
    EXPECT_EQ(ArmyOf(bow), kArmyUnassigned);
    EXPECT_EQ(Record(bow).GetGoal(), nullptr);

    // An outpost on land the player does not own (anyone's or no one's).
    land.SetTerritoryPlayerID(static_cast<uint32_t>(m_Near), 0);
    EXPECT_TRUE(CTaskIdleTroops::NeedsGarrison(1, border));
    // Player 2 takes the free land: the inner outpost now borders it.
    land.SetTerritoryPlayerID(static_cast<uint32_t>(m_Near), 2);
    EXPECT_TRUE(CTaskIdleTroops::NeedsGarrison(1, border));
    EXPECT_TRUE(CTaskIdleTroops::NeedsGarrison(1, inner));
}

// --- the defend task ------------------------------------------------------------------------------------

TEST_F(MilitaryTaskTest, TheDefendTaskStartsTheWallDefenceOnlyWhenArmiesThreaten) {
    CAIPlayer& ai = AI();
    auto* ominous = FactOf<CFactListOfOminousArmies>(ai, "OARM");
    ominous->FactFlags |= FS::CFact::FlagValid;
    CTaskDefend task(1);
    task.Execute(10);
    EXPECT_EQ(task.GetDefendGoalSlot().GetGoal(), nullptr) << "no threat";

    SOminousArmy threat;
    threat.PlayerID = 2;
    threat.ArmyID = 1;
    threat.Ranking = 1.0f;
    threat.Flags = SOminousArmy::FlagThreatening;
    ominous->RankedArmyList = {threat};
    task.Execute(11);
    // The goal is made from its class ID, so the test follows what the class factory knows. An
    // unknown ID may give a null name, which has to be ruled out first because a std::string
    // cannot be built from null.
    const bool known = Tw::GetClassFactory()->GetClassName(CTaskDefend::kDefendGoalClassId) != nullptr &&
                       std::string(Tw::GetClassFactory()->GetClassName(CTaskDefend::kDefendGoalClassId)) != "";
    CGoal* goal = task.GetDefendGoalSlot().GetGoal();
    if (known) {
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetClassIdentifier(), CTaskDefend::kDefendGoalClassId);
        EXPECT_EQ(goal->GetOwnerID(), 1);
    } else {
        EXPECT_EQ(goal, nullptr) << "without the wall defence there is nothing to start";
    }

    // A goal in the slot is updated, threat or not, and ends with the task.
    task.GetDefendGoalSlot().SetGoal(std::make_unique<CScriptedGoal>("defence"));
    // With the threat gone, the two runs below can log only because the slot already holds a goal.
    // The log is emptied first, so that it holds exactly one entry for each run.
    ominous->RankedArmyList.clear();
    SGoalLog::Take();
    task.Execute(12);
    task.Execute(13);
    EXPECT_EQ(SGoalLog::Take(), (std::vector<std::string>{"P:defence", "P:defence"}));
    task.OnRemoved();
    EXPECT_EQ(task.GetDefendGoalSlot().GetGoal(), nullptr);
    EXPECT_EQ(SGoalLog::Take(), std::vector<std::string>{"T:defence"});
}

// --- abilities, registration and stored forms -------------------------------------------------------

TEST_F(MilitaryTaskTest, TheTasksAreKnownByNameAndStoredWithTheirGoals) {
    for (const char* name : {"EAI::CTaskThreatAnalysis", "EAI::CTaskIdleTroops", "EAI::CTaskDefend"}) {
        const uint32_t id = Tw::GetClassFactory()->GetClassIDByName(name);
        ASSERT_NE(id, 0u) << name;
        // The factory hands out a plain object, and the unique_ptr deletes it at the end of the
        // pass. GetName leaves out the namespace, so the test puts it back before comparing.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(id));
        auto* task = dynamic_cast<TS::CTask*>(object.get());
        ASSERT_NE(task, nullptr) << name;
        EXPECT_EQ(std::string("EAI::") + task->GetName(), name);
    }

    // Each stream mode gets its own full round trip. The rate mode 2, the turn 77 and the two
    // different goals are chosen so that a field that is skipped or mixed up between the tasks
    // shows when read back.
    for (uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        TS::CTaskPool pool;
        auto idle = std::make_unique<CTaskIdleTroops>(1, 2);
        idle->LastDelayTurn = 77;
        idle->GetDefendGoalSlot().SetGoal(
            std::make_unique<CGoalArmyGather>(1, kArmyDefend, EGL::C2DVector(1234.0f, 567.0f)));
        auto defend = std::make_unique<CTaskDefend>(1);
        defend->GetDefendGoalSlot().SetGoal(std::make_unique<CGoalArmyGather>(1, 5, EGL::C2DVector(10.0f, 20.0f)));
        ASSERT_TRUE(pool.AddTask(std::make_unique<CTaskThreatAnalysis>(1)));
        ASSERT_TRUE(pool.AddTask(std::move(idle)));
        ASSERT_TRUE(pool.AddTask(std::move(defend)));
        auto stream = WritePart(mode, [&](Tw::ISerializer& s) { pool.Serialize(&s, 1); });
        TS::CTaskPool back;
        ReadPart(*stream, [&](Tw::ISerializer& s) { back.Serialize(&s, 1); });
        // The tasks must come back in the order they were added, since the casts below rely on
        // their index, and as their real classes, not just as CTask.
        ASSERT_EQ(back.GetCount(), 3u);
        EXPECT_NE(dynamic_cast<CTaskThreatAnalysis*>(back.GetTaskAt(0)), nullptr);
        auto* idleBack = dynamic_cast<CTaskIdleTroops*>(back.GetTaskAt(1));
        auto* defendBack = dynamic_cast<CTaskDefend*>(back.GetTaskAt(2));
        ASSERT_NE(idleBack, nullptr);
        ASSERT_NE(defendBack, nullptr);
        EXPECT_EQ(idleBack->GetRateMode(), 2u);
        EXPECT_EQ(idleBack->LastDelayTurn, 77);
        const auto* gather = dynamic_cast<const CGoalArmyGather*>(idleBack->GetDefendGoalSlot().GetGoal());
        ASSERT_NE(gather, nullptr);
        EXPECT_EQ(gather->GetGatherPosition(), EGL::C2DVector(1234.0f, 567.0f));
        gather = dynamic_cast<const CGoalArmyGather*>(defendBack->GetDefendGoalSlot().GetGoal());
        ASSERT_NE(gather, nullptr);
        EXPECT_EQ(gather->GetArmyID(), 5u);
    }
}

TEST_F(MilitaryTaskTest, DisablingAnAbilityRemovesItsTaskFromEverySectionAndSetsTheMilitaryFactor) {
    CAIPlayer& ai = AI();
    // What is left in the General, the CEO and the Director, in this order.
    struct SCase {
        // The attack task stands in two pools, so disabling Attack must remove both copies.
        // Disabling Defend must leave both, and the last name in that row is the Director's. The
        // first two rows set the factor to 6, the last one to 0.
        CAIPlayer::EAbility Ability;
        std::vector<std::string> Left;
        int32_t Factor;
    } cases[] = {
        {CAIPlayer::EAbility::Attack, {"CTaskThreatAnalysis", "CTaskIdleTroops", "CTaskDefend", "CTaskBuyTroups"}, 6},
        {CAIPlayer::EAbility::Defend,
         {"CTaskThreatAnalysis", "CTaskIdleTroops", "CTaskAttackFSM", "CTaskBuyTroups", "CTaskAttackFSM"},
         6},
        {CAIPlayer::EAbility::AllMilitaryActions, {"CTaskThreatAnalysis", "CTaskIdleTroops"}, 0},
    };
    // Stands in for the attack and troop-buying tasks.
    class CNamed final : public TS::CTask {
    public:
        // Keeps the pointer and not a copy, so the name must outlive the task. The string literals
        // used here do.
        explicit CNamed(const char* name) : m_Name(name) {}
        const char* GetName() const override { return m_Name; }
        void Execute(int32_t) override {}

    private:
        const char* m_Name;
    };
    for (const SCase& c : cases) {
        // The disabled ability has emptied parts of these pools, so each case fills them afresh.
        // The order of adding within a pool fixes the order expected in Left.
        ai.CEO.GetTasks().Clear();
        ai.General.GetTasks().Clear();
        ai.Director.GetTasks().Clear();
        ASSERT_TRUE(ai.General.GetTasks().AddTask(std::make_unique<CTaskThreatAnalysis>(1)));
        ASSERT_TRUE(ai.General.GetTasks().AddTask(std::make_unique<CTaskIdleTroops>(1)));
        auto defend = std::make_unique<CTaskDefend>(1);
        // The task is given a goal in progress, so its removal has to deal with a filled slot too.
        defend->GetDefendGoalSlot().SetGoal(std::make_unique<CGoalArmyGather>(1, kArmyDefend, EGL::C2DVector(1.0f, 1.0f)));
        ASSERT_TRUE(ai.CEO.GetTasks().AddTask(std::move(defend)));
        ASSERT_TRUE(ai.CEO.GetTasks().AddTask(std::make_unique<CNamed>("CTaskAttackFSM")));
        ASSERT_TRUE(ai.Director.GetTasks().AddTask(std::make_unique<CNamed>("CTaskAttackFSM")));
        ASSERT_TRUE(ai.CEO.GetTasks().AddTask(std::make_unique<CNamed>("CTaskBuyTroups")));
        // 3 is none of the expected results, so a factor that DisableAbility leaves alone fails in
        // each case.
        SetFactor(ai, "DFMI", 3);
        ai.DisableAbility(c.Ability);
        std::vector<std::string> left;
        for (TS::CTaskPool* pool : {&ai.General.GetTasks(), &ai.CEO.GetTasks(), &ai.Director.GetTasks()}) {
            for (uint32_t i = 0; i < pool->GetCount(); ++i) left.emplace_back(pool->GetTaskAt(i)->GetName());
        }
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(Factor(ai, "DFMI"), c.Factor);
    }
}

}  // namespace
}  // namespace EAI::Testing
