// The processor on the civil settlers' mini world: a workshop with a real
// in-stock and out-stock that turns wood and water into stone, providers
// with real out-stocks, the storehouse among them, and the resource checks,
// the provider choice and a whole production step by step.

#include "EGameLogic/Settlers/ProcessorBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/tests/CivilUnitTestWorld.h"

namespace SettlerTest {
namespace CivilUnitTest {

namespace {

constexpr uint32_t TypeWorkshop = TypeLastCivilType;
constexpr uint32_t TypeKeep = TypeLastCivilType + 1;
constexpr uint32_t kStorehouseCategory = 8;
constexpr uint32_t kFetchTL = 280;
constexpr uint32_t kFetchFromKeepTL = 281;
constexpr uint32_t kWorkTL = 282;
constexpr uint32_t kIdleTL = 283;

SRequiredResource Needs(uint32_t good, uint32_t amount) {
    SRequiredResource resource;
    resource.GoodAmount = CGoodAmount(good, amount);
    resource.ProviderCategory = kStoreCategory;
    return resource;
}

}  // namespace

class Processor : public CivilUnit {
protected:
    void SetUp() override {
        CivilUnit::SetUp();
        for (uint32_t list : {kFetchTL, kFetchFromKeepTL, kWorkTL, kIdleTL}) m_TaskLists.Add(list, 0);
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas>";
        CBuildingProps& workshop = AddType<CBuildingProps>(TypeWorkshop, "B_Workshop", house);
        workshop.ProducedGood = CGoodAmount(GoodStone, 1);
        workshop.WorkTaskLists = {kWorkTL};
        AddType<CBuildingProps>(TypeKeep, "B_Keep", house);
        SetCategories(TypeKeep, {kStoreCategory, kStorehouseCategory});
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
        m_OutProps.MaxAmountOnStock = 3;
        m_InProps.MaxAmountOnStock = 20;
        m_Props.FrameworkTaskList = kFramework;
        m_Props.FetchGoodTL = kFetchTL;
        m_Props.FetchGoodFromKeepTL = kFetchFromKeepTL;
        Requires({Needs(GoodWood, 2)});
    }

    void Requires(std::vector<SRequiredResource> resources) {
        m_GoodProps[GoodStone]->RequiredResources = std::move(resources);
    }

    CBuilding* Workshop() {
        CBuilding* workshop = House(TypeWorkshop, C2DVector(4000, 4000));
        m_In = new CStockInBehavior();
        workshop->AddBehavior(m_In);
        m_In->InitFromProperties(&m_InProps);
        m_Out = new CStockOutBehavior();
        workshop->AddBehavior(m_Out);
        m_Out->InitFromProperties(&m_OutProps);
        return workshop;
    }

    CProcessorBehavior& Worker(CBuilding* workplace, C2DVector position = C2DVector(4500, 4000)) {
        CSettler* settler = CSettlerWorld::Worker(position);
        settler->AddBehavior(new CTaskHistory());
        auto* processor = new CProcessorBehavior();
        settler->AddBehavior(processor);
        processor->InitFromProperties(&m_Props);
        if (workplace != nullptr) settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, workplace->GetID(), 0, 0);
        return *processor;
    }

    // A provider of the type whose out-stock holds the goods.
    CBuilding* Provider(uint32_t type, C2DVector position, std::initializer_list<CGoodAmount> goods) {
        CBuilding* provider = House(type, position);
        auto* stock = new CStockOutBehavior();
        provider->AddBehavior(stock);
        stock->InitFromProperties(&m_InProps);
        for (const CGoodAmount& good : goods) {
            EXPECT_TRUE(stock->AddGood(good, true, false, false));
            Status().ResourceAddedToPlayerStock(good.GoodType, good.Amount);
        }
        return provider;
    }

    // Lets the entity's scheduled turn come, when providers are searched.
    void ScheduleFor(const CEntity& entity) {
        auto* turn = dynamic_cast<LogicTest::CTestTurn*>(GetEntityServices().Logic);
        ASSERT_NE(turn, nullptr);
        turn->Turn = 100 + entity.GetID() % 10;
    }

    CProcessorBehaviorProps m_Props;
    CStockBehaviorProps m_InProps;
    CStockBehaviorProps m_OutProps;
    CStockInBehavior* m_In = nullptr;
    CStockOutBehavior* m_Out = nullptr;
};

// The in-stock must hold the resources of this worker and of every worker
// that already secured its next production; two resources of one good count
// as their sum.
TEST_F(Processor, ResourcesAreAtHandForEveryReservedProcessor) {
    struct SCase {
        const char* Name;
        std::vector<SRequiredResource> Needed;
        std::vector<CGoodAmount> InStock;
        uint32_t Reserved;  // other processors holding a reservation
        bool AtHand;
    };
    const SCase cases[] = {
        {"2 wood, 2 in stock", {Needs(GoodWood, 2)}, {{GoodWood, 2}}, 0, true},
        {"2 wood, 1 in stock", {Needs(GoodWood, 2)}, {{GoodWood, 1}}, 0, false},
        {"three reserved: 7 of 8", {Needs(GoodWood, 2)}, {{GoodWood, 7}}, 3, false},
        {"three reserved: 8 of 8", {Needs(GoodWood, 2)}, {{GoodWood, 8}}, 3, true},
        {"1 + 1 wood, 1 in stock", {Needs(GoodWood, 1), Needs(GoodWood, 1)}, {{GoodWood, 1}}, 0, false},
        {"1 + 1 wood, 2 in stock", {Needs(GoodWood, 1), Needs(GoodWood, 1)}, {{GoodWood, 2}}, 0, true},
        {"wood and water, no water", {Needs(GoodWood, 1), Needs(GoodWater, 1)}, {{GoodWood, 5}}, 0, false},
        {"wood and water, both", {Needs(GoodWood, 1), Needs(GoodWater, 1)}, {{GoodWood, 1}, {GoodWater, 1}}, 0, true},
        {"a resource without provider category is none", {{CGoodAmount(GoodWood, 1), 0}}, {}, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Requires(c.Needed);
        CBuilding* workshop = Workshop();
        for (const CGoodAmount& good : c.InStock) ASSERT_TRUE(m_In->AddGood(good, true, false, false));
        for (uint32_t i = 0; i < c.Reserved; ++i) {
            CSettlerWorld::Worker()->AttachEntity(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION, workshop->GetID(), 0, 0);
        }
        CProcessorBehavior& processor = Worker(workshop);
        EXPECT_EQ(processor.AreResourcesAtHand(), c.AtHand);
        // A worker that secured its resources has them at hand.
        processor.GetEntity()->AttachEntity(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION, workshop->GetID(), 0, 0);
        EXPECT_TRUE(processor.AreResourcesAtHand());
    }
}

// The out-stock needs room for this worker's product and for that of every
// other worker whose newest history entry is a production.  A new workshop
// whose stock never held its product has room.
TEST_F(Processor, OutStockRoomCountsTheOtherProducers) {
    CBuilding* workshop = Workshop();
    CProcessorBehavior& processor = Worker(workshop);
    EXPECT_TRUE(processor.HasOutStockRoom());
    ASSERT_TRUE(m_Out->AddGood(CGoodAmount(GoodStone, 1), true, false, false));
    EXPECT_TRUE(processor.HasOutStockRoom());
    const auto producing = [&] {
        CProcessorBehavior& other = Worker(workshop);
        STaskHistoryEntry entry;
        entry.TaskType = CProcessorBehavior::kTaskTypeProduce;
        other.GetEntity()->GetBehavior<CTaskHistory>()->AddEntry(entry, true);
    };
    producing();
    EXPECT_TRUE(processor.HasOutStockRoom());  // 1 held + 2 of 3
    Worker(workshop);                          // not producing
    EXPECT_TRUE(processor.HasOutStockRoom());
    producing();
    EXPECT_FALSE(processor.HasOutStockRoom());  // 1 held + 3 of 3
    m_Props.AddsGoodsToOutstock = false;
    EXPECT_TRUE(processor.HasOutStockRoom());
}

// The check reserves the missing resource at the cheapest provider (not the
// first found) and starts the fetch list; from the storehouse the keep's
// fetch list.
TEST_F(Processor, TheCheapestProviderIsReserved) {
    CBuilding* workshop = Workshop();
    CBuilding* far = Provider(TypeCivilStore, C2DVector(9000, 4000), {{GoodWood, 5}});
    CBuilding* near = Provider(TypeCivilStore, C2DVector(5000, 4000), {{GoodWood, 5}});
    CProcessorBehavior& processor = Worker(workshop);
    // Outside its scheduled turns the worker only looks at its own stock.
    auto* turn = dynamic_cast<LogicTest::CTestTurn*>(GetEntityServices().Logic);
    turn->Turn = 101 + processor.GetEntity()->GetID() % 10;
    Run(processor, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(processor.ResourceProviderEntityID, 0u);
    ScheduleFor(*processor.GetEntity());
    Run(processor, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(processor.ResourceProviderEntityID, near->GetID());
    EXPECT_EQ(processor.SearchingResource, CGoodAmount(GoodWood, 2));
    EXPECT_EQ(CurrentList(processor), kFetchTL);
    auto* stock = GetOutStockBehavior(*near);
    EXPECT_EQ(stock->GetAvailableAmountAtRank(processor.ReservationPriority, GoodWood), 3u);
    EXPECT_EQ(GetOutStockBehavior(*far)->GetAvailableAmountAtRank(processor.ReservationPriority, GoodWood), 5u);

    // The storehouse nearest of all: the keep's list.
    CBuilding* keep = Provider(TypeKeep, C2DVector(4600, 4000), {{GoodWood, 5}});
    CProcessorBehavior& second = Worker(workshop);
    ScheduleFor(*second.GetEntity());
    Run(second, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(second.ResourceProviderEntityID, keep->GetID());
    EXPECT_EQ(CurrentList(second), kFetchFromKeepTL);
}

// Resource 1 has no provider, resource 2 has one: the worker fetches
// resource 2 and still reports resource 1's good as missing.
TEST_F(Processor, AMissingFirstResourceIsReportedWhileTheSecondIsFetched) {
    Requires({Needs(GoodWater, 1), Needs(GoodWood, 1)});
    CBuilding* workshop = Workshop();
    CBuilding* store = Provider(TypeCivilStore, C2DVector(5000, 4000), {{GoodWood, 5}});
    CProcessorBehavior& processor = Worker(workshop);
    ScheduleFor(*processor.GetEntity());
    Run(processor, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(processor.ResourceProviderEntityID, store->GetID());
    EXPECT_EQ(processor.SearchingResource, CGoodAmount(GoodWood, 1));
    EXPECT_EQ(processor.MissingGoodType, static_cast<uint32_t>(GoodWater));
    EXPECT_EQ(CurrentList(processor), kFetchTL);
    // Neither has a provider: both reported in turn, nothing reserved.
    CProcessorBehavior& second = Worker(workshop);
    Requires({Needs(GoodWater, 1), Needs(GoodStone, 1)});
    ScheduleFor(*second.GetEntity());
    Run(second, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(second.ResourceProviderEntityID, 0u);
    EXPECT_NE(second.MissingGoodType, 0u);
}

// One production step by step: the fetched wood goes into the in-stock, the
// check secures it, the work decision starts the work list, the wood is
// taken out and the product stored; without wood the worker idles with
// the reason "no resource", with a full out-stock "out-stock full".
TEST_F(Processor, AProductionFromFetchToOutStock) {
    CBuilding* workshop = Workshop();
    CProcessorBehavior& processor = Worker(workshop);
    CTaskHistory* history = processor.GetEntity()->GetBehavior<CTaskHistory>();
    Run(processor, TASK_START_WORK_IF_SOMETHING_TODO);
    EXPECT_EQ(history->UpcomingIdleReason, CProcessorBehavior::kIdleReasonNoResource);
    EXPECT_NE(CurrentList(processor), kWorkTL);

    processor.SetCarriedGood(CGoodAmount(GoodWood, 2), CCivilUnitBehavior::kRightHand);
    CTaskArgsSelectCarryingHand put;
    put.TaskType = TASK_PUT_RESOURCE_TO_INSTOCK;
    processor.GetEntity()->HandleTask(put);
    EXPECT_EQ(m_In->GetStoredAmount(GoodWood), 2u);
    EXPECT_FALSE(processor.IsCarryingGood(CCivilUnitBehavior::kRightHand, false));

    Run(processor, TASK_CHECK_FOR_NEEDED_RESOURCES);
    EXPECT_EQ(workshop->ObserverEntities.Count(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION), 1u);
    // A second worker now finds the wood taken.
    EXPECT_FALSE(Worker(workshop).AreResourcesAtHand());

    Run(processor, TASK_START_WORK_IF_SOMETHING_TODO);
    EXPECT_EQ(CurrentList(processor), kWorkTL);
    Run(processor, TASK_REMOVE_NEEDED_GOODS_FROM_INSTOCK);
    EXPECT_EQ(m_In->GetStoredAmount(GoodWood), 0u);
    EXPECT_EQ(workshop->ObserverEntities.Count(ATTACHMENT_PROCESSOR_RESOURCE_RESERVATION), 0u);
    Run(processor, TASK_ADD_PRODUCED_GOOD_TO_OUTSTOCK);
    Run(processor, TASK_PUSH_PRODUCE_ON_TASK_HISTORY);
    EXPECT_EQ(m_Out->GetStoredAmount(GoodStone), 1u);
    EXPECT_EQ(processor.GetProducedGoodsCount(), 1);
    EXPECT_EQ(history->GetEntry(0).TaskType, CProcessorBehavior::kTaskTypeProduce);
    EXPECT_EQ(history->GetEntry(0).GoodType, static_cast<uint32_t>(GoodStone));

    // Taking out what is no longer there sends the worker back.
    Run(processor, TASK_REMOVE_NEEDED_GOODS_FROM_INSTOCK);
    EXPECT_EQ(CurrentList(processor), kFramework);

    // Wood at hand but the out-stock full.
    ASSERT_TRUE(m_In->AddGood(CGoodAmount(GoodWood, 2), true, false, false));
    ASSERT_TRUE(m_Out->AddGood(CGoodAmount(GoodStone, 2), true, false, false));
    CTaskArgsTaskListID idle;
    idle.TaskType = TASK_IDLE_IF_NOTHING_TO_DO;
    idle.TaskList = kIdleTL;
    processor.GetEntity()->HandleTask(idle);
    EXPECT_EQ(CurrentList(processor), kIdleTL);
    EXPECT_EQ(history->UpcomingIdleReason, CProcessorBehavior::kIdleReasonOutstockFull);
    workshop->SetStopped(true);
    Run(processor, TASK_START_WORK_IF_SOMETHING_TODO);
    EXPECT_EQ(history->UpcomingIdleReason, CProcessorBehavior::kIdleReasonBuildingStopped);
}

// A processor type without its fetch lists loses its entity; the produced
// count is saved with the worker.
TEST_F(Processor, PropsCheckAndSaving) {
    CBuilding* workshop = Workshop();
    m_Props.FetchGoodFromKeepTL = 0;
    CSettler* broken = CSettlerWorld::Worker();
    auto* behavior = new CProcessorBehavior();
    broken->AddBehavior(behavior);
    behavior->InitFromProperties(&m_Props);
    EXPECT_FALSE(Alive(broken->GetID()));
    m_Props.FetchGoodFromKeepTL = kFetchFromKeepTL;
    CProcessorBehavior& processor = Worker(workshop);
    processor.ProducedGoods = 7;
    CProcessorBehavior copy;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(processor));
    EXPECT_EQ(copy.ProducedGoods, 7u);
    EXPECT_TRUE(Alive(processor.GetEntity()->GetID()));
}

}  // namespace CivilUnitTest
}  // namespace SettlerTest
