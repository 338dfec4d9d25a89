// The worker's task handlers on a running logic over the sample data, case
// by case: what a woodcutter stores in his hut's out-stock and reserves for
// the storehouse (with the real stocks and the landscape's sectors), the
// construction material a worker carries back, who goes to the cathedral's
// sermon, whether a worker helps with a special building's upgrade, where
// a worker bringing a weapon walks, and where a worker stands beside his
// festival company.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_TaskWood("G_Wood");
EGL::CStaticGoodTypeID s_TaskStone("G_Stone");
EGL::CStaticGoodTypeID s_TaskGold("G_Gold");
// The list a worker who goes starts (the sample data's lists do not use
// these tasks).
EGL::CStaticTaskListID s_TaskIdle("TL_SETTLER_IDLE");

using EGL::CGoodAmount;
using Amounts = std::vector<CGoodAmount>;

class WorkerTasksOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_StoreHouse = Make("B_StoreHouse", 2000.0f, 2500.0f);
        m_Hut = Make("B_Woodcutter", 6000.0f, 2500.0f);
        m_Cutter = Make("U_Woodcutter", 6000.0f, 3600.0f);
        ASSERT_NE(m_StoreHouse, 0u);
        ASSERT_NE(m_Hut, 0u);
        ASSERT_NE(m_Cutter, 0u);
        Hut().AddWorker(*Entity(m_Cutter));
        ASSERT_NE(Hut().GetInhabitantAspect(), nullptr);
        Run("Told = '' "
            "function GameCallback_Feedback_DepotLimitReached(p, id) Told = Told .. 'limit:' .. p .. ',' .. id .. ' ' end");
    }
    EGL::CBuilding& Hut() { return *EntityAs<EGL::CBuilding>(m_Hut); }
    static EGL::CStockBehavior& Stock(uint32_t building) { return *EGL::GetOutStockBehavior(*Entity(building)); }
    static EGL::CWorkerBehavior& Worker(uint32_t id) { return *Entity(id)->GetBehavior<EGL::CWorkerBehavior>(); }
    static void RunTask(uint32_t worker, uint32_t taskType, uint32_t list = 0) {
        EGL::CTaskArgsTaskListID task;
        task.TaskType = taskType;
        task.TaskList = list;
        Entity(worker)->HandleTask(task);
    }
    // The hut's out-stock holds `held` wood of room for `capacity`.
    void Fill(uint32_t capacity, uint32_t held) {
        EGL::CStockBehavior& stock = Stock(m_Hut);
        stock.Clear();
        stock.SetMaxAmountOfGood(s_TaskWood.GetID(), capacity);
        if (held > 0) ASSERT_TRUE(stock.AddGood(CGoodAmount(s_TaskWood.GetID(), held), true, true, false));
        ASSERT_EQ(stock.GetAvailableAmount(s_TaskWood.GetID()), held);
    }
    // The units of wood the hut's statistics count as made.
    size_t Made() {
        const EGL::CProductionStatistics* wood = Hut().GetProductionStatistics(s_TaskWood.GetID());
        return wood != nullptr ? wood->ProductionTimes.size() : 0;
    }
    // The callbacks the script heard since the last call (queued ones are
    // called at the end of a turn), in quotes.
    std::string Told() {
        Turns(1);
        const std::string told = Eval("Told");
        Run("Told = ''");
        return told;
    }
    // A wall of blocked squares from north to south at x, two squares wide.
    static void WallOffAt(float x) {
        EGL::CLandscape* landscape = EGL::GetLogicLandscape();
        for (float y = 50.0f; y < kMapSide * 100.0f; y += 100.0f) {
            landscape->BlockSquare(EGL::C2DVector(x, y), 2, EGL::CLandscapeBase::BlockingKindBlocked);
        }
    }

    uint32_t m_StoreHouse = 0;
    uint32_t m_Hut = 0;
    uint32_t m_Cutter = 0;
};

// What a worker carries into his workplace's out-stock goes in as far as
// the stock has room and is counted as made; what does not fit is lost.  A
// stock above its capacity (its level fell) takes nothing.
TEST_F(WorkerTasksOnSampleDataTest, CarriedGoodsGoIntoTheOutStockAsFarAsItHasRoom) {
    struct SCase {
        const char* Name;
        uint32_t Capacity;
        uint32_t Held;
        uint32_t Carried;
        uint32_t HeldAfter;
        uint32_t Made;
    };
    const SCase cases[] = {
        {"room for all", 20, 0, 5, 5, 5},
        {"room for two", 20, 18, 5, 20, 2},
        {"full", 20, 20, 5, 20, 0},
        {"above its capacity", 10, 14, 5, 14, 0},
    };
    EGL::CWorkerBehavior& cutter = Worker(m_Cutter);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill(c.Capacity, c.Held);
        const size_t before = Made();
        cutter.SetCarriedGood(CGoodAmount(s_TaskWood.GetID(), c.Carried), EGL::CCivilUnitBehavior::kRightHand);
        RunTask(m_Cutter, EGL::TASK_ADD_CARRIED_GOOD_TO_WORKPLACE_OUTSTOCK);
        EXPECT_EQ(Stock(m_Hut).GetAvailableAmount(s_TaskWood.GetID()), c.HeldAfter);
        EXPECT_EQ(Made() - before, c.Made);
        EXPECT_EQ(cutter.GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount, 0u);
    }
}

// Room for gathering: what the stock has and one trip of each gatherer on
// his way and of the next (one piece of wood a trip).  A reservation above
// the capacity is cut to it.  The storehouse takes a reservation when it
// has room and lies in the hut's sector; a full one refuses and the player
// hears of it, one beyond a wall refuses and nobody hears of it.
TEST_F(WorkerTasksOnSampleDataTest, GoodsAreReservedForTheStorehouseWhenItHasRoomAndCanBeReached) {
    EGL::CWorkerBehavior& cutter = Worker(m_Cutter);
    ASSERT_EQ(cutter.GetGatheredAmountPerTrip(), 1u);
    for (int i = 0; i < 3; ++i) {
        const uint32_t other = Make("U_Woodcutter", 6500.0f + 200.0f * static_cast<float>(i), 3600.0f);
        Entity(other)->AttachEntity(EGL::ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, m_Hut, 0, 0);
    }
    struct SRoom {
        uint32_t Held;
        bool Room;
    };
    for (const SRoom& c : {SRoom{6, true}, SRoom{7, false}}) {  // 10 >= held + (3 + 1) x 1
        Fill(10, c.Held);
        EXPECT_EQ(cutter.HasStockRoomForGathering(Hut()), c.Room) << c.Held;
    }

    EGL::CBuildingInhabitantAspect& aspect = *Hut().GetInhabitantAspect();
    struct SReserved {
        uint32_t Reserved;
        uint32_t Held;
        bool Available;
        uint32_t ReservedAfter;
    };
    for (const SReserved& c : {SReserved{12, 10, true, 10}, SReserved{12, 9, false, 10}, SReserved{4, 0, false, 4}}) {
        Fill(10, c.Held);
        aspect.ReservedGood = CGoodAmount(s_TaskWood.GetID(), c.Reserved);
        EXPECT_EQ(cutter.HasReservedGoodAvailable(Hut()), c.Available) << c.Reserved << " of " << c.Held;
        EXPECT_EQ(aspect.ReservedGood.Amount, c.ReservedAfter);
    }

    // The storehouse takes what the hut holds.
    aspect.ClearReservedGood();
    Fill(10, 5);
    EXPECT_TRUE(cutter.TryDeliverToDepot(Hut(), true));
    EXPECT_EQ(aspect.ReservedGood, CGoodAmount(s_TaskWood.GetID(), 5));
    EXPECT_TRUE(EGL::CWorkerBehavior::HasSupplierDepotAttachment(Hut()));
    EXPECT_EQ(Told(), "''");
    // A full storehouse refuses and the player hears of it.
    aspect.ClearReservedGood();
    ASSERT_FALSE(EGL::CWorkerBehavior::HasSupplierDepotAttachment(Hut()));
    Stock(m_StoreHouse).SetDepotCapacity(2);
    EXPECT_FALSE(cutter.TryDeliverToDepot(Hut(), true));
    EXPECT_FALSE(EGL::CWorkerBehavior::HasSupplierDepotAttachment(Hut()));
    EXPECT_EQ(Told(), "'limit:1," + std::to_string(m_StoreHouse) + " '");
    // Beyond a wall across the map: no reservation and nobody hears of it.
    Stock(m_StoreHouse).SetDepotCapacity(1000);
    WallOffAt(4000.0f);
    EGL::CLandscape& ground = *EGL::GetLogicLandscape();
    ASSERT_NE(ground.GetSectorID(1, 1, EGL::C2DVector(3000, 2500), 1), ground.GetSectorID(1, 1, EGL::C2DVector(5000, 2500), 1));
    Fill(10, 5);
    EXPECT_FALSE(cutter.TryDeliverToDepot(Hut(), true));
    EXPECT_EQ(aspect.ReservedGood.Amount, 0u);
    EXPECT_FALSE(EGL::CWorkerBehavior::HasSupplierDepotAttachment(Hut()));
    EXPECT_EQ(Told(), "''");
}

// The material a worker takes leaves out the first gold entry only; gold
// he carries goes to the castle, the last entry taking its place; the rest
// goes to the storehouse as far as its depot has room (the player hears
// when it has not), and the worker keeps his list.
TEST_F(WorkerTasksOnSampleDataTest, ConstructionMaterialGoesBackAndGoldToTheCastle) {
    const uint32_t wood = s_TaskWood.GetID();
    const uint32_t stone = s_TaskStone.GetID();
    const uint32_t gold = s_TaskGold.GetID();
    const uint32_t castle = Make("B_Castle", 2000.0f, 6500.0f);
    ASSERT_NE(castle, 0u);
    ASSERT_EQ(EGL::GetEntityManager()->GetHeadquartersID(1), castle);
    EGL::CWorkerBehavior& cutter = Worker(m_Cutter);

    struct STaken {
        Amounts Given;
        Amounts Taken;
    };
    const STaken taken[] = {
        {{{gold, 5}, {wood, 3}, {gold, 7}, {stone, 2}}, {{stone, 2}, {wood, 3}, {gold, 7}}},
        {{{wood, 3}, {stone, 2}}, {{wood, 3}, {stone, 2}}},
        {{{gold, 5}}, {}},
    };
    for (const STaken& c : taken) {
        cutter.TakeConstructionMaterial(EGL::CGoodAmounts{c.Given});
        EXPECT_EQ(cutter.BuildingConstructionMaterial.Amounts, c.Taken);
    }

    struct SReturned {
        Amounts Carried;
        Amounts Kept;
        uint32_t GoldToCastle;
    };
    const SReturned returned[] = {
        {{{wood, 5}, {gold, 20}, {stone, 3}}, {{wood, 5}, {stone, 3}}, 20},
        {{{gold, 4}, {wood, 5}, {stone, 3}}, {{stone, 3}, {wood, 5}}, 4},
        {{{wood, 5}, {gold, 0}}, {{wood, 5}, {gold, 0}}, 0},
    };
    for (const SReturned& c : returned) {
        const uint32_t before = Stock(castle).GetStoredAmount(gold);
        cutter.BuildingConstructionMaterial.Amounts = c.Carried;
        RunTask(m_Cutter, EGL::TASK_RETURN_GOLD);
        EXPECT_EQ(cutter.BuildingConstructionMaterial.Amounts, c.Kept);
        EXPECT_EQ(Stock(castle).GetStoredAmount(gold) - before, c.GoldToCastle);
    }

    cutter.BuildingConstructionMaterial.Amounts = {{wood, 5}, {stone, 3}};
    const uint32_t woodBefore = Stock(m_StoreHouse).GetStoredAmount(wood);
    Stock(m_StoreHouse).SetDepotCapacity(Stock(m_StoreHouse).GetTotalAmount() + 6);
    RunTask(m_Cutter, EGL::TASK_RETURN_CONSTRUCTION_MATERIAL);
    EXPECT_EQ(Stock(m_StoreHouse).GetStoredAmount(wood) - woodBefore, 5u);
    EXPECT_EQ(Stock(m_StoreHouse).GetStoredAmount(stone), 1u);
    EXPECT_EQ(cutter.BuildingConstructionMaterial.Amounts, (Amounts{{wood, 5}, {stone, 3}}));
    EXPECT_EQ(Told(), "'limit:1," + std::to_string(m_StoreHouse) + " '");
    RunTask(m_Cutter, EGL::TASK_DEPLOY_CONSTRUCTION_MATERIAL);
    EXPECT_TRUE(cutter.BuildingConstructionMaterial.IsEmpty());
}

// The cathedral's sermon (the sample's limit is 10 at the first level, 40
// at the top): below the top level limit + 5 workers may be on their way,
// at the top exactly the limit; a worker carrying goods stays.
TEST_F(WorkerTasksOnSampleDataTest, WorkersGoToTheSermonWhileTheCathedralHasRoom) {
    const uint32_t id = Make("B_Cathedral", 6000.0f, 6500.0f);
    auto* cathedral = EntityAs<EGL::CCathedral>(id);
    ASSERT_NE(cathedral, nullptr);
    ASSERT_EQ(EGL::GetEntityManager()->GetCathedralID(1), id);
    cathedral->SermonActive = true;
    std::vector<uint32_t> onWay;
    const auto goes = [&] {
        const uint32_t worker = Make("U_Woodcutter", 3000.0f, 8000.0f);
        onWay.push_back(worker);
        RunTask(worker, EGL::TASK_GO_TO_SERMON_IF_IN_PROGRESS, s_TaskIdle.GetID());
        return Entity(worker)->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_ON_WAY_TO_SERMON) == id;
    };
    struct SCase {
        bool Top;
        uint32_t Goers;
    };
    for (const SCase& c : {SCase{false, 15}, SCase{true, 40}}) {
        SCOPED_TRACE(c.Top ? "top level" : "first level");
        // Nobody on the way yet.
        for (const uint32_t worker : onWay) Entity(worker)->DetachEntity(EGL::ATTACHMENT_WORKER_ON_WAY_TO_SERMON, id, false);
        onWay.clear();
        cathedral->SetUpgradeLevel(c.Top ? cathedral->GetMaxUpgradeLevel() : 0);
        ASSERT_EQ(cathedral->IsAtMaxUpgradeLevel(), c.Top);
        ASSERT_EQ(cathedral->GetSermonSettlerLimit(), c.Top ? 40u : 10u);
        for (uint32_t i = 0; i < c.Goers; ++i) ASSERT_TRUE(goes()) << i;
        EXPECT_FALSE(goes());
    }
    // A worker with goods in his hand does not go.
    cathedral->SetUpgradeLevel(0);
    const uint32_t carrier = Make("U_Woodcutter", 3000.0f, 8000.0f);
    Worker(carrier).SetCarriedGood(CGoodAmount(s_TaskWood.GetID(), 1), EGL::CCivilUnitBehavior::kRightHand);
    RunTask(carrier, EGL::TASK_GO_TO_SERMON_IF_IN_PROGRESS, s_TaskIdle.GetID());
    EXPECT_FALSE(Entity(carrier)->ObservesEntityOfType(EGL::ATTACHMENT_WORKER_ON_WAY_TO_SERMON));
}

// A worker helps with the player's special building under upgrade only
// within reach of the storehouse or the building; without a storehouse the
// distance is the largest float and nobody goes.
TEST_F(WorkerTasksOnSampleDataTest, WithoutAStorehouseNobodyHelpsWithASpecialUpgrade) {
    const uint32_t id = Make("B_Cathedral", 6000.0f, 6500.0f);
    auto* cathedral = EntityAs<EGL::CCathedral>(id);
    ASSERT_NE(cathedral, nullptr);
    cathedral->RequestUpgrade();
    ASSERT_TRUE(Logic().GetPlayers()->GetPlayerStatus(1)->HasSpecialBuildingUpgrade(static_cast<int32_t>(id)));
    ASSERT_FALSE(cathedral->HasEnoughUpgradeWorkers());
    const auto helps = [&](float x, float y) {
        const uint32_t worker = Make("U_Woodcutter", x, y);
        EGL::CTaskArgs2TaskListIDs task;
        task.TaskType = EGL::TASK_CHECK_FOR_SPECIAL_BUILDING_TO_UPGRADE;
        task.TaskList1 = s_TaskIdle.GetID();
        task.TaskList2 = s_TaskIdle.GetID();
        Entity(worker)->HandleTask(task);
        return Entity(worker)->ObservesEntityOfType(EGL::ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE) ||
               Entity(worker)->ObservesEntityOfType(EGL::ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE);
    };
    EXPECT_TRUE(helps(2500.0f, 3600.0f));  // beside the storehouse
    Entity(m_StoreHouse)->Delete(false);
    Turns(1);
    ASSERT_EQ(EGL::GetPlayerStoreHouse(1), nullptr);
    EXPECT_FALSE(helps(5500.0f, 5200.0f));  // beside the cathedral
}

// A worker bringing a weapon walks to a destination in another sector as
// near as a way leads (here to a hut walled in all round); in the same
// sector he goes on as he was.
TEST_F(WorkerTasksOnSampleDataTest, AWeaponDestinationInAnotherSectorIsWalkedToAsNearAsAWayLeads) {
    const uint32_t worker = Make("U_Woodcutter", 2500.0f, 6500.0f);
    auto* walker = EntityAs<EGL::CMovingEntity>(worker);
    ASSERT_NE(walker, nullptr);
    Entity(worker)->AttachEntity(EGL::ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, m_Hut, 0, 0);
    EGL::CLandscape& ground = *EGL::GetLogicLandscape();
    const auto kind = static_cast<uint32_t>(walker->GetPlayerSectorType());
    const auto sectorOf = [&](const EGL::C2DVector& position) { return ground.GetSectorID(1, kind, position, 1); };
    ASSERT_EQ(sectorOf(Hut().GetEntrancePosition()), sectorOf(walker->Position));
    const EGL::C2DVector before = walker->TargetPos;
    RunTask(worker, EGL::TASK_VALIDATE_WEAPON_DESTINATION);
    EXPECT_EQ(walker->TargetPos, before);

    // A ring of blocked squares 800 round the hut.
    const EGL::C2DVector hut = Hut().Position;
    for (float d = -800.0f; d <= 800.0f; d += 100.0f) {
        for (const EGL::C2DVector& square : {hut + EGL::C2DVector(d, -800.0f), hut + EGL::C2DVector(d, 800.0f),
                                            hut + EGL::C2DVector(-800.0f, d), hut + EGL::C2DVector(800.0f, d)}) {
            ground.BlockSquare(square, 1, EGL::CLandscapeBase::BlockingKindBlocked);
        }
    }
    const EGL::C2DVector entrance = Hut().GetEntrancePosition();
    ASSERT_NE(sectorOf(entrance), sectorOf(walker->Position));
    RunTask(worker, EGL::TASK_VALIDATE_WEAPON_DESTINATION);
    EXPECT_NE(walker->TargetPos, before);
    EXPECT_EQ(sectorOf(walker->TargetPos), sectorOf(walker->Position));
    EXPECT_LT(walker->TargetPos.GetDistance(entrance), 1300.0f);
}

// The stand position beside a festival company: the first of eight points
// 120 round it whose square is free, the last free one tried when the
// marketplace's spots are near all of them, the company's own position
// when all eight are blocked.
TEST_F(WorkerTasksOnSampleDataTest, AWorkerStandsBesideHisCompanyOrAtItsPlaceInAWalledCorner) {
    EGL::CWorkerBehavior& cutter = Worker(m_Cutter);
    EGL::CLandscape& ground = *EGL::GetLogicLandscape();
    // Off the squares' centres, so that every point tried lies well inside
    // its square.
    const EGL::C2DVector centre(4520.0f, 4520.0f);
    EXPECT_EQ(cutter.GetStandPosition(centre, 0.0f), centre + EGL::C2DVector(120.0f, 0.0f));
    ground.BlockSquare(centre + EGL::C2DVector(120.0f, 0.0f), 1, EGL::CLandscapeBase::BlockingKindBlocked);
    const EGL::C2DVector second = cutter.GetStandPosition(centre, 0.0f);
    EXPECT_NEAR(second.X, centre.X + 84.85f, 0.01f);
    EXPECT_NEAR(second.Y, centre.Y + 84.85f, 0.01f);
    // Walled in: the eight squares round the centre's square blocked.
    ground.BlockSquare(centre, 3, EGL::CLandscapeBase::BlockingKindBlocked);
    EXPECT_EQ(cutter.GetStandPosition(centre, 0.0f), centre);
}

}  // namespace
}  // namespace GGlue::SampleData
