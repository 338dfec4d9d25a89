/*
 * Sets up a world in which single tasks can be run on civil settlers and their effects read back
 * at once. SetUp extends the base world in a fixed order: goods and task lists first, then
 * building types and their categories, then the alarm rules and the player service. A test places
 * buildings and a settler with the helpers, drives them with events and tasks, and checks the
 * current task list, the attachments or the stock. Derived fixtures add their own types and lists
 * after calling this SetUp.
 */
#pragma once
// The civil settlers' mini world (header only): the settler world with
// goods, a house that can burn and be repaired, a storehouse category, the
// alarm rules of the logic properties, a real player status, and an
// out-stock fake that records the reservations made at it.

#include <map>
#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/ProviderStock.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace SettlerTest {
namespace CivilUnitTest {


// Ids start at 1 and GoodCount is 4; SetUp also fills slot 0, so a good's id is its index in
// m_GoodProps.
enum ECivilGood : uint32_t { GoodWater = 1, GoodWood = 2, GoodStone = 3, GoodCount };
// TypeLastCivilType is 53, the first free id, from which derived fixtures number their own
// building types.
enum ECivilType : uint32_t { TypeCivilHouse = 50, TypeCivilStore, TypeCivilWell, TypeLastCivilType };
constexpr uint32_t kStoreCategory = 21;
constexpr uint32_t kFramework = 270;
constexpr uint32_t kFireAlarmTL = 271;
constexpr uint32_t kRepairAlarmTL = 272;
constexpr uint32_t kOwnRepairTL = 273;
constexpr uint32_t kExtinguishGoToTL = 274;
constexpr uint32_t kRepairGoToTL = 275;

// An out-stock that holds goods and records the reservations made at it.
class CStockFake final : public CBehavior, public IProviderStock {
public:
    // Written by each successful ProviderReserve. CancelEvent is only recorded; the fake never
    // sends it.
    struct SReservation {
        uint32_t Entity;
        CGoodAmount Amount;
        int32_t Rank;
        uint32_t CancelEvent;
    };
    // Answers with the class id of the out-stock behavior, so the fake stands in that role on its
    // building.
    uint32_t GetClassIdentifier() const override { return kStockOutBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    // Neither the rank nor existing reservations count. With 3 wood, two reservations of 2 both
    // succeed, because reserving leaves Goods as it is.
    bool ProviderHasAvailableAmount(const CGoodAmount& amount, int32_t) const override {
        const auto found = Goods.find(amount.GoodType);
        return found != Goods.end() && found->second >= amount.Amount;
    }
    bool ProviderReserve(uint32_t entity, const CGoodAmount& amount, int32_t rank, uint32_t cancelEvent) override {
        if (!ProviderHasAvailableAmount(amount, rank)) return false;
        Reservations.push_back({entity, amount, rank, cancelEvent});
        return true;
    }
    // Removes every entry equal in both entity and amount, so two identical reservations go
    // together; with no match nothing happens.
    void ProviderRemoveReservation(uint32_t entity, const CGoodAmount& amount) override {
        std::erase_if(Reservations, [&](const SReservation& r) { return r.Entity == entity && r.Amount == amount; });
    }
    // Takes all or nothing: of 3 wood a take of 2 leaves 1, and a second take of 2 returns false
    // and changes nothing. Reservations stay until they are removed separately.
    bool ProviderTakeAtRank(const CGoodAmount& amount, int32_t rank, bool) override {
        if (!ProviderHasAvailableAmount(amount, rank)) return false;
        Goods[amount.GoodType] -= amount.Amount;
        return true;
    }
    void ProviderRemoveGood(const CGoodAmount& amount) override { Goods[amount.GoodType] -= amount.Amount; }
    bool ProviderHasRoomFor(const CGoodAmount& amount) const override { return Room >= amount.Amount; }
    void ProviderAddGood(const CGoodAmount& amount) override { Goods[amount.GoodType] += amount.Amount; }
    void ProviderDropReservations(uint32_t entity) override {
        std::erase_if(Reservations, [&](const SReservation& r) { return r.Entity == entity; });
    }
    std::map<uint32_t, uint32_t> Goods;
    std::vector<SReservation> Reservations;
    // A limit per call that adding goods does not use up: at 100, an amount of 60 fits however
    // often it is added. Tests change it to steer the answer.
    uint32_t Room = 100;
};

// Fixed answers that keep two conditions apart: the worker is ill and yet not unfit.
class CIllness final : public CBehavior, public IWorkerNeedsConditions {
public:
    uint32_t GetClassIdentifier() const override { return kWorkerNeedsBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    bool IsUnfit() const override { return false; }
    bool IsWorkerIll() const override { return true; }
};

class CStatusPlayers final : public LogicTest::CPlayersFake {
public:
    // Only player 1 has a status; any other player gets null.
    CPlayerStatus* GetStatusOfPlayer(int32_t player) const override { return player == 1 ? Status.get() : nullptr; }
    std::unique_ptr<CPlayerStatus> Status = std::make_unique<CPlayerStatus>();
};

// Writes a member of the logic properties by its member-table name.
template <class T>
void SetRule(CLogicProperties& rules, const char* name, T value) {
    // A misspelt name fails the test here instead of silently leaving the rule unset. The
    // assertion leaves only this function, so the caller runs on.
    ASSERT_TRUE(LogicTest::SetLogicProperty<T>(rules, name, value)) << name;
}

class CivilUnit : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        // Each good gets its own animation categories, for example 12 walking and 22 standing for
        // good 2. The raw pointers handed to m_Goods stay valid while the vector grows, since the
        // props live behind unique_ptr.
        for (uint32_t good = 0; good < GoodCount; ++good) {
            m_GoodProps.push_back(std::make_unique<CGoodProps>());
            m_GoodProps.back()->WalkCarryAnimationCategory = 10 + good;
            m_GoodProps.back()->StandCarryAnimationCategory = 20 + good;
            m_Goods.AppendGoodProps(m_GoodProps.back().get());
        }
        GetMutableLogicPointers().GoodsProps = &m_Goods;
        for (uint32_t list : {kFramework, kFireAlarmTL, kRepairAlarmTL, kOwnRepairTL}) m_TaskLists.Add(list, 0);
        // The go-to lists of a settler that brings its own good.
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        // The first pair is spelled out so that the element type can be deduced. A name is
        // registered only if the manager has no id for it, while the task list itself is replaced
        // on every SetUp.
        for (const auto& [name, id] : {std::pair{"TL_WORKER_EXTINGUISH_FIRE_GO_TO_ALARM_BUILDING", kExtinguishGoToTL},
                                       {"TL_WORKER_REPAIR_ALARM_GO_TO_ALARM_BUILDING", kRepairGoToTL}}) {
            if (lists->GetIDByName(name) == 0) lists->RegisterID(name, id);
            m_TaskLists.Get()->ReplaceTaskList(name, new CTaskList(id));
        }
        // Must follow the registration above, because the static ids are resolved by name against
        // this manager.
        CStaticTaskListID::SetIDManager(lists);
        CStaticTaskListID::GetList().ResolveAll();
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas>";
        CBuildingProps& props = AddType<CBuildingProps>(TypeCivilHouse, "B_CivilHouse", house);
        // Only this type gets a repair list and material of its own: list 273 with stone, where
        // the general rule below has list 272 with wood. Tests can thus tell which of the two was
        // applied.
        props.MaxFloorFireSize = 50.0f;
        props.AlarmRepairBuildingTL = kOwnRepairTL;
        props.AlarmRepairMaterial = GoodStone;
        props.AlarmRepairProvider = kStoreCategory;
        AddType<CBuildingProps>(TypeCivilStore, "B_CivilStore", house);
        AddType<CWellProps>(TypeCivilWell, "B_CivilWell",
                            house + "<WellApproachDistances><WellApproachDistance>300</WellApproachDistance>"
                                    "</WellApproachDistances>");
        SetCategories(TypeCivilStore, {kStoreCategory});
        // Builds the lookup by category, so it has to come after the types and SetCategories; a
        // fixture that adds types later must call it again.
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);

        // The cast matters: SetRule deduces the member's type from the value, and an enum would be
        // deduced as ECivilGood.
        SetRule(m_Rules, "FireAlarmGood", static_cast<uint32_t>(GoodWater));
        SetRule(m_Rules, "FireAlarmTL", kFireAlarmTL);
        SetRule(m_Rules, "FireAlarmGoodProviderCategory", kStoreCategory);
        SetRule(m_Rules, "FireAlarmRadius", 3000.0f);
        SetRule(m_Rules, "FireSizeModificationAmountPerFireAlarmGood", -2);
        SetRule(m_Rules, "RepairAlarmGood", static_cast<uint32_t>(GoodWood));
        SetRule(m_Rules, "RepairAlarmTL", kRepairAlarmTL);
        SetRule(m_Rules, "RepairAlarmGoodProviderCategory", kStoreCategory);
        SetRule(m_Rules, "RepairAlarmRadius", 3000.0f);
        SetRule(m_Rules, "DamageModificationAmountPerRepairAlarmGoodBuilding", 10);
        SetRule(m_Rules, "DamageModificationAmountPerTurnBuilding", 0.25f);

        // Works on a copy of the current services, so the ones the base world installed stay in
        // place and just the players are exchanged.
        SEntityServices services = GetEntityServices();
        services.Players = &m_StatusPlayers;
        SetEntityServices(services);
        // Workers start without behaviors from their type; Civil and derived fixtures add the one
        // under test by hand.
        m_Props[TypeWorker]->Behaviors.clear();
    }

    // The static ids outlive the test, so they are detached from the manager and resolved again.
    void TearDown() override {
        CSettlerWorld::TearDown();
        CStaticTaskListID::SetIDManager(nullptr);
        CStaticTaskListID::GetList().ResolveAll();
    }

    CPlayerStatus& Status() { return *m_StatusPlayers.Status; }

    // A civil worker of the workplace with the framework task list.
    CCivilUnitBehavior& Civil(CBuilding* workplace, C2DVector position = C2DVector(5000, 5000)) {
        CSettler* settler = Worker(position);
        auto* props = new CCivilUnitBehaviorProps();
        props->FrameworkTaskList = kFramework;
        m_CivilProps.emplace_back(props);
        auto* civil = new CCivilUnitBehavior();
        settler->AddBehavior(civil);
        civil->InitFromProperties(props);
        if (workplace != nullptr) settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, workplace->GetID(), 0, 0);
        return *civil;
    }
    CBuilding* CivilHouse(C2DVector position) {
        CBuilding* house = House(TypeCivilHouse, position);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(house->IsConstructionComplete());
        return house;
    }
    // The stock starts empty and the test fills Goods through the returned reference. The default
    // place is 1000 units from Civil's default position.
    CStockFake& Store(C2DVector position = C2DVector(6000, 5000)) {
        CBuilding* store = House(TypeCivilStore, position);
        auto* stock = new CStockFake();
        store->AddBehavior(stock);
        return *stock;
    }
    static void Burn(CBuilding& building, float size) {
        CEventSetOnFire fire(EVENT_SET_ON_FIRE, size, 0.0f);
        building.HandleEvent(fire);
    }
    // For tasks that need nothing but their type; those with arguments go to HandleTask directly.
    static void Run(CCivilUnitBehavior& civil, uint32_t taskType) {
        CTaskArgs task(taskType, false);
        civil.GetEntity()->HandleTask(task);
    }
    // Gives 0 when the settler has no current item, which matches none of the list ids above.
    static uint32_t CurrentList(CCivilUnitBehavior& civil) {
        const STaskListItem* item = civil.GetEntity()->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    static uint32_t AlarmOf(CCivilUnitBehavior& civil) {
        return civil.GetEntity()->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_ALARM);
    }

    CStatusPlayers m_StatusPlayers;
    CGoodsProps m_Goods;
    std::vector<std::unique_ptr<CGoodProps>> m_GoodProps;
    // Behaviors are initialized with raw pointers to these, so they are kept for the whole test.
    std::vector<std::unique_ptr<CCivilUnitBehaviorProps>> m_CivilProps;
    CStockBehaviorProps m_StockProps;  // outlives the entities
    // Each log sits behind its own pointer, so its address holds when further logs are added.
    std::vector<std::unique_ptr<std::vector<std::pair<uint32_t, C2DVector>>>> m_WalkLogs;  // read by recorders
};

}  // namespace CivilUnitTest
}  // namespace SettlerTest
