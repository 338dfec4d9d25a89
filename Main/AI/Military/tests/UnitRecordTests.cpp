/*
 * Tests what a single unit record answers about its entity, and the classification and weights
 * those answers rest on. A record is built from an entity ID and looks its entity up when asked,
 * so the tests change or remove entities behind its back and ask again. Classification turns an
 * entity and a mask of wanted kinds into one kind bit or 0, and the weight of that kind is the
 * base of a unit's strength. The remaining tests cover being able to act, the delayed finding of
 * the kind, and what setting a goal changes in the record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Goals/Goal.h"
#include "AI/Goals/tests/ScriptedGoal.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EAI::Testing::CScriptedGoal, EAI::Testing::CScriptedGoal::kClassId);

namespace {

using namespace EAI;

class UnitRecordTest : public EAI::Testing::CMilitarySampleWorld {};

// Each row asks for one entity with one mask. The rows reuse entities with different masks to show
// which rule answers first and that an entity caught by the leader rule is not passed on to the
// later ones.
TEST_F(UnitRecordTest, ClassifyUnitFollowsTheRuleOrder) {
    const uint32_t swords = Battalion("U_MilitarySword", 2000.0f, 2000.0f);
    const uint32_t bows = Battalion("U_MilitaryBow", 3000.0f, 2000.0f);
    ASSERT_NE(swords, 0u);
    ASSERT_NE(bows, 0u);
    const uint32_t bareLeader = Unit("U_MilitaryLeader", 4000.0f, 2000.0f);
    const uint32_t catapult = Unit("U_MilitaryCatapult", 2000.0f, 4000.0f);
    const uint32_t tower = Unit("U_MilitarySiegeTower", 3000.0f, 4000.0f);
    const uint32_t ram = Unit("U_MilitaryBatteringRam", 4000.0f, 4000.0f);
    const uint32_t ballista = Unit("U_MilitaryBallista", 5000.0f, 4000.0f);
    const uint32_t trap = Unit("U_MilitaryTrap", 6000.0f, 4000.0f);
    const uint32_t catapultCart = Unit("U_CatapultCart", 2000.0f, 6000.0f);
    const uint32_t engineCart = Unit("U_SiegeEngineCart", 3000.0f, 6000.0f);
    const uint32_t towerCart = Unit("U_SiegeTowerCart", 4000.0f, 6000.0f);
    const uint32_t ramCart = Unit("U_BatteringRamCart", 5000.0f, 6000.0f);
    const uint32_t ammunitionCart = Unit("U_AmmunitionCart", 6000.0f, 6000.0f);
    const uint32_t hero = Unit("H_Knight_Song", 7000.0f, 6000.0f);
    const uint32_t goldCart = Unit("U_GoldCart", 7000.0f, 7000.0f);
    // Removed right away: the ID was valid once, which differs from the plain 0 of the last row.
    const uint32_t gone = Unit("U_MilitaryCatapult", 8000.0f, 8000.0f);
    Remove(gone);

    // Mask holds the kinds asked for, Kind the single bit expected or 0; Why is printed when a row
    // fails.
    struct SCase {
        uint32_t Entity;
        uint32_t Mask;
        uint32_t Kind;
        const char* Why;
    };
    // In the first row the mask 0x2 asks for ranged leaders and the answer is 0x1: one of the
    // leader bits opens the leader rule, and the soldiers then decide. A result can thus lie
    // outside the mask. The bit 0x1000 alone does not open the rule; it only permits the answer
    // for a leader whose soldiers are unknown.
    const SCase cases[] = {
        {swords, 0x2, 0x1, "the soldiers decide, not the mask"},
        {swords, 0x1FFF, 0x1, "melee soldiers"},
        {bows, 0x1, 0x2, "ranged soldiers"},
        {swords, 0x1000, 0, "no leader bit asked: the leader rule does not apply"},
        {bareLeader, 0x1FFF, 0x1000, "unknown soldiers with 0x1000"},
        {bareLeader, 0xFFF, 0, "unknown soldiers without 0x1000: never a later rule"},
        {bareLeader, 0x1000, 0, "no leader bit asked"},
        {catapult, 0xFFF, 0x4, "catapult"},
        {catapult, kSiegeEngineKinds, 0x4, "catapult among the siege engines"},
        {catapult, 0x8, 0, "a catapult is no cart"},
        {tower, 0xFFF, 0x10, "siege tower"},
        {ram, 0xFFF, 0x40, "battering ram"},
        {ballista, 0xFFF, 0x400, "ballista"},
        {ballista, 0x2400, 0x400, "ballista before the merchant rule"},
        {trap, kStationaryKinds, 0x800, "trap"},
        {catapultCart, 0xFFF, 0x8, "catapult cart"},
        {engineCart, 0xFFF, 0x8, "siege engine cart counts as catapult cart"},
        {towerCart, 0xFFF, 0x20, "siege tower cart"},
        {ramCart, 0xFFF, 0x80, "battering ram cart"},
        {ammunitionCart, 0xFFF, 0x200, "ammunition cart"},
        {hero, 0xFFF, 0x100, "hero"},
        {hero, 0xEFF, 0, "hero not asked"},
        {goldCart, 0xFFF, 0, "a merchant is not military"},
        {goldCart, 0x2000, 0x2000, "merchants asked: the category check is skipped"},
        {gone, 0xFFFF, 0, "a removed entity"},
        {0, 0xFFFF, 0, "no entity"},
    };
    for (const SCase& c : cases) EXPECT_EQ(ClassifyUnit(c.Entity, c.Mask), c.Kind) << c.Why;
}

TEST_F(UnitRecordTest, StrengthFollowsSoldiersAndHealth) {
    const uint32_t swords = Battalion("U_MilitarySword", 2000.0f, 2000.0f);
    const uint32_t catapult = Unit("U_MilitaryCatapult", 4000.0f, 4000.0f);
    ASSERT_NE(swords, 0u);
    CMilitaryUnitInfo leader(static_cast<int32_t>(swords));
    CMilitaryUnitInfo engine(static_cast<int32_t>(catapult));
    EXPECT_EQ(leader.GetUnitType(), UNIT_KIND_MELEE);
    ASSERT_NE(dynamic_cast<EGL::CLeaderFightBehavior*>(leader.GetFightBehavior()), nullptr);
    // At full strength the ratio is 1, so the strength equals the weight of the melee kind, 0.5.
    EXPECT_EQ(leader.GetSoldierRatio(), 1.0f);
    EXPECT_FALSE(leader.LacksSoldiers());
    EXPECT_FLOAT_EQ(leader.GetStrength(), 0.5f);

    std::vector<uint32_t> soldiers;
    EGL::CLeaderFightBehavior* fight = Entity(swords)->GetBehavior<EGL::CLeaderFightBehavior>();
    fight->GetSoldierIDs(soldiers);
    ASSERT_EQ(soldiers.size(), 6u);
    // The record is not told about the removals. It counts anew on the next query: 4 of 6 soldiers
    // give a ratio of about 0.667 and a strength of about 0.333.
    Remove(soldiers[0]);
    Remove(soldiers[1]);
    EXPECT_FLOAT_EQ(leader.GetSoldierRatio(), 4.0f / 6.0f);
    EXPECT_TRUE(leader.LacksSoldiers());
    EXPECT_FLOAT_EQ(leader.GetStrength(), 0.5f * 4.0f / 6.0f);

    // Not a leader: health over maximum health, and no scaling of strength.
    EGL::CEntity* catapultEntity = Entity(catapult);
    // The expected ratio below is computed from the stored health and not written as 0.5, so it
    // also holds where halving drops a remainder.
    catapultEntity->Health = catapultEntity->GetMaxHealth() / 2;
    EXPECT_EQ(engine.GetUnitType(), UNIT_KIND_CATAPULT);
    EXPECT_FLOAT_EQ(engine.GetSoldierRatio(), static_cast<float>(catapultEntity->Health) /
                                                  static_cast<float>(catapultEntity->GetMaxHealth()));
    EXPECT_TRUE(engine.LacksSoldiers());
    // Half the health is gone, yet the strength stays at the full weight of a catapult, 0.75; a
    // leader's would have shrunk with the ratio.
    EXPECT_FLOAT_EQ(engine.GetStrength(), 0.75f);

    // Ammunition: the sample's torch bowmen carry ten shots each.
    const uint32_t torches = Battalion("U_MilitaryBow_RedPrince", 6000.0f, 2000.0f);
    CMilitaryUnitInfo torchLeader(static_cast<int32_t>(torches));
    EXPECT_EQ(torchLeader.GetUnitType(), UNIT_KIND_RANGED);
    // The limit covers the whole battalion: six bowmen with ten shots each.
    EXPECT_EQ(torchLeader.GetFightBehavior()->GetAmmunitionLimit(), 60);
    EXPECT_FALSE(torchLeader.NeedsAmmunition());
    EXPECT_EQ(torchLeader.GetMissingAmmunition(), 0);
    std::vector<uint32_t> torchSoldiers;
    Entity(torches)->GetBehavior<EGL::CLeaderFightBehavior>()->GetSoldierIDs(torchSoldiers);
    ASSERT_FALSE(torchSoldiers.empty());
    // Shots are held by the soldiers, and the record adds them up: one bowman two short leaves 58
    // of 60, so 2 are missing.
    Entity(torchSoldiers[0])->GetBehavior<EGL::CSoldierFightBehavior>()->AmmunitionAmount -= 2;
    EXPECT_TRUE(torchLeader.NeedsAmmunition());
    EXPECT_EQ(torchLeader.GetMissingAmmunition(), 2);
    EXPECT_FALSE(engine.NeedsAmmunition());  // a catapult of the sample needs none

    // Gone: every query answers false or 0, the kind stays.
    Remove(catapult);
    // The record outlives its entity. It keeps the ID and the kind found earlier, so GetUnitType
    // still answers although there is nothing left to classify.
    EXPECT_EQ(engine.GetEntity(), nullptr);
    EXPECT_EQ(engine.GetFightBehavior(), nullptr);
    EXPECT_EQ(engine.GetSoldierRatio(), 0.0f);
    EXPECT_FALSE(engine.NeedsAmmunition());
    EXPECT_EQ(engine.GetUnitType(), UNIT_KIND_CATAPULT);
}

TEST_F(UnitRecordTest, ComatoseAndDyingUnitsAreNotAble) {
    const uint32_t hero = Unit("H_Knight_Song", 3000.0f, 3000.0f);
    CMilitaryUnitInfo unit(static_cast<int32_t>(hero));
    EXPECT_TRUE(unit.IsAble());
    // In both states the entity still exists, so a non-null GetEntity does not mean that the unit
    // can be used; IsAble has to be asked.
    for (int32_t state : {CMilitaryUnitInfo::kStateComatose, CMilitaryUnitInfo::kStateDying}) {
        Entity(hero)->CurrentEntityState = state;
        EXPECT_FALSE(unit.IsAble()) << state;
        EXPECT_NE(unit.GetEntity(), nullptr);
    }
    // Back to normal the unit is able again, so the record keeps no memory of the earlier state.
    Entity(hero)->CurrentEntityState = EGL::CEntity::kEntityStateNormal;
    EXPECT_TRUE(unit.IsAble());
    Remove(hero);
    EXPECT_FALSE(unit.IsAble());
}

TEST_F(UnitRecordTest, ALeaderIsClassifiedAgainUntilItsSoldiersAreKnown) {
    const uint32_t bows = Battalion("U_MilitaryBow", 3000.0f, 3000.0f);
    // A leader without soldiers has no melee or ranged kind yet and gets the kind for unknown
    // leaders.
    CMilitaryUnitInfo unknown(static_cast<int32_t>(Unit("U_MilitaryLeader", 2000.0f, 2000.0f)));
    EXPECT_EQ(unknown.GetUnitType(), UNIT_KIND_UNKNOWN_LEADER);
    // A record read with kind 0 finds its kind when first asked.
    CMilitaryUnitInfo fresh(static_cast<int32_t>(bows));
    // Construction does not classify. The stored kind is 0 until GetUnitType is called, which
    // finds the kind and stores it; GetStoredUnitType reads without classifying.
    EXPECT_EQ(fresh.GetStoredUnitType(), 0u);
    EXPECT_EQ(fresh.GetUnitType(), UNIT_KIND_RANGED);
    EXPECT_EQ(fresh.GetStoredUnitType(), UNIT_KIND_RANGED);
}

TEST_F(UnitRecordTest, SettingAGoalShowsTheUnitAndNotesTheTurn) {
    // Turns have to pass first, or the noted turn could not be told from an initial 0.
    Turns(7);
    // The ID needs no military entity behind it: goal, visibility and turn belong to the record
    // itself.
    CMilitaryUnitInfo unit(5);
    unit.SetVisible(false);
    EXPECT_EQ(unit.SetGoal(std::make_unique<EAI::Testing::CScriptedGoal>("g")), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(unit.IsVisible());
    EXPECT_EQ(unit.GetLastSetGoalGameTurn(), static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_GT(unit.GetLastSetGoalGameTurn(), 0);
    EXPECT_TRUE(unit.HasGoalOfClass(EAI::Testing::CScriptedGoal::kClassId));
    EXPECT_FALSE(unit.HasGoalOfClass(CGoal::kClassId));
    // A null goal empties the slot and reports the inactive status.
    EXPECT_EQ(unit.SetGoal(nullptr), GOAL_STATUS_INACTIVE);
    EXPECT_FALSE(unit.HasGoalOfClass(EAI::Testing::CScriptedGoal::kClassId));
}

TEST(UnitWeightTest, WeightsOfTheKinds) {
    // A weight belongs to exactly one kind bit. The mask 0x3 combines melee and ranged but yields
    // 0, not the sum 0.85, and so does 0.
    const std::pair<uint32_t, float> weights[] = {
        {0x1, 0.5f},   {0x2, 0.35f},  {0x4, 0.75f}, {0x8, 0.4f},   {0x10, 0.5f},   {0x20, 0.4f},  {0x40, 0.5f},
        {0x80, 0.4f},  {0x100, 1.0f}, {0x200, 0.5f}, {0x400, 0.1f}, {0x800, 0.1f}, {0x1000, 0.0f}, {0x2000, 0.05f},
        {0x3, 0.0f},   {0, 0.0f},
    };
    for (const auto& [kind, weight] : weights) EXPECT_FLOAT_EQ(GetUnitWeight(kind), weight) << kind;
}

}  // namespace
