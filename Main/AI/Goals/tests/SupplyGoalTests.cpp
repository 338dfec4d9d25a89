/*
 * Drives the supply goals (refilling soldiers, refilling ammunition, a cart following ballistas)
 * and the General's escort assignments in a small sample world, and checks status, sub-goal and
 * unit record after each step. A test creates entities, registers units so that the General holds
 * records of them, and registers buildings so that the player's facts can list them. It then
 * activates a goal and updates it by hand, or lets the world run in between. Facts supply the
 * destinations and records supply the unit kind, army, goal and visibility, so the registrations
 * must come before the goal or assignment under test. The last test writes goals to a block and
 * compares what is read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/SupplyUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Players/GeneralEscorts.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace {

using namespace EAI;
using EGL::C2DVector;

// Global, but GetID() is called on them only in helpers and test bodies, which run after SetUp.
EGL::CStaticGoodTypeID s_SupplySwords("G_Sword");
EGL::CStaticGoodTypeID s_SupplyGold("G_Gold");

// The AI player of the tests: player 1 with its group-2 facts, whose
// General keeps the unit records.
class CSupplyHost : public Testing::CTestHost {
public:
    // Keeps a reference, not a copy, so the player must outlive the host and later changes to its
    // facts or records are seen through it.
    explicit CSupplyHost(CAIPlayer& player) : m_Player(player) {}
    // Answers for one player ID only. Any other ID gets null, which a test uses by creating a goal
    // for player 2.
    CAIPlayer* FindAIPlayer(int32_t player) override {
        return player == static_cast<int32_t>(m_Player.ControllerID) ? &m_Player : nullptr;
    }
    // Applies the same ID check as FindAIPlayer, so for a foreign player both lookups come back
    // empty together.
    CMilitaryUnitManager* FindUnitManager(int32_t player) override {
        return player == static_cast<int32_t>(m_Player.ControllerID) ? &m_Player.General.GetForces().GetUnitManager()
                                                                      : nullptr;
    }

private:
    CAIPlayer& m_Player;
};

class SupplyGoalTest : public Testing::CMilitarySampleWorld {
protected:
    // The order counts: the fact definitions are built before AddDefinedFacts draws on them, and
    // the collection gets its player after it has been filled.
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        FS::BuildFactDefinitions();
        m_AI.ControllerID = 1;
        m_AI.General.SetPlayerID(1);
        FS::AddDefinedFacts(m_AI.Facts, 2);
        m_AI.Facts.SetPlayer(1);
    }
    // Undoes SetUp in reverse. m_AI is a member and outlives this call, so its unit records are
    // cleared by hand while the world they refer to still stands, and the definitions are freed
    // last.
    void TearDown() override {
        Units().Clear();
        CMilitarySampleWorld::TearDown();
        FS::FreeFactDefinitions();
    }
    CMilitaryUnitManager& Units() { return m_AI.General.GetForces().GetUnitManager(); }
    // Creating an entity makes no record by itself. The kind is worked out from the live entity
    // here, so the unit must exist when this is called.
    void Register(uint32_t id) {
        m_AI.General.GetForces().RegisterUnit(static_cast<int32_t>(id),
                                              ClassifyUnit(id, kAllMilitaryKindsAndUnknownLeaders), false);
    }
    // Looked up anew at each use, since a record can be removed in the middle of a test; the
    // result is then null.
    CMilitaryUnitInfo* Record(uint32_t id) { return Units().GetUnit(static_cast<int32_t>(id)); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }

    // A barracks known to the player's facts, holding the swords.
    uint32_t Barracks(float x, float y, uint32_t swords) {
        // The swords go into stock before the building is registered, so the facts can count them
        // at once. Stock added after registration needs an UpdateFacts call to be noticed. With 0
        // swords the barracks is still registered, but has nothing to offer.
        const uint32_t barracks = Make("B_Barracks", x, y);
        EXPECT_NE(barracks, 0u);
        if (swords > 0) {
            EGL::GetOutStockBehavior(*Entity(barracks))
                ->AddGood(EGL::CGoodAmount(s_SupplySwords.GetID(), swords), true, true, false);
        }
        m_AI.RegisterBuilding(barracks);
        return barracks;
    }
    static C2DVector Entrance(uint32_t building) { return EntityAs<EGL::CBuilding>(building)->GetEntrancePosition(); }
    // Counts the attachments of the leader, which must still exist because the entity pointer is
    // used unchecked.
    static uint32_t Soldiers(uint32_t leader) {
        return Entity(leader)->ObservedEntities.Count(EGL::ATTACHMENT_LEADER_SOLDIER);
    }
    static std::vector<uint32_t> SoldierIDs(uint32_t leader) {
        std::vector<uint32_t> ids;
        Entity(leader)->GetBehavior<EGL::CLeaderFightBehavior>()->GetSoldierIDs(ids);
        return ids;
    }
    // Every soldier of the battalion holds the amount of ammunition.
    static void SetAmmunition(uint32_t leader, int32_t amount) {
        // Ammunition is held by the soldiers, each in its own fight behavior, so setting it on the
        // leader alone would not fill the battalion.
        for (uint32_t soldier : SoldierIDs(leader)) {
            Entity(soldier)->GetBehavior<EGL::CBaseFightBehavior>()->AmmunitionAmount = amount;
        }
    }
    // Null both when the goal has no sub-goal and when its sub-goal is of another class.
    static const CGoalUnitMoveTo* Move(const CGoal& goal) {
        return dynamic_cast<const CGoalUnitMoveTo*>(goal.GetCurrentSubGoal());
    }
    // The goal's move sub-goal heads for the position.
    static void ExpectMoveTo(const CGoal& goal, const C2DVector& position) {
        const CGoalUnitMoveTo* move = Move(goal);
        // A failed ASSERT leaves this helper only, not the calling test; it keeps the next line
        // from using a null pointer.
        ASSERT_NE(move, nullptr);
        EXPECT_LT(move->GetTargetPosition().GetDistance(position), 1.0f);
    }

    // Declared before m_Host, which refers to it: members are destroyed in reverse order, so the
    // host goes first.
    CAIPlayer m_AI;
    CSupplyHost m_Host{m_AI};
};

// --- soldiers
// -----------------------------------------------------------------------------

TEST_F(SupplyGoalTest, RefillIsOnlyForBattalionsWithAStockedBuildingOfTheirWeapon) {
    // Known to the facts from the start but without stock, so a refusal further down comes from
    // the missing swords and not from an unknown building.
    const uint32_t empty = Barracks(8000.0f, 4000.0f, 0);
    const uint32_t sword = Battalion("U_MilitarySword", 4000.0f, 4000.0f);
    const uint32_t bow = Battalion("U_MilitaryBow", 4000.0f, 5000.0f);
    const uint32_t hero = Unit("H_Knight_Chivalry", 4000.0f, 6000.0f);
    const uint32_t catapult = Unit("U_MilitaryCatapult", 4000.0f, 7000.0f);
    // Left out of the registration below on purpose: a proper sword battalion that lacks nothing
    // but its record.
    const uint32_t unrecorded = Battalion("U_MilitarySword", 3000.0f, 3000.0f);
    for (uint32_t id : {sword, bow, hero, catapult}) Register(id);
    ASSERT_EQ(Record(sword)->GetUnitType(), UNIT_KIND_MELEE);
    ASSERT_EQ(Record(bow)->GetUnitType(), UNIT_KIND_RANGED);
    EXPECT_EQ(CGoalUnitRefill::GetWeaponFactCode(UNIT_KIND_MELEE), FS::MakeFactCode("GOSW"));
    EXPECT_EQ(CGoalUnitRefill::GetWeaponFactCode(UNIT_KIND_RANGED), FS::MakeFactCode("GOBW"));
    // The kind has to be exactly one weapon's. A mask of two kinds matches neither and yields code
    // 0.
    EXPECT_EQ(CGoalUnitRefill::GetWeaponFactCode(UNIT_KIND_MELEE | UNIT_KIND_RANGED), 0u);

    // Each case fails for a different reason: the first two are no soldier battalions, the third
    // has no record, the fourth finds its building without stock, and the fifth has no building
    // for its weapon.
    struct SCase {
        const char* Name;
        uint32_t Unit;
    };
    // The only barracks has no swords yet.
    for (const SCase& c : {SCase{"hero", hero}, SCase{"catapult", catapult}, SCase{"no record", unrecorded},
                           SCase{"swords out of stock", sword}, SCase{"no building for bows", bow}}) {
        SCOPED_TRACE(c.Name);
        CGoalUnitRefill goal(1, c.Unit);
        EXPECT_EQ(goal.Activate(), GOAL_STATUS_FAILED);
        // A failed activation must not leave a walk behind.
        EXPECT_EQ(goal.GetCurrentSubGoal(), nullptr);
    }

    // With a sword in stock (seen at the next age check of the facts) the
    // battalion heads for the barracks' entrance.
    EGL::GetOutStockBehavior(*Entity(empty))->AddGood(EGL::CGoodAmount(s_SupplySwords.GetID(), 1), true, true, false);
    // The sword came after the registration, so the facts have to look again. Turn() + 1 gives
    // them a later turn without running the world.
    m_AI.UpdateFacts(Turn() + 1);
    CGoalUnitRefill goal(1, sword);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ExpectMoveTo(goal, Entrance(empty));
    EXPECT_TRUE(Record(sword)->IsVisible());  // refilling holds no reservation

    // Without the fact, or without an AI player, there is nothing to go by.
    FS::CFactCollection none;
    // Swapping with an empty collection takes all facts away from the player. The second swap puts
    // them back, so the next check fails for its player ID alone.
    m_AI.Facts.Swap(none);
    EXPECT_EQ(CGoalUnitRefill(1, sword).Activate(), GOAL_STATUS_FAILED);
    m_AI.Facts.Swap(none);
    EXPECT_EQ(CGoalUnitRefill(2, sword).Activate(), GOAL_STATUS_FAILED);
    // A battalion whose leader is gone while its record stays has no
    // position to measure from.
    Remove(sword);
    // Makes sure the record outlives the entity; otherwise the failure below would merely repeat
    // the "no record" case.
    ASSERT_NE(Record(sword), nullptr);
    EXPECT_EQ(CGoalUnitRefill(1, sword).Activate(), GOAL_STATUS_FAILED);
}

TEST_F(SupplyGoalTest, TheStrictlyNearestSupplyBuildingIsTakenAndTheFirstListedOnATie) {
    const uint32_t west = Make("B_Barracks", 4000.0f, 8000.0f);
    const uint32_t east = Make("B_Barracks", 10000.0f, 8000.0f);
    // The closest barracks of the three to the unit's place, registered but unstocked, so it must
    // be passed over in all cases.
    const uint32_t nearButEmpty = Barracks(7000.0f, 10500.0f, 0);
    // East has the higher ID but is registered first. East winning the tie therefore shows that
    // the order of listing decides, not the lower ID.
    ASSERT_GT(east, west);
    // Listed east first.
    for (uint32_t id : {east, west}) {
        EGL::GetOutStockBehavior(*Entity(id))->AddGood(EGL::CGoodAmount(s_SupplySwords.GetID(), 2), true, true, false);
        m_AI.RegisterBuilding(id);
    }
    const uint32_t sword = Battalion("U_MilitarySword", 7000.0f, 9000.0f);
    Register(sword);
    // Distances are measured to the entrances, not to the building positions, so the tie point has
    // to lie halfway between the two entrances.
    const C2DVector middle = (Entrance(west) + Entrance(east)) * 0.5f;
    // The margin of 100 outlasts the shifts below: moving the unit by 10 changes the difference of
    // two distances by at most 20.
    ASSERT_LT(middle.GetDistance(Entrance(nearButEmpty)), middle.GetDistance(Entrance(west)) - 100.0f);
    struct SCase {
        const char* Name;
        float Shift;  // of the unit from the middle towards the east
        uint32_t Expected;
    };
    for (const SCase& c : {SCase{"tie", 0.0f, east}, SCase{"nearer the west", -10.0f, west},
                           SCase{"nearer the east", 10.0f, east}}) {
        SCOPED_TRACE(c.Name);
        // Placed directly, without walking. With entrances about 6000 apart, a shift of -10 leaves
        // roughly 2990 to the west and 3010 to the east, so a small difference is enough to
        // decide.
        Entity(sword)->Position = middle + C2DVector(c.Shift, 0.0f);
        CGoalUnitRefill goal(1, sword);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        ExpectMoveTo(goal, Entrance(c.Expected));
        // Ends this goal before the next case gives the same battalion a new one.
        goal.Terminate();
    }
}

TEST_F(SupplyGoalTest, RefillFillsTheBattalionAtTheBarracksAndThenCompletes) {
    const uint32_t castle = Make("B_Castle", 8000.0f, 8000.0f);
    ASSERT_NE(castle, 0u);
    EGL::GetOutStockBehavior(*Entity(castle))->AddGood(EGL::CGoodAmount(s_SupplyGold.GetID(), 500), true, true, false);
    const uint32_t barracks = Barracks(6000.0f, 4000.0f, 1);
    // Created with an explicit count of 3 soldiers, which leaves the battalion below full
    // strength. A full one would have nothing to refill.
    const uint32_t sword = Logic().CreateBattalion(TypeOf("U_MilitarySword"), C2DVector(2500.0f, 2500.0f), 0.0f, 1,
                                                   3, false);
    ASSERT_NE(sword, 0u);
    Register(sword);
    ASSERT_LT(Record(sword)->GetSoldierRatio(), 1.0f);

    CGoalUnitRefill goal(1, sword);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ExpectMoveTo(goal, Entrance(barracks));
    // Set when the goal is still active but has no sub-goal left, which is the phase of standing
    // at the barracks after the walk. It stays false if the goal ends straight from walking.
    bool arrived = false;
    ASSERT_TRUE(RunUntil(3000, [&] {
        // Any status but active stops the run, a failure too, so the status is checked separately
        // afterwards.
        if (goal.Update(Turn()) != GOAL_STATUS_ACTIVE) return true;
        if (goal.GetCurrentSubGoal() == nullptr) arrived = true;
        return false;
    }));
    EXPECT_TRUE(arrived);
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_FLOAT_EQ(Record(sword)->GetSoldierRatio(), 1.0f);
    EXPECT_GT(Soldiers(sword), 3u);

    // Far from any refiller a short battalion waits: the goal stays active
    // and nothing changes.
    const uint32_t far = Logic().CreateBattalion(TypeOf("U_MilitarySword"), C2DVector(2000.0f, 8500.0f), 0.0f, 1, 2,
                                                 false);
    ASSERT_NE(far, 0u);
    Register(far);
    // Never activated: DoProcess is called directly, which tests the waiting step without a walk
    // to a building.
    CGoalUnitRefill waiting(1, far);
    for (int32_t i = 0; i < 40; ++i) {
        ASSERT_EQ(waiting.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
        Turns(1);
    }
    EXPECT_EQ(Soldiers(far), 2u);
    // A unit that is gone, or one without a leader's fight behavior, fails.
    const uint32_t hero = Unit("H_Knight_Chivalry", 4000.0f, 6000.0f);
    Register(hero);
    // A hero has a record but no leader's fight behavior, so there are no soldiers to count.
    EXPECT_EQ(CGoalUnitRefill(1, hero).DoProcess(Turn()), GOAL_STATUS_FAILED);
    Remove(far);
    // The same goal object that stayed active for 40 turns now fails, so the unit is looked up at
    // each step and not just at the start.
    EXPECT_EQ(waiting.DoProcess(Turn()), GOAL_STATUS_FAILED);
}

// --- ammunition
// ---------------------------------------------------------------------------

TEST_F(SupplyGoalTest, AmmunitionRefillWalksToTheNearestFillerAndWaitsUntilFull) {
    // This pointer is used again after the two swaps below, which relies on them exchanging the
    // contents and keeping the fact objects.
    auto* fillers = m_AI.GetFactAs<CFactBehavior>(FS::MakeFactCode("BHTA"));
    ASSERT_NE(fillers, nullptr);
    const uint32_t bowmen = Logic().CreateBattalion(TypeOf("U_MilitaryBow_RedPrince"), C2DVector(3000.0f, 3000.0f),
                                                    0.0f, 1, 4, false);
    ASSERT_NE(bowmen, 0u);
    Register(bowmen);
    ASSERT_EQ(Record(bowmen)->GetUnitType(), UNIT_KIND_RANGED);

    // No fact, no filler, no building among the fillers (a unit, a building
    // that is gone): nowhere to go.
    FS::CFactCollection none;
    m_AI.Facts.Swap(none);
    EXPECT_EQ(CGoalUnitRefillAmmunition(1, bowmen).Activate(), GOAL_STATUS_FAILED);
    // The facts are back, but the filler fact still lists nothing, which is the second way to have
    // no destination.
    m_AI.Facts.Swap(none);
    EXPECT_EQ(CGoalUnitRefillAmmunition(1, bowmen).Activate(), GOAL_STATUS_FAILED);
    const uint32_t gone = Make("B_StoreHouse", 9000.0f, 3000.0f);
    // Entries are put in by hand, past RegisterBuilding, to get IDs into the fact that are not
    // standing buildings. The goal has to check each ID before walking to it.
    fillers->AddEntity(bowmen);
    fillers->AddEntity(gone);
    Remove(gone);
    EXPECT_EQ(CGoalUnitRefillAmmunition(1, bowmen).Activate(), GOAL_STATUS_FAILED);

    // The archers' barracks hand out ammunition: registering a building
    // puts them into the fact, but not the nearer storehouse.
    const uint32_t far = Make("B_BarracksArchers", 9000.0f, 9000.0f);
    const uint32_t near = Make("B_BarracksArchers", 5000.0f, 3000.0f);
    const uint32_t store = Make("B_StoreHouse", 3000.0f, 5000.0f);
    // Far is registered first, so taking the first entry would pick it. From the bowmen at (3000,
    // 3000) it lies about 8485 away, near only 2000.
    for (uint32_t id : {far, near, store}) {
        ASSERT_NE(id, 0u);
        m_AI.RegisterBuilding(id);
    }
    SetAmmunition(bowmen, 0);
    ASSERT_TRUE(Record(bowmen)->NeedsAmmunition());
    CGoalUnitRefillAmmunition goal(1, bowmen);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ExpectMoveTo(goal, Entrance(near));
    // Dropping the sub-goal skips the walk. The next update then finds the unit at its
    // destination, still without ammunition, and keeps waiting.
    goal.SetSubGoal(nullptr);  // as when it has arrived
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    SetAmmunition(bowmen, 10);
    ASSERT_FALSE(Record(bowmen)->NeedsAmmunition());
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_COMPLETED);

    // A unit full already when its walk ends completes in the next turn.
    CGoalUnitRefillAmmunition full(1, bowmen);
    ASSERT_EQ(full.Activate(), GOAL_STATUS_ACTIVE);
    // The bowmen are full already, yet the goal stays active during the walk and even in the
    // update that ends it. Ammunition is looked at only once no sub-goal is left.
    ASSERT_TRUE(RunUntil(2000, [&] {
        EXPECT_EQ(full.Update(Turn()), GOAL_STATUS_ACTIVE);
        return full.GetCurrentSubGoal() == nullptr;
    }));
    Turns(1);
    EXPECT_EQ(full.Update(Turn()), GOAL_STATUS_COMPLETED);
    // Without a fight behavior there is nothing to fill.
    Remove(bowmen);
    // A missing unit completes this goal, whereas the soldier refill fails in the same situation.
    EXPECT_EQ(CGoalUnitRefillAmmunition(1, bowmen).DoProcess(Turn()), GOAL_STATUS_COMPLETED);
}

// --- ballistas
// ----------------------------------------------------------------------------

TEST_F(SupplyGoalTest, TheAmmunitionCartFollowsTheLastBallistaInNeed) {
    const uint32_t cart = Unit("U_AmmunitionCart", 3000.0f, 3000.0f);
    const uint32_t first = Unit("U_MilitaryBallista", 6000.0f, 3000.0f);
    const uint32_t second = Unit("U_MilitaryBallista", 3000.0f, 7000.0f);
    for (uint32_t id : {cart, first, second}) Register(id);
    ASSERT_EQ(Record(first)->GetUnitType(), UNIT_KIND_BALLISTA);
    // The second ballista has the higher ID and is also farther from the cart, 4000 against 3000.
    // Following it first shows that neither the nearest nor the first is preferred.
    ASSERT_LT(first, second);

    // The sample ballistas take no ammunition: none is in need, and the goal
    // completes at its first update.  It holds the cart while it runs.
    CGoalUnitRefillBallistas idle(1, cart);
    EXPECT_EQ(idle.Activate(), GOAL_STATUS_ACTIVE);
    // With this flag the goal is processed while its sub-goal runs, which lets it change ballistas
    // in the middle of following one.
    EXPECT_TRUE(idle.GetGoalFlags() & GOAL_FLAG_PROCESS_WITH_SUBGOAL);
    // An invisible record marks the cart as taken, so other assignments pass it over. Terminate
    // gives it back, as checked below.
    EXPECT_FALSE(Record(cart)->IsVisible());
    EXPECT_EQ(idle.Update(Turn()), GOAL_STATUS_COMPLETED);
    idle.Terminate();
    EXPECT_TRUE(Record(cart)->IsVisible());

    // Ballistas that hold up to 4 shots and have none.
    auto* props = const_cast<EGL::CBaseFightBehaviorProps*>(
        Entity(first)->GetBehavior<EGL::CBaseFightBehavior>()->GetFightProps());
    ASSERT_NE(props, nullptr);
    // Written once through the first ballista, yet the second one needs ammunition too: both use
    // the same props object. The cast is needed because the behavior hands it out as const.
    props->AmmunitionLimit = 4;
    ASSERT_TRUE(Record(first)->NeedsAmmunition());
    ASSERT_TRUE(Record(second)->NeedsAmmunition());

    CGoalUnitRefillBallistas goal(1, cart);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The cart keeps its bearing from the ballista it follows, 500 away.
    auto expectFollowing = [&](uint32_t ballista) {
        const auto* follow = dynamic_cast<const CGoalUnitControlAmmoCart*>(goal.GetCurrentSubGoal());
        ASSERT_NE(follow, nullptr);
        C2DVector wanted;
        float orientation = 0.0f;
        ASSERT_TRUE(follow->GetWantedPosition(wanted, orientation));
        const C2DVector from = Entity(ballista)->Position;
        const C2DVector towards = Entity(cart)->Position - from;
        // For the second ballista at (3000, 7000) and the cart at (3000, 3000), towards is (0,
        // -4000), scaled by 500 / 4000 to (0, -500), so the wanted place is (3000, 6500). For the
        // first at (6000, 3000) it is (5500, 3000).
        const C2DVector expected = from + towards * (500.0f / towards.GetLength());
        EXPECT_LT(wanted.GetDistance(expected), 1.0f);
    };
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);  // keeps its current sub-goal
    expectFollowing(second);

    // The followed ballista's record goes: the next in need is taken in the
    // same update.
    Units().RemoveUnit(static_cast<int32_t>(second));
    // Only the record was removed. The ballista's entity still stands there without ammunition, so
    // the choice is made from the records.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    expectFollowing(first);
    EXPECT_FALSE(Record(cart)->IsVisible());

    // Once no ballista needs ammunition the goal completes and frees the cart.
    Entity(first)->GetBehavior<EGL::CBaseFightBehavior>()->AmmunitionAmount = 4;
    // The first ballista is now filled to its limit of 4 and has no record either. The second lost
    // its record before, so nothing in need is left.
    Units().RemoveUnit(static_cast<int32_t>(first));
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_COMPLETED);
    goal.Terminate();
    EXPECT_TRUE(Record(cart)->IsVisible());
}

// --- escorts for an army's engines
// ------------------------------------------------------------------------------

class EscortServiceTest : public SupplyGoalTest {
protected:
    static constexpr int32_t kArmy = 6;
    // A unit of the type in the army (a battalion for soldier types).
    uint32_t InArmy(const char* type, float x, float y, int32_t army = kArmy) {
        // Sword types match by prefix, so their variants count as battalions too, but the bow type
        // must match exactly. Any other bow type would be created as a single unit.
        const bool soldiers = std::string(type).find("U_MilitarySword") == 0 || std::string(type) == "U_MilitaryBow";
        const uint32_t id = soldiers ? Battalion(type, x, y) : Unit(type, x, y);
        EXPECT_NE(id, 0u) << type;
        // Registered before SetArmy, since the army is set by the unit's ID in the manager that
        // holds the records.
        Register(id);
        Units().SetArmy(static_cast<int32_t>(id), army);
        return id;
    }
    CMilitaryForces& Forces() { return m_AI.General.GetForces(); }
    // The unit's goal as the class asked for, or null.
    template <class G>
    const G* GoalOf(uint32_t id) {
        // Null for a missing record, for a unit without a goal and for a goal of another class
        // alike.
        return Record(id) != nullptr ? dynamic_cast<const G*>(Record(id)->GetGoal()) : nullptr;
    }
};

TEST_F(EscortServiceTest, EachCatapultTakesItsNearestIdleAmmunitionCart) {
    const uint32_t west = InArmy("U_MilitaryCatapult", 3000.0f, 3000.0f);
    const uint32_t east = InArmy("U_MilitaryCatapult", 9000.0f, 3000.0f);
    const uint32_t nearEast = InArmy("U_AmmunitionCart", 9000.0f, 4500.0f);
    const uint32_t nearWest = InArmy("U_AmmunitionCart", 3000.0f, 4500.0f);
    const uint32_t busy = InArmy("U_AmmunitionCart", 6000.0f, 6000.0f);
    const uint32_t otherArmy = InArmy("U_AmmunitionCart", 3000.0f, 3800.0f, kArmy + 1);
    const uint32_t hidden = InArmy("U_AmmunitionCart", 3200.0f, 3200.0f);
    // The hidden cart is about 283 from the west catapult and the other army's 800, both nearer
    // than nearWest at 1500. They are thus left out by their state and army, not by distance.
    Record(hidden)->SetVisible(false);
    Record(busy)->SetGoal(std::make_unique<Testing::CScriptedGoal>("busy"));
    ASSERT_EQ(Record(nearEast)->GetUnitType(), UNIT_KIND_AMMUNITION_CART);

    m_AI.General.AssignAmmunitionCarts(kArmy);
    // The carts were created in the opposite order to their catapults, so pairing by ID would
    // cross them: nearEast is about 6185 from the west catapult, nearWest 1500.
    for (const auto& [cart, catapult] : {std::pair{nearWest, west}, std::pair{nearEast, east}}) {
        const auto* goal = GoalOf<CGoalUnitControlAmmoCart>(cart);
        ASSERT_NE(goal, nullptr) << cart;
        EXPECT_EQ(goal->GetAccompaniedID(), catapult);
        EXPECT_EQ(goal->GetDistance(), 800.0f);
        EXPECT_EQ(goal->GetDirection(), 1);
    }
    EXPECT_NE(dynamic_cast<const Testing::CScriptedGoal*>(Record(busy)->GetGoal()), nullptr) << "a busy cart keeps its goal";
    EXPECT_EQ(Record(otherArmy)->GetGoal(), nullptr);
    EXPECT_EQ(Record(hidden)->GetGoal(), nullptr);

    // Without catapults in the army nothing changes.
    Units().RemoveUnit(static_cast<int32_t>(west));
    Units().RemoveUnit(static_cast<int32_t>(east));
    // Makes the cart idle again, so that it could be taken and its staying idle has to come from
    // the lack of catapults.
    Record(nearWest)->DropGoal();
    m_AI.General.AssignAmmunitionCarts(kArmy);
    EXPECT_EQ(Record(nearWest)->GetGoal(), nullptr);
}

TEST_F(EscortServiceTest, SoldiersAccompanyTheirNearestEnginesRoundRobin) {
    const uint32_t catapult = InArmy("U_MilitaryCatapult", 3000.0f, 3000.0f);
    const uint32_t ram = InArmy("U_MilitaryBatteringRam", 9000.0f, 3000.0f);
    const uint32_t byRam = InArmy("U_MilitarySword", 9000.0f, 5000.0f);
    const uint32_t byCatapult = InArmy("U_MilitaryBow", 3000.0f, 5000.0f);
    const uint32_t third = InArmy("U_MilitarySword", 6000.0f, 8000.0f);
    // Nearer to the catapult than any soldier, 1000 against 2000, so it is skipped for its kind.
    const uint32_t cart = InArmy("U_AmmunitionCart", 3000.0f, 4000.0f);
    // The engines choose in order of their IDs, and the expected pairs below depend on the
    // catapult being first.
    ASSERT_LT(catapult, ram);

    // The catapult takes the bowmen at 2000 and the ram the swordsmen at 2000. The third battalion
    // is about 5831 from both engines, so the turn decides and not the distance.
    m_AI.General.AssignSiegeEscorts(kArmy);
    // The catapult (lower ID) chooses first, the ram next, then the
    // catapult again takes the one left.
    for (const auto& [soldier, engine] :
         {std::pair{byCatapult, catapult}, std::pair{byRam, ram}, std::pair{third, catapult}}) {
        const auto* goal = GoalOf<CGoalUnitAccompanyUnit>(soldier);
        ASSERT_NE(goal, nullptr) << soldier;
        // The cast above would accept a derived class as well; the class ID pins down the exact
        // one.
        EXPECT_EQ(goal->GetClassIdentifier(), CGoalUnitAccompanyUnit::kClassId);
        EXPECT_EQ(goal->GetAccompaniedID(), engine) << soldier;
        EXPECT_EQ(goal->GetDistance(), 800.0f);
    }
    EXPECT_EQ(Record(cart)->GetGoal(), nullptr) << "carts escort nobody";

    // Escorts with goals are not touched again.
    const CGoal* before = Record(third)->GetGoal();
    m_AI.General.AssignSiegeEscorts(kArmy);
    // Compares the pointers, because a newly assigned goal of the same kind would look alike but
    // be another object.
    EXPECT_EQ(Record(third)->GetGoal(), before);
}

TEST_F(EscortServiceTest, OnlyEnginesShortOfTheirCrewGetOneCrewEach) {
    const uint32_t catapult = InArmy("U_MilitaryCatapult", 3000.0f, 3000.0f);
    const uint32_t ram = InArmy("U_MilitaryBatteringRam", 9000.0f, 3000.0f);
    const uint32_t tower = InArmy("U_MilitarySiegeTower", 6000.0f, 9000.0f);
    // First is 1500 from the catapult and second about 2062, so first is the one chosen. The ram
    // and the tower also have idle soldiers 1500 away; distance does not explain why those get no
    // goal.
    const uint32_t first = InArmy("U_MilitarySword", 3000.0f, 4500.0f);
    const uint32_t second = InArmy("U_MilitarySword", 3500.0f, 5000.0f);
    const uint32_t byRam = InArmy("U_MilitaryBow", 9000.0f, 4500.0f);
    const uint32_t byTower = InArmy("U_MilitarySword", 6000.0f, 7500.0f);
    ASSERT_LT(catapult, ram);
    ASSERT_LT(ram, tower);

    m_AI.General.AssignCatapultCrews(kArmy);
    const auto* crew = GoalOf<CGoalUnitOperateCatapult>(first);
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->GetCatapultID(), catapult);
    EXPECT_EQ(Record(byRam)->GetGoal(), nullptr) << "a ram without a fight behavior needs no crew";
    EXPECT_EQ(Record(second)->GetGoal(), nullptr) << "one crew per engine";
    EXPECT_EQ(Record(byTower)->GetGoal(), nullptr) << "a siege tower takes battalions on board, not a crew";

    // While the first crew is on its way, the catapult wants no other.
    Turns(1);
    // The catapult still has no crew attached. What holds the second battalion back is the goal of
    // the first, which already names this catapult.
    m_AI.General.AssignCatapultCrews(kArmy);
    EXPECT_EQ(Record(second)->GetGoal(), nullptr);

    // A catapult with its crew attached wants none.
    const uint32_t manned = InArmy("U_MilitaryCatapult", 12000.0f, 9000.0f);
    // Never registered, so the gunners are in no army and count only through their attachment to
    // the catapult.
    const uint32_t gunners = Battalion("U_MilitarySword", 12000.0f, 8000.0f);
    Entity(gunners)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, manned, 0, 0);
    ASSERT_TRUE(Entity(manned)->GetBehavior<EGL::CStationaryFightBehavior>()->HasEnoughWarMachineCrew());
    const uint32_t idle = InArmy("U_MilitaryBow", 12000.0f, 10000.0f);
    // Frees the earlier candidates, so idle soldiers are at hand. With the old catapult and the
    // ram removed below, the manned catapult and the tower are the engines left, and neither may
    // take anyone.
    for (uint32_t id : {first, byRam}) Record(id)->DropGoal();
    Units().RemoveUnit(static_cast<int32_t>(catapult));
    Units().RemoveUnit(static_cast<int32_t>(ram));
    m_AI.General.AssignCatapultCrews(kArmy);
    EXPECT_EQ(Record(idle)->GetGoal(), nullptr);
    EXPECT_EQ(Record(second)->GetGoal(), nullptr);
}

// --- storage
// ------------------------------------------------------------------------------

TEST_F(SupplyGoalTest, SupplyGoalsKeepTheirClassUnitAndSubGoalThroughStorage) {
    // One cart serves all three goals. No building is registered here, so the two refill goals
    // find no destination and are stored as failed, while the ballista goal is stored running.
    const uint32_t cart = Unit("U_AmmunitionCart", 3000.0f, 3000.0f);
    const uint32_t ballista = Unit("U_MilitaryBallista", 6000.0f, 3000.0f);
    for (uint32_t id : {cart, ballista}) Register(id);
    auto* props = const_cast<EGL::CBaseFightBehaviorProps*>(
        Entity(ballista)->GetBehavior<EGL::CBaseFightBehavior>()->GetFightProps());
    // Puts the ballista in need; without it the ballista goal would complete at its first update
    // and have no sub-goal to store.
    props->AmmunitionLimit = 4;
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        using TMake = std::function<std::unique_ptr<CGoalUnitBase>()>;
        // Makers instead of finished goals, because the slot takes ownership and each storage mode
        // needs a new object.
        const TMake makers[] = {
            [&] { return std::make_unique<CGoalUnitRefill>(1, cart); },
            [&] { return std::make_unique<CGoalUnitRefillAmmunition>(1, cart); },
            [&] { return std::make_unique<CGoalUnitRefillBallistas>(1, cart); },
        };
        for (const TMake& make : makers) {
            std::unique_ptr<CGoalUnitBase> goal = make();
            // Read before the goal is moved into the slot, after which this pointer is null.
            const uint32_t classId = goal->GetClassIdentifier();
            CGoalSlot slot;
            // The ballista goal picks its ballista during an update, not on activation, so one
            // update is needed before its sub-goal exists.
            if (slot.SetGoal(std::move(goal)) == GOAL_STATUS_ACTIVE) slot.Update(Turn());
            const CGoal* original = slot.GetGoal();
            // The slot has to keep a failed goal as well, or there would be nothing to write for
            // the refill goals.
            ASSERT_NE(original, nullptr);
            CGoalSlot copy;
            // The copy starts as an empty slot, so the class of the goal has to be recovered from
            // the block itself.
            Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
            auto* read = dynamic_cast<CGoalUnitBase*>(copy.GetGoal());
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetClassIdentifier(), classId);
            EXPECT_EQ(read->GetUnitID(), cart);
            EXPECT_EQ(read->GetOwnerID(), 1);
            EXPECT_EQ(read->GetGoalStatus(), original->GetGoalStatus());
            EXPECT_EQ(read->GetGoalFlags(), original->GetGoalFlags());
            if (classId == CGoalUnitRefillBallistas::kClassId) {
                // The following of the ballista comes back with it.
                ASSERT_EQ(read->GetGoalStatus(), GOAL_STATUS_ACTIVE);
                EXPECT_NE(dynamic_cast<CGoalUnitControlAmmoCart*>(read->GetCurrentSubGoal()), nullptr);
            }
            // For the ballista goal, both slots hold a goal on the same cart. Both are emptied
            // before the next maker uses that cart.
            copy.Reset();
            slot.Reset();
        }
    }
}

}  // namespace
