#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {

// A bachelorette's spouse behavior that remembers its place in the order.
class CFestivalBride final : public CBehavior, public ISpouseBehavior {
public:
    static constexpr uint32_t kTestClassId = 0x5A1E0B71u;
    uint32_t GetClassIdentifier() const override { return kTestClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    bool HasSpouse() const override { return false; }
    bool HasHusband() const override { return false; }
    void StartLeavingKeep(uint32_t place) override { Place = place; }
    uint32_t Place = 0;
};

}  // namespace BuildingTest

TW_REGISTER_CLASS(BuildingTest::CFestivalBride, BuildingTest::CFestivalBride::kTestClassId);

namespace BuildingTest {
namespace {

// The player's stocks as the festival costs see them: one stock for every
// good.
class CPlayerStocks final : public IPlayerServices, public IGoodStock {
public:
    const CLogicProperties& GetLogicProperties() const override { return GetLogicPropertiesOrDefaults(); }
    uint32_t GetCurrentTurn() const override { return CBuilding::GetCurrentTurnOfLogic(); }
    uint32_t GetGoldGoodType() const override { return GoodGold; }
    uint32_t GetHeadquartersID(int32_t) const override { return 1; }
    uint32_t GetStoreHouseID(int32_t) const override { return 1; }
    IGoodStock* GetOutStock(uint32_t) const override { return const_cast<CPlayerStocks*>(this); }
    bool HasAvailableAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Amounts.find(good);
        return found != Amounts.end() && found->second >= amount;
    }
    void RemoveAmount(uint32_t good, uint32_t amount) override { Amounts[good] -= amount; }
    void AddAmount(uint32_t good, uint32_t amount) override { Amounts[good] += amount; }
    bool CanStoreAmount(uint32_t, uint32_t) const override { return true; }
    std::map<uint32_t, uint32_t> Amounts;
};

enum EMarketType : uint32_t {
    TypeMarket = TypeWorkerSettler + 20,  // slots 800 away, ring 300 / 600 by level, one upgrade
    TypeMarketSlot,                       // the slot building
    TypeBride,                            // a settler with a spouse behavior
    TypeDecor,                            // festival decor
    TypeBeerTable,                        // a festival table with an out-stock
    TypeOtherBride,                       // a second bachelorette type
};

class MarketplaceTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        std::string building = kHouseXml;
        building.replace(building.find("<Worker>U_Settler</Worker>"), 26, "");
        AddBuildingType(TypeMarketSlot, "B_MarketSlot", building).Class = CBuilding::kClassId;
        AddBuildingType(TypeDecor, "XD_Garland", building).Class = CBuilding::kClassId;
        CBuildingProps& table = AddBuildingType(TypeBeerTable, "B_TableBeer", building);
        table.Class = CBuilding::kClassId;
        m_TableStockProps.Class = CStockOutBehavior::kClassId;
        m_TableStockProps.MaxAmountOnStock = 20;
        table.Behaviors = {&m_TableStockProps};
        AddTyped<CMarketplaceProps>(TypeMarket, "B_Market",
                                    building +
                                        "<MaxNumberOfUpgrades>1</MaxNumberOfUpgrades>"
                                        "<SlotType>B_MarketSlot</SlotType><SlotPlacementRadius>800</SlotPlacementRadius>"
                                        "<WellApproachDistances><WellApproachDistance>300</WellApproachDistance>"
                                        "<WellApproachDistance>600</WellApproachDistance></WellApproachDistances>"
                                        "<RoadPoints><RoadPoint><X>-500</X><Y>-500</Y></RoadPoint>"
                                        "<RoadPoint><X>500</X><Y>-500</Y></RoadPoint>"
                                        "<RoadPoint><X>500</X><Y>500</Y></RoadPoint></RoadPoints>");
        auto& bride = AddTyped<CSettlerProps>(TypeBride, "U_Bride",
                                              "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>");
        bride.Class = CSettler::kClassId;
        m_BrideProps.Class = CFestivalBride::kTestClassId;
        bride.Behaviors = {&m_BrideProps};
        SetCategories(TypeMarket, {CEntityManager::kCategoryMarketplace});
        SetCategories(LogicTest::TypeSettler, {5, 13});  // workers for the bachelor count
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);

        CFestivalProperties festival;
        festival.DurationInSeconds = 60;
        festival.BachloretteToBachlorRatio = 0.5f;
        festival.CostDependsOnCitySettlers = false;
        festival.ParticipantLimits = {12};
        festival.Bachlorettes.resize(2);
        festival.Bachlorettes[0].EntityType = TypeBride;
        festival.Bachlorettes[0].Probability = 0.5f;
        festival.Bachlorettes[1].EntityType = TypeBride;
        festival.Bachlorettes[1].Probability = 0.25f;
        festival.Costs = {CGoodAmounts{{{GoodGold, 50}}}};
        festival.Tables.resize(3);
        festival.Decors.resize(1);
        festival.Decors[0].EntityType = TypeDecor;
        festival.Decors[0].Position = C2DVector(0, 1500);
        m_Festivals.Festivals = {festival};
        m_Festivals.FestivalIntervalInMonths = 2;
        m_Festivals.MinimalBachloretteDistance = 400.0f;
        m_Festivals.FestivalRadius = 1500.0f;
        GetMutableLogicPointers().FestivalsProps = &m_Festivals;

        m_Store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
        StockOf(m_Store)->SetCapacity(1000);
        m_Stocks.Amounts[GoodGold] = 100;
        SetPlayerServices(&m_Stocks);
        Status().Workers = 8;
    }
    void TearDown() override {
        SetPlayerServices(&m_PlayerServices);
        CUpgradeWorld::TearDown();
    }

    CMarketplace* Market(C2DVector position = C2DVector(5000, 5000)) {
        CMarketplace* market = Make<CMarketplace>(TypeMarket, position);
        if (market != nullptr) market->ExecuteTurn();
        return market;
    }
    // Workers without a spouse: the bachelors a festival counts.
    void Bachelors(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Settler(C2DVector(3000.0f + 100.0f * static_cast<float>(i), 3000.0f));
    }
    void Seconds(CMarketplace& market, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            Tw::CEvent second(EVENT_MARKETPLACE_SECOND);
            market.HandleEvent(second);
        }
    }
    std::vector<CEntity*> Brides(const CMarketplace& market) {
        std::vector<CEntity*> brides;
        for (uint32_t id : BuildingSupport::LinkedTo(const_cast<CMarketplace&>(market).ObserverEntities, ATTACHMENT_BACHLORETTE_AT_FESTIVAL)) {
            brides.push_back(m_Manager->LookupEntityByID(id));
        }
        return brides;
    }
    static std::string Write(CEntity& entity) { return EGL::Testing::WriteSerialized(entity); }
    static void Read(CEntity& entity, const std::string& text) { EGL::Testing::ReadSerialized(entity, text); }

    CPlayerStocks m_Stocks;
    CBehaviorProps m_BrideProps;
    CStockBehaviorProps m_TableStockProps;
    CFestivalsProperties m_Festivals;
    CStoreHouse* m_Store = nullptr;
};

TEST_F(MarketplaceTest, TheRingRadiusFollowsTheLevel) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    EXPECT_FLOAT_EQ(market->GetWalkingDistance(), 300.0f);
    // A radius of 300 gives floor(1884.96 / 150) = 12 places, 30 degrees apart.
    ASSERT_EQ(market->PositionsAtWellAndUsageCounts.size(), 12u);
    EXPECT_NEAR(market->PositionsAtWellAndUsageCounts[1].Orientation, 0.5235988f, 1e-5f);
    market->OccupiedPositionsAtWell = {{7, 1}};
    market->SetUpgradeLevel(1);
    EXPECT_FLOAT_EQ(market->GetWalkingDistance(), 600.0f);
    // A new level lays the ring anew (floor(3769.9 / 150) = 25 places) and
    // forgets who stood where.
    EXPECT_EQ(market->PositionsAtWellAndUsageCounts.size(), 25u);
    EXPECT_TRUE(market->OccupiedPositionsAtWell.empty());
    market->SetUpgradeLevel(3);  // beyond the list: its last entry
    EXPECT_FLOAT_EQ(market->GetWalkingDistance(), 600.0f);

    // A negative radius counts as none; a ring too small for one place has none.
    auto& props = const_cast<CWellProps&>(*market->GetWellProps());
    props.WellApproachDistances = {-5.0f};
    EXPECT_FLOAT_EQ(market->GetRadius(), 0.0f);
    props.WellApproachDistances = {20.0f};
    market->RebuildPositions();
    EXPECT_TRUE(market->PositionsAtWellAndUsageCounts.empty());
    // A vast radius lays no more places than a stored ring may hold.
    props.WellApproachDistances = {1.0e30f};
    market->RebuildPositions();
    EXPECT_EQ(market->PositionsAtWellAndUsageCounts.size(), 65536u);
    EXPECT_EQ(CastEntityToMarketplace(market), market);
    EXPECT_EQ(CastEntityToMarketplace(m_Store), nullptr);
    EXPECT_EQ(CastEntityToMarketplace(nullptr), nullptr);
}

TEST_F(MarketplaceTest, ThreeSlotsAreMadeOnceAndHandedOutAroundTheEntertainers) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    EXPECT_FALSE(market->SlotsNotConstructed);
    std::vector<CEntity*> slots;
    for (int32_t id : market->MarketSlots) slots.push_back(m_Manager->LookupEntityByID(static_cast<uint32_t>(id)));
    ASSERT_EQ(slots.size(), 3u);
    for (CEntity* slot : slots) ASSERT_NE(slot, nullptr);
    // (0, 1) turned by a third of a circle each, 800 away.
    EXPECT_NEAR(slots[0]->Position.X, 5000.0f, 0.01f);
    EXPECT_NEAR(slots[0]->Position.Y, 5800.0f, 0.01f);
    EXPECT_NEAR(slots[1]->Position.X, 5000.0f - 692.82f, 0.05f);
    EXPECT_NEAR(slots[1]->Position.Y, 4600.0f, 0.05f);
    EXPECT_NEAR(slots[0]->Orientation, 1.5707964f, 1e-5f);
    EXPECT_EQ(slots[2]->PlayerID, 1);
    market->ExecuteTurn();
    EXPECT_EQ(m_Manager->LookupEntityByID(static_cast<uint32_t>(market->MarketSlots[0])), slots[0]);

    EXPECT_EQ(market->GetMarketSlotIndex(slots[2]->GetID()), 2);
    EXPECT_EQ(market->GetMarketSlotIndex(market->GetID()), -1);
    EXPECT_EQ(market->GetMarketSlotPosition(0), CEntity::CastEntityToBuilding(slots[0])->GetEntrancePosition());
    EXPECT_EQ(market->GetMarketSlotPosition(3), C2DVector(0, 0));

    // An entertainer takes the highest free index; merchants never get it.
    CEntity* entertainer = Settler();
    EXPECT_EQ(market->TakeEntertainerPosition(entertainer->GetID()), -1);  // not the marketplace's
    entertainer->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, market->GetID(), 0, 0);
    EXPECT_EQ(market->TakeEntertainerPosition(entertainer->GetID()), 2);
    EXPECT_EQ(market->TakeEntertainerPosition(entertainer->GetID()), -1);  // one position at a time
    EXPECT_EQ(market->TakeFreeMarketSlot(), slots[0]->GetID());
    EXPECT_EQ(market->TakeFreeMarketSlot(), slots[1]->GetID());
    EXPECT_EQ(market->TakeFreeMarketSlot(), 0u);  // only the entertainer's index is left
    EXPECT_FALSE(market->HasNoFreeMarketSlot());
    market->ReleaseEntertainerPosition(2);
    EXPECT_EQ(market->TakeFreeMarketSlot(), slots[2]->GetID());
    EXPECT_TRUE(market->HasNoFreeMarketSlot());
    market->ReleaseMarketSlot(slots[1]->GetID());
    market->ReleaseMarketSlot(slots[1]->GetID());
    EXPECT_EQ(market->FreeIndices, (std::vector<int32_t>{1}));

    // Room: entertainers and merchants together fewer than three.
    EXPECT_TRUE(market->HasRoomForEntertainer());
    Settler()->AttachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, market->GetID(), 0, 0);
    Settler()->AttachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, market->GetID(), 0, 0);
    EXPECT_EQ(market->CountEntertainers(), 1u);
    EXPECT_FALSE(market->CanFitAnotherMerchant());
    EXPECT_FALSE(market->CanFitAnotherEntertainer());

    // Removal takes the slots along.
    market->Delete(false);
    for (CEntity* slot : slots) EXPECT_TRUE(slot->IsRemoved());
}

TEST_F(MarketplaceTest, TheStoredFormKeepsTheFestivalStateAndRefusesBrokenLists) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    market->LastFestivalMonth = 7;
    market->Bachlors = 9;
    market->ForceGetSpouseAtFestival = true;
    market->EntertainerPositions = {1};
    market->DecorEntities = {41, 42};
    market->BachlorettePositions = {C2DVector(100, 200), C2DVector(300, 400), C2DVector(1.0e30f, 5.0f)};
    market->RoadIDs = {5};
    m_Recorder.Blocked.insert({3, 4});  // the second place has become blocked; the third lies off any map
    const std::string text = Write(*market);

    auto* copy = dynamic_cast<CMarketplace*>(NewEntityOfClass(CMarketplace::kClassId));
    ASSERT_NE(copy, nullptr);
    Read(*copy, text);
    EXPECT_FALSE(copy->SlotsNotConstructed);
    EXPECT_TRUE(copy->ForceGetSpouseAtFestival);
    EXPECT_EQ(copy->LastFestivalMonth, 7);
    EXPECT_EQ(copy->Bachlors, 9u);
    EXPECT_EQ(copy->MarketSlots, market->MarketSlots);
    EXPECT_EQ(copy->FreeIndices, market->FreeIndices);
    EXPECT_EQ(copy->EntertainerPositions, (std::vector<uint32_t>{1}));
    EXPECT_EQ(copy->DecorEntities, (std::vector<int32_t>{41, 42}));
    EXPECT_EQ(copy->BachlorettePositions, (std::vector<C2DVector>{C2DVector(100, 200)}));
    EXPECT_EQ(copy->RoadIDs, (std::vector<int32_t>{5}));
    EXPECT_EQ(copy->PositionsAtWellAndUsageCounts.size(), 12u);

    // A slot index outside the three slots is dropped; a list beyond the
    // limit is refused.
    std::string crafted = text;
    const size_t at = crafted.find("<EntertainerPositions");
    ASSERT_NE(at, std::string::npos);
    crafted.replace(crafted.find("<Position>1</Position>", at), 22, "<Position>7</Position>");
    Read(*copy, crafted);
    EXPECT_TRUE(copy->EntertainerPositions.empty());
    // A free index listed twice is kept once.
    market->FreeIndices = {2, 0, 2, 5};
    Read(*copy, Write(*market));
    EXPECT_EQ(copy->FreeIndices, (std::vector<int32_t>{2, 0}));
    market->DecorEntities.assign(65537, 1);
    const std::string huge = Write(*market);
    EXPECT_THROW(Read(*copy, huge), Tw::CException);
    delete copy;
}

TEST_F(MarketplaceTest, WhoMayStartAFestival) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->GetNumberOfFestivals(), 1u);
    EXPECT_TRUE(market->CanStartFestival(0, true));
    EXPECT_FALSE(market->CanStartFestival(2, false));  // beyond the list
    EXPECT_FALSE(market->CanStartFestival(1, false));  // the default festival has no bachelorettes

    // Costs: checked by the start, ignored by the test without costs.
    m_Stocks.Amounts[GoodGold] = 10;
    EXPECT_FALSE(market->CanAffordFestival(0));
    EXPECT_FALSE(market->CanStartFestival(0, true));
    EXPECT_TRUE(market->CanStartFestival(0, false));
    market->StartFestival(0);
    EXPECT_FALSE(market->HostingFestival);
    m_Stocks.Amounts[GoodGold] = 100;

    // A player with one worker and a cathedral cannot; nor without workers.
    Status().Workers = 1;
    EXPECT_TRUE(market->CanStartFestival(0, false));
    Make<CCathedral>(TypeChapel, C2DVector(9000, 9000));
    SetCategories(TypeChapel, {CEntityManager::kCategoryCathedrals});
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    auto* chapel = Make<CCathedral>(TypeChapel, C2DVector(9000, 7000));
    ASSERT_NE(chapel, nullptr);
    EXPECT_FALSE(market->CanStartFestival(0, false));
    Status().Workers = 0;
    EXPECT_FALSE(market->CanStartFestival(0, false));
    Status().Workers = 8;

    // Not while a merchant stands at the marketplace.
    CEntity* merchant = Settler();
    merchant->AttachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, market->GetID(), 0, 0);
    EXPECT_FALSE(market->CanStartFestival(0, false));
    merchant->DetachEntity(ATTACHMENT_MERCHANT_MARKETPLACE, market->GetID(), false);

    // Once within the interval of months, unless the festival ignores it.
    market->LastFestivalMonth = 0;
    m_Calls.Turn = kMonthTurns;
    EXPECT_FALSE(market->CanStartFestival(0, false));
    m_Festivals.Festivals[0].IgnoresFestivalInterval = true;
    EXPECT_TRUE(market->CanStartFestival(0, false));
    m_Festivals.Festivals[0].IgnoresFestivalInterval = false;
    m_Calls.Turn = 2 * kMonthTurns;
    EXPECT_TRUE(market->CanStartFestival(0, false));

    // Without a storehouse nothing starts.
    m_Store->Delete(false);
    EXPECT_FALSE(market->CanStartFestival(0, false));
}

TEST_F(MarketplaceTest, BachloretteCountsShareOutTheRestFromTheFirstEntry) {
    EXPECT_EQ(CMarketplace::DistributeBachlorettes({0.5f, 0.25f}, 5), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(CMarketplace::DistributeBachlorettes({1.0f}, 4), (std::vector<uint32_t>{4}));
    EXPECT_EQ(CMarketplace::DistributeBachlorettes({0.0f, 0.0f, 0.0f}, 4), (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(CMarketplace::DistributeBachlorettes({}, 4), (std::vector<uint32_t>{}));
    // A broken probability brings no more than the festival asks for.
    EXPECT_EQ(CMarketplace::DistributeBachlorettes({50.0f, std::nanf("")}, 3), (std::vector<uint32_t>{3, 0}));
}

TEST_F(MarketplaceTest, AFestivalRunsItsSecondsAndClearsUpBehindIt) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(8);
    Status().BuildingWithDeceasedWorkers = 1;
    CEntity* entertainer = Create(LogicTest::TypeSoldier, C2DVector(2000, 2000));  // no worker
    entertainer->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, market->GetID(), 0, 0);
    market->EntertainerPositions = {1};
    m_Calls.Turn = 1000;
    m_Calls.Callbacks.clear();
    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    EXPECT_EQ(market->FestivalEndTurn, 1600);
    EXPECT_EQ(market->SecondsTillFestivalEnd, 60u);
    EXPECT_TRUE(market->IsFestivalActive());
    EXPECT_EQ(m_Stocks.Amounts[GoodGold], 50u);
    EXPECT_EQ(m_Calls.Count("GameCallback_RegularFestivalStarted(1)"), 1);
    // 8 bachelors and one building without its workers, half as many
    // bachelorettes: 4 of them, shared 2 and 1 plus the rest from the first.
    EXPECT_EQ(market->GetNumberOfBachlors(), 8u);
    const std::vector<CEntity*> brides = Brides(*market);
    ASSERT_EQ(brides.size(), 4u);
    std::vector<uint32_t> order;
    for (CEntity* bride : brides) {
        ASSERT_NE(bride, nullptr);
        order.push_back(dynamic_cast<CFestivalBride*>(bride->GetSpouseBehavior())->Place);
    }
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3}));
    // The entertainer keeps slot 1: of three tables' slots, 0 and 2 remain.
    EXPECT_EQ(market->TablePositions, (std::vector<uint32_t>{0, 2}));
    ASSERT_EQ(market->DecorEntities.size(), 1u);
    CEntity* decor = m_Manager->LookupEntityByID(static_cast<uint32_t>(market->DecorEntities[0]));
    ASSERT_NE(decor, nullptr);
    EXPECT_EQ(decor->Position, C2DVector(5000, 6500));
    // Places on rings between the footprint and the festival radius, handed
    // out in the order they were laid (the innermost first).
    ASSERT_FALSE(market->BachlorettePositions.empty());
    const C2DVector first = market->TakeBachlorettePosition();
    EXPECT_LT((first - market->Position).GetLength(), 800.0f);
    for (const C2DVector& place : market->BachlorettePositions) {
        EXPECT_LT((place - market->Position).GetLength(), 1500.0f);
        EXPECT_FALSE(market->IsNearFestivalSpot(place, 0.0f));
    }
    EXPECT_FALSE(market->CanStartFestival(0, false));  // one at a time
    EXPECT_FALSE(market->CanFitAnotherMerchant());

    // Guests: a worker, one who waits for the end, an equipment builder.
    CEntity* guest = Settler();
    market->AttendFestival(guest->GetID());
    CEntity* listener = Settler();
    market->RegisterForFestivalEnd(listener->GetID());
    market->RegisterForFestivalEnd(listener->GetID());
    EXPECT_EQ(market->ObserverEntities.Count(kAttachmentFestivalEndListener), 1u);
    CEntity* builder = Settler();
    EXPECT_TRUE(market->NeedsMoreFestivalEquipment());
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(builder->GetID()), 0);
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(builder->GetID()), -1);
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(Settler()->GetID()), 1);
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(Settler()->GetID()), 2);
    EXPECT_FALSE(market->NeedsMoreFestivalEquipment());
    for (CEntity* settler : {guest, listener, brides[0], entertainer}) {
        settler->AddEventHandler(EVENT_FESTIVAL_ENDED, new CEventRecorder(EventsOf(settler)));
    }

    Seconds(*market, 54);
    EXPECT_EQ(market->GetFestivalSecondsElapsed(), 54u);
    EXPECT_TRUE(market->IsFestivalAlmostOver());  // 54 / 60 reaches 0.9
    Seconds(*market, 5);
    EXPECT_TRUE(market->HostingFestival);
    m_Calls.Callbacks.clear();
    Seconds(*market, 1);
    EXPECT_FALSE(market->HostingFestival);
    EXPECT_EQ(market->Bachlors, 0xFFFFFFFFu);
    EXPECT_TRUE(decor->IsRemoved());
    EXPECT_TRUE(market->DecorEntities.empty());
    for (CEntity* settler : {guest, listener, brides[0], entertainer}) {
        EXPECT_EQ(std::count(EventsOf(settler).begin(), EventsOf(settler).end(), EVENT_FESTIVAL_ENDED), 1);
    }
    EXPECT_EQ(m_Calls.Callbacks, (std::vector<std::string>{"GameCallback_RegularFestivalEnded(1)",
                                                           "queued GameCallback_Feedback_NewCouplesAfterFestival(1,0,0,0)"}));
    Seconds(*market, 3);  // the clock stands without a festival
    EXPECT_EQ(m_Calls.Callbacks.size(), 2u);
}

// The bachelorettes' types are shuffled with the game logic's own random
// source: k from 1 up swaps with a draw below k + 1, so that a replay from
// the same seed brings the same bachelorettes in the same order.
TEST_F(MarketplaceTest, TheBachlorettesTypesAreShuffledByTheLogicsRandomSource) {
    auto& other = AddTyped<CSettlerProps>(TypeOtherBride, "U_OtherBride",
                                          "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>");
    other.Class = CSettler::kClassId;
    other.Behaviors = {&m_BrideProps};
    m_Festivals.Festivals[0].Bachlorettes[1].EntityType = TypeOtherBride;
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(8);  // 4 bachelorettes: 3 of the first type, 1 of the other
    for (const uint32_t seed : {4242u, 77u, 1000u}) {
        SCOPED_TRACE(seed);
        market->EndFestival();
        market->LastFestivalMonth = -1;
        m_Stocks.Amounts[GoodGold] = 100;
        std::vector<uint32_t> expected{TypeBride, TypeBride, TypeBride, TypeOtherBride};
        Tw::CRandom16 replay;
        replay.Seed = seed;
        for (size_t k = 1; k < expected.size(); ++k) std::swap(expected[k], expected[replay.Random(static_cast<uint32_t>(k + 1))]);
        GetLogicRandom16("test").Seed = seed;
        market->StartFestival(0);
        ASSERT_TRUE(market->HostingFestival);
        std::vector<uint32_t> types(4, 0);
        for (CEntity* bride : Brides(*market)) {
            const uint32_t place = dynamic_cast<CFestivalBride*>(bride->GetSpouseBehavior())->Place;
            ASSERT_LT(place, types.size());
            types[place] = bride->EntityType;
        }
        EXPECT_EQ(types, expected);
    }
}

// Without wobble the places lie on rings: each odd ring starts half a step
// round, and they are handed out innermost first, in the order laid.
TEST_F(MarketplaceTest, BachlorettePlacesLieOnRingsAndEveryOddRingStartsHalfAStepRound) {
    m_Festivals.BachloretteWobbleDistance = 0.0f;
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    const float spacing = m_Festivals.MinimalBachloretteDistance;
    const C2DVector first = market->TakeBachlorettePosition() - market->Position;
    const float inner = first.GetLength();
    EXPECT_NEAR(std::atan2(first.Y, first.X), 0.0f, 1e-4f);
    // The first place of the next ring.
    C2DVector next;
    while (!market->BachlorettePositions.empty()) {
        next = market->TakeBachlorettePosition() - market->Position;
        ASSERT_GE(next.GetLength(), inner - 0.5f);  // never back to an inner ring
        if (next.GetLength() > inner + 1.0f) break;
    }
    const float radius = next.GetLength();
    EXPECT_NEAR(radius, inner + spacing, 0.5f);
    const float step = 6.2831855f / std::trunc(2.0f * radius * 3.1415927f / spacing);
    EXPECT_NEAR(std::atan2(next.Y, next.X), step * 0.5f, 1e-3f);
}

TEST_F(MarketplaceTest, BrokenFestivalNumbersStayWithinBounds) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    // A negative ratio brings no bachelorettes beyond one per table.
    m_Festivals.Festivals[0].BachloretteToBachlorRatio = -1.0f;
    // Rings 1 apart out to a radius of a million: far more places than a
    // stored list holds.
    m_Festivals.MinimalBachloretteDistance = 1.0f;
    m_Festivals.FestivalRadius = 1.0e6f;
    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    EXPECT_EQ(Brides(*market).size(), 3u);
    EXPECT_FALSE(market->BachlorettePositions.empty());
    EXPECT_LE(market->BachlorettePositions.size(), CMarketplace::kMaxStoredEntries);
    const std::string text = Write(*market);
    auto* copy = dynamic_cast<CMarketplace*>(NewEntityOfClass(CMarketplace::kClassId));
    ASSERT_NE(copy, nullptr);
    EXPECT_NO_THROW(Read(*copy, text));
    EXPECT_EQ(copy->BachlorettePositions.size(), market->BachlorettePositions.size());
    delete copy;

    // A spacing that is no positive number lays no rings (they would never
    // grow): each bachelorette then stands at a random place in the radius.
    for (const float spacing : {0.0f, -400.0f, std::nanf("")}) {
        SCOPED_TRACE(spacing);
        market->EndFestival();
        market->LastFestivalMonth = -1;
        m_Stocks.Amounts[GoodGold] = 100;
        m_Festivals.MinimalBachloretteDistance = spacing;
        m_Festivals.FestivalRadius = 1500.0f;
        market->StartFestival(0);
        ASSERT_TRUE(market->HostingFestival);
        EXPECT_TRUE(market->BachlorettePositions.empty());
        EXPECT_LE((market->TakeBachlorettePosition() - market->Position).GetLength(), 1500.0f + 150.0f);
    }
}

TEST_F(MarketplaceTest, CouplesFormAtTheFestivalUpToTwoSpousesAWorkplace) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    CEntity* worker = Settler();
    EXPECT_FALSE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), 1.0f));  // no festival
    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    EXPECT_FALSE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), 1.0f));  // no workplace
    CBuilding* house = Build(TypeHouse, C2DVector(8000, 3000));
    worker->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, house->GetID(), 0, 0);
    // A probability of at least 1 always pairs them.
    EXPECT_TRUE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), 1.0f));
    EXPECT_EQ(market->WorkersThatFoundSpousesAtFestival, 1u);
    EXPECT_FALSE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), -1.0f));
    market->SetForceGetSpouseAtFestival(true);
    EXPECT_TRUE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), -1.0f));
    EXPECT_EQ(market->WorkersThatFoundSpousesAtFestival, 1u);  // a forced pair is not counted
    Settler()->AttachEntity(ATTACHMENT_SPOUSE_WORKPLACE, house->GetID(), 0, 0);
    Settler()->AttachEntity(ATTACHMENT_SPOUSE_WORKPLACE, house->GetID(), 0, 0);
    EXPECT_FALSE(market->AttemptToTurnFestivalCompanyIntoSpouse(worker->GetID(), 1.0f));
}

// Workers at a running festival: each finds the nearest free attending
// bachelorette as company, she hears of it, a pair marries.
TEST_F(MarketplaceTest, WorkersFindCompanyAtTheFestivalAndMarry) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    CBuilding* house = Build(TypeHouse, C2DVector(8000, 3000));
    const auto worker = [&](C2DVector position) {
        auto* settler = dynamic_cast<CSettler*>(Create(TypeWorkerSettler, position, 1, 0, CSettler::kClassId));
        settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, house->GetID(), 0, 0);
        return settler;
    };
    const auto run = [](CEntity* entity, uint32_t type, uint32_t list) {
        CTaskArgsTaskListID task;
        task.TaskType = type;
        task.TaskList = list;
        entity->HandleTask(task);
    };
    const auto listOf = [](CEntity* entity) {
        const STaskListItem* item = entity->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0u;
    };
    CSettler* first = worker(C2DVector(6000, 6000));
    CEntity* near = Create(TypeBride, C2DVector(6100, 6000));
    CEntity* far = Create(TypeBride, C2DVector(7000, 6000));
    for (CEntity* bride : {near, far}) bride->AttachEntity(ATTACHMENT_ATTENDING_FESTIVAL, market->GetID(), 0, 0);
    run(first, TASK_ATTEMPT_TO_FIND_COMPANY_AT_FESTIVAL, 102);
    EXPECT_FALSE(first->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL));  // no festival
    Bachelors(2);
    market->StartFestival(0);
    ASSERT_TRUE(market->IsFestivalActive());
    run(first, TASK_ATTEMPT_TO_FIND_COMPANY_AT_FESTIVAL, 102);
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL), near->GetID());
    EXPECT_EQ(listOf(first), 102u);
    auto& behavior = *first->GetBehavior<CWorkerBehavior>();
    EXPECT_EQ(behavior.CompanyPosition, near->GetPosition());
    run(first, TASK_NOTIFIY_COMPANY_OF_PRESENCE, 102);
    EXPECT_EQ(near->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL), first->GetID());
    // The next worker passes over the bachelorette held as company.
    CSettler* second = worker(C2DVector(6000, 6100));
    run(second, TASK_ATTEMPT_TO_FIND_COMPANY_AT_FESTIVAL, 102);
    EXPECT_EQ(second->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL), far->GetID());

    // The wait lasts while the festival runs and the company is not at its
    // dance position; a worker without company does not wait.
    EXPECT_EQ(behavior.HandleStateCompanyArrival(1000), -1);
    EXPECT_EQ(worker(C2DVector(6000, 6200))->GetBehavior<CWorkerBehavior>()->HandleStateCompanyArrival(1000), -2);
    // Marrying: a forced pair becomes spouses of the worker and its home.
    market->SetForceGetSpouseAtFestival(true);
    run(first, TASK_ATTEMPT_TO_TURN_COMPANY_INTO_SPOUSE, 0);
    EXPECT_TRUE(behavior.HasSpouse());
    EXPECT_EQ(near->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKPLACE), house->GetID());
    first->SetTaskList(101, true, true);
    run(first, TASK_CHECK_IF_FOUND_SPOUSE_AT_FESTIVAL, 102);
    EXPECT_EQ(listOf(first), 102u);
    // A married worker looks for no company.
    first->DetachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, near->GetID(), false);
    run(first, TASK_ATTEMPT_TO_FIND_COMPANY_AT_FESTIVAL, 101);
    EXPECT_FALSE(first->ObservesEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL));
}

// A stand position avoids blocked squares and the festival's spots; in a
// walled corner it is the centre itself.
TEST_F(MarketplaceTest, AStandPositionFallsBackToTheCentre) {
    auto* settler = dynamic_cast<CSettler*>(Create(TypeWorkerSettler, C2DVector(3000, 3000), 1, 0, CSettler::kClassId));
    auto& behavior = *settler->GetBehavior<CWorkerBehavior>();
    const C2DVector centre(3050, 3050);
    EXPECT_EQ(behavior.GetStandPosition(centre, 0.0f), centre + C2DVector(120, 0));
    m_Recorder.Blocked.insert({CRecordingLandscape::Square(3170), CRecordingLandscape::Square(3050)});
    const C2DVector second = behavior.GetStandPosition(centre, 0.0f);
    EXPECT_NEAR(second.X, centre.X + 84.85f, 0.01f);
    EXPECT_NEAR(second.Y, centre.Y + 84.85f, 0.01f);
    for (int32_t dx = -2; dx <= 2; ++dx) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            m_Recorder.Blocked.insert({CRecordingLandscape::Square(3050) + dx, CRecordingLandscape::Square(3050) + dy});
        }
    }
    EXPECT_EQ(behavior.GetStandPosition(centre, 0.0f), centre);
}

TEST_F(MarketplaceTest, RemovalEndsARunningFestival) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    const std::vector<CEntity*> brides = Brides(*market);
    ASSERT_FALSE(brides.empty());
    // A table stands and a worker attends when the marketplace goes.
    m_Festivals.Festivals[0].Tables[0].EntityType = TypeDecor;
    CEntity* builder = Settler();
    ASSERT_EQ(market->RegisterFestivalEquipmentBuilder(builder->GetID()), 0);
    market->PlaceFestivalTable(builder->GetID(), 0);
    ASSERT_EQ(market->ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT), 1u);
    CEntity* table = m_Manager->LookupEntityByID(BuildingSupport::LinkedTo(market->ObserverEntities, ATTACHMENT_FESTIVAL_EQUIPMENT)[0]);
    ASSERT_NE(table, nullptr);
    CEntity* guest = Settler();
    market->AttendFestival(guest->GetID());
    for (CEntity* settler : {guest, brides[0]}) {
        settler->AddEventHandler(EVENT_FESTIVAL_ENDED, new CEventRecorder(EventsOf(settler)));
    }
    m_Calls.Callbacks.clear();
    market->Delete(false);
    EXPECT_FALSE(market->HostingFestival);
    EXPECT_EQ(m_Calls.Count("GameCallback_RegularFestivalEnded(1)"), 1);
    EXPECT_TRUE(table->IsRemoved());
    for (CEntity* settler : {guest, brides[0]}) {
        EXPECT_EQ(std::count(EventsOf(settler).begin(), EventsOf(settler).end(), EVENT_FESTIVAL_ENDED), 1);
    }
}

TEST_F(MarketplaceTest, TablesStandAtTheirSlotsAndGoWithTheFestival) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    CFestivalTable& table = m_Festivals.Festivals[0].Tables[1];
    table.EntityType = TypeDecor;
    CEntity* builder = Settler(C2DVector(5000, 3000));
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(builder->GetID()), -1);  // no festival
    market->StartFestival(0);
    ASSERT_EQ(market->TablePositions, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(market->RegisterFestivalEquipmentBuilder(builder->GetID()), 0);
    // The builder faces the entrance of the table's slot.
    const C2DVector entrance = market->GetMarketSlotPosition(1);
    EXPECT_FLOAT_EQ(market->GetTableBuildAngle(builder->GetID(), 1), builder->Position.GetAngleTo(entrance));
    EXPECT_FLOAT_EQ(market->GetTableBuildAngle(builder->GetID(), 3), 0.0f);
    EXPECT_FLOAT_EQ(market->GetTableBuildAngle(Settler()->GetID(), 1), 0.0f);
    // Beside the entrance, a quarter turn from the way to the marketplace,
    // as far out as the table's blocking reaches plus 200.
    const C2DVector spot = market->GetFestivalTablePosition(1);
    const C2DVector toCentre = (market->Position - entrance).GetNormalized();
    EXPECT_NEAR((spot - entrance).GetLength(), std::sqrt(2.0f) * 300.0f + 200.0f, 0.5f);  // the build-blocking corner
    EXPECT_NEAR(toCentre.X * (spot - entrance).X + toCentre.Y * (spot - entrance).Y, 0.0f, 0.5f);
    EXPECT_EQ(market->GetFestivalTablePosition(5), C2DVector(0, 0));

    CEntity* decorTable = nullptr;
    market->PlaceFestivalTable(builder->GetID(), 1);
    EXPECT_EQ(builder->ObservedEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT_BUILDER), 0u);
    ASSERT_EQ(market->ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT), 1u);
    decorTable = m_Manager->LookupEntityByID(BuildingSupport::LinkedTo(market->ObserverEntities, ATTACHMENT_FESTIVAL_EQUIPMENT)[0]);
    ASSERT_NE(decorTable, nullptr);
    EXPECT_EQ(decorTable->Position, entrance);
    EXPECT_NEAR(decorTable->Orientation, entrance.GetAngleTo(market->Position), 1e-5f);
    // A table's out-stock receives the goods it offers.
    CFestivalTable& beer = m_Festivals.Festivals[0].Tables[2];
    beer.EntityType = TypeBeerTable;
    beer.OfferedGoods = CGoodAmounts{{{GoodWood, 5}, {GoodStone, 7}}};
    CEntity* stocked = Settler(C2DVector(5000, 3000));
    ASSERT_EQ(market->RegisterFestivalEquipmentBuilder(stocked->GetID()), 1);
    market->PlaceFestivalTable(stocked->GetID(), 2);
    ASSERT_EQ(market->ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT), 2u);
    CEntity* beerTable = nullptr;
    for (uint32_t id : BuildingSupport::LinkedTo(market->ObserverEntities, ATTACHMENT_FESTIVAL_EQUIPMENT)) {
        if (id != decorTable->GetID()) beerTable = m_Manager->LookupEntityByID(id);
    }
    ASSERT_NE(beerTable, nullptr);
    const auto* stock = dynamic_cast<const CStockOutBehavior*>(beerTable->GetBehaviorByClass(CStockOutBehavior::kClassId));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetStoredAmount(GoodWood), 5u);
    EXPECT_EQ(stock->GetStoredAmount(GoodStone), 7u);
    // A table without its type makes nothing.
    market->PlaceFestivalTable(builder->GetID(), 0);
    EXPECT_EQ(market->ObserverEntities.Count(ATTACHMENT_FESTIVAL_EQUIPMENT), 2u);

    // The festival's end takes the tables away.
    market->EndFestival();
    EXPECT_TRUE(decorTable->IsRemoved());
    EXPECT_TRUE(beerTable->IsRemoved());
}

TEST_F(MarketplaceTest, AnEntertainerAtAFestivalSendsTheGuestsOffItsSlot) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    m_Festivals.Festivals[0].Tables.resize(1);
    market->StartFestival(0);
    ASSERT_EQ(market->TablePositions, (std::vector<uint32_t>{0}));
    CEntity* entertainer = Create(LogicTest::TypeSoldier, C2DVector(2000, 2000));
    entertainer->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, market->GetID(), 0, 0);
    const C2DVector slot = market->GetMarketSlotPosition(2);
    CEntity* near = Settler(slot + C2DVector(100, 0));
    CEntity* far = Settler(slot + C2DVector(1000, 0));
    // During a festival the highest index that neither a table nor an
    // entertainer holds, even one a merchant would hold.
    market->FreeIndices.clear();
    EXPECT_EQ(market->TakeEntertainerPosition(entertainer->GetID()), 2);
    EXPECT_EQ(std::count(EventsOf(near).begin(), EventsOf(near).end(), EVENT_LEAVE_FOR_ENTERTAINER), 1);
    EXPECT_TRUE(EventsOf(far).empty());
    EXPECT_TRUE(market->IsNearFestivalSpot(slot + C2DVector(0, 250), 0.0f));   // 300 around an entertainer
    EXPECT_FALSE(market->IsNearFestivalSpot(slot + C2DVector(0, 350), 0.0f));
    EXPECT_TRUE(market->IsNearFestivalSpot(slot + C2DVector(0, 350), 100.0f));
    EXPECT_FALSE(market->IsValidFestivalPosition(slot + C2DVector(0, 250)));
    EXPECT_FALSE(market->IsValidFestivalPosition(market->Position + C2DVector(0, 1600)));  // beyond the radius
    market->EndFestival();
    EXPECT_TRUE(market->IsValidFestivalPosition(slot));
}

TEST_F(MarketplaceTest, GuestsAreCountedAndPlacedWhileTheFestivalRuns) {
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    Bachelors(2);
    m_Calls.Turn = 100;
    EXPECT_EQ(market->GetNumberOfBachlors(), 2u);
    Bachelors(1);
    m_Calls.Turn = 120;
    EXPECT_EQ(market->GetNumberOfBachlors(), 2u);  // counted again after 20 turns
    m_Calls.Turn = 121;
    EXPECT_EQ(market->GetNumberOfBachlors(), 3u);
    EXPECT_FALSE(market->NeedsMoreFestivalGuests(false));

    market->StartFestival(0);
    ASSERT_TRUE(market->HostingFestival);
    // Limit 12: workers come while fewer than 12 attend; bachelors only
    // while the spouses at the festival and the bachelors stay below it.
    EXPECT_TRUE(market->NeedsMoreFestivalGuests(false));
    EXPECT_TRUE(market->NeedsMoreFestivalGuests(true));
    for (int32_t i = 0; i < 9; ++i) Settler()->AttachEntity(ATTACHMENT_SPOUSES_AT_FESTIVAL, market->GetID(), 0, 0);
    EXPECT_FALSE(market->NeedsMoreFestivalGuests(true));
    for (int32_t i = 0; i < 12; ++i) market->AttendFestival(Settler()->GetID());
    EXPECT_FALSE(market->NeedsMoreFestivalGuests(false));

    // With the laid places taken, a random free place within the radius.
    market->BachlorettePositions.clear();
    for (int32_t i = 0; i < 5; ++i) {
        const C2DVector place = market->TakeBachlorettePosition();
        // The test landscape's free place lies (150, -150) from the asked one.
        EXPECT_LE((place - market->Position).GetLength(), m_Festivals.FestivalRadius + 150.0f * std::sqrt(2.0f));
        EXPECT_FALSE(market->IsNearFestivalSpot(place, 0.0f));
    }
    // The festival is over on its last turn.
    m_Calls.Turn = static_cast<uint32_t>(market->FestivalEndTurn);
    EXPECT_FALSE(market->IsFestivalActive());
    EXPECT_FALSE(market->NeedsMoreFestivalGuests(false));
}

TEST_F(MarketplaceTest, TheRoadRingIsLaidWhenSetUpAndGoesWithTheMarketplace) {
    std::unique_ptr<CRoadManager> roads = CRoadManager::Create();
    ASSERT_NE(roads, nullptr);
    roads->Reset(256, 256);
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    market->SetOrientation(1.5707964f);
    market->OnSetUpCompleted();
    ASSERT_EQ(market->RoadIDs.size(), 3u);
    const CRoad* first = roads->GetRoad(static_cast<uint32_t>(market->RoadIDs[0]));
    ASSERT_NE(first, nullptr);
    // (-500, -500) and (500, -500) turned a quarter: (5500, 4500) to (5500, 5500).
    EXPECT_NEAR(first->GetStartPoint().X, 5500.0f, 0.1f);
    EXPECT_NEAR(first->GetStartPoint().Y, 4500.0f, 0.1f);
    EXPECT_NEAR(first->GetEndPoint().Y, 5500.0f, 0.1f);
    EXPECT_FALSE(first->GetIsTrail());
    // Not splittable, so a saved map leaves the ring to the marketplace.
    std::vector<SMapRoad> exported;
    roads->ExportRoads(exported);
    ASSERT_EQ(exported.size(), 3u);
    for (const SMapRoad& road : exported) EXPECT_FALSE(road.CanBeSplit);
    market->Delete(false);
    EXPECT_EQ(roads->GetRoads().size(), 0u);

    // A ring leaving the map lays only the roads inside it.
    CMarketplace* edge = Market(C2DVector(200, 200));
    ASSERT_NE(edge, nullptr);
    edge->OnSetUpCompleted();
    EXPECT_TRUE(edge->RoadIDs.empty());
    // A road point far off any map lays no road to it.
    auto& props = const_cast<CMarketplaceProps&>(*edge->GetMarketplaceProps());
    props.RoadPoints = {C2DVector(-500, -500), C2DVector(500, -500), C2DVector(1.0e30f, 0)};
    CMarketplace* far = Market();
    ASSERT_NE(far, nullptr);
    far->OnSetUpCompleted();
    EXPECT_EQ(far->RoadIDs.size(), 1u);
}

TEST_F(MarketplaceTest, TheGuiAsksForMarketplacesAndBuildingMerchants) {
    struct CBuildingMerchant final : CBehavior {
        uint32_t GetClassIdentifier() const override { return kBuildingMerchantBehaviorClassId; }
        void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    };
    CMarketplace* market = Market();
    ASSERT_NE(market, nullptr);
    CGUIInterface gui;
    EXPECT_TRUE(gui.IsMarketplace(market->GetID()));
    EXPECT_FALSE(gui.IsMarketplace(m_Store->GetID()));
    EXPECT_FALSE(gui.IsMarketplace(0));
    EXPECT_EQ(gui.HasBuildingMerchant(0), 0);
    EXPECT_EQ(gui.HasBuildingMerchant(market->GetID()), 2);
    market->AddBehavior(new CBuildingMerchant());
    EXPECT_EQ(gui.HasBuildingMerchant(market->GetID()), 1);
}

}  // namespace
}  // namespace BuildingTest
