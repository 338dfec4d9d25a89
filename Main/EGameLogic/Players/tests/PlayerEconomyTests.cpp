/*
 * Covers what a player status does with goods, taxes and workers on strike. Goods go through the
 * stock of a building: gold through the headquarters, the rest through the storehouse, and costs
 * are paid in full or not at all. Reservation orders are derived from the rules together with the
 * properties of entities and goods, so these are set up before the first question. Tax estimates
 * and striker counts depend on the turn, which the tests pass in or set in the fake services.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodProps.h"

namespace {

using EGL::CGoodAmount;
using EGL::CGoodAmounts;
using EGL::CPlayerStatus;
using PlayersTest::CFakeStock;
using PlayersTest::CPlayersTest;
using PlayersTest::CRulesIDManagers;
using TLines = std::vector<std::string>;

// Good numbers of these tests; SetUp names kGold as the gold type, which decides the building a
// good is kept in.
constexpr uint32_t kGold = 1;
constexpr uint32_t kWood = 2;
constexpr uint32_t kStone = 3;

class PlayerEconomyTest : public CPlayersTest {
protected:
    void SetUp() override {
        CPlayersTest::SetUp();
        // Three tax levels give the valid levels 0 to 2 and three estimates. The distance of 1000
        // is the limit for counting strikers.
        SetRules(
            "<TaxLevels><TaxLevel><Factor>0</Factor><Amount>0</Amount></TaxLevel>"
            "<TaxLevel><Factor>1</Factor><Amount>5</Amount></TaxLevel>"
            "<TaxLevel><Factor>2</Factor><Amount>10</Amount></TaxLevel></TaxLevels>"
            "<DistanceToMarketplaceToCountStrikingWorker>1000</DistanceToMarketplaceToCountStrikingWorker>");
        m_Services.GoldType = kGold;
        m_Manager->AddPlayer(2);
    }

    // Makes the building's stock on first use, so naming a building here is enough to give it one.
    CFakeStock& Stock(uint32_t building) {
        auto& stock = m_Services.Stocks[building];
        if (stock == nullptr) stock = std::make_unique<CFakeStock>();
        return *stock;
    }
    CPlayerStatus& Two() { return Status(2); }
};

CGoodAmounts Costs(std::initializer_list<CGoodAmount> amounts) {
    CGoodAmounts costs;
    costs.Amounts.assign(amounts.begin(), amounts.end());
    return costs;
}

TEST_F(PlayerEconomyTest, GoldComesFromTheHeadquartersAndOtherGoodsFromTheStorehouse) {
    m_Services.Headquarters[2] = 10;
    // The headquarters holds 99 wood as a trap: wood must not be found there while the player has
    // no storehouse.
    Stock(10).Amounts = {{kGold, 50}, {kWood, 99}};
    EXPECT_TRUE(Two().HasGoodAmount({kGold, 50}));
    EXPECT_FALSE(Two().HasGoodAmount({kWood, 1}));  // no storehouse
    EXPECT_FALSE(Two().RemoveGoodAmount({kWood, 1}));
    m_Services.Storehouses[2] = 20;
    Stock(20).Amounts = {{kWood, 5}, {kGold, 1000}};
    EXPECT_TRUE(Two().RemoveGoodAmount({kGold, 30}));
    EXPECT_EQ(Stock(10).Amounts[kGold], 20u);  // not the storehouse's gold
    EXPECT_EQ(Stock(20).Amounts[kGold], 1000u);
    EXPECT_TRUE(Two().HasGoodAmount({kWood, 5}));
    Two().AddGoodAmount({kWood, 3});
    Two().AddGoodAmount({kStone, 3});  // the storehouse keeps no stone
    EXPECT_EQ(Stock(20).Amounts[kWood], 8u);
    EXPECT_EQ(Stock(20).Amounts.count(kStone), 0u);
    // The storehouse has 8 wood and 992 more fill it to exactly 1000; 993 would make 1001 and are
    // refused.
    EXPECT_TRUE(Two().CanStoreGoodAmount({kWood, 992}));
    EXPECT_FALSE(Two().CanStoreGoodAmount({kWood, 993}));
    EXPECT_FALSE(Two().CanStoreGoodAmount({kStone, 1}));
}

TEST_F(PlayerEconomyTest, CostsArePaidAllOrNothing) {
    m_Services.Headquarters[2] = 10;
    m_Services.Storehouses[2] = 20;
    Stock(10).Amounts = {{kGold, 100}};
    Stock(20).Amounts = {{kWood, 4}};
    EXPECT_TRUE(Two().CanAffordCosts(Costs({})));
    // The 40 gold could be paid, but only 4 of the 5 wood are there. All amounts have to be
    // checked before the first is taken, or the gold would be lost.
    EXPECT_FALSE(Two().PayCosts(Costs({{kGold, 40}, {kWood, 5}})));
    EXPECT_EQ(Stock(10).Amounts[kGold], 100u);
    EXPECT_EQ(Stock(20).Amounts[kWood], 4u);
    EXPECT_TRUE(Two().PayCosts(Costs({{kGold, 40}, {kWood, 4}})));
    EXPECT_EQ(Stock(10).Amounts[kGold], 60u);
    EXPECT_EQ(Stock(20).Amounts[kWood], 0u);
    Two().AddGoods(Costs({{kGold, 5}, {kWood, 2}}));
    EXPECT_EQ(Stock(10).Amounts[kGold], 65u);
    EXPECT_EQ(Stock(20).Amounts[kWood], 2u);
}

TEST_F(PlayerEconomyTest, GoodTotalsGrowToTheGoodType) {
    Two().ResourceAddedToPlayerStock(40, 7);
    // The total of good 40 sits at index 40, so the list grows to 41 entries.
    EXPECT_EQ(Two().TotalGoodAmounts.size(), 41u);
    EXPECT_EQ(Two().GetTotalGoodAmount(40), 7u);
    EXPECT_EQ(Two().GetTotalGoodAmount(41), 0u);
    EXPECT_EQ(m_Services.LogOf("call"), TLines{"call GameCallback_ResourceAddedToPlayerStock(2,40,7)"});
    Two().ResourceRemovedFromPlayerStock(40, 2);
    // Removing from a good beyond the end neither grows the list nor fails.
    Two().ResourceRemovedFromPlayerStock(99, 2);
    EXPECT_EQ(Two().GetTotalGoodAmount(40), 5u);
    EXPECT_EQ(Two().TotalGoodAmounts.size(), 41u);
    // A size of type + 1 would wrap to 0 in 32 bits here, so this type has to be turned away
    // before the list is resized.
    Two().ResourceAddedToPlayerStock(0xFFFFFFFFu, 1);  // no good has such a number
    EXPECT_EQ(Two().TotalGoodAmounts.size(), 41u);
}

TEST_F(PlayerEconomyTest, LockedGoodsSpecialUpgradesAndProsperity) {
    Two().SetGoodLockState(4, true);
    Two().SetGoodLockState(6, true);
    // Locking twice must not store the good twice, otherwise the single unlock below would leave
    // it locked.
    Two().SetGoodLockState(4, true);
    Two().SetGoodLockState(8, false);
    EXPECT_EQ(Two().LockedGoodTypes, (std::vector<uint32_t>{4, 6}));
    Two().SetGoodLockState(4, false);
    EXPECT_FALSE(Two().IsGoodLocked(4));
    EXPECT_TRUE(Two().IsGoodLocked(6));

    // 0 is the answer when there is no upgrade.
    EXPECT_EQ(Two().GetFirstSpecialBuildingUpgrade(), 0);
    // Building 31 comes twice but is kept once.
    for (int32_t building : {30, 31, 32, 31}) Two().AddSpecialBuildingUpgrade(building);
    Two().RemoveSpecialBuildingUpgrade(30);
    EXPECT_EQ(Two().SpecialBuildingUpgrades, (std::vector<int32_t>{31, 32}));  // in their order
    EXPECT_EQ(Two().GetFirstSpecialBuildingUpgrade(), 31);

    // Index 2 goes up twice and down once, leaving 1. Index 0 stays at 0 instead of wrapping below
    // it, and index 9 does not lengthen the list.
    Two().IncreaseProsperBuildingsCount(2);
    Two().IncreaseProsperBuildingsCount(2);
    Two().DecreaseProsperBuildingsCount(2);
    Two().DecreaseProsperBuildingsCount(0);
    Two().DecreaseProsperBuildingsCount(9);
    EXPECT_EQ(Two().ProsperBuildingsCounts, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(Two().GetProsperBuildingsCount(5), 0u);
}

// A building type producing a good.
class CProducerProps final : public EGL::CEntityProps, public EGL::IProducedGoodProps {
public:
    explicit CProducerProps(uint32_t good) : m_Good(good) {}
    uint32_t GetProducedGood() const override { return m_Good; }

private:
    uint32_t m_Good;
};

// Builds a small world of goods, building types and categories from which the reservation orders
// can be worked out by hand.
class PlayerReservationTest : public PlayerEconomyTest {
protected:
    void SetUp() override {
        PlayerEconomyTest::SetUp();
        Tw::CIDManager& categories = CRulesIDManagers::Get(CRulesIDManagers::kEntityCategories);
        m_Storehouse = categories.RegisterID("ReservationStorehouse");
        m_Marketplace = categories.RegisterID("ReservationMarketplace");
        m_Barracks = categories.RegisterID("ReservationBarracks");
        // The sequence of this list is the default priority: storehouse, marketplace, barracks.
        SetRules(
            "<ResourceReservationPriorities><Category>ReservationStorehouse</Category>"
            "<Category>ReservationMarketplace</Category><Category>ReservationBarracks</Category>"
            "</ResourceReservationPriorities>");
        // Goods: 5 needs wood, 6 needs wood and stone.
        m_Goods.resize(8);
        // The collection receives pointers into m_Goods, so the vector gets its final size first;
        // growing it later would leave them dangling.
        for (auto& good : m_Goods) m_GoodsProps.AppendGoodProps(&good);
        m_Goods[5].RequiredResources.push_back(EGL::SRequiredResource{{kWood, 1}, 0});
        m_Goods[6].RequiredResources.push_back(EGL::SRequiredResource{{kWood, 1}, 0});
        m_Goods[6].RequiredResources.push_back(EGL::SRequiredResource{{kStone, 1}, 0});
        // Types 1 (barracks, makes 6), 2 (marketplace, makes 5), 3 (storehouse
        // and marketplace, makes 6), 4 (no category, makes 5).
        AddType(1, 6, {m_Barracks});
        AddType(2, 5, {m_Marketplace});
        AddType(3, 6, {m_Marketplace, m_Storehouse});
        AddType(4, 5, {});
        m_Services.EntitiesProps = &m_EntitiesProps;
        m_Services.GoodsProps = &m_GoodsProps;
    }
    // The collected goods are elements of m_Goods, so the collection lets go of them before the
    // members are destroyed.
    void TearDown() override {
        m_GoodsProps.ClearGoodProps();
        PlayerEconomyTest::TearDown();
    }
    // m_Types owns the properties and m_EntitiesProps gets the plain pointer, so m_Types has to
    // keep them for the whole test.
    void AddType(uint32_t type, uint32_t good, std::vector<uint32_t> categories) {
        m_Types.push_back(std::make_unique<CProducerProps>(good));
        m_Types.back()->EntityCategories = std::move(categories);
        m_EntitiesProps.SetProps(type, m_Types.back().get());
    }

    uint32_t m_Storehouse = 0, m_Marketplace = 0, m_Barracks = 0;
    std::vector<EGL::CGoodProps> m_Goods;
    EGL::CGoodsProps m_GoodsProps;
    EGL::CEntitiesProps m_EntitiesProps;
    std::vector<std::unique_ptr<CProducerProps>> m_Types;
};

TEST_F(PlayerReservationTest, TheOrderOfAGoodFollowsTheRules) {
    // Type 3 names the marketplace first, but the sequence of the rules decides, not that of the
    // type.
    EXPECT_EQ(Two().GetReservationCategory(3), m_Storehouse);  // the first of the list it carries
    EXPECT_EQ(Two().GetReservationCategory(4), 0u);
    // Wood goes into goods 5 and 6, which types 1 to 4 make. Type 4 has no category, and the other
    // three supply one category each.
    EXPECT_EQ(Two().GetReservationOrder(kWood), (std::vector<uint32_t>{m_Storehouse, m_Marketplace, m_Barracks}));
    // Only good 6 needs stone, and only types 1 and 3 make it. Type 3 counts as a storehouse, so
    // the marketplace is absent.
    EXPECT_EQ(Two().GetReservationOrder(kStone), (std::vector<uint32_t>{m_Storehouse, m_Barracks}));
    EXPECT_TRUE(Two().GetReservationOrder(kGold).empty());
    // The first of three categories gets 6 and the third gets 4; a category outside the order gets
    // 0.
    EXPECT_EQ(Two().GetReservationPriority(m_Storehouse, kWood), 6u);
    EXPECT_EQ(Two().GetReservationPriority(m_Barracks, kWood), 4u);
    EXPECT_EQ(Two().GetReservationPriority(m_Marketplace, kStone), 0u);
}

TEST_F(PlayerReservationTest, MovingACategory) {
    // An order exists only after GetReservationOrder has been called for the good, so a move
    // before that fails.
    EXPECT_FALSE(Two().MoveReservationCategory(kWood, m_Storehouse, 1));  // never asked for
    Two().GetReservationOrder(kWood);
    EXPECT_FALSE(Two().MoveReservationCategory(kWood, m_Storehouse, -1));  // before the first
    EXPECT_FALSE(Two().MoveReservationCategory(kWood, m_Barracks, 1));     // after the last
    EXPECT_FALSE(Two().MoveReservationCategory(kWood, 999, 0));
    // The last argument is an offset in places: from index 0 the storehouse goes to index 2 and
    // the other two move up.
    EXPECT_TRUE(Two().MoveReservationCategory(kWood, m_Storehouse, 2));
    EXPECT_EQ(Two().GetReservationOrder(kWood), (std::vector<uint32_t>{m_Marketplace, m_Barracks, m_Storehouse}));
    EXPECT_TRUE(Two().MoveReservationCategory(kWood, m_Barracks, -1));
    EXPECT_EQ(Two().GetReservationOrder(kWood), (std::vector<uint32_t>{m_Barracks, m_Marketplace, m_Storehouse}));
}

TEST_F(PlayerEconomyTest, TaxLevelIsClampedToTheLastLevel) {
    Two().SetTaxLevel(1);
    EXPECT_EQ(Two().GetTaxLevel(), 1u);
    Two().SetTaxLevel(7);
    EXPECT_EQ(Two().GetTaxLevel(), 2u);
    // Without any levels there is no last one to clamp to, and the level becomes 0.
    SetRules("");
    Two().SetTaxLevel(7);
    EXPECT_EQ(Two().GetTaxLevel(), 0u);
}

TEST_F(PlayerEconomyTest, TaxEstimationRunsEveryFiftyTurns) {
    // The evaluation turn starts at the player number.
    Two().UpdateTaxEstimates(51);
    EXPECT_TRUE(m_Services.LogOf("estimate").empty());
    // Player 2 starts at turn 2, so the first estimate is due at 2 + 50 = 52. The log says 0
    // because it shows the turn of the services, which has not been moved.
    Two().UpdateTaxEstimates(52);
    EXPECT_EQ(m_Services.LogOf("estimate"), TLines{"estimate taxes 2 at 0"});
    // One estimate for each of the three tax levels; a level past the end reads as 0 below.
    EXPECT_EQ(Two().GetTaxEstimates(), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(Two().BuildingsToTax, 7u);
    EXPECT_EQ(Two().GetEstimatedTax(1), 20u);
    EXPECT_EQ(Two().GetEstimatedTax(3), 0u);

    // Forced in turn 30: the next evaluation is due in turn 50.
    m_Services.Log.clear();
    // Emptied to show that forcing restores the size of three at once, while the values wait for
    // the next evaluation.
    Two().TaxEstimates.clear();
    m_Services.Turn = 30;
    Two().ForceTaxEstimation();
    EXPECT_EQ(Two().GetTaxEstimates(), (std::vector<uint32_t>{0, 0, 0}));  // resized, nothing computed
    EXPECT_TRUE(m_Services.LogOf("estimate").empty());
    m_Services.Turn = 50;
    Two().UpdateTaxEstimates(50);
    EXPECT_EQ(m_Services.LogOf("estimate"), TLines{"estimate taxes 2 at 50"});

    // Suspending estimates once more; then nothing until resumed.
    m_Services.Log.clear();
    Two().SuspendTaxEstimation();
    // Turn 500 is long past the due turn, but the suspension holds, so the log keeps just the
    // estimate made on suspending.
    Two().UpdateTaxEstimates(500);
    EXPECT_EQ(m_Services.LogOf("estimate"), TLines{"estimate taxes 2 at 50"});
    m_Services.Turn = 600;
    Two().ResumeTaxEstimation();
    // The second resume finds nothing suspended and must not estimate again.
    Two().ResumeTaxEstimation();
    EXPECT_EQ(m_Services.LogOf("estimate"), (TLines{"estimate taxes 2 at 50", "estimate taxes 2 at 600"}));
}

TEST_F(PlayerEconomyTest, StrikingWorkersNearTheMarketplace) {
    m_Services.Marketplaces[2] = 80;
    m_Services.Entities[80].Position = EGL::C2DVector(5000, 5000);
    // The offsets 600 and 800 give a distance of exactly 1000, and the limit itself still counts.
    m_Services.Entities[81].Position = EGL::C2DVector(5600, 5800);  // 1000 away
    m_Services.Entities[82].Position = EGL::C2DVector(7000, 5000);
    m_Services.Entities[84].Position = EGL::C2DVector(5000, 5100);
    Two().AddStrikingWorker(3, 81);
    Two().AddStrikingWorker(3, 83);  // dead
    Two().AddStrikingWorker(3, 82);
    // A worker already listed for the need is not added again.
    Two().AddStrikingWorker(3, 81);
    Two().AddStrikingWorker(0, 84);  // need 0 is not counted
    EXPECT_EQ(Two().GetStrikingWorkers(3), (std::vector<int32_t>{81, 83, 82}));
    EXPECT_TRUE(Two().GetStrikingWorkers(7).empty());

    // Turn 5 is too early, so the dead worker 83 is still listed afterwards.
    Two().CountStrikingWorkersAtMarketplace(5);  // not before turn 10
    EXPECT_EQ(Two().GetStrikingWorkers(3).size(), 3u);
    // This count drops 83, which has no entity. Worker 82 is 2000 away: it stays in the list but
    // is not counted, which leaves 1.
    Two().CountStrikingWorkersAtMarketplace(10);
    EXPECT_EQ(Two().GetStrikingWorkers(3), (std::vector<int32_t>{81, 82}));
    EXPECT_EQ(Two().GetNumberOfStrikingWorkersAtMarketplace(3), 1u);
    EXPECT_EQ(Two().GetNumberOfStrikingWorkersAtMarketplace(0), 0u);
    EXPECT_EQ(Two().NrOfStrikingWorkersAtMarketPlace.size(), 9u);

    Two().RemoveStrikingWorker(3, 81);
    // A need without any list is accepted and changes nothing.
    Two().RemoveStrikingWorker(12, 81);
    m_Services.Marketplaces.clear();
    // Without a marketplace the count falls to 0, while the list of strikers is kept.
    Two().CountStrikingWorkersAtMarketplace(20);
    EXPECT_EQ(Two().GetStrikingWorkers(3), std::vector<int32_t>{82});
    EXPECT_EQ(Two().GetNumberOfStrikingWorkersAtMarketplace(3), 0u);  // no marketplace
}

}  // namespace
