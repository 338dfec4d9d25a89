// Geologists on a running logic over the sample data with the add-on: the
// purchase for an empty stone mine or a dry cistern (its check, costs and
// refusals) and the geologist's way out of the storehouse to the mine, its
// refill and its leaving.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

class GeologistsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    bool WithAddOn() const override { return true; }
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        ASSERT_NE(EGL::GetLogicConstantsEx1(), nullptr);
        m_Gold = static_cast<uint32_t>(std::stoul(Eval("Goods.G_Gold")));
        // The castle keeps the player's gold.
        m_Castle = Make("B_Castle", 1500.0f, 6500.0f, 1);
        ASSERT_NE(EGL::GetOutStockBehavior(*Entity(m_Castle)), nullptr);
        m_StoreHouse = Make("B_StoreHouse", 3000.0f, 3000.0f, 1);
        ASSERT_NE(m_StoreHouse, 0u);
        m_Mine = Make("R_StoneMine", 5200.0f, 3000.0f, 0);
        ASSERT_NE(Mine(), nullptr);
        Mine()->SetAmount(0);
        Mine()->Geologist_Refills = 2;
        Run("Told = '' "
            "function GameCallback_OnGeologistRefill(p, o, g) Told = Told .. 'refill:' .. p .. ',' .. o .. ' ' end "
            "function GameCallback_Feedback_OnGeologistBought(p, g) Told = Told .. 'bought:' .. p .. ' ' end");
    }
    EGL::CResourceDoodad* Mine() const { return EntityAs<EGL::CResourceDoodad>(m_Mine); }
    EGL::CPlayerStatus& Status() { return *Logic().GetPlayers()->GetPlayerStatus(1); }
    void AddGold(uint32_t amount) {
        EGL::GetOutStockBehavior(*Entity(m_Castle))->AddGood(EGL::CGoodAmount(m_Gold, amount), true, true, false);
    }
    bool HasGold(uint32_t amount) { return Status().HasGoodAmount(EGL::CGoodAmount(m_Gold, amount)); }
    // The check of a target for the player's geologist still to be bought.
    static EGL::SGeologistTarget Checked(uint32_t object, int32_t player, bool& ok) {
        EGL::SGeologistTarget target;
        target.Object = object;
        target.Player = player;
        ok = EGL::CWorkerBehavior::CheckGeologistTarget(target);
        return target;
    }

    uint32_t m_Gold = 0;
    uint32_t m_Castle = 0;
    uint32_t m_StoreHouse = 0;
    uint32_t m_Mine = 0;
};

TEST_F(GeologistsOnSampleDataTest, TheTargetCheckNamesTheStandPositionAndARisingCost) {
    const uint32_t base = EGL::GetLogicConstantsEx1()->GeologistRefillMineBaseCost;
    bool ok = false;
    const EGL::SGeologistTarget target = Checked(m_Mine, 1, ok);
    ASSERT_TRUE(ok);
    // Refilled twice before: three times the base cost, in gold.
    ASSERT_EQ(target.Costs.Amounts.size(), 1u);
    EXPECT_EQ(target.Costs.Amounts[0].GoodType, m_Gold);
    EXPECT_EQ(target.Costs.Amounts[0].Amount, 3 * base);
    EXPECT_NE(target.Position, EGL::C2DVector());
    EXPECT_LT(target.Position.GetDistance(Mine()->Position), 2000.0f);
    // The script's view: a geologist still to be bought names no player, so
    // it cannot go, but the cost is known.
    EXPECT_EQ(Eval("Logic.Geologist_GetTargetStateAndCost(0, " + std::to_string(m_Mine) + ")"),
              "false," + std::to_string(3 * base));

    // A mine with stone left, a player without a storehouse, no object.
    struct SCase {
        uint32_t Object;
        int32_t Player;
        uint32_t Amount;
    };
    for (const SCase& c : {SCase{m_Mine, 1, 5}, SCase{m_Mine, 2, 0}, SCase{0, 1, 0}, SCase{m_StoreHouse, 1, 0}}) {
        Mine()->Amount = c.Amount;
        Checked(c.Object, c.Player, ok);
        EXPECT_FALSE(ok) << c.Object << " " << c.Player;
    }
}

TEST_F(GeologistsOnSampleDataTest, ABoughtGeologistRefillsTheMineAndLeaves) {
    const uint32_t cost = 3 * EGL::GetLogicConstantsEx1()->GeologistRefillMineBaseCost;
    // Too little gold: nobody goes, nothing is paid.
    AddGold(cost - 1);
    EXPECT_EQ(EGL::CWorkerBehavior::BuyGeologist(1, m_Mine), 0u);
    EXPECT_TRUE(HasGold(cost - 1));
    AddGold(1);
    const uint32_t geologist = EGL::CWorkerBehavior::BuyGeologist(1, m_Mine);
    ASSERT_NE(geologist, 0u);
    EXPECT_FALSE(HasGold(1));
    EXPECT_EQ(Entity(geologist)->GetAttachedEntityOfType(EGL::ATTACHMENT_GEOLOGIST_OBJECT), m_Mine);
    // One geologist per mine.
    AddGold(cost);
    EXPECT_EQ(EGL::CWorkerBehavior::BuyGeologist(1, m_Mine), 0u);
    EXPECT_TRUE(HasGold(cost));
    Turns(1);
    EXPECT_EQ(Eval("Told"), "'bought:1 '");

    int32_t turns = 0;
    while (Mine()->Amount == 0 && turns < 3000) {
        Turns(10);
        turns += 10;
    }
    ASSERT_GT(Mine()->Amount, 0u) << "no refill after " << turns << " turns";
    EXPECT_EQ(Mine()->Geologist_Refills, 3u);
    // A factor between the constants' bounds of the capacity.
    const EGL::CLogicConstantsEx1& constants = *EGL::GetLogicConstantsEx1();
    EXPECT_GE(Mine()->Amount, static_cast<uint32_t>(constants.GeologistRefillMineMin * Mine()->Capacity) - 1);
    EXPECT_LE(Mine()->Amount, static_cast<uint32_t>(constants.GeologistRefillMineMax * Mine()->Capacity));
    EXPECT_EQ(Eval("Told"), "'bought:1 refill:1," + std::to_string(m_Mine) + " '");
    // The object is forgotten; the geologist goes back and leaves.
    if (EGL::CEntity* still = Entity(geologist)) {
        EXPECT_EQ(still->GetAttachedEntityOfType(EGL::ATTACHMENT_GEOLOGIST_OBJECT), 0u);
    }
    Turns(3000);
    EXPECT_EQ(Entity(geologist), nullptr);
}

// A dry cistern is a target too: its refill costs the add-on's well cost in
// gold, which the purchase takes; a cistern with water left is none.
TEST_F(GeologistsOnSampleDataTest, ADryCisternCostsTheWellRefillCostInGold) {
    const uint32_t cistern = Make("B_Cistern", 5000.0f, 5000.0f, 1);
    ASSERT_NE(cistern, 0u);
    EGL::CWellBehavior* well = Entity(cistern)->GetBehavior<EGL::CWellBehavior>();
    ASSERT_NE(well, nullptr);
    well->SetWater(5);
    bool ok = true;
    EXPECT_TRUE(Checked(cistern, 1, ok).Costs.IsEmpty());
    EXPECT_FALSE(ok);

    well->SetWater(0);
    ASSERT_TRUE(well->MayGeologistRefill());
    const uint32_t cost = EGL::GetLogicConstantsEx1()->GeologistRefillWellCost;
    ASSERT_GT(cost, 1u);
    const EGL::SGeologistTarget dry = Checked(cistern, 1, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(dry.Costs.Amounts.size(), 1u);
    EXPECT_EQ(dry.Costs.Amounts[0].GoodType, m_Gold);
    EXPECT_EQ(dry.Costs.Amounts[0].Amount, cost);
    EXPECT_EQ(Eval("Logic.Geologist_GetTargetStateAndCost(0, " + std::to_string(cistern) + ")"),
              "false," + std::to_string(cost));

    AddGold(cost - 1);
    EXPECT_EQ(EGL::CWorkerBehavior::BuyGeologist(1, cistern), 0u);
    EXPECT_TRUE(HasGold(cost - 1));
    AddGold(1);
    EXPECT_NE(EGL::CWorkerBehavior::BuyGeologist(1, cistern), 0u);
    EXPECT_FALSE(HasGold(1));
}

}  // namespace
}  // namespace GGlue::SampleData
