// The workers' needs on the running logic: the sample broom maker decides
// which need to see to, idles unfit at his need's place beside the
// marketplace and strikes there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/ProcessorBehavior.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/WorkerNeedsBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBuildingInhabitantAspect;
using EGL::CWorkerNeedsBehavior;

EGL::CStaticTaskListID s_NutritionTL("TL_NEED_NUTRITION");
EGL::CStaticGoodTypeID s_Bread("G_Bread");
EGL::CStaticGoodCategoryID s_Food("GC_Food");
EGL::CStaticTaskListID s_IdleUnfitTL("TL_WORKER_IDLE_UNFIT");
EGL::CStaticTaskListID s_IdleUnfitAtHomeTL("TL_WORKER_IDLE_UNFIT_AT_HOME");

class WorkerNeedsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    // A broom maker at work in a workshop of his own; his worker needs.
    CWorkerNeedsBehavior& Worker(float x = 5200.0f) {
        const uint32_t workshop = Make("B_BroomMaker", x, 4500.0f);
        const uint32_t maker = Make("U_BroomMaker", x, 5600.0f);
        EXPECT_NE(workshop, 0u);
        EXPECT_NE(maker, 0u);
        EntityAs<EGL::CBuilding>(workshop)->AddWorker(*Entity(maker));
        m_Workshops.push_back(workshop);
        m_Makers.push_back(maker);
        CWorkerNeedsBehavior* needs = Entity(maker)->GetBehavior<CWorkerNeedsBehavior>();
        EXPECT_NE(needs, nullptr);
        return *needs;
    }
    CBuildingInhabitantAspect& Inhabitants(size_t i = 0) {
        return *EntityAs<EGL::CBuilding>(m_Workshops[i])->GetInhabitantAspect();
    }
    void Hungry(float state, size_t i = 0) {
        CBuildingInhabitantAspect& inhabitants = Inhabitants(i);
        inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedNutrition, true);
        inhabitants.SetNeedAttentionThreshold(CBuildingInhabitantAspect::NeedNutrition, 0.6f);
        inhabitants.SetNeedCriticalThreshold(CBuildingInhabitantAspect::NeedNutrition, 0.2f);
        inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedNutrition, state);
    }
    // Bread in a storehouse and at a bakery, for the need's search.
    void Bread(uint32_t amount) {
        for (const char* type : {"B_StoreHouse", "B_Bakery"}) {
            const uint32_t id = Make(type, type[2] == 'S' ? 1500.0f : 5200.0f, type[2] == 'S' ? 4500.0f : 7600.0f);
            ASSERT_NE(id, 0u);
            EGL::CStockBehavior& stock = *EGL::GetOutStockBehavior(*Entity(id));
            stock.AddGood(EGL::CGoodAmount(s_Bread.GetID(), amount), true, true, false);
        }
    }
    uint32_t CurrentList(size_t i = 0) {
        const EGL::CTaskList* list = Entity(m_Makers[i])->GetCurrentTaskList();
        return list != nullptr ? list->GetNumber() : 0;
    }
    void Strike(size_t i, bool start) {
        if (start) {
            EGL::CTaskArgs args(EGL::TASK_SET_STRIKE_STATE, false);
            Entity(m_Makers[i])->HandleTask(args);
        } else {
            EGL::CTaskArgsExecuteOnAbort args;
            args.TaskType = EGL::TASK_CLEAR_STRIKE_STATE;
            Entity(m_Makers[i])->HandleTask(args);
        }
    }
    static std::vector<int32_t> Strikers(int32_t need) {
        const EGL::CPlayerStatus* status = EGL::GetEntityServices().Players->GetStatusOfPlayer(1);
        return static_cast<size_t>(need) < status->NeedToStrikingWorkerIDsMap.size()
                   ? status->NeedToStrikingWorkerIDsMap[static_cast<size_t>(need)]
                   : std::vector<int32_t>();
    }

    std::vector<uint32_t> m_Workshops;
    std::vector<uint32_t> m_Makers;
};

}  // namespace

// A need searched for at the building 29 turns ago is not started again;
// 30 turns after the search it is, and it counts as fulfilled-started.
TEST_F(WorkerNeedsOnSampleDataTest, ANeedSearchedWithinTwentyNineTurnsIsNotStartedAgain) {
    CWorkerNeedsBehavior& needs = Worker();
    Hungry(0.5f);
    // Bread in the storehouse and at a bakery: the started need finds it.
    Bread(2);
    Turns(40);
    auto& building = *EntityAs<EGL::CBuilding>(m_Workshops[0]);
    const int32_t now = static_cast<int32_t>(Logic().GetCurrentTurn());
    Inhabitants().SetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition, now - 29);
    EXPECT_FALSE(needs.TryToStartNeed(building, now, CBuildingInhabitantAspect::NeedNutrition, false, false));
    EXPECT_EQ(needs.FulfilledNeeds, 0);
    Inhabitants().SetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition, now - 30);
    EXPECT_TRUE(needs.TryToStartNeed(building, now, CBuildingInhabitantAspect::NeedNutrition, false, false));
    EXPECT_EQ(needs.FulfilledNeeds, 1);
    // The need's list ran its search at once.
    EXPECT_EQ(Inhabitants().GetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition), now);
    // While a need is under way no other is started.
    needs.CheckNeeds();
    EXPECT_EQ(needs.FulfilledNeeds, 1);
}

// Hunger at the critical threshold makes the worker unfit: nutrition is
// the need that idles him, and the unfit task sends him to the first list
// (nobody brings food).  Enough food makes him fit again.
TEST_F(WorkerNeedsOnSampleDataTest, ACriticalNeedMakesTheWorkerUnfitAndIdle) {
    CWorkerNeedsBehavior& needs = Worker();
    Turns(2);
    Hungry(0.1f);
    EXPECT_TRUE(needs.IsUnfit());
    EXPECT_TRUE(needs.IsStarving());
    EXPECT_EQ(needs.GetNeedCausingIdleness(), CBuildingInhabitantAspect::NeedNutrition);
    EGL::CTaskArgs2TaskListIDs idle;
    idle.TaskType = EGL::TASK_IDLE_IF_UNFIT;
    idle.TaskList1 = s_IdleUnfitTL.GetID();
    idle.TaskList2 = s_IdleUnfitAtHomeTL.GetID();
    Entity(m_Makers[0])->HandleTask(idle);
    EXPECT_EQ(CurrentList(), s_IdleUnfitTL.GetID());
    Hungry(0.9f);
    EXPECT_FALSE(needs.IsUnfit());
    EXPECT_EQ(needs.GetNeedCausingIdleness(), 0);
}

// Starting a strike twice calls the new-striker callback once; leaving it
// moves the last striker into the leaver's place; a worker who starts
// again in the turn his strike ended calls nothing.
TEST_F(WorkerNeedsOnSampleDataTest, StrikersAreListedPerNeedAndAnnouncedOnce) {
    Run("Strikes = 0 function GameCallback_NewStriker(p) Strikes = Strikes + p end");
    std::vector<CWorkerNeedsBehavior*> workers;
    for (int i = 0; i < 3; ++i) workers.push_back(&Worker(3000.0f + 2200.0f * static_cast<float>(i)));
    Turns(2);
    for (CWorkerNeedsBehavior* worker : workers) worker->NeedCausingIdleState = CBuildingInhabitantAspect::NeedNutrition;
    Strike(0, true);
    Strike(0, true);
    EXPECT_EQ(Eval("Strikes"), "1");
    Strike(1, true);
    Strike(2, true);
    EXPECT_EQ(Eval("Strikes"), "3");
    const auto id = [&](size_t i) { return static_cast<int32_t>(m_Makers[i]); };
    EXPECT_EQ(Strikers(1), (std::vector<int32_t>{id(0), id(1), id(2)}));
    Strike(0, false);
    EXPECT_EQ(Strikers(1), (std::vector<int32_t>{id(2), id(1)}));
    EXPECT_FALSE(workers[0]->IsStriking);
    Strike(0, true);
    EXPECT_EQ(Eval("Strikes"), "3");
    EXPECT_EQ(Strikers(1), (std::vector<int32_t>{id(2), id(1), id(0)}));
}

// The five idle places lie on one circle around the marketplace, at 0, 72,
// 144, 216 and 288 degrees for nutrition, clothing, entertainment,
// medicine and hygiene.
TEST_F(WorkerNeedsOnSampleDataTest, TheIdlePlacesLieAFifthOfATurnApartAroundTheMarketplace) {
    CWorkerNeedsBehavior& needs = Worker();
    EGL::C2DVector place;
    EXPECT_FALSE(needs.GetIdlePosition(CBuildingInhabitantAspect::NeedNutrition, place));
    const uint32_t market = Make("B_Marketplace", 9000.0f, 9000.0f);
    ASSERT_NE(market, 0u);
    const EGL::C2DVector centre = Entity(market)->GetPosition();
    const float radius = EntityAs<EGL::CBuilding>(market)->GetFootprintClearance();
    ASSERT_GT(radius, 0.0f);
    const int32_t order[] = {CBuildingInhabitantAspect::NeedNutrition, CBuildingInhabitantAspect::NeedClothes,
                             CBuildingInhabitantAspect::NeedEntertainment, CBuildingInhabitantAspect::NeedMedicine,
                             CBuildingInhabitantAspect::NeedHygiene};
    for (int32_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(needs.GetIdlePosition(order[k], place));
        const EGL::C2DVector offset = place - centre;
        EXPECT_NEAR(offset.GetLength(), radius, 0.01f) << k;
        float degrees = std::atan2(offset.Y, offset.X) * 180.0f / 3.14159265f;
        if (degrees < -0.01f) degrees += 360.0f;
        EXPECT_NEAR(degrees, 72.0f * static_cast<float>(k), 0.01f) << k;
    }
    EXPECT_FALSE(needs.GetIdlePosition(CBuildingInhabitantAspect::NeedWealth, place));
}

// An attention need of a worker whose building has an idle spouse is hers
// to fetch: she starts the need's list and reserves the bread, the worker
// starts nothing and keeps working.  A worker without one goes himself.
TEST_F(WorkerNeedsOnSampleDataTest, AnIdleSpouseFetchesForTheWorker) {
    CWorkerNeedsBehavior& needs = Worker();
    CWorkerNeedsBehavior& alone = Worker(8000.0f);
    Hungry(0.5f, 0);
    Hungry(0.5f, 1);
    Bread(2);
    const uint32_t wife = Make("U_Spouse", 4800.0f, 5600.0f);
    ASSERT_NE(wife, 0u);
    EGL::CEntity& spouse = *Entity(wife);
    spouse.AttachEntity(EGL::ATTACHMENT_SPOUSE_WORKPLACE, m_Workshops[0], 0, 0);
    // The sample spouse has no needs of her own: she is given the broom
    // maker's nutrition need and the worker needs.
    auto* herNeeds = new CWorkerNeedsBehavior();
    spouse.AddBehavior(herNeeds);
    auto* hunger = new EGL::CSettlerNeedNutrition();
    spouse.AddBehavior(hunger);
    hunger->InitFromProperties(Entity(m_Makers[0])->GetBehavior<EGL::CSettlerNeedNutrition>()->GetProps());
    spouse.AttachEntity(EGL::ATTACHMENT_IDLE_SPOUSE, m_Workshops[0], 0, 0);
    Turns(40);
    const uint32_t working = CurrentList(0);
    const int32_t now = static_cast<int32_t>(Logic().GetCurrentTurn());

    EXPECT_TRUE(needs.TryToStartNeed(*EntityAs<EGL::CBuilding>(m_Workshops[0]), now,
                                     CBuildingInhabitantAspect::NeedNutrition, false, false));
    EXPECT_EQ(needs.FulfilledNeeds, 0);
    EXPECT_EQ(CurrentList(0), working);
    EXPECT_EQ(herNeeds->FulfilledNeeds, 1);
    const EGL::CTaskList* hers = spouse.GetCurrentTaskList();
    ASSERT_NE(hers, nullptr);
    EXPECT_EQ(hers->GetNumber(), s_NutritionTL.GetID());
    EXPECT_NE(hunger->ReservationEntity, 0u);

    EXPECT_TRUE(alone.TryToStartNeed(*EntityAs<EGL::CBuilding>(m_Workshops[1]), now,
                                     CBuildingInhabitantAspect::NeedNutrition, false, false));
    EXPECT_EQ(alone.FulfilledNeeds, 1);
    EXPECT_EQ(CurrentList(1), s_NutritionTL.GetID());
}

// A baker starving at his own bakery is left to bake: his needs are not
// checked again until he has made another good; then his need starts.
TEST_F(WorkerNeedsOnSampleDataTest, AWorkerWhoseBuildingMakesTheNeededGoodIsLeftToMakeIt) {
    const uint32_t bakery = Make("B_Bakery", 5200.0f, 4500.0f);
    const uint32_t baker = MakeWorkerOf(bakery, "U_Baker", 5200.0f, 5600.0f);
    ASSERT_NE(baker, 0u);
    m_Workshops.push_back(bakery);
    m_Makers.push_back(baker);
    CWorkerNeedsBehavior& needs = *Entity(baker)->GetBehavior<CWorkerNeedsBehavior>();
    auto& processor = *Entity(baker)->GetBehavior<EGL::CProcessorBehavior>();
    Turns(40);
    Hungry(0.1f);
    ASSERT_EQ(needs.GetNeedCausingIdleness(), CBuildingInhabitantAspect::NeedNutrition);
    const int32_t checked = Inhabitants().GetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition);
    needs.CheckNeeds();
    EXPECT_EQ(needs.CanProducedNeededGoodState, static_cast<int32_t>(processor.ProducedGoods));
    needs.CheckNeeds();
    EXPECT_EQ(Inhabitants().GetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition), checked);
    EXPECT_NE(CurrentList(), s_NutritionTL.GetID());

    ++processor.ProducedGoods;
    needs.CheckNeeds();
    EXPECT_EQ(needs.CanProducedNeededGoodState, -1);
    EXPECT_EQ(Inhabitants().GetNeedCheckedTurn(CBuildingInhabitantAspect::NeedNutrition),
              static_cast<int32_t>(Logic().GetCurrentTurn()));
}

// A need that found no good tells the player which good category is
// missing, and takes it back when the worker clears it.
TEST_F(WorkerNeedsOnSampleDataTest, AMissingGoodIsForwardedToThePlayerAndTakenBack) {
    Run("Missing = '' function GameCallback_Feedback_AddSettlerMissingNeedGood(p, id, c) "
        "Missing = Missing .. '+' .. p .. ',' .. id .. ',' .. c end "
        "function GameCallback_Feedback_RemoveSettlerMissingNeedGood(p, id, c) "
        "Missing = Missing .. '-' .. p .. ',' .. id .. ',' .. c end");
    Worker();
    Hungry(0.5f);
    Turns(2);
    auto& hunger = *Entity(m_Makers[0])->GetBehavior<EGL::CSettlerNeedNutrition>();
    hunger.Search();
    ASSERT_EQ(hunger.MissingGoodCategory, s_Food.GetID());
    EGL::CTaskArgs forward(EGL::TASK_FORWARD_MISSING_GOODS_NEEDS, false);
    Entity(m_Makers[0])->HandleTask(forward);
    EGL::CTaskArgsExecuteOnAbort clear;
    clear.TaskType = EGL::TASK_CLEAR_FORWARDED_MISSING_GOODS_NEEDS;
    Entity(m_Makers[0])->HandleTask(clear);
    Turns(1);
    const std::string who = "1," + std::to_string(m_Makers[0]) + "," + std::to_string(s_Food.GetID());
    EXPECT_EQ(Eval("Missing"), "'+" + who + "-" + who + "'");
}

// The members are written and read back.
TEST_F(WorkerNeedsOnSampleDataTest, TheWorkerNeedsAreSaved) {
    CWorkerNeedsBehavior& needs = Worker();
    needs.NeedCausingIdleState = 2;
    needs.FulfilledNeeds = 1;
    needs.CanProducedNeededGoodState = 7;
    needs.LastTurnAttemptedToProducedNeededGood = 12;
    needs.StartedStrikingTurn = 40;
    needs.StoppedStrikingTurn = 41;
    needs.HandleCriticalOnly = true;
    needs.IsStriking = true;
    needs.InhabitantIsDeliveringGoodsToStoreHouse = true;
    Reload();
    auto* loaded = Entity(m_Makers[0])->GetBehavior<CWorkerNeedsBehavior>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->NeedCausingIdleState, 2);
    EXPECT_EQ(loaded->FulfilledNeeds, 1);
    EXPECT_EQ(loaded->CanProducedNeededGoodState, 7);
    EXPECT_EQ(loaded->LastTurnAttemptedToProducedNeededGood, 12);
    EXPECT_EQ(loaded->StartedStrikingTurn, 40);
    EXPECT_EQ(loaded->StoppedStrikingTurn, 41);
    EXPECT_TRUE(loaded->HandleCriticalOnly);
    EXPECT_TRUE(loaded->IsStriking);
    EXPECT_TRUE(loaded->InhabitantIsDeliveringGoodsToStoreHouse);
}

}  // namespace GGlue::SampleData
