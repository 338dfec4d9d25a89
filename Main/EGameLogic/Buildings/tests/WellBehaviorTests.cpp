// The well behavior on real buildings of the building mini world with a
// real out-stock: the flow of each second under the weather, draining and
// filling, frozen ground, the low-water warning, the add-on's cisterns
// (capacity from the ground, breaking, repairing, running dry) and the
// stored form.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Events/Signal.h"

namespace BuildingTest {
namespace {

constexpr uint32_t kWellWater = 1;
constexpr uint32_t kWellType = TypeLastBuilding + 10;
constexpr uint32_t kCisternType = TypeLastBuilding + 11;

class CWellNetEvents {
public:
    void OnEvent(Tw::CEvent& event) {
        if (auto* player = dynamic_cast<CEventPlayerID*>(&event)) Seen.push_back({event.GetEventId(), player->PlayerID});
    }
    std::vector<std::pair<uint32_t, int32_t>> Seen;
};

class WellBehavior : public CBuildingWorld {
protected:
    void SetUp() override {
        CBuildingWorld::SetUp();
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        if (goods->GetIDByName("G_Water") == 0) goods->RegisterID("G_Water", kWellWater);
        for (uint32_t good = 0; good <= kWellWater; ++good) {
            m_GoodProps.push_back(std::make_unique<CGoodProps>());
            m_Goods.AppendGoodProps(m_GoodProps.back().get());
        }
        m_Goods.SetGoodTypeIDManager(goods);
        m_Goods.IndexGoods();
        m_SavedPointers = GetLogicPointers();
        GetMutableLogicPointers().GoodsProps = &m_Goods;
        GetMutableLogicPointers().LogicProperties = &m_Rules;
        m_Calls.Weather = &m_Weather;
        m_Stock.MaxAmountOnStock = 10;
        m_Stock.AddsToGlobalPlayerStock = false;
        m_Stock.Class = CStockOutBehavior::kClassId;
        m_Well.Class = CWellBehavior::kClassId;
        m_Well.WaterType = kWellWater;
        m_Well.WarnIfWaterLow = true;
        for (const auto& [type, name] : {std::pair{kWellType, "B_TestWell"}, {kCisternType, "B_Cistern"}}) {
            AddBuildingType(type, name, kHouseXml).Behaviors = {&m_Stock, &m_Well};
        }
        Tw::Connect(GetNetEventSignal(), &m_Net, &CWellNetEvents::OnEvent);
    }
    void TearDown() override {
        GetNetEventSignal().DisconnectOwner(&m_Net);
        CBuildingWorld::TearDown();
        for (uint32_t type : {kWellType, kCisternType}) m_Props[type]->Behaviors.clear();
        DestroyLogicConstantsEx1();
        GetMutableLogicPointers() = m_SavedPointers;
    }

    // The add-on's logic data, B_Cistern being the refillable well.
    void WithAddOn() {
        CLogicConstantsEx1* constants = CreateLogicConstantsEx1();
        constants->CisternEntityType = kCisternType;
    }
    CWellBehavior& Well(uint32_t type = kWellType, C2DVector position = C2DVector(5000, 5000)) {
        CBuilding* building = Build(type, position);
        EXPECT_NE(building, nullptr);
        CWellBehavior* well = building != nullptr ? building->GetBehavior<CWellBehavior>() : nullptr;
        EXPECT_NE(well, nullptr);
        return *well;
    }
    static CStockBehavior& StockOf(const CWellBehavior& well) { return *GetOutStockBehavior(*well.GetEntity()); }
    static uint32_t Stored(const CWellBehavior& well) { return StockOf(well).GetStoredAmount(kWellWater); }
    // Seconds pass through the entity's every-second event.
    static void Seconds(CWellBehavior& well, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            Tw::CEvent second(EVENT_ENTITY_EVERY_SECOND);
            well.GetEntity()->HandleEvent(second);
        }
    }
    int32_t DryReports() const {
        int32_t n = 0;
        for (const std::string& call : m_Calls.Callbacks) {
            n += call.find("GameCallback_Feedback_RefillableWellRanDry") != std::string::npos ? 1 : 0;
        }
        return n;
    }
    int32_t Warnings() const {
        int32_t n = 0;
        for (const auto& seen : m_Net.Seen) n += seen.first == CWellBehavior::kNetEventLowWater ? 1 : 0;
        return n;
    }

    CGoodsProps m_Goods;
    std::vector<std::unique_ptr<CGoodProps>> m_GoodProps;
    CLogicProperties m_Rules;
    CWeather m_Weather;
    CStockBehaviorProps m_Stock;
    CWellBehaviorProps m_Well;
    CWellNetEvents m_Net;
    SLogicPointers m_SavedPointers;
};

// Flow 0.3 fills one unit in the fourth second and keeps 0.2; rain adds to
// the season's flow; a drain takes whole units and an empty well keeps
// only the fraction; a full well loses what does not fit.
TEST_F(WellBehavior, EachSecondTheFlowFillsOrDrainsWholeUnits) {
    m_Well.WaterRefillRatePerSecond = 0.6f;
    m_Weather.WaterRegenerationFactor = 0.5f;
    CWellBehavior& well = Well();
    std::vector<uint32_t>& events = EventsOf(well.GetEntity());
    well.GetEntity()->AddEventHandler(CWellBehavior::kEventWaterAdded, new CEventRecorder(events));
    std::vector<uint32_t> amounts;
    for (int second = 0; second < 4; ++second) {
        Seconds(well, 1);
        amounts.push_back(Stored(well));
    }
    EXPECT_EQ(amounts, (std::vector<uint32_t>{0, 0, 0, 1}));
    EXPECT_NEAR(well.Water, 0.2f, 1e-5f);
    EXPECT_EQ(events, (std::vector<uint32_t>{CWellBehavior::kEventWaterAdded}));

    // Rain of heaviness 2 at 1.5 per unit: 0.3 + 3 in a second.
    m_Well.AddRateRain = 1.5f;
    m_Weather.PrecipitationFalling = true;
    m_Weather.PrecipitationHeaviness = 2.0f;
    Seconds(well, 1);
    EXPECT_EQ(Stored(well), 4u);
    EXPECT_NEAR(well.Water, 0.5f, 1e-5f);

    // Draining 1.5 a second: whole units go, then the empty well keeps the
    // fraction and never falls to -1.
    m_Weather.PrecipitationFalling = false;
    m_Weather.WaterRegenerationFactor = -2.5f;
    Seconds(well, 1);  // 0.5 - 1.5 = -1.0: one unit
    EXPECT_EQ(Stored(well), 3u);
    EXPECT_NEAR(well.Water, 0.0f, 1e-5f);
    Seconds(well, 3);
    EXPECT_EQ(Stored(well), 0u);
    EXPECT_GT(well.Water, -1.0f);
    EXPECT_LT(well.Water, 0.0f);
    for (int second = 0; second < 5; ++second) {
        Seconds(well, 1);
        EXPECT_GT(well.Water, -1.0f);
    }

    // At its maximum the well keeps dropping the units that do not fit.
    m_Weather.WaterRegenerationFactor = 4.0f;  // 2.4 a second
    Seconds(well, 8);
    EXPECT_EQ(Stored(well), 10u);
    EXPECT_LT(well.Water, 1.0f);
    Seconds(well, 3);
    EXPECT_EQ(Stored(well), 10u);
    EXPECT_LT(well.Water, 1.0f);

    // Frozen ground (or wadeable water under attribute B) empties it.
    m_Recorder.Words[{50, 50}] = EPath::CellFrozen;
    Seconds(well, 1);
    EXPECT_EQ(Stored(well), 0u);
}

// The owner hears every second while the water is at or below the warning
// amount, and only from a well that warns.
TEST_F(WellBehavior, TheLowWaterWarningRepeatsWhileTheWaterIsLow) {
    ASSERT_TRUE(LogicTest::SetLogicProperty<uint32_t>(m_Rules, "WellWaterAmountWarning", 2u));
    m_Well.WaterRefillRatePerSecond = 1.0f;
    CWellBehavior& well = Well();
    Seconds(well, 3);  // 1, 2, 3 units
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(m_Net.Seen.front().second, 1);
    Seconds(well, 2);
    EXPECT_EQ(Warnings(), 2);
    m_Well.WaterRefillRatePerSecond = 0.0f;
    StockOf(well).RemoveGood(CGoodAmount(kWellWater, 4), false);
    Seconds(well, 3);
    EXPECT_EQ(Warnings(), 5);
    m_Well.WarnIfWaterLow = false;
    Seconds(well, 2);
    EXPECT_EQ(Warnings(), 5);
    // Without the add-on nothing is reported to the map script.
    EXPECT_EQ(DryReports(), 0);
}

// With the add-on a cistern fills to the capacity of its ground once; it
// breaks when destroyed or ordered down, stays empty and reports running
// dry until repaired, and repairing does not refill it.
TEST_F(WellBehavior, CisternsTakeTheirGroundsCapacityAndBreak) {
    WithAddOn();
    m_Well.WaterRefillRatePerSecond = 0.0f;
    m_Recorder.Words[{50, 50}] = EPath::CellFertile;
    CWellBehavior& fertile = Well(kCisternType);
    EXPECT_TRUE(fertile.Extra1WellHasSetCapacity);
    EXPECT_EQ(fertile.GetMaxWater(), 100u);
    EXPECT_EQ(Stored(fertile), 100u);
    CWellBehavior& barren = Well(kCisternType, C2DVector(7000, 7000));
    EXPECT_EQ(barren.GetMaxWater(), 50u);
    EXPECT_EQ(Stored(barren), 50u);
    // Once only: a second's capacity step adds nothing more.
    StockOf(barren).RemoveGood(CGoodAmount(kWellWater, 5), false);
    Seconds(barren, 1);
    EXPECT_EQ(Stored(barren), 45u);
    // A plain well keeps its stock's maximum.
    CWellBehavior& plain = Well(kWellType, C2DVector(9000, 9000));
    EXPECT_EQ(plain.GetMaxWater(), 10u);
    EXPECT_FALSE(plain.Extra1WellHasSetCapacity);

    // A cistern's out-stock does not count as the building's.
    CEventGetValueBool accepts(CWellBehavior::kEventAppliesOutStock);
    accepts.Result = true;
    fertile.GetEntity()->HandleEvent(accepts);
    EXPECT_FALSE(accepts.Result);

    m_Well.WaterRefillRatePerSecond = 2.0f;
    for (uint32_t breaking : {CWellBehavior::kEventKilled, CWellBehavior::kEventKnockDownOrdered}) {
        CWellBehavior& well = breaking == CWellBehavior::kEventKilled ? fertile : barren;
        Tw::CEvent event(breaking);
        well.GetEntity()->HandleEvent(event);
        EXPECT_TRUE(well.IsBroken());
        EXPECT_EQ(Stored(well), 0u);
    }
    // A broken well has no flow and says nothing.
    Seconds(fertile, 3);
    EXPECT_EQ(Stored(fertile), 0u);
    EXPECT_EQ(DryReports(), 0);
    EXPECT_TRUE(fertile.MayGeologistRefill());

    // Repaired but still empty, it runs dry each second until water comes.
    m_Well.WaterRefillRatePerSecond = 0.0f;
    fertile.SetBroken(false);
    EXPECT_EQ(Stored(fertile), 0u);
    Seconds(fertile, 2);
    const std::string dry = "queued GameCallback_Feedback_RefillableWellRanDry(1," +
                            std::to_string(fertile.GetEntity()->GetID()) + ")";
    EXPECT_EQ(m_Calls.Count(dry), 2);
    m_Well.WaterRefillRatePerSecond = 2.0f;
    Seconds(fertile, 2);
    EXPECT_EQ(Stored(fertile), 4u);
    EXPECT_EQ(m_Calls.Count(dry), 2);
    EXPECT_FALSE(fertile.MayGeologistRefill());
    fertile.Refill();
    EXPECT_EQ(Stored(fertile), 100u);

    // Without the add-on data nothing breaks.
    DestroyLogicConstantsEx1();
    plain.SetBroken(true);
    EXPECT_FALSE(plain.IsBroken());
}

TEST_F(WellBehavior, TheStoredFormKeepsTheFlowAndTheAddOnState) {
    CWellBehavior& well = Well();
    well.Water = -0.25f;
    well.Extra1RefillDisabled = true;
    well.Extra1WellHasSetCapacity = true;
    CWellBehavior copy;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(well));
    EXPECT_FLOAT_EQ(copy.Water, -0.25f);
    EXPECT_TRUE(copy.Extra1RefillDisabled);
    EXPECT_TRUE(copy.Extra1WellHasSetCapacity);
}

// Props without a water good, and a well without an out-stock, lose the
// entity.
TEST_F(WellBehavior, AWellWithoutWaterGoodOrStockIsRemoved) {
    m_Well.WaterType = 0;
    CBuilding* dry = Build(kWellType);
    ASSERT_NE(dry, nullptr);
    EXPECT_TRUE(dry->IsRemoved() || m_Manager->LookupEntityByID(dry->GetID()) == nullptr);
    m_Well.WaterType = kWellWater;
    m_Props[kWellType]->Behaviors = {&m_Well};
    CBuilding* stockless = Build(kWellType, C2DVector(7000, 7000));
    ASSERT_NE(stockless, nullptr);
    EXPECT_TRUE(stockless->IsRemoved() || m_Manager->LookupEntityByID(stockless->GetID()) == nullptr);
}

}  // namespace
}  // namespace BuildingTest
