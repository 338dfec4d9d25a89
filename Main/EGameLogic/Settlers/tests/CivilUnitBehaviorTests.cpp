// The civil unit behavior on the settler mini world: its hands, events and
// tasks, and its answers to building alarms with real buildings that burn
// or need repair, a real player status with its alarm list, and a storehouse
// whose out-stock records the reservations made at it.

#include "EGameLogic/Settlers/tests/CivilUnitTestWorld.h"


namespace SettlerTest {
namespace CivilUnitTest {

// A fire alarm calls a free worker nearby: it goes back to its framework,
// its alarm check links it to the burning building and reserves water at
// the storehouse, it takes the water and the fire shrinks where it pours it.
TEST_F(CivilUnit, AFireAlarmIsAnsweredWithWaterFromTheStorehouse) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CBuilding* burning = CivilHouse(C2DVector(5500, 4000));
    CStockFake& store = Store();
    store.Goods[GoodWater] = 5;
    Status().ResourceAddedToPlayerStock(GoodWater, 5);
    CCivilUnitBehavior& civil = Civil(workplace);
    Burn(*burning, 8.0f);
    burning->StartAlarm(CCivilUnitBehavior::kAlarmFire);
    ASSERT_TRUE(Status().HasAlarmBuilding(static_cast<int32_t>(burning->GetID())));
    EXPECT_EQ(CurrentList(civil), kFramework);  // 0x13003 sent it back to its framework

    Run(civil, TASK_CHECK_FOR_ALARM);
    EXPECT_EQ(CurrentList(civil), kFireAlarmTL);
    EXPECT_EQ(AlarmOf(civil), burning->GetID());
    ASSERT_EQ(store.Reservations.size(), 1u);
    EXPECT_EQ(store.Reservations[0].Entity, civil.GetEntity()->GetID());
    EXPECT_EQ(store.Reservations[0].Amount, CGoodAmount(GoodWater, 1));
    EXPECT_EQ(store.Reservations[0].Rank, CCivilUnitBehavior::kAlarmReservationPriority);
    EXPECT_EQ(store.Reservations[0].CancelEvent, 0x200ACu);
    EXPECT_EQ(civil.GetReservationPriority(GoodStone), CCivilUnitBehavior::kAlarmReservationPriority);
    EXPECT_EQ(civil.GetReservationPriority(0), 0);
    // A reset drops the reservation at the provider and the alarm link; the
    // next check makes both again.
    civil.ResetActivity();
    EXPECT_TRUE(store.Reservations.empty());
    EXPECT_EQ(civil.ResourceProviderEntityID, 0u);
    EXPECT_EQ(AlarmOf(civil), 0u);
    Run(civil, TASK_CHECK_FOR_ALARM);
    ASSERT_EQ(store.Reservations.size(), 1u);
    EXPECT_EQ(AlarmOf(civil), burning->GetID());

    store.Goods[GoodStone] = 3;
    static_cast<CSettlerProps&>(*m_Props[TypeWorker]).BuffGoodType = GoodStone;  // taken along
    CTaskArgsSelectCarryingHand take;
    take.TaskType = TASK_TAKE_RESOURCE;
    civil.GetEntity()->HandleTask(take);
    static_cast<CSettlerProps&>(*m_Props[TypeWorker]).BuffGoodType = 0;
    EXPECT_EQ(store.Goods[GoodStone], 2u);
    EXPECT_EQ(civil.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodWater, 1));
    EXPECT_EQ(store.Goods[GoodWater], 4u);
    EXPECT_TRUE(store.Reservations.empty());
    EXPECT_EQ(civil.ResourceProviderEntityID, 0u);

    Run(civil, TASK_MODIFY_ALARM_BUILDING_WITH_CARRIED);
    EXPECT_FLOAT_EQ(burning->GetFireSize(), 6.0f);
    EXPECT_FALSE(civil.IsCarryingGood(CCivilUnitBehavior::kRightHand, true));
    EXPECT_EQ(AlarmOf(civil), burning->GetID());  // hands empty: the list goes on

    // The fire goes out: the building sends the re-check, which finds no
    // more work and ends in the framework.
    Burn(*burning, -100.0f);
    EXPECT_EQ(AlarmOf(civil), 0u);
    EXPECT_EQ(CurrentList(civil), kFramework);
}

// The same with the storehouse's real out-stock: the water is reserved for
// the settler at the alarm rank and taken at that rank.
TEST_F(CivilUnit, TheRealOutStockServesTheAlarm) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CBuilding* burning = CivilHouse(C2DVector(5500, 4000));
    CBuilding* store = House(TypeCivilStore, C2DVector(6000, 5000));
    m_StockProps.Class = CStockOutBehavior::kClassId;
    auto* stock = new CStockOutBehavior();
    store->AddBehavior(stock);
    stock->InitFromProperties(&m_StockProps);
    ASSERT_TRUE(stock->AddGood(CGoodAmount(GoodWater, 2), true, false, false));
    Status().ResourceAddedToPlayerStock(GoodWater, 2);
    CCivilUnitBehavior& civil = Civil(workplace);
    Burn(*burning, 8.0f);
    burning->StartAlarm(CCivilUnitBehavior::kAlarmFire);
    Run(civil, TASK_CHECK_FOR_ALARM);
    EXPECT_EQ(civil.ResourceProviderEntityID, store->GetID());
    const int32_t rank = CCivilUnitBehavior::kAlarmReservationPriority;
    EXPECT_EQ(stock->GetAvailableAmountAtRank(rank, GoodWater), 1u);
    std::vector<int32_t> reservers;
    stock->CollectReserverIDs(reservers);
    EXPECT_EQ(reservers, std::vector<int32_t>{static_cast<int32_t>(civil.GetEntity()->GetID())});
    CTaskArgsSelectCarryingHand take;
    take.TaskType = TASK_TAKE_RESOURCE;
    civil.GetEntity()->HandleTask(take);
    EXPECT_EQ(civil.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodWater, 1));
    EXPECT_EQ(stock->GetStoredAmount(GoodWater), 1u);
    EXPECT_EQ(stock->GetAvailableAmountAtRank(rank, GoodWater), 1u);
    reservers.clear();
    stock->CollectReserverIDs(reservers);
    EXPECT_TRUE(reservers.empty());
}

// How many settlers an alarm takes, and which alarms a settler answers.
TEST_F(CivilUnit, AlarmAnswerLimitsAndReach) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CCivilUnitBehavior& civil = Civil(workplace);
    struct SCase {
        const char* Name;
        int32_t PerWater;
        float Fire;      // 0: a repair alarm
        int32_t Damage;  // health missing for a repair alarm
        C2DVector Position;
        uint32_t Answering;
        bool Taken;
        int32_t PerRepair = 10;
    };
    const SCase cases[] = {
        {"fire 3.2, -2 a unit: the second settler", -2, 3.2f, 0, C2DVector(5000, 4000), 1, true},
        {"fire 3.2, a growing +3 a unit: one settler", 3, 3.2f, 0, C2DVector(5000, 4000), 0, true},
        {"fire 3.2, a growing +3 a unit: no second", 3, 3.2f, 0, C2DVector(5000, 4000), 1, false},
        {"repair 25 by 0: one settler", -2, 0.0f, 25, C2DVector(5000, 4000), 0, true, 0},
        {"repair 25 by 0: no second", -2, 0.0f, 25, C2DVector(5000, 4000), 1, false, 0},
        {"repair 25 by -10: no second", -2, 0.0f, 25, C2DVector(5000, 4000), 1, false, -10},
        {"fire 3.2, -2 a unit: no third", -2, 3.2f, 0, C2DVector(5000, 4000), 2, false},
        {"fire 3.2, -10 a unit: one settler", -10, 3.2f, 0, C2DVector(5000, 4000), 1, false},
        {"fire 3.2, no shrinking: one settler", 0, 3.2f, 0, C2DVector(5000, 4000), 0, true},
        {"repair 25 by 10: the third settler", -2, 0.0f, 25, C2DVector(5000, 4000), 2, true},
        {"repair 25 by 10: no fourth", -2, 0.0f, 25, C2DVector(5000, 4000), 3, false},
        {"beyond the alarm radius", -2, 3.2f, 0, C2DVector(7100, 4000), 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetRule(m_Rules, "FireSizeModificationAmountPerFireAlarmGood", c.PerWater);
        SetRule(m_Rules, "DamageModificationAmountPerRepairAlarmGoodBuilding", c.PerRepair);
        CBuilding* alarm = CivilHouse(c.Position);
        if (c.Fire > 0.0f) {
            Burn(*alarm, c.Fire);
            alarm->StartAlarm(CCivilUnitBehavior::kAlarmFire);
        } else {
            alarm->SetHealth(alarm->GetMaxHealth() - c.Damage);
            alarm->StartAlarm(CCivilUnitBehavior::kAlarmRepair);
        }
        ASSERT_TRUE(Status().HasAlarmBuilding(static_cast<int32_t>(alarm->GetID())));
        for (uint32_t i = 0; i < c.Answering; ++i) {
            Worker(C2DVector(3000, 3000))->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, alarm->GetID(), 0, 0);
        }
        CCivilUnitBehavior::SAlarmWork work;
        ASSERT_TRUE(civil.FindAlarmWork(0, work));
        EXPECT_EQ(work.BuildingID, c.Taken ? alarm->GetID() : 0u);
        if (c.Taken) EXPECT_EQ(work.TaskList, c.Fire > 0.0f ? kFireAlarmTL : kOwnRepairTL);
        alarm->Delete(false);
        Status().RemoveAlarmBuilding(static_cast<int32_t>(alarm->GetID()));
    }
    // Without a workplace, busy with illness or outside every sector the
    // search does not run.
    CCivilUnitBehavior::SAlarmWork work;
    CCivilUnitBehavior& homeless = Civil(nullptr);
    EXPECT_FALSE(homeless.FindAlarmWork(0, work));
    CCivilUnitBehavior& ill = Civil(workplace);
    ill.GetEntity()->AddBehavior(new CIllness());
    EXPECT_FALSE(ill.FindAlarmWork(0, work));
    CCivilUnitBehavior& outside = Civil(workplace, C2DVector(25000, 5000));
    EXPECT_FALSE(outside.FindAlarmWork(0, work));
}

// A settler that holds water while only a repair alarm is on gives the
// water back to the storehouse and answers nothing; with the repair
// material in hand it goes straight to the building and repairs it.
TEST_F(CivilUnit, CarriedGoodsGoToAMatchingAlarmOrBackToTheStorehouse) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CBuilding* damaged = CivilHouse(C2DVector(5000, 4000));
    CStockFake& store = Store();
    damaged->SetHealth(975);
    damaged->StartAlarm(CCivilUnitBehavior::kAlarmRepair);
    CCivilUnitBehavior& civil = Civil(workplace);
    civil.SetCarriedGood(CGoodAmount(GoodWater, 1), CCivilUnitBehavior::kRightHand);
    Run(civil, TASK_CHECK_FOR_ALARM);
    EXPECT_EQ(AlarmOf(civil), 0u);
    EXPECT_FALSE(civil.IsCarryingGood(CCivilUnitBehavior::kRightHand, false));
    EXPECT_EQ(store.Goods[GoodWater], 1u);

    civil.SetCarriedGood(CGoodAmount(GoodStone, 2), CCivilUnitBehavior::kLeftHand);
    EXPECT_EQ(civil.StartAlarmWork(), kRepairGoToTL);
    EXPECT_EQ(AlarmOf(civil), damaged->GetID());
    EXPECT_TRUE(store.Reservations.empty());
    Run(civil, TASK_MODIFY_ALARM_BUILDING_WITH_CARRIED);
    EXPECT_EQ(damaged->Health, 995);
    EXPECT_FALSE(civil.IsCarryingGood(CCivilUnitBehavior::kLeftHand, false));
}

// The load that puts a fire out or completes a repair is used up: the
// alarm ends as the building takes it and calls its settlers back at once,
// and the settler then holds nothing to give back to the storehouse.
TEST_F(CivilUnit, TheLoadThatEndsAnAlarmIsUsedUpNotGivenBack) {
    struct SCase {
        const char* Name;
        bool Fire;
        uint32_t Hand;
    };
    const SCase cases[] = {
        {"water in the left hand puts the fire out", true, CCivilUnitBehavior::kLeftHand},
        {"water in the right hand puts the fire out", true, CCivilUnitBehavior::kRightHand},
        {"stone in the left hand completes the repair", false, CCivilUnitBehavior::kLeftHand},
    };
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CStockFake& store = Store();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CBuilding* alarm = CivilHouse(C2DVector(5000, 4000));
        const uint32_t good = c.Fire ? GoodWater : GoodStone;
        if (c.Fire) {
            Burn(*alarm, 1.5f);  // one water of -2 puts it out
            alarm->StartAlarm(CCivilUnitBehavior::kAlarmFire);
        } else {
            alarm->SetHealth(alarm->GetMaxHealth() - 5);  // one stone of 10 repairs it
            alarm->StartAlarm(CCivilUnitBehavior::kAlarmRepair);
        }
        CCivilUnitBehavior& civil = Civil(workplace);
        civil.GetEntity()->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, alarm->GetID(), 0, 0x200BB);
        civil.SetCarriedGood(CGoodAmount(good, 1), c.Hand);
        const uint32_t stored = store.Goods[good];
        Run(civil, TASK_MODIFY_ALARM_BUILDING_WITH_CARRIED);
        EXPECT_FALSE(alarm->IsAlarmActive(c.Fire ? CCivilUnitBehavior::kAlarmFire : CCivilUnitBehavior::kAlarmRepair));
        EXPECT_FALSE(civil.IsCarryingGood(c.Hand, false));
        EXPECT_EQ(store.Goods[good], stored);
        EXPECT_EQ(AlarmOf(civil), 0u);
        alarm->Delete(false);
    }
}

// A fire at the workplace is answered first, at any distance and whatever
// the answer limit; a good in hand that no alarm wants is given back first.
TEST_F(CivilUnit, AFireAtTheWorkplaceIsAnsweredFirst) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CStockFake& store = Store(C2DVector(9000, 4000));
    store.Goods[GoodWater] = 1;
    Status().ResourceAddedToPlayerStock(GoodWater, 1);
    CCivilUnitBehavior& civil = Civil(workplace, C2DVector(15000, 4000));
    Run(civil, TASK_CHECK_FOR_ALARM_AT_WORKPLACE);  // no fire: nothing
    EXPECT_TRUE(store.Reservations.empty());
    Burn(*workplace, 30.0f);
    for (int32_t i = 0; i < 20; ++i) {
        Worker(C2DVector(3000, 3000))->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, workplace->GetID(), 0, 0);
    }
    civil.SetCarriedGood(CGoodAmount(GoodStone, 1), CCivilUnitBehavior::kRightHand);
    Run(civil, TASK_CHECK_FOR_ALARM_AT_WORKPLACE);
    EXPECT_EQ(store.Goods[GoodStone], 1u);  // given back
    EXPECT_EQ(AlarmOf(civil), workplace->GetID());
    EXPECT_EQ(CurrentList(civil), kFireAlarmTL);
    ASSERT_EQ(store.Reservations.size(), 1u);
    EXPECT_EQ(store.Reservations[0].Amount, CGoodAmount(GoodWater, 1));
}

// A gradual repair: the last partial unit is rounded up; without a repair
// alarm the state ends.
TEST_F(CivilUnit, GradualRepairRoundsTheLastPartialUnitUp) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CBuilding* damaged = CivilHouse(C2DVector(5000, 4000));
    damaged->SetHealth(900);
    damaged->StartAlarm(CCivilUnitBehavior::kAlarmRepair);
    CCivilUnitBehavior& civil = Civil(workplace);
    civil.GetEntity()->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, damaged->GetID(), 0, 0x200BB);
    civil.SetCarriedGood(CGoodAmount(GoodStone, 3), CCivilUnitBehavior::kRightHand);
    Run(civil, TASK_BEGIN_REPAIR_ALARM_PROGRESS);
    EXPECT_FLOAT_EQ(civil.RepairAlarmRemainingProgress, 10.0f);  // once, whatever the amount
    EXPECT_FLOAT_EQ(civil.RepairAlarmProgressPerTurn, 0.25f);
    EXPECT_FALSE(civil.IsCarryingGood(CCivilUnitBehavior::kRightHand, false));

    civil.RepairAlarmRemainingProgress = 0.4f;
    civil.RepairAlarmProgressFraction = 0.0f;
    EXPECT_EQ(civil.HandleStateRepairAlarmProgress(CEntity::kTurnBudget), -2);
    EXPECT_EQ(damaged->Health, 901);

    civil.RepairAlarmRemainingProgress = 3.0f;
    civil.RepairAlarmProgressPerTurn = 1.5f;
    EXPECT_EQ(civil.HandleStateRepairAlarmProgress(500), -1);  // 0.75: nothing yet
    EXPECT_EQ(civil.HandleStateRepairAlarmProgress(CEntity::kTurnBudget), -1);
    EXPECT_EQ(damaged->Health, 903);
    damaged->Repair(1000);
    EXPECT_FALSE(damaged->IsAlarmActive(CCivilUnitBehavior::kAlarmRepair));
    EXPECT_EQ(civil.HandleStateRepairAlarmProgress(CEntity::kTurnBudget), -2);
}

// The display reads the hands through the behaviour's slot.
TEST_F(CivilUnit, TheDisplaySlotOffersTheRightHandsGoodFirst) {
    m_Props[TypeWorker]->TypeSlotCount = 2;
    CCivilUnitBehavior& civil = Civil(nullptr);
    CEntity& entity = *civil.GetEntity();
    const auto* slot = dynamic_cast<const CGoodTypeSlot*>(entity.GetTypeSlotValue(static_cast<uint32_t>(civil.SlotIndex)));
    ASSERT_NE(slot, nullptr);
    SSlotArgsGoodType goods{7, 7};
    slot->CopyArgs(goods);
    EXPECT_EQ(goods.First, 0u);
    EXPECT_EQ(goods.Second, 0u);
    civil.SetCarriedGood(CGoodAmount(GoodWood, 2), CCivilUnitBehavior::kLeftHand);
    civil.SetCarriedGood(CGoodAmount(GoodStone, 1), CCivilUnitBehavior::kRightHand);
    slot->CopyArgs(goods);
    EXPECT_EQ(goods.First, static_cast<uint32_t>(GoodStone));
    EXPECT_EQ(goods.Second, static_cast<uint32_t>(GoodWood));
}

// The hands through the events and tasks that reach them.
TEST_F(CivilUnit, HandsThroughEventsAndTasks) {
    CCivilUnitBehavior& civil = Civil(nullptr);
    CEntity& entity = *civil.GetEntity();
    civil.SetCarriedGood(CGoodAmount(GoodWood, 2), CCivilUnitBehavior::kLeftHand);
    // Push flag set, right-hand flag clear: the left hand's load is pushed,
    // the right hand is set.
    CEventCarriedGoodStatus set(0x13011, GoodStone, 4, 0, true);
    entity.HandleEvent(set);
    EXPECT_EQ(civil.GetCarriedStackCount(CCivilUnitBehavior::kLeftHand), 1u);
    EXPECT_EQ(civil.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodStone, 4));
    CEventCarriedGoodStatus get(0x13012, 0, 0, 1, false);
    entity.HandleEvent(get);
    EXPECT_EQ(get.GoodType, static_cast<uint32_t>(GoodStone));
    EXPECT_EQ(get.Amount, 4);
    // An unknown good is refused.
    civil.SetCarriedGood(CGoodAmount(99, 1), CCivilUnitBehavior::kRightHand);
    EXPECT_EQ(civil.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodStone, 4));

    CTaskArgsSelectCarryingHand drop;
    drop.TaskType = TASK_DROP_RESOURCE;
    drop.SaveCurrentGood = true;
    entity.HandleTask(drop);
    EXPECT_FALSE(civil.IsCarryingGood(CCivilUnitBehavior::kRightHand, false));
    EXPECT_TRUE(civil.IsCarryingGood(CCivilUnitBehavior::kRightHand, true));
    CTaskArgsSelectCarryingHandExecuteOnAbort restore;
    restore.TaskType = TASK_SMART_RESTORE_RESOURCE;
    entity.HandleTask(restore);
    EXPECT_EQ(civil.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodStone, 4));

    // The carry animation names the good's category.
    std::vector<uint32_t> categories;
    struct CAnimRecorder : ITaskHandler {
        explicit CAnimRecorder(std::vector<uint32_t>& out) : Out(out) {}
        void Handle(CTaskArgs& task) override { Out.push_back(static_cast<CTaskArgsAnimation&>(task).Category); }
        std::vector<uint32_t>& Out;
    };
    entity.AddTaskHandler(TASK_SET_ANIM, new CAnimRecorder(categories));
    Run(civil, TASK_SET_WALK_CARRY_ANIMATION);
    Run(civil, TASK_SET_STAND_CARRY_ANIMATION);
    EXPECT_EQ(categories, (std::vector<uint32_t>{10 + GoodStone, 20 + GoodStone}));

    // Removing a stack item keeps the others in order.
    for (uint32_t good : {GoodWater, GoodStone}) {
        civil.Hands[CCivilUnitBehavior::kLeftHand].Current = CGoodAmount(good, 1);
        civil.Hands[CCivilUnitBehavior::kLeftHand].Push();
    }
    civil.RemoveCarriedStackItem(1, CCivilUnitBehavior::kLeftHand);
    ASSERT_EQ(civil.GetCarriedStackCount(CCivilUnitBehavior::kLeftHand), 2u);
    EXPECT_EQ(civil.GetCarriedStackItem(0, CCivilUnitBehavior::kLeftHand).GoodType, static_cast<uint32_t>(GoodWood));
    EXPECT_EQ(civil.GetCarriedStackItem(1, CCivilUnitBehavior::kLeftHand).GoodType, static_cast<uint32_t>(GoodStone));

    // Restoring a hand whose stack holds only empty loads leaves hand and
    // stack empty; popping an empty stack keeps the current load.
    const uint32_t right = CCivilUnitBehavior::kRightHand;
    civil.ClearCarriedGood(right, true);
    civil.Hands[right].Push();
    civil.Hands[right].Push();
    civil.RestoreCarriedGood(right);
    EXPECT_EQ(civil.GetCarriedStackCount(right), 0u);
    EXPECT_FALSE(civil.IsCarryingGood(right, true));
    civil.SetCarriedGood(CGoodAmount(GoodWood, 3), right);
    civil.PopCarriedGood(right);
    EXPECT_EQ(civil.GetCarriedGood(right), CGoodAmount(GoodWood, 3));
    // A stacked load comes back under a new one only when that is empty.
    civil.Hands[right].Push();
    civil.SetCarriedGood(CGoodAmount(GoodStone, 1), right);
    civil.RestoreCarriedGood(right);
    EXPECT_EQ(civil.GetCarriedGood(right), CGoodAmount(GoodStone, 1));
    civil.ClearCarriedGood(right, false);
    civil.RestoreCarriedGood(right);
    EXPECT_EQ(civil.GetCarriedGood(right), CGoodAmount(GoodWood, 3));
    EXPECT_EQ(civil.GetCarriedStackCount(right), 0u);

    // Only both gender lists together choose one.
    CTaskArgsGenderSpecificTL gender;
    gender.TaskType = TASK_SET_GENDER_SPECIFIC_TL;
    gender.Male = kRepairAlarmTL;
    entity.HandleTask(gender);
    EXPECT_NE(CurrentList(civil), kRepairAlarmTL);
    gender.Female = kFireAlarmTL;
    entity.HandleTask(gender);
    EXPECT_EQ(CurrentList(civil), kRepairAlarmTL);
}

// The walk to the alarm building ends next to it, and a failed walk leads
// to the re-check; an alarm building in another sector is left at once.
TEST_F(CivilUnit, TheWalkToTheAlarmBuilding) {
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CBuilding* burning = CivilHouse(C2DVector(5500, 4000));
    Burn(*burning, 8.0f);
    CCivilUnitBehavior& civil = Civil(workplace);
    auto* settler = static_cast<CSettler*>(civil.GetEntity());
    settler->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, burning->GetID(), 0, 0x200BB);
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(5850, 4050);
    Run(civil, TASK_GO_TO_ALARM_BUILDING);
    EXPECT_EQ(settler->TargetPos, C2DVector(5850, 4050));
    EXPECT_EQ(settler->MovementClientMoveFailedEventType, 0x200BB);
    ASSERT_FALSE(m_Sectors.FreeAsked.empty());
    EXPECT_EQ(m_Sectors.FreeAsked.back(), burning->Position);

    settler->SetPosition(C2DVector(21000, 4000));  // in no sector
    Run(civil, TASK_GO_TO_ALARM_BUILDING);
    EXPECT_EQ(AlarmOf(civil), 0u);
    EXPECT_EQ(CurrentList(civil), kFramework);
}

// The walks to the workplace and the tasks that depend on the settler's
// state.
TEST_F(CivilUnit, WorkplaceWalksAndStateDependentTasks) {
    m_Sectors.HasFree = true;  // the entrance
    m_Sectors.Free = C2DVector(4000, 3700);
    CBuilding* workplace = CivilHouse(C2DVector(4000, 4000));
    CCivilUnitBehavior& civil = Civil(workplace, C2DVector(7000, 7000));
    auto* settler = static_cast<CSettler*>(civil.GetEntity());
    std::vector<uint32_t>& events = EventsOf(settler, {0x20002});

    CTaskArgsPosition position;
    position.TaskType = TASK_GO_TO_POS;
    position.Position = C2DVector(100, 0);
    settler->HandleTask(position);
    EXPECT_EQ(events, std::vector<uint32_t>{0x20002u});

    CTaskArgsMoveReason enter;
    enter.TaskType = TASK_GO_TO_WORK_BUILDING;
    enter.Reason = CTaskArgsMoveReason::ReasonEnterBuilding;
    settler->HandleTask(enter);
    EXPECT_EQ(settler->TargetPos, C2DVector(4000, 3700));

    CTaskArgsTaskListID ifNeeded;
    ifNeeded.TaskType = TASK_GO_TO_WORK_BUILDING_IF_NESSARY;
    ifNeeded.TaskList = kRepairAlarmTL;
    settler->SetPosition(workplace->GetEntrancePosition() + C2DVector(150, -150));
    settler->HandleTask(ifNeeded);
    EXPECT_NE(CurrentList(civil), kRepairAlarmTL);  // near the entrance
    settler->SetPosition(workplace->GetEntrancePosition() + C2DVector(200, 0));
    settler->HandleTask(ifNeeded);
    EXPECT_EQ(CurrentList(civil), kRepairAlarmTL);

    std::vector<uint32_t> categories;
    struct CAnimRecorder : ITaskHandler {
        explicit CAnimRecorder(std::vector<uint32_t>& out) : Out(out) {}
        void Handle(CTaskArgs& task) override { Out.push_back(static_cast<CTaskArgsAnimation&>(task).Category); }
        std::vector<uint32_t>& Out;
    };
    settler->AddTaskHandler(TASK_SET_ANIM, new CAnimRecorder(categories));
    CTaskArgsDependentAnims dependent;
    dependent.TaskType = TASK_SET_STATE_DEPENDENT_ANIM;
    dependent.IllAnimCategory = 7;
    dependent.NormalAnimCategory = 8;
    settler->HandleTask(dependent);
    settler->AddBehavior(new CIllness());
    settler->HandleTask(dependent);
    EXPECT_EQ(categories, (std::vector<uint32_t>{8, 7}));
}

// A cancelled reservation sends the settler back only when it comes from
// its own provider.
// Records where the settler is sent and into which entity.
class CWalkRecorder : public IEventHandler {
public:
    explicit CWalkRecorder(std::vector<std::pair<uint32_t, C2DVector>>& walks) : m_Walks(walks) {}
    void Handle(Tw::CEvent& event) override {
        if (const auto* into = dynamic_cast<CEventPositionAndEntity*>(&event)) {
            m_Walks.emplace_back(event.GetEventId(), into->Position);
        } else if (const auto* to = dynamic_cast<CEventPosition*>(&event)) {
            m_Walks.emplace_back(event.GetEventId(), to->Position);
        }
    }

private:
    std::vector<std::pair<uint32_t, C2DVector>>& m_Walks;
};

// Settlers take places on the well's ring of 12 (a radius of 300): each the
// free one nearest its direction, entering the well there; one whose free
// place lies far round the ring walks there first.  Releasing, or dying,
// frees the place.
TEST_F(CivilUnit, SettlersTakeAndGiveUpPlacesAtAWell) {
    auto* well = Make<CWell>(TypeCivilWell, C2DVector(5000, 5000));
    ASSERT_NE(well, nullptr);
    ASSERT_EQ(well->PositionsAtWellAndUsageCounts.size(), 12u);
    // A settler at the position runs TASK_ENTER_WELL for the well linked to
    // it; the one walk it is sent on.
    const auto arrive = [&](C2DVector position, CCivilUnitBehavior*& civil) {
        civil = &Civil(nullptr, position);
        CEntity* settler = civil->GetEntity();
        auto& walks = *m_WalkLogs.emplace_back(std::make_unique<std::vector<std::pair<uint32_t, C2DVector>>>());
        for (uint32_t id : {0x20002u, 0x20003u}) settler->AddEventHandler(id, new CWalkRecorder(walks));
        settler->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, well->GetID(), 0, 0);
        CTaskArgsAttachmentType task;
        task.TaskType = TASK_ENTER_WELL;
        task.AttachmentType = ATTACHMENT_SUPPLIER_DEPOT;
        settler->HandleTask(task);
        EXPECT_EQ(walks.size(), 1u);
        return walks.empty() ? std::pair<uint32_t, C2DVector>{} : walks.back();
    };
    const auto near = [](const C2DVector& a, const C2DVector& b) {
        return std::fabs(a.X - b.X) < 0.01f && std::fabs(a.Y - b.Y) < 0.01f;
    };

    // Two from the east: the place at 0 degrees, then its neighbour at 30.
    CCivilUnitBehavior* first = nullptr;
    auto walk = arrive(C2DVector(5600, 5000), first);
    EXPECT_EQ(walk.first, 0x20002u);
    EXPECT_TRUE(near(walk.second, C2DVector(300, 0)));
    EXPECT_EQ(first->GetEntity()->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), well->GetID());
    EXPECT_TRUE(first->GetEntity()->ObservesEntity(ATTACHMENT_POSITION_AT_WELL, well->GetID()));
    CCivilUnitBehavior* second = nullptr;
    walk = arrive(C2DVector(5600, 5010), second);
    EXPECT_TRUE(near(walk.second, C2DVector(259.8076f, 150.0f)));
    EXPECT_EQ(well->PositionsAtWellAndUsageCounts[0].UseCount, 1u);
    EXPECT_EQ(well->PositionsAtWellAndUsageCounts[1].UseCount, 1u);

    // With 330 to 60 degrees taken, the nearest free place (90) lies more
    // than two places round the ring: the settler walks there first and
    // nothing is assigned yet.
    for (uint32_t slot : {11u, 2u, 10u}) well->PositionsAtWellAndUsageCounts[slot].UseCount = 1;
    CCivilUnitBehavior* third = nullptr;
    walk = arrive(C2DVector(5600, 4995), third);
    EXPECT_EQ(walk.first, 0x20003u);
    EXPECT_TRUE(near(walk.second, C2DVector(5000, 5300)));
    EXPECT_EQ(well->PositionsAtWellAndUsageCounts[3].UseCount, 0u);
    EXPECT_FALSE(third->GetEntity()->ObservesEntityOfType(ATTACHMENT_POSITION_AT_WELL));
    EXPECT_EQ(well->OccupiedPositionsAtWell.size(), 2u);

    // Releasing gives the place back; so does a settler that leaves the world.
    Run(*first, TASK_RELEASE_WELL_POSITION);
    EXPECT_EQ(well->PositionsAtWellAndUsageCounts[0].UseCount, 0u);
    EXPECT_FALSE(first->GetEntity()->ObservesEntityOfType(ATTACHMENT_POSITION_AT_WELL));
    second->GetEntity()->Delete(false);
    EXPECT_EQ(well->PositionsAtWellAndUsageCounts[1].UseCount, 0u);
    EXPECT_TRUE(well->OccupiedPositionsAtWell.empty());

    // No well, or a provider that is none: back to the framework.
    CCivilUnitBehavior& lost = Civil(nullptr, C2DVector(4000, 4000));
    Run(lost, TASK_ENTER_WELL_FOR_RESOURCE);
    EXPECT_EQ(CurrentList(lost), kFramework);
    CCivilUnitBehavior& misled = Civil(nullptr, C2DVector(4000, 4000));
    misled.ResourceProviderEntityID = CivilHouse(C2DVector(3000, 3000))->GetID();
    Run(misled, TASK_ENTER_WELL_FOR_RESOURCE);
    EXPECT_EQ(CurrentList(misled), kFramework);
    EXPECT_TRUE(well->OccupiedPositionsAtWell.empty());

    // A shallow-water well puts its users by the entrance, one step against
    // their facing, and counts nobody.
    const_cast<CWellProps&>(*well->GetWellProps()).ShallowWaterWell = true;
    lost.GetEntity()->Orientation = 1.5707964f;
    const CWell::SAssignedPosition place = well->AssignPosition(lost.GetEntity()->GetID());
    EXPECT_FALSE(place.WalkFirst);
    EXPECT_TRUE(near(place.Position, well->GetEntrancePosition() - C2DVector(0, 1)));
    EXPECT_TRUE(lost.GetEntity()->ObservesEntity(ATTACHMENT_POSITION_AT_WELL, well->GetID()));
    EXPECT_TRUE(well->OccupiedPositionsAtWell.empty());
    Run(lost, TASK_RELEASE_WELL_POSITION);
    EXPECT_FALSE(lost.GetEntity()->ObservesEntityOfType(ATTACHMENT_POSITION_AT_WELL));
}

// A turning task waits in the movement's turning state while the settler
// does not face its target; facing it, or without a movement, it goes on.
TEST_F(CivilUnit, WaitWhileTurningHoldsTheTaskUntilTheSettlerFacesItsTarget) {
    CCivilUnitBehavior& bare = Civil(nullptr);
    auto* bareSettler = dynamic_cast<CSettler*>(bare.GetEntity());
    bareSettler->SetTargetOrientation(1.0f);
    CTaskArgs task(TASK_TURN_TO_TARGET_ORIENTATION, false);
    bare.WaitWhileTurning(task);
    EXPECT_EQ(bareSettler->CurrentTaskState, 0);

    CCivilUnitBehavior& civil = Civil(nullptr, C2DVector(4000, 4000));
    auto* settler = dynamic_cast<CSettler*>(civil.GetEntity());
    settler->AddBehavior(new CSettlerMovement());
    settler->Orientation = 0.0f;
    settler->SetTargetOrientation(0.0f);
    civil.WaitWhileTurning(task);
    EXPECT_EQ(settler->CurrentTaskState, 0);
    settler->SetTargetOrientation(1.0f);
    civil.WaitWhileTurning(task);
    EXPECT_EQ(settler->CurrentTaskState, CMovementBehavior::kStateTurning);
}

TEST_F(CivilUnit, OnlyTheProvidersCancellationEndsTheFetch) {
    CCivilUnitBehavior& civil = Civil(nullptr);
    civil.ResourceProviderEntityID = 77;
    civil.SearchingResource = CGoodAmount(GoodWater, 1);
    CEventReservationCancelled other(0x200AC, 78, GoodWater);
    civil.GetEntity()->HandleEvent(other);
    EXPECT_EQ(civil.ResourceProviderEntityID, 77u);
    CEventReservationCancelled own(0x200AC, 77, GoodWater);
    civil.GetEntity()->HandleEvent(own);
    EXPECT_EQ(civil.ResourceProviderEntityID, 0u);
    EXPECT_EQ(CurrentList(civil), kFramework);
}

// The behavior is for settlers of block size 1 with civil props only.
TEST_F(CivilUnit, PropsAndEntityThatDoNotFitLoseTheEntity) {
    CBuilding* house = CivilHouse(C2DVector(4000, 4000));
    const uint32_t houseId = house->GetID();
    auto* onHouse = new CCivilUnitBehavior();
    house->AddBehavior(onHouse);
    CCivilUnitBehaviorProps props;
    onHouse->InitFromProperties(&props);
    EXPECT_FALSE(Alive(houseId));

    CSettler* settler = Worker();
    const uint32_t settlerId = settler->GetID();
    auto* wrongProps = new CCivilUnitBehavior();
    settler->AddBehavior(wrongProps);
    CBehaviorProps plain;
    wrongProps->InitFromProperties(&plain);
    EXPECT_FALSE(Alive(settlerId));
}

// ---- idle life ---------------------------------------------------------------------

constexpr uint32_t kIdleHomeType = TypeLastCivilType + 1;
constexpr uint32_t kConversationTL = 202;

class CivilIdleLife : public CivilUnit {
protected:
    void SetUp() override {
        CivilUnit::SetUp();
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas><DoorPos><X>0</X><Y>-250</Y></DoorPos>";
        m_HomeProps = &AddType<CBuildingProps>(kIdleHomeType, "B_IdleHome", house);
        m_HomeProps->IdlePos = C2DVector(0, -600);
    }
    CBuilding* Home(C2DVector idlePos = C2DVector(0, -600), C2DVector position = C2DVector(8050, 8050)) {
        m_HomeProps->IdlePos = idlePos;
        return House(kIdleHomeType, position);
    }
    // An idle worker of the home that stands at its conversation place (so
    // another may talk to it).
    CCivilUnitBehavior& Idler(CBuilding* home, C2DVector position, int32_t player = 1) {
        CCivilUnitBehavior& civil = Civil(home, position);
        auto* settler = dynamic_cast<CSettler*>(civil.GetEntity());
        if (player != 1) settler->PlayerID = player;
        settler->AttachEntity(ATTACHMENT_IDLE_WORKER, home->GetID(), 0, 0);
        settler->MovingEntityFlags = CMovingEntity::StateReached;
        civil.IdleConversationPosition = position;
        return civil;
    }
    static void FindPartner(CCivilUnitBehavior& civil, uint32_t list = kConversationTL) {
        CTaskArgsTaskListID task;
        task.TaskType = TASK_FIND_IDLE_CONVERSATION_PARTNER;
        task.TaskList = list;
        civil.GetEntity()->HandleTask(task);
    }
    static uint32_t PartnerOf(CCivilUnitBehavior& civil) {
        return civil.GetEntity()->GetAttachedEntityOfType(ATTACHMENT_IDLE_CONVERSATION_PARTNER);
    }
    CBuildingProps* m_HomeProps = nullptr;
};

// The linger axis follows the larger coordinate of the idle offset (x on a
// tie), turned at most a quarter circle either way; all attempts blocked:
// the idle position itself.
TEST_F(CivilIdleLife, LingerPositionsLieOnTheIdleSideOfTheBuilding) {
    struct SCase {
        C2DVector IdlePos;
        C2DVector Axis;
    } cases[] = {{C2DVector(3, -5), C2DVector(0, -1)}, {C2DVector(2, 2), C2DVector(1, 0)},
                 {C2DVector(-2, 2), C2DVector(-1, 0)}};
    for (const SCase& c : cases) {
        CBuilding* home = Home(c.IdlePos, C2DVector(6050, 6050));
        const C2DVector idle = home->GetIdlePosition();
        for (int draw = 0; draw < 40; ++draw) {
            const C2DVector offset = CCivilUnitBehavior::GetLingerPosition(*home, 200.0f, 300.0f, 16) - idle;
            const float length = offset.GetLength();
            EXPECT_GE(length, 199.9f);
            EXPECT_LE(length, 300.1f);
            EXPECT_GE(offset.X * c.Axis.X + offset.Y * c.Axis.Y, -0.01f) << c.IdlePos.X << "," << c.IdlePos.Y;
        }
    }
    CBuilding* home = Home(C2DVector(0, -600), C2DVector(3050, 3050));
    const C2DVector idle = home->GetIdlePosition();
    for (int32_t x = -4; x <= 4; ++x) {
        for (int32_t y = -4; y <= 4; ++y) {
            m_Sectors.Blocked.emplace_back(EntityWorldToSquare(idle.X) + x, EntityWorldToSquare(idle.Y) + y);
        }
    }
    const C2DVector blocked = CCivilUnitBehavior::GetLingerPosition(*home, 200.0f, 300.0f, 16);
    EXPECT_FLOAT_EQ(blocked.X, idle.X);
    EXPECT_FLOAT_EQ(blocked.Y, idle.Y);
}

// Two idle workers of a house pair up: linked both ways, placed 135 apart
// around the idle position, and both start the conversation list.  Another
// player's worker, or one outside any sector, is never a partner; a second
// search waits more than 30 turns.
TEST_F(CivilIdleLife, IdleWorkersPairUpForAConversation) {
    CBuilding* home = Home();
    CCivilUnitBehavior& first = Idler(home, C2DVector(5050, 5050));
    CCivilUnitBehavior& foreign = Idler(home, C2DVector(5150, 5050), 2);
    CCivilUnitBehavior& outside = Idler(home, C2DVector(20550, 5050));
    first.LastTurnSearchedForIdleConversationPartner = -100;
    FindPartner(first);
    EXPECT_EQ(PartnerOf(first), 0u);
    EXPECT_EQ(first.LastIdleConversationPartner, 0u);
    (void)foreign;
    (void)outside;

    // 30 turns after the last search: no search; 31: one.
    CCivilUnitBehavior& second = Idler(home, C2DVector(5650, 5050));
    m_Calls.Turn = 500;
    first.LastTurnSearchedForIdleConversationPartner = 470;
    FindPartner(first);
    EXPECT_EQ(PartnerOf(first), 0u);
    EXPECT_EQ(first.LastTurnSearchedForIdleConversationPartner, 470);
    m_Calls.Turn = 501;
    FindPartner(first);
    ASSERT_EQ(PartnerOf(first), second.GetEntity()->GetID());
    EXPECT_EQ(PartnerOf(second), first.GetEntity()->GetID());
    EXPECT_EQ(first.LastTurnSearchedForIdleConversationPartner, 501);
    EXPECT_EQ(first.LastIdleConversationPartner, second.GetEntity()->GetID());
    EXPECT_EQ(second.LastIdleConversationPartner, first.GetEntity()->GetID());
    EXPECT_NEAR((first.IdleConversationPosition - second.IdleConversationPosition).GetLength(), 135.0f, 0.01f);
    const C2DVector middle = (first.IdleConversationPosition + second.IdleConversationPosition) * 0.5f;
    EXPECT_LE((middle - home->GetIdlePosition()).GetLength(), 700.0f);
    EXPECT_EQ(CurrentList(first), kConversationTL);
    EXPECT_EQ(CurrentList(second), kConversationTL);
    EXPECT_FALSE(second.SkipConversationCleanup);

    // Walking there, and waiting for the partner until it stands at its place.
    std::vector<std::pair<uint32_t, C2DVector>> walks;
    first.GetEntity()->AddEventHandler(0x20003, new CWalkRecorder(walks));
    Run(first, TASK_GO_TO_IDLE_CONVERSATION_POSITION);
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_FLOAT_EQ(walks[0].second.X, first.IdleConversationPosition.X);
    Run(first, TASK_WAIT_FOR_IDLE_CONVERSATION_PARTNER_TO_ARRIVE);
    EXPECT_EQ(first.GetEntity()->CurrentTaskState, CCivilUnitBehavior::kStateWaitForPartner);
    second.GetEntity()->SetPosition(second.IdleConversationPosition + C2DVector(30, -30));
    first.GetEntity()->SetPosition(first.IdleConversationPosition);
    first.GetEntity()->CurrentTaskState = 0;
    Run(first, TASK_WAIT_FOR_IDLE_CONVERSATION_PARTNER_TO_ARRIVE);
    EXPECT_EQ(first.GetEntity()->CurrentTaskState, 0);
    // At their places the pair is kept: the next search finds the same one
    // at once, whatever the turn.
    m_Calls.Turn = 502;
    FindPartner(first);
    EXPECT_EQ(PartnerOf(first), second.GetEntity()->GetID());
    EXPECT_EQ(first.LastTurnSearchedForIdleConversationPartner, 501);

    // The partner leaves the world: the one waiting goes back to work.
    Run(first, TASK_IDLE_CONVERSATION_CLEANUP);
    EXPECT_EQ(PartnerOf(first), 0u);
    first.GetEntity()->AttachEntity(ATTACHMENT_IDLE_CONVERSATION_PARTNER, second.GetEntity()->GetID(), 0, 0);
    second.GetEntity()->Delete(false);
    Run(first, TASK_WAIT_FOR_IDLE_CONVERSATION_PARTNER_TO_ARRIVE);
    EXPECT_EQ(CurrentList(first), kFramework);
}

// Going home walks to a free place by the idle position unless the settler
// stands within 500 of it on the far side from the building.
TEST_F(CivilIdleLife, GoingHomeStopsOnTheOuterSideOfTheIdlePosition) {
    CBuilding* home = Home();
    const C2DVector idle = home->GetIdlePosition();
    m_Sectors.HasFree = true;
    struct SCase {
        C2DVector Offset;
        bool Walks;
    } cases[] = {{C2DVector(0, -100), false}, {C2DVector(300, -200), false}, {C2DVector(0, 100), true},
                 {C2DVector(0, -600), true}};
    for (const SCase& c : cases) {
        CCivilUnitBehavior& civil = Civil(home, idle + c.Offset);
        std::vector<std::pair<uint32_t, C2DVector>> walks;
        civil.GetEntity()->AddEventHandler(0x20003, new CWalkRecorder(walks));
        Run(civil, TASK_GO_TO_IDLE_POSITION_AT_HOME);
        EXPECT_EQ(walks.size(), c.Walks ? 1u : 0u) << c.Offset.X << "," << c.Offset.Y;
    }
    CCivilUnitBehavior& homeless = Civil(nullptr);
    std::vector<std::pair<uint32_t, C2DVector>> walks;
    homeless.GetEntity()->AddEventHandler(0x20003, new CWalkRecorder(walks));
    Run(homeless, TASK_GO_TO_IDLE_POSITION_AT_HOME);
    EXPECT_TRUE(walks.empty());
}

// Dancing is announced to the net; leaving the festival ends the company,
// which goes back to its framework; without a marketplace the festival
// tasks end at once.
TEST_F(CivilIdleLife, DancingAndLeavingTheFestival) {
    struct SNetRecorder {
        void OnEvent(Tw::CEvent& event) {
            if (auto* dance = dynamic_cast<CNetEventEntityID*>(&event)) Seen.push_back(dance->EntityID);
        }
        std::vector<int32_t> Seen;
    } net;
    Tw::Connect(GetNetEventSignal(), &net, &SNetRecorder::OnEvent);
    CCivilUnitBehavior& dancer = Civil(nullptr);
    CTaskArgsExecuteOnAbort start;
    start.TaskType = TASK_START_DANCING;
    dancer.GetEntity()->HandleTask(start);
    EXPECT_TRUE(dancer.IsDancing);
    EXPECT_EQ(net.Seen, (std::vector<int32_t>{static_cast<int32_t>(dancer.GetEntity()->GetID())}));
    CTaskArgsExecuteOnAbort stop;
    stop.TaskType = TASK_STOP_DANCING;
    dancer.GetEntity()->HandleTask(stop);
    EXPECT_FALSE(dancer.IsDancing);
    GetNetEventSignal().DisconnectOwner(&net);

    CCivilUnitBehavior& company = Civil(nullptr, C2DVector(5200, 5000));
    dancer.GetEntity()->AttachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, company.GetEntity()->GetID(), 0, 0);
    company.GetEntity()->AttachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, dancer.GetEntity()->GetID(), 0, 0);
    dancer.ResetActivity();
    EXPECT_FALSE(dancer.GetEntity()->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL));
    EXPECT_FALSE(company.GetEntity()->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL));
    EXPECT_EQ(CurrentList(company), kFramework);

    // No marketplace: no festival to wait for, none to join.
    EXPECT_FALSE(dancer.CanGoToFestival());
    Run(dancer, TASK_WAIT_FOR_FESTIVAL);
    EXPECT_EQ(dancer.GetEntity()->CurrentTaskState, CCivilUnitBehavior::kStateWaitForFestival);
    dancer.GetEntity()->ExecuteTurn();
    EXPECT_NE(dancer.GetEntity()->CurrentTaskState, CCivilUnitBehavior::kStateWaitForFestival);

    // The entertainer the settler watches is remembered for the end of its
    // performance.
    CCivilUnitBehavior& entertainer = Civil(nullptr, C2DVector(5400, 5000));
    dancer.GetEntity()->AttachEntity(ATTACHMENT_SETTLER_PROVIDER, entertainer.GetEntity()->GetID(), 0, 0);
    Run(dancer, TASK_REMEMBER_ENTERTAINER);
    EXPECT_TRUE(dancer.GetEntity()->ObservesEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, entertainer.GetEntity()->GetID()));
}

}  // namespace CivilUnitTest
}  // namespace SettlerTest
