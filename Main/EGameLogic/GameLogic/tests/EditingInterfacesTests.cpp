// The editing facades and the animal-territory markers over a game logic
// with its real parts (clutter regions included) and a new map.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EGameLogic/Editing/AnimalTerritoryMarkers.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace {

using EGL::C2DVector;

// These numbers are also indices into m_Props, which AddMarkerTypes sizes to 7 so that 6 is the
// last one. A marker type with a higher number needs that size raised.
constexpr uint32_t kHerbivoreType = 5;
constexpr uint32_t kCarnivoreType = 6;
// Terrain types of the fixture: 1 plain, 2 blocked, 3 build-blocked.
constexpr uint32_t kPlainTerrain = 1;
// Index into the terrain table that SetUp sizes to 4; the flag that makes the type blocked is set
// there.
constexpr uint32_t kBlockedTerrain = 2;
constexpr uint32_t kBuildBlockedTerrain = 3;

// A test calls CreateMap first, or AddMarkerTypes and then CreateMap when it needs markers, so the
// logic is created with the types in place. Until CreateMap has run, m_Editing is null and the
// helpers Create and Landscape must not be used.
class CEditingTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        // Comes after the base SetUp and before a test makes its logic, so CreateMap builds with
        // the real parts, which the clutter tests need.
        EGL::SetGameLogicParts(&m_RealParts);
        // Four entries give the IDs 0 to 3. The blocked and build-blocked flags go to 2 and 3,
        // while type 1 keeps its defaults and serves as the plain ground.
        m_TerrainProps.GetTerrainTypes().resize(4);
        m_TerrainProps.GetTerrainTypes()[kBlockedTerrain].Blocked = true;
        m_TerrainProps.GetTerrainTypes()[kBuildBlockedTerrain].BuildBlocked = true;
    }

    // The animal-territory marker types as the type data defines them
    // (access category 17, kept out of the map's entity list); the
    // carnivore's only when asked.
    void AddMarkerTypes(bool carnivore) {
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        m_Props.resize(7);
        const std::vector<std::pair<uint32_t, const char*>> markers =
            carnivore ? std::vector<std::pair<uint32_t, const char*>>{{kHerbivoreType, "XT_Herbivore"},
                                                                      {kCarnivoreType, "XT_Carnivore"}}
                      : std::vector<std::pair<uint32_t, const char*>>{{kHerbivoreType, "XT_Herbivore"}};
        for (const auto& [type, name] : markers) {
            // The ID must come out as the constant, because it indexes m_Props on the next line. A
            // failed ASSERT leaves just this helper, not the test that called it.
            ASSERT_EQ(types->RegisterID(name, type), type);
            m_Props[type] = std::make_unique<EGL::CEntityProps>();
            m_Props[type]->AccessCategory = EGL::AccessCategoryAnimalTerritory;
            m_Props[type]->MapFileDontSave = true;
        }
        // Reset ties the table to the ID manager before the types are entered. The loop starts at
        // 1 and skips empty slots, so without the carnivore slot 6 stays unset. The table gets raw
        // pointers; m_Props keeps ownership and must not drop an entry while the logic uses it.
        m_EntitiesProps.Reset(types);
        for (uint32_t type = 1; type < m_Props.size(); ++type) {
            if (m_Props[type] != nullptr) m_EntitiesProps.SetProps(type, m_Props[type].get());
        }
    }

    // A logic with the fixture's terrain types and a new map of 65 x 65.
    void CreateMap() {
        // The braces clear the fields that are not assigned below, so none holds a random value.
        EGL::SGameLogicInit init{};
        init.EntitiesProps = &m_EntitiesProps;
        init.TerrainProps = &m_TerrainProps;
        // Global and local scripts share one Lua state, so Global() finds a variable whichever of
        // the two ran the script.
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        // 65 nodes a side enclose 64 squares of 100 units, so positions run up to 6400 and grid
        // squares from 0 to 63. Many bounds in the tests below follow from this size.
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        m_Editing = m_Logic->GetEditingInterfaces();
    }

    // Goes to the landscape past the editing facade, so a test can compare what the facade reports
    // with what was really stored.
    EGL::CLandscape& Landscape() { return m_Logic->GetMapLandscape()->Get(); }

    // Creates through the facade and returns the new entity's ID, or 0 when nothing was made. The
    // script is the entity's command line, which is run on creation.
    uint32_t Create(uint32_t type, const C2DVector& position, const char* script = "") {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.ScriptCommandLine = script;
        return m_Editing->GetEntitiesEditing()->CreateEntity(creator);
    }

    // Every live entity as (type, x, y, scale), in slot order.
    static std::vector<std::tuple<uint32_t, float, float, float>> Entities() {
        std::vector<std::tuple<uint32_t, float, float, float>> result;
        EGL::CEntityIterator iterator;
        while (iterator.Next()) {
            const EGL::CEntity* entity = iterator.GetCurrentEntity();
            // The iterator may still hand out an entity that is marked as removed; leaving it out
            // makes a deletion show in the count at once.
            if (entity != nullptr && !entity->IsRemoved()) {
                result.emplace_back(entity->EntityType, entity->Position.X, entity->Position.Y, entity->Scale);
            }
        }
        return result;
    }

    // The logic's parts are set by address, so this object must live as long as they are in use.
    EGL::CGameLogicParts m_RealParts;
    EGL::CTerrainProps m_TerrainProps;
    EGL::IEditingInterfaces* m_Editing = nullptr;
};

// ---- the bundle --------------------------------------------------------------------------

TEST_F(CEditingTest, TheBundleIsMadeOnceAndSetsTheTerritoryRebuildBeforeWriting) {
    CreateMap();
    // Asking a second time must give the same pointer that CreateMap stored, not a new bundle.
    EXPECT_EQ(m_Logic->GetEditingInterfaces(), m_Editing);
    EXPECT_EQ(m_Logic->GetEditingInterfacesEx(), m_Editing->GetEntitiesEditing());
    // Terrain and water share one interface type, so a mix-up would compile; this shows they are
    // two objects.
    EXPECT_NE(m_Editing->GetTerrainEditing(), m_Editing->GetWaterEditing());

    // A territory drawn but not recomputed: written by an editing logic, it
    // is written with its bounds.
    EGL::ITerritoryEditing* territories = m_Editing->GetTerritoryEditing();
    const uint32_t id = territories->CreateTerritory(1, "Drawn", 0xFF00FF00u);
    territories->SetTerritoryAtGridPosition(id, 10, 12);
    // Drawing a cell does not update the size or the bounds. They stay at their old values until
    // RecomputeTerritories counts the grid: one cell at (10, 12) then gives size 1 and MinX 10.
    EXPECT_EQ(territories->GetTerritorySize(id), 0u);
    territories->RecomputeTerritories();
    EXPECT_EQ(territories->GetTerritorySize(id), 1u);
    EXPECT_EQ(territories->GetTerritory(id).MinX, 10u);
}

// ---- entities ----------------------------------------------------------------------------

TEST_F(CEditingTest, EntitiesAreCreatedWithTheirScriptAndDeletedThroughTheFacade) {
    CreateMap();
    EGL::IEntitiesEditing* entities = m_Editing->GetEntitiesEditing();
    // A new map may already hold entities, so the test compares with this count rather than with
    // fixed totals.
    const size_t before = Entities().size();

    // Type 0 makes nothing and runs no script.
    EXPECT_EQ(Create(0, C2DVector(1000, 1000), "EditorScript = 'type 0'"), 0u);
    // Global() reports a variable that was never set as the text "nil", which proves that the
    // script did not run.
    EXPECT_EQ(Global("EditorScript"), "nil");

    const uint32_t rock = Create(kRockType, C2DVector(1000, 1500), "EditorScript = 'ran'");
    ASSERT_NE(rock, 0u);
    EXPECT_EQ(Global("EditorScript"), "ran");
    EXPECT_TRUE(entities->IsValidEntity(rock));
    EXPECT_EQ(entities->GetEntityType(rock), kRockType);
    C2DVector position;
    // Starts at a value the call cannot return for this rock, so the 0 below shows that the angle
    // was written.
    float orientation = -1.0f;
    EXPECT_TRUE(entities->GetPlacement(rock, position, orientation));
    EXPECT_EQ(position, C2DVector(1000, 1500));
    EXPECT_EQ(orientation, 0.0f);

    // An ID without entity answers true and changes nothing.
    EXPECT_TRUE(entities->DeleteEntity(rock + 12345));
    // One more than before: the rock is still there after the deletion of an ID that names
    // nothing.
    EXPECT_EQ(Entities().size(), before + 1);

    EXPECT_TRUE(entities->DeleteEntity(rock));
    EXPECT_FALSE(entities->IsValidEntity(rock));
    EXPECT_EQ(entities->GetEntity(rock), nullptr);
    EXPECT_EQ(Entities().size(), before);
}

// Tools may hold an ID whose entity is gone, so each call must cope with it: getters answer null,
// 0 or false, and setters answer false without touching anything.
TEST_F(CEditingTest, EntityOperationsOnAnUnknownIDAnswerTheirNoneValues) {
    CreateMap();
    EGL::IEntitiesEditing* entities = m_Editing->GetEntitiesEditing();
    const uint32_t unknown = 0x7777;
    EGL::CEntityCreator creator;
    // Filled with values beforehand, so the check after GetPlacement shows that a failed call
    // leaves the caller's position as it was.
    C2DVector position(5, 6);
    float orientation = 7.0f;
    EXPECT_FALSE(entities->IsValidEntity(unknown));
    EXPECT_EQ(entities->GetEntity(unknown), nullptr);
    EXPECT_FALSE(entities->FillEntityCreator(unknown, creator));
    EXPECT_EQ(entities->GetEntityType(unknown), 0u);
    EXPECT_EQ(entities->GetScriptName(unknown), nullptr);
    EXPECT_EQ(entities->GetPlayerID(unknown), 0);
    EXPECT_FALSE(entities->DoesTypeNeedPlayer(unknown));
    EXPECT_FALSE(entities->GetPlacement(unknown, position, orientation));
    EXPECT_EQ(position, C2DVector(5, 6));
    EXPECT_FALSE(entities->SetScriptName(unknown, "Name"));
    EXPECT_FALSE(entities->SetPosition(unknown, C2DVector(100, 100)));
    EXPECT_FALSE(entities->SetOrientation(unknown, 1.0f));
    EXPECT_FALSE(entities->SetScale(unknown, 2.0f));
    // Player IDs run from 0 to 8, so 8 is the last that exists and 9 the first that does not.
    EXPECT_TRUE(entities->DoesPlayerExist(8));
    EXPECT_FALSE(entities->DoesPlayerExist(9));
}

TEST_F(CEditingTest, EntitiesAreRenamedMovedTurnedAndScaled) {
    CreateMap();
    EGL::IEntitiesEditing* entities = m_Editing->GetEntitiesEditing();
    const uint32_t rock = Create(kRockType, C2DVector(1000, 1000));
    ASSERT_NE(rock, 0u);

    EXPECT_TRUE(entities->SetScriptName(rock, "Old"));
    EXPECT_TRUE(entities->SetScriptName(rock, "New"));
    EXPECT_STREQ(entities->GetScriptName(rock), "New");
    // Renaming must also drop the old name from the entity manager's lookup, or scripts would
    // still find the rock under "Old".
    EXPECT_EQ(EGL::GetEntityManager()->GetEntityIDByScriptName("Old"), 0u);
    EXPECT_EQ(EGL::GetEntityManager()->GetEntityIDByScriptName("New"), rock);
    // Null clears the name. A valid entity without a name then answers an empty string, while an
    // unknown ID answers null, so callers can tell the two apart.
    EXPECT_TRUE(entities->SetScriptName(rock, nullptr));
    EXPECT_STREQ(entities->GetScriptName(rock), "");
    EXPECT_EQ(EGL::GetEntityManager()->GetEntityIDByScriptName("New"), 0u);

    // Squares outside the landscape are refused and leave the entity where
    // it was.
    for (const C2DVector& outside : {C2DVector(-100, 1000), C2DVector(1000, 64 * 100 + 100), C2DVector(1e30f, 0)}) {
        // The points lie left of the map, one square past its far edge (6500 against 6400) and far
        // beyond the range of an integer. The last one needs a bounds check that does not rely on
        // converting the float first.
        EXPECT_FALSE(entities->SetPosition(rock, outside)) << outside.X << "," << outside.Y;
    }
    EXPECT_EQ(entities->GetEntity(rock)->Position, C2DVector(1000, 1000));
    EXPECT_TRUE(entities->SetPosition(rock, C2DVector(2000, 3000)));
    EXPECT_EQ(entities->GetEntity(rock)->Position, C2DVector(2000, 3000));

    EXPECT_TRUE(entities->SetOrientation(rock, -1.0f));
    C2DVector position;
    float orientation = 0.0f;
    ASSERT_TRUE(entities->GetPlacement(rock, position, orientation));
    // Angles are brought into one full turn: -1 must come back as a value from 0 up to 2 pi, such
    // as -1 + 6.2832 = 5.2832.
    EXPECT_GE(orientation, 0.0f);
    EXPECT_LT(orientation, 6.2832f);

    EXPECT_TRUE(entities->SetScale(rock, 2.5f));
    EXPECT_EQ(entities->GetEntity(rock)->Scale, 2.5f);
}

// ---- territories -------------------------------------------------------------------------

TEST_F(CEditingTest, TerritoriesAreCreatedDeletedAndTheirIDsReused) {
    CreateMap();
    EGL::ITerritoryEditing* territories = m_Editing->GetTerritoryEditing();
    const uint32_t count = territories->GetTerritoryCount();
    const uint32_t counter = territories->GetChangeCounter();

    // Player 9 is out of range, so no territory is made and 256, the invalid ID, comes back. The
    // record count and the change counter must not move either.
    EXPECT_EQ(territories->CreateTerritory(9, "Nobody's", 0), 256u);
    EXPECT_EQ(territories->GetTerritoryCount(), count);
    EXPECT_EQ(territories->GetChangeCounter(), counter);

    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 6; ++i) ids.push_back(territories->CreateTerritory(1, "T", 0xFF112233u));
    // New territories take the lowest free ID. Territory 0 is there from the start, so six calls
    // give 1 to 6.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    territories->SetTerritoryAtGridPosition(5, 3, 3);
    territories->DeleteTerritory(5);
    // Deleting a territory gives its cells back to territory 0, so no cell keeps an ID without a
    // record. The freed 5 is then handed out again before 7 would be.
    EXPECT_EQ(territories->GetTerritoryAtGridPosition(3, 3), 0u);
    EXPECT_EQ(territories->CreateTerritory(2, "Again", 0), 5u);
    EXPECT_EQ(territories->GetTerritoryPlayerID(5), 2);

    // Territory 0 is never deleted.
    territories->DeleteTerritory(0);
    EXPECT_EQ(territories->GetFirstTerritoryID(), 0u);
    // Six made, one deleted and one made again leave six more than at the start; the attempt to
    // delete territory 0 took nothing away.
    EXPECT_EQ(territories->GetTerritoryCount(), count + 6);
}

// Two kinds of missing record are tried: 300 lies beyond the valid IDs, and 77 is a valid ID that
// nobody created. Both must answer from the same defaults instead of failing.
TEST_F(CEditingTest, TerritoryLookupsWithoutRecordAnswerTheDefaults) {
    CreateMap();
    EGL::ITerritoryEditing* territories = m_Editing->GetTerritoryEditing();
    EXPECT_EQ(territories->GetTerritory(300).Name, Tw::CStr("The Twilight Zone"));
    EXPECT_EQ(territories->GetTerritory(77).Name, Tw::CStr("The Twilight Zone"));
    EXPECT_EQ(territories->GetTerritoryColor(77), -1);
    EXPECT_EQ(territories->GetTerritoryPlayerID(77), 0);
    EXPECT_EQ(territories->GetTerritoryPrice(77), 1);
    EXPECT_EQ(territories->GetTerritorySize(77), 0u);
    EXPECT_FALSE(territories->IsTerritoryClaimable(77));
    EXPECT_FALSE(territories->IsTerritoryTerrainBlocking(77));
    // The step after the last ID is 256 again, so a loop over the territories can stop on that
    // value.
    EXPECT_EQ(territories->GetNextTerritoryID(256), 256u);
    EXPECT_EQ(territories->GetTerritoryAtGridPosition(-1, 0), 256u);
    // The grid has 64 squares a side, so 64 is the first row outside it.
    EXPECT_EQ(territories->GetTerritoryAtGridPosition(0, 64), 256u);
    EXPECT_EQ(territories->GetInvalidTerritoryID(), 256u);
    // Valid means within the range 0 to 255; no territory 255 needs to exist.
    EXPECT_TRUE(territories->IsValidTerritoryID(255));
    EXPECT_FALSE(territories->IsValidTerritoryID(256));

    const EGL::CLogicProperties& rules = *m_Logic->GetLogicProperties();
    // Price levels run from 0 (low) to 4 (very expensive) and are looked up in the logic
    // properties. A level on either side of that range is worth 0.
    EXPECT_EQ(territories->GetPriceValue(0), rules.GetTerritoryPriceLow());
    EXPECT_EQ(territories->GetPriceValue(4), rules.GetTerritoryPriceVeryExpensive());
    EXPECT_EQ(territories->GetPriceValue(5), 0u);
    EXPECT_EQ(territories->GetPriceValue(-1), 0u);
}

TEST_F(CEditingTest, TerritorySettersCountChangesAndIgnoreTerritoryZeroAndUnknownIDs) {
    CreateMap();
    EGL::ITerritoryEditing* territories = m_Editing->GetTerritoryEditing();
    const uint32_t id = territories->CreateTerritory(1, "North", 0xFF0000FFu);
    territories->SetTerritoryAtGridPosition(id, 4, 4);
    // Taken after the territory was made and drawn, as both of those count as changes.
    const uint32_t counter = territories->GetChangeCounter();
    // A copy rather than a reference, so the comparison below is with the values from before the
    // calls.
    const EGL::STerritoryRecord zero = territories->GetTerritory(0);

    // Nothing changes for the ID the cell holds, territory 0's own values,
    // IDs without record and players beyond 8.
    territories->SetTerritoryAtGridPosition(id, 4, 4);
    // Column 64 is the first outside the grid, so nothing is written.
    territories->SetTerritoryAtGridPosition(id, 64, 4);
    territories->SetTerritoryAtGridPosition(300, 5, 5);
    territories->SetTerritoryName(0, "Renamed");
    territories->SetTerritoryColor(0, 0xFFFFFFFFu);
    territories->SetTerritoryPlayerID(0, 3);
    territories->SetTerritoryPrice(0, 4);
    // The negated value makes sure that a setter which did reach territory 0 would be noticed.
    territories->SetTerritoryClaimable(0, !zero.IsClaimable);
    territories->SetTerritoryTerrainBlocking(0, !zero.IsTerrainBlocking);
    territories->SetTerritoryName(200, "Nobody");
    territories->SetTerritoryPlayerID(id, 9);
    // The name is the one it already has, and a write that changes nothing must not count.
    territories->SetTerritoryName(id, "North");
    EXPECT_EQ(territories->GetChangeCounter(), counter);
    EXPECT_EQ(territories->GetTerritory(0).Name, zero.Name);
    EXPECT_EQ(territories->GetTerritoryPlayerID(0), zero.PlayerID);
    EXPECT_EQ(territories->GetTerritoryPlayerID(id), 1);

    territories->SetTerritoryName(id, "South");
    territories->SetTerritoryColor(id, 0xFF00FF00u);
    territories->SetTerritoryPlayerID(id, 4);
    territories->SetTerritoryPrice(id, 3);
    territories->SetTerritoryClaimable(id, false);
    territories->SetTerritoryTerrainBlocking(id, true);
    territories->SetTerritoryAtGridPosition(0, 4, 4);
    // Seven calls, seven real changes: name, colour, player, price, claimable, blocking and the
    // cell given back to territory 0. Each one adds exactly 1.
    EXPECT_EQ(territories->GetChangeCounter(), counter + 7);
    EXPECT_EQ(territories->GetTerritory(id).Name, Tw::CStr("South"));
    // The colour comes back signed, so 0xFF00FF00 reads as -16711936 and the expected value needs
    // the cast.
    EXPECT_EQ(territories->GetTerritoryColor(id), static_cast<int32_t>(0xFF00FF00u));
    EXPECT_EQ(territories->GetTerritoryPrice(id), 3);
    EXPECT_EQ(territories->GetTerritoryPriceValue(id), m_Logic->GetLogicProperties()->GetTerritoryPriceExpensive());
    EXPECT_FALSE(territories->IsTerritoryClaimable(id));
    EXPECT_TRUE(territories->IsTerritoryTerrainBlocking(id));
    EXPECT_EQ(territories->GetTerritoryAtGridPosition(4, 4), 0u);
}

// ---- terrain and water -------------------------------------------------------------------

TEST_F(CEditingTest, HeightsFlagsAndColoursOfTheTerrain) {
    CreateMap();
    EGL::ISurfaceEditing* terrain = m_Editing->GetTerrainEditing();
    terrain->SetHeight(10, 11, 2500);
    EXPECT_EQ(terrain->GetHeight(10, 11), 2500);
    EXPECT_EQ(Landscape().GetTerrainHiRes()->GetHeight(10, 11), 2500);

    // A node of fixed height keeps its height.
    terrain->SetNodeFlags(12, 12, 0x02);
    EXPECT_EQ(terrain->GetNodeFlags(12, 12), 0x02);
    terrain->SetHeight(12, 12, 3000);
    // 2000 is the height that a new map starts with. The flag 0x02 holds the node there, so the
    // 3000 is ignored without an error.
    EXPECT_EQ(terrain->GetHeight(12, 12), 2000);

    terrain->SetVertexColor(5, 6, EGL::SVertexColor{{30, 60, 90, 7}});
    const EGL::SVertexColor stored = terrain->GetVertexColor(5, 6);
    // The fourth byte is not stored as given: 7 goes in and 60 comes out, which agrees with the
    // mean of the colours, (30 + 60 + 90) / 3.
    EXPECT_EQ(stored, (EGL::SVertexColor{{30, 60, 90, 60}}));
    // Outside the grid: nothing stored, the default colour answered.
    terrain->SetVertexColor(-2, 6, EGL::SVertexColor{{1, 2, 3, 4}});
    EXPECT_EQ(terrain->GetVertexColor(-2, 6), (EGL::SVertexColor{{0x80, 0x80, 0x80, 0x80}}));

    EXPECT_EQ(terrain->GetMaxDeltaForCityTerrain(), m_Logic->GetLogicProperties()->GetMaxDeltaForCityTerrain());
    EXPECT_EQ(terrain->GetMaxDeltaForOuterRimTerrain(),
              m_Logic->GetLogicProperties()->GetMaxDeltaForOuterRimTerrain());
}

// Brushes near the edge of the map reach past it, so the calls must ignore coordinates of any size
// rather than index with them.
TEST_F(CEditingTest, OperationsOutsideTheGridsChangeNothingAndAnswerNeutralValues) {
    CreateMap();
    EGL::ISurfaceEditing* terrain = m_Editing->GetTerrainEditing();
    EGL::ISurfaceEditing* water = m_Editing->GetWaterEditing();
    // The nodes, flags and low-res cells are copied, so the comparison after the loop would show a
    // stray write anywhere in them.
    const std::vector<uint16_t> heights = Landscape().GetTerrainHiRes()->GetNodes();
    const std::vector<uint8_t> flags = Landscape().GetTerrainHiRes()->GetNodesFlags();
    const std::vector<uint32_t> cells = Landscape().GetTerrainLowRes()->GetNodes();

    // Hi-res nodes -1 to 65 and low-res cells -1 to 16 exist.
    const std::vector<std::pair<int32_t, int32_t>> outside = {
        {-2, 0}, {0, -2}, {66, 0}, {0, 66}, {INT_MIN, 0}, {0, INT_MAX}, {-100000, -100000}};
    // The pairs cover the first node past each side and then extreme values. The loop computes y -
    // 20, so INT_MIN may stand for x but not for y, where the subtraction would overflow.
    for (const auto& [x, y] : outside) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        terrain->SetHeight(x, y, 1234);
        terrain->SetNodeFlags(x, y, 0xFF);
        water->SetHeight(x, y, 999);
        EXPECT_EQ(terrain->GetHeight(x, y), 0);
        EXPECT_EQ(terrain->GetNodeFlags(x, y), 0);
        EXPECT_EQ(water->GetHeight(x, y), 0);
        // Types use low-res cells, four nodes wide, so some of these nodes would map to a cell
        // that exists: node 66 / 4 is the border cell 16. Taking 20 off gives -4, which is
        // outside.
        EXPECT_FALSE(terrain->SetType(x / 4, y / 4 - 20, kPlainTerrain));
        // Unlike the terrain, the water answers true here although nothing is stored, so its
        // result does not show whether the cell exists.
        EXPECT_TRUE(water->SetType(x, y - 20, 3));
        EXPECT_EQ(terrain->GetType(x, y - 20), 0u);
        EXPECT_EQ(water->GetType(x, y - 20), 0u);
    }
    EXPECT_EQ(Landscape().GetTerrainHiRes()->GetNodes(), heights);
    EXPECT_EQ(Landscape().GetTerrainHiRes()->GetNodesFlags(), flags);
    EXPECT_EQ(Landscape().GetTerrainLowRes()->GetNodes(), cells);

    // The border nodes themselves are inside.
    terrain->SetHeight(-1, 65, 2100);
    EXPECT_EQ(terrain->GetHeight(-1, 65), 2100);
}

// Water height is kept once for each low-res cell, but is addressed by hi-res nodes. Nodes 4 to 7
// share cell 1, so a height set at (4, 4) is read at (7, 7), and a later one set at (7, 7)
// replaces it.
TEST_F(CEditingTest, WaterActsOnTheLowResCellOfANode) {
    CreateMap();
    EGL::ISurfaceEditing* water = m_Editing->GetWaterEditing();
    water->SetHeight(4, 4, 1700);
    EXPECT_EQ(water->GetHeight(7, 7), 1700);
    water->SetHeight(7, 7, 1800);
    EXPECT_EQ(water->GetHeight(4, 4), 1800);
    EXPECT_EQ(Landscape().GetTerrainLowRes()->GetWaterHeight(1, 1), 1800u);
    // Node 8 belongs to the next cell, which still has the water height of a new map.
    EXPECT_EQ(water->GetHeight(8, 8), 1500);

    EXPECT_TRUE(water->SetType(2, 3, 0x47));
    // Type calls take the cell itself, not a node. The value is cut to the bits kept for the water
    // type: 0x47 loses 0x40 and is stored as 0x07.
    EXPECT_EQ(water->GetType(2, 3), 0x07u);
    // The terrain type of the cell stays.
    EXPECT_EQ(m_Editing->GetTerrainEditing()->GetType(2, 3), 1u);
    // The terrain-only operations answer neutral values for the water.
    EXPECT_EQ(water->GetCityLevel(1), -1);
    EXPECT_EQ(water->GetNodeFlags(1, 1), 0);
}

TEST_F(CEditingTest, ABlockedTerrainTypeIsRefusedUnderABuilding) {
    CreateMap();
    EGL::ISurfaceEditing* terrain = m_Editing->GetTerrainEditing();
    // A building's mark around square (10, 9), inside low-res cell (2, 2).
    const EGL::CBlockingRect square[] = {{C2DVector(-100, -100), C2DVector(100, 100)}};
    // The rectangle covers 900 to 1100 by 800 to 1000. Cell (2, 2) spans squares 8 to 11, or 800
    // to 1200 each way, so the mark lies wholly within it.
    Landscape().SetBuildBlockedAreas(C2DVector(1000, 900), square, 0.0f);
    // The refusals below mean nothing unless the mark is really there.
    ASSERT_TRUE(Landscape().IsBuildBlockedAt(C2DVector(1000, 900)));

    EXPECT_FALSE(terrain->SetType(2, 2, kBlockedTerrain));
    EXPECT_FALSE(terrain->SetType(2, 2, kBuildBlockedTerrain));
    EXPECT_EQ(terrain->GetType(2, 2), 1u);
    // The plain type is still accepted under the building, so it is the blocking that is refused
    // and not the cell.
    EXPECT_TRUE(terrain->SetType(2, 2, kPlainTerrain));
    EXPECT_TRUE(terrain->SetType(5, 5, kBlockedTerrain));
    EXPECT_EQ(terrain->GetType(5, 5), kBlockedTerrain);
}

// Level 1 is entry 0 of the map's list. Reading level 0 or a level past the end gives -1, which
// cannot be mistaken for a height.
TEST_F(CEditingTest, CityLevelsAreOneBased) {
    CreateMap();
    EGL::ISurfaceEditing* terrain = m_Editing->GetTerrainEditing();
    m_Logic->GetMapProps()->CityLevels = {2000, 2400};
    EXPECT_EQ(terrain->GetCityLevel(0), -1);
    EXPECT_EQ(terrain->GetCityLevel(1), 2000);
    EXPECT_EQ(terrain->GetCityLevel(2), 2400);
    EXPECT_EQ(terrain->GetCityLevel(3), -1);
    terrain->SetCityLevel(1, -5);
    // A level one past the end is refused; SetCityLevel changes existing levels and does not
    // extend the list.
    terrain->SetCityLevel(3, 100);
    terrain->SetCityLevel(0, 100);
    EXPECT_EQ(m_Logic->GetMapProps()->CityLevels, (std::vector<int32_t>{2000, 2400}));
    // 0 is the lowest height accepted, while the -5 above was ignored.
    terrain->SetCityLevel(2, 0);
    EXPECT_EQ(terrain->GetCityLevel(2), 0);
}

// ---- clutter -----------------------------------------------------------------------------

TEST_F(CEditingTest, ClutterIsAddedRemovedCopiedAndUndone) {
    CreateMap();
    EGL::IClutterEditing* clutter = m_Editing->GetClutterEditing();
    EGL::CClutterRegionArray* regions = m_Logic->GetClutterRegionArray()->GetRegions();
    ASSERT_NE(regions, nullptr);
    // Counts the items of clutter type 1 across the regions. GetItems may return null for a
    // region, which counts as none.
    const auto itemsIn = [](const std::vector<EGL::CClutterRegion>& list) {
        size_t count = 0;
        for (const EGL::CClutterRegion& region : list) {
            const std::vector<EGL::SClutterItem>* items = region.GetItems(1);
            count += items != nullptr ? items->size() : 0;
        }
        return count;
    };
    const auto countAround = [&](const C2DVector& a, const C2DVector& b) {
        std::vector<EGL::CClutterRegion> list;
        clutter->CollectRegions(a, b, list);
        return itemsIn(list);
    };

    // Each change is preceded by BeginUndoStep, so one UndoLastStep takes back that change alone.
    clutter->BeginUndoStep();
    clutter->AddClutter(1, C2DVector(1000, 1000), C2DVector(1600, 1600), 1.0f, 0xFF336699u);
    const size_t added = countAround(C2DVector(0, 0), C2DVector(6400, 6400));
    // How many items are placed is not fixed, so the test needs just some; with none, the later
    // comparisons would hold without proving anything.
    ASSERT_GT(added, 0u);

    // Copied to a brush elsewhere.
    std::vector<EGL::CClutterRegion> sources;
    clutter->CollectRegions(C2DVector(1000, 1000), C2DVector(1600, 1600), sources);
    clutter->BeginUndoStep();
    clutter->CopyFromRegions(C2DVector(1300, 1300), 300.0f, sources);
    clutter->UndoLastStep();
    // The copy may add items or replace them, so what is checked is that undoing it restores the
    // former count over the whole map.
    EXPECT_EQ(countAround(C2DVector(0, 0), C2DVector(6400, 6400)), added);

    clutter->BeginUndoStep();
    // This area, 0 to 3200, takes in the patch from 1000 to 1600, so nothing of type 1 may remain.
    clutter->RemoveClutter(C2DVector(0, 0), C2DVector(3200, 3200), 1);
    EXPECT_EQ(countAround(C2DVector(0, 0), C2DVector(6400, 6400)), 0u);
    clutter->UndoLastStep();
    EXPECT_EQ(countAround(C2DVector(0, 0), C2DVector(6400, 6400)), added);
    // The copy was already undone, so the step left on the stack is the first one. Undoing it
    // removes the clutter added at the start.
    clutter->UndoLastStep();
    EXPECT_EQ(countAround(C2DVector(0, 0), C2DVector(6400, 6400)), 0u);

    clutter->BeginUndoStep();
    clutter->ClearUndoSteps();
    EXPECT_EQ(regions->GetUndoStepCount(), 0u);
    clutter->UndoLastStep();  // none left: nothing
}

// ---- animal-territory markers -----------------------------------------------------------

TEST_F(CEditingTest, AnimalTerritoriesBecomeMarkersAndMarkersBecomeTerritories) {
    AddMarkerTypes(true);
    CreateMap();
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    territories->GetHerbivoreTerritories() = {{C2DVector(1000, 2000), 2500.0f}, {C2DVector(3000, 3000), 800.0f}};
    territories->GetCarnivoreTerritories() = {{C2DVector(4000, 1000), 1200.0f}};
    const size_t before = Entities().size();

    EGL::CreateAnimalTerritoryMarkers(*m_Logic);
    std::vector<std::tuple<uint32_t, float, float, float>> made = Entities();
    // Cuts off the entities that were there before. This relies on the markers taking later slots,
    // because Entities() lists them in slot order.
    made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before));
    // A marker's scale is the territory's radius divided by 1000, so 2500 becomes 2.5. Herbivores
    // are made before carnivores, each in the order of its list.
    EXPECT_EQ(made, (std::vector<std::tuple<uint32_t, float, float, float>>{
                        {kHerbivoreType, 1000.0f, 2000.0f, 2.5f},
                        {kHerbivoreType, 3000.0f, 3000.0f, 0.8f},
                        {kCarnivoreType, 4000.0f, 1000.0f, 1.2f}}));

    // Stored back unchanged; then a marker deleted and one added.
    EGL::StoreAnimalTerritoriesFromMarkers(*m_Logic);
    // Storing replaces the lists rather than adding to them, so there are still two herbivore
    // territories and not four.
    ASSERT_EQ(territories->GetHerbivoreTerritories().size(), 2u);
    EXPECT_EQ(territories->GetHerbivoreTerritories()[0].Center, C2DVector(1000, 2000));
    EXPECT_FLOAT_EQ(territories->GetHerbivoreTerritories()[0].Radius, 2500.0f);
    ASSERT_EQ(territories->GetCarnivoreTerritories().size(), 1u);
    EXPECT_FLOAT_EQ(territories->GetCarnivoreTerritories()[0].Radius, 1200.0f);

    EGL::IEntitiesEditing* entities = m_Editing->GetEntitiesEditing();
    EGL::CEntityIterator iterator;
    while (iterator.Next()) {
        // Stops at the first herbivore marker, which is the territory at (1000, 2000); the
        // iterator stays on it, so its ID can be used after the loop.
        if (iterator.GetCurrentEntity()->EntityType == kHerbivoreType) break;
    }
    entities->DeleteEntity(iterator.GetCurrentID());
    // The new marker may take the slot just freed and so come before the older carnivore. For that
    // reason the test works out the expected order from the slots instead of writing it down.
    const uint32_t added = Create(kCarnivoreType, C2DVector(500, 600));
    ASSERT_NE(added, 0u);
    entities->SetScale(added, 3.0f);
    EGL::StoreAnimalTerritoriesFromMarkers(*m_Logic);
    ASSERT_EQ(territories->GetHerbivoreTerritories().size(), 1u);
    EXPECT_EQ(territories->GetHerbivoreTerritories()[0].Center, C2DVector(3000, 3000));
    // In the order of the markers' slots.
    std::vector<std::pair<C2DVector, float>> carnivores;
    for (const EGL::SAnimalTerritory& territory : territories->GetCarnivoreTerritories()) {
        carnivores.emplace_back(territory.Center, territory.Radius);
    }
    std::vector<std::pair<C2DVector, float>> markers;
    EGL::CEntityIterator slots;
    while (slots.Next()) {
        const EGL::CEntity* entity = slots.GetCurrentEntity();
        // The same step back as in storing: scale times 1000 is the radius, so the marker scaled
        // to 3 gives 3000.
        if (entity->EntityType == kCarnivoreType) markers.emplace_back(entity->Position, entity->Scale * 1000.0f);
    }
    EXPECT_EQ(carnivores, markers);
    EXPECT_EQ(carnivores.size(), 2u);
    EXPECT_NE(std::find(carnivores.begin(), carnivores.end(), std::make_pair(C2DVector(500, 600), 3000.0f)),
              carnivores.end());
}

// With no carnivore type there can be no carnivore markers, and their absence must not be read as
// "the user deleted them". Storing therefore leaves that list alone, or saving such a map would
// lose its territories.
TEST_F(CEditingTest, AKindWithoutMarkerTypeIsLeftAsItWas) {
    AddMarkerTypes(false);
    CreateMap();
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    territories->GetHerbivoreTerritories() = {{C2DVector(1000, 2000), 2500.0f}};
    territories->GetCarnivoreTerritories() = {{C2DVector(4000, 1000), 1200.0f}};
    const size_t before = Entities().size();

    EGL::CreateAnimalTerritoryMarkers(*m_Logic);
    // One marker for the one herbivore territory; the carnivore territory is passed over without
    // an error.
    EXPECT_EQ(Entities().size(), before + 1);
    EGL::StoreAnimalTerritoriesFromMarkers(*m_Logic);
    ASSERT_EQ(territories->GetCarnivoreTerritories().size(), 1u);
    EXPECT_EQ(territories->GetCarnivoreTerritories()[0].Center, C2DVector(4000, 1000));
    EXPECT_EQ(territories->GetHerbivoreTerritories().size(), 1u);
}

}  // namespace
