// The troop and fire goals on the running logic over the sample data: the
// orders go through the logic's own commands to the barracks, the weapon
// slots and the storehouse, and the fire goal raises and lowers the fire
// alarm through the alarm command.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/Goals/TroopGoals.h"
#include "AI/Goals/tests/PlayerGoalWorld.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"

namespace EAI::Testing {
namespace {

// The fire goal is made only from a save; the test sets what a save holds.
class CStoredFireGoal final : public CGoalExtinguishFire {
public:
    CStoredFireGoal(int32_t owner, uint32_t building) {
        OwnerID = owner;
        BuildingID = building;
    }
};

class TroopGoalTest : public CPlayerGoalWorld {
protected:
    void SetUp() override {
        CPlayerGoalWorld::SetUp();
        RecordCommands({TROOP_COMMAND_FIRE_ALARM, TROOP_COMMAND_ORDER_DEFENSE_WEAPON,
                        TROOP_COMMAND_PRODUCE_ENTITY_TYPE, TROOP_COMMAND_BUY_AMMUNITION_CART});
    }
    int32_t Update(CGoal& goal) { return goal.Update(static_cast<int32_t>(Logic().GetCurrentTurn())); }
    static uint32_t WeaponIn(uint32_t building, int32_t slot) {
        auto* slots = Entity(building)->GetBehavior<EGL::IWeaponSlotBehavior>();
        return slots != nullptr ? slots->GetWeapon(slot) : 0;
    }
    static std::vector<SLogicCommand> TakeCommands() {
        std::vector<SLogicCommand> taken;
        taken.swap(LogicCommands());
        return taken;
    }
    static SLogicCommand Command(uint32_t id, uint32_t entity, int32_t slot, uint32_t type, bool value = false) {
        return {id, kPlayer, static_cast<int32_t>(entity), slot, type, value};
    }
};

// The barracks decides: nothing is sent for a battalion it cannot pay or
// does not make; a possible one is ordered in the first update.  An order
// that became impossible since the activation is sent all the same, and
// the barracks refuses it.
TEST_F(TroopGoalTest, ABattalionIsOrderedFromTheBarracksOnlyWhenItCanBeMade) {
    const uint32_t barracks = Make("B_Barracks", 3000, 1000, kPlayer);
    ASSERT_NE(barracks, 0u);
    Give(barracks, g_GoalTestSword, 12);
    const uint32_t sword = TypeOf("U_MilitarySword");

    CGoalCreateBattalion unpaid(kPlayer, sword, static_cast<int32_t>(barracks));
    EXPECT_EQ(unpaid.Activate(), GOAL_STATUS_FAILED) << "no gold in the castle";
    Give(m_Castle, g_GoalTestGold, 500);
    CGoalCreateBattalion bows(kPlayer, TypeOf("U_MilitaryBow"), static_cast<int32_t>(barracks));
    EXPECT_EQ(bows.Activate(), GOAL_STATUS_FAILED) << "not made here";
    CGoalCreateBattalion nowhere(kPlayer, sword, 999999);
    EXPECT_EQ(nowhere.Activate(), GOAL_STATUS_FAILED);
    EXPECT_TRUE(TakeCommands().empty());

    const size_t swords = AllOf("U_MilitarySword").size();
    CGoalCreateBattalion goal(kPlayer, sword, static_cast<int32_t>(barracks));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(TakeCommands().empty()) << "ordered in the first update";
    EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(TakeCommands(), (std::vector{Command(TROOP_COMMAND_PRODUCE_ENTITY_TYPE, barracks, -1, sword)}));
    EXPECT_GT(AllOf("U_MilitarySword").size(), swords);
    const uint32_t gold = Has(m_Castle, g_GoalTestGold);
    EXPECT_LT(gold, 500u);

    CGoalCreateBattalion late(kPlayer, sword, static_cast<int32_t>(barracks));
    ASSERT_EQ(late.Activate(), GOAL_STATUS_ACTIVE);
    StockOf(m_Castle).RemoveAmount(g_GoalTestGold.GetID(), gold);
    const size_t before = AllOf("U_MilitarySword").size();
    EXPECT_EQ(Update(late), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(TakeCommands().size(), 1u);
    EXPECT_EQ(AllOf("U_MilitarySword").size(), before);
}

// A trap is ordered into slot 0 of its building when the player can pay
// for it; the order fails at activation when it cannot.
TEST_F(TroopGoalTest, ATrapIsOrderedIntoSlotZeroWhenThePlayerCanPay) {
    const uint32_t building = Make("B_RockfallTrap_ME", 3000, 2500, kPlayer);
    ASSERT_NE(building, 0u);
    ASSERT_NE(Entity(WeaponIn(building, 0)), nullptr);
    Entity(WeaponIn(building, 0))->Delete(false);
    Turns(1);
    ASSERT_EQ(WeaponIn(building, 0), 0u);
    const uint32_t trap = TypeOf("U_MilitaryTrap");

    CGoalCreateBattalion unpaid(kPlayer, trap, static_cast<int32_t>(building));
    EXPECT_EQ(unpaid.Activate(), GOAL_STATUS_FAILED);
    EXPECT_TRUE(TakeCommands().empty());

    Give(m_Castle, g_GoalTestGold, 50);
    CGoalCreateBattalion goal(kPlayer, trap, static_cast<int32_t>(building));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(TakeCommands(), (std::vector{Command(TROOP_COMMAND_ORDER_DEFENSE_WEAPON, building, 0, trap)}));
    ASSERT_NE(Entity(WeaponIn(building, 0)), nullptr);
    EXPECT_EQ(Entity(WeaponIn(building, 0))->EntityType, trap);
    EXPECT_EQ(Has(m_Castle, g_GoalTestGold), 30u);
}

// The weapon slot goal names its slot in the order; the building decides
// whether the slot takes the type (the watchtower's slots take only its
// own ballista).
TEST_F(TroopGoalTest, AWeaponSlotOrderNamesItsSlot) {
    const uint32_t tower = Make("B_WatchTower_ME", 3000, 2500, kPlayer);
    ASSERT_NE(tower, 0u);
    const uint32_t ballista = TypeOf("U_MilitaryBallista");
    CGoalFillWeaponSlot goal(kPlayer, ballista, static_cast<int32_t>(tower), 2);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(TakeCommands(), (std::vector{Command(TROOP_COMMAND_ORDER_DEFENSE_WEAPON, tower, 2, ballista)}));
    EXPECT_EQ(WeaponIn(tower, 2), 0u);
}

// An ammunition cart is bought at the player's storehouse, whichever
// building the goal names.
TEST_F(TroopGoalTest, AnAmmunitionCartIsBoughtAtTheStorehouse) {
    const uint32_t keep = Make("B_StoreHouse", 1500, 3000, kPlayer);
    const uint32_t barracks = Make("B_Barracks", 3000, 1000, kPlayer);
    ASSERT_NE(keep, 0u);
    ASSERT_NE(barracks, 0u);
    CGoalCreateBattalion goal(kPlayer, TypeOf("U_AmmunitionCart"), static_cast<int32_t>(barracks));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    EXPECT_EQ(TakeCommands(), (std::vector{Command(TROOP_COMMAND_BUY_AMMUNITION_CART, 0, -1, 0)}));
    const std::vector<uint32_t> carts = AllOf("U_AmmunitionCart");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(Entity(carts[0])->PlayerID, kPlayer);

    OrderUnit(kPlayer, 999999, TypeOf("U_AmmunitionCart"), 0);
    EXPECT_TRUE(TakeCommands().empty()) << "no building, no order";
}

// The fire goal raises the alarm and marks the burning-buildings fact for
// a recount; it lasts while the building burns, completes when the fire is
// out and fails when the building is gone.  Terminating lowers the alarm
// of a standing building only.
TEST_F(TroopGoalTest, TheFireGoalKeepsTheAlarmOnWhileTheBuildingBurns) {
    enum EEnd { FireOut, Terminated, BurnedDown };
    struct SCase {
        EEnd End;
        int32_t Status;  // at the update after the end
    };
    for (const SCase& c : {SCase{FireOut, GOAL_STATUS_COMPLETED}, SCase{Terminated, GOAL_STATUS_ACTIVE},
                           SCase{BurnedDown, GOAL_STATUS_FAILED}}) {
        SCOPED_TRACE(c.End);
        const uint32_t id = Make("B_Bakery", 3000, 1000, kPlayer);
        auto* bakery = EntityAs<EGL::CBuilding>(id);
        ASSERT_NE(bakery, nullptr);
        EGL::CEventSetOnFire fire(EGL::EVENT_SET_ON_FIRE, 40.0f, 0.0f);
        bakery->HandleEvent(fire);
        ASSERT_GT(bakery->GetFireSize(), 0.0f);
        auto& burning = Fact<CFactListOfOwnBurningBuildings>(kBRNB);
        CheckFactAges();
        burning.IsEmpty();
        ASSERT_EQ(burning.FactFlags & FS::CFact::FlagDirty, 0u);

        CStoredFireGoal goal(kPlayer, id);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        EXPECT_TRUE(bakery->IsAlarmActive(1));
        EXPECT_NE(burning.FactFlags & FS::CFact::FlagDirty, 0u);
        EXPECT_EQ(TakeCommands(), (std::vector{Command(TROOP_COMMAND_FIRE_ALARM, id, -1, 0, true)}));
        EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);

        switch (c.End) {
            case FireOut:
                bakery->UpdateFire(-1000.0f);
                break;
            case Terminated:
                break;
            case BurnedDown:
                bakery->Delete(false);
                Turns(1);
                break;
        }
        EXPECT_EQ(Update(goal), c.Status);
        goal.Terminate();
        const std::vector<SLogicCommand> lowered = TakeCommands();
        if (c.End == BurnedDown) {
            EXPECT_TRUE(lowered.empty());
            continue;
        }
        EXPECT_EQ(lowered, (std::vector{Command(TROOP_COMMAND_FIRE_ALARM, id, -1, 0, false)}));
        EXPECT_FALSE(bakery->IsAlarmActive(1));
        bakery->Delete(false);
        Turns(1);
    }
}

// The troop goals read back from a save with their types (stored by name),
// buildings and slot.
TEST_F(TroopGoalTest, StoredTroopGoalsReadBack) {
    CGoalCreateBattalion battalion(kPlayer, TypeOf("U_MilitarySword"), 4711);
    CGoalFillWeaponSlot slot(kPlayer, TypeOf("U_MilitaryTrap"), 4712, 2);
    CStoredFireGoal fire(kPlayer, 4713);
    for (uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = WritePart(mode, [&](Tw::ISerializer& s) {
            s.WriteObject(&battalion, "Battalion", 0);
            s.WriteObject(&slot, "Slot", 0);
            s.WriteObject(&fire, "Fire", 0);
        });
        if (mode == Tw::SerializationModeXml) {
            const std::string xml(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
            EXPECT_NE(xml.find("U_MilitarySword"), std::string::npos);
        }
        std::unique_ptr<CGoal> b, w, f;
        ReadPart(*stream, [&](Tw::ISerializer& s) {
            b = ReadGoalObject(&s, "Battalion", 0);
            w = ReadGoalObject(&s, "Slot", 0);
            f = ReadGoalObject(&s, "Fire", 0);
        });
        auto* readBattalion = dynamic_cast<CGoalCreateBattalion*>(b.get());
        ASSERT_NE(readBattalion, nullptr);
        EXPECT_EQ(readBattalion->GetOwnerID(), kPlayer);
        EXPECT_EQ(readBattalion->GetUnitType(), TypeOf("U_MilitarySword"));
        EXPECT_EQ(readBattalion->GetSourceBuilding(), 4711);
        auto* readSlot = dynamic_cast<CGoalFillWeaponSlot*>(w.get());
        ASSERT_NE(readSlot, nullptr);
        EXPECT_EQ(readSlot->GetSlotIdx(), 2);
        auto* readFire = dynamic_cast<CGoalExtinguishFire*>(f.get());
        ASSERT_NE(readFire, nullptr);
        EXPECT_EQ(readFire->GetBuildingID(), 4713u);
        EXPECT_EQ(readFire->GetOwnerID(), kPlayer);
    }
}

}  // namespace
}  // namespace EAI::Testing
