// Build orders on a running logic over the sample data: player 1 owns the
// squares 0..39 x 0..39 with its castle and storehouse, player 2 the
// squares 50..89 x 0..39, the rest belongs to nobody.  The placement
// questions and placements go through the logic's own checks; the orders
// made from standing buildings follow the map script's rebuild callback.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/BuildOrders/BuildOrderMaking.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_Wood("G_Wood");
EGL::CStaticGoodTypeID s_Stone("G_Stone");
EGL::CStaticGoodTypeID s_Gold("G_Gold");

// One point in each sort of land that SetUp leaves: player 1's, player 2's, and land where no
// territory is set.
const EGL::C2DVector kOwnLand(3000, 1000);
const EGL::C2DVector kForeignLand(6000, 1500);
const EGL::C2DVector kNoMansLand(9000, 9000);

// Collects the orders an order makes.
class CCollectedOrders final : public EAI::IBuildOrderSink {
public:
    // Takes ownership, so the orders stay alive for the checks after Build has returned.
    void AddOrder(std::unique_ptr<EAI::CBuildOrder> order) override { Orders.push_back(std::move(order)); }
    std::vector<std::unique_ptr<EAI::CBuildOrder>> Orders;
};

// Gives each test a fresh world with two territories and player 1's two stores. Goods are handed
// out by the tests themselves, so each one decides what can be paid for.
class BuildOrdersTest : public CSampleLogicWorld {
protected:
    bool WithScriptState() const override { return true; }
    void SetUp() override {
        // The base class goes first, since the calls below already need its logic.
        CSampleLogicWorld::SetUp();
        MakeTerritory(1, 0, 39);
        MakeTerritory(2, 50, 89);
        m_Castle = Make("B_Castle", 1500, 1500, 1);
        ASSERT_NE(m_Castle, 0u);
        m_Keep = Make("B_StoreHouse", 1500, 3000, 1);
        ASSERT_NE(m_Keep, 0u);
    }
    // Gives the player the columns x0 to x1, both included, in rows 0 to 39. With 0 and 39 that
    // makes 40 x 40 = 1600 squares.
    void MakeTerritory(int32_t player, int32_t x0, int32_t x1) {
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(player, "Land", 0xFF00FF00u);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = x0; x <= x1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        // Runs once after all squares are set, rather than after each one.
        territories.RecomputeTerritory(id, true);
    }
    // Gold lies in the castle, every other good in the storehouse.
    EGL::CStockBehavior& StockOf(uint32_t good) const {
        // Both pointers are followed unchecked, so this relies on SetUp having made the two
        // buildings.
        return *EGL::GetOutStockBehavior(*Entity(good == s_Gold.GetID() ? m_Castle : m_Keep));
    }
    void Give(uint32_t good, uint32_t amount) {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(StockOf(good).AddGood(EGL::CGoodAmount(good, amount), true, true, false));
    }
    uint32_t Has(uint32_t good) const { return StockOf(good).GetAvailableAmount(good); }
    // An assert inside the Lua text that fails makes the run fail too, which is how the tests
    // check values held by the script.
    void RunScript(const std::string& text) { ASSERT_TRUE(Lua()->RunString(text.c_str())) << text; }

    // Made by hand instead of through the makers, so phase, turn, orientation and upgrade level
    // stay 0 unless a test sets them.
    static std::unique_ptr<EAI::CBuildOrderBuilding> BuildingOrder(const char* type, const EGL::C2DVector& at) {
        auto order = std::make_unique<EAI::CBuildOrderBuilding>();
        order->BuildingType = TypeOf(type);
        order->TargetPosition = at;
        return order;
    }

    uint32_t m_Castle = 0;
    uint32_t m_Keep = 0;
};

// Puts the same question to the order and straight to the logic, so a wrong choice of flags in the
// order shows up as a difference between the two.
TEST_F(BuildOrdersTest, TheQuestionChecksTerritoryAndCostsWithTheLogicsPlacementCheck) {
    EGL::ICommandNeighbours* logicChecks = EGL::GetCommandNeighbours();
    struct SCase {
        const char* Type;
        EGL::C2DVector At;
        bool Placeable;
    };
    // The climate zone's outpost is asked as it is placed (flags 0xFFFFFFC5,
    // no territory check); every other type with the territory check.
    const SCase cases[] = {{"B_Woodcutter", kOwnLand, true},
                           {"B_Woodcutter", kForeignLand, false},
                           {"B_Woodcutter", kNoMansLand, false},
                           {"B_Outpost_ME", kNoMansLand, true},
                           {"B_Outpost_ME", kOwnLand, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " at " + std::to_string(c.At.X));
        auto order = BuildingOrder(c.Type, c.At);
        EXPECT_EQ(order->CanBePlaced(1), c.Placeable);
        // The flags are written out as numbers, so a change to the constants in the order class
        // fails here instead of passing unseen.
        const uint32_t flags = TypeOf(c.Type) == EAI::GetClimateZoneOutpostType() ? 0xFFFFFFC5u : 0xFFFFFFC6u;
        EXPECT_EQ(logicChecks->GetBuildingPlacementState(TypeOf(c.Type), 1, c.At, 0.0f, flags) == 0, c.Placeable);
        // Holds for all five cases, but for two reasons: two places are refused outright, and the
        // other three are free but cannot be paid for.
        EXPECT_FALSE(order->CanBeBuilt(1)) << "nothing to pay with yet";
    }
    auto woodcutter = BuildingOrder("B_Woodcutter", kOwnLand);
    // Three wood are enough for the woodcutter: the same kind of order at the same place could not
    // be built in the loop above.
    Give(s_Wood.GetID(), 3);
    EXPECT_TRUE(woodcutter->CanBeBuilt(1));
    EXPECT_FALSE(woodcutter->CanBeBuilt(2)) << "player 2 has nothing and no land there";
}

TEST_F(BuildOrdersTest, OnlyTheClimateZonesOutpostIsPlacedOutsideTheOwnTerritory) {
    EXPECT_EQ(EAI::GetClimateZoneOutpostType(), TypeOf("B_Outpost_ME")) << "the sample map's zone is no named one";
    Give(s_Wood.GetID(), 100);
    Give(s_Stone.GetID(), 100);
    Give(s_Gold.GetID(), 1000);  // the price of the land an outpost claims
    // None of the orders here has an upgrade level, so this sink has to stay empty to the end.
    CCollectedOrders none;

    auto woodcutter = BuildingOrder("B_Woodcutter", kNoMansLand);
    EXPECT_FALSE(woodcutter->Build(1, &none));
    // A refused order must not name a site, or it would look as if it had been built.
    EXPECT_EQ(woodcutter->BuildingID, 0);
    auto otherOutpost = BuildingOrder("B_Outpost_NE", kNoMansLand);
    // Goods are plentiful by now, so the refusal comes from the place: only the type of the map's
    // own zone gets the outpost flags.
    EXPECT_FALSE(otherOutpost->Build(1, &none)) << "an outpost of another climate counts as any building";
    EXPECT_EQ(Has(s_Wood.GetID()), 100u) << "a refused placement costs nothing";
    EXPECT_EQ(Has(s_Gold.GetID()), 1000u);

    auto outpost = BuildingOrder("B_Outpost_ME", kNoMansLand);
    // An ASSERT, because the lines below follow the pointer to the new site.
    ASSERT_TRUE(outpost->Build(1, &none));
    ASSERT_NE(Entity(static_cast<uint32_t>(outpost->BuildingID)), nullptr);
    EXPECT_EQ(Entity(static_cast<uint32_t>(outpost->BuildingID))->EntityType, TypeOf("B_Outpost_ME"));
    EXPECT_EQ(Entity(static_cast<uint32_t>(outpost->BuildingID))->PlayerID, 1);
    // The outpost takes 10 wood and 5 stone, so 100 of each become 90 and 95.
    EXPECT_EQ(Has(s_Wood.GetID()), 90u);
    EXPECT_EQ(Has(s_Stone.GetID()), 95u);

    auto inside = BuildingOrder("B_Woodcutter", kOwnLand);
    EXPECT_TRUE(inside->Build(1, &none));
    EXPECT_NE(inside->BuildingID, 0);
    EXPECT_TRUE(none.Orders.empty());
}

// Needs no game world, since the function only compares names.
TEST(BuildOrderClimateTest, EachClimateZoneHasItsOutpost) {
    // The first four zones have an entry of their own. The other four fall back to the middle
    // European outpost; "northafrica" is among them because ignoreCase is left at false.
    const std::pair<const char*, const char*> cases[] = {
        {"SouthEurope", "B_Outpost_SE"}, {"MiddleEurope", "B_Outpost_ME"}, {"NorthEurope", "B_Outpost_NE"},
        {"NorthAfrica", "B_Outpost_NA"}, {"Asia", "B_Outpost_ME"},         {"northafrica", "B_Outpost_ME"},
        {"", "B_Outpost_ME"},            {nullptr, "B_Outpost_ME"}};
    for (const auto& [zone, outpost] : cases) {
        EXPECT_STREQ(EAI::GetOutpostTypeNameOfClimateZone(zone), outpost) << (zone != nullptr ? zone : "none");
    }
}

TEST_F(BuildOrdersTest, APlacedBuildingOrderAddsOneUpgradeOrderPerLevel) {
    Give(s_Wood.GetID(), 100);
    Give(s_Stone.GetID(), 100);
    for (int32_t levels : {0, 2}) {
        SCOPED_TRACE(levels);
        // Keeps the two bakeries apart: level 0 stands at y = 1000, level 2 at y = 1000 + 800 * 2
        // = 2600.
        auto bakery = BuildingOrder("B_Bakery", EGL::C2DVector(3000, 1000 + 800.0f * static_cast<float>(levels)));
        bakery->m_UpgradeLevel = levels;
        CCollectedOrders upgrades;
        ASSERT_TRUE(bakery->Build(1, &upgrades));
        ASSERT_EQ(upgrades.Orders.size(), static_cast<size_t>(levels));
        for (const auto& order : upgrades.Orders) {
            const auto* upgrade = dynamic_cast<const EAI::CBuildOrderUpgrade*>(order.get());
            ASSERT_NE(upgrade, nullptr);
            // Both orders of level 2 name the same site; each is worth one step.
            EXPECT_EQ(upgrade->UpgradedBuildingID, bakery->BuildingID);
            EXPECT_EQ(upgrade->BuildPhase, 0u);
            // No turn runs between Build and this check, so the stamp must equal the current turn.
            EXPECT_EQ(upgrade->Timestamp, Logic().GetCurrentTurn());
        }
    }
}

// The script decides which buildings come back; a type the map file does
// not keep never does.
TEST_F(BuildOrdersTest, TheRebuildCallbackDecidesBuildingOrders) {
    const uint32_t bakery = Make("B_Bakery", 3000, 1000, 1);
    ASSERT_NE(bakery, 0u);
    auto* upgradable = EntityAs<EGL::CUpgradableBuilding>(bakery);
    ASSERT_NE(upgradable, nullptr);
    // Set away from the default of 0, so an order that failed to copy the orientation would be
    // noticed below.
    Entity(bakery)->Orientation = 1.5f;
    const uint32_t dontSave = Make("X_TheatreEntertainment", 3500, 3500, 1);
    ASSERT_NE(dontSave, 0u);
    // Makes sure the chosen type really carries the mark that the end of the test depends on.
    ASSERT_TRUE(Entity(dontSave)->GetTypeProps()->MapFileDontSave);

    EXPECT_EQ(EAI::MakeBuildOrderFor(*Entity(bakery), 4, 1, Lua()), nullptr) << "no callback, no order";
    // A missing script is treated like a script without the callback.
    EXPECT_EQ(EAI::MakeBuildOrderFor(*Entity(bakery), 4, 1, nullptr), nullptr);
    // This callback notes what it was asked and then declines, so one call shows both the
    // arguments and the effect of a no.
    RunScript("function GameCallback_AIShouldRebuild(p, t, x, y) Asked = p .. ':' .. t .. ':' .. x .. ':' .. y "
              "return false end");
    EXPECT_EQ(EAI::MakeBuildOrderFor(*Entity(bakery), 4, 1, Lua()), nullptr);
    // Checks player, type and place in the order in which the callback receives them.
    RunScript("assert(Asked == '1:" + std::to_string(TypeOf("B_Bakery")) + ":3000:1000', Asked)");

    // From here on the callback agrees, so a null order further down must have another cause.
    RunScript("Asked = nil function GameCallback_AIShouldRebuild(p, t, x, y) Asked = t return true end");
    // Lets the logic move on first, so the stamp is compared with a later turn than the one the
    // building was made in.
    Turns(3);
    upgradable->SetUpgradeLevel(2);
    ASSERT_EQ(upgradable->NumberOfUpgrades, 2);
    std::unique_ptr<EAI::CBuildOrder> made = EAI::MakeBuildOrderFor(*Entity(bakery), 4, 1, Lua());
    const auto* order = dynamic_cast<const EAI::CBuildOrderBuilding*>(made.get());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->BuildingType, TypeOf("B_Bakery"));
    EXPECT_EQ(order->TargetPosition, EGL::C2DVector(3000, 1000));
    EXPECT_EQ(order->Orientation, Entity(bakery)->Orientation);
    // The level set on the standing bakery, read from its NumberOfUpgrades.
    EXPECT_EQ(order->m_UpgradeLevel, 2);
    EXPECT_EQ(order->BuildPhase, 4u);
    EXPECT_EQ(order->Timestamp, Logic().GetCurrentTurn());
    // BuildingID names the site an order has built, not the building it was copied from, so it is
    // still 0.
    EXPECT_EQ(order->BuildingID, 0);

    // The agreeing call above left a type in Asked; without clearing it the nil check below would
    // fail.
    RunScript("Asked = nil");
    EXPECT_EQ(EAI::MakeBuildOrderFor(*Entity(dontSave), 4, 1, Lua()), nullptr);
    RunScript("assert(Asked == nil, 'the script is not asked about a type the map does not keep')");
}

TEST_F(BuildOrdersTest, AWallSegmentOrderNeedsNoScriptAndBuildsTheWallAgain) {
    EGL::CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(TypeOf("B_WallSegment_ME"));
    plan.SetStartPosition(EGL::C2DVector(2600, 600));
    plan.SetEndPosition(EGL::C2DVector(2600, 3400));
    // Comes after type, start and end are set, as the segments are worked out from them.
    plan.RecalculateSegments();
    plan.BuildImmediately = true;
    Give(s_Stone.GetID(), 200);
    // This first wall is not marked as free, so it is paid from the 200 stone.
    ASSERT_TRUE(EGL::GetWallManager()->BuildWallFromPlan(plan, nullptr));
    const std::vector<uint32_t> segments = AllOf("B_WallSegment_ME");
    ASSERT_EQ(segments.size(), 1u);
    // What is left after paying, kept so that the store can be emptied exactly later on.
    const uint32_t stone = Has(s_Stone.GetID());

    // No script is passed, yet an order comes back: the wall branch never reaches the callback.
    std::unique_ptr<EAI::CBuildOrder> made = EAI::MakeBuildOrderFor(*Entity(segments[0]), 3, 1, nullptr);
    auto* order = dynamic_cast<EAI::CBuildOrderWallSegment*>(made.get());
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->m_Plan.IgnoreCost);
    EXPECT_EQ(order->BuildPhase, 3u);
    EXPECT_EQ(order->m_Plan.PlayerId, 1);
    EXPECT_FALSE(order->CanBePlaced(1)) << "the wall still stands";

    Entity(segments[0])->Delete(false);
    // A turn has to pass before the deleted segment is expected to be gone from the map.
    Turns(1);
    ASSERT_TRUE(AllOf("B_WallSegment_ME").empty());
    EXPECT_TRUE(order->CanBePlaced(1));
    EXPECT_TRUE(order->CanBeBuilt(1));
    EAI::CBuildOrderWallSegment paid;
    // The same plan with only the price switched back on, so any difference in the answers comes
    // from the cost alone.
    paid.m_Plan = order->m_Plan;
    paid.m_Plan.IgnoreCost = false;
    // Takes out all the stone that was left, so the store holds 0 from here on.
    StockOf(s_Stone.GetID()).RemoveAmount(s_Stone.GetID(), stone);
    EXPECT_FALSE(paid.CanBeBuilt(1)) << "a wall that is not free needs its stone";
    EXPECT_TRUE(order->CanBeBuilt(1));
    ASSERT_TRUE(order->Build(1, nullptr));
    EXPECT_EQ(AllOf("B_WallSegment_ME").size(), 1u);
    EXPECT_EQ(Has(s_Stone.GetID()), 0u) << "the AI's wall orders are free";
    // The order still holds its plan, but the wall it has just built now stands in the way.
    EXPECT_FALSE(order->Build(1, nullptr)) << "a refused plan is no success";
}

TEST_F(BuildOrdersTest, AWallGateOrderIsFreeAndBuildsTheGateAgain) {
    EGL::CWallGatePlan plan;
    plan.PlayerId = 1;
    plan.GateType = TypeOf("B_WallGate_ME");
    plan.SetPivot(EGL::C2DVector(3000, 2200), 0.0f);
    plan.BuildImmediately = true;
    // No goods are given out in this test, so the first gate has to be free as well.
    plan.IgnoreGateCost = true;
    ASSERT_NE(EGL::GetWallManager()->BuildWallGateFromPlan(plan, nullptr, false), 0u);
    const std::vector<uint32_t> gates = AllOf("B_WallGate_ME");
    ASSERT_EQ(gates.size(), 1u);

    std::unique_ptr<EAI::CBuildOrder> made = EAI::MakeBuildOrderFor(*Entity(gates[0]), 2, 1, nullptr);
    auto* order = dynamic_cast<EAI::CBuildOrderWallGate*>(made.get());
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->m_Plan.IgnoreGateCost);
    EXPECT_EQ(order->m_Plan.GateType, TypeOf("B_WallGate_ME"));
    EXPECT_FALSE(order->CanBePlaced(1)) << "the gate still stands";
    // Build does not ask CanBePlaced itself; the refusal comes from the wall manager.
    EXPECT_FALSE(order->Build(1, nullptr));

    Entity(gates[0])->Delete(false);
    Turns(1);
    ASSERT_TRUE(AllOf("B_WallGate_ME").empty());
    EXPECT_TRUE(order->CanBePlaced(1));
    EXPECT_TRUE(order->CanBeBuilt(1)) << "free of cost, so nothing to pay";
    // Succeeds with the order made before the gate was deleted, which shows that the plan does not
    // depend on the old entity.
    ASSERT_TRUE(order->Build(1, nullptr));
    EXPECT_EQ(AllOf("B_WallGate_ME").size(), 1u);
}

TEST_F(BuildOrdersTest, AnUpgradeOrderFollowsItsBuilding) {
    const uint32_t bakery = Make("B_Bakery", 3000, 1000, 1);
    auto* building = EntityAs<EGL::CUpgradableBuilding>(bakery);
    ASSERT_NE(building, nullptr);
    ASSERT_TRUE(building->IsUpgradable(false));
    std::unique_ptr<EAI::CBuildOrderUpgrade> order = EAI::MakeUpgradeOrder(bakery);
    EXPECT_EQ(order->BuildPhase, 0u);
    EXPECT_TRUE(order->CanBePlaced(1));
    // The answer comes from the building and not from the player's gold, so it is true here
    // although Build is refused on the next line.
    EXPECT_TRUE(order->CanBeBuilt(1));
    EXPECT_FALSE(order->Build(1, nullptr)) << "no gold for the upgrade: the command does nothing";
    // The unchanged count is what made Build report false.
    EXPECT_EQ(building->NumberOfUpgrades, 0);

    // Exactly the price of one upgrade: 150 go in and 0 are left after Build.
    Give(s_Gold.GetID(), 150);
    ASSERT_TRUE(order->Build(1, nullptr));
    EXPECT_EQ(building->NumberOfUpgrades, 1);
    EXPECT_EQ(Has(s_Gold.GetID()), 0u);
    // Being placeable only means that the building stands, so a running upgrade changes nothing
    // here.
    EXPECT_TRUE(order->CanBePlaced(1));
    EXPECT_FALSE(order->CanBeBuilt(1)) << "the upgrade runs";

    Entity(bakery)->Delete(false);
    Turns(1);
    EXPECT_FALSE(order->CanBePlaced(1));
    EXPECT_FALSE(order->CanBeBuilt(1));
    // The order outlives its building; a failed lookup turns every question into a no.
    EXPECT_FALSE(order->Build(1, nullptr));
    // MakeUpgradeOrder takes the id unchecked, so an unknown one shows up only when the order is
    // asked.
    EXPECT_FALSE(EAI::MakeUpgradeOrder(999999)->CanBePlaced(1));
}

// Orders live in the AI save file, through the class factory.
TEST_F(BuildOrdersTest, EveryKindOfOrderReadsBackFromASave) {
    // The fractions used here (.5, .25, .75) are exact in binary, so the values can be compared
    // for equality after the round trip.
    auto building = BuildingOrder("B_Bakery", EGL::C2DVector(1234.5f, 678.25f));
    building->Orientation = 0.75f;
    building->m_UpgradeLevel = 2;
    // The order is only saved and read, never built, so no entity with this id has to exist.
    building->BuildingID = 65599;
    EGL::CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(TypeOf("B_WallSegment_ME"));
    plan.SetStartPosition(EGL::C2DVector(2600, 600));
    plan.SetEndPosition(EGL::C2DVector(2600, 3400));
    plan.RecalculateSegments();
    auto wall = std::make_unique<EAI::CBuildOrderWallSegment>();
    wall->m_Plan = plan;
    wall->m_Plan.IgnoreCost = true;
    auto gate = std::make_unique<EAI::CBuildOrderWallGate>();
    gate->m_Plan.PlayerId = 1;
    gate->m_Plan.GateType = TypeOf("B_WallGate_ME");
    gate->m_Plan.Pivot = EGL::C2DVector(3000, 2200);
    gate->m_Plan.Orientation = 0.5f;
    gate->m_Plan.IgnoreGateCost = true;
    auto upgrade = std::make_unique<EAI::CBuildOrderUpgrade>();
    upgrade->UpgradedBuildingID = 65600;
    // Plain pointers for the loops; the unique pointers above remain the owners.
    std::vector<EAI::CBuildOrder*> orders = {building.get(), wall.get(), gate.get(), upgrade.get()};
    for (uint32_t i = 0; i < orders.size(); ++i) {
        // Gives phases 10 to 13 and turns 500 to 503, so orders read back in the wrong sequence
        // would be noticed.
        orders[i]->BuildPhase = 10 + i;
        orders[i]->Timestamp = 500 + i;
    }
    for (uint32_t mode : EAI::Testing::kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = EAI::Testing::WritePart(mode, [&orders](Tw::ISerializer& s) {
            // The count is written with the collection, and the reader below takes it from there,
            // so both sides have to use the same names and sequence.
            s.BeginOfCollection("Orders", static_cast<uint32_t>(orders.size()), 0);
            for (EAI::CBuildOrder* order : orders) s.WriteObject(order, "BuildOrder", 0);
            s.EndOfCollection();
        });
        // Only this mode is searched for the name, as its output is text.
        if (mode == Tw::SerializationModeXml) {
            const std::string xml(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
            EXPECT_NE(xml.find("B_Bakery"), std::string::npos) << "the type is stored by its name";
        }
        std::vector<std::unique_ptr<EAI::CBuildOrder>> read;
        EAI::Testing::ReadPart(*stream, [&read](Tw::ISerializer& s) {
            const uint32_t count = s.BeginOfCollection("Orders", 0, 0);
            for (uint32_t i = 0; i < count; ++i) read.push_back(EAI::ReadBuildOrder(s, "BuildOrder"));
            s.EndOfCollection();
        });
        ASSERT_EQ(read.size(), 4u);
        for (uint32_t i = 0; i < orders.size(); ++i) {
            const EAI::CBuildOrder* order = read[i].get();
            ASSERT_NE(order, nullptr);
            // Shows that the factory picked the right class, on which the unchecked casts below
            // rely.
            EXPECT_EQ(order->GetClassIdentifier(), orders[i]->GetClassIdentifier());
            EXPECT_EQ(order->BuildPhase, 10 + i);
            EXPECT_EQ(order->Timestamp, 500 + i);
        }
        const auto* b = dynamic_cast<const EAI::CBuildOrderBuilding*>(read[0].get());
        EXPECT_EQ(b->BuildingType, TypeOf("B_Bakery"));
        EXPECT_EQ(b->TargetPosition, building->TargetPosition);
        EXPECT_EQ(b->Orientation, 0.75f);
        EXPECT_EQ(b->m_UpgradeLevel, 2);
        EXPECT_EQ(b->BuildingID, 65599);
        const auto* w = dynamic_cast<const EAI::CBuildOrderWallSegment*>(read[1].get());
        EXPECT_TRUE(w->m_Plan.HasSameStoredValues(wall->m_Plan));
        // The wall order sets nothing after reading, so this mark has to come back from the save
        // itself, unlike the gate's.
        EXPECT_TRUE(w->m_Plan.IgnoreCost);
        const auto* g = dynamic_cast<const EAI::CBuildOrderWallGate*>(read[2].get());
        EXPECT_TRUE(g->m_Plan.HasSameStoredValues(gate->m_Plan));
        EXPECT_TRUE(g->m_Plan.IgnoreGateCost) << "the AI's gates stay free after loading";
        EXPECT_EQ(dynamic_cast<const EAI::CBuildOrderUpgrade*>(read[3].get())->UpgradedBuildingID, 65600);
    }
}

// A save that names another class where an order belongs fails to read.
class CNotAnOrder final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x7A5C0030u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
};
// Registered so that the factory can make it; the read then fails because the object is no build
// order, not because its class is unknown.
TW_REGISTER_CLASS(CNotAnOrder, CNotAnOrder::kClassId);

TEST(BuildOrderSaveTest, AnObjectThatIsNoOrderFailsTheRead) {
    CNotAnOrder stranger;
    auto stream = EAI::Testing::WritePart(Tw::SerializationModeBinary, [&stranger](Tw::ISerializer& s) {
        s.WriteObject(&stranger, "BuildOrder", 0);
    });
    EXPECT_THROW(EAI::Testing::ReadPart(*stream, [](Tw::ISerializer& s) { EAI::ReadBuildOrder(s, "BuildOrder"); }),
                 Tw::CException);
    // The counterpart: a null object leaves an empty block, which reads as no order and throws
    // nothing.
    auto empty = EAI::Testing::WritePart(Tw::SerializationModeBinary,
                                         [](Tw::ISerializer& s) { s.WriteObject(nullptr, "BuildOrder", 0); });
    EAI::Testing::ReadPart(*empty, [](Tw::ISerializer& s) {
        EXPECT_EQ(EAI::ReadBuildOrder(s, "BuildOrder"), nullptr);
    });
}

}  // namespace
}  // namespace GGlue::SampleData
