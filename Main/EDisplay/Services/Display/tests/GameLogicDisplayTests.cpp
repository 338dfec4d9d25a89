/*
 * Checks the adapter that lets a display read a real game logic, and what the display builds from
 * it. The tests load a small fixture map, wrap the logic in the adapter, attach that to a display
 * and drive it by marking visible cells and calling Update. Recording factories stand in for the
 * makers of display effects and entities and show what was made, drawn and released. Factories are
 * registered globally, so each test registers its own before making the display and takes it back
 * after the display is gone.
 */
#include <gtest/gtest.h>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/Weather.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Runs the map fixture on a freshly started kit, so that a display can be made beside the loaded
// logic.
class CDisplayMapTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Platform::Kit::Testing::ShutKitDown();
        ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    }
    void TearDown() override {
        // The kit goes before the map fixture's own tear-down, the reverse of SetUp.
        Platform::Kit::Testing::ShutKitDown();
        CMapTest::TearDown();
    }
    // The fixture map written, mounted and loaded into a new logic.
    void LoadFixtureMap() {
        const std::string root = TestFolder();
        WriteMapFolder(root + "/fixture");
        MountFolder(root);
        Create();
        // A failed ASSERT leaves only this helper, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    }
};

// Compares each answer of the adapter with the logic's own, then checks that attaching it gives
// the display's world the size of the map.
TEST_F(CDisplayMapTest, TheDisplayAttachedToALoadedMapSizesItsWorld) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    // Made before the map is loaded on purpose: the adapter asks the logic at each call, so the
    // same object reports 0 first and 65 afterwards.
    ED::CGameLogicDisplay logic(m_Logic);
    // Starting at -1 shows that the 0 below was really written.
    int32_t width = -1, height = -1;
    logic.GetTerrainNodeSize(width, height);
    EXPECT_EQ(width, 0);  // no map yet
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    logic.GetTerrainNodeSize(width, height);
    EXPECT_EQ(width, 65);
    EXPECT_EQ(height, 65);

    // The logic's own seasons, weather and exploration reach the display.
    EXPECT_EQ(logic.GetSeasonsDisplay(), m_Logic->GetSeasonsDisplay());
    EXPECT_NE(logic.GetSeasonsDisplay(), nullptr);
    EXPECT_EQ(logic.GetPlayerExplorationHandler(1), m_Logic->GetPlayers()->GetExplorationHandler(1));
    EXPECT_NE(logic.GetPlayerExplorationHandler(1), nullptr);
    EXPECT_EQ(logic.GetPlayerExplorationHandler(9), nullptr);
    // A player number with the top bit set would be negative as a signed integer; it must give
    // null like any other unknown player.
    EXPECT_EQ(logic.GetPlayerExplorationHandler(0x80000000u), nullptr);
    ED::IDisplayWeatherHandler* weather = logic.GetWeatherHandler();
    ASSERT_NE(weather, nullptr);
    EGL::SWeatherTransitionInfo info;
    // The cast is to a reference, so a handler of another class throws std::bad_cast and fails the
    // test instead of giving null.
    dynamic_cast<EGL::IWeatherSystem&>(*m_Logic->GetWeatherHandler()).GetTransitionInfo(info);
    // Filled with -5 so that a field the handler leaves unwritten is noticed.
    ED::SGfxSetTransitionRecord record{-5, -5, -5, -5};
    weather->GetGfxSetTransition(record);
    EXPECT_EQ(record.TargetSet, info.State);
    EXPECT_EQ(record.SourceSet, info.PrevState);
    EXPECT_EQ(record.StartTurn, info.StartTurn);
    EXPECT_EQ(record.DurationTurns, static_cast<int32_t>(info.Duration));
    // An adapter over no logic at all must answer with null.
    EXPECT_EQ(ED::CGameLogicDisplay(nullptr).GetWeatherHandler(), nullptr);

    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    {
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        const Platform::Kit::BBox* box = ED::GetGlobalsBase()->World->GetKitWorld()->GetSectorBBox(0);
        ASSERT_NE(box, nullptr);
        // 65 nodes enclose 64 squares of 100 units each, which gives 6400 for the upper corner.
        EXPECT_EQ(box->sup.x, 6400.0f);
        EXPECT_EQ(box->sup.y, 6400.0f);
        display.Update(1, 0.1f, 0.1, true);
        display.RenderMainView(0.1f);
        // One frame after one Update and one RenderMainView: the count follows rendering.
        EXPECT_EQ(display.GetFramesRendered(), 1u);
    }
}

// The logic's exploration and territories as the landscape's fog of war
// reads them: a player's maps (now and seen) with their padded rows, the
// territory factors, and the territory grid as runs of squares that follow
// the grid's changes.
TEST_F(CDisplayMapTest, TheFogOfWarReadsTheLogicsExplorationAndTerritories) {
    // Draws one explored circle and one small territory into the logic, then reads both back
    // through the adapter's views and compares them with the logic's data.
    ASSERT_NO_FATAL_FAILURE(LoadFixtureMap());
    ED::CGameLogicDisplay logic(m_Logic);
    EGL::CPlayerExplorationHandler* handler = m_Logic->GetPlayers()->GetExplorationHandler(1);
    ASSERT_NE(handler, nullptr);
    // A circle around square (10, 20) with radius 2.
    const std::vector<EGL::SExplorationCircle> circle{{10, 20, 2, false}};
    handler->DrawCircleRange(circle, 0, 1);
    // The drawn circle has to be published before the maps are compared.
    handler->PublishWorkMap();

    // A player without a handler gets no view.
    EXPECT_EQ(logic.GetExplorationView(9), nullptr);
    const ED::IExplorationHandler* view = logic.GetExplorationView(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFogData(), handler);
    EXPECT_EQ(view->GetPlaneWidth(), handler->GetExplorationMapCurrent().GetSizeX());
    EXPECT_EQ(view->GetPlaneHeight(), handler->GetExplorationMapCurrent().GetSizeY());
    // Rows are padded to a multiple of four bytes, so the start of a row must be computed from the
    // row bytes and not from the width.
    EXPECT_EQ(view->GetPlaneRowBytes() % 4, 0);
    // Squares are packed eight to a byte, lowest bit first. For (10, 20) this reads bit 2 of byte
    // 1 in row 20.
    const auto bit = [&](const uint8_t* plane, int32_t x, int32_t y) {
        return (plane[size_t(y) * view->GetPlaneRowBytes() + size_t(x / 8)] >> (x % 8)) & 1;
    };
    // The centre, two points at distance 2, two at distance 3 and one far away, so both the inside
    // and the outside of the circle are compared.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{10, 20}, {12, 20}, {10, 18}, {13, 20},
                                                                        {40, 40}, {10, 23}}) {
        EXPECT_EQ(bit(view->GetVisibleNow(), x, y), handler->GetExplorationMapCurrent().Get(x, y)) << x << "," << y;
        EXPECT_EQ(bit(view->GetSeen(), x, y), handler->GetExplorationMapSeen().Get(x, y)) << x << "," << y;
    }
    // Without this the comparisons above would also pass if both maps were empty.
    EXPECT_EQ(bit(view->GetVisibleNow(), 10, 20), 1);
    EXPECT_FLOAT_EQ(view->GetTerritoryKnowledge(0), handler->GetTerritoryVisibilityFactor(0));

    // A territory over a 3 x 2 block: its runs, its rectangle; moved, the
    // runs follow.
    EGL::CTerritoryManager& territories = *m_Logic->GetTerritories();
    const uint32_t block = territories.CreateTerritory(1, "Block", 0xFF00FF00u);
    // Territory IDs lie below 256, because 256 ends the iteration further down.
    ASSERT_LT(block, 256u);
    for (int32_t y = 5; y <= 6; ++y)
        for (int32_t x = 7; x <= 9; ++x) territories.SetTerritoryIDAt(block, x, y);
    const ED::ITerritorySquareRuns* runs = logic.GetTerritoryRuns();
    ASSERT_NE(runs, nullptr);
    // A run is its first square's x, its y and its length: squares 7, 8 and 9 of row 5 become (7,
    // 5, 3), and row 6 gives a run of its own.
    EXPECT_EQ(runs->GetSquareRuns(block), (std::vector<uint32_t>{ED::PackSquareRun(7, 5, 3), ED::PackSquareRun(7, 6, 3)}));
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_TRUE(runs->GetBoundingRect(block, minX, minY, maxX, maxY));
    // The rectangle includes its last column and row, hence 9 and 6 rather than 10 and 7.
    EXPECT_EQ((std::vector<int32_t>{minX, minY, maxX, maxY}), (std::vector<int32_t>{7, 5, 9, 6}));
    bool listed = false;
    for (uint32_t id = runs->GetFirstTerritoryID(); id != 256; id = runs->GetNextTerritoryID(id)) listed |= id == block;
    EXPECT_TRUE(listed);
    // Giving square (9, 6) to territory 0 takes it from the block, so the run of row 6 shrinks
    // from 3 squares to 2.
    territories.SetTerritoryIDAt(0, 9, 6);
    // The runs are asked for again through the adapter, so that the change to the grid is taken in
    // before they are read.
    runs = logic.GetTerritoryRuns();
    EXPECT_EQ(runs->GetSquareRuns(block), (std::vector<uint32_t>{ED::PackSquareRun(7, 5, 3), ED::PackSquareRun(7, 6, 2)}));
}

// Makes effects that do nothing but count their calls in the factory. They keep a reference to it,
// so the factory must outlive the display that owns them.
class CCountingEffectFactory final : public ED::IDisplayEffectFactory {
public:
    struct CEffect final : ED::IDisplayEffect {
        explicit CEffect(CCountingEffectFactory& owner) : Owner(owner) {}
        // Counting in the destructor shows that the effect was really destroyed, not just dropped
        // from a list.
        ~CEffect() override { ++Owner.Released; }
        void Update(uint32_t, float) override { ++Owner.Updates; }
        void Render() override { ++Owner.Renders; }
        CCountingEffectFactory& Owner;
    };
    std::unique_ptr<ED::IDisplayEffect> CreateDisplayEffect(EGL::IEffectDisplay& effect) override {
        uint32_t type = 0, id = 0;
        effect.GetTypeAndID(type, id);
        Made.push_back(id);
        return std::make_unique<CEffect>(*this);
    }
    std::vector<uint32_t> Made;
    int Updates = 0, Renders = 0, Released = 0;
};

// Places one effect inside the marked cell and one outside, and follows the visible one through
// creation, rendering and release.
TEST_F(CDisplayMapTest, TheLogicsEffectsInVisibleCellsGetDisplayEffects) {
    ASSERT_NO_FATAL_FAILURE(LoadFixtureMap());
    ED::CGameLogicDisplay logic(m_Logic);
    EXPECT_EQ(logic.GetExplorationState(9, 1, 1), 2);  // no handler: visible
    // At 100 units to a square, the near effect stands on square (10, 10) in cell (0, 0). The far
    // one is on square (50, 10), beyond the 32 squares marked below.
    const uint32_t near = m_Logic->CreateEffect(0, EGL::C2DVector(1000, 1000), 1);
    const uint32_t far = m_Logic->CreateEffect(0, EGL::C2DVector(5000, 1000), 1);
    ASSERT_NE(near, 0u);
    ASSERT_NE(far, 0u);

    CCountingEffectFactory factory;
    ED::SetDisplayEffectFactory(&factory);
    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    {
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        ED::CGlobalsBaseEx& base = *ED::GetGlobalsBase();
        ASSERT_NE(base.MainVisibleCells, nullptr);
        base.MainVisibleCells->BeginFrame();
        base.MainVisibleCells->Mark(0, 0, {0, 0, 32, 32}, 0);
        // The fog of war hides the unexplored square at first.
        const int32_t state = logic.GetExplorationState(1, 10, 10);
        display.Update(1, 0.1f, 0.1, true);
        // An effect is shown from exploration state 2 upwards, so the expected count follows the
        // state read just before the update.
        EXPECT_EQ(factory.Made.size(), state >= 2 ? 1u : 0u);
        // Setting this flag turns the fog of war off, so exploration no longer hides the near
        // effect.
        base.RenderSettings->SetFlag(ED::RenderFlagFogOfWar, true);
        display.Update(2, 0.2f, 0.2, true);
        // Exactly one creation, whichever update made it: the effect is not made twice and the far
        // one is not made at all.
        EXPECT_EQ(factory.Made, std::vector<uint32_t>{near});
        EXPECT_NE(display.GetVisibleEffects()->GetDisplayEffect(static_cast<int32_t>(near)), nullptr);
        display.RenderMainView(0.2f);
        EXPECT_EQ(factory.Renders, 1);
        // Once the cell leaves the view the display effect goes.
        base.MainVisibleCells->BeginFrame();
        display.Update(3, 0.3f, 0.3, true);
        EXPECT_EQ(factory.Released, 1);
        EXPECT_EQ(display.GetVisibleEffects()->GetRecordCount(), 0u);
    }
    // The factory is a local object, so its global registration has to end before the function
    // does.
    ED::SetDisplayEffectFactory(nullptr);
}

// Display objects for the entities of the visible cells: the logic globals
// make the visible-entity manager over the loaded map's entities, and the
// display's update fills it from the main view's cells.
class CRecordingEntityFactory final : public ED::IDisplayEntityFactory {
public:
    // The least an entity object can be. It remembers its IDs for the manager's look-ups and
    // ignores opacity, updates and bounds.
    class CObject final : public ED::IVisibleDisplayEntity {
    public:
        CObject(uint32_t id, uint32_t model) : m_ID(id), m_Model(model) {}
        uint32_t GetEntityID() const override { return m_ID; }
        uint32_t GetModelID() const override { return m_Model; }
        // It never asks to be recreated, so a second entry for an ID in Made would come from the
        // manager's own decision.
        bool IsMarkedForRecreation() const override { return false; }
        int32_t GetRebuildRequests() const override { return 0; }
        void SetOpacity(uint8_t) override {}
        void Update(uint32_t, float) override {}
        void UpdateBounds() override {}
        void RefreshColor() override {}

    private:
        uint32_t m_ID, m_Model;
    };
    std::unique_ptr<ED::IVisibleDisplayEntity> CreateDisplayEntity(uint32_t displayClass,
                                                                   EGL::IEntityDisplay& entity) override {
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        // The call fills five values; only the entity and model IDs are used.
        entity.GetIDs(id, type, model, x, y);
        Made.push_back(id);
        Classes.push_back(displayClass);
        return std::make_unique<CObject>(id, model);
    }
    bool GetTypeDisplay(uint32_t type, ED::SEntityTypeDisplay& out) const override {
        // The class depends on the type, so the test can see that the value given here comes back
        // in CreateDisplayEntity. For type 5 it would be the constant plus 5.
        out.DisplayClass = 0x7E57D15Bu + type;
        return true;
    }
    std::vector<uint32_t> Made, Classes;
};

// Shows one tower in the view's cell and one in the neighbouring cell, then moves the view to the
// other cell to prove that existing objects are kept.
TEST_F(CDisplayMapTest, TheVisibleEntitiesOfALoadedMapGetDisplayObjects) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture", "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"2000\" Y=\"2000\"/></E>"
                                      "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"5000\" Y=\"5000\"/></E>");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    ED::CGameLogicDisplay logic(m_Logic);
    ASSERT_NE(logic.GetEntitiesDisplay(), nullptr);
    // The cast makes both sides pointers to the same interface, so the comparison is of like
    // addresses.
    EXPECT_EQ(logic.GetRegionInfo(), static_cast<const EGL::IRegionInfo*>(&m_Logic->GetRegionInfo()));

    CRecordingEntityFactory factory;
    ED::SetDisplayEntityFactory(&factory);
    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    // The list is indexed by entity type, so it must reach up to kTowerType. The lower entries
    // keep their defaults, and only the tower is marked as having display properties.
    options.EntityTypes.resize(kTowerType + 1);
    options.EntityTypes[kTowerType].HasProperties = true;
    {
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        ED::CGlobalsLogicEx* globals = ED::GetGlobalsLogic();
        ASSERT_NE(globals, nullptr);
        ASSERT_NE(globals->VisibleEntities, nullptr);
        ED::CGlobalsBaseEx& base = *ED::GetGlobalsBase();
        base.MainVisibleCells->BeginFrame();
        base.MainVisibleCells->Mark(0, 0, {0, 0, 32, 32}, 0);
        base.RenderSettings->SetFlag(ED::RenderFlagFogOfWar, true);  // no fog of war
        display.Update(1, 0.1f, 0.1, true);
        // The tower in cell (0, 0) fills its list 1; the one in cell (1, 1),
        // out of view, is a large entity of a neighbour: list 3 of (0, 0).
        ASSERT_EQ(factory.Made.size(), 2u);
        // The parentheses matter: two copies of the expected class, not a list holding the number
        // 2 and the class.
        EXPECT_EQ(factory.Classes, (std::vector<uint32_t>(2, 0x7E57D15Bu + kTowerType)));
        ED::CVisibleEntityManager& entities = *globals->VisibleEntities;
        EXPECT_EQ(entities.GetListSize(0, 0, 1), 1u);
        EXPECT_EQ(entities.GetListSize(0, 0, 3), 1u);
        for (uint32_t id : factory.Made) EXPECT_NE(entities.GetDisplayEntity(id), nullptr);
        // The view moves to cell (1, 1): the objects change lists, none is
        // made anew.
        base.MainVisibleCells->BeginFrame();
        // Cell (1, 1) covers squares 32 to 64, which include the tower on square 50.
        base.MainVisibleCells->Mark(1, 1, {32, 32, 64, 64}, 0);
        display.Update(2, 0.2f, 0.2, true);
        EXPECT_EQ(factory.Made.size(), 2u);
        EXPECT_EQ(entities.GetObjectCount(), 2u);
        // The roles are swapped: the tower at 5000 is now in its own cell's list 1, and the one at
        // 2000 is the large neighbour in list 3.
        EXPECT_EQ(entities.GetListSize(1, 1, 1), 1u);
        EXPECT_EQ(entities.GetListSize(1, 1, 3), 1u);
        // The logic is detached while the adapter and the factory still exist, so the display
        // objects go before what they were made from.
        display.AttachLogic(nullptr);
    }
    ED::SetDisplayEntityFactory(nullptr);
}

// The sample data's Config\Display.xml and climate zone files read once the
// type data's ID managers exist; the logic globals then make the real weather display over
// the loaded map's seasons and publish it to the script record.
TEST_F(CDisplayMapTest, TheLogicGlobalsMakeTheWeatherOverTheLogicsSeasons) {
    // Only managers that are missing are made and owned here. They are declared before the
    // display, so they outlive it.
    std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    for (const uint32_t key : {ED::kEffectTexturesIDManagerKey, ED::kColorSetIDManagerKey}) {
        if (Tw::GetIDManagerByKey(key) == nullptr) managers.push_back(std::make_unique<Tw::CIDManager>(key));
    }
    // The season names, in the order the zone files' seasons take them.
    Tw::CIDManager* seasonNames = Tw::GetIDManagerByKey(ED::kSeasonIDManagerKey);
    ASSERT_NE(seasonNames, nullptr);
    for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) {
        // Names already registered keep their IDs; only missing ones are added, in the order of
        // the list.
        if (seasonNames->GetIDByName(name) == 0) seasonNames->RegisterID(name);
    }
    ASSERT_NO_FATAL_FAILURE(LoadFixtureMap());
    ED::CGameLogicDisplay logic(m_Logic);

    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    // The display gets a file system only in this test, so that it can read its configuration
    // files.
    options.FileSystem = Tw::GetFileSystemMgr();
    {
        ED::CDisplay display(options);
        const auto& clear = ED::GetGlobalsBase()->DisplayProps->ClearColor;
        EXPECT_EQ(clear.R, 90);
        EXPECT_EQ(clear.G, 120);
        EXPECT_EQ(clear.B, 160);
        // The sample's animation sound events are read at the start.
        const Tw::CIDManager* animations = Tw::GetIDManagerByKey(ED::kAnimationsIDManagerKey);
        ASSERT_NE(animations, nullptr);
        // Looked up by the ID of the animation's name, as the sound events are stored by ID.
        const ED::CAnimationSoundProperty* work =
            ED::GetAnimationSoundProps().Find(animations->GetIDByName("B_Workshop_Work"));
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->Events.size(), 2u);
        display.AttachLogic(&logic);
        ASSERT_NE(ED::GetGlobalsLogic(), nullptr);
        ASSERT_NE(ED::GetGlobalsLogic()->ClimateZones, nullptr);
        // The zones take the map's climate zone ("Generic", as the map
        // script's PreInitClimateZone loads it) when the display is
        // invalidated, before any update.
        m_Logic->GetSeasonsHandler()->LoadClimateZone(1);
        // The logic has changed its zone, but the display still holds zone 0 until InvalidateLogic
        // makes it read the logic again.
        const ED::CClimateZoneMgr& zones = *ED::GetGlobalsLogic()->ClimateZones;
        const int32_t mapZone = m_Logic->GetSeasonsDisplay()->GetClimateZoneID();
        ASSERT_EQ(mapZone, 1);
        EXPECT_EQ(zones.GetCurrentZoneIndex(), 0);
        display.InvalidateLogic();
        EXPECT_EQ(zones.GetCurrentZoneIndex(), mapZone);
        // The cast gives null for another implementation, so this proves that the globals made a
        // CWeather.
        auto* weather = dynamic_cast<ED::CWeather*>(ED::GetGlobalsLogic()->Weather);
        ASSERT_NE(weather, nullptr);
        EXPECT_EQ(ED::GetGlobalsBase()->Record().Weather, weather);
        display.Update(1, 0.1f, 0.1, true);
        const EGL::ISeasonsDisplay* seasons = m_Logic->GetSeasonsDisplay();
        ASSERT_NE(seasons, nullptr);
        // The weather's current season must be the one the logic assigns to its current month.
        EXPECT_EQ(weather->GetSeasonState().Current, seasons->GetSeasonOfMonth(seasons->GetMonth()));
        display.AttachLogic(nullptr);
        // Detaching must also clear the published pointer, or the script record would refer to a
        // weather object that no longer belongs to a logic.
        EXPECT_EQ(ED::GetGlobalsBase()->Record().Weather, nullptr);
    }
}

}  // namespace
