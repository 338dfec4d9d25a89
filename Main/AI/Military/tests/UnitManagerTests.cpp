/*
 * Checks the military unit manager's bookkeeping: which army list a unit stands in and in what
 * order, which units a query returns, and when goals end. The tests share a fixture that places
 * four units in a sample world with ascending IDs, so that a list in ID order can be told from one
 * in the order of the SetArmy calls. Goals are scripted ones that write to a shared log, which the
 * tests compare with the expected sequence of events. One test also writes a manager out and reads
 * it into a second one to compare their army orders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"

namespace {

using namespace EAI;
using EAI::Testing::CScriptedGoal;
using EAI::Testing::SGoalLog;

// Reduces a unit list to its IDs and keeps the order, so that comparisons test order as well as
// membership.
std::vector<int32_t> IDs(const CMilitaryUnitManager::CUnitList& units) {
    std::vector<int32_t> ids;
    for (const CMilitaryUnitInfo* unit : units) ids.push_back(unit->GetUnitID());
    return ids;
}

class UnitManagerTest : public EAI::Testing::CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        // The log is shared between tests; taking it here drops what an earlier test may have
        // left.
        SGoalLog::Take();
        // Made in this order, so that the IDs ascend: sword, bow, catapult, hero.
        m_Sword = static_cast<int32_t>(Battalion("U_MilitarySword", 2000.0f, 2000.0f));
        m_Bow = static_cast<int32_t>(Battalion("U_MilitaryBow", 3000.0f, 2000.0f));
        m_Catapult = static_cast<int32_t>(Unit("U_MilitaryCatapult", 4000.0f, 4000.0f));
        m_Hero = static_cast<int32_t>(Unit("H_Knight_Song", 5000.0f, 4000.0f));
        // The expected lists are written for this ID order; were it to differ, their failures
        // would say nothing about the manager.
        ASSERT_LT(m_Sword, m_Bow);
        ASSERT_LT(m_Bow, m_Catapult);
        ASSERT_LT(m_Catapult, m_Hero);
    }
    int32_t m_Sword = 0;
    int32_t m_Bow = 0;
    int32_t m_Catapult = 0;
    int32_t m_Hero = 0;
};

TEST_F(UnitManagerTest, ArmyListsAreRebuiltInIDOrderAndMovedUnitsAppended) {
    CMilitaryUnitManager units;
    for (int32_t id : {m_Hero, m_Sword, m_Catapult}) units.AddUnit(id);
    // Added as hero, sword, catapult, yet listed by ID.
    EXPECT_EQ(IDs(units.GetArmyList(0)), (std::vector<int32_t>{m_Sword, m_Catapult, m_Hero}));
    EXPECT_EQ(units.GetUnit(m_Sword)->GetStoredUnitType(), UNIT_KIND_MELEE);  // classified on the way

    // The goal marks the record: had the second AddUnit replaced it, the new record would have no
    // goal.
    units.GetUnit(m_Hero)->SetGoal(std::make_unique<CScriptedGoal>("kept"));
    units.AddUnit(m_Hero);  // already there: nothing changes
    EXPECT_NE(units.GetUnit(m_Hero)->GetGoal(), nullptr);

    // SetArmy appends to the target list, so the hero, moved first, stands before the sword
    // despite its higher ID.
    EXPECT_TRUE(units.SetArmy(m_Hero, 5));
    EXPECT_TRUE(units.SetArmy(m_Sword, 5));
    EXPECT_EQ(IDs(units.GetArmyList(5)), (std::vector<int32_t>{m_Hero, m_Sword}));
    EXPECT_EQ(IDs(units.GetArmyList(0)), (std::vector<int32_t>{m_Catapult}));
    EXPECT_FALSE(units.SetArmy(m_Bow, 5));  // no record
    // Armies run from 0 to 31. A refused call leaves the unit where it was, as the check for army
    // 5 below shows.
    EXPECT_FALSE(units.SetArmy(m_Sword, -1));
    EXPECT_FALSE(units.SetArmy(m_Sword, 32));
    EXPECT_EQ(units.GetUnit(m_Sword)->GetArmyID(), 5);

    // The next add puts every list back into ID order.
    units.AddUnit(m_Bow);
    EXPECT_EQ(IDs(units.GetArmyList(5)), (std::vector<int32_t>{m_Sword, m_Hero}));
    EXPECT_TRUE(units.SetArmy(m_Bow, 5));
    EXPECT_EQ(IDs(units.GetArmyList(5)), (std::vector<int32_t>{m_Sword, m_Hero, m_Bow}));
    units.RemoveUnit(m_Hero);
    EXPECT_EQ(IDs(units.GetArmyList(5)), (std::vector<int32_t>{m_Sword, m_Bow}));
    EXPECT_EQ(units.GetUnit(m_Hero), nullptr);
    // One activation from SetGoal and one termination from RemoveUnit; there is no "P" entry
    // because Update was not called.
    EXPECT_EQ(SGoalLog::Take(), (std::vector<std::string>{"A:kept", "T:kept"}));  // ended before it went
    units.RemoveUnit(m_Hero);  // nothing left to remove
    EXPECT_EQ(units.GetUnitCount(), 3u);
}

// The order SetArmy gave the armies decides which units the AI takes
// first: a stored manager reads back to the same order, and stores the same
// bytes again.
TEST_F(UnitManagerTest, ArmyOrdersSurviveASaveAndLoad) {
    CMilitaryUnitManager units;
    for (int32_t id : {m_Sword, m_Bow, m_Catapult, m_Hero}) units.AddUnit(id);
    for (int32_t id : {m_Hero, m_Sword}) units.SetArmy(id, 5);
    // Setting the army a unit is already in moves it to the end: bow, catapult becomes catapult,
    // bow after the first call and bow, catapult again after the second.
    for (int32_t id : {m_Bow, m_Catapult}) units.SetArmy(id, 0);  // army 0 now: bow, catapult
    ASSERT_EQ(IDs(units.GetArmyList(0)), (std::vector<int32_t>{m_Bow, m_Catapult}));
    ASSERT_EQ(IDs(units.GetArmyList(5)), (std::vector<int32_t>{m_Hero, m_Sword}));
    // Leaves army 0 as catapult, bow. Neither this nor hero, sword in army 5 is in ID order, so a
    // load that sorted the lists would be noticed.
    units.SetArmy(m_Bow, 0);  // to the end of its own army
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        const std::string bytes = EAI::Testing::WriteInBlock(units, mode);
        CMilitaryUnitManager copy;
        EAI::Testing::ReadFromBlock(copy, bytes);
        EXPECT_EQ(IDs(copy.GetArmyList(0)), (std::vector<int32_t>{m_Catapult, m_Bow}));
        EXPECT_EQ(IDs(copy.GetArmyList(5)), (std::vector<int32_t>{m_Hero, m_Sword}));
        EXPECT_TRUE(EAI::Testing::WriteInBlock(copy, mode) == bytes);
        // The next add still sorts every army by ID.
        copy.RemoveUnit(m_Catapult);
        // Removing the catapult, a unit of army 0, re-sorts army 5 too: hero, sword becomes sword,
        // hero.
        EXPECT_EQ(IDs(copy.GetArmyList(5)), (std::vector<int32_t>{m_Sword, m_Hero}));
    }
}

TEST_F(UnitManagerTest, QueriesFilterByKindVisibilityAndArmy) {
    CMilitaryUnitManager units;
    for (int32_t id : {m_Sword, m_Bow, m_Catapult, m_Hero}) units.AddUnit(id);
    units.GetUnit(m_Bow)->SetVisible(false);
    units.SetArmy(m_Catapult, 4);
    units.SetArmy(m_Sword, 4);

    CMilitaryUnitManager::CUnitList out{units.GetUnit(m_Hero)};  // emptied first
    units.GetUnits(out, UNIT_KIND_MELEE | UNIT_KIND_RANGED, false);
    // The bow matches the mask but is hidden; the last argument set to true lets it in.
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Sword}));
    units.GetUnits(out, UNIT_KIND_MELEE | UNIT_KIND_RANGED, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Sword, m_Bow}));
    units.GetUnits(out, kAllMilitaryKinds, false);
    // GetUnits goes by ID across armies: the sword comes before the catapult, though army 4 holds
    // them the other way round.
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Sword, m_Catapult, m_Hero}));

    // The two flags are, in order, whether hidden units count and whether the output keeps its
    // contents.
    units.GetUnitsOfArmy(out, 4, kAllMilitaryKinds, false, false);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Catapult, m_Sword}));  // the army's order
    units.GetUnitsOfArmy(out, 0, UNIT_KIND_HERO, false, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Catapult, m_Sword, m_Hero}));
    units.GetUnitsOfArmy(out, 0, UNIT_KIND_RANGED, false, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Catapult, m_Sword, m_Hero}));  // hidden
    units.GetUnitsOfArmy(out, 0, UNIT_KIND_RANGED, true, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Catapult, m_Sword, m_Hero, m_Bow}));
    // Every kind: the output is emptied even when asked to append.
    units.GetUnitsOfArmy(out, 0, 0xFFFFFFFFu, true, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Bow, m_Hero}));
    units.GetUnitsOfArmy(out, 0, 0xFFFFFFFFu, false, true);
    EXPECT_EQ(IDs(out), (std::vector<int32_t>{m_Hero}));
    // Without appending, an army with no units leaves an empty output and no remains of the last
    // query.
    units.GetUnitsOfArmy(out, 9, kAllMilitaryKinds, true, false);
    EXPECT_TRUE(out.empty());
}

TEST_F(UnitManagerTest, UpdateRunsGoalsAndClearEndsThem) {
    CMilitaryUnitManager units;
    for (int32_t id : {m_Sword, m_Catapult}) units.AddUnit(id);
    units.GetUnit(m_Sword)->SetGoal(std::make_unique<CScriptedGoal>("s", GOAL_STATUS_ACTIVE,
                                                                     std::vector<int32_t>{GOAL_STATUS_COMPLETED}));
    units.GetUnit(m_Catapult)->SetGoal(std::make_unique<CScriptedGoal>("c"));
    // The scripted goal of the sword completes in the first update but still holds its slot; the
    // second update terminates it. Hence "T:s" stands between the two "P:c" entries, and "T:c"
    // comes from Clear.
    units.Update(1);
    units.Update(2);  // the completed goal is removed from its slot
    EXPECT_EQ(units.GetUnit(m_Sword)->GetGoal(), nullptr);
    EXPECT_NE(units.GetUnit(m_Catapult)->GetGoal(), nullptr);
    units.SetArmy(m_Catapult, 7);
    units.Clear();
    EXPECT_EQ(units.GetUnitCount(), 0u);
    EXPECT_TRUE(units.GetArmyList(7).empty());
    EXPECT_EQ(SGoalLog::Take(), (std::vector<std::string>{"A:s", "A:c", "P:s", "P:c", "T:s", "P:c", "T:c"}));
    // No goal object may outlive its record.
    EXPECT_EQ(SGoalLog::Get().Live, 0);
}

}  // namespace
