// The logic's GUI interface over a game logic with its real parts and a new
// map: forwarding, the none answers for bad identifiers and players, the
// placement permission with its script callback, the road cost test, the
// free-position search and wall-end snapping.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/GameLogic/tests/QueryAnswers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/LogicServiceObjects.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/System/Fpu.h"

namespace {

using EGL::C2DVector;

constexpr uint32_t kHouseType = 5;      // a building of 4 x 4 squares
constexpr uint32_t kCathedralType = 6;  // a building of category 1
constexpr uint32_t kUnitType = 7;       // access category 3
constexpr uint32_t kTurretType = 8;     // a turret of 2 x 2 squares
constexpr uint32_t kSettlerType = 9;    // a settler
constexpr uint32_t kLeaderType = 10;    // a military leader
constexpr uint32_t kGateType = 11;      // a wall gate
constexpr uint32_t kWallTurretType = 12;  // a wall turret
constexpr uint32_t kSiteType = 13;        // a construction site
constexpr const char* kTestTaskList = "TL_GUITest";  // registered, no file

// Answers the value queries it is given and reports an interactive object's
// state.
class CAnsweringBehavior final : public EGL::CBehavior, public EGL::IInteractiveObjectState {
public:
    static constexpr uint32_t kClassId = 0x7E57A001u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The identifier is stored first because GetEntity takes no argument and finds the entity
    // through it. One handler then serves four queries. IsSiegeTower is not among them, which is
    // why EntityQueriesForwardToTheEntity expects false for it while the other flags are true.
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        EGL::CEntity* entity = GetEntity();
        for (uint32_t id : {EGL::GUIQueryEvents::IsHero, EGL::GUIQueryEvents::MerchantValue, EGL::GUIQueryEvents::IsThief,
                            EGL::GUIQueryEvents::CanSiegeTowerDock}) {
            entity->AddEventHandler(id, EGL::NewHandler<Tw::CEvent>(this, &CAnsweringBehavior::Answer));
        }
    }
    // GetInteractiveObjectState turns this into 0 for false and 1 for true. A living entity
    // without such a behavior gives 2.
    bool IsStateSet() const override { return StateSet; }

    // The class of the event decides the answer, not its identifier: a bool query gets true, an
    // int query gets 42, and an event of another class passes unchanged.
    void Answer(Tw::CEvent& event) {
        if (auto* flag = dynamic_cast<EGL::CEventGetValueBool*>(&event)) flag->Result = true;
        if (auto* number = dynamic_cast<EGL::CEventGetValueInt*>(&event)) number->Result = 42;
    }

    bool StateSet = false;
};

using GUITest::CQueryAnswers;

// Takes the place of the logic's wall planner through SetWallPlanChecks, so the snapping can be
// tested without real wall types. A plan is refused for a start west of the map or, where costs
// count, while Affordable is false.
class CWallChecksFake final : public EGL::IWallPlanChecks {
public:
    // Reads the first point, so the plan must hold at least one. A start with X below 0 is
    // refused; Y is not looked at.
    bool IsStartValid(EGL::CWallPlan& plan) override {
        ++Checks;
        return plan.Points.front().X >= 0.0f;
    }
    bool IsValid(EGL::CWallPlan&) override {
        ++Checks;
        return true;
    }
    bool CanAfford(EGL::CWallPlan&) override { return Affordable; }
    // Writes the first point and nothing else, as SetEndPosition does with the last one. The
    // snapping test relies on this when it expects the end to stay at (4000, 3000) after the start
    // has moved.
    void SetStartPosition(EGL::CWallPlan& plan, const C2DVector& position) override { plan.Points.front() = position; }
    void SetEndPosition(EGL::CWallPlan& plan, const C2DVector& position) override { plan.Points.back() = position; }
    // One part of the snap radius, the same for each turret type. Together with a
    // WallTurretPlacementSnapDistance of 100 it makes the 400 that SnapWallPlanEndToTurret
    // reports.
    float GetTurretSnapValue(uint32_t) override { return 300.0f; }

    bool Affordable = true;
    int Checks = 0;
};

// The player's storehouse holds a stock of goods.
class CStockServices final : public EGL::IPlayerServices, public EGL::IGoodStock {
public:
    // Each player gets the same storehouse, 77, and GetOutStock knows no other number. A refusal
    // for player 9 in the road test therefore can't come from missing goods.
    uint32_t GetStoreHouseID(int32_t) const override { return 77; }
    // The object is its own stock. The cast is needed because this method is const while the
    // caller gets a stock it may change. The caller doesn't own the result.
    EGL::IGoodStock* GetOutStock(uint32_t id) const override {
        return id == 77 ? const_cast<CStockServices*>(this) : nullptr;
    }
    // A good without an entry is not available, even when the amount asked for is 0.
    bool HasAvailableAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Goods.find(good);
        return found != Goods.end() && found->second >= amount;
    }
    void RemoveAmount(uint32_t good, uint32_t amount) override { Goods[good] -= amount; }
    void AddAmount(uint32_t good, uint32_t amount) override { Goods[good] += amount; }
    bool CanStoreAmount(uint32_t, uint32_t) const override { return true; }

    std::map<uint32_t, uint32_t> Goods;
};

// Holds the props objects by value or unique_ptr and gives the logic their addresses. The members
// are destroyed after TearDown has run, so the logic is gone before the props it points to.
class CGUIInterfaceTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        const std::vector<std::pair<uint32_t, const char*>> names = {
            {kHouseType, "B_House"}, {kCathedralType, "B_Cathedral"}, {kUnitType, "U_Unit"}, {kTurretType, "B_Turret"}, {kSettlerType, "U_Settler"}};
        // The returned number must be the wished one, because the constants serve as indices into
        // the props table. A number or name already taken would stop SetUp here.
        for (const auto& [type, name] : names) ASSERT_EQ(types->RegisterID(name, type), type);
        ASSERT_EQ(types->RegisterID("U_Leader", kLeaderType), kLeaderType);
        ASSERT_EQ(types->RegisterID("XW_Gate", kGateType), kGateType);
        ASSERT_EQ(types->RegisterID("XW_Turret", kWallTurretType), kWallTurretType);
        ASSERT_EQ(types->RegisterID("B_Site", kSiteType), kSiteType);
        // A task list without a file (the logic reads every list once and
        // locks the names when it is made).
        m_TaskList = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey)->RegisterID(kTestTaskList);
        ASSERT_NE(m_TaskList, 0u);
        // The order of this list fixes the places in m_Buildings: 0 is the house, 1 the cathedral,
        // 2 the turret. The SetProps calls below and the tests that edit m_Buildings[0] depend on
        // it.
        for (uint32_t type : {kHouseType, kCathedralType, kTurretType}) {
            auto& props = m_Buildings.emplace_back(std::make_unique<EGL::CBuildingProps>());
            props->Class = EGL::CBuilding::kClassId;
            props->AccessCategory = 7;
            props->ForceNoPlayer = false;
            // Half the side length around the centre. 100 gives an area of 200 x 200, which is 2 x
            // 2 squares of 100 units, and 200 gives 4 x 4 squares.
            const float half = type == kTurretType ? 100.0f : 200.0f;
            props->BlockingAreas = {{C2DVector(-half, -half), C2DVector(half, half)}};
            props->BuildBlockingAreas = props->BlockingAreas;
            props->FlattenOnBuild = false;
            // The category is kept twice, as a list entry and as a bit: category 1 is the mask
            // value 2. Both are set so that they agree. The cathedral rule and IsPlayerCathedral
            // are tested with this type.
            if (type == kCathedralType) {
                props->EntityCategories = {1};
                props->CategoryMask = uint64_t{1} << 1;
            }
        }
        m_Unit.AccessCategory = 3;
        m_Unit.ForceNoPlayer = false;
        m_Unit.MaxHealth = 250;
        m_EntitiesProps.Reset(types);
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kHouseType, m_Buildings[0].get());
        m_EntitiesProps.SetProps(kCathedralType, m_Buildings[1].get());
        m_EntitiesProps.SetProps(kTurretType, m_Buildings[2].get());
        m_EntitiesProps.SetProps(kUnitType, &m_Unit);
        // Settler and leader differ from m_Unit by their Class. The access category is 3 for all
        // three, so a test that tells them apart sees the effect of the entity's class.
        m_Settler.Class = EGL::CSettler::kClassId;
        m_Settler.AccessCategory = 3;
        m_Settler.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(kSettlerType, &m_Settler);
        m_Leader.Class = EGL::CMilitaryLeader::kClassId;
        m_Leader.AccessCategory = 3;
        m_Leader.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(kLeaderType, &m_Leader);
        // The two props have different types, and a braced list in a range loop needs a single
        // one, hence the casts to the common base. Class is set afterwards because it differs
        // between them.
        for (EGL::CWallBaseProps* wall : {static_cast<EGL::CWallBaseProps*>(&m_Gate),
                                          static_cast<EGL::CWallBaseProps*>(&m_WallTurret)}) {
            wall->AccessCategory = 7;
            wall->ForceNoPlayer = false;
            wall->MaxHealth = 100;
        }
        m_Gate.Class = EGL::CWallGate::kClassId;
        m_WallTurret.Class = EGL::CWallTurret::kClassId;
        m_EntitiesProps.SetProps(kGateType, &m_Gate);
        m_EntitiesProps.SetProps(kWallTurretType, &m_WallTurret);
        m_Site.Class = EGL::CConstructionSite::kClassId;
        m_Site.AccessCategory = 7;
        m_Site.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(kSiteType, &m_Site);
        // Names and props have to be complete by now: the logic locks names when it is made, and
        // the map and its entities come after it.
        Create();
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        // Player 1 owns the west of the map up to column 48, player 2 the
        // rest.
        EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
        ASSERT_NE(territories, nullptr);
        // The returned numbers are what the grid cells store. The first argument is the owning
        // player, so ownership of ground follows from the cell's territory.
        const uint32_t west = territories->CreateTerritory(1, "West", 0);
        const uint32_t east = territories->CreateTerritory(2, "East", 0);
        for (uint32_t row = 0; row < territories->GetGridY(); ++row) {
            for (uint32_t column = 0; column < territories->GetGridX(); ++column) {
                // Column 47 is the last one of player 1 and column 48 the first one of player 2.
                // Tests that place buildings for player 2 therefore use a far eastern position
                // such as X = 5600.
                territories->SetTerritoryIDAt(column < 48 ? west : east, static_cast<int32_t>(column),
                                              static_cast<int32_t>(row));
            }
        }
        m_GUI = m_Logic->GetGUIInterface();
        ASSERT_NE(m_GUI, nullptr);
    }

    // Runs in the reverse order of SetUp: first what Create made, then the base fixture.
    void TearDown() override {
        Destroy();
        CMapTest::TearDown();
    }

    // The player defaults to 1, the owner of the west. The result is 0 when no entity was made,
    // and several tests use it unchecked, so positions should be free and on the map.
    uint32_t Make(uint32_t type, const C2DVector& position, int32_t player = 1) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        return m_Logic->CreateEntity(creator, true);
    }

    // The result is null for an identifier without an entity. Most callers use it at once, so they
    // must pass one that Make has just returned.
    EGL::CEntity* Entity(uint32_t id) { return EGL::GetEntityManager()->LookupEntityByID(id); }
    EGL::CLandscape& Landscape() { return m_Logic->GetMapLandscape()->Get(); }
    // Takes away the const so that a test can alter a value the logic itself reads. The change
    // stays in force after the call, not just for one query.
    EGL::CLogicProperties& Properties() { return const_cast<EGL::CLogicProperties&>(*m_Logic->GetLogicProperties()); }

    std::vector<std::unique_ptr<EGL::CBuildingProps>> m_Buildings;
    EGL::CEntityProps m_Unit;
    EGL::CSettlerProps m_Settler;
    EGL::CSettlerProps m_Leader;
    EGL::CWallGateProps m_Gate;
    EGL::CWallTurretProps m_WallTurret;
    EGL::CBuildingProps m_Site;
    uint32_t m_TaskList = 0;
    // Borrowed from the logic: set at the end of SetUp, not deleted here, and not to be used after
    // Destroy.
    EGL::IGUIInterface* m_GUI = nullptr;
};

TEST_F(CGUIInterfaceTest, SnapToGridRoundsHalvesUp) {
    // The inputs show the rule for halves: 150 becomes 200 and -150 becomes -100, since -1.5 + 0.5
    // = -1. Rounding away from zero would give -200 for the second. 149 and 49.9 lie just below a
    // half and go down.
    const struct {
        float x, y, outX, outY;
    } cases[] = {{149, 250, 100, 300}, {150, 50, 200, 100}, {0, 49.9f, 0, 0}, {-150, 6449, -100, 6400}};
    for (const auto& c : cases) {
        // No expected value is -1, so an output that was not written can't pass.
        float x = -1.0f;
        float y = -1.0f;
        m_GUI->SnapToGrid(c.x, c.y, x, y);
        EXPECT_EQ(x, c.outX) << c.x;
        EXPECT_EQ(y, c.outY) << c.y;
    }
    // Coordinates far off any map stay far off, without overflow.
    float x = 0, y = 0;
    m_GUI->SnapToGrid(1e30f, -1e30f, x, y);
    // 1e11 is far beyond the 32-bit integer range of about 2.1e9, so a result squeezed through
    // such an integer would fail. The exact value is left open.
    EXPECT_GT(x, 1e11f);
    EXPECT_LT(y, -1e11f);
}

// Bad identifiers, stale slots and players outside 1 to 8 give the none
// answers instead of reaching through null.
TEST_F(CGUIInterfaceTest, InvalidIdentifiersAndPlayersGiveTheNoneAnswers) {
    const uint32_t unit = Make(kUnitType, C2DVector(1000, 1000), 2);
    ASSERT_NE(unit, 0u);
    // No DeleteQueuedObjects call follows, so the identifier is tried in the time between the
    // request and the working off of the queue.
    Entity(unit)->Delete(false);
    const uint32_t stale = unit;
    for (uint32_t id : {0u, 0xFFFFFFFFu, 0x12345u, stale}) {
        // The sevens show whether a failed GetEntityPlacement leaves its outputs alone. A caller
        // may thus keep an earlier position when the answer is false.
        float x = 7.0f, y = 7.0f, o = 7.0f;
        EXPECT_FALSE(m_GUI->GetEntityPlacement(id, x, y, o));
        EXPECT_EQ(x, 7.0f);
        EXPECT_EQ(m_GUI->GetEntityPlayerID(id), 0);
        EXPECT_EQ(m_GUI->GetEntityHealth(id), 0);
        EXPECT_EQ(m_GUI->GetEntityType(id), 0u);
        EXPECT_EQ(m_GUI->GetScriptName(id), "");
        EXPECT_EQ(m_GUI->GetBuildingBaseEntity(id), 0u);
        EXPECT_EQ(m_GUI->GetEntityMaxHealth(id), 0);
        // Here 0 stands for no entity, but a living interactive object whose state is not set
        // gives 0 too. A caller who must tell them apart has to check the identifier first.
        EXPECT_EQ(m_GUI->GetInteractiveObjectState(id), 0);
        EXPECT_EQ(m_GUI->GetEntity(id), nullptr);
        EXPECT_TRUE(m_GUI->IsEntityGone(id));
        EXPECT_FALSE(m_GUI->IsHero(id));
        EXPECT_EQ(m_GUI->GetDistanceToEntity(id, 0, 0), 0.0f);
    }
    for (int32_t player : {0, -1, 9, 1000}) {
        EXPECT_EQ(m_GUI->GetPlayerTributes(player), nullptr);
        EXPECT_EQ(m_GUI->GetPlayerQuests(player), nullptr);
        EXPECT_EQ(m_GUI->GetPlayerDiplomacy(player), nullptr);
        EXPECT_EQ(m_GUI->GetPlayerStatus(player), nullptr);
        EXPECT_FALSE(m_GUI->DoesPlayerExist(player));
    }
    EXPECT_NE(m_GUI->GetPlayerTributes(1), nullptr);
    // The addresses are compared, not the contents: the diplomacy data is the part held in the
    // player's status and no copy of it.
    EXPECT_EQ(m_GUI->GetPlayerDiplomacy(1), &m_GUI->GetPlayerStatus(1)->GetDiplomacyData());
    EXPECT_EQ(m_GUI->GetEntityTypeName(0), "");
    EXPECT_EQ(m_GUI->GetEntityTypeName(0xFFFF), "");
    EXPECT_EQ(m_GUI->GetEntityTypeByName("U_Unit"), kUnitType);
    EXPECT_EQ(m_GUI->GetEntityTypeName(kUnitType), "U_Unit");
}

// A site placed through the logic holds its house, answers for it and keeps
// the ground around it repelling until the first builder arrives.
TEST_F(CGUIInterfaceTest, ConstructionSitesAnswerForTheirBuilding) {
    // This entry of the house's props names the type of site to make, so it must be set before a
    // site is asked for. The end of the test sets it to 0 and gets no site.
    m_Buildings[0]->ConstructionInfo.ConstructionSite = kSiteType;
    // The result is the identifier of the site, not of the house. The house is found through
    // GetConstructionSiteBuilding.
    const uint32_t siteId = EGL::CConstructionSite::CreateConstructionSite(C2DVector(3000, 3000), 0.0f, kHouseType, 1, 0);
    auto* site = EGL::DynamicCastToConstructionSite(Entity(siteId));
    ASSERT_NE(site, nullptr);
    const uint32_t house = m_GUI->GetConstructionSiteBuilding(siteId);
    ASSERT_NE(house, 0u);
    ASSERT_NE(house, siteId);
    EXPECT_EQ(Entity(house)->EntityType, kHouseType);
    EXPECT_TRUE(m_GUI->IsConstructionSite(siteId));
    EXPECT_FALSE(m_GUI->IsConstructionSite(house));
    EXPECT_FALSE(m_GUI->IsConstructionSite(0));
    // Site and house exist side by side and answer differently. The house counts as complete
    // before any builder has come, so this query tells a building from its site and is no measure
    // of progress.
    EXPECT_FALSE(m_GUI->IsCompleteBuilding(siteId));
    EXPECT_TRUE(m_GUI->IsCompleteBuilding(house));
    EXPECT_FALSE(m_GUI->IsWaitingForKnockDown(siteId));
    // The unbuilt house is its own answer.
    EXPECT_EQ(m_GUI->GetConstructionSiteBuilding(house), house);

    // The house blocks 200 around its centre; 150 more repel (whole squares).
    EXPECT_TRUE(Landscape().IsRepellingAt(C2DVector(3320, 3000)));
    // The repelling ground reaches to 3000 + 200 + 150 = 3350. 3320 lies inside it, and 3550 is
    // two squares beyond, so rounding to whole squares can't change either answer.
    EXPECT_FALSE(Landscape().IsRepellingAt(C2DVector(3550, 3000)));
    const uint32_t builder = Make(kSettlerType, C2DVector(2000, 2000));
    ASSERT_NE(builder, 0u);
    // The arrival of the builder has two effects, checked below: the ground stops repelling, and
    // the settler is attached to the house, not to the site.
    site->StartConstruction(builder);
    EXPECT_FALSE(Landscape().IsRepellingAt(C2DVector(3320, 3000)));
    EXPECT_EQ(Entity(builder)->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_CONSTRUCTION_SITE), house);

    // The logic's building placement places a site with its building, and
    // none for a type that names no site.
    EGL::ICommandNeighbours* neighbours = EGL::GetCommandNeighbours();
    ASSERT_NE(neighbours, nullptr);
    // Returns both identifiers at once. The building must be the one the interface names for the
    // site.
    const EGL::SConstructionSite placed = neighbours->PlaceConstructionSite(kHouseType, 1, C2DVector(1500, 3000), 0.0f, false);
    ASSERT_NE(placed.SiteID, 0u);
    EXPECT_TRUE(m_GUI->IsConstructionSite(placed.SiteID));
    EXPECT_EQ(m_GUI->GetConstructionSiteBuilding(placed.SiteID), placed.BuildingID);
    // The position in the next call is a fresh one, away from the site just placed, so the answer
    // 0 comes from the missing site type and not from occupied ground.
    m_Buildings[0]->ConstructionInfo.ConstructionSite = 0;
    EXPECT_EQ(neighbours->PlaceConstructionSite(kHouseType, 1, C2DVector(1500, 1500), 0.0f, false).SiteID, 0u);
}

TEST_F(CGUIInterfaceTest, EntityQueriesForwardToTheEntity) {
    const uint32_t unit = Make(kUnitType, C2DVector(1000, 2000), 3);
    ASSERT_NE(unit, 0u);
    EGL::CEntity* entity = Entity(unit);
    entity->SetName("Scout");
    entity->SetHealth(120);
    float x = 0, y = 0, o = 0;
    EXPECT_TRUE(m_GUI->GetEntityPlacement(unit, x, y, o));
    EXPECT_EQ(C2DVector(x, y), C2DVector(1000, 2000));
    EXPECT_EQ(m_GUI->GetEntityPlayerID(unit), 3);
    EXPECT_TRUE(m_GUI->IsEntityOfPlayer(unit, 3));
    EXPECT_EQ(m_GUI->GetEntityType(unit), kUnitType);
    EXPECT_EQ(m_GUI->GetScriptName(unit), "Scout");
    EXPECT_EQ(m_GUI->GetEntityHealth(unit), 120);
    EXPECT_EQ(m_GUI->GetEntityMaxHealth(unit), 250);
    // The offsets are 1300 - 1000 = 300 and 2400 - 2000 = 400, which makes a distance of 500.
    EXPECT_FLOAT_EQ(m_GUI->GetDistanceToEntity(unit, 1300, 2400), 500.0f);
    EXPECT_EQ(m_GUI->GetBuildingBaseEntity(unit), unit);
    EXPECT_FALSE(m_GUI->IsEntityGone(unit));
    // The state value alone makes the entity count as gone, though the object still exists. The
    // queries further down go on working with the same identifier.
    entity->CurrentEntityState = 0x10002;
    EXPECT_TRUE(m_GUI->IsEntityGone(unit));

    // Without an answering behavior the value queries stay false and an
    // entity is no interactive object.
    EXPECT_FALSE(m_GUI->IsHero(unit));
    EXPECT_EQ(m_GUI->GetMerchantValue(unit), 0);
    EXPECT_EQ(m_GUI->GetInteractiveObjectState(unit), 2);
    // The entity gets a plain pointer and the test doesn't delete it. The pointer is kept to flip
    // StateSet afterwards, which the interface sees on its next call without anything being
    // registered again.
    auto* behavior = new CAnsweringBehavior();
    entity->AddBehavior(behavior);
    EXPECT_TRUE(m_GUI->IsHero(unit));
    EXPECT_TRUE(m_GUI->IsThief(unit));
    EXPECT_TRUE(m_GUI->CanSiegeTowerDock(unit, 5));
    EXPECT_FALSE(m_GUI->IsSiegeTower(unit));
    EXPECT_EQ(m_GUI->GetMerchantValue(unit), 42);
    EXPECT_EQ(m_GUI->GetInteractiveObjectState(unit), 0);
    behavior->StateSet = true;
    EXPECT_EQ(m_GUI->GetInteractiveObjectState(unit), 1);
}

TEST_F(CGUIInterfaceTest, ASettlerIsNoInteractiveObject) {
    const uint32_t settler = Make(kSettlerType, C2DVector(1500, 1500));
    ASSERT_NE(settler, 0u);
    EXPECT_TRUE(m_GUI->IsSettler(settler));
    // Made with the same access category 3 but without the settler class, so the answer depends on
    // the class of the entity.
    EXPECT_FALSE(m_GUI->IsSettler(Make(kUnitType, C2DVector(1600, 1500))));
    EXPECT_EQ(m_GUI->GetInteractiveObjectState(settler), 2);
    EXPECT_EQ(m_GUI->GetInteractiveObject(settler), 0u);
    EXPECT_TRUE(m_GUI->CanSettlerBeCommanded(settler));
    EXPECT_FALSE(m_GUI->HasSettlerOnScreenInformation(settler));
    EXPECT_FALSE(m_GUI->IsMilitarySoldier(settler));

    // Working by its task state, or held at its workplace by illness.
    EGL::CEntity* worker = Entity(settler);
    EXPECT_FALSE(m_GUI->IsSettlerWorking(settler));
    // The task state alone is enough for working. It goes back to 0 so that the illness checks
    // below start from a settler who does not work.
    worker->CurrentTaskState = 24;
    EXPECT_TRUE(m_GUI->IsSettlerWorking(settler));
    worker->CurrentTaskState = 0;
    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000));
    const uint32_t other = Make(kHouseType, C2DVector(1500, 3000));
    worker->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, house, 0, 0);
    // Illness counts only at the settler's own workplace. Here the workplace link leads to house
    // and the illness link to other, so the answer stays false.
    worker->AttachEntity(EGL::ATTACHMENT_ILL_WORKER, other, 0, 0);
    EXPECT_FALSE(m_GUI->IsSettlerWorking(settler));
    // Added without detaching the link to other. One illness link to the workplace is enough.
    worker->AttachEntity(EGL::ATTACHMENT_ILL_WORKER, house, 0, 0);
    EXPECT_TRUE(m_GUI->IsSettlerWorking(settler));
    EXPECT_FALSE(m_GUI->IsSettlerWorking(house));
}

TEST_F(CGUIInterfaceTest, EveryOperationSetsSinglePrecision) {
    // Double precision is set again before each call, so each check sees the switch made by that
    // call and not what an earlier one left behind.
    Tw::SetFpuDoublePrecision();
    m_GUI->IsValidEntity(1);
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());
    Tw::SetFpuDoublePrecision();
    float x, y;
    m_GUI->SnapToGrid(1, 2, x, y);
    EXPECT_TRUE(Tw::IsFpuSinglePrecision());
    Tw::SetFpuDoublePrecision();
}

TEST_F(CGUIInterfaceTest, ExplorationAsksTheHandlerOfAnExistingPlayer) {
    // Players outside the range see all.
    EXPECT_TRUE(m_GUI->IsPositionExplored(9, C2DVector(5000, 5000)));
    EXPECT_TRUE(m_GUI->IsPositionExplored(0, C2DVector(5000, 5000)));
    // Player 1's own handler answers: a circle drawn around square (10, 10)
    // is in view, the far east is not.
    EGL::CPlayerExplorationHandler* handler = m_Logic->GetPlayers()->GetExplorationHandler(1);
    ASSERT_NE(handler, nullptr);
    // Builds the player's view by hand. The circle has to be added before the current circles are
    // drawn, and the drawn map has to be published before the queries below read it.
    handler->UpdateTerritoryVisibility();
    handler->AddCircle(10, 10, 3);
    handler->DrawCircleRange(handler->GetCurrentCircles(), 0, 100);
    handler->PublishWorkMap();
    // 1050 is the middle of square 10, the centre of the circle, and 6050 the middle of square 60,
    // far outside its radius of 3 squares.
    const C2DVector inside(1050, 1050), outside(6050, 6050);
    EXPECT_EQ(handler->GetFoWState(10, 10), 2);
    EXPECT_EQ(handler->GetFoWState(60, 60), 0);
    EXPECT_TRUE(m_GUI->IsPositionExplored(1, inside));
    EXPECT_FALSE(m_GUI->IsPositionExplored(1, outside));
    // The sound interface puts the question the other way round: hidden is true exactly where the
    // GUI interface says not explored, for both positions.
    EXPECT_TRUE(m_Logic->GetSoundInterface()->IsPositionHidden(outside.X, outside.Y, 1));
    EXPECT_FALSE(m_Logic->GetSoundInterface()->IsPositionHidden(inside.X, inside.Y, 1));
}

TEST_F(CGUIInterfaceTest, RoadCostsAreRoundedUpPerGood) {
    // At 2 metres per road unit, 50 world units come to 0.25 road units, so one road unit is 200
    // world units long. The 400 used below are 2 road units.
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(Properties(), "RoadMetersPerRoadUnit", 2.0f));
    // The shared cost table of the logic is changed in place to 3 of good 1 per road unit, and
    // emptied again at the end of the test.
    auto& perUnit = const_cast<EGL::CGoodAmounts&>(Properties().GetRoadCostPerRoadUnit());
    perUnit.Amounts = {EGL::CGoodAmount(1, 3)};
    ASSERT_NE(m_GUI->GetPlayerStatus(1), nullptr);
    CStockServices stock;
    // The services are shared and stock is a local object, so the former pointer must be put back
    // before the test ends. The checks up to there are EXPECT, which carry on after a failure, so
    // that step is still reached.
    EGL::IPlayerServices* previous = EGL::SetPlayerServices(&stock);
    // 50 world units are 0.25 road units: ceil(0.25 x 3) = 1 good.
    EXPECT_FALSE(m_GUI->CanPlayerPayRoad(1, false, 0, 0, 50, 0));
    // With the second argument true the answer is yes although the stock is empty.
    EXPECT_TRUE(m_GUI->CanPlayerPayRoad(1, true, 0, 0, 50, 0));
    stock.Goods[1] = 1;
    EXPECT_TRUE(m_GUI->CanPlayerPayRoad(1, false, 0, 0, 50, 0));
    EXPECT_TRUE(m_GUI->CanPlayerPayRoad(1, false, 0, 0, 0, 0));   // at least one good
    EXPECT_FALSE(m_GUI->CanPlayerPayRoad(1, false, 0, 0, 400, 0));  // 2 road units: 6 goods
    EXPECT_FALSE(m_GUI->CanPlayerPayRoad(9, false, 0, 0, 50, 0));
    EGL::SetPlayerServices(previous);
    perUnit.Amounts.clear();
}

TEST_F(CGUIInterfaceTest, PlacingABuildingAsksTheScriptLast) {
    // The callback counts its calls, keeps its arguments as one string and returns the global
    // Answer. The test can thus see whether the script was asked, with what, and how its answer
    // was used.
    Run("Calls = 0 Answer = true "
        "function GameCallback_CanPlayerPlaceBuilding(p, t, x, y) Calls = Calls + 1 "
        "Args = p .. ':' .. t .. ':' .. x .. ':' .. y return Answer end");
    const C2DVector at(3000, 3000);
    // State 0 means that the ground and the type allow the building. It is asserted first, so a
    // refusal further down has its cause in the script or in the changed argument.
    ASSERT_EQ(m_GUI->GetBuildingPlacementState(1, kHouseType, at.X, at.Y, 0.0f), 0);
    EXPECT_TRUE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, at.X, at.Y, 0.0f, 0));
    // The script receives player, type and position in this order, with the numbers as they were
    // passed in. The angle and the last argument are not among the four it names.
    EXPECT_EQ(Global("Args"), "1:5:3000:3000");
    EXPECT_EQ(Global("Calls"), "1");
    Run("Answer = false");
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, at.X, at.Y, 0.0f, 0));
    EXPECT_EQ(Global("Calls"), "2");
    // A negative coordinate and a missing player are refused before the
    // script is asked.
    Run("Answer = true");
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, -1.0f, at.Y, 0.0f, 0));
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, at.X, -1.0f, 0.0f, 0));
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(9, kHouseType, at.X, at.Y, 0.0f, 0));
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, 0xFFFF, at.X, at.Y, 0.0f, 0));
    // Still 2: the four refusals above did not reach the script, although Answer was true again.
    EXPECT_EQ(Global("Calls"), "2");
    // Not at the map's edge.
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, 100.0f, 100.0f, 0.0f, 0));
    // A map script need not define the callback. Without it, the verdict of the ground and the
    // rules stands.
    Run("GameCallback_CanPlayerPlaceBuilding = nil");
    EXPECT_TRUE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, at.X, at.Y, 0.0f, 0));
}

TEST_F(CGUIInterfaceTest, APlayerHasOneCathedral) {
    EXPECT_TRUE(m_GUI->CanPlayerPlaceBuilding(1, kCathedralType, 3000, 3000, 0.0f, 0));
    // Placed far from (3000, 3000), so the refusal that follows comes from the number of
    // cathedrals and not from blocked ground.
    const uint32_t cathedral = Make(kCathedralType, C2DVector(1500, 1500), 1);
    ASSERT_NE(cathedral, 0u);
    EXPECT_TRUE(m_GUI->IsPlayerCathedral(cathedral));
    EXPECT_FALSE(m_GUI->CanPlayerPlaceBuilding(1, kCathedralType, 3000, 3000, 0.0f, 0));
    // The limit is counted per player, and X = 5600 lies in player 2's own territory. The next
    // check shows that a house is still allowed at the spot refused for the cathedral.
    EXPECT_TRUE(m_GUI->CanPlayerPlaceBuilding(2, kCathedralType, 5600, 3000, 0.0f, 0));
    EXPECT_TRUE(m_GUI->CanPlayerPlaceBuilding(1, kHouseType, 3000, 3000, 0.0f, 0));
}

TEST_F(CGUIInterfaceTest, BuildingListsAreSortedByName) {
    // The building that sorts last by name is made first, so a list in order of creation would
    // fail. The building of player 2 and the unit must not show up at all.
    const uint32_t b = Make(kHouseType, C2DVector(1500, 1500), 1);
    const uint32_t a = Make(kHouseType, C2DVector(3500, 1500), 1);
    const uint32_t other = Make(kHouseType, C2DVector(3500, 3500), 2);
    ASSERT_NE(other, 0u);
    Make(kUnitType, C2DVector(2000, 2000), 1);
    Entity(b)->SetName("Bakery");
    Entity(a)->SetName("Armoury");
    std::vector<std::pair<uint32_t, std::string>> named;
    m_GUI->GetPlayerBuildingsByName(1, 100, 100, named);
    const std::vector<std::pair<uint32_t, std::string>> expected = {{a, "Armoury"}, {b, "Bakery"}};
    EXPECT_EQ(named, expected);
    // The vector still holds the two buildings from before. A position outside the world has to
    // empty it and not leave the old answer standing.
    m_GUI->GetPlayerBuildingsByName(1, -100, 100, named);  // outside the world
    EXPECT_TRUE(named.empty());

    // Bit 28 is what the category code 0x02 looks for. The props are shared, so both houses of
    // player 1 gain the category at once, and it is taken away at the end.
    m_Buildings[0]->CategoryMask = uint64_t{1} << 28;  // hygiene suppliers
    // The 99 shows that the query replaces the content of the vector and does not append to it.
    std::vector<uint32_t> ids = {99};
    m_GUI->GetPlayerBuildingsByCategory(1, 100, 100, ids, 0x02);
    EXPECT_EQ(ids, (std::vector<uint32_t>{b, a}));  // equal type names keep their order
    m_GUI->GetPlayerBuildingsByCategory(1, 100, 100, ids, 0x01);
    EXPECT_TRUE(ids.empty());
    m_Buildings[0]->CategoryMask = 0;
}

TEST_F(CGUIInterfaceTest, FreePositionSearch) {
    // One structure carries the request and the answer: type, position and radius go in, Found and
    // the Out values come back. It can be used again after changing single fields.
    EGL::SFreePositionSearch search;
    search.EntityType = kHouseType;
    search.X = 3000;
    search.Y = 3000;
    search.Radius = 1000;
    ASSERT_TRUE(m_GUI->FindFreePositionForType(search));
    EXPECT_EQ(search.Found, 1);
    EXPECT_EQ(C2DVector(search.OutX, search.OutY), C2DVector(3000, 3000));

    // Blocked ground moves the answer to a free square nearby.
    Landscape().SetKind3BlockingAt(30, 30);
    // Reset by hand so that the 1 expected next was written by the second search.
    search.Found = 0;
    ASSERT_TRUE(m_GUI->FindFreePositionForType(search));
    EXPECT_EQ(search.Found, 1);
    EXPECT_NE(C2DVector(search.OutX, search.OutY), C2DVector(3000, 3000));
    EXPECT_EQ(std::fmod(search.OutX, 100.0f), 0.0f);
    // The factor 1.5 leaves room for a square search area: the corner of a square reaching 1000
    // each way is about 1414 from the middle, still below 1500.
    EXPECT_LE(std::hypot(search.OutX - 3000, search.OutY - 3000), 1000.0f * 1.5f);

    // A radius beyond the map searches the map once.
    search.Radius = 1e30f;
    EXPECT_TRUE(m_GUI->FindFreePositionForType(search));
    // Nothing free within a radius of one square.
    search.Radius = 100;
    // A house reaches 200 each way. Moved by one square to 3100, it covers 2900 to 3300 and still
    // lies on the blocked square that begins at 3000, so each place within the radius is refused.
    EXPECT_FALSE(m_GUI->FindFreePositionForType(search));
    EXPECT_EQ(search.Found, 0);
    search.EntityType = 0xFFFF;
    EXPECT_FALSE(m_GUI->FindFreePositionForType(search));
}

// Directions on either side of 0 rad lie close together: the search keeps
// its answer instead of falling back to the reference position.
TEST_F(CGUIInterfaceTest, KeepingDistanceComparesDirectionsAcrossTheFullCircle) {
    // Blocks the ground under the requested position, so the search must look for a neighbour and
    // compare its direction with the requested one.
    Landscape().SetKind3BlockingAt(30, 30);
    float x = 0, y = 0;
    // Requested just below the x axis of the reference; the free square found
    // lies on the other side of the axis or on it.
    ASSERT_TRUE(m_GUI->FindFreePositionKeepingDistance(kHouseType, 1000, 3000, 3000, 2990, x, y, 0.0f, 1000));
    // Seen from (1000, 3000), the request at (3000, 2990) points to about -0.005 rad, or 6.278 on
    // a circle counted from 0. An answer just above 0 rad would look almost a full turn away if
    // the two numbers were simply subtracted.
    EXPECT_GT(y, 3000.0f);  // the direction lies just above 0 rad
    EXPECT_LT(std::atan2(y - 3000.0f, x - 1000.0f), 0.5f);
    // The reference position is what the search falls back to when no direction is close enough.
    EXPECT_NE(C2DVector(x, y), C2DVector(1000, 3000));
    // The requested free position stands.
    ASSERT_TRUE(m_GUI->FindFreePositionKeepingDistance(kHouseType, 1000, 3000, 5000, 5000, x, y, 0.0f, 1000));
    EXPECT_EQ(C2DVector(x, y), C2DVector(5000, 5000));
}

TEST_F(CGUIInterfaceTest, WallEndsSnapToBlockedGroundNearby) {
    // A local object whose address the interface will hold, so the real planner has to be set
    // again before the test ends.
    CWallChecksFake walls;
    auto* gui = static_cast<EGL::CGUIInterface*>(m_GUI);
    EGL::CWallPlan plan;
    plan.TurretType = kTurretType;
    plan.Points = {C2DVector(3000, 3000), C2DVector(4000, 3000)};
    // Starts as true so that the false expected below must have been written by the call.
    bool snapped = true;
    // The logic's wall planner finds no valid start for types that are no
    // wall types; without a planner nothing is valid either.
    const EGL::CWallPlan given = plan;
    EXPECT_FALSE(m_GUI->SnapWallPlanStartToTurret(plan, true, snapped));
    EXPECT_FALSE(snapped);
    EXPECT_TRUE(plan.HasSameStoredValues(given));
    gui->SetWallPlanChecks(nullptr);
    snapped = true;
    EXPECT_FALSE(m_GUI->SnapWallPlanStartToTurret(plan, true, snapped));
    EXPECT_FALSE(snapped);

    gui->SetWallPlanChecks(&walls);
    const EGL::CWallPlan before = plan;
    // The two results are separate: the return value says whether the plan is valid and
    // affordable, snapped whether the start was moved. Without blocked ground nearby the plan is
    // accepted and stays as it was.
    EXPECT_TRUE(m_GUI->SnapWallPlanStartToTurret(plan, false, snapped));
    EXPECT_FALSE(snapped);
    EXPECT_TRUE(plan.HasSameStoredValues(before));
    walls.Affordable = false;
    EXPECT_FALSE(m_GUI->SnapWallPlanStartToTurret(plan, false, snapped));
    EXPECT_TRUE(m_GUI->SnapWallPlanStartToTurret(plan, true, snapped));  // costs ignored

    // A fully blocked square four squares east of the start, within the snap
    // radius of 4 squares (100 + 300): the first square of the ring walk
    // where the turret's area touches it is one square north-east.
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(Properties(), "WallTurretPlacementSnapDistance", 100.0f));
    Landscape().SetKind3BlockingAt(34, 30);
    EXPECT_TRUE(m_GUI->SnapWallPlanStartToTurret(plan, true, snapped));
    EXPECT_TRUE(snapped);
    EXPECT_FALSE(plan.HasSameStoredValues(before));
    EXPECT_EQ(plan.Points.front(), C2DVector(3100, 3100));
    EXPECT_EQ(plan.Points.back(), C2DVector(4000, 3000));

    // The distance comes back as 100 + 300 = 400 even though nothing is snapped. The blocked
    // square at 3400 is 600 away from the end at 4000 and so out of reach.
    float distance = 0.0f;
    EXPECT_TRUE(m_GUI->SnapWallPlanEndToTurret(plan, snapped, distance));
    EXPECT_FALSE(snapped);  // nothing within 4 squares of the end
    EXPECT_EQ(distance, 400.0f);
    // Puts the logic's own planner back while the local object still exists.
    gui->SetWallPlanChecks(&m_Logic->GetServiceObjects().WallPlans);
}

TEST_F(CGUIInterfaceTest, BuildingTypeQueries) {
    EXPECT_TRUE(m_GUI->IsBuildingType(kHouseType));
    EXPECT_FALSE(m_GUI->IsBuildingType(kUnitType));
    EXPECT_FALSE(m_GUI->IsBuildingType(0xFFFF));
    EXPECT_FALSE(m_GUI->IsWallType(kUnitType));
    EXPECT_FALSE(m_GUI->IsWallType(0xFFFF));
    // The query returns the position as stored in the props, relative to the building and not to
    // the map.
    m_Buildings[0]->DoorPos = C2DVector(0, -250);
    C2DVector door;
    EXPECT_TRUE(m_GUI->GetBuildingDoorPosition(kHouseType, door));
    EXPECT_EQ(door, C2DVector(0, -250));
    EXPECT_FALSE(m_GUI->GetBuildingDoorPosition(kUnitType, door));
    EXPECT_TRUE(m_GUI->IsPositionInWorld(3000, 3000));
    EXPECT_FALSE(m_GUI->IsPositionInWorld(-3000, 3000));
    EXPECT_TRUE(m_GUI->CanPlaceEntityType(kHouseType, 1, 3000, 3000, 0.0f));
    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000), 1);
    // The same question as above with the house now standing there, so the one thing that changed
    // is the occupied ground.
    EXPECT_FALSE(m_GUI->CanPlaceEntityType(kHouseType, 1, 3000, 3000, 0.0f));
    EXPECT_TRUE(m_GUI->IsCompleteBuilding(house));
    EXPECT_FALSE(m_GUI->IsCompleteBuilding(Make(kUnitType, C2DVector(500, 500))));
    // A house made directly has no site and gives 0, while a house placed by a site answers with
    // its own identifier.
    EXPECT_EQ(m_GUI->GetConstructionSiteBuilding(house), 0u);

    // A static cast is enough because the props of kHouseType name CBuilding as the class to make.
    auto* building = static_cast<EGL::CBuilding*>(Entity(house));
    EXPECT_FALSE(m_GUI->NeedsBuildingAttention(house));
    EXPECT_FALSE(m_GUI->NeedsBuildingAttention(Make(kUnitType, C2DVector(600, 600))));
    EXPECT_FALSE(m_GUI->NeedsBuildingAttention(0));
    // Fire calls for attention and at the same time rules out knocking the building down. It is
    // put out before the next checks so that they test the type's own permission.
    building->FireSize = 0.5f;
    EXPECT_TRUE(m_GUI->NeedsBuildingAttention(house));
    EXPECT_FALSE(m_GUI->IsKnockDownPossible(house, 0));  // burning
    EXPECT_FALSE(m_GUI->IsKnockDownPossibleNow(house));
    building->FireSize = 0.0f;
    // The building's own test: its type must allow it.
    m_Buildings[0]->CanBeKnockedDown = false;
    EXPECT_FALSE(m_GUI->IsKnockDownPossibleNow(house));
    m_Buildings[0]->CanBeKnockedDown = true;
    EXPECT_TRUE(m_GUI->IsKnockDownPossibleNow(house));
    EXPECT_TRUE(m_GUI->IsKnockDownPossible(house, 1));
    EXPECT_FALSE(m_GUI->IsKnockDownPossible(Make(kUnitType, C2DVector(650, 650)), 0));
    // A request that is already running blocks a second one and asks for attention. It is
    // withdrawn again before the stock is tested, since it would answer the attention checks by
    // itself.
    building->WaitingForKnockDown = true;
    EXPECT_FALSE(m_GUI->IsKnockDownPossibleNow(house));
    EXPECT_TRUE(m_GUI->NeedsBuildingAttention(house));
    EXPECT_TRUE(m_GUI->IsKnockDownRequested(house));
    building->WaitingForKnockDown = false;
    EXPECT_FALSE(m_GUI->IsStockOrTransportBusy(house));
    // A full out-stock asks for attention only while the building has a worker.
    EXPECT_EQ(m_GUI->GetStockOutGood(house), 0u);
    // Static because the behavior is initialised with its address, and the building lives until
    // TearDown, when the locals of this test are already gone.
    static EGL::CStockBehaviorProps stockProps;
    stockProps.MaxAmountOnStock = 9;
    auto* stock = new EGL::CStockOutBehavior();
    building->AddBehavior(stock);
    stock->InitFromProperties(&stockProps);
    // 9 of good 4 fill the stock to its maximum of 9. GetStockOutGood then names the good, but
    // without a worker no attention is asked for yet.
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(4, 9), true, false, false));
    EXPECT_EQ(m_GUI->GetStockOutGood(house), 4u);
    EXPECT_EQ(m_GUI->GetStockOutGood(0), 0u);
    EXPECT_FALSE(m_GUI->NeedsBuildingAttention(house));
    // The link goes from the worker to the building. The worker count is asserted first, so the
    // change in the attention answer can be put down to it.
    Entity(Make(kUnitType, C2DVector(700, 700)))->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, house, 0, 0);
    ASSERT_EQ(building->GetWorkerCount(), 1u);
    EXPECT_TRUE(m_GUI->NeedsBuildingAttention(house));
}

}  // namespace

namespace {

TEST_F(CGUIInterfaceTest, AttachmentQueriesFollowTheLeaderSoldierLinks) {
    const uint32_t leader = Make(kUnitType, C2DVector(1000, 1000));
    const uint32_t first = Make(kUnitType, C2DVector(1100, 1000));
    const uint32_t second = Make(kUnitType, C2DVector(1200, 1000));
    // The link goes from the leader to the soldier. GetLeader follows it backwards, and a leader
    // that is no one's soldier has no leader of its own.
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, first, 0, 0);
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, second, 0, 0);
    // The soldier attached last is returned, while GetAttachedSoldiers lists them in the order
    // they were attached.
    EXPECT_EQ(m_GUI->GetSoldier(leader), second);
    EXPECT_EQ(m_GUI->GetLeader(first), leader);
    EXPECT_EQ(m_GUI->GetLeader(leader), 0u);
    std::vector<uint32_t> soldiers = {7};
    m_GUI->GetAttachedSoldiers(leader, soldiers);
    EXPECT_EQ(soldiers, (std::vector<uint32_t>{first, second}));
    // An unknown identifier empties the vector, so soldiers from an earlier call can't be taken
    // for its answer.
    m_GUI->GetAttachedSoldiers(0x7FFF0000u, soldiers);
    EXPECT_TRUE(soldiers.empty());
    EXPECT_EQ(m_GUI->GetWarMachine(first), 0u);
    EXPECT_EQ(m_GUI->GetGuardTarget(first), 0u);
    // Not military (category 18): state 4; nothing mounted.
    EXPECT_EQ(m_GUI->GetMountState(first), 4);
    // Sets category 18 on the shared props, so each unit of this type is military from here until
    // the mask is cleared at the end. The mount state changes from 4 to 0.
    m_Unit.CategoryMask = uint64_t{1} << 18;
    EXPECT_EQ(m_GUI->GetMountState(first), 0);
    // 0 is also the answer for no entity, so it does not prove that a military unit exists.
    EXPECT_EQ(m_GUI->GetMountState(0), 0);
    EXPECT_FALSE(m_GUI->IsMountedLeaderOnWall(first));
    EXPECT_FALSE(m_GUI->HasAttackerTargetAttachment(first));
    Entity(first)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, second, 0, 0);
    EXPECT_TRUE(m_GUI->HasAttackerTargetAttachment(first));
    m_Unit.CategoryMask = 0;
}

TEST_F(CGUIInterfaceTest, RegistryAndTypeQueries) {
    EXPECT_EQ(m_GUI->GetTaskListByName(""), 0u);
    EXPECT_EQ(m_GUI->GetTaskListByName(nullptr), 0u);
    EXPECT_EQ(m_GUI->GetTaskListByName("TL_NoSuchList"), 0u);
    EXPECT_EQ(m_GUI->GetEntityCategoryByName(nullptr), 0u);
    EXPECT_EQ(m_GUI->GetGoodCategoryName(0), "");
    std::vector<EGL::CBlockingRect> rects;
    m_GUI->GetBuildingBlockedRects(kHouseType, rects);
    ASSERT_EQ(rects.size(), 1u);
    // The query gives the upper corner first and the lower one second, the other way round from
    // the order in which SetUp lists them.
    EXPECT_EQ(rects[0].Blocked1, C2DVector(200, 200));
    EXPECT_EQ(rects[0].Blocked2, C2DVector(-200, -200));
    m_GUI->GetBuildingBlockedRects(kUnitType, rects);
    // A type that is no building leaves the vector as it was. Unlike the soldier and building
    // lists, this query does not empty it, so a caller must not reuse an old vector blindly.
    EXPECT_EQ(rects.size(), 1u);
    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000));
    const uint32_t unit = Make(kUnitType, C2DVector(1000, 1000));
    // Three answers: 1 for a workplace, 0 for a building without workers, 2 for something that is
    // no building or does not exist. Used as a plain yes or no, the 2 would count as yes.
    EXPECT_EQ(m_GUI->IsWorkplaceBuilding(house), 0);
    EXPECT_EQ(m_GUI->IsWorkplaceBuilding(unit), 2);
    EXPECT_EQ(m_GUI->IsWorkplaceBuilding(0), 2);
    m_Buildings[0]->Worker = kUnitType;
    m_Buildings[0]->MaxWorkers = 2;
    EXPECT_EQ(m_GUI->IsWorkplaceBuilding(house), 1);
    EXPECT_EQ(m_GUI->GetRoadAtPosition(3000, 3000), 0u);
    EXPECT_EQ(m_GUI->GetRoad(0), nullptr);
    EXPECT_EQ(m_GUI->GetResourceGoodType(house), 0u);
    EXPECT_EQ(m_GUI->GetResourceDoodadAmount(house), 0);
    EXPECT_FALSE(m_GUI->HasWallSegmentPart(house));
    EXPECT_EQ(m_GUI->IsWallGateOpen(house), 2);
    EXPECT_EQ(m_GUI->IsWallGateOpen(0), 2);
    // The ones show that both positions are set to zero when the entity is no wall segment,
    // instead of being left unwritten.
    C2DVector first(1, 1), second(1, 1);
    m_GUI->GetWallSegmentTurretPositions(house, first, second);
    EXPECT_EQ(first, C2DVector());
    EXPECT_EQ(second, C2DVector());
    EXPECT_EQ(m_GUI->GetUpgradeJob(9, 1), nullptr);
    EXPECT_EQ(m_GUI->GetUpgradeJobForPlayer(1, 0), nullptr);
    // A technology beyond the table answers technology 0's flag.
    EXPECT_EQ(m_GUI->GetTechnologyUseForStatisticsFlag(0xFFFFFF), m_GUI->GetTechnologyUseForStatisticsFlag(0));
    // Two calls in a row must agree: asking for the checksum may not itself change the state it
    // covers.
    EXPECT_EQ(m_GUI->GetStateChecksum(), m_GUI->GetStateChecksum());
    EXPECT_FALSE(m_GUI->HasOnScreenInformation(unit));
    // Any information is taken to be there once the number is not 0, and GetOnScreenInformation
    // passes that number on.
    Entity(unit)->OnScreenInformation = 3;
    EXPECT_TRUE(m_GUI->HasOnScreenInformation(unit));
    EXPECT_EQ(m_GUI->GetOnScreenInformation(unit), 3);

    EXPECT_TRUE(m_GUI->IsNotBlockingMountable(unit));
    EXPECT_TRUE(m_GUI->IsPositionInEntitySector(unit, C2DVector(1000, 1000)));
    EXPECT_TRUE(m_GUI->IsPositionInEntitySector(unit, C2DVector(2500, 1500)));
    EXPECT_FALSE(m_GUI->IsPositionInEntitySector(unit, C2DVector(-5000, 1000)));
    EXPECT_FALSE(m_GUI->IsPositionInEntitySector(0, C2DVector(1000, 1000)));
}

}  // namespace

namespace {

// The task list's category, read when first asked; a list that cannot be
// read and an unregistered number give 0.
TEST_F(CGUIInterfaceTest, TaskListAndTaskHistoryValues) {
    EXPECT_EQ(m_GUI->GetTaskListValue(0), 0u);
    EXPECT_EQ(m_GUI->GetTaskListValue(0xFFFFFF), 0u);
    EXPECT_EQ(m_GUI->GetTaskListValue(m_TaskList), 0u);  // no file
    auto* lists = dynamic_cast<EGL::CTaskListMgr*>(EGL::GetLogicPointers().TaskListManager);
    ASSERT_NE(lists, nullptr);
    auto* list = new EGL::CTaskList();
    list->SetCategory(5);
    // The list replaces the one that could not be read and keeps the same number. The failed
    // answer from just before must not stick: the same query now gives 5.
    ASSERT_EQ(lists->ReplaceTaskList(kTestTaskList, list), m_TaskList);
    EXPECT_EQ(m_GUI->GetTaskListValue(m_TaskList), 5u);

    const uint32_t settler = Make(kSettlerType, C2DVector(1500, 1500));
    EXPECT_EQ(m_GUI->GetTaskHistoryValue(settler), 0u);
    EXPECT_EQ(m_GUI->GetTaskHistoryValue(0), 0u);
    // Without this behavior the settler answers 0, as a missing entity does. With it, the task
    // type of the carried entry comes back.
    auto* history = new EGL::CTaskHistory();
    Entity(settler)->AddBehavior(history);
    EGL::STaskHistoryEntry carried;
    carried.TaskType = 77;
    history->AddEntry(carried, true);
    EXPECT_EQ(m_GUI->GetTaskHistoryValue(settler), 77u);
}

TEST_F(CGUIInterfaceTest, DebugFlagWeatherAndBuildingValue) {
    const bool before = m_GUI->GetLogicDebugFlag();
    // The toggle returns the new state, not the old one. It is called twice so that the flag ends
    // as it was found.
    EXPECT_EQ(m_GUI->ToggleLogicDebugFlag(), !before);
    EXPECT_EQ(m_GUI->GetLogicDebugFlag(), !before);
    EXPECT_EQ(m_GUI->ToggleLogicDebugFlag(), before);

    auto* weather = dynamic_cast<EGL::CWeatherHandler*>(m_Logic->GetWeatherHandler());
    ASSERT_NE(weather, nullptr);
    EXPECT_FALSE(m_GUI->IsWeatherState3());
    // Written straight into the handler and set to another value afterwards, so the state doesn't
    // last beyond these checks.
    weather->CurrentWeatherState = 3;
    EXPECT_TRUE(m_GUI->IsWeatherState3());
    weather->CurrentWeatherState = 1;

    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000));
    const uint32_t unit = Make(kUnitType, C2DVector(1000, 1000));
    // The building value is read from the props at the time of the query, so changing the type
    // changes the answer for a house that already stands.
    m_Buildings[0]->MilitaryInfo.LeaderLimit = 6;
    EXPECT_EQ(m_GUI->GetBuildingValue(house), 6);
    EXPECT_EQ(m_GUI->GetBuildingValue(unit), 0);
    EXPECT_EQ(m_GUI->GetBuildingValue(0), 0);
    m_Buildings[0]->MilitaryInfo.LeaderLimit = 0;

    // The guard target of an entity that is guarded.
    const uint32_t target = Make(kUnitType, C2DVector(1200, 1000));
    EXPECT_EQ(m_GUI->GetGuardTargetOfLeader(unit), 0u);
    Entity(unit)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, target, 0, 0);
    EXPECT_EQ(m_GUI->GetGuardTargetOfLeader(unit), 0u);  // it guards, nobody guards it
    Entity(target)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, unit, 0, 0);
    // The query looks for the entity whose guard link leads to unit and returns that one. The link
    // from unit to target, made first, did not count.
    EXPECT_EQ(m_GUI->GetGuardTargetOfLeader(unit), target);
}

TEST_F(CGUIInterfaceTest, MountQueriesGoToTheUnitWithTheTarget) {
    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000));
    const uint32_t unit = Make(kUnitType, C2DVector(1000, 1000));
    // The behavior sits on the unit, since the unit is asked. The building travels along as the
    // argument of the query, which the test reads back from Argument.
    auto* answers = new CQueryAnswers({{EGL::GUIQueryEvents::MountOnBuilding, 99},
                                       {EGL::GUIQueryEvents::MountOnWallSegment, 98}});
    Entity(unit)->AddBehavior(answers);
    EXPECT_EQ(m_GUI->QueryMountOnBuilding(house, unit), 99u);
    EXPECT_EQ(answers->Argument, static_cast<int32_t>(house));
    // The behavior would answer 99 here as well, so the 0 shows that the target is checked to be a
    // building before the unit is asked.
    EXPECT_EQ(m_GUI->QueryMountOnBuilding(unit, unit), 0u);  // no building
    EXPECT_EQ(m_GUI->QueryMountOnBuilding(house, 0), 0u);
    EXPECT_EQ(m_GUI->QueryMountOnWallSegment(house, unit), 0u);  // no wall segment
}

TEST_F(CGUIInterfaceTest, ThiefStatesAskTheThiefThenCompareSectors) {
    const uint32_t house = Make(kHouseType, C2DVector(3000, 3000));
    const uint32_t thief = Make(kUnitType, C2DVector(1000, 1000));
    const uint32_t plain = Make(kUnitType, C2DVector(1200, 1000));
    // ThiefCanSteal starts at 0 and is switched to 1 later, so both outcomes are seen with the
    // same thief and the same house.
    auto* answers = new CQueryAnswers({{EGL::GUIQueryEvents::IsThief, 1}, {EGL::GUIQueryEvents::ThiefCanSteal, 0},
                                       {EGL::GUIQueryEvents::ThiefCanGoHome, 1}});
    Entity(thief)->AddBehavior(answers);
    // No thief, no building, or dead: 0.
    EXPECT_EQ(m_GUI->GetThiefStealState(plain, house), 0);
    EXPECT_EQ(m_GUI->GetThiefStealState(thief, plain), 0);
    EXPECT_EQ(m_GUI->GetThiefStealState(0, house), 0);
    // Same sector on open ground: 0; the thief's own answer: 2.
    EXPECT_EQ(m_GUI->GetThiefStealState(thief, house), 0);
    EXPECT_EQ(answers->Argument, static_cast<int32_t>(house));
    answers->Answers[EGL::GUIQueryEvents::ThiefCanSteal] = 1;
    EXPECT_EQ(m_GUI->GetThiefStealState(thief, house), 2);
    // With Health at 0 the state falls back to 0 although the thief's own answer is still yes. The
    // value is restored so that the home check below is not refused for a dead thief.
    Entity(thief)->Health = 0;
    EXPECT_EQ(m_GUI->GetThiefStealState(thief, house), 0);
    Entity(thief)->Health = 100;
    // Home: only the headquarters of the thief's player.
    EXPECT_EQ(m_GUI->GetThiefHomeState(thief, house), 0);
}

TEST_F(CGUIInterfaceTest, ALeaderCrewsAWarMachineWithEnoughSoldiers) {
    const uint32_t leader = Make(kLeaderType, C2DVector(1000, 1000));
    ASSERT_NE(dynamic_cast<EGL::CMilitaryLeader*>(Entity(leader)), nullptr);
    Entity(leader)->Health = 100;
    const uint32_t machine = Make(kUnitType, C2DVector(1400, 1000));
    Entity(machine)->Health = 100;
    // The machine says it can be crewed, needs 2 soldiers and is not blocked. Each later refusal
    // changes one condition while these answers stay in place.
    auto* answers = new CQueryAnswers({{EGL::GUIQueryEvents::AttachableWarMachine, 1},
                                       {EGL::GUIQueryEvents::WarMachineCrew, 2},
                                       {EGL::GUIQueryEvents::CommandBlocked, 0}});
    Entity(machine)->AddBehavior(answers);
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 0);  // no soldiers
    for (float x : {900.0f, 800.0f}) {
        Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, Make(kUnitType, C2DVector(x, 1000)), 0, 0);
    }
    // The results are graded: 0 is refused, 1 is allowed in principle but out of reach, 2 is
    // possible now. Two soldiers meet the crew of 2 exactly.
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 2);
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(machine, machine), 0);  // no leader
    // The machine's approach point off the map lies in no sector of the
    // leader.
    m_Unit.ApproachPos = C2DVector(-5000, 0);
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 1);
    m_Unit.ApproachPos = C2DVector();
    answers->Answers[EGL::GUIQueryEvents::CommandBlocked] = 1;
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 0);
    answers->Answers[EGL::GUIQueryEvents::CommandBlocked] = 0;
    Entity(machine)->PlayerID = 2;
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 0);
    // Put back so that the last case is refused for the existing crew and not for the foreign
    // owner.
    Entity(machine)->PlayerID = 1;
    // A machine another leader crews already.
    Entity(machine)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, Make(kUnitType, C2DVector(2000, 2000)), 0, 0);
    EXPECT_EQ(m_GUI->CanLeaderCrewWarMachine(leader, machine), 0);
    // No wall gate: no attack.
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, machine), 0);
}

// A war machine needing a crew is neither commanded nor attacks until a
// leader with enough soldiers crews it.
TEST_F(CGUIInterfaceTest, AWarMachineWithoutCrewIsNeitherCommandedNorAttacks) {
    // Made as a settler because CanSettlerBeCommanded is asked about it. The fight behavior added
    // below is what turns it into a machine that needs a crew.
    const uint32_t machine = Make(kSettlerType, C2DVector(1400, 1000));
    Entity(machine)->Health = 100;
    static EGL::CStationaryFightBehaviorProps props;  // outlives the entity, whose removal still asks it
    props.OperatingSoldierCount = 2;
    auto* fight = new EGL::CStationaryFightBehavior();
    Entity(machine)->AddBehavior(fight);
    fight->InitFromProperties(&props);
    const uint32_t enemy = Make(kUnitType, C2DVector(1600, 1000), 2);
    // The -1 tells a query that stopped early, which leaves it alone, from one that reached the
    // fight behavior, which writes 1.
    int32_t result = -1;

    EXPECT_TRUE(m_GUI->IsWarMachineWithoutCrew(machine));
    EXPECT_FALSE(m_GUI->CanSettlerBeCommanded(machine));
    EXPECT_EQ(m_GUI->GetMilitaryTarget(machine, enemy, 0, result, true), nullptr);
    EXPECT_EQ(result, -1);  // not even asked

    const uint32_t leader = Make(kLeaderType, C2DVector(1000, 1000));
    Entity(leader)->Health = 100;
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, 0, 0);
    // One soldier of the 2 required: a leader alone or a crew that is too small still counts as no
    // crew. The second soldier tips the answer.
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, Make(kUnitType, C2DVector(900, 1000)), 0, 0);
    EXPECT_TRUE(m_GUI->IsWarMachineWithoutCrew(machine));
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, Make(kUnitType, C2DVector(800, 1000)), 0, 0);
    EXPECT_FALSE(m_GUI->IsWarMachineWithoutCrew(machine));
    EXPECT_TRUE(m_GUI->CanSettlerBeCommanded(machine));
    // Now the machine's fight behavior is asked: the enemy is no target of
    // any of its (no) categories.
    EXPECT_EQ(m_GUI->GetMilitaryTarget(machine, enemy, 0, result, true), nullptr);
    EXPECT_EQ(result, 1);
    // Only a living machine counts, and units without the behavior never.
    Entity(leader)->DetachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, false);
    // The leader was detached first, so the machine is without a crew again and only its Health of
    // 0 can make the answer false.
    Entity(machine)->Health = 0;
    EXPECT_FALSE(m_GUI->IsWarMachineWithoutCrew(machine));
    EXPECT_FALSE(m_GUI->IsWarMachineWithoutCrew(enemy));
    EXPECT_FALSE(m_GUI->IsWarMachineWithoutCrew(0));
}

// A leader may attack a finished, automatic or closed gate of another
// player when one of the gate's turrets lies in its sector.
TEST_F(CGUIInterfaceTest, ALeaderAttacksAGateWhoseTurretItReaches) {
    const uint32_t leader = Make(kLeaderType, C2DVector(1000, 1000));
    const uint32_t gateId = Make(kGateType, C2DVector(2000, 1000), 2);
    auto* gate = dynamic_cast<EGL::CWallGate*>(Entity(gateId));
    ASSERT_NE(gate, nullptr);
    // Set directly to a state that may be attacked. The gate belongs to player 2 and the leader to
    // player 1, as the rule demands.
    gate->GateState = EGL::CWallGate::GateClosed;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 1);  // no turret to reach
    const uint32_t near = Make(kWallTurretType, C2DVector(1800, 1000), 2);
    const uint32_t off = Make(kWallTurretType, C2DVector(-5000, 1000), 2);
    // The gate keeps its turrets as identifiers, so the wall manager must know the turret before
    // it is entered there.
    ASSERT_NE(EGL::CWallManager::GetWallTurretByID(near), nullptr);
    // A turret off the map is in no sector of the leader, so the answer stays 1. With the second
    // one in reach it becomes 2: one reachable turret is enough.
    gate->FirstTurret = off;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 1);
    gate->SecondTurret = near;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 2);
    gate->GateState = EGL::CWallGate::GateAutomatic;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 2);
    // Refused: an open gate, an own gate, a half-built one, a leader that
    // guards, no leader.
    gate->GateState = EGL::CWallGate::GateOpen;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 0);
    gate->GateState = EGL::CWallGate::GateClosed;
    gate->PlayerID = 1;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 0);
    // The owner is put back before the half-built case, which would otherwise be refused for being
    // the leader's own gate.
    gate->PlayerID = 2;
    // Both values are needed to make a gate that has not been finished: the progress is partial,
    // and the flag says that it was not complete at an earlier time either.
    gate->ConstructionProgress = 0.5f;
    gate->EverBeenFullyConstructed = false;
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 0);
    gate->ConstructionProgress = 1.0f;
    const uint32_t guarded = Make(kUnitType, C2DVector(1200, 1200));
    // The link leads from the guarded unit to the leader, the same direction that
    // GetGuardTargetOfLeader looks for. The guarded unit is no leader, so its own request in the
    // last check is refused too.
    Entity(guarded)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, leader, 0, 0);
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(leader, gateId), 0);
    EXPECT_EQ(m_GUI->CanLeaderAttackWallGate(guarded, gateId), 0);
}

}  // namespace
