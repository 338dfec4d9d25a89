/*
 * Takes buildings through fire, alarms, knock-down, repair and collapse in a simulated world. The
 * fixture sets the fire limits and rules, and its helpers feed fire and one-second ticks to a
 * building as events. What leaves the building is read from recorders: script callbacks, sound
 * events, and the events that reach settlers or other entities. The subjects are tied together by
 * the building's state: a visible fire allows an alarm, ends a repair alarm and cancels a pending
 * knock-down, while health at 0 starts the collapse that ends with the building's removal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "EGameLogic/Buildings/tests/BuildingLifeWorld.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/IDManager/IDManager.h"

namespace BuildingTest {
namespace {

constexpr uint32_t kFireSoundID = 77;

// A civil settler's behavior that may be busy.
class CCivilUnit final : public CCivilUnitBehavior {
public:
    bool IsOccupied() const override { return Busy; }
    bool Busy = false;
};

// Records the buildings the outside listener hears burning.
class CBurningListener final : public IAIInterface {
public:
    void OnBuildingBurning(uint32_t id) override { Burning.push_back(id); }
    std::vector<uint32_t> Burning;
};

class BuildingFireTest : public CBuildingLifeWorld {
protected:
    void SetUp() override {
        CBuildingLifeWorld::SetUp();
        Tw::CIDManager* sounds = Tw::GetIDManagerByKey(kLogicSoundsIDManagerKey);
        // The name is registered only if the manager does not know it yet, so a number already
        // given to it is left alone.
        if (sounds->GetIDByName("Buildings\\amb_fire_big") == 0) sounds->RegisterID("Buildings\\amb_fire_big", kFireSoundID);
        // The visible size is the real size minus the minimum, from 0 up to the maximum. With 10
        // and 50, a real size of 8 shows 0, 18 shows 8, and the real size stops at 60, which shows
        // 50.
        Props(TypeHouse).MinFloorFireSize = 10.0f;
        Props(TypeHouse).MaxFloorFireSize = 50.0f;
        LoadRules({{"FireSpreadConstant", "2"},
                   {"FireHealthDecreasePerSecond", "10"},
                   {"FireProjectileDecreasePerSecond", "3"},
                   {"CompensationOnBuildingSale", "50"}});
    }
    // A cap of 0 means no cap of its own: the fire then grows up to the type's limit.
    static void SetOnFire(CBuilding& building, float size, float cap = 0.0f) {
        CEventSetOnFire fire(EVENT_SET_ON_FIRE, size, cap);
        building.HandleEvent(fire);
    }
    static void EverySecond(CBuilding& building) {
        Tw::CEvent second(EVENT_ENTITY_EVERY_SECOND);
        building.HandleEvent(second);
    }
    // Builds the "player,entity" pair that many callbacks take first. The recorder is searched by
    // whole strings, so the text must match exactly, without spaces.
    static std::string Ids(const CBuilding& building) {
        return std::to_string(building.PlayerID) + "," + std::to_string(building.GetID());
    }
    // Gives the place of the first matching call, so that two callbacks can be compared for order,
    // or -1 if it was not recorded.
    int32_t IndexOf(const std::string& call) const {
        const auto found = std::find(m_Calls.Callbacks.begin(), m_Calls.Callbacks.end(), call);
        return found != m_Calls.Callbacks.end() ? static_cast<int32_t>(found - m_Calls.Callbacks.begin()) : -1;
    }
};

TEST_F(BuildingFireTest, FloorFireVisibleFireAndItsSound) {
    CBuilding* unbuilt = Build(TypeHouse, C2DVector(8000, 8000), 1, CBuilding::kCreatorFlagUnbuilt);
    // A building still unbuilt does not take fire, not even on the floor.
    SetOnFire(*unbuilt, 30.0f);
    EXPECT_EQ(unbuilt->RealFireSize, 0.0f);

    CBuilding* house = Build(TypeHouse);
    // Start and stop must name the same emitter, the entity's ID combined with the flag that marks
    // it as an entity.
    const uint32_t emitter = house->GetID() | CEventSound3d::kEmitterOfEntity;
    // Drops whatever constructing the house recorded, so that the check for no callbacks sees only
    // the hidden fire.
    m_Calls.Callbacks.clear();
    // Up to MinFloorFireSize the fire stays hidden on the floor.
    SetOnFire(*house, 8.0f);
    EXPECT_EQ(house->RealFireSize, 8.0f);
    EXPECT_EQ(house->GetFireSize(), 0.0f);
    EXPECT_TRUE(m_Calls.Callbacks.empty());
    EXPECT_TRUE(m_Sound.Events.empty());

    // The real size goes from 8 to 18 and passes the minimum of 10, so the fire becomes visible.
    // This crossing, not each growth, triggers the two callbacks and the sound.
    SetOnFire(*house, 10.0f);
    EXPECT_EQ(house->GetFireSize(), 8.0f);
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingBurning(" + Ids(*house) + ")"), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_OnBuildingBurning(" + Ids(*house) + ")"), 1);
    ASSERT_EQ(m_Sound.Events.size(), 1u);
    EXPECT_TRUE(m_Sound.Events[0].Start);
    EXPECT_EQ(m_Sound.Events[0].SoundID, kFireSoundID);
    EXPECT_EQ(m_Sound.Events[0].EmitterID, emitter);

    // A capped fire does not grow past its cap; the fire is limited.
    SetOnFire(*house, 5.0f, 15.0f);
    // At 18 the fire is already above the cap of 15: the 5 is not added, but the fire is not cut
    // back to 15 either.
    EXPECT_EQ(house->RealFireSize, 18.0f);
    SetOnFire(*house, 1000.0f);
    EXPECT_EQ(house->RealFireSize, 60.0f);
    EXPECT_EQ(house->GetFireSize(), 50.0f);
    // Still one call, since the fire was visible all along while it grew.
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingBurning(" + Ids(*house) + ")"), 1);

    house->UpdateFire(-1000.0f);
    EXPECT_EQ(house->GetFireSize(), 0.0f);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_BuildingCeasesToBurn(" + Ids(*house) + ")"), 1);
    EXPECT_FALSE(m_Sound.Events.back().Start);
    // The stop carries sound ID 0; the emitter alone tells which sound is to end.
    EXPECT_EQ(m_Sound.Events.back().SoundID, 0u);
    EXPECT_EQ(m_Sound.Events.back().EmitterID, emitter);
}

// The fire's sound is named in the sound IDs of the type data now loaded:
// after the data is read again (a new logic, another number for the
// name) a fire sounds with the new number.
TEST_F(BuildingFireTest, TheFireSoundFollowsTheSoundIDsOfTheDataLoadedNow) {
    // Finds the fixture's owning pointer for the very manager that the key lookup returns;
    // replacing another one would leave the building reading the old number.
    const auto owned = std::find_if(m_MoreIDManagers.begin(), m_MoreIDManagers.end(), [](const auto& manager) {
        return manager != nullptr && manager.get() == Tw::GetIDManagerByKey(kLogicSoundsIDManagerKey);
    });
    ASSERT_NE(owned, m_MoreIDManagers.end());
    SetOnFire(*Build(TypeHouse), 20.0f);
    ASSERT_EQ(m_Sound.Events.size(), 1u);
    EXPECT_EQ(m_Sound.Events[0].SoundID, kFireSoundID);

    // Destroys the old manager before its successor with the same key is constructed. With the
    // assignment alone the new one would be constructed while the old one still existed, and the
    // old one destroyed afterwards.
    owned->reset();
    *owned = std::make_unique<Tw::CIDManager>(kLogicSoundsIDManagerKey, "BuildingTest");
    (*owned)->RegisterID("Buildings\\amb_fire_big", kFireSoundID + 14);
    // A second house is needed to start a sound, since the first is already burning and reports
    // its sound only when the fire becomes visible.
    SetOnFire(*Build(TypeHouse, C2DVector(9000, 9000)), 20.0f);
    ASSERT_EQ(m_Sound.Events.size(), 2u);
    EXPECT_EQ(m_Sound.Events[1].SoundID, kFireSoundID + 14);
}

TEST_F(BuildingFireTest, EverySecondSpreadsBurnsAndDecaysTheFloorFire) {
    CBuilding* house = Build(TypeHouse);
    SetOnFire(*house, 20.0f);
    // One second adds the spread constant of 2 to the real size, 20 to 22, and takes 10 health,
    // 1000 to 990.
    EverySecond(*house);
    EXPECT_EQ(house->RealFireSize, 22.0f);
    EXPECT_EQ(house->Health, 990);
    // Rain weakens the spread.
    m_Calls.Precipitation = 1;
    EverySecond(*house);
    // Precipitation 1 takes 0.2 off the growth of 2, so 22 becomes 23.8 instead of 24.
    EXPECT_NEAR(house->RealFireSize, 22.0f + 2.0f - 0.2f, 1e-4);
    m_Calls.Precipitation = 0;

    // The burned-down callback comes before the damage that destroys it.
    house->Health = 5;
    // The damage of 10 exceeds the 5 health left, and health stops at 0 instead of going negative.
    EverySecond(*house);
    EXPECT_EQ(house->Health, 0);
    const int32_t burned = IndexOf("GameCallback_BuildingBurnedDown(" + Ids(*house) + ",0)");
    const int32_t destroyed =
        IndexOf("GameCallback_BuildingDestroyed(" + std::to_string(house->GetID()) + ",1,0)");
    // Without this check a missing burned-down callback, with index -1, would pass as coming
    // before the destruction.
    ASSERT_GE(burned, 0);
    EXPECT_GT(destroyed, burned);

    // A floor fire alone burns down at the logic's rate.
    CBuilding* shed = Build(TypeHouse, C2DVector(9000, 9000));
    // A size of 8 stays below the visible minimum. Such a fire shrinks by the projectile decrease
    // of 3 instead of spreading, 8 to 5, and does no damage.
    SetOnFire(*shed, 8.0f);
    EverySecond(*shed);
    EXPECT_EQ(shed->RealFireSize, 5.0f);
    EXPECT_EQ(shed->Health, 1000);
}

TEST_F(BuildingFireTest, AlarmsOfKindOneAndTwoOnly) {
    CBuilding* house = Build(TypeHouse);
    const int32_t id = static_cast<int32_t>(house->GetID());
    // Unharmed and not burning, the house allows no kind of alarm.
    for (int32_t kind : {0, 1, 2, 3, -1}) EXPECT_FALSE(house->CanAlarmBeActivated(kind)) << kind;

    SetOnFire(*house, 20.0f);
    EXPECT_FALSE(house->CanAlarmBeActivated(3));
    // StartAlarm checks for itself: called for a kind that is not allowed, it must leave no trace
    // in the player's list.
    house->StartAlarm(3);
    EXPECT_FALSE(Status().HasAlarmBuilding(id));
    ASSERT_TRUE(house->CanAlarmBeActivated(1));
    house->StartAlarm(1);
    EXPECT_TRUE(house->IsAlarmActive(1));
    EXPECT_TRUE(Status().HasAlarmBuilding(id));
    EXPECT_FALSE(house->CanAlarmBeActivated(1));  // already in the list

    // A worker answering the alarm hears that it ended.
    CEntity* worker = Settler();
    worker->AddEventHandler(0x200BB, new CEventRecorder(EventsOf(worker)));
    // This attachment marks the settler as answering the alarm, so the event of the alarm's end is
    // expected to reach it.
    worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_ALARM, house->GetID(), 0, 0);
    house->UpdateFire(-1000.0f);  // the fire goes out: its alarm stops
    EXPECT_FALSE(house->IsAlarmActive(1));
    EXPECT_FALSE(Status().HasAlarmBuilding(id));
    EXPECT_EQ(std::count(EventsOf(worker).begin(), EventsOf(worker).end(), 0x200BBu), 1);

    // The repair alarm needs the type's repair data and damage.
    house->Health = 500;
    EXPECT_FALSE(house->CanAlarmBeActivated(2));
    Props(TypeHouse).AlarmRepairBuildingTL = 1;
    Props(TypeHouse).AlarmRepairMaterial = GoodWood;
    Props(TypeHouse).AlarmRepairProvider = 1;
    // Where a repair alarm could start, no other kind is taken for one.
    for (int32_t kind : {0, 3, -1}) {
        EXPECT_FALSE(house->CanAlarmBeActivated(kind)) << kind;
        house->StartAlarm(kind);
        EXPECT_FALSE(Status().HasAlarmBuilding(id)) << kind;
        EXPECT_FALSE(house->IsAlarmActive(2)) << kind;
    }
    house->StartAlarm(2);
    EXPECT_TRUE(house->IsAlarmActive(2));
    // The query compares kinds, so an active repair alarm must not answer for kind 3.
    EXPECT_FALSE(house->IsAlarmActive(3));
    // Fire breaking out stops the repair alarm.
    SetOnFire(*house, 20.0f);
    EXPECT_FALSE(house->IsAlarmActive(2));
    // The fire ends the repair alarm but does not start a fire alarm by itself, so the building
    // also leaves the player's list.
    EXPECT_FALSE(Status().HasAlarmBuilding(id));

    // Without a player status no alarm starts.
    CBuilding* foreign = Build(TypeHouse, C2DVector(9000, 9000), 2);
    SetOnFire(*foreign, 20.0f);
    EXPECT_FALSE(foreign->CanAlarmBeActivated(1));
}

// A fire calls the building's workers: a settler without a civil-unit
// behavior to the building, a civil one that is not busy hears of it; one
// inside another building is not called.
TEST_F(BuildingFireTest, FireCallsTheWorkersOfTheBuilding) {
    // The four settlers work in the same house and differ in one trait each: no civil behavior, a
    // free one, a busy one, and being inside another building. The event lists therefore show
    // which trait decides.
    CBuilding* house = Build(TypeHouse);
    CBuilding* other = Build(TypeHouse, C2DVector(9000, 9000));
    CEntity* plain = Settler();
    CEntity* civil = Settler(C2DVector(4200, 4000));
    CEntity* busy = Settler(C2DVector(4400, 4000));
    CEntity* away = Settler(C2DVector(4600, 4000));
    civil->AddBehavior(new CCivilUnit());
    auto* busyBehavior = new CCivilUnit();
    busyBehavior->Busy = true;
    busy->AddBehavior(busyBehavior);
    for (CEntity* settler : {plain, civil, busy, away}) {
        // Each settler records both events, so one that got the wrong call, or both calls, would
        // fail the exact comparison of lists below.
        for (uint32_t id : {0x2009Eu, 0x1004Fu}) settler->AddEventHandler(id, new CEventRecorder(EventsOf(settler)));
        settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, house->GetID(), 0, 0);
    }
    away->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, other->GetID(), 0, 0);
    CBurningListener listener;
    // Works on a copy of the services and puts the old listener back before the checks. The
    // listener lives on this function's stack, so the pointer must not stay registered after the
    // test.
    SEntityServices services = GetEntityServices();
    IAIInterface* previous = services.AI;
    services.AI = &listener;
    SetEntityServices(services);
    SetOnFire(*house, 20.0f);
    SetOnFire(*house, 5.0f);  // burning already: told once
    services.AI = previous;
    SetEntityServices(services);
    EXPECT_EQ(listener.Burning, std::vector<uint32_t>{house->GetID()});
    EXPECT_EQ(EventsOf(plain), std::vector<uint32_t>{0x2009Eu});
    EXPECT_EQ(EventsOf(civil), std::vector<uint32_t>{0x1004Fu});
    EXPECT_TRUE(EventsOf(busy).empty());
    EXPECT_TRUE(EventsOf(away).empty());
}

// An alarm calls the free civil workers of the other buildings within the
// alarm radius.
TEST_F(BuildingFireTest, AnAlarmCallsFreeCivilWorkersNearby) {
    LoadRules({{"FireAlarmRadius", "2000"}, {"FireSpreadConstant", "2"}});
    CBuilding* house = Build(TypeHouse);
    CBuilding* near = Build(TypeHouse, C2DVector(6000, 5000));
    CBuilding* far = Build(TypeHouse, C2DVector(9000, 9000));
    // All workers stand close together around (3000, 3000), so their own position cannot explain a
    // difference. What counts is where the workplace lies: the near house is within the radius of
    // 2000, the far one is not.
    const auto worker = [&](CBuilding* workplace, C2DVector position, bool civil) {
        CEntity* settler = Settler(position);
        if (civil) settler->AddBehavior(new CCivilUnit());
        settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, workplace->GetID(), 0, 0);
        return settler;
    };
    CEntity* called = worker(near, C2DVector(3000, 3000), true);
    CEntity* carrying = worker(near, C2DVector(3200, 3000), true);
    // This worker is not busy by its behavior, but the wood in its right hand is enough to make it
    // not free.
    carrying->GetBehavior<CCivilUnitBehavior>()->Hands[CCivilUnitBehavior::kRightHand].Current = CGoodAmount(GoodWood, 1);
    CEntity* plain = worker(near, C2DVector(3400, 3000), false);
    CEntity* distant = worker(far, C2DVector(3600, 3000), true);
    // Workers of the burning house itself are left out of the alarm's call; the fire has its own
    // way of calling them.
    CEntity* own = worker(house, C2DVector(3800, 3000), true);
    SetOnFire(*house, 20.0f);
    // Drops the events recorded up to the fire, so that only what StartAlarm sends is counted.
    for (CEntity* settler : {called, carrying, plain, distant, own}) EventsOf(settler).clear();
    house->StartAlarm(1);
    ASSERT_TRUE(house->IsAlarmActive(1));
    const auto answered = [&](CEntity* settler) {
        return std::count(EventsOf(settler).begin(), EventsOf(settler).end(), 0x13003u);
    };
    EXPECT_EQ(answered(called), 1);
    EXPECT_EQ(answered(carrying), 0);
    EXPECT_EQ(answered(plain), 0);
    EXPECT_EQ(answered(distant), 0);
    EXPECT_EQ(answered(own), 0);
}

TEST_F(BuildingFireTest, KnockDown) {
    // Without workers and without a worker type: destroyed at once.
    Props(TypeShed).Worker = 0;
    Props(TypeShed).MaxWorkers = 0;
    CBuilding* shed = Build(TypeShed, C2DVector(9000, 9000));
    EXPECT_TRUE(shed->CanBeKnockedDown(false));
    shed->KnockDown();
    EXPECT_EQ(shed->Health, 0);
    EXPECT_EQ(m_Calls.Count("GameCallback_BuildingKnockedDown(" + Ids(*shed) + ",0)"), 1);

    CBuilding* house = Build(TypeHouse);
    EXPECT_FALSE(house->CanBeKnockedDown(false));  // nobody works there
    CEntity* worker = Settler();
    house->AttachWorker(worker->GetID());
    ASSERT_TRUE(house->HasAnyWorker());
    EXPECT_TRUE(house->CanBeKnockedDown(false));
    SetOnFire(*house, 20.0f);
    // A burning building cannot be knocked down even with a worker, so the fire is put out before
    // going on.
    EXPECT_FALSE(house->CanBeKnockedDown(false));
    house->UpdateFire(-1000.0f);

    // The worker knocks the building down turn by turn.
    house->KnockDown();
    EXPECT_TRUE(house->IsWaitingForKnockDown());
    EXPECT_TRUE(house->NeedsKnockDownWorker());
    house->AttachKnockDownWorker(worker->GetID());
    // The static lookup goes the other way, from the worker to its building, and gives 0 once the
    // two are separated.
    EXPECT_EQ(CBuilding::GetKnockDownTarget(worker->GetID()), house->GetID());
    EXPECT_FALSE(house->NeedsKnockDownWorker());
    house->StartKnockDown(worker->GetID());
    house->UpdateKnockDown();
    // One step takes 1/300 off the progress. Health falls along with it: 1000 / 300 is 3.33, of
    // which 3 points are taken, leaving 997.
    EXPECT_NEAR(house->GetConstructionProgress(), 1.0f - 1.0f / 300.0f, 1e-6);
    EXPECT_EQ(house->Health, 1000 - 3);

    // Losing the worker below full progress destroys the building.
    worker->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, house->GetID(), true);
    // The step already taken decides this: with progress below 1 the building falls when the
    // worker goes, whereas at full progress the knock-down is only cancelled.
    EXPECT_EQ(house->Health, 0);
    EXPECT_EQ(m_Calls.Count("GameCallback_BuildingKnockedDown(" + Ids(*house) + ",0)"), 1);
    EXPECT_EQ(CBuilding::GetKnockDownTarget(worker->GetID()), 0u);
}

// Weapon slots as the knock-down sees them.
class CWeaponSlots final : public IWeaponSlotBehavior {
public:
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    int32_t GetSlotCount() const override { return static_cast<int32_t>(Weapons.size()); }
    // A slot outside the list answers 0, no weapon, so callers may ask for any number, negative
    // ones included.
    uint32_t GetWeapon(int32_t slot) const override {
        return slot >= 0 && slot < GetSlotCount() ? Weapons[static_cast<size_t>(slot)] : 0u;
    }
    void GetWeaponTypes(int32_t, std::vector<uint32_t>&) const override {}
    // Emptying the list lets the test see that the knock-down has reset the slots.
    void ResetSlots() override { Weapons.clear(); }
    std::vector<uint32_t> Weapons;
};

// A building without workers of its own but with a worker type asks the
// player's storehouse for one; the knock-down lets its weapons go.
TEST_F(BuildingFireTest, KnockDownWorkerFromTheStorehouseAndWeaponsLetGo) {
    Props(TypeShed).MaxWorkers = 0;
    // The worker type must still be there, because without it the shed would be destroyed at once
    // and no storehouse asked.
    ASSERT_NE(Props(TypeShed).Worker, 0u);
    CBuilding* shed = Build(TypeShed, C2DVector(9000, 9000));
    EXPECT_FALSE(shed->CanBeKnockedDown(false));  // no storehouse yet
    SetCategories(TypeClaimer, {CEntityManager::kCategoryStorehouse});
    // The manager finds the storehouse by category, so its lists are rebuilt after the category is
    // set and before the storehouse is built.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    CBuilding* storehouse = Build(TypeClaimer, C2DVector(2000, 2000));
    ASSERT_EQ(m_Manager->GetStoreHouseID(1), storehouse->GetID());
    std::vector<uint32_t> requests;
    storehouse->AddEventHandler(0x16016, new CEventRecorder(requests));
    EXPECT_TRUE(shed->CanBeKnockedDown(false));
    shed->KnockDown();
    EXPECT_TRUE(shed->IsWaitingForKnockDown());
    EXPECT_EQ(requests, std::vector<uint32_t>{0x16016u});
    // Asking for a worker costs nothing yet: health falls only with the first step of the
    // knock-down.
    EXPECT_EQ(shed->Health, 1000);

    // The first knock-down step lets the mounted weapon go.
    auto* slots = new CWeaponSlots();
    CEntity* weapon = Settler(C2DVector(9000, 9500));
    slots->Weapons = {weapon->GetID()};
    shed->AddBehavior(slots);
    // The mount is held from both sides, by the weapon's ID in the slots and by the weapon's
    // attachment to the shed. The first step has to undo both and tell the weapon.
    weapon->AttachEntity(ATTACHMENT_SLOT_WEAPON, shed->GetID(), 0, 0);
    weapon->AddEventHandler(0x20089, new CEventRecorder(EventsOf(weapon)));
    CEntity* worker = Settler();
    shed->AttachKnockDownWorker(worker->GetID());
    shed->StartKnockDown(worker->GetID());
    shed->UpdateKnockDown();
    EXPECT_FALSE(weapon->ObservesEntityOfType(ATTACHMENT_SLOT_WEAPON));
    EXPECT_EQ(std::count(EventsOf(weapon).begin(), EventsOf(weapon).end(), 0x20089u), 1);
    EXPECT_TRUE(slots->Weapons.empty());
    // The same step that frees the weapon also does its share of the damage.
    EXPECT_LT(shed->Health, 1000);
}

TEST_F(BuildingFireTest, KnockDownIsCancelledWhenTheWorkerLeavesAFullBuilding) {
    CBuilding* house = Build(TypeHouse);
    CEntity* worker = Settler();
    house->AttachWorker(worker->GetID());
    house->KnockDown();
    house->AttachKnockDownWorker(worker->GetID());
    // The worker leaves before any step was taken, so progress is still full and the building
    // survives unharmed.
    worker->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN, house->GetID(), true);
    EXPECT_FALSE(house->WaitingForKnockDown);
    EXPECT_EQ(house->Health, 1000);
    // Fire breaking out cancels a pending knock-down too.
    house->KnockDown();
    SetOnFire(*house, 20.0f);
    EXPECT_FALSE(house->WaitingForKnockDown);
}

TEST_F(BuildingFireTest, RepairByRepairersOrByItself) {
    LoadRules({{"RepairHealthIncreasePerSecond", "55"}});
    Props(TypeShed).Worker = 0;
    Props(TypeShed).MaxWorkers = 0;
    CBuilding* shed = Build(TypeShed, C2DVector(9000, 9000));
    shed->Health = 990;
    EXPECT_TRUE(shed->NeedsRepair());
    shed->ExecuteTurn();
    // The first turn adds 5, a tenth of the 55 without its fraction. The second reaches 1000 and
    // the third must not go beyond it.
    EXPECT_EQ(shed->Health, 995);
    shed->ExecuteTurn();
    shed->ExecuteTurn();
    EXPECT_EQ(shed->Health, 1000);
    EXPECT_FALSE(shed->NeedsRepair());

    // A building with workers waits for its repairers; full health ends the
    // repair alarm.
    Props(TypeHouse).AlarmRepairBuildingTL = 1;
    Props(TypeHouse).AlarmRepairMaterial = GoodWood;
    Props(TypeHouse).AlarmRepairProvider = 1;
    CBuilding* house = Build(TypeHouse);
    house->Health = 992;
    house->ExecuteTurn();
    // Without a repairer nothing is mended, unlike the shed, which has no worker type and repairs
    // itself.
    EXPECT_EQ(house->Health, 992);
    house->StartAlarm(2);
    ASSERT_TRUE(house->IsAlarmActive(2));
    CEntity* first = Settler();
    CEntity* second = Settler(C2DVector(4100, 4000));
    first->AttachEntity(ATTACHMENT_WORKER_BUILDING_REPAIR, house->GetID(), 0, 0);
    second->AttachEntity(ATTACHMENT_WORKER_BUILDING_REPAIR, house->GetID(), 0, 0);
    EXPECT_EQ(house->GetRepairerCount(), 2);
    house->ExecuteTurn();
    // The repairers' work adds up. At 5 a turn one would only bring 992 to 997, while two reach
    // 1002, which is held at 1000.
    EXPECT_EQ(house->Health, 1000);
    EXPECT_FALSE(house->IsAlarmActive(2));
    EXPECT_FALSE(Status().HasAlarmBuilding(static_cast<int32_t>(house->GetID())));
}

TEST_F(BuildingFireTest, SettlersInsideABuildingOnABaseArePutOutWhenItFalls) {
    CEntity* base = Create(TypeBase, C2DVector(5000, 5000));
    ASSERT_NE(base, nullptr);
    CBuilding* house = Build(TypeOnBase);
    ASSERT_NE(house, nullptr);
    CEntity* inside = Settler(C2DVector(5000, 5000));
    inside->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, house->GetID(), 0, 0);
    // Read while the house still stands, since the call below destroys it.
    const C2DVector entrance = house->GetEntrancePosition();
    // Damage equal to the health left is enough to destroy a building; the tests below use the
    // same call to bring theirs down.
    house->Hurt(house->Health);
    EXPECT_EQ(inside->ObservedEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING), 0u);
    // The recording landscape answers the entrance moved by the radius.
    EXPECT_FLOAT_EQ(inside->Position.X, entrance.X + 100.0f);
    EXPECT_FLOAT_EQ(inside->Position.Y, entrance.Y - 100.0f);
}

TEST_F(BuildingFireTest, CompensationHalvesTheCostsAndDropsGold) {
    CBuilding* house = Build(TypeHouse);
    static_cast<CEntityProps&>(Props(TypeHouse)).Cost.Amounts = {
        CGoodAmount(GoodWood, 5), CGoodAmount(GoodGold, 100), CGoodAmount(GoodStone, 3)};
    CGoodAmounts compensation;
    // The old content must be replaced, not added to: this 99 stone may not show up in the result.
    compensation.Amounts = {CGoodAmount(GoodStone, 99)};
    // At 50 percent, 5 wood give 2.5 and 3 stone give 1.5, both rounded down to 2 and 1. The 100
    // gold is left out altogether, not halved.
    house->GetKnockDownCompensation(compensation);
    EXPECT_EQ(compensation.Amounts, (std::vector<CGoodAmount>{CGoodAmount(GoodWood, 2), CGoodAmount(GoodStone, 1)}));
}

// The crush effects of a destroyed building are attached to it; it forgets
// the effect when it ends.
TEST_F(BuildingFireTest, CrushEffectsAreAttachedToTheBuilding) {
    Tw::CIDManager* effects = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    ASSERT_NE(effects, nullptr);
    for (const char* name : {"FXCrushBuildingFloor", "E_Rubble"}) {
        if (effects->GetIDByName(name) == 0) effects->RegisterID(name);
    }
    CBuilding* house = Build(TypeHouse);
    house->Hurt(house->Health);
    ASSERT_NE(house->CrushBuildingEffectID, 0);
    // Both effects are attached, but CrushBuildingEffectID remembers just one of them. When that
    // one is removed the field goes back to 0 and the other effect stays attached.
    EXPECT_EQ(house->ObservedEffects.Count(ATTACHMENT_BUILDING_CRUSHEFFECT), 2u);
    GetEffectManager()->RemoveEffect(static_cast<uint32_t>(house->CrushBuildingEffectID));
    EXPECT_EQ(house->CrushBuildingEffectID, 0);
    EXPECT_EQ(house->ObservedEffects.Count(ATTACHMENT_BUILDING_CRUSHEFFECT), 1u);
}

// A destroyed building leaves one entity of its type's RubbleDoodad where it
// stood, turned like it; a type without one leaves none.
TEST_F(BuildingFireTest, DestructionLeavesTheTypesRubble) {
    // Looks through the slots from 1 to the highest used one, inclusive. A slot may be empty, or
    // still hold an entity that is already marked as removed, and neither counts as rubble.
    const auto rubbleOf = [this](uint32_t type) {
        std::vector<const CEntity*> found;
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            const CEntity* entity = m_Manager->GetSlot(i).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == type) found.push_back(entity);
        }
        return found;
    };
    CBuilding* bare = Build(TypeHouse, C2DVector(3000, 3000));
    bare->Hurt(bare->Health);
    EXPECT_TRUE(rubbleOf(TypeFirmDoodad).empty());

    // The type data is shared by the houses, so the rubble type is set only after the house
    // without one has been checked.
    Props(TypeHouse).RubbleDoodad = TypeFirmDoodad;
    CBuilding* house = Build(TypeHouse, C2DVector(6000, 6000));
    house->Orientation = 1.25f;
    house->Hurt(house->Health);
    // Losing its health does not remove the house at once; it collapses over several turns. The
    // limit of 100 keeps the test from hanging if the removal never comes, and the check below
    // then reports it.
    for (int32_t turn = 0; !house->IsRemoved() && turn < 100; ++turn) house->ExecuteTurn();
    ASSERT_TRUE(house->IsRemoved());
    const std::vector<const CEntity*> rubble = rubbleOf(TypeFirmDoodad);
    ASSERT_EQ(rubble.size(), 1u);
    EXPECT_EQ(rubble[0]->Position, C2DVector(6000, 6000));
    EXPECT_FLOAT_EQ(rubble[0]->Orientation, 1.25f);
}

TEST_F(BuildingFireTest, DestructionCollapsesInTwentyStepsAndTheDestructorStopsTheSound) {
    CBuilding* house = Build(TypeHouse);
    // Kept in a variable because the last check needs it after the house has been deleted.
    const uint32_t id = house->GetID();
    SetOnFire(*house, 20.0f);
    // An alarm of kind 1 needs a visible fire, so the fire has to come first. Destruction must
    // then end the alarm and clear the player's list.
    house->StartAlarm(1);
    house->Hurt(house->Health);
    EXPECT_FALSE(house->IsAlarmActive(1));
    EXPECT_FALSE(Status().HasAlarmBuilding(static_cast<int32_t>(id)));
    ASSERT_FALSE(m_Commands.Events.empty());
    EXPECT_EQ(m_Commands.Events.back().EventId, 0x23010u);
    EXPECT_EQ(m_Commands.Events.back().EntityID, static_cast<int64_t>(id));
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feeback_BuildingDestroyed(" + std::to_string(id) + ",1,0)"), 1);

    // Each step takes 0.1 / CollapseTime of the progress; a turn runs the
    // step of the destroyed building and the one of its collapsing state.
    int32_t steps = 0;
    for (int32_t turn = 0; !house->IsRemoved() && turn < 100; ++turn) {
        const float before = house->GetConstructionProgress();
        house->ExecuteTurn();
        // One step is 0.05 of the progress, so a turn with two steps loses 0.1 and counts 2.
        // Rounding absorbs the float error, and the whole progress of 1 makes 20 steps.
        steps += static_cast<int32_t>(std::lround((before - house->GetConstructionProgress()) / 0.05f));
    }
    EXPECT_EQ(steps, 20);
    ASSERT_TRUE(house->IsRemoved());

    const auto queued = std::find(m_Calls.Queued.begin(), m_Calls.Queued.end(), house);
    ASSERT_NE(queued, m_Calls.Queued.end());
    // The test deletes the house itself, so it is taken out of the recorder's queue first;
    // otherwise the queue would keep a pointer to a deleted object.
    m_Calls.Queued.erase(queued);
    // Cleared right before the deletion, so the single stop event found afterwards can only come
    // from the destructor.
    m_Sound.Events.clear();
    delete house;
    ASSERT_EQ(m_Sound.Events.size(), 1u);
    EXPECT_FALSE(m_Sound.Events[0].Start);
    EXPECT_EQ(m_Sound.Events[0].EmitterID, id | CEventSound3d::kEmitterOfEntity);
}

}  // namespace
}  // namespace BuildingTest
