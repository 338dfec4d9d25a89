// Entity reports of real buildings and settlers in the building world: the
// kind chosen for each entity, the goods rows of the out-stock (gold left out
// for storehouses and castles), a construction site reporting its building,
// the building's state flags, what a settler carries and a battalion's
// health, and the parts read of interactive-object and grow-food behaviors.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Reports/BuildingReports.h"
#include "EGameLogic/Reports/EntityReportFactory.h"
#include "EGameLogic/Reports/InteractiveObjectReport.h"
#include "EGameLogic/Reports/SettlerReport.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/AttachmentTypeNames.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"

namespace BuildingTest {
namespace {

// Further entity types of this fixture, numbered directly after TypeWorkerSettler. The values have
// to stay distinct from the types the world sets up itself, since properties are stored by type
// number.
constexpr uint32_t TypeReportSite = TypeWorkerSettler + 1;
constexpr uint32_t TypeOrnament = TypeWorkerSettler + 2;  // access category 0
constexpr uint32_t TypeBareSettler = TypeWorkerSettler + 3;  // a settler without behaviors

// An interactive object's behavior as the report reads it: values 11 and
// 12; player p has the value p / 10 and state 2 for even players.
class CObjectFake final : public CBehavior, public IInteractiveObjectReportSource {
public:
    // The fakes carry identifiers that differ from one another, so behaviors of several kinds can
    // be told apart on one entity.
    uint32_t GetClassIdentifier() const override { return 0x5EC0A001u; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    int32_t GetReportValue(int32_t index) const override { return 11 + index; }
    bool HasPlayerData() const override { return PlayerData; }
    // Player numbers count from 1 in the report: player 3 gives 3 / 10 = 0.3, which the test finds
    // at index 2 of PlayerValues.
    float GetPlayerValue(int32_t player) const override { return static_cast<float>(player) / 10.0f; }
    int32_t GetPlayerState(int32_t player) const override { return player % 2 == 0 ? 2 : 1; }
    // Public so that a test can switch it after the entity has taken the behavior, and then see
    // the next report change.
    bool PlayerData = true;
};

// Offers a fixed fill level and good, both different from zero, so that a report which read them
// cannot be confused with one left at its defaults.
class CGrowFoodFake final : public CBehavior, public IGrowFoodState {
public:
    uint32_t GetClassIdentifier() const override { return 0x5EC0A002u; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    float GetFillLevel() const override { return 0.75f; }
    uint32_t GetGrowGoodType() const override { return GoodWood; }
};

// A building merchant with two offers.
class CMerchantFake final : public CBehavior, public IBuildingMerchantOffers {
public:
    // Uses the identifier of the real merchant behavior, unlike the other fakes, which have
    // made-up ones.
    uint32_t GetClassIdentifier() const override { return kBuildingMerchantBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    // Only index 0 has a name. The second offer comes back as an empty string, and the report is
    // expected to keep that as an empty entry and not shorten the list.
    std::string GetOfferName(int32_t index) const override { return index == 0 ? "Offer_Bread" : ""; }
};

// A cart's own load.
class CCartFake final : public CBehavior, public ICarriedLoadSource {
public:
    uint32_t GetClassIdentifier() const override { return 0x5EC0A003u; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    // Assigns the whole vector, so whatever the caller had in it before is replaced and not added
    // to.
    void GetCarriedLoad(std::vector<CGoodAmount>& out) const override { out = {{GoodStone, 9}, {GoodWood, 1}}; }
};

// Answers an integer or a good-amount query with a fixed value.
class CQueryAnswer final : public IEventHandler {
public:
    // The good matters only for good-amount queries, so handlers for integer and boolean queries
    // leave it at 0.
    explicit CQueryAnswer(int32_t value, uint32_t good = 0) : m_Value(value), m_Good(good) {}
    // Tests the event against each query type in turn and writes the result into the event itself,
    // which is how the asking code gets its answer. An event of another type passes through
    // unchanged. With value 1 a boolean query reads true; with value 7 and GoodWood a good-amount
    // query reads 7 wood.
    void Handle(Tw::CEvent& event) override {
        if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = m_Value;
        if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = m_Value != 0;
        if (auto* load = dynamic_cast<CEventGoodAmount*>(&event)) {
            load->GoodAmount = CGoodAmount(m_Good, static_cast<uint32_t>(m_Value));
        }
    }

private:
    int32_t m_Value;
    uint32_t m_Good;
};

// Reports a share of 0.4, clearly apart from the 1.0 that a building without a theatre shows.
class CTheatreFake final : public CBehavior, public ITheatrePerformance {
public:
    uint32_t GetClassIdentifier() const override { return 0x5EC0A004u; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    float GetPerformanceShareLeft() const override { return 0.4f; }
};

// Extends the upgrade world with a construction site type, an ornament and a bare settler, and
// gives the tests one way to fill an out-stock. Tests build real entities, change them through
// their own methods or through event handlers, and then create a new report, because a report
// holds the values of the moment it was filled.
class EntityReportTest : public CUpgradeWorld {
protected:
    // The base set-up has to run first: the calls after it add to the property tables and change
    // the TypeHouse entry that it prepares.
    void SetUp() override {
        CUpgradeWorld::SetUp();
        AddBuildingType(TypeReportSite, "B_ReportSite", "<AccessCategory>AccessCategoryBuilding</AccessCategory>")
            .Class = CConstructionSite::kClassId;
        Props(TypeHouse).Class = CBuilding::kClassId;
        // Ties the house to the site type above, so that CreateConstructionSite can be asked for a
        // TypeHouse and knows which site entity to make.
        Props(TypeHouse).ConstructionInfo.ConstructionSite = TypeReportSite;
        // Access category 0 makes this neither a building nor a settler, which gives the tests an
        // entity for the general report.
        AddEntityType(TypeOrnament, "D_Ornament", 0);
        AddTyped<CSettlerProps>(TypeBareSettler, "U_Bare",
                                "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>")
            .Class = CSettler::kClassId;
        // The limit of 50 returns as the second number of each goods row, as in {30, 50,
        // GoodGold}. Rows for carried goods have 0 there.
        m_Stock.MaxAmountOnStock = 50;
        m_Stock.MaxAmountOnStockGold = 50;
    }

    // A real out-stock holding 30 gold, then 4 wood.
    void Stock(CEntity& entity) {
        // The entity takes over the behavior, and the local pointer is used only to fill it. The
        // properties must be set before goods are added, because they bring the capacity. The
        // order of the two AddGood calls is also the order of the rows the tests expect. A failed
        // ASSERT leaves only this helper, so the calling test would run on with an incomplete
        // stock.
        auto* stock = new CStockOutBehavior();
        entity.AddBehavior(stock);
        stock->InitFromProperties(&m_Stock);
        ASSERT_TRUE(stock->AddGood(CGoodAmount(GoodGold, 30), true, false, false));
        ASSERT_TRUE(stock->AddGood(CGoodAmount(GoodWood, 4), true, false, false));
    }

    // One object serves the out-stocks the tests initialize from it, so a changed limit here
    // shifts the capacity column in several tests.
    CStockBehaviorProps m_Stock;
};

// Runs one entity of each kind through the factory and checks that the report's class and its own
// kind queries agree. Castle, storehouse and cathedral also count as buildings, so their rows have
// two flags set.
TEST_F(EntityReportTest, TheReportKindFollowsTheEntity) {
    struct SCase {
        CEntity* Entity;
        bool Building, Settler, Castle, StoreHouse, Cathedral;
    };
    const std::vector<SCase> cases = {
        {Build(TypeHouse, C2DVector(3000, 3000)), true, false, false, false, false},
        {Make<CCastle>(TypeKeep, C2DVector(6000, 3000)), true, false, true, false, false},
        {Make<CStoreHouse>(TypeStore, C2DVector(9000, 3000)), true, false, false, true, false},
        {Make<CCathedral>(TypeChapel, C2DVector(12000, 3000)), true, false, false, false, true},
        {Settler(C2DVector(3000, 8000)), false, true, false, false, false},
        {Create(TypeOrnament, C2DVector(6000, 8000)), false, false, false, false, false},
    };
    for (const SCase& c : cases) {
        // Stops at an entity that could not be created, before the trace line reads its type.
        ASSERT_NE(c.Entity, nullptr);
        // Adds the entity type to failure messages, since the same expectations run for six
        // entities.
        SCOPED_TRACE(c.Entity->EntityType);
        const std::unique_ptr<CEntityReport> report = CreateFilledEntityReport(c.Entity);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->EntityID, c.Entity->GetID());
        EXPECT_EQ(report->EntityType, c.Entity->EntityType);
        EXPECT_EQ(report->IsBuilding(), c.Building);
        EXPECT_EQ(report->IsSettler(), c.Settler);
        EXPECT_FALSE(report->IsInteractiveObject());
        // The class of the report must match IsBuilding: callers that cast after asking the flag
        // depend on both giving the same answer.
        auto* building = dynamic_cast<CEntityReportBuilding*>(report.get());
        EXPECT_EQ(building != nullptr, c.Building);
        // Settler and ornament end here, as the remaining queries exist only on a building report.
        if (building == nullptr) continue;
        EXPECT_EQ(building->IsCastle(), c.Castle);
        EXPECT_EQ(building->IsStoreHouse(), c.StoreHouse);
        EXPECT_EQ(building->IsCathedral(), c.Cathedral);
        EXPECT_FALSE(building->IsMarketplace());
        EXPECT_FALSE(building->IsWallGate());
    }
    // The factory answers a null entity with a null report, while Fill on an existing report
    // accepts null and leaves it empty, as the last test shows.
    EXPECT_EQ(CreateFilledEntityReport(nullptr), nullptr);
}

// Gives three buildings the same stock, so any difference in their rows comes from the building's
// kind alone.
TEST_F(EntityReportTest, StorehousesAndCastlesNeverListGold) {
    CBuilding* house = Build(TypeHouse, C2DVector(3000, 3000));
    CEntity* store = Make<CStoreHouse>(TypeStore, C2DVector(9000, 3000));
    CEntity* keep = Make<CCastle>(TypeKeep, C2DVector(6000, 3000));
    // The cast gives the braced list a single element type; with CBuilding* and CEntity* mixed,
    // the loop would not compile.
    for (CEntity* entity : {static_cast<CEntity*>(house), store, keep}) Stock(*entity);
    // A row is amount, capacity, good. The house shows both rows, while storehouse and castle are
    // left with all[1], the 4 wood.
    const std::vector<SReportGoodsRow> all = {{30, 50, GoodGold}, {4, 50, GoodWood}};
    EXPECT_EQ(CreateFilledEntityReport(house)->Goods, all);
    EXPECT_EQ(CreateFilledEntityReport(store)->Goods, std::vector<SReportGoodsRow>{all[1]});
    EXPECT_EQ(CreateFilledEntityReport(keep)->Goods, std::vector<SReportGoodsRow>{all[1]});
    // Without an out-stock there are no rows.
    EXPECT_TRUE(CreateFilledEntityReport(Build(TypeHouse, C2DVector(3000, 9000)))->Goods.empty());
    // A building on a building base lists the base's stock.
    CEntity* base = Create(TypeBase, C2DVector(5000, 5000));
    // The stock goes on the base only. The building placed at the same position gets none of its
    // own, so rows in its report can come only from the base.
    Stock(*base);
    CBuilding* onBase = Build(TypeOnBase, C2DVector(5000, 5000));
    // Placing the building is expected to attach it to the base already standing there. Without
    // that attachment the goods checks below would test nothing about bases.
    ASSERT_EQ(onBase->GetAttachedEntityOfType(ATTACHMENT_BUILDING_BASE), base->GetID());
    auto report = CreateFilledEntityReport(onBase);
    // GoodsEntity names the entity whose stock was read, which here differs from the entity the
    // report is about.
    EXPECT_EQ(report->GoodsEntity, base);
    EXPECT_EQ(report->Goods, all);
}

TEST_F(EntityReportTest, AConstructionSiteReportsItsBuildingAndItsProgress) {
    // Returns an id and not a pointer, so the site is looked up and cast before use; the ASSERT
    // catches a failed creation.
    const uint32_t id = CConstructionSite::CreateConstructionSite(C2DVector(5000, 5000), 0.0f, TypeHouse, 1, 0);
    CConstructionSite* site = DynamicCastToConstructionSite(m_Manager->LookupEntityByID(id));
    ASSERT_NE(site, nullptr);
    CBuilding* building = site->GetSiteBuilding();
    ASSERT_NE(building, nullptr);
    building->SetConstructionProgress(0.25f);
    // The report is asked for the site but filled from the building under construction: id, type
    // and progress below are those of the building.
    const std::unique_ptr<CEntityReport> report = CreateFilledEntityReport(site);
    auto* buildingReport = dynamic_cast<CEntityReportBuilding*>(report.get());
    ASSERT_NE(buildingReport, nullptr);
    EXPECT_EQ(buildingReport->Building, building);
    EXPECT_EQ(report->EntityID, building->GetID());
    EXPECT_EQ(report->EntityType, static_cast<uint32_t>(TypeHouse));
    EXPECT_FLOAT_EQ(buildingReport->ConstructionProgress, 0.25f);
    EXPECT_FLOAT_EQ(buildingReport->CompletionValue, 0.25f);

    // A complete building reports no progress and a completion of 1.
    CBuilding* house = Build(TypeHouse, C2DVector(3000, 3000));
    // Both steps describe a finished house: full progress, and the mark that it was once
    // completed.
    house->SetConstructionProgress(1.0f);
    house->MarkEverBeenFullyConstructed();
    auto complete = CreateFilledEntityReport(house);
    auto* completeReport = dynamic_cast<CEntityReportBuilding*>(complete.get());
    ASSERT_NE(completeReport, nullptr);
    // A progress of 0 therefore does not mean that work has yet to begin. CompletionValue tells
    // the two apart: 0.25 for the site above, 1 for this finished house.
    EXPECT_FLOAT_EQ(completeReport->ConstructionProgress, 0.0f);
    EXPECT_FLOAT_EQ(completeReport->CompletionValue, 1.0f);
}

TEST_F(EntityReportTest, BuildingStateAndHealth) {
    CBuilding* house = Build(TypeHouse, C2DVector(3000, 3000));
    house->SetStopped(true);
    // Integer division, so the fraction of 0.25 expected below is exact only for a maximum that 4
    // divides.
    house->Health = house->GetMaxHealth() / 4;
    auto report = CreateFilledEntityReport(house);
    auto* building = dynamic_cast<CEntityReportBuilding*>(report.get());
    ASSERT_NE(building, nullptr);
    EXPECT_TRUE(building->IsStopped);
    EXPECT_FALSE(building->IsWallTurret);
    EXPECT_FALSE(building->IsBurning);
    EXPECT_FALSE(building->HasMerchant);
    EXPECT_FLOAT_EQ(report->HealthFraction, 0.25f);
    EXPECT_EQ(report->MaxHealth, house->GetMaxHealth());
    // A castle's maximum is its level's hit points.
    CCastle* keep = Make<CCastle>(TypeKeep, C2DVector(6000, 3000));
    // 2500 is expected to be half, so the castle's level stands for 5000 hit points here. Other
    // hit points for that level would need another number on this line.
    keep->Health = 2500;
    EXPECT_FLOAT_EQ(CreateFilledEntityReport(keep)->HealthFraction, 0.5f);
}

TEST_F(EntityReportTest, ASettlerReportsWhatItCarries) {
    // A settler without any carrying behavior has no row.
    CEntity* plain = Make<CSettler>(TypeBareSettler, C2DVector(3000, 8000));
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(plain->IsRegistered());
    auto report = CreateFilledEntityReport(plain);
    EXPECT_TRUE(report->IsSettler());
    EXPECT_FALSE(report->TradesGoods());
    EXPECT_TRUE(report->Goods.empty());

    // A worker lists both hands and what is stacked below.
    CEntity* worker = Make<CSettler>(TypeWorkerSettler, C2DVector(6000, 8000));
    ASSERT_NE(worker, nullptr);
    auto* civil = worker->GetBehavior<CCivilUnitBehavior>();
    ASSERT_NE(civil, nullptr);
    // The second argument selects the hand: wood, then stone, go to hand 0 and gold to hand 1.
    civil->SetCarriedGood(CGoodAmount(GoodWood, 3), 0);
    // Moves the 3 wood down in the stack of hand 0. Without it the stone set next would take the
    // place of the wood instead of lying on top.
    civil->Hands[0].Push();
    civil->SetCarriedGood(CGoodAmount(GoodStone, 2), 0);
    civil->SetCarriedGood(CGoodAmount(GoodGold, 5), 1);
    // Rows run hand by hand, from the top of each stack down: stone 2 over wood 3 in hand 0, then
    // gold 5 in hand 1.
    EXPECT_EQ(CreateFilledEntityReport(worker)->Goods,
              (std::vector<SReportGoodsRow>{{2, 0, GoodStone}, {3, 0, GoodWood}, {5, 0, GoodGold}}));
}

TEST_F(EntityReportTest, ALeaderReportsItsBattalionsHealth) {
    CEntity* leader = Make<CSettler>(TypeWorkerSettler, C2DVector(3000, 8000));
    // The leader's limited attachments allow 4 soldiers.
    std::vector<std::unique_ptr<Tw::CIDManager>> names;
    // The limits name their attachment by text, so the name has to be registered before
    // InitFromProperties turns it into the attachment type. The vector holds the managers for the
    // length of the test.
    EGL::Testing::RegisterAttachmentTypeNames(names, {{"ATTACHMENT_LEADER_SOLDIER", ATTACHMENT_LEADER_SOLDIER}});
    CLimitedAttachmentBehaviorProps limits;
    limits.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", 4, true}};
    auto* limited = new CLimitedAttachmentBehavior();
    limited->InitFromProperties(&limits);
    leader->AddBehavior(limited);
    const int32_t maximum = leader->GetMaxHealth();
    ASSERT_GT(maximum, 0);
    // Sets the leader to full health explicitly, because its share of 1 is part of the sum checked
    // below.
    leader->Health = maximum;
    for (float x : {3200.0f, 3400.0f}) {
        CEntity* soldier = Make<CSettler>(TypeWorkerSettler, C2DVector(x, 8000));
        // Each soldier adds half a health. The two places of the battalion that stay empty add
        // nothing but still count in the divisor of 4, so the result is 0.5 and not 2 / 3.
        soldier->Health = maximum / 2;
        leader->AttachEntity(ATTACHMENT_LEADER_SOLDIER, soldier->GetID(), 0, 0);
    }
    // (1 + 0.5 + 0.5) of 4 full healths.
    auto report = CreateFilledEntityReport(leader);
    EXPECT_FLOAT_EQ(report->HealthFraction, 0.5f);
    EXPECT_EQ(dynamic_cast<CEntityReportSettler*>(report.get())->SoldierIDs.size(), 2u);
}

// Answers the settler's progress query.
class CProgressAnswer final : public IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = 0.3f;
    }
};

// Checks the defaults of an idle settler first, then the same settler with tasks and answering
// handlers, so each later value is known to come from what was added in between.
TEST_F(EntityReportTest, ASettlerReportsItsNewestTaskKnighthoodAndProgress) {
    CEntity* settler = Make<CSettler>(TypeBareSettler, C2DVector(3000, 8000));
    auto* history = new CTaskHistory();
    settler->AddBehavior(history);
    // Makes a new report for each call; an earlier one would not show later changes to the
    // settler.
    const auto fill = [&] { return CreateFilledEntityReport(settler); };
    {
        auto report = fill();
        // The cast to a reference throws if the report is of another class, which fails the test
        // without a separate null check. The reference stays valid only as long as the report
        // lives.
        const auto& plain = dynamic_cast<CEntityReportSettler&>(*report);
        EXPECT_EQ(plain.CurrentTaskKind, 0u);
        EXPECT_FALSE(plain.CurrentTaskFlagged);
        EXPECT_FALSE(plain.IsKnight);
        EXPECT_FALSE(plain.HasSpouse);
        EXPECT_FLOAT_EQ(plain.Progress, 0.0f);
    }
    // One entry object is changed and added three times. That works only because the history keeps
    // the earlier values and does not refer back to this variable.
    STaskHistoryEntry entry;
    entry.TaskType = 7;
    ASSERT_TRUE(history->AddEntry(entry, true));
    entry.TaskType = 16;
    ASSERT_TRUE(history->AddEntry(entry, true));
    // Handlers are registered under the number of the query they answer, so knighthood and
    // progress are asked for separately. Progress needs its own handler class, since CQueryAnswer
    // does not answer float queries.
    settler->AddEventHandler(CEntityReportSettler::kQueryIsKnight, new CQueryAnswer(1));
    settler->AddEventHandler(CEntityReportSettler::kQueryProgress, new CProgressAnswer());
    auto report = fill();
    const auto& busy = dynamic_cast<CEntityReportSettler&>(*report);
    EXPECT_EQ(busy.CurrentTaskKind, 16u);
    EXPECT_TRUE(busy.CurrentTaskFlagged);
    EXPECT_TRUE(busy.IsKnight);
    EXPECT_FLOAT_EQ(busy.Progress, 0.3f);
    // The newest entry counts, not an older flagged one.
    entry.TaskType = 7;
    ASSERT_TRUE(history->AddEntry(entry, true));
    EXPECT_FALSE(dynamic_cast<CEntityReportSettler&>(*fill()).CurrentTaskFlagged);
}

TEST_F(EntityReportTest, FlaggedTaskKinds) {
    struct SCase {
        uint32_t Kind, IdleReason;
        bool Flagged;
    };
    // Kind 32 is the one whose flag depends on the idle reason. The cases sit on both edges of the
    // range: 5 is outside, 6 and 10 are inside, 11 is outside again.
    for (const SCase& c : std::vector<SCase>{{6, 1, true}, {16, 1, true}, {29, 1, true}, {38, 1, true}, {42, 1, true},
                                             {7, 1, false}, {32, 5, false}, {32, 6, true}, {32, 10, true},
                                             {32, 11, false}}) {
        // A static function of two numbers, so no entity is needed. Both numbers are printed on
        // failure to identify the case.
        EXPECT_EQ(CEntityReportSettler::IsFlaggedTask(c.Kind, c.IdleReason), c.Flagged) << c.Kind << " " << c.IdleReason;
    }
}

TEST_F(EntityReportTest, InteractiveObjectAndGrowFoodParts) {
    // The same ornament type gets a general report in the first test. Here the behavior added
    // below turns it into an interactive object, so the choice depends on behaviors and not only
    // on the type.
    CEntity* object = Create(TypeOrnament, C2DVector(6000, 8000));
    auto* fake = new CObjectFake();
    object->AddBehavior(fake);
    auto report = CreateFilledEntityReport(object);
    auto* objectReport = dynamic_cast<CEntityReportInteractiveObject*>(report.get());
    ASSERT_NE(objectReport, nullptr);
    EXPECT_TRUE(report->IsInteractiveObject());
    // The fake answers 11 + index, so the values at 0 and 1 are 11 and 12.
    EXPECT_EQ(objectReport->Values, (std::array<int32_t, 2>{11, 12}));
    ASSERT_TRUE(objectReport->HasPlayerData);
    EXPECT_FLOAT_EQ(objectReport->PlayerValues[2], 0.3f);
    // Index 0 is player 1 with state 1, index 1 is player 2 with state 2. The flag is true for a
    // state other than 2.
    EXPECT_TRUE(objectReport->PlayerStateNot2[0]);
    EXPECT_FALSE(objectReport->PlayerStateNot2[1]);
    fake->PlayerData = false;
    auto noPlayers = CreateFilledEntityReport(object);
    EXPECT_FALSE(dynamic_cast<CEntityReportInteractiveObject&>(*noPlayers).HasPlayerData);
    // The fake would still answer 0.3 for player 3. The 0 shows that player values are not taken
    // over once the behavior says it has none.
    EXPECT_FLOAT_EQ(dynamic_cast<CEntityReportInteractiveObject&>(*noPlayers).PlayerValues[2], 0.0f);

    CBuilding* field = Build(TypeHouse, C2DVector(3000, 3000));
    // Checked before the behavior is added, so the flag below is known to come from it and not
    // from the house.
    EXPECT_FALSE(CreateFilledEntityReport(field)->HasGrowFood);
    field->AddBehavior(new CGrowFoodFake());
    auto grown = CreateFilledEntityReport(field);
    EXPECT_TRUE(grown->HasGrowFood);
    EXPECT_FLOAT_EQ(grown->GrowFoodFillLevel, 0.75f);
    EXPECT_EQ(grown->GrowFoodGoodType, static_cast<uint32_t>(GoodWood));
}

// Follows the sources that come before or replace the hands. The order matters: a settler may have
// several loads at once, and the report lists just one source.
TEST_F(EntityReportTest, CarriersOtherThanCivilHands) {
    // A worker bringing construction material lists that.
    CEntity* worker = Make<CSettler>(TypeWorkerSettler, C2DVector(3000, 8000));
    worker->GetBehavior<CWorkerBehavior>()->BuildingConstructionMaterial.Amounts = {{GoodStone, 6}, {GoodWood, 2}};
    // Gold in the hand as well as material for the site: the expected rows leave out the gold, so
    // construction material comes before the hands.
    worker->GetBehavior<CCivilUnitBehavior>()->SetCarriedGood(CGoodAmount(GoodGold, 5), 1);
    EXPECT_EQ(CreateFilledEntityReport(worker)->Goods,
              (std::vector<SReportGoodsRow>{{6, 0, GoodStone}, {2, 0, GoodWood}}));

    // A trader reports the load it answers, not its hands.
    CEntity* trader = Make<CSettler>(TypeWorkerSettler, C2DVector(4000, 8000));
    trader->GetBehavior<CCivilUnitBehavior>()->SetCarriedGood(CGoodAmount(GoodGold, 5), 1);
    // Two answers are needed: this one makes the settler a trader, the next gives its load of 7
    // wood. The gold set in its hand must then not appear.
    trader->AddEventHandler(CEntityReportSettler::kQueryTrades, new CQueryAnswer(1));
    trader->AddEventHandler(CEntityReportSettler::kQueryLoad, new CQueryAnswer(7, GoodWood));
    auto traded = CreateFilledEntityReport(trader);
    EXPECT_TRUE(traded->TradesGoods());
    EXPECT_EQ(traded->Goods, (std::vector<SReportGoodsRow>{{7, 0, GoodWood}}));

    // A cart lists its own load; a settler that only answers the load query
    // lists that.
    CEntity* cart = Make<CSettler>(TypeBareSettler, C2DVector(5000, 8000));
    // The bare type has no hands or worker behavior, so the rows can come only from the cart's
    // load.
    cart->AddBehavior(new CCartFake());
    EXPECT_EQ(CreateFilledEntityReport(cart)->Goods,
              (std::vector<SReportGoodsRow>{{9, 0, GoodStone}, {1, 0, GoodWood}}));
    CEntity* loaded = Make<CSettler>(TypeBareSettler, C2DVector(6000, 8000));
    // No trade query is answered here, yet the load is still listed, so the load query serves
    // settlers that are not traders too.
    loaded->AddEventHandler(CEntityReportSettler::kQueryLoad, new CQueryAnswer(3, GoodStone));
    EXPECT_EQ(CreateFilledEntityReport(loaded)->Goods, (std::vector<SReportGoodsRow>{{3, 0, GoodStone}}));
}

TEST_F(EntityReportTest, ATraderInAMarketSlotListsTheSlotsGoods) {
    CEntity* trader = Make<CSettler>(TypeBareSettler, C2DVector(4000, 8000));
    // A different query from the one used for the travelling trader. Answering it allows the
    // slot's stock to be used once the settler is attached to a slot.
    trader->AddEventHandler(CEntityReportSettler::kQueryTradesAtMarket, new CQueryAnswer(1));
    trader->AddEventHandler(CEntityReportSettler::kQueryLoad, new CQueryAnswer(7, GoodWood));
    // On the way: its load.
    EXPECT_EQ(CreateFilledEntityReport(trader)->Goods, (std::vector<SReportGoodsRow>{{7, 0, GoodWood}}));
    // In a slot: what is left in the slot's out-stock, with its capacities.
    CBuilding* slot = Build(TypeHouse, C2DVector(4000, 4000));
    // An ordinary house serves as the slot; the attachment type, not the building type, makes it
    // one for the trader.
    Stock(*slot);
    trader->AttachEntity(ATTACHMENT_MERCHANT_MARKETSLOT, slot->GetID(), 0, 0);
    auto report = CreateFilledEntityReport(trader);
    EXPECT_TRUE(report->TradesGoods());
    // The 7 wood the trader still answers is no longer listed. Gold appears because the slot is
    // neither a storehouse nor a castle.
    EXPECT_EQ(report->Goods, (std::vector<SReportGoodsRow>{{30, 50, GoodGold}, {4, 50, GoodWood}}));
}

TEST_F(EntityReportTest, AFighterListsItsAmmunitionAndASoldierItsLeaders) {
    // The props outlive the world's entities, which read them when removed.
    static CStationaryFightBehaviorProps armed;
    armed.AmmunitionType = GoodStone;
    armed.AmmunitionLimit = 8;
    static CStationaryFightBehaviorProps unarmed;
    // Builds a bare settler with a fight behavior, taking the properties by reference because
    // their address is handed on. A copy local to the lambda would be gone after the return.
    const auto fighter = [&](CStationaryFightBehaviorProps& props, float x) {
        CEntity* unit = Make<CSettler>(TypeBareSettler, C2DVector(x, 8000));
        auto* fight = new CStationaryFightBehavior();
        unit->AddBehavior(fight);
        fight->InitFromProperties(&props);
        return unit;
    };
    CEntity* leader = fighter(armed, 3000);
    // The behavior is found through its base class. Only the present amount is set here; the 8 in
    // the row comes from AmmunitionLimit.
    leader->GetBehavior<CBaseFightBehavior>()->AmmunitionAmount = 5;
    EXPECT_EQ(CreateFilledEntityReport(leader)->Goods, (std::vector<SReportGoodsRow>{{5, 8, GoodStone}}));
    // A fighter without ammunition has no row.
    EXPECT_TRUE(CreateFilledEntityReport(fighter(unarmed, 4000))->Goods.empty());
    // A soldier shows the supply its leader keeps for the battalion.
    auto* soldier = Make<CMilitarySoldier>(TypeBareSettler, C2DVector(5000, 8000));
    ASSERT_NE(soldier, nullptr);
    // Without a leader the soldier has nothing to show, so the row below must come from the link
    // set next.
    EXPECT_TRUE(CreateFilledEntityReport(soldier)->Goods.empty());
    soldier->SetLeaderID(leader->GetID());
    EXPECT_EQ(CreateFilledEntityReport(soldier)->Goods, (std::vector<SReportGoodsRow>{{5, 8, GoodStone}}));
}

TEST_F(EntityReportTest, MerchantPastureAndSermon) {
    CBuilding* house = Build(TypeHouse, C2DVector(3000, 3000));
    house->AddBehavior(new CMerchantFake());
    // The answer to this query number arrives in the report as MerchantValue.
    house->AddEventHandler(0x1300C, new CQueryAnswer(42));
    auto merchant = CreateFilledEntityReport(house);
    auto& merchantReport = dynamic_cast<CEntityReportBuilding&>(*merchant);
    EXPECT_TRUE(merchantReport.HasMerchant);
    EXPECT_EQ(merchantReport.MerchantValue, 42);
    EXPECT_EQ(merchantReport.MerchantOffers, (std::array<std::string, 2>{"Offer_Bread", ""}));

    // A pasture with an animal in it lacks water until its stock has some.
    CBuilding* pasture = Build(TypeHouse, C2DVector(6000, 3000));
    // Creates a new report for each question, since animals and stock change between the checks.
    const auto lacksWater = [&] {
        return dynamic_cast<CEntityReportBuilding&>(*CreateFilledEntityReport(pasture)).LacksWaterForAnimals;
    };
    // An empty pasture does not lack water, although it has no stock at all.
    EXPECT_FALSE(lacksWater());
    // An ordinary settler takes the part of the animal; the attachment type alone tells the report
    // that an animal is inside.
    Settler(C2DVector(6000, 3500))->AttachEntity(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, pasture->GetID(), 0, 0);
    EXPECT_TRUE(lacksWater());
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    ASSERT_NE(goods, nullptr);
    // The good is registered only if its name is still unknown. The manager is looked up by key
    // and can already hold the name from elsewhere, in which case the existing id is used.
    const uint32_t water = goods->GetIDByName("G_Water") != 0 ? goods->GetIDByName("G_Water") : goods->RegisterID("G_Water");
    auto* stock = new CStockOutBehavior();
    pasture->AddBehavior(stock);
    stock->InitFromProperties(&m_Stock);
    // An out-stock without water counts the same as no stock, so the flag changes only with the 2
    // water added next.
    EXPECT_TRUE(lacksWater());
    ASSERT_TRUE(stock->AddGood(CGoodAmount(water, 2), true, false, false));
    EXPECT_FALSE(lacksWater());

    // During a sermon the priest's two values and their difference.
    auto* chapel = Make<CCathedral>(TypeChapel, C2DVector(12000, 3000));
    // Links a settler to the chapel as its worker, which is where the report looks for the priest
    // to question.
    CEntity* priest = LinkedSettler(*chapel, ATTACHMENT_WORKER_WORKPLACE);
    priest->AddEventHandler(CEntityReportCathedral::kQueryPriestFirst, new CQueryAnswer(30));
    priest->AddEventHandler(CEntityReportCathedral::kQueryPriestSecond, new CQueryAnswer(75));
    auto quiet = CreateFilledEntityReport(chapel);
    // The priest's handlers are already in place, so the 0 shows that the values are used only
    // while a sermon is active.
    EXPECT_EQ(dynamic_cast<CEntityReportCathedral&>(*quiet).PriestValueDifference, 0);
    EXPECT_EQ(dynamic_cast<CEntityReportCathedral&>(*quiet).SermonSettlerLimit, 10u);
    chapel->SermonActive = true;
    chapel->SettlersInSermon = 4;
    auto sermon = CreateFilledEntityReport(chapel);
    const auto& cathedral = dynamic_cast<CEntityReportCathedral&>(*sermon);
    EXPECT_TRUE(cathedral.SermonActive);
    EXPECT_EQ(cathedral.SettlersInSermon, 4u);
    EXPECT_EQ(cathedral.PriestFirstValue, 30);
    EXPECT_EQ(cathedral.PriestSecondValue, 75);
    // Second value minus first: 75 - 30 = 45. The other order would give -45.
    EXPECT_EQ(cathedral.PriestValueDifference, 45);
}

TEST_F(EntityReportTest, InhabitantsNeedsIdleStateAndTheatre) {
    CBuilding* house = Build(TypeHouse, C2DVector(3000, 3000));
    CBuildingInhabitantAspect* aspect = house->GetInhabitantAspect();
    ASSERT_NE(aspect, nullptr);
    aspect->SetNeedActive(CBuildingInhabitantAspect::NeedNutrition, true);
    // The need has to be active as well as at 0 to be reported as critical here.
    aspect->SetNeedState(CBuildingInhabitantAspect::NeedNutrition, 0.0f);
    const auto fill = [&] { return CreateFilledEntityReport(house); };
    {
        auto report = fill();
        const auto& building = dynamic_cast<CEntityReportBuilding&>(*report);
        EXPECT_TRUE(building.HasInhabitants);
        // The report counts needs from 0 and the aspect from 1, so NeedCritical[0] belongs to need
        // 1. The next line makes sure both are true and not merely equal.
        EXPECT_EQ(building.NeedCritical[0], aspect->IsNeedCritical(1));
        EXPECT_TRUE(building.NeedCritical[0]);
        EXPECT_EQ(building.InhabitantState, 0);
        EXPECT_FALSE(building.HasTheatre);
        EXPECT_FLOAT_EQ(building.TheatreShareLeft, 1.0f);
    }
    // No room to deliver: the storehouse's room for the good against the
    // warning limits (10 and 50 by default).
    aspect->IdleStatus.IdleReason = 4;
    auto* store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
    struct SCase {
        uint32_t Capacity;
        bool Full, AlmostFull;
    };
    // Room of 100 is above both limits and sets no flag. Room of 30 is under 50 but not under 10,
    // so only almost full is set. Room of 5 is under both, so a full storehouse also counts as
    // almost full.
    for (const SCase& c : std::vector<SCase>{{100, false, false}, {30, false, true}, {5, true, true}}) {
        // Changing the capacity changes the room left without having to add or remove goods.
        StockOf(store)->SetCapacity(c.Capacity);
        auto report = fill();
        const auto& building = dynamic_cast<CEntityReportBuilding&>(*report);
        EXPECT_EQ(building.InhabitantState, 4);
        EXPECT_EQ(building.StoreHouseFull, c.Full) << c.Capacity;
        EXPECT_EQ(building.StoreHouseAlmostFull, c.AlmostFull) << c.Capacity;
    }
    house->AddBehavior(new CTheatreFake());
    auto report = fill();
    EXPECT_TRUE(dynamic_cast<CEntityReportBuilding&>(*report).HasTheatre);
    EXPECT_FLOAT_EQ(dynamic_cast<CEntityReportBuilding&>(*report).TheatreShareLeft, 0.4f);
}

TEST_F(EntityReportTest, AResourceDoodadListsItsAmount) {
    // The next free entity type.
    const uint32_t kDoodadType = Tw::GetIDManagerByKey(0x68D5322Du)->GetNumberOfIDs();
    auto props = EGL::Testing::ReadTypePropsFromXml<CResourceDoodadProperties>(kDoodadType, "R_ReportStone",
                                                                         "<AccessCategory>AccessCategoryResourceDoodad</AccessCategory><Capacity>20</Capacity>");
    CResourceDoodadProperties& type = *props;
    type.GoodType = GoodStone;
    // The table is indexed by type number and has to reach the new one before the assignment that
    // follows.
    if (m_Props.size() <= kDoodadType) m_Props.resize(kDoodadType + 1);
    // The world's table takes ownership here. The reference type was taken before the move and
    // stays valid, because only the pointer moves and not the object.
    m_Props[kDoodadType] = std::move(props);
    m_EntitiesProps.SetProps(kDoodadType, &type);
    auto* doodad = Make<CResourceDoodad>(kDoodadType);
    ASSERT_NE(doodad, nullptr);
    doodad->SetAmount(17);
    // Fills a general report directly, without the factory, so only the parts common to all
    // entities are tested.
    CEntityReport report;
    report.Fill(doodad);
    // The row shows the doodad's present amount of 17, with 0 as capacity although its type states
    // 20.
    EXPECT_EQ(report.Goods, (std::vector<SReportGoodsRow>{{17, 0, GoodStone}}));
    // Without a resource good it lists its out-stock, here none.
    type.GoodType = 0;
    CEntityReport empty;
    empty.Fill(doodad);
    EXPECT_TRUE(empty.Goods.empty());
    CEntityReport none;
    // A null entity leaves the report at its defaults, and the health fraction is still defined:
    // it reads 0.
    none.Fill(nullptr);
    EXPECT_EQ(none.EntityID, 0u);
    EXPECT_FLOAT_EQ(none.GetHealthFraction(), 0.0f);
}

}  // namespace
}  // namespace BuildingTest
