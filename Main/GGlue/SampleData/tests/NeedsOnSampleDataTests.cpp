// Settler needs on the running logic: the broom maker at work in his
// workshop carries the needs; their levels live in the workshop's
// inhabitant data, and the sample logic properties rank them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Civil/NeedProviderBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Settlers/ProcessorBehavior.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Core/ClassFactory.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBuildingInhabitantAspect;
using EGL::CSettlerNeedBehavior;
using EGL::SNeedConstants;

EGL::CStaticTaskListID s_IdleList("TL_SETTLER_IDLE");
EGL::CStaticTaskListID s_NutritionList("TL_NEED_NUTRITION");
EGL::CStaticTaskListID s_AtBakeryList("TL_NUTRITION_AT_BAKERY");
EGL::CStaticGoodTypeID s_Bread("G_Bread");
EGL::CStaticGoodTypeID s_Sausage("G_Sausage");
EGL::CStaticGoodCategoryID s_Food("GC_Food");
EGL::CStaticEntityCategoryID s_CityBuilding("CityBuilding");
EGL::CStaticGoodTypeID s_Candle("G_Candle");
EGL::CStaticGoodTypeID s_Banner("G_Banner");
EGL::CStaticGoodTypeID s_Jewelry("G_Jewelry");
EGL::CStaticGoodCategoryID s_Luxury("GC_Luxury");
EGL::CStaticTaskListID s_NeedList("TL_GATHERER_FRAMEWORK");
EGL::CStaticTaskListID s_MedicineList("TL_NEED_MEDICINE");
EGL::CStaticTaskListID s_AtPharmacyList("TL_MEDICINE_AT_PHARMACY");
EGL::CStaticGoodTypeID s_Medicine("G_Medicine");

class NeedsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The broom maker at work in his workshop, carrying the need of class N.
    // The test's props replace those of a need the sample type carries.
    template <class N>
    N& Worker() {
        N* need = &DataNeed<N>();
        need->InitFromProperties(&m_Props);
        return *need;
    }
    // The need as the sample data gives it (added when the type has none).
    template <class N>
    N& DataNeed() {
        if (m_Maker == 0) {
            m_Workshop = Make("B_BroomMaker", 5200.0f, 4500.0f);
            m_Maker = Make("U_BroomMaker", 5200.0f, 5600.0f);
            EXPECT_NE(m_Workshop, 0u);
            EXPECT_NE(m_Maker, 0u);
            EntityAs<EGL::CBuilding>(m_Workshop)->AddWorker(*Entity(m_Maker));
        }
        N* need = Entity(m_Maker)->GetBehavior<N>();
        if (need == nullptr) {
            need = new N();
            Entity(m_Maker)->AddBehavior(need);
            need->InitFromProperties(&m_Props);
        }
        return *need;
    }
    // A building of the type holding the goods in its out-stock.
    uint32_t Provider(const char* type, float x, float y, uint32_t good, uint32_t amount) {
        const uint32_t id = Make(type, x, y);
        EXPECT_NE(id, 0u) << type;
        EGL::CStockBehavior* stock = id != 0 ? EGL::GetOutStockBehavior(*Entity(id)) : nullptr;
        if (stock == nullptr && id != 0) stock = Entity(id)->GetBehavior<EGL::CMarketslotBehavior>();
        EXPECT_NE(stock, nullptr) << type;
        if (stock != nullptr && amount != 0) {
            EXPECT_TRUE(stock->AddGood(EGL::CGoodAmount(good, amount), true, true, false)) << type;
        }
        return id;
    }
    uint32_t Stored(uint32_t building, uint32_t good) {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        return stock != nullptr ? stock->GetStoredAmount(good) : 0;
    }
    static EGL::CPlayerStatus& Status() { return *EGL::GetEntityServices().Players->GetStatusOfPlayer(1); }
    CBuildingInhabitantAspect& Inhabitants() {
        return *EntityAs<EGL::CBuilding>(m_Workshop)->GetInhabitantAspect();
    }
    // The need active at the workshop with attention below 0.6 and
    // critical at or below 0.2.
    void Thresholds(int32_t need, float state) {
        CBuildingInhabitantAspect& inhabitants = Inhabitants();
        inhabitants.SetNeedActive(need, true);
        inhabitants.SetNeedAttentionThreshold(need, 0.6f);
        inhabitants.SetNeedCriticalThreshold(need, 0.2f);
        inhabitants.SetNeedState(need, state);
    }
    uint32_t CurrentList() {
        const EGL::CTaskList* list = Entity(m_Maker)->GetCurrentTaskList();
        return list != nullptr ? list->GetNumber() : 0;
    }

    EGL::CSettlerNeedBehaviorProps m_Props;
    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
};

}  // namespace

// Every need's seventeen constants and its task types, as one table.
TEST(SettlerNeedConstants, EachNeedHasItsNumbersStatesHistoryKindsLinksAndTasks) {
    using L = EGL::CLogicProperties;
    using Loss = float (L::*)() const;
    struct SRow {
        const SNeedConstants* need;
        const char* name;
        int32_t id, fulfilling, disappointed;
        uint32_t found, gaveUp, fulfilled, carried;
        int32_t fetching, idle, idleReason, bringing;
        uint32_t lost, taskList, cancelled;
        Loss idleLoss, workLoss;
        SNeedConstants::STasks tasks;
    };
    const SRow rows[] = {
        {&EGL::kNutritionNeed, "Nutrition", 1, 19, 24, 43, 42, 44, 41, 52, 87, 6, 94, 0x20027, 0x2002F, 0x200A7,
         &L::GetNutritionLossIdle, &L::GetNutritionLossWork,
         {30, 31, 32, 33, 53, 65, 66, 67, 82, 89, 95, 336, 335, 398, 21}},
        {&EGL::kHygieneNeed, "Hygiene", 2, 20, 25, 30, 29, 31, 28, 54, 88, 9, 95, 0x20028, 0x20031, 0x200A8,
         &L::GetHygieneLossIdle, &L::GetHygieneLossWork,
         {42, 43, 44, 45, 51, 59, 60, 61, 84, 87, 93, 344, 343, 399, 24}},
        {&EGL::kEntertainmentNeed, "Entertainment", 3, 18, 27, 17, 16, 18, 1, 55, 90, 10, 0, 0x2002A, 0x20033,
         0x200A9, &L::GetEntertainmentLossIdle, &L::GetEntertainmentLossWork,
         {26, 27, 28, 29, 50, 56, 57, 58, 80, 86, 92, 0, 0, 0, 23}},
        {&EGL::kWealthNeed, "Wealth", 4, 22, 28, 59, 58, 60, 1, 0, 91, 11, 0, 0x2002B, 0x2002E, 0, nullptr, nullptr,
         {46, 47, 48, 49, 55, 0, 0, 0, 81, 91, 97, 0, 0, 0, 0}},
        {&EGL::kClothingNeed, "Clothing", 6, 23, 29, 7, 6, 8, 5, 53, 92, 7, 96, 0x2002C, 0x20030, 0x200AB,
         &L::GetClothingLossIdle, &L::GetClothingLossWork,
         {34, 35, 36, 37, 54, 68, 69, 70, 83, 90, 96, 338, 337, 400, 22}},
        {&EGL::kMedicineNeed, "Medicine", 7, 21, 26, 39, 38, 40, 3, 153, 89, 8, 154, 0x20029, 0x20032, 0x200AA,
         nullptr, nullptr, {38, 39, 40, 41, 52, 62, 63, 64, 85, 88, 94, 545, 546, 547, 25}},
    };
    for (const SRow& row : rows) {
        const SNeedConstants& need = *row.need;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(need.Name), row.name);
        EXPECT_EQ(need.NeedID, row.id);
        EXPECT_EQ(need.FulfillingTaskState, row.fulfilling);
        EXPECT_EQ(need.DisappointedTaskState, row.disappointed);
        EXPECT_EQ(need.ProviderFoundHistoryKind, row.found);
        EXPECT_EQ(need.GaveUpHistoryKind, row.gaveUp);
        EXPECT_EQ(need.FulfilledHistoryKind, row.fulfilled);
        EXPECT_EQ(need.CarriedHistoryKind, row.carried);
        EXPECT_EQ(need.FetchingAttachmentType, row.fetching);
        EXPECT_EQ(need.IdleAttachmentType, row.idle);
        EXPECT_TRUE(need.IdleLoss == row.idleLoss);
        EXPECT_TRUE(need.WorkLoss == row.workLoss);
        EXPECT_EQ(need.IdleReason, row.idleReason);
        EXPECT_EQ(need.BringingAttachmentType, row.bringing);
        EXPECT_EQ(need.ProviderLostEvent, row.lost);
        EXPECT_EQ(need.ProviderTaskListEvent, row.taskList);
        EXPECT_EQ(need.ReservationCancelledEvent, row.cancelled);
        const uint32_t* want = &row.tasks.Search;
        const uint32_t* have = &need.Tasks.Search;
        for (uint32_t i = 0; i < sizeof(SNeedConstants::STasks) / sizeof(uint32_t); ++i) {
            EXPECT_EQ(have[i], want[i]) << "task role " << i;
        }
    }
}

// The need classes (and the need providers) are made by the class factory
// under their identifiers and known by the names the data gives them.
TEST(SettlerNeedConstants, TheClassFactoryMakesEveryNeed) {
    const std::pair<uint32_t, const char*> needs[] = {
        {0x6B4C470Du, "EGL::CSettlerNeedNutrition"}, {0x3FBB833Du, "EGL::CSettlerNeedHygiene"},
        {0xE495662Du, "EGL::CSettlerNeedEntertainment"}, {0x8C00422Du, "EGL::CSettlerNeedWealth"},
        {0xD687CB95u, "EGL::CSettlerNeedClothing"}, {0xA2533905u, "EGL::CSettlerNeedMedicine"}};
    const std::pair<uint32_t, const char*> providers[] = {
        {0xB2DDA193u, "EGL::CNeedProviderBehavior"}, {0xE21DC543u, "EGL::CNeedProviderNutrition"},
        {0x8615CFD3u, "EGL::CNeedProviderHygiene"}, {0xC69BA163u, "EGL::CNeedProviderEntertainment"},
        {0xFB9A3C73u, "EGL::CNeedProviderWealth"}, {0x647337F5u, "EGL::CNeedProviderMedicine"},
        {0x63244483u, "EGL::CNeedProviderBehaviorProps"}};
    for (const auto& [id, name] : providers) {
        EXPECT_EQ(Tw::GetClassFactory()->GetClassIDByName(name), id) << name;
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(id));
        EXPECT_NE(object, nullptr) << name;
    }
    for (const auto& [id, name] : needs) {
        EXPECT_EQ(Tw::GetClassFactory()->GetClassIDByName(name), id) << name;
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(id));
        auto* need = dynamic_cast<CSettlerNeedBehavior*>(object.get());
        ASSERT_NE(need, nullptr) << std::hex << id;
        EXPECT_EQ(need->GetClassIdentifier(), id);
    }
    std::unique_ptr<Tw::IObject> props(Tw::GetClassFactory()->CreateObject(0x18B84BBDu));
    auto* needProps = dynamic_cast<EGL::CSettlerNeedBehaviorProps*>(props.get());
    ASSERT_NE(needProps, nullptr);
    EXPECT_EQ(needProps->InitialValue, 100.0f);
    EXPECT_EQ(needProps->MaxTimesDisappointed, 2);
}

// Without a building the need reads the props' initial value and is
// neither critical nor in want of attention; at the workshop it reads the
// inhabitants' level against their thresholds.
TEST_F(NeedsOnSampleDataTest, TheLevelIsTheBuildingsAndWithoutOneTheInitialValue) {
    m_Props.InitialValue = 42.0f;
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    EXPECT_FLOAT_EQ(nutrition.GetNeedState(), 0.5f);
    EXPECT_TRUE(nutrition.NeedsAttention());
    EXPECT_FALSE(nutrition.IsCritical());
    nutrition.ChangeNeedState(-0.3f);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedNutrition), 0.2f);
    EXPECT_TRUE(nutrition.IsCritical());
    nutrition.ChangeNeedState(0.7f);
    EXPECT_FALSE(nutrition.NeedsAttention());

    const uint32_t idle = Make("U_BroomMaker", 3000.0f, 5600.0f);
    ASSERT_NE(idle, 0u);
    auto* homeless = Entity(idle)->GetBehavior<EGL::CSettlerNeedNutrition>();
    ASSERT_NE(homeless, nullptr);
    homeless->InitFromProperties(&m_Props);
    EXPECT_EQ(homeless->GetBuilding(), nullptr);
    EXPECT_FLOAT_EQ(homeless->GetNeedState(), 42.0f);
    EXPECT_FALSE(homeless->IsCritical());
    EXPECT_FALSE(homeless->NeedsAttention());
}

// The sample ranks nutrition, clothing, hygiene, medicine, entertainment:
// the first of five starts at 10, the third at 8, the fifth at 6, an
// unlisted need at 0; a critical need adds 9.
TEST_F(NeedsOnSampleDataTest, TheReservationPriorityFollowsTheNeedsRankAndCriticality) {
    ASSERT_EQ(EGL::GetLogicPropertiesOrDefaults().GetNeedSatisfactionPriorities().size(), 5u);
    EXPECT_EQ(EGL::NeedClothing.GetID(), 6u);
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    EGL::CSettlerNeedHygiene& hygiene = Worker<EGL::CSettlerNeedHygiene>();
    EGL::CSettlerNeedWealth& wealth = Worker<EGL::CSettlerNeedWealth>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    Thresholds(CBuildingInhabitantAspect::NeedHygiene, 0.5f);
    Thresholds(CBuildingInhabitantAspect::NeedWealth, 0.5f);
    EXPECT_EQ(nutrition.GetReservationPriority(), 10);
    EXPECT_EQ(hygiene.GetReservationPriority(), 8);
    EXPECT_EQ(wealth.GetReservationPriority(), 0);
    Inhabitants().SetNeedState(CBuildingInhabitantAspect::NeedHygiene, 0.1f);
    EXPECT_EQ(hygiene.GetReservationPriority(), 17);
    EGL::CSettlerNeedEntertainment& fun = Worker<EGL::CSettlerNeedEntertainment>();
    Thresholds(CBuildingInhabitantAspect::NeedEntertainment, 0.5f);
    EXPECT_EQ(fun.GetReservationPriority(), 6);
}

// A fulfilling of 250 ms ends in the third whole turn; the need's task
// loses its work loss only while the need is active.
TEST_F(NeedsOnSampleDataTest, FulfillingCountsDownAHundredMillisecondsATurn) {
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    nutrition.MilliSecondsToFulfill = 250;
    EXPECT_EQ(nutrition.HandleStateFulfilling(EGL::CEntity::kTurnBudget), -1);
    EXPECT_EQ(nutrition.MilliSecondsToFulfill, 150);
    EXPECT_EQ(nutrition.HandleStateFulfilling(EGL::CEntity::kTurnBudget), -1);
    EXPECT_EQ(nutrition.HandleStateFulfilling(EGL::CEntity::kTurnBudget), -2);
    EXPECT_EQ(nutrition.MilliSecondsToFulfill, 0);
}

// With MaxTimesDisappointed 2 a settler once disappointed gives up to the
// limit and runs the disappointment list once (counter 3); the next failure
// leaves the gave-up entry and resets him.  A success (counter at the
// limit) skips the disappointment list.
TEST_F(NeedsOnSampleDataTest, DisappointmentsRunTheDisappointmentListOnceThenGiveUp) {
    m_Props.NeedTaskList = s_NeedList.GetID();
    m_Props.AttentionDisappointmentGoodTaskList = s_IdleList.GetID();
    ASSERT_NE(m_Props.NeedTaskList, 0u);
    ASSERT_NE(m_Props.AttentionDisappointmentGoodTaskList, 0u);
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    auto* history = new EGL::CTaskHistory();
    Entity(m_Maker)->AddBehavior(history);

    nutrition.TimesDisappointed = 0;
    nutrition.GiveUp(false);
    EXPECT_EQ(nutrition.TimesDisappointed, 1);
    EXPECT_EQ(CurrentList(), s_NeedList.GetID());

    nutrition.GiveUp(false);
    EXPECT_EQ(nutrition.TimesDisappointed, 3);
    EXPECT_EQ(CurrentList(), s_IdleList.GetID());

    nutrition.GiveUp(false);
    EXPECT_EQ(nutrition.TimesDisappointed, 4);
    EXPECT_EQ(history->GetEntry(0).TaskType, EGL::kNutritionNeed.GaveUpHistoryKind);

    // After a success the counter stands at the limit: the next failure
    // gives up at once.
    Turns(5);
    nutrition.TimesDisappointed = 2;
    nutrition.GiveUp(false);
    EXPECT_EQ(nutrition.TimesDisappointed, 3);
    EXPECT_NE(CurrentList(), s_IdleList.GetID());
    EXPECT_EQ(history->GetEntry(0).TaskType, EGL::kNutritionNeed.GaveUpHistoryKind);
}

// A disappointment with its animation waits its length (10 turns when the
// animation is not known) and then takes the next step.
TEST_F(NeedsOnSampleDataTest, ADisappointmentWithItsAnimationWaitsBeforeTheNextStep) {
    m_Props.NeedTaskList = s_NeedList.GetID();
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    nutrition.GiveUp(true);
    EXPECT_EQ(Entity(m_Maker)->CurrentTaskState, EGL::kNutritionNeed.DisappointedTaskState);
    const int32_t until = nutrition.TurnToWaitForDisappointment;
    EXPECT_EQ(until, static_cast<int32_t>(Logic().GetCurrentTurn()) + 10);
    EXPECT_EQ(nutrition.HandleStateDisappointed(EGL::CEntity::kTurnBudget), -1);
    Turns(10);
    EXPECT_EQ(nutrition.HandleStateDisappointed(EGL::CEntity::kTurnBudget), -1);
    Turns(1);
    EXPECT_EQ(nutrition.HandleStateDisappointed(EGL::CEntity::kTurnBudget), -2);
    EXPECT_EQ(CurrentList(), s_NeedList.GetID());
    EXPECT_EQ(nutrition.TimesDisappointed, 1);
}

// The best good of the category wins whatever the walk (the butcher's
// sausage is worth more than the near bakery's bread); among equal goods
// the shorter walk wins; a locked good is looked for only at market slots.
TEST_F(NeedsOnSampleDataTest, TheBestGoodWinsThenTheShorterWalkAndALockedGoodOnlyAtAMarketSlot) {
    m_Props.AttentionGoodCategory = s_Food.GetID();
    m_Props.AttentionProviderCategory = s_CityBuilding.GetID();
    ASSERT_NE(m_Props.AttentionGoodCategory, 0u);
    ASSERT_NE(m_Props.AttentionProviderCategory, 0u);
    EGL::CSettlerNeedNutrition& nutrition = Worker<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    uint32_t provider = 0;
    uint32_t good = 0;
    // Nothing to look for while the player holds no food.
    const uint32_t near = Provider("B_Bakery", 5200.0f, 7200.0f, s_Bread.GetID(), 2);
    EXPECT_FALSE(nutrition.FindProvider(s_Food.GetID(), provider, good));
    Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Bread.GetID(), 1);

    const uint32_t far = Provider("B_Bakery", 9000.0f, 7200.0f, s_Bread.GetID(), 2);
    const uint32_t butcher = Provider("B_Butcher", 9000.0f, 2000.0f, s_Sausage.GetID(), 1);
    ASSERT_TRUE(nutrition.FindProvider(s_Food.GetID(), provider, good));
    EXPECT_EQ(provider, butcher);
    EXPECT_EQ(good, s_Sausage.GetID());
    EGL::GetOutStockBehavior(*Entity(butcher))->Clear();
    ASSERT_TRUE(nutrition.FindProvider(s_Food.GetID(), provider, good));
    EXPECT_EQ(provider, near);
    EXPECT_EQ(good, s_Bread.GetID());
    EXPECT_LT(nutrition.GetWalkDistanceTo(Entity(near)), nutrition.GetWalkDistanceTo(Entity(far)));

    Status().SetGoodLockState(s_Bread.GetID(), true);
    EXPECT_FALSE(nutrition.FindProvider(s_Food.GetID(), provider, good));
    const uint32_t slot = Provider("B_Marketslot", 7000.0f, 7200.0f, s_Bread.GetID(), 1);
    ASSERT_TRUE(nutrition.FindProvider(s_Food.GetID(), provider, good));
    EXPECT_EQ(provider, slot);
}

// A burning building stays a provider while it stands; an entertainment
// entity is judged by its building.
TEST_F(NeedsOnSampleDataTest, ABurningProviderIsValidOnlyWhileItStands) {
    const uint32_t bakery = Provider("B_Bakery", 5200.0f, 7200.0f, s_Bread.GetID(), 0);
    auto* building = EntityAs<EGL::CBuilding>(bakery);
    EXPECT_TRUE(EGL::CValidProvider::Instance().Test(building));
    building->FireSize = 20.0f;
    EXPECT_TRUE(EGL::CValidProvider::Instance().Test(building));
    building->Health = 0;
    EXPECT_FALSE(EGL::CValidProvider::Instance().Test(building));
}

// The sample broom maker, hungry at his workshop, walks to the bakery,
// runs the bakery's own list there, eats a bread and goes back to his
// framework: the need is full, the bakery earns the bread's worth and the
// bread is gone from its stock.
TEST_F(NeedsOnSampleDataTest, TheHungryBroomMakerEatsAtTheBakeryOnTheSampleData) {
    EGL::CSettlerNeedNutrition& nutrition = DataNeed<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Bread.GetID(), 1);
    const uint32_t bakery = Provider("B_Bakery", 5200.0f, 7600.0f, s_Bread.GetID(), 2);
    const uint32_t gold = EntityAs<EGL::CBuilding>(bakery)->GetEarnedGold();
    Turns(1);
    ASSERT_TRUE(Entity(m_Maker)->SetTaskList(s_NutritionList.GetID(), true, true));
    const int32_t searched = static_cast<int32_t>(Logic().GetCurrentTurn());
    Turns(2);
    EXPECT_EQ(nutrition.ReservationEntity, bakery);
    EXPECT_EQ(nutrition.ReservedGoodType, s_Bread.GetID());
    EXPECT_TRUE(nutrition.Fulfilling);
    EXPECT_EQ(Inhabitants().GetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition), searched);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(bakery))->GetAvailableAmountAtRank(0, s_Bread.GetID()), 1u);

    bool atBakery = false;
    for (int32_t turn = 0; turn < 600 && Stored(bakery, s_Bread.GetID()) == 2; ++turn) {
        Turns(1);
        atBakery = atBakery || CurrentList() == s_AtBakeryList.GetID();
    }
    EXPECT_TRUE(atBakery);
    EXPECT_EQ(Stored(bakery, s_Bread.GetID()), 1u);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedNutrition), 1.0f);
    EXPECT_EQ(nutrition.TimesDisappointed, 2);
    EXPECT_FALSE(nutrition.Fulfilling);
    EXPECT_EQ(nutrition.ReservedGoodType, 0u);
    EXPECT_EQ(EntityAs<EGL::CBuilding>(bakery)->GetEarnedGold(), gold + 3u);
    Turns(40);
    EXPECT_NE(CurrentList(), s_AtBakeryList.GetID());
    EXPECT_NE(CurrentList(), s_NutritionList.GetID());
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_PROVIDER), 0u);
}

// No food anywhere: the search marks the workshop, counts the
// disappointment up to the limit and gives up (no disappointment list in
// the sample); the missing category stays for the player's feedback.
TEST_F(NeedsOnSampleDataTest, WithoutFoodTheSearchGivesUpAndMarksTheBuilding) {
    EGL::CSettlerNeedNutrition& nutrition = DataNeed<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    auto* history = new EGL::CTaskHistory();
    Entity(m_Maker)->AddBehavior(history);
    nutrition.TimesDisappointed = 0;
    nutrition.Search();
    EXPECT_TRUE(Inhabitants().GetFoundNoGoodForNeed(CBuildingInhabitantAspect::NeedNutrition));
    EXPECT_EQ(nutrition.TimesDisappointed, 3);
    EXPECT_EQ(nutrition.MissingGoodCategory, s_Food.GetID());
    EXPECT_FALSE(nutrition.Fulfilling);
    EXPECT_EQ(history->GetEntry(0).TaskType, EGL::kNutritionNeed.GaveUpHistoryKind);
}

// A reservation the bakery cancels (its stock emptied) resets the settler:
// the reservation and the provider are dropped.  A lost provider makes him
// give up and try again.
TEST_F(NeedsOnSampleDataTest, ACancelledReservationResetsAndALostProviderGivesUp) {
    EGL::CSettlerNeedNutrition& nutrition = DataNeed<EGL::CSettlerNeedNutrition>();
    Thresholds(CBuildingInhabitantAspect::NeedNutrition, 0.5f);
    Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Bread.GetID(), 1);
    const uint32_t bakery = Provider("B_Bakery", 5200.0f, 7600.0f, s_Bread.GetID(), 2);
    nutrition.Search();
    ASSERT_EQ(nutrition.ReservationEntity, bakery);
    EGL::GetOutStockBehavior(*Entity(bakery))->Clear();
    EXPECT_EQ(nutrition.ReservedGoodType, 0u);
    EXPECT_FALSE(nutrition.Fulfilling);
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_PROVIDER), 0u);

    // Bread enough for the search to find the bakery again after the loss.
    EGL::GetOutStockBehavior(*Entity(bakery))->AddGood(EGL::CGoodAmount(s_Bread.GetID(), 2), true, true, false);
    nutrition.TimesDisappointed = 0;
    nutrition.Search();
    ASSERT_TRUE(nutrition.Fulfilling);
    EGL::CEvent1Entity lost(EGL::kNutritionNeed.ProviderLostEvent, static_cast<int32_t>(bakery));
    Entity(m_Maker)->HandleEvent(lost);
    EXPECT_EQ(nutrition.TimesDisappointed, 1);
    EXPECT_EQ(CurrentList(), s_NutritionList.GetID());
    EXPECT_TRUE(nutrition.Fulfilling);
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_PROVIDER), bakery);
}

// The bakery answers the nutrition query with its own list and no other
// need's; a building without a provider behavior leaves the answer at 0.
TEST_F(NeedsOnSampleDataTest, TheBakeryTellsAVisitorItsOwnTaskList) {
    const uint32_t bakery = Provider("B_Bakery", 5200.0f, 7600.0f, s_Bread.GetID(), 0);
    const uint32_t store = Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Bread.GetID(), 0);
    ASSERT_NE(Entity(bakery)->GetBehavior<EGL::CNeedProviderNutrition>(), nullptr);
    EGL::CEventGetValueUnsigned query(EGL::CNeedProviderNutrition::kQueryEvent);
    Entity(bakery)->HandleEvent(query);
    EXPECT_EQ(query.Result, s_AtBakeryList.GetID());
    EGL::CEventGetValueUnsigned hygiene(EGL::CNeedProviderHygiene::kQueryEvent);
    Entity(bakery)->HandleEvent(hygiene);
    EXPECT_EQ(hygiene.Result, 0u);
    EGL::CEventGetValueUnsigned other(EGL::CNeedProviderNutrition::kQueryEvent);
    Entity(store)->HandleEvent(other);
    EXPECT_EQ(other.Result, 0u);
}

// The best luxury good of a stock: the spouse-only jewels only for a
// settler with a spouse, else of the candles and banners (equal value) the
// larger amount; a good in effect is not used again.
TEST_F(NeedsOnSampleDataTest, TheBestLuxuryGoodIsTheDearestThenTheLargestStockAndJewelsNeedASpouse) {
    EGL::CSettlerNeedWealth& wealth = Worker<EGL::CSettlerNeedWealth>();
    const uint32_t shop = Provider("B_CandleMaker", 5200.0f, 7600.0f, s_Candle.GetID(), 2);
    EGL::CStockBehavior& stock = *EGL::GetOutStockBehavior(*Entity(shop));
    ASSERT_TRUE(stock.AddGood(EGL::CGoodAmount(s_Banner.GetID(), 3), true, true, false));
    ASSERT_TRUE(stock.AddGood(EGL::CGoodAmount(s_Jewelry.GetID(), 1), true, true, false));
    ASSERT_GE(EGL::CSettlerNeedWealth::FindLuxuryGoodIndex(s_Banner.GetID()), 0);
    EXPECT_EQ(wealth.FindBestLuxuryGood(stock, s_Luxury.GetID()), s_Banner.GetID());
    wealth.StartLuxuryGood(s_Banner.GetID());
    EXPECT_EQ(wealth.FindBestLuxuryGood(stock, s_Luxury.GetID()), s_Candle.GetID());
    const uint32_t wife = Make("U_BroomMaker", 3000.0f, 5600.0f);
    Entity(m_Maker)->AttachEntity(EGL::ATTACHMENT_SPOUSE_WORKER, wife, 0, 0);
    EXPECT_EQ(wealth.FindBestLuxuryGood(stock, s_Luxury.GetID()), s_Jewelry.GetID());
    EXPECT_EQ(wealth.FindBestLuxuryGood(stock, s_Food.GetID()), 0u);
}

// A luxury good started by its event adds its value once; started again it
// only runs longer.  Ten turns a second: the sample banners' 30 seconds
// end in the first second's check after 300 turns, taking the value off.
// An index outside the luxury goods names nothing.
TEST_F(NeedsOnSampleDataTest, ALuxuryGoodLastsTenTurnsASecondAndCountsOnce) {
    Worker<EGL::CSettlerNeedWealth>();
    Thresholds(CBuildingInhabitantAspect::NeedWealth, 0.0f);
    const int32_t banner = EGL::CSettlerNeedWealth::FindLuxuryGoodIndex(s_Banner.GetID());
    ASSERT_GE(banner, 0);
    ASSERT_EQ(EGL::GetLogicPropertiesOrDefaults().GetLuxuryGood(static_cast<uint32_t>(banner)).m_DurationInSeconds, 30);
    Inhabitants().SetNeedCriticalThreshold(CBuildingInhabitantAspect::NeedWealth, 0.0f);
    Turns(3);
    const auto send = [&](int32_t index, int32_t state) {
        EGL::CEventLuxuryGoodState event(EGL::CSettlerNeedWealth::kEventLuxuryGoodState, index, state);
        Entity(m_Maker)->HandleEvent(event);
    };
    const auto endTurn = [&](int32_t index) {
        EGL::CEventGetLuxuryGoodEndTurn query(EGL::CSettlerNeedWealth::kEventGetLuxuryGoodEndTurn, index);
        Entity(m_Maker)->HandleEvent(query);
        return query.EndTurn;
    };
    send(banner, 1);
    const int32_t start = static_cast<int32_t>(Logic().GetCurrentTurn());
    EXPECT_EQ(endTurn(banner), start + 300);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedWealth), 1.0f);
    Inhabitants().SetNeedState(CBuildingInhabitantAspect::NeedWealth, 0.5f);
    Turns(5);
    send(banner, 1);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedWealth), 0.5f);
    const int32_t end = endTurn(banner);
    EXPECT_EQ(end, start + 305);
    send(99, 1);
    send(-1, 0);
    EXPECT_EQ(endTurn(99), 0);
    Inhabitants().SetNeedState(CBuildingInhabitantAspect::NeedWealth, 1.0f);
    Turns(end - static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_EQ(endTurn(banner), end);
    Turns(11);
    EXPECT_EQ(endTurn(banner), 0);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedWealth), 0.0f);
}

// The wealth search links the candle maker's shop; fulfilling takes a
// candle, fills the need, starts the candle's effect and the fulfilling
// state.  With nothing usable left the settler is disappointed.
TEST_F(NeedsOnSampleDataTest, AWealthyVisitTakesACandleAndStartsItsEffect) {
    m_Props.AttentionGoodCategory = s_Luxury.GetID();
    m_Props.AttentionProviderCategory = s_CityBuilding.GetID();
    m_Props.AttentionFulfillingMilliSeconds = 500;
    EGL::CSettlerNeedWealth& wealth = Worker<EGL::CSettlerNeedWealth>();
    Thresholds(CBuildingInhabitantAspect::NeedWealth, 0.3f);
    Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Candle.GetID(), 1);
    const uint32_t shop = Provider("B_CandleMaker", 5200.0f, 7600.0f, s_Candle.GetID(), 1);
    Turns(2);
    EGL::CTaskArgs search(EGL::TASK_SEARCH_FOR_WEALTH_PROVIDER, false);
    Entity(m_Maker)->HandleTask(search);
    ASSERT_EQ(wealth.GetProvider(), Entity(shop));
    EGL::CTaskArgs fulfil(EGL::TASK_TRY_TO_FULFILL_WEALTH_NEED, false);
    Entity(m_Maker)->HandleTask(fulfil);
    EXPECT_EQ(Stored(shop, s_Candle.GetID()), 0u);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedWealth), 1.0f);
    EXPECT_GT(wealth.GetLuxuryGoodEndTurn(static_cast<uint32_t>(
                  EGL::CSettlerNeedWealth::FindLuxuryGoodIndex(s_Candle.GetID()))),
              0);
    EXPECT_EQ(wealth.MilliSecondsToFulfill, 500);
    EXPECT_EQ(Entity(m_Maker)->CurrentTaskState, EGL::kWealthNeed.FulfillingTaskState);
    EXPECT_EQ(wealth.GetProvider(), nullptr);

    Entity(m_Maker)->AttachEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, shop, 0, 0);
    wealth.TimesDisappointed = 0;
    Entity(m_Maker)->HandleTask(fulfil);
    EXPECT_EQ(wealth.TimesDisappointed, 1);
    EXPECT_EQ(Entity(m_Maker)->CurrentTaskState, EGL::kWealthNeed.DisappointedTaskState);
}

// The sample broom maker's workshop falls ill (as the illness roll leaves
// it): his medicine need is critical and wants attention, he answers the
// critical query and walks with the sample's "IllSpeedModifier".  His own
// medicine list takes him to the pharmacy, whose list sends him to a place
// near the medic; the medicine he takes there ends the illness, heals him
// to full health and gives him his speed back.
TEST_F(NeedsOnSampleDataTest, AnIllBroomMakerWalksSlowlyUntilThePharmacyHealsHim) {
    EGL::CSettlerNeedMedicine& medicine = DataNeed<EGL::CSettlerNeedMedicine>();
    CBuildingInhabitantAspect& inhabitants = Inhabitants();
    inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedMedicine, true);
    inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedMedicine, 1.0f);
    auto* movement = Entity(m_Maker)->GetBehavior<EGL::CSettlerMovement>();
    ASSERT_NE(movement, nullptr);
    EXPECT_FALSE(medicine.IsCritical());
    EXPECT_FALSE(medicine.NeedsAttention());
    EXPECT_FLOAT_EQ(medicine.GetNeedState(), 1.0f);
    EXPECT_FLOAT_EQ(movement->ExtraFactor, 1.0f);

    inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedMedicine, 0.0f);
    EXPECT_TRUE(medicine.IsCritical());
    EXPECT_TRUE(medicine.NeedsAttention());
    EXPECT_FLOAT_EQ(medicine.GetNeedState(), 0.0f);
    EXPECT_TRUE(medicine.IllnessSpeedModifierActive);
    EXPECT_FLOAT_EQ(movement->ExtraFactor, EGL::GetLogicPropertiesOrDefaults().GetIllSpeedModifier());
    EXPECT_LT(EGL::GetLogicPropertiesOrDefaults().GetIllSpeedModifier(), 1.0f);
    EGL::CEventGetValueBool critical(CSettlerNeedBehavior::kEventIsCriticalQuery);
    Entity(m_Maker)->HandleEvent(critical);
    EXPECT_TRUE(critical.Result);
    Entity(m_Maker)->SetHealth(40);

    Provider("B_StoreHouse", 1500.0f, 4500.0f, s_Medicine.GetID(), 1);
    const uint32_t pharmacy = Provider("B_Pharmacy", 5200.0f, 7600.0f, s_Medicine.GetID(), 2);
    Turns(1);
    ASSERT_TRUE(Entity(m_Maker)->SetTaskList(s_MedicineList.GetID(), true, true));
    bool atPharmacy = false;
    for (int32_t turn = 0; turn < 800 && Stored(pharmacy, s_Medicine.GetID()) == 2; ++turn) {
        Turns(1);
        atPharmacy = atPharmacy || CurrentList() == s_AtPharmacyList.GetID();
    }
    EXPECT_TRUE(atPharmacy);
    EXPECT_EQ(Stored(pharmacy, s_Medicine.GetID()), 1u);
    // He took it in the ring around the medic (200 to 350 beyond the
    // pharmacy's ground), not at its door.
    const float taken = Entity(m_Maker)->GetPosition().GetDistance(Entity(pharmacy)->GetPosition());
    EXPECT_GE(taken, 200.0f);
    EXPECT_LE(taken, 800.0f);
    EXPECT_FALSE(medicine.IsCritical());
    EXPECT_FALSE(medicine.IllnessSpeedModifierActive);
    EXPECT_FLOAT_EQ(movement->ExtraFactor, 1.0f);
    EXPECT_EQ(Entity(m_Maker)->Health, Entity(m_Maker)->GetMaxHealth());
    Entity(m_Maker)->HandleEvent(critical);
    EXPECT_FALSE(critical.Result);
}

// Work and idleness at the sample workshop roll whether its people fall
// ill: with few workers in the land nobody does; with ten thousand the
// sample's chances make the roll certain, and the broom maker is ill.
TEST_F(NeedsOnSampleDataTest, WorkAndIdlenessRollTheIllness) {
    EGL::CSettlerNeedMedicine& medicine = DataNeed<EGL::CSettlerNeedMedicine>();
    CBuildingInhabitantAspect& inhabitants = Inhabitants();
    inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedMedicine, true);
    inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedMedicine, 1.0f);
    EGL::CTaskArgs work(EGL::kMedicineNeed.Tasks.WorkAffect, false);
    EGL::CTaskArgs idle(EGL::kMedicineNeed.Tasks.IdleAffect, false);
    const uint32_t workers = Status().Workers;
    Status().Workers = 10;
    for (int32_t i = 0; i < 20; ++i) Entity(m_Maker)->HandleTask(i % 2 == 0 ? work : idle);
    EXPECT_FALSE(medicine.IsCritical());
    Status().Workers = 10000;
    Entity(m_Maker)->HandleTask(idle);
    EXPECT_TRUE(medicine.IsCritical());
    EXPECT_TRUE(medicine.IllnessSpeedModifierActive);
    Status().Workers = workers;
}

// Without a medic to go to the walk resets the settler back to his
// framework; a medicine need taken off the building ends the illness too.
TEST_F(NeedsOnSampleDataTest, NoMedicResetsTheWalkAndAnInactiveNeedEndsTheIllness) {
    EGL::CSettlerNeedMedicine& medicine = DataNeed<EGL::CSettlerNeedMedicine>();
    CBuildingInhabitantAspect& inhabitants = Inhabitants();
    inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedMedicine, true);
    inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedMedicine, 0.3f);
    ASSERT_TRUE(medicine.IllnessSpeedModifierActive);
    Turns(1);
    ASSERT_TRUE(Entity(m_Maker)->SetTaskList(s_AtPharmacyList.GetID(), true, true));
    Turns(1);
    EXPECT_NE(CurrentList(), s_AtPharmacyList.GetID());
    inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedMedicine, false);
    EXPECT_FALSE(medicine.IsCritical());
    EXPECT_FALSE(medicine.IllnessSpeedModifierActive);
    EXPECT_FLOAT_EQ(Entity(m_Maker)->GetBehavior<EGL::CSettlerMovement>()->ExtraFactor, 1.0f);
}

// A sermon entertains: the sample broom maker entering an active sermon
// at the sample cathedral (room for ten) fills his workshop's entertainment
// need.
TEST_F(NeedsOnSampleDataTest, ASermonFillsTheEntertainmentNeed) {
    DataNeed<EGL::CSettlerNeedEntertainment>();
    Thresholds(CBuildingInhabitantAspect::NeedEntertainment, 0.3f);
    const uint32_t cathedral = Make("B_Cathedral", 8000.0f, 5000.0f);
    ASSERT_NE(cathedral, 0u);
    auto* building = EntityAs<EGL::CCathedral>(cathedral);
    ASSERT_NE(building, nullptr);
    building->SermonActive = true;
    Entity(m_Maker)->AttachEntity(EGL::ATTACHMENT_WORKER_CATHEDRAL_SERMON, cathedral, 0, 0);
    EGL::CTaskArgsTaskListID enter;
    enter.TaskType = EGL::TASK_ENTER_SERMON;
    Entity(m_Maker)->HandleTask(enter);
    EXPECT_FLOAT_EQ(Inhabitants().GetNeedState(CBuildingInhabitantAspect::NeedEntertainment), 1.0f);
}

// A bard's listener: he walks to a place in the half ring the bard faces
// (the bard answers no radius, so 500 to 650 from him), turns to him,
// remembers where he stands and listens while the bard stays exactly
// there; the smallest step of the bard, or his end, ends the listening.
// Without a bard, turning and remembering reset the listener.
TEST_F(NeedsOnSampleDataTest, ABardsListenerListensUntilTheBardMovesOn) {
    EGL::CSettlerNeedEntertainment& fun = DataNeed<EGL::CSettlerNeedEntertainment>();
    EGL::CEntity& maker = *Entity(m_Maker);
    const uint32_t bard = Make("U_Baker", 5200.0f, 7000.0f);
    ASSERT_NE(bard, 0u);
    maker.AttachEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, bard, 0, 0);
    const EGL::C2DVector stage = Entity(bard)->GetPosition();

    EGL::CTaskArgs go(EGL::TASK_GO_TO_ENTERTAINER, false);
    maker.HandleTask(go);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(&maker);
    ASSERT_NE(moving, nullptr);
    const float ring = moving->TargetPos.GetDistance(stage);
    EXPECT_GE(ring, 400.0f);
    EXPECT_LE(ring, 760.0f);

    EGL::CTaskArgs turn(EGL::TASK_TURN_TO_ENTERTAINER, false);
    maker.HandleTask(turn);
    float facing = 0.0f;
    ASSERT_TRUE(moving->GetTargetOrientation(facing));
    EXPECT_NEAR(facing, maker.GetPosition().GetAngleTo(stage), 1e-4f);

    EGL::CTaskArgs remember(EGL::TASK_REMEMBER_BARD, false);
    maker.HandleTask(remember);
    EXPECT_EQ(maker.GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_BARD), bard);
    EXPECT_EQ(fun.EntertainerPosition.X, stage.X);
    EXPECT_EQ(fun.EntertainerPosition.Y, stage.Y);
    EGL::CTaskArgs wait(EGL::TASK_WAIT_TILL_BARD_IS_DONE_SINGING, false);
    maker.HandleTask(wait);
    EXPECT_EQ(maker.CurrentTaskState, EGL::CSettlerNeedEntertainment::kListenToBardTaskState);
    EXPECT_EQ(fun.HandleStateListenToBard(1000), CSettlerNeedBehavior::kStayInState);
    Entity(bard)->Position.X += 0.01f;
    EXPECT_EQ(fun.HandleStateListenToBard(1000), CSettlerNeedBehavior::kLeaveState);
    Entity(bard)->Position = stage;
    EXPECT_EQ(fun.HandleStateListenToBard(1000), CSettlerNeedBehavior::kStayInState);
    Entity(bard)->Delete(false);
    Turns(1);
    EXPECT_EQ(fun.HandleStateListenToBard(1000), CSettlerNeedBehavior::kLeaveState);

    // No bard: the listener is reset to his framework.
    ASSERT_TRUE(maker.SetTaskList(s_NeedList.GetID(), true, true));
    maker.HandleTask(remember);
    EXPECT_EQ(maker.GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_BARD), 0u);
    EXPECT_NE(CurrentList(), s_NeedList.GetID());
}

// The behavior's members are written and read back.
TEST_F(NeedsOnSampleDataTest, TheNeedsMembersAreSaved) {
    EGL::CSettlerNeedClothing clothing;
    clothing.MilliSecondsToFulfill = 700;
    clothing.TimesDisappointed = 2;
    clothing.TurnToWaitForDisappointment = 31;
    clothing.NeedAffectedPerSecond = -0.25f;
    clothing.UseAttentionFallbackGoodCategory = true;
    clothing.Fulfilling = true;
    clothing.CheckForBetterProviderTurn = 77;
    clothing.ReservationPriority = 17;
    clothing.ReservationEntity = 65;
    const std::string text = EGL::Testing::WriteSerialized(clothing);
    EGL::CSettlerNeedClothing loaded;
    EGL::Testing::ReadSerialized(loaded, text);
    EXPECT_EQ(loaded.MilliSecondsToFulfill, 700);
    EXPECT_EQ(loaded.TimesDisappointed, 2);
    EXPECT_EQ(loaded.TurnToWaitForDisappointment, 31);
    EXPECT_FLOAT_EQ(loaded.NeedAffectedPerSecond, -0.25f);
    EXPECT_TRUE(loaded.UseAttentionFallbackGoodCategory);
    EXPECT_TRUE(loaded.Fulfilling);
    EXPECT_FALSE(loaded.SkipCleanup);
    EXPECT_EQ(loaded.CheckForBetterProviderTurn, 77);
    EXPECT_EQ(loaded.ReservationPriority, 17);
    EXPECT_EQ(loaded.ReservationEntity, 65u);

    EGL::CSettlerNeedMedicine medicine;
    medicine.IllnessSpeedModifierActive = true;
    medicine.TimesDisappointed = 1;
    EGL::CSettlerNeedMedicine medicineLoaded;
    EGL::Testing::ReadSerialized(medicineLoaded, EGL::Testing::WriteSerialized(medicine));
    EXPECT_TRUE(medicineLoaded.IllnessSpeedModifierActive);
    EXPECT_EQ(medicineLoaded.TimesDisappointed, 1);
    EGL::CSettlerNeedEntertainment fun;
    fun.EntertainerPosition = EGL::C2DVector(1234.5f, 678.0f);
    fun.MilliSecondsToFulfill = 300;
    EGL::CSettlerNeedEntertainment funLoaded;
    EGL::Testing::ReadSerialized(funLoaded, EGL::Testing::WriteSerialized(fun));
    EXPECT_FLOAT_EQ(funLoaded.EntertainerPosition.X, 1234.5f);
    EXPECT_FLOAT_EQ(funLoaded.EntertainerPosition.Y, 678.0f);
    EXPECT_EQ(funLoaded.MilliSecondsToFulfill, 300);
}

}  // namespace GGlue::SampleData
