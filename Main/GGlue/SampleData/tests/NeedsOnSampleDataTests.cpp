// Settler needs on the running logic: the broom maker at work in his
// workshop carries the needs; their levels live in the workshop's
// inhabitant data, and the sample logic properties rank them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/ProcessorBehavior.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Core/ClassFactory.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBuildingInhabitantAspect;
using EGL::CSettlerNeedBehavior;
using EGL::SNeedConstants;

EGL::CStaticTaskListID s_IdleList("TL_SETTLER_IDLE");
EGL::CStaticTaskListID s_NeedList("TL_GATHERER_FRAMEWORK");

class NeedsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The broom maker at work in his workshop, carrying the need of class N.
    template <class N>
    N& Worker() {
        if (m_Maker == 0) {
            m_Workshop = Make("B_BroomMaker", 5200.0f, 4500.0f);
            m_Maker = Make("U_BroomMaker", 5200.0f, 5600.0f);
            EXPECT_NE(m_Workshop, 0u);
            EXPECT_NE(m_Maker, 0u);
            EntityAs<EGL::CBuilding>(m_Workshop)->AddWorker(*Entity(m_Maker));
        }
        auto* need = new N();
        Entity(m_Maker)->AddBehavior(need);
        need->InitFromProperties(&m_Props);
        return *need;
    }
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
    struct SRow {
        const SNeedConstants* need;
        const char* name;
        int32_t id, fulfilling, disappointed;
        uint32_t found, gaveUp, fulfilled, carried;
        int32_t fetching, idle, idleReason, bringing;
        uint32_t lost, taskList, cancelled;
        bool losses;
        SNeedConstants::STasks tasks;
    };
    const SRow rows[] = {
        {&EGL::kNutritionNeed, "Nutrition", 1, 19, 24, 43, 42, 44, 41, 52, 87, 6, 94, 0x20027, 0x2002F, 0x200A7, true,
         {30, 31, 32, 33, 53, 65, 66, 67, 82, 89, 95, 336, 335, 398, 21}},
        {&EGL::kHygieneNeed, "Hygiene", 2, 20, 25, 30, 29, 31, 28, 54, 88, 9, 95, 0x20028, 0x20031, 0x200A8, true,
         {42, 43, 44, 45, 51, 59, 60, 61, 84, 87, 93, 344, 343, 399, 24}},
        {&EGL::kEntertainmentNeed, "Entertainment", 3, 18, 27, 17, 16, 18, 1, 55, 90, 10, 0, 0x2002A, 0x20033,
         0x200A9, true, {26, 27, 28, 29, 50, 56, 57, 58, 80, 86, 92, 0, 0, 0, 23}},
        {&EGL::kWealthNeed, "Wealth", 4, 22, 28, 59, 58, 60, 1, 0, 91, 11, 0, 0x2002B, 0x2002E, 0, false,
         {46, 47, 48, 49, 55, 0, 0, 0, 81, 91, 97, 0, 0, 0, 0}},
        {&EGL::kClothingNeed, "Clothing", 6, 23, 29, 7, 6, 8, 5, 53, 92, 7, 96, 0x2002C, 0x20030, 0x200AB, true,
         {34, 35, 36, 37, 54, 68, 69, 70, 83, 90, 96, 338, 337, 400, 22}},
        {&EGL::kMedicineNeed, "Medicine", 7, 21, 26, 39, 38, 40, 3, 153, 89, 8, 154, 0x20029, 0x20032, 0x200AA, false,
         {38, 39, 40, 41, 52, 62, 63, 64, 85, 88, 94, 545, 546, 547, 25}},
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
        EXPECT_EQ(need.IdleLoss != nullptr, row.losses);
        EXPECT_EQ(need.WorkLoss != nullptr, row.losses);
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

// The need classes are made by the class factory under their identifiers.
TEST(SettlerNeedConstants, TheClassFactoryMakesEveryNeed) {
    for (uint32_t id : {0x6B4C470Du, 0x3FBB833Du, 0xE495662Du, 0x8C00422Du, 0xD687CB95u, 0xA2533905u}) {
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
    auto* homeless = new EGL::CSettlerNeedNutrition();
    Entity(idle)->AddBehavior(homeless);
    homeless->InitFromProperties(&m_Props);
    EXPECT_EQ(homeless->GetBuilding(), nullptr);
    EXPECT_FLOAT_EQ(homeless->GetNeedState(), 42.0f);
    EXPECT_FALSE(homeless->IsCritical());
    EXPECT_FALSE(homeless->NeedsAttention());
}

// The sample ranks nutrition, clothing, hygiene, medicine, entertainment:
// the first of five starts at 10, the third at 8, an unlisted need at 0; a
// critical need adds 9.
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
}

}  // namespace GGlue::SampleData
