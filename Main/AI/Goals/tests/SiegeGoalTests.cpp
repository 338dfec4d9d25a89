/*
 * Tests the goals that handle the siege engines of a whole army: readying them, finding crews and
 * packing them into carts. Each test enlists sample units in one army, activates a goal and drives
 * it by calling Update, either with real logic turns in between or with made-up turn numbers.
 * Results are read from the world, from the unit records and from the unit goal a battalion's
 * record holds. The recorder of removed entities must be installed before units vanish, because
 * unfolding and packing replace one entity by another and stale records would spoil the army
 * lists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/SiegeGoals.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/tests/RecordedCommand.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace siege_goal_tests {

using namespace EAI;

// What the AI core does when one of the player's units leaves the world:
// its record goes.
class CRecordRemover final : public EGL::IAIInterface {
public:
    // Keeps a reference only, so the unit manager has to outlive this object and the object must
    // be uninstalled before it dies.
    explicit CRecordRemover(CMilitaryUnitManager& units) : m_Units(units) {}
    void OnEntityRemoved(uint32_t entityId) override { m_Units.RemoveUnit(static_cast<int32_t>(entityId)); }

private:
    CMilitaryUnitManager& m_Units;
};

// Fixture with one marked army of player 1. Tests put units into it through Enlist or
// ReadyCatapult and ask for its members through ArmyUnits, which leaves out hidden records.
class SiegeGoalTest : public Testing::CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        // Remembered so that TearDown can put it back; the services are global and outlast the
        // test.
        m_PreviousAI = EGL::GetEntityServices().AI;
        InstallAI(&m_Remover);
        m_Army = m_Forces.GetFreeArmyIndex();
        // The tests expect abandoned carts in army 0, so the goal's own army must be a different
        // one. Any index from 4 up meets that.
        ASSERT_GE(m_Army, 4);
        m_Forces.MarkArmy(m_Army, true);
    }
    void TearDown() override {
        // Records go first, then the remover is uninstalled, then the world ends. Removals during
        // the base teardown therefore no longer reach this fixture.
        m_Forces.GetUnitManager().Clear();
        InstallAI(m_PreviousAI);
        CMilitarySampleWorld::TearDown();
    }
    // The unit with its record in the goal's army.
    uint32_t Enlist(uint32_t id) {
        EXPECT_NE(id, 0u);
        RecordUnit(m_Forces, id);
        // The army is set on the record, so RecordUnit has to come before it.
        EXPECT_TRUE(m_Forces.GetUnitManager().SetArmy(static_cast<int32_t>(id), m_Army));
        return id;
    }
    // A catapult of the army that has finished assembling.
    uint32_t ReadyCatapult(float x, float y) {
        const uint32_t engine = Enlist(Unit("U_MilitaryCatapult", x, y));
        // A new catapult is busy at first. Tests that need it packed or crewed at once wait here,
        // for at most 300 turns.
        EXPECT_TRUE(RunUntil(300, [&] { return !IsBusyUnit(engine); }));
        return engine;
    }
    CMilitaryUnitInfo* Record(uint32_t id) { return m_Forces.GetUnitManager().GetUnit(static_cast<int32_t>(id)); }
    int32_t ArmyOf(uint32_t id) {
        CMilitaryUnitInfo* record = Record(id);
        // -1 tells a missing record apart from army 0, which is a real result in these tests.
        return record != nullptr ? record->GetArmyID() : -1;
    }
    // The army's visible units of the kinds.
    std::vector<uint32_t> ArmyUnits(int32_t army, uint32_t kinds) {
        CMilitaryUnitManager::CUnitList units;
        m_Forces.GetUnitManager().GetUnitsOfArmy(units, army, kinds, false, false);
        std::vector<uint32_t> ids;
        for (CMilitaryUnitInfo* unit : units) ids.push_back(static_cast<uint32_t>(unit->GetUnitID()));
        return ids;
    }
    static bool CrewRequested(uint32_t engine) {
        auto* fight = Entity(engine)->GetBehavior<EGL::CStationaryFightBehavior>();
        return fight != nullptr && fight->IsCrewRequested();
    }
    // The catapult the leader's unit goal crews; 0 for any other goal.
    uint32_t CrewGoalTarget(uint32_t leader) {
        // Reads through the record without a null check, so the leader must have been enlisted.
        auto* goal = dynamic_cast<CGoalUnitOperateCatapult*>(Record(leader)->GetGoal());
        return goal != nullptr ? goal->GetCatapultID() : 0;
    }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    static void InstallAI(EGL::IAIInterface* ai) {
        // The whole set is copied and only the AI entry replaced, so the other entity services
        // stay as the world installed them.
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.AI = ai;
        EGL::SetEntityServices(services);
    }

    // Must stay ahead of the host and the remover: both are built from references into it, and
    // members are constructed in the order of declaration.
    CMilitaryForces m_Forces{1};
    Testing::CForcesHost m_Host{m_Forces};
    CRecordRemover m_Remover{m_Forces.GetUnitManager()};
    EGL::IAIInterface* m_PreviousAI = nullptr;
    int32_t m_Army = 0;
};

// --- ready
// --------------------------------------------------------------------------------

TEST_F(SiegeGoalTest, ReadyingChoosesTheCartAndEngineKindsOfEitherKindOfAPair) {
    struct SCase {
        uint32_t Mask;
        uint32_t Carts;
        uint32_t Engines;
    };
    // In these masks a cart's bit is its engine's bit shifted left by one, and naming either one
    // selects the pair. 0x4 and 0x8 both give carts 0x8 and engines 0x4. 0xA8 is 0x80 + 0x20 +
    // 0x8, so the engines are 0x40 + 0x10 + 0x4 = 0x54. 0x3 touches no pair and gives 0 for both.
    for (const SCase& c : {SCase{0x8, 0x8, 0x4}, SCase{0x4, 0x8, 0x4}, SCase{0x10, 0x20, 0x10},
                           SCase{0x80, 0x80, 0x40}, SCase{0xA8, 0xA8, 0x54}, SCase{0x44, 0x88, 0x44},
                           SCase{0x3, 0, 0}}) {
        SCOPED_TRACE(c.Mask);
        CGoalArmyReadySiegeEngines ready(1, static_cast<uint32_t>(m_Army), c.Mask);
        // Set beforehand so that the check after Activate proves the goal clears it, rather than
        // that it was never set.
        ready.SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
        ASSERT_EQ(ready.Activate(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(ready.GetGoalFlags() & GOAL_FLAG_PROCESS_WITH_SUBGOAL, 0u);
        // The carts are unfolded first, the engines crewed next.
        auto* transform = dynamic_cast<CGoalArmyTransformSiegeCarts*>(ready.GetCurrentSubGoal());
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetTypeMask(), c.Carts);
        EXPECT_EQ(transform->GetArmyID(), static_cast<uint32_t>(m_Army));
        // The transform goal is already the current one, so just the crewing goal still waits.
        ASSERT_EQ(ready.GetPendingCount(), 1u);
        auto* man = dynamic_cast<CGoalArmyManSiegeWeapons*>(ready.GetPending(0));
        ASSERT_NE(man, nullptr);
        EXPECT_EQ(man->GetSiegeEngineMask(), c.Engines);
        EXPECT_EQ(man->GetArmyID(), static_cast<uint32_t>(m_Army));
        ready.Terminate();
    }
}

TEST_F(SiegeGoalTest, ReadyingUnfoldsEveryCartPastAFailedOneAndSendsACrew) {
    const uint32_t lost = Enlist(Unit("U_CatapultCart", 3000.0f, 3000.0f));
    const uint32_t cart = Enlist(Unit("U_CatapultCart", 4500.0f, 3000.0f));
    const uint32_t hidden = Enlist(Unit("U_CatapultCart", 6000.0f, 3000.0f));
    // An invisible record marks a unit that is reserved; the goal must pass over it.
    Record(hidden)->SetVisible(false);
    const uint32_t sword = Enlist(Battalion("U_MilitarySword", 4500.0f, 3600.0f));
    Turns(2);

    CGoalArmyReadySiegeEngines ready(1, static_cast<uint32_t>(m_Army), kArmySiegeCartKinds);
    ASSERT_EQ(ready.Activate(), GOAL_STATUS_ACTIVE);
    auto* transform = dynamic_cast<CGoalArmyTransformSiegeCarts*>(ready.GetCurrentSubGoal());
    ASSERT_NE(transform, nullptr);
    // One cart goal per visible cart, in the army's order.
    auto* first = dynamic_cast<CGoalUnitTransformSiegeEngineCart*>(transform->GetCurrentSubGoal());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetUnitID(), lost);
    // Three carts are enlisted and one is hidden: the first visible one is being handled, the
    // second waits.
    ASSERT_EQ(transform->GetPendingCount(), 1u);
    EXPECT_EQ(dynamic_cast<CGoalUnitBase*>(transform->GetPending(0))->GetUnitID(), cart);

    // The first cart is gone before it unfolds: its goal fails, the next
    // cart is unfolded all the same.
    Remove(lost);
    // The condition does the work: each check updates the goal once, and the wait ends when the
    // crewing goal has become the current one.
    ASSERT_TRUE(RunUntil(3000, [&] {
        ready.Update(Turn());
        return dynamic_cast<CGoalArmyManSiegeWeapons*>(ready.GetCurrentSubGoal()) != nullptr;
    }));
    // Unfolding does not change the cart but replaces it, so the old ID is gone and the engine has
    // to be looked up in the army.
    EXPECT_EQ(Entity(cart), nullptr);
    const std::vector<uint32_t> engines = ArmyUnits(m_Army, UNIT_KIND_CATAPULT);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_NE(Entity(hidden), nullptr) << "a hidden cart is left alone";

    // The crewing goal sends the sword battalion to the new engine.
    EXPECT_EQ(CrewGoalTarget(sword), engines[0]);
    EXPECT_TRUE(CrewRequested(engines[0]));
    // The crew goal has reserved the battalion, so no other goal picks it while it walks to the
    // engine.
    EXPECT_FALSE(Record(sword)->IsVisible());
    // Ends on any status but active, so the next line tells completion from failure.
    ASSERT_TRUE(RunUntil(1500, [&] { return ready.Update(Turn()) != GOAL_STATUS_ACTIVE; }));
    EXPECT_EQ(ready.GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_TRUE(IsAttachedToWarMachine(sword));
    EXPECT_EQ(ArmyOf(engines[0]), m_Army) << "a crewed engine stays in the army";
    ready.Terminate();
}

TEST_F(SiegeGoalTest, ReadyingAnArmyWithoutCartsOrEnginesCompletes) {
    Enlist(Battalion("U_MilitarySword", 4500.0f, 3600.0f));
    CGoalArmyReadySiegeEngines ready(1, static_cast<uint32_t>(m_Army), kArmySiegeCartKinds);
    ASSERT_EQ(ready.Activate(), GOAL_STATUS_ACTIVE);
    // Added to the turn, the counter gives each update a later turn number without running the
    // logic. The limit of 10 turns a goal that never ends into a failed check instead of a hang.
    int32_t updates = 0;
    while (ready.Update(Turn() + updates) == GOAL_STATUS_ACTIVE && updates < 10) ++updates;
    EXPECT_EQ(ready.GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_LT(updates, 10);
}

// --- man siege weapons
// --------------------------------------------------------------------

TEST_F(SiegeGoalTest, AnEngineWithoutABattalionIsPackedIntoArmyZeroAtOnce) {
    const uint32_t catapult = ReadyCatapult(4500.0f, 3000.0f);
    // Shares the army with the engine, so the goal has to tell battalions from other units and not
    // merely find the army non-empty.
    Enlist(Unit("U_CatapultCart", 6000.0f, 3000.0f));  // a cart is no battalion
    CGoalArmyManSiegeWeapons man(1, static_cast<uint32_t>(m_Army), kArmyDeployedSiegeKinds);
    // Packing happens inside Activate, yet the goal stays active: completion is decided in Update.
    ASSERT_EQ(man.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Entity(catapult), nullptr);
    const std::vector<uint32_t> given = ArmyUnits(0, UNIT_KIND_CATAPULT_CART);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(Entity(given[0])->EntityType, TypeOf("U_CatapultCart"));
    // Army 0 got the cart, and the goal's army holds no deployed engine any more.
    EXPECT_TRUE(ArmyUnits(m_Army, kArmyDeployedSiegeKinds).empty());

    // The first update only notes its turn (0 means none yet).
    const int32_t first = Turn() + 1;
    EXPECT_EQ(man.Update(first), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(man.GetGoalStartTime(), static_cast<uint32_t>(first));
    // One turn after the noted start no uncrewed engine is left, so the goal need not wait for the
    // time-out.
    EXPECT_EQ(man.Update(first + 1), GOAL_STATUS_COMPLETED);

    // An army without engines of the kinds: nothing to do.
    CGoalArmyManSiegeWeapons none(1, static_cast<uint32_t>(m_Army), kArmyDeployedSiegeKinds);
    EXPECT_EQ(none.Activate(), GOAL_STATUS_COMPLETED);
}

TEST_F(SiegeGoalTest, TwoEnginesShareTheOneBattalionAndTheUncrewedArePackedAfterTheTimeOut) {
    const uint32_t first = ReadyCatapult(3000.0f, 3000.0f);
    const uint32_t second = ReadyCatapult(4500.0f, 3000.0f);
    // Far away on purpose. No logic turn runs after the goal is activated, so the battalion cannot
    // arrive before the time-out.
    const uint32_t bow = Enlist(Battalion("U_MilitaryBow", 9000.0f, 9000.0f));
    CGoalArmyManSiegeWeapons man(1, static_cast<uint32_t>(m_Army), kArmyDeployedSiegeKinds);
    ASSERT_EQ(man.Activate(), GOAL_STATUS_ACTIVE);
    // The engines are handled from the last to the first: the battalion
    // ends with the first engine.
    EXPECT_EQ(CrewGoalTarget(bow), first);
    // The request on the second engine remains although its battalion was moved on to the first:
    // both engines count as waiting for a crew.
    EXPECT_TRUE(CrewRequested(first));
    EXPECT_TRUE(CrewRequested(second));
    EXPECT_EQ(ArmyOf(second), m_Army);

    const int32_t start = Turn() + 1;
    EXPECT_EQ(man.Update(start), GOAL_STATUS_ACTIVE);
    // The time-out is exclusive: at exactly start + kTimeOut the goal still waits, one turn later
    // it gives up.
    EXPECT_EQ(man.Update(start + CGoalArmyManSiegeWeapons::kTimeOut), GOAL_STATUS_ACTIVE);
    EXPECT_NE(Entity(second), nullptr);
    EXPECT_EQ(man.Update(start + CGoalArmyManSiegeWeapons::kTimeOut + 1), GOAL_STATUS_COMPLETED);
    // Neither engine has its crew yet: both are packed and given up.
    EXPECT_EQ(Entity(first), nullptr);
    EXPECT_EQ(Entity(second), nullptr);
    EXPECT_TRUE(ArmyUnits(m_Army, kArmySiegeKinds).empty());
    // Two engines packed make two carts in army 0, while the battalion sent for them keeps its
    // army.
    EXPECT_EQ(ArmyUnits(0, UNIT_KIND_CATAPULT_CART).size(), 2u);
    EXPECT_EQ(ArmyOf(bow), m_Army);
}

TEST_F(SiegeGoalTest, CrewedEnginesGetNoBattalionAndTheGoalCompletesAtTheSecondUpdate) {
    const uint32_t catapult = ReadyCatapult(4500.0f, 3000.0f);
    const uint32_t crew = Enlist(Battalion("U_MilitarySword", 4500.0f, 3600.0f));
    const uint32_t spare = Enlist(Battalion("U_MilitaryBow", 3000.0f, 3600.0f));
    // Attached directly, which skips the walk and makes the engine crewed before the goal first
    // looks at it.
    Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, catapult, 0, 0);
    // The precondition of the whole test: with too small a crew the goal would send the spare
    // battalion.
    ASSERT_TRUE(Entity(catapult)->GetBehavior<EGL::CStationaryFightBehavior>()->HasEnoughWarMachineCrew());

    CGoalArmyManSiegeWeapons man(1, static_cast<uint32_t>(m_Army), kArmyDeployedSiegeKinds);
    ASSERT_EQ(man.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Record(spare)->GetGoal(), nullptr);
    EXPECT_EQ(Record(crew)->GetGoal(), nullptr);
    EXPECT_FALSE(CrewRequested(catapult));
    // The first update just notes the start turn, so even with nothing left to do completion takes
    // a second one.
    EXPECT_EQ(man.Update(Turn() + 1), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(man.Update(Turn() + 2), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(ArmyOf(catapult), m_Army);
}

// --- disassemble
// --------------------------------------------------------------------------

TEST_F(SiegeGoalTest, PackingTurnsTheReadyEnginesIntoCartsOfTheArmyAndLeavesABusyOne) {
    const uint32_t ready = ReadyCatapult(3000.0f, 3000.0f);
    const uint32_t busy = Enlist(Unit("U_MilitaryCatapult", 4500.0f, 3000.0f));
    Turns(2);  // a delay counts from a turn after the first
    EGL::CEventValueInt start(0x200FF, 1);
    Entity(busy)->HandleEvent(start);
    // Confirms that the event took effect; otherwise the engine would be packed and the test would
    // check nothing about busy ones.
    ASSERT_TRUE(IsBusyUnit(busy));
    const uint32_t hidden = ReadyCatapult(6000.0f, 3000.0f);
    // Hidden after it has finished assembling, so being reserved is the one reason left for
    // skipping it.
    Record(hidden)->SetVisible(false);

    CGoalArmyDisassambleSiegeEngine pack(1, static_cast<uint32_t>(m_Army));
    ASSERT_EQ(pack.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_NE(Entity(ready), nullptr) << "nothing happens before the update";
    // A single update packs what can be packed and completes; it does not wait for the busy engine
    // to become ready.
    EXPECT_EQ(pack.Update(Turn()), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(Entity(ready), nullptr);
    EXPECT_NE(Entity(busy), nullptr);
    EXPECT_NE(Entity(hidden), nullptr);
    const std::vector<uint32_t> carts = ArmyUnits(m_Army, UNIT_KIND_CATAPULT_CART);
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(Entity(carts[0])->EntityType, TypeOf("U_CatapultCart"));
    // The hidden engine still exists but is missing here, because the list leaves out invisible
    // records.
    EXPECT_EQ(ArmyUnits(m_Army, kArmyDeployedSiegeKinds), std::vector<uint32_t>{busy});
}

// --- storage
// ------------------------------------------------------------------------------

TEST_F(SiegeGoalTest, SiegeGoalsKeepTheirMembersAndPendingGoalsThroughStorage) {
    Enlist(Unit("U_CatapultCart", 3000.0f, 3000.0f));
    Enlist(Unit("U_MilitaryCatapult", 4500.0f, 3000.0f));
    Enlist(Battalion("U_MilitaryBow", 6000.0f, 3000.0f));
    const auto army = static_cast<uint32_t>(m_Army);
    // Both write modes have to give back the same goals, so the whole round trip runs once for
    // each.
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // A readying goal in its first step: the transform goal runs, the
        // crewing goal waits.
        CGoalSlot ready;
        ASSERT_EQ(ready.SetGoal(std::make_unique<CGoalArmyReadySiegeEngines>(1, army, 0x8)), GOAL_STATUS_ACTIVE);
        CGoalSlot readyCopy;
        // Reads into an empty slot, so what the checks find there came from the block and not from
        // the original goal.
        Testing::ReadFromBlock(readyCopy, Testing::WriteInBlock(ready, mode));
        auto* readyRead = dynamic_cast<CGoalArmyReadySiegeEngines*>(readyCopy.GetGoal());
        ASSERT_NE(readyRead, nullptr);
        EXPECT_EQ(readyRead->GetArmyID(), army);
        EXPECT_EQ(readyRead->GetTypeMask(), 0x8u);
        EXPECT_EQ(readyRead->GetGoalStatus(), GOAL_STATUS_ACTIVE);
        auto* transform = dynamic_cast<CGoalArmyTransformSiegeCarts*>(readyRead->GetCurrentSubGoal());
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetTypeMask(), 0x8u);
        // The nesting survives to the third level: ready goal, transform goal, cart goal.
        EXPECT_NE(dynamic_cast<CGoalUnitTransformSiegeEngineCart*>(transform->GetCurrentSubGoal()), nullptr);
        ASSERT_EQ(readyRead->GetPendingCount(), 1u);
        auto* pending = dynamic_cast<CGoalArmyManSiegeWeapons*>(readyRead->GetPending(0));
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->GetSiegeEngineMask(), 0x4u);
        EXPECT_EQ(pending->GetArmyID(), army);

        // A crewing goal after its first update.
        CGoalSlot man;
        ASSERT_EQ(man.SetGoal(std::make_unique<CGoalArmyManSiegeWeapons>(1, army, 0x54)), GOAL_STATUS_ACTIVE);
        // A start turn other than 0, since 0 would look the same as a goal that was never updated.
        ASSERT_EQ(man.Update(1234), GOAL_STATUS_ACTIVE);
        CGoalSlot manCopy;
        Testing::ReadFromBlock(manCopy, Testing::WriteInBlock(man, mode));
        auto* manRead = dynamic_cast<CGoalArmyManSiegeWeapons*>(manCopy.GetGoal());
        ASSERT_NE(manRead, nullptr);
        EXPECT_EQ(manRead->GetArmyID(), army);
        EXPECT_EQ(manRead->GetGoalStartTime(), 1234u);
        EXPECT_EQ(manRead->GetSiegeEngineMask(), 0x54u);

        CGoalSlot pack;
        pack.SetGoal(std::make_unique<CGoalArmyDisassambleSiegeEngine>(1, army));
        CGoalSlot packCopy;
        Testing::ReadFromBlock(packCopy, Testing::WriteInBlock(pack, mode));
        auto* packRead = dynamic_cast<CGoalArmyDisassambleSiegeEngine*>(packCopy.GetGoal());
        ASSERT_NE(packRead, nullptr);
        EXPECT_EQ(packRead->GetArmyID(), army);

        // Originals and copies are all ended before the next round, which builds new goals on the
        // same units.
        for (CGoalSlot* slot : {&ready, &readyCopy, &man, &manCopy, &pack, &packCopy}) slot->Reset();
    }
}

}  // namespace siege_goal_tests
