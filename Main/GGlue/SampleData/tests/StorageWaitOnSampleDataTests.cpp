// Waiting for room in the stores on the running logic: the sample tax
// collectors carry the waiting behavior; the sample castle is the
// treasury, the sample storehouse the depot.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CWaitForStorageCapacityBehavior;
using W = CWaitForStorageCapacityBehavior;

EGL::CStaticGoodTypeID s_Gold("G_Gold");
EGL::CStaticGoodTypeID s_Wood("G_Wood");

class StorageWaitOnSampleDataTest : public CSampleLogicWorld {
protected:
    uint32_t Collector(float x) {
        const uint32_t id = Make("U_TaxCollector", x, 5600.0f);
        EXPECT_NE(id, 0u);
        EXPECT_NE(Wait(id), nullptr);
        return id;
    }
    static W* Wait(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        return entity != nullptr ? dynamic_cast<W*>(entity->GetBehaviorByClass(W::kClassId)) : nullptr;
    }
    // The castle's out-stock has room for exactly this much gold.
    void TreasuryRoom(uint32_t castle, uint32_t room) {
        EGL::CStockBehavior& stock = *EGL::GetOutStockBehavior(*Entity(castle));
        const uint32_t gold = s_Gold.GetID();
        stock.RemoveGood(EGL::CGoodAmount(gold, stock.GetStoredAmount(gold)), true);
        ASSERT_TRUE(stock.AddGood(EGL::CGoodAmount(gold, stock.GetMaxAmountOfGood(gold) - room), true, false, false));
        ASSERT_TRUE(stock.HasRoomFor(EGL::CGoodAmount(gold, room), false));
        ASSERT_FALSE(stock.HasRoomFor(EGL::CGoodAmount(gold, room + 1), false));
    }
    static void WaitForTreasury(uint32_t id) {
        EGL::CTaskArgsAnimation wait(EGL::TASK_WAIT_FOR_SPACE_IN_TREASURY, 0, false, 0, true);
        Entity(id)->HandleTask(wait);
    }
    static uint32_t Linked(uint32_t id, int32_t type) { return Entity(id)->GetAttachedEntityOfType(type); }
};

}  // namespace

// Two collectors with 30 gold each and room for 50: the first is
// announced at once; the second waits (60 would not fit) with the waiting
// link, and still waits once the first has delivered (room 20 for its 30);
// with room for 30 it stops waiting and is announced in turn.
TEST_F(StorageWaitOnSampleDataTest, TwoCollectorsWithThirtyGoldAndRoomForFifty) {
    const uint32_t castle = Make("B_Castle", 3000.0f, 3000.0f);
    ASSERT_NE(castle, 0u);
    TreasuryRoom(castle, 50);
    const uint32_t first = Collector(2500.0f);
    const uint32_t second = Collector(2700.0f);
    Wait(first)->OnGoodPutIntoHand(s_Gold.GetID(), 30);
    Wait(second)->OnGoodPutIntoHand(s_Gold.GetID(), 30);
    EXPECT_EQ(Wait(first)->GoldAmount, 30);
    ASSERT_EQ(Wait(first)->GoodAmounts.GetCount(), 1u);

    WaitForTreasury(first);
    EXPECT_EQ(Linked(first, EGL::ATTACHMENT_SUPPLIER_TREASURY), castle);
    EXPECT_EQ(Linked(first, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE), 0u);
    EXPECT_EQ(Wait(second)->GetAmountOnTheWay(s_Gold.GetID()), 30u);
    WaitForTreasury(second);
    EXPECT_EQ(Linked(second, EGL::ATTACHMENT_SUPPLIER_TREASURY), 0u);
    EXPECT_EQ(Linked(second, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE), castle);
    EXPECT_EQ(Entity(second)->CurrentTaskState, W::kTreasuryWaitTaskState);
    EXPECT_EQ(Wait(second)->HandleStateTreasuryWait(1000), W::kStayInState);

    // The first delivers: the gold is in, his announcement is over.
    TreasuryRoom(castle, 20);
    Entity(first)->DetachEntity(EGL::ATTACHMENT_SUPPLIER_TREASURY, castle, false);
    Wait(first)->OnGoodPutIntoHand(0, 0);
    EXPECT_EQ(Wait(second)->GetAmountOnTheWay(s_Gold.GetID()), 0u);
    EXPECT_EQ(Wait(second)->HandleStateTreasuryWait(1000), W::kStayInState);
    TreasuryRoom(castle, 30);
    EXPECT_EQ(Wait(second)->HandleStateTreasuryWait(1000), W::kLeaveState);
    EXPECT_EQ(Linked(second, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE), 0u);
    EXPECT_EQ(Linked(second, EGL::ATTACHMENT_SUPPLIER_TREASURY), castle);
}

// Without gold a supplier never waits for the treasury, even a full one;
// a waiting supplier whose target player has no headquarters stops waiting
// at once and is announced nowhere.
TEST_F(StorageWaitOnSampleDataTest, NoGoldNeverWaitsAndATreasuryGoneEndsTheWait) {
    const uint32_t castle = Make("B_Castle", 3000.0f, 3000.0f);
    ASSERT_NE(castle, 0u);
    TreasuryRoom(castle, 0);
    const uint32_t carrier = Collector(2500.0f);
    Wait(carrier)->OnGoodPutIntoHand(s_Wood.GetID(), 5);
    EXPECT_EQ(Wait(carrier)->GoldAmount, 0);
    EXPECT_TRUE(Wait(carrier)->TreasuryHasCapacity());

    const uint32_t collector = Collector(2700.0f);
    Wait(collector)->OnGoodPutIntoHand(s_Gold.GetID(), 10);
    WaitForTreasury(collector);
    ASSERT_EQ(Linked(collector, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE), castle);
    ASSERT_TRUE(EGL::GetEntityServices().Players->PlayerExists(2));
    Wait(collector)->TargetPlayerID = 2;
    EXPECT_EQ(Wait(collector)->GetTargetPlayer(), 2);
    EXPECT_EQ(Wait(collector)->HandleStateTreasuryWait(1000), W::kLeaveState);
    EXPECT_EQ(Linked(collector, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_TREASURY_SPACE), 0u);
    EXPECT_EQ(Linked(collector, EGL::ATTACHMENT_SUPPLIER_TREASURY), 0u);
    // A player number out of range means the settler's own.
    Wait(collector)->TargetPlayerID = 9;
    EXPECT_EQ(Wait(collector)->GetTargetPlayer(), 1);
}

// The depot: room for the whole list under its first good; a supplier
// waiting in the depot state is announced once there is room.
TEST_F(StorageWaitOnSampleDataTest, TheDepotWaitEndsWhenTheStorehouseHasRoom) {
    const uint32_t store = Make("B_StoreHouse", 1500.0f, 4500.0f);
    ASSERT_NE(store, 0u);
    EGL::CStockBehavior& stock = *EGL::GetOutStockBehavior(*Entity(store));
    const uint32_t supplier = Collector(2500.0f);
    Wait(supplier)->SetGoodsToStore({{s_Wood.GetID(), 4}, {0, 3}, {s_Gold.GetID(), 0}});
    ASSERT_EQ(Wait(supplier)->GoodAmounts.GetCount(), 1u);
    EXPECT_TRUE(Wait(supplier)->DepotHasCapacity());
    const uint32_t max = stock.GetMaxAmountOfGood(s_Wood.GetID());
    ASSERT_TRUE(stock.AddGood(EGL::CGoodAmount(s_Wood.GetID(), max), true, false, false));
    EXPECT_FALSE(Wait(supplier)->DepotHasCapacity());
    Entity(supplier)->AttachEntity(EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_DEPOT_SPACE, store, 0, 0);
    EXPECT_EQ(Wait(supplier)->HandleStateDepotWait(1000), W::kStayInState);
    stock.RemoveGood(EGL::CGoodAmount(s_Wood.GetID(), 4), false);
    EXPECT_EQ(Wait(supplier)->HandleStateDepotWait(1000), W::kLeaveState);
    EXPECT_EQ(Linked(supplier, EGL::ATTACHMENT_SUPPLIER_WAITING_FOR_DEPOT_SPACE), 0u);
    EXPECT_EQ(Linked(supplier, EGL::ATTACHMENT_SUPPLIER_DEPOT), store);
}

// What comes into a supplier's right hand is what he brings to the stores:
// gold counts as gold; the left hand counts for nothing; a good saved away
// counts again when it comes back; an emptied hand (by the clearing event
// or a return to the framework) brings nothing.
TEST_F(StorageWaitOnSampleDataTest, TheRightHandTellsWhatTheSupplierBrings) {
    const uint32_t maker = MakeWorkerOf(Make("B_BroomMaker", 5200.0f, 4500.0f), "U_BroomMaker", 5200.0f, 5600.0f);
    ASSERT_NE(maker, 0u);
    auto* wait = new W();
    Entity(maker)->AddBehavior(wait);
    auto* civil = Entity(maker)->GetBehavior<EGL::CCivilUnitBehavior>();
    ASSERT_NE(civil, nullptr);
    const auto brings = [&](uint32_t good, uint32_t amount, int32_t gold) {
        SCOPED_TRACE(::testing::Message() << "good " << good << " amount " << amount);
        EXPECT_EQ(wait->GoldAmount, gold);
        ASSERT_EQ(wait->GoodAmounts.GetCount(), amount != 0 ? 1u : 0u);
        if (amount == 0) return;
        EXPECT_EQ(wait->GoodAmounts.GetAt(0).GoodType, good);
        EXPECT_EQ(wait->GoodAmounts.GetAt(0).Amount, amount);
    };
    const uint32_t gold = s_Gold.GetID();
    const uint32_t wood = s_Wood.GetID();
    civil->SetCarriedGood(EGL::CGoodAmount(gold, 30), EGL::CCivilUnitBehavior::kRightHand);
    brings(gold, 30, 30);
    civil->SetCarriedGood(EGL::CGoodAmount(wood, 2), EGL::CCivilUnitBehavior::kLeftHand);
    brings(gold, 30, 30);
    EGL::CEventCarriedGoodStatus put(0x13011, wood, 4, 1, true);
    Entity(maker)->HandleEvent(put);
    brings(wood, 4, 0);
    civil->PopCarriedGood(EGL::CCivilUnitBehavior::kRightHand);
    brings(gold, 30, 30);
    Tw::CEvent clear(0x13013);
    Entity(maker)->HandleEvent(clear);
    brings(0, 0, 0);
    civil->SetCarriedGood(EGL::CGoodAmount(wood, 3), EGL::CCivilUnitBehavior::kRightHand);
    brings(wood, 3, 0);
    civil->ReturnToFramework();
    brings(0, 0, 0);
}

TEST_F(StorageWaitOnSampleDataTest, WhatTheSupplierBringsIsSavedWithItsTargetPlayer) {
    CWaitForStorageCapacityBehavior wait;
    wait.GoodAmounts.Add(EGL::CGoodAmount(s_Gold.GetID(), 30));
    wait.GoldAmount = 30;
    wait.TargetPlayerID = 3;
    CWaitForStorageCapacityBehavior loaded;
    EGL::Testing::ReadSerialized(loaded, EGL::Testing::WriteSerialized(wait));
    ASSERT_EQ(loaded.GoodAmounts.GetCount(), 1u);
    EXPECT_EQ(loaded.GoodAmounts.GetAt(0).GoodType, s_Gold.GetID());
    EXPECT_EQ(loaded.GoodAmounts.GetAt(0).Amount, 30u);
    EXPECT_EQ(loaded.GoldAmount, 30);
    EXPECT_EQ(loaded.TargetPlayerID, 3);
}

}  // namespace GGlue::SampleData
