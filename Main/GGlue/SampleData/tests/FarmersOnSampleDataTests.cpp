// The sample farmers on the running logic: the grain farmer harvests the
// fields around his farm into its out-stock (the same across a save and
// load); a field that goes while he walks to it ends the walk; with nothing
// to harvest in winter the script hears so; the sheep farmer cures an ill
// sheep with medicine from the pharmacy, and without medicine he reports it
// and brings no water either.  A farm without a search radius leaves its
// farmer idle in his own list; his reset notes the change in his history.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Animals/FarmAnimalBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Settlers/FarmerBehavior.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CFarmerBehavior;

uint32_t FarmGood(const char* name) { return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name); }

class FarmersOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        // Player 1 owns the whole map but its border.
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(1, "Farmland", 0xFF00FF00u);
        for (int32_t y = 1; y < kMapSide - 1; ++y) {
            for (int32_t x = 1; x < kMapSide - 1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        territories.RecomputeTerritory(id, true);
    }
    // The storehouse, the farm of the type and its farmer, who goes to work.
    uint32_t MakeFarm(const char* farm, const char* worker, float x, float y) {
        if (m_Store == 0) m_Store = Make("B_StoreHouse", 1500.0f, 1500.0f);
        m_Farm = Make(farm, x, y);
        m_Farmer = Make(worker, x, y - 700.0f);
        if (m_Store == 0 || m_Farm == 0 || m_Farmer == 0) return 0;
        EntityAs<EGL::CBuilding>(m_Farm)->AddWorker(*Entity(m_Farmer));
        Farmer().ReturnToFramework();
        return m_Farm;
    }
    CFarmerBehavior& Farmer() { return *Entity(m_Farmer)->GetBehavior<CFarmerBehavior>(); }
    EGL::CFarmerBehaviorProps& FarmerProps() { return *dynamic_cast<EGL::CFarmerBehaviorProps*>(Farmer().GetProps()); }
    uint32_t Stored(uint32_t building, const char* good) {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        return stock != nullptr ? stock->GetStoredAmount(FarmGood(good)) : 0;
    }
    void Fill(uint32_t building, const char* good, uint32_t amount) {
        ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(building))->AddGood(EGL::CGoodAmount(FarmGood(good), amount), true, false, false));
    }
    uint32_t CurrentList() {
        const EGL::STaskListItem* item = Entity(m_Farmer)->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    uint32_t Linked(int32_t type) { return Entity(m_Farmer)->GetAttachedEntityOfType(type); }
    int32_t HistoryState() {
        EGL::CTaskHistory* history = Entity(m_Farmer)->GetTaskHistory();
        return history != nullptr ? history->UpcomingIdleReason : -1;
    }
    void Decide() {
        EGL::CTaskArgs decide(EGL::TASK_START_WORK_IF_SOMETHING_TODO, false);
        Entity(m_Farmer)->HandleTask(decide);
    }
    bool RunUntil(int32_t turns, const std::function<bool()>& done) {
        for (int32_t turn = 0; turn < turns; ++turn) {
            if (done()) return true;
            Turns(1);
        }
        return done();
    }
    // A sheep of the player standing in a watered sheep pasture.
    uint32_t SheepInPasture(uint32_t& pasture, float x, float y) {
        pasture = Make("B_SheepPasture", x, y);
        if (pasture == 0) return 0;
        EGL::GetInStockBehavior(*Entity(pasture))->AddGood(EGL::CGoodAmount(FarmGood("G_Water"), 2), true, false, false);
        const C2DVector entrance = EntityAs<EGL::CPasture>(pasture)->GetEntrancePosition();
        const uint32_t sheep = Make("A_X_Sheep01", entrance.X, entrance.Y);
        EGL::CFarmAnimalBehavior* behavior = Entity(sheep)->GetBehavior<EGL::CFarmAnimalBehavior>();
        if (!RunUntil(300, [&] { return behavior->GetEnteredPasture() != nullptr; })) return 0;
        return sheep;
    }

    uint32_t m_Store = 0;
    uint32_t m_Farm = 0;
    uint32_t m_Farmer = 0;
};

// The grain farmer walks to the ripe field, harvests it and carries the grain
// into his farm's out-stock, again and again; stored and read back half-way,
// the farm ends in the same state, byte for byte.
TEST_F(FarmersOnSampleDataTest, TheGrainFarmerHarvestsHisFieldsAcrossASaveAndLoad) {
    ASSERT_NE(MakeFarm("B_GrainFarm", "U_GrainFarmer", 4000.0f, 4000.0f), 0u);
    const uint32_t near = Make("B_GrainField_ME", 5400.0f, 3000.0f);
    const uint32_t far = Make("B_GrainField_ME", 1500.0f, 7000.0f);
    ASSERT_NE(near, 0u);
    ASSERT_NE(far, 0u);
    Fill(near, "G_Grain", 3);
    Fill(far, "G_Grain", 3);
    ASSERT_TRUE(RunUntil(300, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) != 0; }));
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), near);
    EXPECT_EQ(CurrentList(), FarmerProps().FindFieldTaskList);
    const std::string start = WriteSnapshot("farm-start");
    ASSERT_FALSE(start.empty());
    Turns(3000);
    const std::string straight = WriteSnapshot("farm-straight");
    const uint32_t grain = Stored(m_Farm, "G_Grain") + Stored(m_Store, "G_Grain") +
                           Farmer().GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount;
    // Each trip takes what a field holds; the near field was harvested
    // first, the far one is reached within the farm's range too.
    EXPECT_GE(grain, 3u);
    EXPECT_GE(Farmer().LastHarvestedAmount, 1u);
    EXPECT_LT(Stored(near, "G_Grain"), 3u);
    Restore(start);
    Turns(1500);
    Reload();
    Turns(1500);
    const std::string resumed = WriteSnapshot("farm-resumed");
    EXPECT_TRUE(Tw::Testing::ReadFileBytes(straight) == Tw::Testing::ReadFileBytes(resumed)) << "the saved states differ";
    for (const std::string& path : {start, straight, resumed}) {
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

// A field that goes while the farmer walks to it ends the walk at once (its
// link breaks); one that is emptied ends it at the next validation.
TEST_F(FarmersOnSampleDataTest, AFieldLostOnTheWayEndsTheWalk) {
    ASSERT_NE(MakeFarm("B_GrainFarm", "U_GrainFarmer", 4000.0f, 4000.0f), 0u);
    uint32_t field = Make("B_GrainField_ME", 5500.0f, 6000.0f);
    ASSERT_NE(field, 0u);
    Fill(field, "G_Grain", 2);
    ASSERT_TRUE(RunUntil(300, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) == field; }));
    Entity(field)->Delete(false);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), 0u);
    EXPECT_NE(CurrentList(), FarmerProps().FindFieldTaskList);
    EXPECT_EQ(Farmer().PreviousHarvestable, 0);

    field = Make("B_GrainField_ME", 5500.0f, 6000.0f);
    ASSERT_NE(field, 0u);
    Fill(field, "G_Grain", 2);
    ASSERT_TRUE(RunUntil(600, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) == field; }));
    Turns(2);
    ASSERT_EQ(CurrentList(), FarmerProps().FindFieldTaskList);
    EGL::GetOutStockBehavior(*Entity(field))->ClearGood(FarmGood("G_Grain"));
    // Still linked until the validation comes, at most 20 turns on.
    Turns(CFarmerBehavior::kValidationInterval + 1);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), 0u);
    EXPECT_NE(CurrentList(), FarmerProps().FindFieldTaskList);
    EXPECT_NE(Entity(field), nullptr);
}

// With no field in reach the farmer notes his grain missing, is idle for
// want of something to harvest and, at the end of the turn, tells the script
// the farm, the category it harvests and whether it is winter.
TEST_F(FarmersOnSampleDataTest, NothingToHarvestIsReportedWithTheWinterFlag) {
    Run("Reports = {} function GameCallback_Feedback_NoHarvestableEntityInFarmRange(p, b, c, w, e, f, g, h) "
        "Reports[#Reports + 1] = table.concat({p, b, c, w, e, f, g, h}, ',') end");
    EGL::CSeasonsHandler* seasons = Logic().GetSeasonsHandler();
    ASSERT_NE(seasons, nullptr);
    EGL::CStaticClimateZoneID::GetList().ResolveAll();
    seasons->LoadClimateZone(EGL::CLIMATE_ZONE_GENERIC.GetID());
    const uint32_t winter = Tw::GetIDManagerByKey(0x54670157u)->GetIDByName("Winter");
    ASSERT_NE(winter, 0u);
    ASSERT_NE(MakeFarm("B_GrainFarm", "U_GrainFarmer", 4000.0f, 4000.0f), 0u);
    const uint32_t category = Tw::GetIDManagerByKey(0x6C908ECDu)->GetIDByName("Field");
    for (const bool inWinter : {true, false}) {
        SCOPED_TRACE(inWinter ? "winter" : "not winter");
        bool set = false;
        for (int32_t month = 1; month <= 12 && !set; ++month) {
            seasons->MonthOffset = static_cast<uint32_t>(month - 1);
            set = (seasons->GetSeasonOfMonth(seasons->GetMonth(false)) == winter) == inWinter;
        }
        ASSERT_TRUE(set);
        Run("Reports = {}");
            Farmer().AllowWorkRelatedSearch = true;
        Decide();
        EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), 0u);
        EXPECT_EQ(HistoryState(), CFarmerBehavior::kIdleNothingToHarvest);
        EXPECT_EQ(Farmer().MissingGoodType, FarmGood("G_Grain"));
        // Queued, not called at once.
        EXPECT_EQ(Eval("#Reports"), "0");
        Turns(1);
        EXPECT_EQ(Eval("Reports[1]"), "'1," + std::to_string(m_Farm) + "," + std::to_string(category) + "," +
                                          (inWinter ? "1" : "0") + ",0,0,0,0'");
    }
}

// An ill sheep and no medicine anywhere: the farmer notes medicine missing
// and does not go for water, though the pasture is dry.  Once the pharmacy
// holds medicine he fetches it, cures the sheep and frees every link.
TEST_F(FarmersOnSampleDataTest, AnIllSheepIsCuredWithMedicineFromThePharmacy) {
    uint32_t pasture = 0;
    const uint32_t sheep = SheepInPasture(pasture, 5500.0f, 5500.0f);
    ASSERT_NE(sheep, 0u);
    ASSERT_NE(MakeFarm("B_SheepFarm", "U_SheepFarmer", 4000.0f, 4000.0f), 0u);
    const uint32_t reservoir = Make("B_WaterReservoir", 2500.0f, 5500.0f);
    ASSERT_NE(reservoir, 0u);
    EGL::CFarmAnimalBehavior* animal = Entity(sheep)->GetBehavior<EGL::CFarmAnimalBehavior>();
    animal->SetIll(true);
    // The sheep drank the water: the pasture is dry.
    EGL::GetInStockBehavior(*Entity(pasture))->ClearGood(FarmGood("G_Water"));
    ASSERT_TRUE(EntityAs<EGL::CPasture>(pasture)->NeedsWater());

    Farmer().AllowWorkRelatedSearch = true;
    Decide();
    EXPECT_EQ(Farmer().GetIllAnimals(), std::vector<uint32_t>{sheep});
    EXPECT_EQ(Farmer().GetDryPastures(), std::vector<uint32_t>{pasture});
    EXPECT_EQ(HistoryState(), CFarmerBehavior::kIdleNoMedicine);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_WATER_PROVIDER), 0u);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_MEDICINE_PROVIDER), 0u);
    EXPECT_NE(CurrentList(), FarmerProps().FetchWaterTL);

    const uint32_t pharmacy = Make("B_Pharmacy", 5500.0f, 2500.0f);
    ASSERT_NE(pharmacy, 0u);
    Fill(pharmacy, "G_Medicine", 2);
    Farmer().AllowWorkRelatedSearch = true;
    Decide();
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_MEDICINE_PROVIDER), pharmacy);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_ILL_PASTURE), pasture);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_ILL_FARMANIMAL), sheep);
    EXPECT_EQ(Farmer().ReservedGoodType, FarmGood("G_Medicine"));
    EXPECT_EQ(CurrentList(), FarmerProps().FetchMedicineTL);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(pharmacy))
                  ->GetReservedAmountAtRank(Farmer().ReservationPriority, FarmGood("G_Medicine")),
              1u);

    ASSERT_TRUE(RunUntil(2000, [&] { return !animal->IsIll(); }));
    EXPECT_EQ(Stored(pharmacy, "G_Medicine"), 1u);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_ILL_PASTURE), 0u);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_ILL_FARMANIMAL), 0u);
    EXPECT_NE(Farmer().GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).GoodType, FarmGood("G_Medicine"));
}

// A dry pasture and a reservoir with water: the farmer carries water there.
TEST_F(FarmersOnSampleDataTest, TheSheepFarmerBringsWaterToADryPasture) {
    uint32_t pasture = 0;
    ASSERT_NE(SheepInPasture(pasture, 5500.0f, 5500.0f), 0u);
    ASSERT_NE(MakeFarm("B_SheepFarm", "U_SheepFarmer", 4000.0f, 4000.0f), 0u);
    EGL::GetInStockBehavior(*Entity(pasture))->ClearGood(FarmGood("G_Water"));
    const uint32_t reservoir = Make("B_WaterReservoir", 2500.0f, 5500.0f);
    ASSERT_NE(reservoir, 0u);
    ASSERT_GE(Stored(reservoir, "G_Water"), 1u);
    Farmer().AllowWorkRelatedSearch = true;
    Decide();
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_WATER_PROVIDER), reservoir);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_WATER_PASTURE), pasture);
    EXPECT_EQ(CurrentList(), FarmerProps().FetchWaterTL);
    ASSERT_TRUE(RunUntil(2000, [&] {
        return EGL::GetInStockBehavior(*Entity(pasture))->GetStoredAmount(FarmGood("G_Water")) != 0;
    }));
    EXPECT_FALSE(EntityAs<EGL::CPasture>(pasture)->NeedsWater());
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_WATER_PASTURE), 0u);
}

// A sheep with wool in the pasture: the sheep farmer walks in beside it,
// shears it and carries the wool into his farm's out-stock.
TEST_F(FarmersOnSampleDataTest, TheSheepFarmerShearsASheepInThePasture) {
    uint32_t pasture = 0;
    const uint32_t sheep = SheepInPasture(pasture, 5500.0f, 5500.0f);
    ASSERT_NE(sheep, 0u);
    Fill(sheep, "G_Wool", 2);
    ASSERT_NE(MakeFarm("B_SheepFarm", "U_SheepFarmer", 4000.0f, 4000.0f), 0u);
    ASSERT_TRUE(RunUntil(600, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) == sheep; }));
    ASSERT_TRUE(RunUntil(1500, [&] { return Stored(m_Farm, "G_Wool") + Stored(m_Store, "G_Wool") != 0; }));
    EXPECT_GE(Stored(m_Farm, "G_Wool") + Stored(m_Store, "G_Wool"), 2u);
    EXPECT_EQ(Stored(sheep, "G_Wool"), 0u);
    EXPECT_EQ(Entity(m_Farmer)->GetAttachedEntityOfType(EGL::ATTACHMENT_FARMER_ENTERED_PASTURE), 0u);
}

// A sheep that leaves its pasture while the farmer comes for it tells him:
// he gives it up at once (it is not his to shear outside).
TEST_F(FarmersOnSampleDataTest, ASheepLeavingItsPastureTellsItsFarmer) {
    uint32_t pasture = 0;
    const uint32_t sheep = SheepInPasture(pasture, 5500.0f, 5500.0f);
    ASSERT_NE(sheep, 0u);
    Fill(sheep, "G_Wool", 2);
    ASSERT_NE(MakeFarm("B_SheepFarm", "U_SheepFarmer", 4000.0f, 4000.0f), 0u);
    ASSERT_TRUE(RunUntil(600, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) == sheep; }));
    Tw::CEvent lost(EGL::CPasture::kEventPastureLost);
    Entity(sheep)->HandleEvent(lost);
    ASSERT_NE(Entity(sheep), nullptr);
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), 0u);
    EXPECT_NE(CurrentList(), FarmerProps().FindFieldTaskList);
}

// A farmer without what it needs to work is no farmer: the entity goes.
// A farm without a search radius has no fields at all: its farmer idles in
// his own idle list, reports nothing and notes nothing missing.  Given his
// radius back, his next decision looks for fields and reports that none is
// near.
TEST_F(FarmersOnSampleDataTest, AFarmerWithoutFieldsAtAllIdlesInHisOwnList) {
    Run("Reports = {} function GameCallback_Feedback_NoHarvestableEntityInFarmRange(p, b, c, w, e, f, g, h) "
        "Reports[#Reports + 1] = p end");
    ASSERT_NE(MakeFarm("B_GrainFarm", "U_GrainFarmer", 4000.0f, 4000.0f), 0u);
    auto& farm = const_cast<EGL::CFarmerBuildingProperties&>(*Farmer().GetFarmProps());
    const float range = farm.MaxEffectRange;
    ASSERT_GT(range, 0.0f);
    const uint32_t idleList = dynamic_cast<const EGL::CSettlerProps&>(*Entity(m_Farmer)->GetTypeProps()).IdleTaskList;
    ASSERT_NE(idleList, 0u);
    farm.MaxEffectRange = 0.0f;
    Farmer().AllowWorkRelatedSearch = true;
    Decide();
    EXPECT_FALSE(Farmer().CanHaveFields());
    EXPECT_EQ(CurrentList(), idleList);
    EXPECT_EQ(Farmer().MissingGoodType, 0u);
    Turns(1);
    EXPECT_EQ(Eval("#Reports"), "0");

    farm.MaxEffectRange = range;
    Farmer().AllowWorkRelatedSearch = true;
    Decide();
    EXPECT_TRUE(Farmer().CanHaveFields());
    EXPECT_EQ(HistoryState(), CFarmerBehavior::kIdleNothingToHarvest);
    Turns(1);
    EXPECT_EQ(Eval("#Reports"), "1");
}

// The farmer's reset drops his links and reserved medicine, and his history
// notes the change of activity once: an idle entry over the last one, with
// the pending reason back at none; a second reset adds nothing.
TEST_F(FarmersOnSampleDataTest, TheFarmersResetNotesTheChangeInHisHistory) {
    ASSERT_NE(MakeFarm("B_GrainFarm", "U_GrainFarmer", 4000.0f, 4000.0f), 0u);
    const uint32_t field = Make("B_GrainField_ME", 5500.0f, 6000.0f);
    ASSERT_NE(field, 0u);
    Fill(field, "G_Grain", 2);
    ASSERT_TRUE(RunUntil(300, [&] { return Linked(EGL::ATTACHMENT_FARMER_FIELD) == field; }));
    EGL::CTaskHistory& history = *Entity(m_Farmer)->GetTaskHistory();
    EGL::STaskHistoryEntry gather;
    gather.TaskType = 22;
    history.AddEntry(gather, true);
    history.UpcomingIdleReason = 16;
    Farmer().ReservedGoodType = FarmGood("G_Medicine");
    Farmer().ResetActivity();
    EXPECT_EQ(Linked(EGL::ATTACHMENT_FARMER_FIELD), 0u);
    EXPECT_EQ(Farmer().ReservedGoodType, 0u);
    EXPECT_EQ(history.GetEntry(0).TaskType, EGL::STaskHistoryEntry::kIdleTaskType);
    EXPECT_EQ(history.GetEntry(1).TaskType, 22u);
    EXPECT_EQ(history.UpcomingIdleReason, 1);
    Farmer().ResetActivity();
    EXPECT_EQ(history.GetEntry(1).TaskType, 22u);
}

TEST_F(FarmersOnSampleDataTest, AFarmerWithoutItsListsIsDeleted) {
    ASSERT_NE(MakeFarm("B_SheepFarm", "U_SheepFarmer", 4000.0f, 4000.0f), 0u);
    EGL::CFarmerBehaviorProps& props = FarmerProps();
    const EGL::CFarmerBehaviorProps good = props;
    const std::vector<std::pair<const char*, std::function<void(EGL::CFarmerBehaviorProps&)>>> faults = {
        {"no field category", [](EGL::CFarmerBehaviorProps& p) { p.FieldCategory = 0; }},
        {"no list to find a field", [](EGL::CFarmerBehaviorProps& p) { p.FindFieldTaskList = 0; }},
        {"no work list", [](EGL::CFarmerBehaviorProps& p) { p.WorkTaskList = 0; }},
        {"a pasture farm without the medicine list", [](EGL::CFarmerBehaviorProps& p) { p.FetchMedicineTL = 0; }},
        {"a pasture farm without the water list", [](EGL::CFarmerBehaviorProps& p) { p.FetchWaterTL = 0; }},
        {"a pasture farm without medicine providers",
         [](EGL::CFarmerBehaviorProps& p) { p.MedicineProviderCategory = 0; }},
    };
    for (const auto& [name, fault] : faults) {
        props = good;
        fault(props);
        EXPECT_EQ(Entity(Make("U_SheepFarmer", 3000.0f, 3000.0f)), nullptr) << name;
    }
    props = good;
    EXPECT_NE(Entity(Make("U_SheepFarmer", 3000.0f, 3000.0f)), nullptr);
}

}  // namespace
}  // namespace GGlue::SampleData
