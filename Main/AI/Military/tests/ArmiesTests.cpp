/*
 * Checks a computer player's army records, attack plans and the forces object that owns them
 * together with the unit manager. The first tests use plain data; the others place units in a
 * sample world, register them with CMilitaryForces, assign them to armies and follow them through
 * losses, disbanding and the change between cart and engine. The last two write the whole state
 * out and read it back, once unchanged and once with numbers beyond the fixed records. Army
 * numbers run from 0 to 31, and the first four are in use from the start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/ArmyData.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

using namespace EAI;
using EAI::Testing::CScriptedGoal;
using EAI::Testing::CTestHost;
using EAI::Testing::SGoalLog;

// A minimum entry packs two values: the low 16 bits are the mask of kinds it covers, the high 16
// the count wanted.
TEST(ArmyDataTest, ResetAndMinimums) {
    CArmyData army;
    army.Flags = CArmyData::kFlagInUse | CArmyData::kFlagTouched;
    army.Losses = 3.0f;
    army.ResetArmy();
    // A reset swaps the in-use flag for the reserved one but leaves the touched flag standing.
    EXPECT_EQ(army.Flags, CArmyData::kFlagReserved | CArmyData::kFlagTouched);
    EXPECT_EQ(army.Losses, 0.0f);
    // With counts at 0 the entries equal their masks: 12 is catapult and its cart (4 + 8), 192
    // battering ram and cart (64 + 128), 48 siege tower and cart (16 + 32).
    EXPECT_EQ(army.MinData, (std::array<uint32_t, 6>{1, 2, 12, 192, 48, 512}));

    army.AddToMinimum(UNIT_KIND_MELEE, 2);
    army.AddToMinimum(UNIT_KIND_MELEE, 2);
    EXPECT_EQ(army.GetMinimum(UNIT_KIND_MELEE), 4u);
    EXPECT_EQ(army.MinData[0], (4u << 16) | 1u);
    // Catapult carts share the catapults' entry; several bits take the first match.
    army.AddToMinimum(UNIT_KIND_CATAPULT_CART, 3);
    EXPECT_EQ(army.GetMinimum(UNIT_KIND_CATAPULT), 3u);
    // The melee entry comes before the ranged one in the array, so its 4 is the answer whichever
    // way the bits are combined.
    EXPECT_EQ(army.GetMinimum(UNIT_KIND_RANGED | UNIT_KIND_MELEE), 4u);
    // Kinds without an entry: nothing added, minimum 0.
    army.AddToMinimum(UNIT_KIND_HERO, 5);
    EXPECT_EQ(army.GetMinimum(UNIT_KIND_HERO), 0u);
    // The count wraps within its 16 bits and leaves the mask alone.
    army.AddToMinimum(UNIT_KIND_AMMUNITION_CART, 0xFFFF);
    army.AddToMinimum(UNIT_KIND_AMMUNITION_CART, 3);
    // 65535 + 3 is 65538, which leaves 2 after the wrap at 65536.
    EXPECT_EQ(army.GetMinimum(UNIT_KIND_AMMUNITION_CART), 2u);
    EXPECT_EQ(army.MinData[5] & 0xFFFFu, 512u);
}

// Bits from 0x2000 upward move one place left and the 13 below stay. 0x3001 splits into 0x1001,
// which stays, and 0x2000, which becomes 0x4000: together 0x5001. The top bit has nowhere to go
// and drops out.
TEST(AttackPlanTest, OldLayoutOfPreferredTargetsIsConvertedOnce) {
    struct SCase {
        int32_t Old;
        int32_t New;
    };
    for (const SCase& c : {SCase{0, 0}, SCase{0x1FFF, 0x1FFF}, SCase{0x2000, 0x4000}, SCase{0x00E70000, 0x01CE0000},
                           SCase{0x40000000, static_cast<int32_t>(0x80000000u)}, SCase{static_cast<int32_t>(0x80000000u), 0},
                           SCase{0x3001, 0x5001}}) {
        EXPECT_EQ(SAttackPlan::ConvertOldPreferedTargets(c.Old), c.New) << c.Old;
    }

    SAttackPlan plan;
    // A fresh plan already holds the new layout: this is the converted form of 0x00E70000 from the
    // cases above.
    EXPECT_EQ(plan.PreferedTargets, 0x01CE0000);
    // Joined with OR, the four members give 0 only when each of them is 0.
    EXPECT_EQ(plan.ArmyID | plan.PrimaryTarget | plan.AttackTimer | plan.BlockedTargetTypes, 0);
    plan.ArmyID = 6;
    plan.PrimaryTarget = 77;
    plan.AD.AddEntity(77, 10.0f);
    plan.AttackTimer = 300;
    plan.Flags = 0x7FFF;
    // Chosen to have bits on both sides of the boundary: 0x345 must stay, 0x2000 must move when
    // the data is old and must not when it is new. A second shift would show as 0x8345.
    plan.PreferedTargets = 0x2345;
    plan.BlockedTargetTypes = 9;
    // Written now: read back unchanged in both forms.
    for (uint32_t mode : {0u, 1u}) {
        const std::string bytes = EAI::Testing::WriteInBlock(plan, mode, SAttackPlan::kSerializationVersion);
        SAttackPlan copy;
        EAI::Testing::ReadFromBlock(copy, bytes, SAttackPlan::kSerializationVersion);
        EXPECT_EQ(copy, plan) << mode;
    }
    // Stored before the flag existed: the XML lacks it, the binary block
    // has version 1; either way the targets move up once.
    std::string xml = EAI::Testing::WriteInBlock(plan, 0, SAttackPlan::kSerializationVersion);
    // Cutting the flag's element up to the end of its line leaves XML as it was stored before the
    // flag existed; the rest of the plan stays in place.
    const size_t at = xml.find("<PreferedTargetsNeedNoShifting>");
    ASSERT_NE(at, std::string::npos);
    xml.erase(at, xml.find('\n', at) - at);
    SAttackPlan fromXml;
    EAI::Testing::ReadFromBlock(fromXml, xml, SAttackPlan::kSerializationVersion);
    EXPECT_EQ(fromXml.PreferedTargets, 0x4345);
    EXPECT_EQ(fromXml.BlockedTargetTypes, 9);

    // Writes a plan's members without the shifting flag, so that a binary block of version 1 can
    // be made from the same values.
    struct SOldPlan {
        SAttackPlan Plan;
        void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
            serializer->SerializeInt32(Plan.ArmyID, "ArmyID", 1);
            serializer->SerializeInt32(Plan.PrimaryTarget, "PrimaryTarget", 1);
            serializer->BeginOfBlock("AD", 1, 1, 1);
            Plan.AD.Serialize(serializer, 1);
            serializer->EndOfBlock();
            serializer->SerializeInt32(Plan.AttackTimer, "AttackTimer", 1);
            serializer->SerializeUInt32(Plan.Flags, "Flags", 1);
            serializer->SerializeInt32(Plan.BlockedTargetTypes, "BlockedTargetTypes", 1);
            serializer->SerializeInt32(Plan.PreferedTargets, "PreferedTargets", 1);
        }
    } old{plan};
    SAttackPlan fromBinary;
    EAI::Testing::ReadFromBlock(fromBinary, EAI::Testing::WriteInBlock(old, 1, 1), SAttackPlan::kSerializationVersion);
    EXPECT_EQ(fromBinary.PreferedTargets, 0x4345);
    EXPECT_EQ(fromBinary.AD, plan.AD);
    EXPECT_EQ(fromBinary.Flags, 0x7FFFu);
}

// The goal log and the host's calls are reached through static functions and shared by the tests,
// so both are emptied first; entries of an earlier test would otherwise upset the exact
// comparisons.
class ArmiesTest : public EAI::Testing::CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        SGoalLog::Take();
        CTestHost::Calls().clear();
    }
};

// Follows army 9 through its states: handed out it is only reserved, marked it is in use and
// touched, unmarked it keeps just the touched flag and can be handed out again.
TEST_F(ArmiesTest, ArmyNumbersAreHandedOutAndTakenBackWithinRange) {
    CTestHost host;
    host.Listen(CMilitaryForces::kArmyDisbandedCallback);
    CMilitaryForces forces(3);
    for (int32_t army = 0; army < 4; ++army) {
        EXPECT_EQ(forces.GetArmyData(army)->Flags, CArmyData::kFlagInUse | CArmyData::kFlagTouched) << army;
    }
    EXPECT_EQ(forces.GetArmyData(-1), nullptr);
    EXPECT_EQ(forces.GetArmyData(32), nullptr);

    std::vector<int32_t> handedOut;
    // Armies 0 to 3 are taken, so the 28 free ones come out as 4 to 31 in ascending order, and the
    // next request gets -1.
    for (int32_t i = 0; i < 28; ++i) handedOut.push_back(forces.GetFreeArmyIndex());
    for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(handedOut[i], 4 + i);
    EXPECT_EQ(forces.GetFreeArmyIndex(), -1);
    EXPECT_EQ(forces.GetArmyData(9)->Flags, CArmyData::kFlagReserved);

    EXPECT_TRUE(forces.MarkArmy(9, true));
    EXPECT_EQ(forces.GetArmyData(9)->Flags, CArmyData::kFlagInUse | CArmyData::kFlagTouched);
    // DisbandUnusedArmy refuses an army in use; it must be unmarked first.
    EXPECT_FALSE(forces.DisbandUnusedArmy(9));
    EXPECT_TRUE(forces.MarkArmy(9, false));
    EXPECT_EQ(forces.GetArmyData(9)->Flags, CArmyData::kFlagTouched);
    // Every other army is in use or reserved at this point, so 9 is the only number left to give.
    EXPECT_EQ(forces.GetFreeArmyIndex(), 9);
    for (int32_t army : {-1, 32, 1000}) EXPECT_FALSE(forces.MarkArmy(army, false)) << army;
    // The entry joins the number the forces were made with and the army. There is just one: the
    // refused disbanding and the numbers out of range report nothing.
    EXPECT_EQ(CTestHost::Calls(), (std::vector<std::string>{"3|9"}));

    // A reserved army that was never used is free again once disbanded.
    EXPECT_TRUE(forces.DisbandUnusedArmy(10));
    EXPECT_EQ(forces.GetFreeArmyIndex(), 10);
    for (int32_t army : {0, 3, 32, -1}) EXPECT_FALSE(forces.DisbandArmy(army)) << army;
    EXPECT_FALSE(forces.DisbandUnusedArmy(2));  // in use from the start
}

// Takes units from registration through the spawned queue, counting, strength and losses to the
// disbanding of their army. The steps build on each other, so the order matters.
TEST_F(ArmiesTest, UnitsJoinLeaveAndAreCounted) {
    CMilitaryForces forces(1);
    const int32_t sword = static_cast<int32_t>(Battalion("U_MilitarySword", 2000.0f, 2000.0f));
    const int32_t sword2 = static_cast<int32_t>(Battalion("U_MilitarySword", 2500.0f, 2000.0f));
    const int32_t bow = static_cast<int32_t>(Battalion("U_MilitaryBow", 3000.0f, 2000.0f));
    const int32_t ballista = static_cast<int32_t>(Unit("U_MilitaryBallista", 4000.0f, 4000.0f));
    const int32_t catapult = static_cast<int32_t>(Unit("U_MilitaryCatapult", 5000.0f, 4000.0f));
    const int32_t leader = static_cast<int32_t>(Unit("U_MilitaryLeader", 6000.0f, 4000.0f));
    const int32_t gone = static_cast<int32_t>(Unit("U_MilitaryLeader", 6500.0f, 4000.0f));
    for (int32_t id : {sword, sword2, bow, catapult}) forces.RegisterUnit(id, ClassifyUnit(id, 0x1FFF), false);
    forces.RegisterUnit(ballista, UNIT_KIND_BALLISTA, false);
    // With true as the last argument a unit only enters the spawned queue; the unit manager does
    // not know it until RegisterSpawnedUnits runs.
    forces.RegisterUnit(leader, UNIT_KIND_UNKNOWN_LEADER, true);
    forces.RegisterUnit(gone, UNIT_KIND_UNKNOWN_LEADER, true);
    CMilitaryUnitManager& units = forces.GetUnitManager();
    // A ballista goes straight to the stationary army on registration, without a call to SetArmy.
    EXPECT_EQ(units.GetUnit(ballista)->GetArmyID(), kArmyStationary);
    EXPECT_EQ(units.GetUnit(leader), nullptr);
    EXPECT_EQ(forces.GetSpawnedQueue(), (std::vector<int32_t>{leader, gone}));
    // Removed while still waiting, so that registering has to empty the queue and yet drop the
    // unit that no longer exists.
    Remove(static_cast<uint32_t>(gone));
    forces.RegisterSpawnedUnits();
    EXPECT_TRUE(forces.GetSpawnedQueue().empty());
    ASSERT_NE(units.GetUnit(leader), nullptr);
    EXPECT_EQ(units.GetUnit(gone), nullptr);

    units.SetArmy(sword2, kArmyDefend);
    units.GetUnit(bow)->SetVisible(false);
    EXPECT_EQ(forces.CountFreeUnits(UNIT_KIND_MELEE, 0), 2);
    // With 0 both sword battalions count, with 1 the one in kArmyDefend is left out.
    EXPECT_EQ(forces.CountFreeUnits(UNIT_KIND_MELEE, 1), 1);
    EXPECT_EQ(forces.CountFreeUnits(UNIT_KIND_RANGED, 0), 0);  // hidden

    const int32_t army = forces.GetFreeArmyIndex();
    forces.MarkArmy(army, true);
    units.SetArmy(sword, army);
    units.SetArmy(catapult, army);
    units.SetArmy(bow, army);
    // Sword 0.5, catapult 0.75 and the hidden bow 0.35 make 1.6. Strength counts hidden units,
    // unlike CountFreeUnits above.
    EXPECT_FLOAT_EQ(forces.GetArmyStrength(army), 0.5f + 0.75f + 0.35f);  // hidden ones count
    units.GetUnit(catapult)->SetGoal(std::make_unique<CScriptedGoal>("siege"));

    // Losses: a destroyed unit of an army in use adds its weight.
    forces.OnUnitDestroyed(sword);
    // The weight of the sword battalion, added because the army was marked in use before the unit
    // was lost.
    EXPECT_FLOAT_EQ(forces.GetArmyData(army)->Losses, 0.5f);
    EXPECT_EQ(units.GetUnit(sword), nullptr);
    forces.OnUnitDestroyed(ballista);  // army 1 is in use too
    EXPECT_FLOAT_EQ(forces.GetArmyData(kArmyStationary)->Losses, 0.1f);

    // Disbanding sends the remaining units back to kArmyUnassigned and takes their goals away, so
    // no unit goes on with a task of the old army.
    EXPECT_TRUE(forces.DisbandArmy(army));
    EXPECT_EQ(units.GetUnit(catapult)->GetArmyID(), kArmyUnassigned);
    EXPECT_EQ(units.GetUnit(bow)->GetArmyID(), kArmyUnassigned);
    EXPECT_EQ(units.GetUnit(catapult)->GetGoal(), nullptr);
    EXPECT_EQ(SGoalLog::Take(), (std::vector<std::string>{"A:siege", "T:siege"}));
    EXPECT_TRUE(units.GetArmyList(army).empty());

    // Once the army is no longer in use, its losses stop counting.
    forces.MarkArmy(army, false);
    units.SetArmy(catapult, army);
    forces.OnUnitDestroyed(catapult);
    // The catapult would have brought the losses to 1.25. They stay at 0.5, which also shows that
    // unmarking the army does not clear what was counted before.
    EXPECT_FLOAT_EQ(forces.GetArmyData(army)->Losses, 0.5f);
}

// The engine must be registered and take over the cart's army, or the army would lose the unit
// with each change. Both the catapult cart and the siege engine cart become a catapult.
TEST_F(ArmiesTest, CartsBecomeEnginesOfTheirArmy) {
    CMilitaryForces forces(1);
    struct SCase {
        const char* Cart;
        uint32_t Kind;
    };
    float x = 2000.0f;
    for (const SCase& c : {SCase{"U_CatapultCart", UNIT_KIND_CATAPULT}, SCase{"U_SiegeEngineCart", UNIT_KIND_CATAPULT},
                           SCase{"U_SiegeTowerCart", UNIT_KIND_SIEGE_TOWER},
                           SCase{"U_BatteringRamCart", UNIT_KIND_BATTERING_RAM}}) {
        SCOPED_TRACE(c.Cart);
        const int32_t cart = static_cast<int32_t>(Unit(c.Cart, x, 3000.0f));
        x += 1500.0f;
        forces.RegisterUnit(cart, ClassifyUnit(static_cast<uint32_t>(cart), 0x1FFF), false);
        forces.GetUnitManager().SetArmy(cart, 6);
        const uint32_t engine = forces.TransformCartToEngine(cart);
        ASSERT_NE(engine, 0u);
        // The mask leaves out unknown leaders and merchants, so the answer has to be the engine's
        // own kind.
        EXPECT_EQ(ClassifyUnit(engine, kAllMilitaryKinds), c.Kind);
        ASSERT_NE(forces.GetUnitManager().GetUnit(static_cast<int32_t>(engine)), nullptr);
        EXPECT_EQ(forces.GetUnitManager().GetUnit(static_cast<int32_t>(engine))->GetArmyID(), 6);
    }
    // Neither a cart nor an existing entity: no engine.
    const int32_t catapult = static_cast<int32_t>(Unit("U_MilitaryCatapult", 9000.0f, 3000.0f));
    EXPECT_EQ(forces.TransformCartToEngine(catapult), 0u);
    EXPECT_EQ(forces.TransformCartToEngine(0), 0u);
    EXPECT_EQ(forces.TransformCartToEngine(-5), 0u);
}

// The way back: the engine entity disappears, and the cart that replaces it is registered in the
// same army. There is no case for the siege engine cart, since a catapult is packed into the
// catapult cart.
TEST_F(ArmiesTest, EnginesGoBackIntoTheCartOfTheirTypeAndArmy) {
    CMilitaryForces forces(1);
    struct SCase {
        const char* Engine;
        const char* Cart;
    };
    float x = 2000.0f;
    for (const SCase& c : {SCase{"U_MilitaryCatapult", "U_CatapultCart"},
                           SCase{"U_MilitarySiegeTower", "U_SiegeTowerCart"},
                           SCase{"U_MilitaryBatteringRam", "U_BatteringRamCart"}}) {
        SCOPED_TRACE(c.Engine);
        const int32_t engine = static_cast<int32_t>(Unit(c.Engine, x, 3000.0f));
        x += 1500.0f;
        forces.RegisterUnit(engine, ClassifyUnit(static_cast<uint32_t>(engine), 0x1FFF), false);
        forces.GetUnitManager().SetArmy(engine, 7);
        // An engine can be busy after it is placed, and a busy one is not packed, as the end of
        // this test shows; so wait until it is idle.
        ASSERT_TRUE(RunUntil(300, [&] { return !IsBusyUnit(static_cast<uint32_t>(engine)); }));
        const uint32_t cart = forces.ReturnEngineToCart(engine);
        ASSERT_NE(cart, 0u);
        EXPECT_EQ(Entity(cart)->EntityType, TypeOf(c.Cart));
        EXPECT_EQ(Entity(static_cast<uint32_t>(engine)), nullptr);
        ASSERT_NE(forces.GetUnitManager().GetUnit(static_cast<int32_t>(cart)), nullptr);
        EXPECT_EQ(forces.GetUnitManager().GetUnit(static_cast<int32_t>(cart))->GetArmyID(), 7);
    }

    // A crewed catapult: its crew's leader gives up its goal, and the
    // catapult is packed.
    CTestHost host;
    const int32_t leader = static_cast<int32_t>(Battalion("U_MilitarySword", 2000.0f, 6000.0f));
    const int32_t catapult = static_cast<int32_t>(Unit("U_MilitaryCatapult", 2400.0f, 6000.0f));
    forces.RegisterUnit(leader, UNIT_KIND_MELEE, false);
    forces.RegisterUnit(catapult, UNIT_KIND_CATAPULT, false);
    // The leader gets a goal first so that its loss can be seen: packing the catapult must free
    // the crew's leader from its task as well.
    forces.GetUnitManager().GetUnit(leader)->SetGoal(std::make_unique<CScriptedGoal>("crew"));
    ASSERT_NE(forces.GetUnitManager().GetUnit(leader)->GetGoal(), nullptr);
    Entity(static_cast<uint32_t>(leader))
        ->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, static_cast<uint32_t>(catapult), 0, 0);
    const uint32_t packed = forces.ReturnEngineToCart(catapult);
    EXPECT_NE(packed, 0u);
    EXPECT_EQ(forces.GetUnitManager().GetUnit(leader)->GetGoal(), nullptr);
    // The catapult was never put into an army, so its cart has none either.
    EXPECT_EQ(forces.GetUnitManager().GetUnit(static_cast<int32_t>(packed))->GetArmyID(), 0);

    // An engine still being assembled stays as it is.
    const uint32_t assembling = Unit("U_MilitaryCatapult", 6000.0f, 6000.0f);
    Turns(2);  // a delay counts from a turn after the first
    EGL::CEventValueInt start(0x200FF, 1);
    Entity(assembling)->HandleEvent(start);
    // Make sure that the event has made the engine busy; otherwise the refusal that follows could
    // have another cause.
    ASSERT_TRUE(IsBusyUnit(assembling));
    EXPECT_EQ(forces.ReturnEngineToCart(static_cast<int32_t>(assembling)), 0u);
    EXPECT_NE(Entity(assembling), nullptr);

    // Neither an engine nor an existing entity: no cart.
    EXPECT_EQ(forces.ReturnEngineToCart(leader), 0u);
    EXPECT_NE(Entity(static_cast<uint32_t>(leader)), nullptr);
    EXPECT_EQ(forces.ReturnEngineToCart(0), 0u);
    EXPECT_EQ(forces.ReturnEngineToCart(-5), 0u);
}

// Plans form a queue, first in, first out, although the stored form calls it a stack. The army
// numbers are deliberately unsorted, so an order by number would fail.
TEST_F(ArmiesTest, AttackPlansLeaveInTheOrderTheyCame) {
    CMilitaryForces forces(2);
    SAttackPlan plan;
    for (int32_t army : {5, 7, 6}) {
        plan.ArmyID = army;
        plan.AttackTimer = army * 10;
        // The second argument decides whether the plan also marks its army as in use; army 6 is
        // pushed without it.
        EXPECT_TRUE(forces.PushAttackPlan(plan, army != 6));
    }
    EXPECT_TRUE(forces.GetArmyData(5)->Flags & CArmyData::kFlagInUse);
    EXPECT_FALSE(forces.GetArmyData(6)->Flags & CArmyData::kFlagInUse);
    // No plan for an army without a record.
    for (int32_t army : {-1, 32}) {
        plan.ArmyID = army;
        EXPECT_FALSE(forces.PushAttackPlan(plan, true));
    }
    // The two refused plans must not have entered the queue, so only armies 5, 7 and 6 are
    // counted.
    EXPECT_EQ(forces.GetAttackPlanCount(), 3u);
    SAttackPlan out;
    for (int32_t army : {5, 7, 6}) {
        ASSERT_TRUE(forces.PopAttackPlan(out));
        EXPECT_EQ(out.ArmyID, army);
        EXPECT_EQ(out.AttackTimer, army * 10);
    }
    // An empty queue answers false, which ends a loop of pops.
    EXPECT_FALSE(forces.PopAttackPlan(out));
}

// Fills each member that is stored with a value unlike its default, so that a member skipped in
// writing or reading shows up in the comparison.
TEST_F(ArmiesTest, TheGeneralsMilitaryMembersSurviveBothForms) {
    const int32_t sword = static_cast<int32_t>(Battalion("U_MilitarySword", 2000.0f, 2000.0f));
    const int32_t catapult = static_cast<int32_t>(Unit("U_MilitaryCatapult", 5000.0f, 4000.0f));
    CMilitaryForces forces(4);
    forces.RegisterUnit(sword, UNIT_KIND_MELEE, false);
    forces.RegisterUnit(catapult, UNIT_KIND_CATAPULT, false);
    // No entity 99 is made. The queue holds bare IDs and does not check them until the spawned
    // units are registered.
    forces.RegisterUnit(99, UNIT_KIND_UNKNOWN_LEADER, true);
    const int32_t army = forces.GetFreeArmyIndex();
    // The catapult joins before the sword, the reverse of their registration, so an army list
    // rebuilt in the order of registration would be noticed.
    forces.GetUnitManager().SetArmy(catapult, army);
    forces.GetUnitManager().SetArmy(sword, army);  // the army's order: catapult, sword
    forces.GetUnitManager().GetUnit(sword)->SetVisible(false);
    forces.GetUnitManager().GetUnit(catapult)->SetGoal(std::make_unique<CScriptedGoal>("siege"));
    forces.GetArmyData(army)->AddToMinimum(UNIT_KIND_MELEE, 3);
    // 1.25 has an exact binary form, which lets the value read back be compared without a
    // tolerance.
    forces.GetArmyData(army)->Losses = 1.25f;
    SAttackPlan plan;
    plan.ArmyID = army;
    plan.AD.AddTerritory(3);
    forces.PushAttackPlan(plan, true);

    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        const std::string bytes = EAI::Testing::WriteInBlock(forces, mode);
        if (mode == 0) {
            // Saved data depends on these names; changing one in the code would leave older XML
            // unread.
            for (const char* name : {"<MilitaryUnitManager", "<UnitIDToUnitInfoMap", "<Element", "<UnitInfo",
                                     "<UnitGoal", "<SpawnedMilitaryQueue", "<Entry>", "<AttackPlanStack",
                                     "<AttackPlan", "<ArmyDataArray", "<ArmyData", "<MinData", "<MinType>"}) {
                EXPECT_NE(bytes.find(name), std::string::npos) << name;
            }
        }
        CMilitaryForces copy(4);
        EAI::Testing::ReadFromBlock(copy, bytes);
        CMilitaryUnitManager& units = copy.GetUnitManager();
        ASSERT_EQ(units.GetUnitCount(), 2u);
        // Read back, the army keeps its order.
        ASSERT_EQ(units.GetArmyList(army).size(), 2u);
        EXPECT_EQ(units.GetArmyList(army)[0]->GetUnitID(), catapult);
        EXPECT_EQ(units.GetArmyList(army)[1]->GetUnitID(), sword);
        EXPECT_FALSE(units.GetUnit(sword)->IsVisible());
        EXPECT_EQ(units.GetUnit(sword)->GetStoredUnitType(), UNIT_KIND_MELEE);
        EXPECT_TRUE(units.GetUnit(catapult)->HasGoalOfClass(CScriptedGoal::kClassId));
        EXPECT_EQ(copy.GetSpawnedQueue(), (std::vector<int32_t>{99}));
        EXPECT_EQ(copy.GetArmyData(army)->MinData, forces.GetArmyData(army)->MinData);
        EXPECT_EQ(copy.GetArmyData(army)->Flags, forces.GetArmyData(army)->Flags);
        EXPECT_EQ(copy.GetArmyData(army)->Losses, 1.25f);
        SAttackPlan read;
        ASSERT_TRUE(copy.PopAttackPlan(read));
        EXPECT_EQ(read, plan);
        // The copy's units and their goals are dropped before the copy itself goes out of scope
        // and the next form is read.
        units.Clear();
    }
    forces.GetUnitManager().Clear();
    // Taken last, so that entries written while the units were cleared are removed from the shared
    // log too.
    SGoalLog::Take();
}

// Stored data may name more armies or entries than the fixed arrays hold. Reading must neither
// write past them nor let the surplus replace a valid record.
TEST_F(ArmiesTest, StoredCountsAndArmyNumbersBeyondTheRecordsAreDropped) {
    CMilitaryForces forces(4);
    forces.RegisterUnit(50, 0, false);
    forces.GetUnitManager().SetArmy(50, 6);
    SAttackPlan plan;
    plan.ArmyID = 6;
    forces.PushAttackPlan(plan, true);
    forces.GetArmyData(31)->Losses = 31.0f;
    std::string xml = EAI::Testing::WriteInBlock(forces, 0);

    // ASSERT_NE leaves only this lambda, not the test; a missing text is reported, but the lines
    // after the call still run.
    auto replaceFirst = [&xml](const std::string& from, const std::string& to) {
        const size_t at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    };
    // A unit in army 40 and a plan for army 33; a 33rd army record; a
    // seventh minimum entry.
    replaceFirst("<ArmyID>6</ArmyID>", "<ArmyID>40</ArmyID>");
    // The same text is searched twice on purpose. The unit's army is written before the plan's,
    // and once the first is 40 the next hit is the plan's.
    replaceFirst("<ArmyID>6</ArmyID>", "<ArmyID>33</ArmyID>");
    // The last record is that of army 31. Its copy, with losses of 99 in place of 31, goes in
    // right behind it and becomes the 33rd.
    const size_t lastArmy = xml.rfind("<ArmyData");
    const size_t end = xml.find("</ArmyData>", lastArmy) + std::string("</ArmyData>").size();
    std::string extra = xml.substr(lastArmy, end - lastArmy);
    const size_t losses = extra.find("<Losses>");
    extra.replace(losses, extra.find("</Losses>") - losses, "<Losses>99");
    xml.insert(end, "\n" + extra);
    replaceFirst("<MinType>", "<MinType>7</MinType><MinType>");

    CMilitaryForces copy(4);
    EAI::Testing::ReadFromBlock(copy, xml);
    ASSERT_NE(copy.GetUnitManager().GetUnit(50), nullptr);
    // The unit itself is kept and only loses its army, whereas the plan for army 33 is dropped as
    // a whole.
    EXPECT_EQ(copy.GetUnitManager().GetUnit(50)->GetArmyID(), kArmyUnassigned);
    EXPECT_EQ(copy.GetAttackPlanCount(), 0u);
    // Still 31, not 99: the surplus record was not written over the last valid one.
    EXPECT_EQ(copy.GetArmyData(31)->Losses, 31.0f);
    // Army 0 is stored first, so it received the extra entry: its six places now hold 7, 1, 2, 12,
    // 192 and 48, and the 512 falls off the end.
    EXPECT_EQ(copy.GetArmyData(0)->MinData[0], 7u);  // the stored values in order, the surplus dropped
}

}  // namespace
